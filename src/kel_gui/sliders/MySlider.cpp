/*
 * Turns one parameter's value into text, colours, mouse gestures and a choice box selection, and
 * back. A press runs through the mapping and redirect steps first; one they leave unhandled starts
 * the long press and goes on to juce::Slider, with the command key diverting drags and wheel
 * notches to slower paths. Text and typed input convert in opposite directions and must agree on
 * the unit. The choice box follows the value silently and writes back through setValue. Colour
 * changes are compared with the recorded text box colours, so a repaint replaces a rebuild where
 * possible.
 */
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/params/Parameters.h"

#include <cmath>
#include <sstream>

namespace kel_gui
{

MySlider* MySlider::m_p_last_selected = nullptr;

namespace
{
    using Mapping = kel_app::Mapping_Interface;

    constexpr int caption_pad = 2;       // the caption is this much taller than the caption height
    constexpr int choice_box_pad = 5;    // the choice box is this much taller
    constexpr float inset_ratio = 0.03f; // caption and choice box start 3% in ...
    constexpr float width_ratio = 0.94f; // ... and take 94% of the layout width
    constexpr float overlay_corner = 5.0f;

    // Modes in which a slider shows whether it is picked.
    bool shows_selection (Mapping::MappingMode mode)
    {
        // In the modes not listed here, paint keeps the "on" colour whatever
        // mapping_target_selected says.
        return mode == Mapping::MAPPING_EXCLUDE_RAND || mode == Mapping::MAPPING_EXCLUDE_MORPH
               || mode == Mapping::MAPPING_CUSTOM_CONTROL || mode == Mapping::MAPPING_SELECT;
    }
}

//==============================================================================
// Value texts

namespace slider_text
{
    juce::String fraction (int v)
    {
        // Division truncates towards zero, so the remainder has the sign of v: -200 gives q = -1
        // and r = -72, which reads -1.56. The minus sign comes from q except when q is 0, where it
        // would be lost and is added by hand.
        auto const q = v / 128;
        auto const r = v - 128 * q;
        // Hundredths are cut, not rounded. The largest remainder, 127, gives 99, so the fraction
        // can't spill over into a third digit; results below 10 get a leading zero from the ".0"
        // branch.
        auto const f = (int) std::abs ((float) r * 0.0078125f * 100.0f);
        auto const sign = v < 0 && q == 0 ? juce::String ("-") : juce::String();
        return sign + juce::String (q) + (f >= 10 ? "." : ".0") + juce::String (f);
    }

    juce::String tenths (double x)
    {
        auto const n = (int) x;
        // Between -9 and 9 the quotient n / 10 is 0 and carries no sign, so the minus is put in
        // front here.
        auto const sign = x < 0.0 && n >= -9 && n <= 9 ? juce::String ("-") : juce::String();
        return sign + juce::String (n / 10) + "." + juce::String (std::abs ((int) std::fmod (x, 10.0)));
    }

