/*
 * Turns mouse, key, timer and command events into the button's behaviour. A press runs through a
 * fixed chain in mouseDown (mapping request, input gate, option redirect, mapping pick) and starts
 * the long press and the option value only when none of these stops it. The press leaves flags
 * behind, and mouseUp reads them to end what that press began. While Shift or Cmd is held the
 * caption may be swapped, with the owner's text parked in text meanwhile. Pulsing buttons share
 * static state: the timer of one of them, the master, moves a single brightness value and
 * recolours the whole registry.
 */
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/laf/FittedText.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"

#include <cmath>
#include <utility>

namespace kel_gui
{

namespace
{
    // The command id of juce::Button::triggerClick; it must still reach the framework.
    constexpr int framework_click_message = 0x2f3f4f99;
    constexpr float drag_threshold = 10.0f;
    constexpr float pulse_rise = 0.1f;
    constexpr float pulse_fall = 0.35f;
    // A stopped pulse without its own end colour shows the button's colour at 5/7.
    constexpr float stopped_pulse_dim = 0.71428573f;

    // Takes pointers so that the candidates are not copied; the order of the list is the order of
    // preference, and the result is empty when all of them are.
    juce::String first_not_empty (std::initializer_list<juce::String const*> texts)
    {
        for (auto const* t : texts)
            if (t->isNotEmpty())
                return *t;

        return {};
    }

    juce::Colour dimmed (juce::Colour c)
    {
        // The product is cut, not rounded: 255 becomes 182 (182.14). Alpha is left out of the
        // scaling, so a translucent colour stays as translucent as it was.
        auto const scale = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * stopped_pulse_dim); };
        return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
    }

    juce::uint8 alpha_of (float opacity)
    {
        // Both ends are clamped before the conversion, because a value outside 0 to 255 does not
        // fit the byte. In between, 0.8 gives 204.
        if (opacity <= 0.0f)
            return 0;

        if (opacity >= 1.0f)
            return 255;

        return (juce::uint8) juce::roundToInt (opacity * 255.0f);
    }
}

void set_toggle_async (juce::Button& button, bool on)
{
    juce::Component::SafePointer<juce::Button> safe (&button);

    // The message carries its own copies of the safe pointer and the state, since both locals are
    // gone by the time it runs.
    juce::MessageManager::callAsync ([safe, on]
    {
        if (auto* b = safe.getComponent())
            b->setToggleState (on, juce::sendNotification);
    });
}

// One value for the class keeps the pulsing buttons in phase, whenever each of them started.
float MyTextButton::m_pulse_val = 0.0f;
bool MyTextButton::m_pulse_inc = false;
// True while some button holds pulse_master and runs the pulse timer; start_pulse and leave_pulse
// must change the two together.
bool MyTextButton::m_master_timer = false;
juce::Array<MyTextButton*> MyTextButton::m_timer_callbacks;

MyTextButton::MyTextButton (juce::String const& t, Touch_Base::Listener*)
    : juce::TextButton (t), XYSource_Interface (Kind::text_button, this), text (t)
{
    long_press_enabled = true;
    long_press_time = 300;
}

MyTextButton::MyTextButton (juce::String const& t, juce::String const& short_t, Touch_Base::Listener* l)
    : MyTextButton (t, l)
{
    short_text = short_t;
    control_name = short_t;
}

MyTextButton::~MyTextButton()
{
    // The registry holds plain pointers, and the master's timer ends with it.
    if (pulsing || pulse_master)
        leave_pulse();
}

kel_app::AppState* MyTextButton::app_state()
{
    // Null when there is no application; callers test for it and skip the option steps.
    auto* app = get_app();
    return app != nullptr ? &app->get_app_state() : nullptr;
}

void MyTextButton::set_caption (juce::String const& caption)
{
    // Setting the same text again costs no repaint, so callers need not compare first.
    if (getButtonText() != caption)
    {
        setButtonText (caption);
        repaint();
    }
}

// The owner's text is whatever it last put on the button, through text or setButtonText (a
// toggle that names its state, a creator that renames the button): a modifier text stands in
// for it while the keys are held and gives it back as it was, and nothing else touches it.
void MyTextButton::show_modifier_caption (juce::String const& chosen)
{
    // No text for these keys: the caption stays as it is.
    if (chosen.isEmpty())
        return;

    // The button's text is saved only when it is not our own modifier text. Going from "Save" to a
    // Shift text and then to a Shift+Cmd text, the second call finds the Shift text still showing
    // and keeps "Save" as the text to return to.
    if (shown_modifier_caption.isEmpty() || getButtonText() != shown_modifier_caption)
        text = getButtonText();

    shown_modifier_caption = chosen;
    set_caption (chosen);
}

