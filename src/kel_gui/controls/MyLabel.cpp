/*
 * Runs a label whose text and colours follow the pointer and the modifier keys, and which turns
 * presses into clicks, long presses, mapping selections or drags. The texts array is the source of
 * what is shown: get_text picks an entry and show_text displays it without altering the stored
 * base text. mouseDown decides whether the press counts, and mouseUp relies on that decision.
 * Colour changes on hover start from m_saved_colour, which mouseEnter sets.
 */
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/controls/Input_Gate.h"

#include <utility>

namespace kel_gui
{

namespace
{
    constexpr int drag_threshold = 10;

    // The rows of the modifier texts: the keys that must be held, the text and its colour slot.
    struct Text_Rule
    {
        bool shift, alt, cmd;
        MyLabel::Text_Index text;
    };

    // The order matters, because the first matching row with a text wins and holds ignores extra
    // keys. Shift+Cmd also satisfies the plain Shift row, so the rows needing more keys must come
    // before it. Shift+Alt without Cmd reaches the Shift row before the Alt row.
    constexpr Text_Rule text_rules[] = {
        { true, true, true, MyLabel::text_shift_alt_cmd },
        { true, false, true, MyLabel::text_shift_cmd },
        { true, false, false, MyLabel::text_shift },
        { false, true, true, MyLabel::text_alt_cmd },
        { false, false, true, MyLabel::text_cmd },
        { false, true, false, MyLabel::text_alt },
    };

    bool holds (juce::ModifierKeys mods, Text_Rule const& rule)
    {
        return (! rule.shift || mods.isShiftDown()) && (! rule.alt || mods.isAltDown())
               && (! rule.cmd || mods.isCommandDown());
    }

    bool any_modifier (juce::ModifierKeys mods)
    {
        return mods.isShiftDown() || mods.isAltDown() || mods.isCommandDown() || mods.isCtrlDown();
    }
}

MyLabel::MyLabel (juce::String const& name, Listener*)
    : juce::Label (name, {})
{
    setWantsKeyboardFocus (true);
}

MyLabel::MyLabel (juce::String const& name, juce::String const& text, bool hover_highlight, Listener* l)
    : juce::Label (name, text), listener (l), hover_requested (hover_highlight)
{
    texts[text_base] = text;
    setWantsKeyboardFocus (true);
}

juce::Colour MyLabel::contrasting_text (juce::Colour background)
{
    // Weighted by how bright each channel looks: pure red gives 0.299 and so white text, pure
    // green 0.587 and so black.
    auto const luminance = 0.299 * background.getRed() / 255.0 + 0.587 * background.getGreen() / 255.0
                           + 0.114 * background.getBlue() / 255.0;
    return luminance <= 0.5 ? juce::Colours::white : juce::Colours::black;
}

juce::Colour MyLabel::hover_brightened (juce::Colour colour)
{
    // The distance to 255 shrinks, so a channel can't overflow: 0 becomes 59 and 255 stays 255.
    // Alpha is kept.
    auto const up = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) / 1.3)); };
    return juce::Colour (up (colour.getRed()), up (colour.getGreen()), up (colour.getBlue()), colour.getAlpha());
}