    juce::String shortest (double x)
    {
        std::ostringstream out;
        out << x;
        return out.str();
    }
}

//==============================================================================
MySlider::MySlider (juce::String const& name)
    : juce::Slider (name), XYSource_Interface (Kind::slider, this)
{
    long_press_time = 300;
    made_text_box_colours = text_box_colours();   // juce::Slider made its text box with these
}

MySlider::~MySlider()
{
    // A later slider could be allocated at the same address and would then pass for the one
    // already picked in the XY mode, so its first press would go unreported.
    if (m_p_last_selected == this)
        m_p_last_selected = nullptr;

    if (choice_box != nullptr)
        choice_box->removeListener (this);
}

juce::Colour MySlider::registry_colour (int index) const
{
    // -1 stands for no registry colour. Without a parameter or its owner there is no registry to
    // ask, and white is used as well.
    if (index == -1 || parameter == nullptr || parameter->owner == nullptr)
        return juce::Colours::white;

    return parameter->owner->get_colour (index);
}

void MySlider::set_param (kel_midi::Parameter* p)
{
    // The base call comes first because registry_colour reads the parameter member rather than p.
    UIControl::set_param (p);

    // With no parameter the colours last set stay in place.
    if (p == nullptr)
        return;

    auto const colour = registry_colour (p->colour_index);
    set_colour (*this, thumbColourId, colour);
    set_colour (*this, rotarySliderFillColourId, colour);

    if (caption != nullptr && caption_colour_index != -1)
        set_colour (*caption, juce::Label::textColourId, registry_colour (caption_colour_index));
}

void MySlider::set_style (SliderStyle style, TextEntryBoxPosition box, bool read_only, int box_w, int box_h)
{
    {
        // Both setters call lookAndFeelChanged, which returns at once while this flag is set. The
        // inner scope must close before the explicit call below, or that call would be skipped too
        // and the new style would never get its text box.
        juce::ScopedValueSetter<bool> const once (restyling, true);
        setSliderStyle (style);
        setTextBoxStyle (box, read_only, box_w, box_h);
    }

    lookAndFeelChanged();
}

void MySlider::lookAndFeelChanged()
{
    if (restyling)
        return;

    // Recorded just before the framework builds the text box from the same colours, so that
    // colourChanged compares against what the box really holds.
    made_text_box_colours = text_box_colours();
    juce::Slider::lookAndFeelChanged();
    // Applies the parameter's thumb, fill and caption colours again after the look has changed.
    set_param (parameter);
    repaint();
}

std::array<juce::Colour, 4> MySlider::text_box_colours() const
{
    return { find_colour (*this, textBoxTextColourId), find_colour (*this, textBoxBackgroundColourId),
             find_colour (*this, textBoxHighlightColourId), find_colour (*this, textBoxOutlineColourId) };
}

void MySlider::colourChanged()
{
    if (text_box_colours() == made_text_box_colours)
        return repaint();

    // JUCE answers this by calling lookAndFeelChanged, which arrives at the override above and
    // records the new colours, so the next comparison starts from them.
    juce::Slider::colourChanged();
}

void MySlider::set_mapping_target (kel_app::Mapping_Interface* target, MappingMode mode, bool selected)
{
    UIControl::set_mapping_target (target, mode, selected);
    repaint();

    // The box can't be opened to change the value while a mapping target is set. set_choice_box
    // applies the same rule to a box attached in the meantime.
    if (choice_box != nullptr)
        choice_box->setEnabled (target == nullptr);
}

void MySlider::set_mapping_target_selected (bool selected)
{
    UIControl::set_mapping_target_selected (selected);
    repaint();
}

void MySlider::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    set_mapping_target (target, static_cast<MappingMode> (mode), selected);
}

void MySlider::ci_set_double_click (bool enabled, double value)
{
    // The value is set by a double-click, or by a single click with Alt held.
    setDoubleClickReturnValue (enabled, value, juce::ModifierKeys::altModifier);
}

void MySlider::ci_update_xy (Control_Interface* other, int value)
{
    // The XY pad that uses the control follows it.
    XYSource_Interface::follow (dynamic_cast<XYSource_Interface const*> (other), value);
}

//==============================================================================
// Text

bool MySlider::is_fraction_parameter() const
{
    return parameter != nullptr && parameter->other_control != -1 && parameter->fourteen_bit
           && parameter->fourteen_bit_enabled && parameter->kind != kel_midi::Control_Kind::fine_choice_knob;
}

bool MySlider::shows_fraction() const
{
    return fine_display || (is_fraction_parameter() && parameter->show_as_fraction);
}

double MySlider::tenths_source (double value) const
{
    // A display_high of -1 means that no display range is set, and the value goes to the tenths
    // unscaled.
    if (display_high == -1)
        return value;

    auto const low = parameter != nullptr ? (double) parameter->min : getMinimum();
    auto const high = parameter != nullptr ? (double) parameter->max : getMaximum();

    // A value outside the range isn't extrapolated; it reads as 0.0.
    if (value < low || value > high)
        return 0.0;

    // An empty range has only its one value, which sits at the bottom of the display range.
    if (high <= low)
        return display_low;

    // With a range of 0 to 127 and a display range of 0 to 1000, the value 64 becomes 503.9, which
    // slider_text::tenths writes as 50.3.
    return (value - low) / (high - low) * (display_high - display_low) + display_low;
}