void MyTextButton::show_base_caption()
{
    // No modifier text is up, so text may be out of date against setButtonText and must not be put
    // back.
    if (shown_modifier_caption.isEmpty())
        return;

    // The owner may have set a text of its own while the modifier text showed: that one stays.
    if (getButtonText() == shown_modifier_caption)
        set_caption (text);

    shown_modifier_caption.clear();
}

//==============================================================================
// Texts by the keys held

juce::String MyTextButton::modifier_text (juce::ModifierKeys mods) const
{
    if (kel_app::AppState::is_touch())
        return {};

    auto const shift = mods.isShiftDown();
    auto const cmd = mods.isCommandDown();

    // With both keys down the combined text comes first, then Shift's, then Cmd's: a button that
    // has only cmd_text still shows it.
    if (shift && cmd)
        return first_not_empty ({ &shift_cmd_text, &shift_text, &cmd_text });

    if (shift)
        return shift_text;

    return cmd ? cmd_text : juce::String();
}

void MyTextButton::mouseEnter (juce::MouseEvent const& e)
{
    // The keys may have gone down before the pointer arrived, and modifierKeysChanged reports only
    // changes, so they are read here as well.
    show_modifier_caption (modifier_text (juce::ModifierKeys::currentModifiers));
    juce::TextButton::mouseEnter (e);
}

void MyTextButton::mouseExit (juce::MouseEvent const& e)
{
    if (! kel_app::AppState::is_touch())
        show_base_caption();

    juce::TextButton::mouseExit (e);
}

void MyTextButton::modifierKeysChanged (juce::ModifierKeys const& mods)
{
    if (! kel_app::AppState::is_touch())
    {
        // Only Shift and Cmd count. Releasing one of the two while the other is held switches to
        // the remaining key's text; Alt alone brings the owner's text back.
        if (mods.isShiftDown() || mods.isCommandDown())
            show_modifier_caption (modifier_text (mods));
        else
            show_base_caption();
    }

    juce::TextButton::modifierKeysChanged (mods);
}

//==============================================================================
// Press and release

void MyTextButton::mouseDown (juce::MouseEvent const& e)
{
    // Read once, so the option redirect and the mapping pick judge the same keys.
    auto const mods = juce::ModifierKeys::currentModifiers;

    // Comes before the gate, so the gate does not hold back a mapping request.
    if (take_mapping_request (e))
        return;

    // JUCE hands presses to a disabled button too: one the mouse cannot click picks, presses
    // and starts nothing of ours.
    press_taken = Input_Gate::takes_press (*this);

    // The framework still gets the refused press, and with press_taken false mouseUp hands it the
    // release too, so it sees a matching pair.
    if (! press_taken)
        return juce::TextButton::mouseDown (e);

    // mouseDrag measures its distance from here.
    press_position = e.position;
    // Left set from an earlier press, this would make mouseUp treat a plain click as the end of a
    // long press.
    long_press_fired = false;

    if (! kel_app::AppState::is_touch())
        show_base_caption();

    if (auto* state = app_state())
        if (redirect_to_option (*this, option_name, mods, *state))
            return;

    // Tried after the redirect, so a press that the redirect takes does not also change the
    // mapping selection.
    if (take_mapping_pick (e, mods))
        return;

    // The option value is set before the framework handles the press, so a click handler that runs
    // on mouse down already finds it at 1.
    start_long_press();
    press_option_button (e);
    juce::TextButton::mouseDown (e);
}

bool MyTextButton::take_mapping_request (juce::MouseEvent const& e)
{
    if (! is_mapping_request (juce::ModifierKeys::currentModifiers) || ! ci_can_map())
        return false;

    // A button in a radio group opens no menu of its own: the parent gets the press, and the
    // framework does not see it here.
    if (getRadioGroupId() != 0)
    {
        pass_to_parent (e);
        return true;
    }

    show_map_rhm();
    juce::TextButton::mouseDown (e);
    return true;
}