bool MyLabel::enabled_with_parents() const
{
    for (auto const* c = static_cast<juce::Component const*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;

    return true;
}

bool MyLabel::has_modifier_texts() const
{
    // The base text and the drag description lie outside this range, so neither makes the label
    // react to modifier keys.
    for (int i = text_shift; i <= text_alt_cmd; ++i)
        if (texts[(size_t) i].isNotEmpty())
            return true;

    return false;
}

juce::String MyLabel::get_text (juce::ModifierKeys mods, bool apply_colours)
{
    auto text = texts[text_base];

    // A disabled label, or one under a disabled parent, keeps its base text whatever keys are
    // held, and its colours are left untouched even with apply_colours.
    if (! enabled_with_parents())
        return text;

    auto colour = base_colours[(size_t) juce::jlimit (0, 1, selected)];

    for (auto const& rule : text_rules)
        if (holds (mods, rule) && texts[(size_t) rule.text].isNotEmpty())
        {
            text = texts[(size_t) rule.text];
            // The base text has no slot in alt_colours, so the index is one lower: text_shift (1)
            // uses slot 0 and text_shift_alt_cmd (6) uses slot 5.
            colour = alt_colours[(size_t) rule.text - 1];
            break;
        }

    if (apply_colours)
        set_background (colour);

    return text;
}

void MyLabel::set_background (juce::Colour colour)
{
    setColour (juce::Label::backgroundColourId, colour);
    setColour (juce::Label::textColourId, contrasting_text (colour));
}

void MyLabel::show_text (juce::String const& text)
{
    // setText calls textWasChanged when the text differs; without this flag a modifier text would
    // be stored there as the new base text.
    juce::ScopedValueSetter<bool> updating (m_updating_text, true);
    setText (text, juce::dontSendNotification);
}

void MyLabel::mouseEnter (juce::MouseEvent const& e)
{
    m_saved_colour = base_colours[0];
    auto const mods = juce::ModifierKeys::currentModifiers;

    // The highlight applies only with no key or mouse button held; otherwise the text for the held
    // keys is shown, if the label has such texts.
    if (! any_modifier (mods) && ! mods.isAnyMouseButtonDown() && hover_on())
        set_background (hover_brightened (m_saved_colour));
    else if (has_modifier_texts())
        show_text (get_text (mods, true));

    juce::Label::mouseEnter (e);
}

void MyLabel::mouseExit (juce::MouseEvent const& e)
{
    // With no modifiers no row matches, so this restores the base text and colour. The saved
    // colour is set after it and therefore wins on a label with hover on.
    if (has_modifier_texts())
        show_text (get_text ({}, true));

    if (hover_on())
        set_background (m_saved_colour);

    juce::Label::mouseExit (e);
}

void MyLabel::modifierKeysChanged (juce::ModifierKeys const& mods)
{
    if (! has_modifier_texts())
        return;

    // With all keys released get_text leaves the colours alone, since the background is then
    // chosen below from the saved colour.
    show_text (get_text (mods, any_modifier (mods)));

    if (! any_modifier (mods))
        set_background (hover_on() ? hover_brightened (m_saved_colour) : m_saved_colour);
}

void MyLabel::mouseDown (juce::MouseEvent const& e)
{
    m_drag_started = false;
    // Recorded before any return, so that mouseUp can tell whether this press was accepted.
    m_press_taken = Input_Gate::takes_press (*this);

    if (! m_press_taken)
        return;

    m_press_position = e.getPosition();

    if (mapping_target == nullptr && listener == nullptr)
        return;

    // Started before the listener and the mapping target are told, so that a target which takes
    // the selection can still cancel the long press below.
    start_long_press();

    auto const mods = juce::ModifierKeys::currentModifiers;

    if (! (mods.isLeftButtonDown() || (mods.isRightButtonDown() && right_click_clicks)))
        return;

    auto const text = get_text (mods, false);

    if (listener != nullptr)
        listener->label_clicked (this, text.isEmpty() ? texts[text_base] : text, mods.getRawFlags(), false);

    // A press showing the base text reaches the mapping target only with report_base_text set; one
    // that picked a different modifier text always does.
    if (mapping_target != nullptr && (text != texts[text_base] || report_base_text)
        && mapping_target->control_selected (this, selection_mode, selection_index, mods.getRawFlags()))
        stopTimer (long_press_timer);

    if (hover_on())
        m_saved_colour = hover_brightened (m_saved_colour);
}

void MyLabel::mouseUp (juce::MouseEvent const& e)
{
    // A release whose press the label never took (the press that closed an open grid, or one on
    // a disabled label) opens no editor and tells nobody: the grid may have gone by now.
    if (! std::exchange (m_press_taken, false))
        return;

    if (listener != nullptr)
        listener->label_released (this, texts[text_base], long_press_fired);

    if (long_press_armed())
    {
        // A release before the timer fires is an ordinary click, so the pending long press is
        // cancelled. After it has fired, the release goes to the long-press listener and skips
        // Label::mouseUp, which could open the editor.
        if (! long_press_fired)
            stopTimer (long_press_timer);
        else
        {
            long_press_listener->long_press_released (this);
            return;
        }
    }

    juce::Label::mouseUp (e);
}

void MyLabel::mouseDrag (juce::MouseEvent const& e)
{
    auto const& description = texts[text_drag];
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // Drag events keep arriving while the mouse moves, so a drag already under way must not be
    // started again.
    if (description.isEmpty() || container == nullptr || container->isDragAndDropActive())
        return;

    auto const moved = e.getPosition() - m_press_position;

    // Moving more than 10 pixels along either axis is enough: 10 does not start a drag, 11 does.
    if (std::abs (moved.x) <= drag_threshold && std::abs (moved.y) <= drag_threshold)
        return;

    m_drag_started = true;
    container->startDragging (description, this, listener != nullptr ? listener->drag_image (this) : juce::ScaledImage(),
                              false);
}

void MyLabel::textWasChanged()
{
    if (m_updating_text)
        return;

    texts[text_base] = getText();
}

void MyLabel::editorShown (juce::TextEditor* editor)
{
    if (moved_component != nullptr)
    {
        auto bottom = getBottom();

        if (container != nullptr && container != moved_component)
            bottom += container->getY();

        // Moves the component up so that the label's bottom lands at 200: a bottom of 300 gives an
        // offset of 100, while 275 moves nothing. The offset is kept for undoing the move.
        if (bottom >= 276)
        {
            keyboard_offset = bottom - 200;
            moved_component->setTopLeftPosition (moved_component->getPosition().translated (0, -keyboard_offset));
            toFront (false);
        }
    }

    juce::Label::editorShown (editor);
}

void MyLabel::editorAboutToBeHidden (juce::TextEditor* editor)
{
    if (moved_component != nullptr && keyboard_offset != 0)
    {
        // Undoes exactly the shift made in editorShown; clearing the offset keeps a second call
        // from moving the component again.
        moved_component->setTopLeftPosition (moved_component->getPosition().translated (0, keyboard_offset));
        keyboard_offset = 0;
    }

    juce::Label::editorAboutToBeHidden (editor);
}

} // namespace kel_gui