juce::String MySlider::text_by_mode (int v, double value, juce::String const& default_text)
{
    // The balance modes count from the maximum alone: with a maximum of 127, v = 27 reads "27 :
    // 100", the reversed mode "100 : 27" and the remainder mode "100". In the plain mode
    // fine_display is tested first, so it wins over the parameter's own show_as_fraction.
    switch (display_mode)
    {
        case display_plain:
            if (fine_display)
                return slider_text::fraction (v);

            if (is_fraction_parameter())
                return parameter->show_as_fraction ? slider_text::fraction (v) : juce::String (v);

            return default_text;

        case display_fraction:    return slider_text::fraction (v);
        case display_tenths:      return slider_text::tenths (tenths_source (value));
        case display_balance:     return juce::String (v) + " : " + slider_text::shortest (getMaximum() - v);
        case display_balance_rev: return slider_text::shortest (getMaximum() - v) + " : " + juce::String (v);
        case display_remainder:   return slider_text::shortest (getMaximum() - v);
        default:                  return default_text;
    }
}

juce::String MySlider::getTextFromValue (double value)
{
    auto const v = (int) value;
    auto text = juce::Slider::getTextFromValue (value);

    // Choice names take precedence over the display mode. With three names, value 3 reads "N/A"
    // and -1 reads as empty text. The percent sign and the unit below are appended to these texts
    // too.
    if (! choice_names.isEmpty())
        text = v >= choice_names.size() ? juce::String ("N/A") : v >= 0 ? choice_names[v] : juce::String();
    else
        text = text_by_mode (v, value, text);

    if (parameter != nullptr)
    {
        if (parameter->percent)
            text << "%";

        text << parameter->unit_text;
    }

    // Asking for the text also moves the choice box, so a value set without notification, for
    // which JUCE doesn't call valueChanged, can still reach it. The index here is the value
    // itself, not its position in the range.
    if (choice_box != nullptr)
        select_choice (v);

    return text;
}

std::optional<double> MySlider::typed_number (juce::String const& text)
{
    auto t = text.trimStart();

    // Each plus sign is dropped together with the blanks after it, so "+ 12 ms" leaves "12 ms".
    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    auto const number = t.initialSectionContainingOnly ("0123456789.,-");

    if (! number.containsAnyOf ("0123456789"))
        return std::nullopt;

    return number.getDoubleValue();
}

double MySlider::getValueFromText (juce::String const& text)
{
    // The check only decides whether there is a number at all; the framework parses the text again
    // below. Returning the current value makes the edit a no-op.
    if (! typed_number (text).has_value())
        return getValue();

    auto const x = juce::Slider::getValueFromText (text);

    // Undoes the factor that the text was written with: a typed 12.3 becomes 123.
    if (display_mode == display_tenths)
        return x * 10.0;

    // The plain mode counts only when shows_fraction agrees with what text_by_mode writes;
    // changing one without the other would make typed numbers wrong by a factor of 128. A typed
    // 1.5 becomes 192.
    if (display_mode == display_fraction || (display_mode == display_plain && shows_fraction()))
        return x * 128.0;

    return x;
}

//==============================================================================
// Choice box

void MySlider::set_choice_box (std::unique_ptr<juce::ComboBox> box)
{
    // The old box is destroyed by the assignment below, so the slider leaves its listener list
    // first.
    if (choice_box != nullptr)
        choice_box->removeListener (this);

    choice_box = std::move (box);

    if (choice_box != nullptr)
    {
        addAndMakeVisible (*choice_box);
        choice_box->addListener (this);
        choice_box->setEnabled (mapping_target == nullptr);
    }

    // A newly attached box has no bounds until the layout runs.
    resized();
}

void MySlider::select_choice (int index)
{
    // The caller must have checked that choice_box exists. Neither branch notifies, so following
    // the value doesn't come back through comboBoxChanged as a new edit. Id 0 is JUCE's "nothing
    // selected".
    if (juce::isPositiveAndBelow (index, choice_box->getNumItems()))
        choice_box->setSelectedItemIndex (index, juce::dontSendNotification);
    else
        choice_box->setSelectedId (0, juce::dontSendNotification);
}

void MySlider::valueChanged()
{
    if (choice_box == nullptr)
        return;

    auto const n = choice_box->getNumItems();
    auto const range = getMaximum() - getMinimum();

    // An empty box has no item to select, and an empty range would divide by zero below, so the
    // selection is cleared instead.
    if (n == 0 || range <= 0.0)
        return select_choice (-1);

    // Scales the position in the range to an item and truncates. Over 0 to 127 with four items, 64
    // gives 1.51 and selects index 1; the last item is reached only at the maximum.
    select_choice ((int) ((getValue() - getMinimum()) / range * (n - 1)));
}