bool MyTextButton::take_mapping_pick (juce::MouseEvent const& e, juce::ModifierKeys mods)
{
    // Without a target, or with another mouse button, the press goes on as an ordinary one.
    if (! mods.isLeftButtonDown() || mapping_target == nullptr)
        return false;

    // A pick reports the button itself and leaves its selected flag alone.
    if (mapping_mode == kel_app::Mapping_Interface::MAPPING_PICK)
    {
        mapping_target->control_selected (this, kel_app::Mapping_Interface::MAPPING_NONE, 0, 0);
    }
    else if (getRadioGroupId() != 0)
    {
        pass_to_parent (e);
    }
    else
    {
        // Flipped before the report, so the target hears the new state: the first press on an
        // unselected button sends 1, the next one 0.
        mapping_target_selected = ! mapping_target_selected;
        mapping_target->control_selected (this, mapping_mode, mapping_target_selected ? 1 : 0, 0);
        repaint();
    }

    // Set in all three cases, because the framework saw the press in none of them and must not get
    // the release alone.
    mapping_click_consumed = true;
    return true;
}

void MyTextButton::pass_to_parent (juce::MouseEvent const& e)
{
    // The position is converted to the parent's coordinates. Without a parent the press is
    // dropped, though the callers still count it as taken.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

void MyTextButton::press_option_button (juce::MouseEvent const& e)
{
    if (option_button_name.isEmpty())
        return;

    // Without an application there is no state to hold the value.
    if (auto* state = app_state())
        state->set_option_button_val (option_button_name, 1);

    // A missing property counts as false. The click comes after the value is set, so its handler
    // finds 1 here and 0 on the release.
    if ((bool) getProperties().getWithDefault ("trigger_up_and_down", false))
        internalClickCallback (e.mods);
}

void MyTextButton::mouseUp (juce::MouseEvent const& e)
{
    // Must come first: a mapping pick happens after the gate, so press_taken is set too, and the
    // release would otherwise run the option and long-press steps below.
    if (mapping_click_consumed)
    {
        mapping_click_consumed = false;
        return;
    }

    // A release whose press the button never took (the press that closed an open grid, or one
    // while disabled) ends nothing it started.
    if (! std::exchange (press_taken, false))
        return juce::TextButton::mouseUp (e);

    // Back to 0 before a click below runs, and also when the press ended as a long press.
    if (option_button_name.isNotEmpty())
        if (auto* state = app_state())
            state->set_option_button_val (option_button_name, 0);

    // A button that acts on press and on release acts on every release, also where the finger
    // slid off it: what the press started must end.
    if (option_button_name.isNotEmpty() && (bool) getProperties().getWithDefault ("trigger_up_and_down", false)
        && ! (long_press_armed() && long_press_fired))
    {
        // Without this the long press could still fire after the finger is up.
        stopTimer (long_press_timer);
        // The framework's mouseUp is skipped on this path, so the button has to be taken out of
        // its pressed look by hand.
        setState (juce::Button::buttonNormal);
        internalClickCallback (e.mods);
        return;
    }

    if (long_press_armed())
    {
        // Stopped whether it fired or not; a short press then goes on to the ordinary click.
        stopTimer (long_press_timer);

        if (long_press_fired)
        {
            long_press_listener->long_press_released (this);
            // The press ends without a click; the button no longer shows it held.
            setState (juce::Button::buttonNormal);
            return;
        }
    }

    juce::TextButton::mouseUp (e);
}

void MyTextButton::mouseDrag (juce::MouseEvent const& e)
{
    auto* drag_container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // A drag already under way must not be started again by the next move.
    if (drag_container != nullptr && ! drag_container->isDragAndDropActive() && drag_description.isNotEmpty())
    {
        // Cut to whole pixels and tested per axis: a move of 10.9 counts as 10 and starts nothing,
        // 11 does. A diagonal of 10 by 10 stays below the threshold as well.
        auto const dx = (int) std::abs (e.position.x - press_position.x);
        auto const dy = (int) std::abs (e.position.y - press_position.y);

        if ((float) dx > drag_threshold || (float) dy > drag_threshold)
            drag_container->startDragging (drag_description, this, juce::ScaledImage(), false);
    }

    juce::TextButton::mouseDrag (e);
}

//==============================================================================
// Drawing and colours

void MyTextButton::paint (juce::Graphics& g)
{
    juce::TextButton::paint (g);
    // Drawn after the button, so the mapping state lies on top of it.
    paint_mapping_overlay (g, getLocalBounds().toFloat(), Overlay_Modes::exclusion_and_selection);
}

void MyTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& look = getLookAndFeel();

    // Here the look draws everything; the code below is for a look that would ignore short_text.
    if (short_text.isEmpty() || dynamic_cast<KnobforgeLookAndFeel*> (&look) != nullptr)
        return juce::TextButton::paintButton (g, highlighted, down);

    look.drawButtonBackground (g, *this, findColour (getToggleState() ? buttonOnColourId : buttonColourId), highlighted, down);

    // The framework's text placement, with the text that fits.
    auto const font = look.getTextButtonFont (*this, getHeight());
    auto const y_indent = juce::jmin (4, proportionOfHeight (0.3f));
    // For a button 100 by 40 with a font 15 high, corner is 20 and font_h 9. A free side gets min
    // (9, 2 + 10) = 9, a connected one min (9, 2 + 5) = 7, so with the left side connected the
    // text has 100 - 7 - 9 = 84 pixels.
    auto const corner = juce::jmin (getHeight(), getWidth()) / 2;
    auto const font_h = juce::roundToInt (font.getHeight() * 0.6f);
    auto const left = juce::jmin (font_h, 2 + corner / (isConnectedOnLeft() ? 4 : 2));
    auto const right = juce::jmin (font_h, 2 + corner / (isConnectedOnRight() ? 4 : 2));
    auto const text_w = getWidth() - left - right;

    // Too narrow for text; the background is already drawn.
    if (text_w <= 0)
        return;

    g.setFont (font);
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    Fitted_Text::draw (g, KnobforgeLookAndFeel::fitting_button_text (*this, font, text_w),
                       { left, y_indent, text_w, getHeight() - 2 * y_indent }, juce::Justification::centred, 2);
}

void MyTextButton::handleCommandMessage (int id)
{
    // Without this exit a triggerClick would recolour the text instead of clicking.
    if (id == framework_click_message)
        return juce::TextButton::handleCommandMessage (id);

    // Id 0 goes back to white, other ids mark. Both text colours are set, so the mark shows in
    // either toggle state.
    auto const colour = id != 0 ? juce::Colour (marked_text_colour) : juce::Colours::white;
    setColour (juce::TextButton::textColourOnId, colour);
    setColour (juce::TextButton::textColourOffId, colour);
}

void MyTextButton::set_mapping_target_selected (bool selected)
{
    UIControl::set_mapping_target_selected (selected);
    repaint();
}

void MyTextButton::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    set_mapping_target (target, static_cast<MappingMode> (mode), selected);
}

void MyTextButton::ci_update_xy (Control_Interface* other, int v)
{
    // The XY pad that uses the button follows it.
    XYSource_Interface::follow (dynamic_cast<XYSource_Interface const*> (other), v);
}

//==============================================================================
// Options and toggle texts

void MyTextButton::set_options (juce::StringArray const& names, Option_Callback on_select, bool recolour, Option_Gate gate)
{
    // This and the recolouring run before the comparison below, so they take effect even when the
    // same list is passed again.
    setClickingTogglesState (false);

    if (recolour)
    {
        setColour (juce::TextButton::buttonColourId, on_colour);
        setColour (juce::TextButton::textColourOffId, MyLabel::contrasting_text (on_colour));
    }

    // An empty list on a button without options stops here too, and its onClick is left alone.
    if (names == options)
        return;

    options = names;
    option_index = 0;
    on_option = std::move (on_select);
    text = names.isEmpty() ? juce::String() : names[0];
    set_caption (text);

    // The gate lives in the click handler, the select callback in on_option. This replaces a
    // handler set by set_toggle, and set_toggle replaces this one: the last call wins.
    if (names.isEmpty())
        onClick = nullptr;
    else
        onClick = [this, gate = std::move (gate)] { step_option (gate); };
}

void MyTextButton::step_option (Option_Gate const& gate)
{
    // An empty gate lets the step through.
    if (options.isEmpty() || (gate && ! gate (getToggleState())))
        return;

    // Wraps at the end: with three options the clicks go 1, 2, 0.
    if (++option_index >= options.size())
        option_index = 0;

    // The caption changes first, so on_option already sees the new text on the button.
    update_label (option_index);

    if (on_option)
        on_option (option_index);
}