void MySlider::comboBoxChanged (juce::ComboBox* box)
{
    if (box != choice_box.get())
        return;

    // A box that shows nothing has no value to give.
    auto const index = box->getSelectedItemIndex();

    if (index >= 0)
        setValue (index, juce::sendNotificationAsync);
}

//==============================================================================
// Mouse

bool MySlider::handle_mapping_request (juce::ModifierKeys mods)
{
    if (! is_mapping_request (mods))
        return false;

    // A slider the mouse cannot change takes the request and opens no menu.
    if (! Input_Gate::takes_press (*this))
        return true;

    // A callback set by the creator replaces the mapping menu, and it runs even when the slider
    // can't be mapped, because that test comes after it.
    if (right_click_callback)
    {
        right_click_callback();
        return true;
    }

    // Not handled, so mouseDown goes on to the option redirect and the mapping pick.
    if (! ci_can_map())
        return false;

    show_map_rhm();
    return true;
}

bool MySlider::handle_option_redirect (juce::ModifierKeys mods)
{
    auto* app = get_app();
    return app != nullptr && redirect_to_option (*this, option_name, mods, app->get_app_state());
}

void MySlider::report_pick (MappingMode mode, int selected)
{
    // Needs a mapping target; handle_mapping_pick, which leads to each call, has returned early if
    // there is none.
    mapping_target->control_selected (this, mode, selected, 0);
}

void MySlider::toggle_selection()
{
    // The flag flips before the report, so the target hears the new state: 1 for picked, 0 for
    // dropped.
    mapping_target_selected = ! mapping_target_selected;
    report_pick (mapping_mode, mapping_target_selected ? 1 : 0);
    repaint();
}

bool MySlider::handle_mapping_pick (juce::ModifierKeys mods)
{
    if (! mods.isLeftButtonDown() || mapping_target == nullptr || ! Input_Gate::takes_press (*this))
        return false;

    if (mapping_mode == Mapping::MAPPING_PICK)
    {
        report_pick (Mapping::MAPPING_NONE, 0);
        return true;
    }

    // A slider with a parameter uses up the press even when selection isn't allowed, so its value
    // can't be dragged during mapping. This test precedes the XY one, which therefore concerns
    // only sliders without a parameter.
    if (parameter != nullptr)
    {
        if (parameter->allow_selection)
            toggle_selection();

        return true;
    }

    if (mapping_mode == Mapping::MAPPING_XY)
    {
        // Repeated presses on the same slider report it once. The press is then left unhandled, so
        // the slider still moves under the mouse in this mode.
        if (m_p_last_selected != this)
        {
            m_p_last_selected = this;
            report_pick (Mapping::MAPPING_XY, 0);
        }

        return false;
    }

    toggle_selection();
    return true;
}

void MySlider::mouseDown (juce::MouseEvent const& e)
{
    auto const mods = e.mods;
    // Noted before the steps below can return, so that click_run also knows of presses that never
    // reach the framework; mouseDoubleClick relies on it.
    click_run.pressed (e);

    // The order matters: the first step that handles the press stops the others, and neither the
    // long press nor a drag is started.
    if (handle_mapping_request (mods) || handle_option_redirect (mods) || handle_mapping_pick (mods))
        return;

    start_long_press();
    // With the command key the framework takes the press as a velocity drag, which leaves the
    // value where it is; the drag itself is ours.
    fine_dragging = mods.isCommandDown() && mods.isLeftButtonDown() && isEnabled();
    fine_drag_start = getValue();
    juce::Slider::mouseDown (e);

    // Read after the framework has handled the press, so the home value is whatever the press left
    // on the slider.
    if (reset_mode && ! kel_app::AppState::is_touch() && juce::ModifierKeys::currentModifiers.isShiftDown())
        reset_value = (int) getValue();
}

bool MySlider::long_press_ends_gesture()
{
    if (long_press_fired)
        return true;

    // Moving or letting go before the time is up means this was no long press, so the timer is
    // stopped and the gesture continues as usual.
    stopTimer (long_press_timer);
    return long_press_fired;
}

void MySlider::mouseDrag (juce::MouseEvent const& e)
{
    // With a mapping target set, a drag doesn't consult the long press and leaves its timer alone.
    if (mapping_target == nullptr && long_press_armed() && long_press_ends_gesture())
        return;

    if (! isEnabled())
        return;

    if (fine_dragging)
        fine_drag (e);
    else
        juce::Slider::mouseDrag (e);
}

void MySlider::fine_drag (juce::MouseEvent const& e)
{
    auto const style = getSliderStyle();
    auto const horizontal = isHorizontal() || style == RotaryHorizontalDrag;
    auto const both = style == RotaryHorizontalVerticalDrag;
    // Screen y grows downwards, so it is negated to make upward movement raise the value. The
    // two-way rotary style adds both directions.
    auto const pixels = both         ? e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY()
                        : horizontal ? e.getDistanceFromDragStartX()
                                     : -e.getDistanceFromDragStartY();
    // A plain drag crosses the whole range in the drag sensitivity's pixels (or the slider's length).
    auto const full = isRotary() ? (double) getMouseDragSensitivity()
                                 : (double) juce::jmax (1, horizontal ? getWidth() : getHeight());
    auto const span = getMaximum() - getMinimum();
    // The value is computed from the start of the drag, not from the last event, so rounding to
    // the interval doesn't add up and returning to the start point restores the value. For a
    // rotary with range 0 to 127 and a sensitivity of 250, 100 pixels up add 100 * 127 / 1250,
    // about 10.2.
    setValue (fine_drag_start + pixels * span / (full * fine_drag_slowdown), juce::sendNotificationSync);
}

void MySlider::mouseWheelMove (juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel)
{
    if (! fine_wheel (e, wheel))
        juce::Slider::mouseWheelMove (e, wheel);
}

bool MySlider::fine_wheel (juce::MouseEvent const& e, juce::MouseWheelDetails const& wheel)
{
    auto const style = getSliderStyle();

    // False hands the notch to the framework. The styles with two or three values are left to it,
    // since the step below moves only the single main value.
    if (! e.mods.isCommandDown() || ! isEnabled() || ! isScrollWheelEnabled() || style == TwoValueHorizontal
        || style == TwoValueVertical || style == ThreeValueHorizontal || style == ThreeValueVertical)
        return false;

    // The framework's own test: the wider of the two deltas, as the wheel is set to turn.
    auto const amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                        * (wheel.isReversed ? -1.0f : 1.0f);

    // True here means consumed without a step. Returning false would let the framework make its
    // own, larger move for the same notch.
    if (amount == 0.0f || e.mods.isAnyMouseButtonDown() || e.eventTime == last_fine_wheel)
        return true;

    last_fine_wheel = e.eventTime;
    // A slider without an interval is continuous and has no step of its own, so it moves by 1.
    auto const step = getInterval() > 0.0 ? getInterval() : 1.0;
    auto const target = juce::jlimit (getMinimum(), getMaximum(), getValue() + (amount > 0.0f ? step : -step));

    // At either end of the range the limited target equals the value, and no empty drag is
    // announced to the listeners.
    if (target != getValue())
    {
        // Brackets the step with drag start and drag end, so listeners see it as a complete
        // gesture.
        ScopedDragNotification drag (*this);
        setValue (target, juce::sendNotificationSync);
    }

    return true;
}

void MySlider::mouseUp (juce::MouseEvent const& e)
{
    if (long_press_armed() && long_press_ends_gesture())
        return;

    fine_dragging = false;
    juce::Slider::mouseUp (e);

    if (reset_mode && Input_Gate::takes_press (*this))
    {
        // Stored before the spring back, which overwrites the value; the change notice is
        // synchronous, so listeners can already read release_value.
        release_value = (int) getValue();
        setValue (reset_value, juce::sendNotificationSync);
    }
}

void MySlider::mouseDoubleClick (juce::MouseEvent const& e)
{
    // Resetting is off while a mapping target is set, where clicks serve to pick controls.
    if (mapping_target == nullptr && Input_Gate::takes_press (*this) && click_run.whole (e))
        juce::Slider::mouseDoubleClick (e);
}

//==============================================================================
// Paint and layout