void MyTextButton::update_label (int index)
{
    if (toggle_texts.isEmpty() && options.isEmpty())
        return;

    // -1 goes to the toggle texts even when there are options; another index prefers the options.
    if (index == -1)
    {
        index = getToggleState() ? 1 : 0;
    }
    else if (! options.isEmpty())
    {
        text = options[index];   // empty outside the list
        set_caption (text);
        return;
    }

    // An index other than 0 counts as on. A list with one text gives an empty caption for on, as
    // StringArray returns an empty string outside its range.
    text = toggle_texts[index == 0 ? 0 : 1];
    set_caption (text);
}

void MyTextButton::set_toggle (bool toggle, juce::StringArray const& texts)
{
    setClickingTogglesState (toggle);
    toggle_texts = texts;

    if (toggle && ! texts.isEmpty())
    {
        // Shows the text of the present state at once; later clicks flip the state before onClick
        // runs, so the handler reads the new one.
        update_label (-1);
        onClick = [this] { update_label (-1); };
    }
    else
    {
        onClick = nullptr;
    }
}

//==============================================================================
// Timers and the shared pulse

void MyTextButton::timerCallback (int id)
{
    // Both timers arrive here and are told apart by id; the base class handles the long press.
    if (id == long_press_timer)
        Touch_Base::timerCallback (id);
    else if (id == pulse_timer)
        pulse_tick();
}

void MyTextButton::pulse (bool on, juce::Colour colour, float level, float)
{
    if (on)
        return start_pulse (colour, level);

    // Once the button is out of the registry, no later tick overwrites the colour set next.
    leave_pulse();
    setColour (juce::TextButton::buttonColourId, colour.getARGB() == 0 ? dimmed (on_colour) : colour);
}

void MyTextButton::start_pulse (juce::Colour colour, float level)
{
    // A second start changes nothing, so the first colour and level stay until the pulse is
    // stopped.
    if (m_timer_callbacks.contains (this))
        return;

    if (! m_master_timer)
    {
        // Only the direction is reset. The value stays where the last pulse left it, and the new
        // one rises from there.
        m_pulse_inc = true;
        startTimer (pulse_timer, pulse_period_ms);
        m_master_timer = true;
        pulse_master = true;
    }

    pulsing = true;
    pulse_colour = colour;
    pulse_scale = 1.0f;
    pulse_alpha = level;
    m_timer_callbacks.add (this);
}

void MyTextButton::leave_pulse()
{
    // Removed before a successor is looked for, or the master could hand the timer to itself.
    m_timer_callbacks.removeFirstMatchingValue (this);
    pulsing = false;

    if (! pulse_master)
        return;

    stopTimer (pulse_timer);
    pulse_master = false;
    m_master_timer = false;

    // The longest-pulsing button left takes over: if A, B and C started in that order and A
    // leaves, B gets the timer. The shared value is untouched, so the others carry on without a
    // jump. With nobody left, the next start makes a new master.
    if (auto* next = m_timer_callbacks.getFirst())
    {
        next->startTimer (pulse_timer, pulse_period_ms);
        next->pulse_master = true;
        m_master_timer = true;
    }
}

void MyTextButton::pulse_tick()
{
    // The value moves once per tick however many buttons pulse; the master is in the registry too
    // and gets its colour from the loop.
    if (pulse_master)
        advance_pulse();

    for (auto* button : m_timer_callbacks)
        button->show_pulse();
}

void MyTextButton::advance_pulse()
{
    // Rises by 0.1 a tick, about ten ticks or one second from 0 to 1, then falls 1, 0.65, 0.3, 0
    // in three ticks. Clamping at both ends keeps the steps from carrying the value out of range.
    if (m_pulse_inc)
    {
        m_pulse_val += pulse_rise;

        if (m_pulse_val >= 1.0f)
        {
            m_pulse_val = 1.0f;
            m_pulse_inc = false;
        }
    }
    else
    {
        m_pulse_val -= pulse_fall;

        if (m_pulse_val <= 0.0f)
        {
            m_pulse_val = 0.0f;
            m_pulse_inc = true;
        }
    }
}

void MyTextButton::show_pulse()
{
    auto const level = m_pulse_val * pulse_scale;
    // The value fades opacity, not hue: at the top with a level of 0.8 the alpha is 204, at 0 the
    // button colour is fully transparent.
    auto const opacity = (level < 0.0f || level > pulse_scale) ? 0.0f : pulse_alpha * level / pulse_scale;
    setColour (juce::TextButton::buttonColourId, pulse_colour.withAlpha (alpha_of (opacity)));
}

} // namespace kel_gui