bool MySlider::is_bar_style() const
{
    return getSliderStyle() == LinearBar || getSliderStyle() == LinearBarVertical;
}

void MySlider::paint (juce::Graphics& g)
{
    auto colour = mapping_colour_on;
    auto caption_colour = juce::Colours::white;

    if (shows_selection (mapping_mode) && ! mapping_target_selected)
    {
        colour = mapping_colour_off;
        caption_colour = juce::Colours::grey;
    }

    auto const knob_style = kel_app::AppState::m_current_skin.knob_style();
    auto const overlay = mapping_target != nullptr && mapping_mode != Mapping::MAPPING_XY;

    // With the image style the mapping colour goes under the face, so it must be filled before the
    // slider paints. The other styles get it on top, further down.
    if (overlay && knob_style == kel_app::Skin::Knob_Style::image)
        g.fillAll (colour);

    juce::Slider::paint (g);

    if (is_bar_style())
    {
        g.setColour (find_colour (*this, textBoxOutlineColourId));
        g.drawRect (getLocalBounds(), 1);
    }

    if (overlay && knob_style != kel_app::Skin::Knob_Style::image)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), overlay_corner);

        if (caption != nullptr)
            set_colour (*caption, juce::Label::textColourId, caption_colour);
    }

    // Takes back the tint given during mapping. A caption with a registry colour is left out
    // because set_param colours it.
    if (mapping_target == nullptr && caption != nullptr && caption_colour_index == -1)
        set_colour (*caption, juce::Label::textColourId, juce::Colours::white);
}

int MySlider::caption_height_px() const
{
    // The type of the var selects the meaning: a double 1.2 with font size 15 gives 18 pixels,
    // while an integer 18 is 18 pixels at any font size.
    if (caption_height.isDouble())
        return (int) ((double) caption_height * caption_font_size);

    return (int) caption_height;
}

void MySlider::resized()
{
    juce::Slider::resized();

    auto const h = caption_height_px();
    auto const w = (float) (layout_width == -1 ? getWidth() : layout_width);
    // A vertical bar uses its full height in place of the caption height. With a width of 200 and
    // a caption height of 15, other styles place the caption at x = 6, 188 wide and 17 high, and
    // the choice box below it at y = 17, 20 high.
    auto const bar_h = getSliderStyle() == LinearBarVertical ? getHeight() : h;
    auto const x = (int) (inset_ratio * w);
    auto const width = (int) (width_ratio * w);

    if (caption != nullptr)
    {
        if (caption->vertical_text == 1)
            caption->setBounds (0, 0, bar_h + caption_pad, getHeight());
        else
            caption->setBounds (x, 0, width, bar_h + caption_pad);
    }

    if (choice_box != nullptr)
        choice_box->setBounds (x, show_caption ? h + caption_pad : 0, width, bar_h + choice_box_pad);
}

void MySlider::set_has_label (bool show, int layout_w, int font_h, int, int, juce::String const& name)
{
    layout_width = layout_w;
    // A caption starts out white; the creator has to set the index after this call for a registry
    // colour to apply.
    caption_colour_index = -1;
    show_caption = show;

    if (! show)
    {
        caption.reset();
        return resized();
    }

    if (font_h != -1)
    {
        caption_font_size = font_h;
        // Stores an integer, so a proportion set earlier is replaced by a fixed pixel height.
        caption_height = font_h;
    }

    caption = std::make_unique<MyLabel> ("Label", "Label", false, nullptr);
    addAndMakeVisible (*caption);
    caption->setJustificationType (juce::Justification::centredTop);
    set_colour (*caption, juce::Label::textColourId, juce::Colours::white);
    // The visible text is the component's own name; the name argument only becomes control_name.
    caption->setText (getName(), juce::dontSendNotification);
    caption->setFont (juce::Font ((float) juce::jlimit (0.1, 10000.0, (double) caption_font_size)));
    // Taken from the style at this moment, so the slider style has to be set before the caption is
    // made.
    caption->vertical_text = getSliderStyle() == LinearBarVertical ? 1 : 0;
    caption->ignore_mouse = true;

    if (name.isNotEmpty())
        caption->control_name = name;

    // The new label has no bounds yet, and the choice box moves down to make room for it.
    resized();
}

} // namespace kel_gui
