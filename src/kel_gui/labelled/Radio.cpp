/*
 * Keeps a set of toggle buttons and a hidden slider in step so that one parameter appears as a
 * choice. A click arrives in buttonClicked, which sets the slider and then reports the value
 * through control_moved. Model values arrive in ci_set_value and light a button without
 * notification, so they are not sent back. The two hooks let an owner replace the plain mapping
 * between button index and value. layout() rebuilds its flex boxes from the buttons, rows and
 * weights on each run.
 */
#include "kel_gui/labelled/Radio.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

Radio::Radio (juce::String const& name)
    : UIComponent_Base (nullptr, name), XYSource_Interface (Kind::radio, this)
{
    addAndMakeVisible (label);
    addAndMakeVisible (toggle_button);
    toggle_button.setVisible (false);

    // A provisional range; add_button narrows it to the number of buttons.
    hidden_slider.setRange (0.0, 127.0, 0.0);
    hidden_slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    hidden_slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    addChildComponent (hidden_slider);
    hidden_slider.getValueObject().addListener (this);
}

Radio::~Radio()
{
    hidden_slider.getValueObject().removeListener (this);

    while (! buttons.isEmpty())
        buttons.removeLast();
}

void Radio::add_button (MyTextButton* button)
{
    if (button == nullptr)
        return;

    addAndMakeVisible (button);
    button->setClickingTogglesState (true);
    set_colour (*button, juce::TextButton::buttonOnColourId, juce::Colour (button_on_colour));
    button->addListener (this);

    if (exclusive)
        join_group (*button, radio_group_id);

    // Tested before the button joins the array, so it is true for the first one alone. That button
    // starts lit to match the slider's 0, silently so that nothing is sent.
    if (buttons.isEmpty())
        button->setToggleState (true, juce::dontSendNotification);

    // Added first, so that the range below counts this button: three buttons give 0 to 2. A single
    // one gives 0 to 1, as the range must not be empty.
    buttons.add (button);
    // One value per button: 0 .. count - 1.
    hidden_slider.setRange (0.0, (double) juce::jmax (1, buttons.size() - 1), 1.0);

    // The one place where text is measured, so fixed_width must be set before the last button is
    // added.
    if (fixed_width)
        measure_text_width();
}

void Radio::join_group (MyTextButton& button, int group)
{
    if (button.getRadioGroupId() == group)
        return;

    button.setClickingTogglesState (true);
    button.setRadioGroupId (group, juce::sendNotification);
}

void Radio::measure_text_width()
{
    if (buttons.isEmpty())
        return;

    auto const size = buttons[0]->font_size > 0 ? (float) buttons[0]->font_size : 15.0f;
    juce::Font const font (juce::jlimit (0.1f, 10000.0f, size));
    max_text_width = 0;

    // The first button's font serves for all. A widest text of 40.2 pixels gives 41 + 15 = 56, and
    // max_button_width() adds extra_width to that.
    for (auto* b : buttons)
        max_text_width = juce::jmax (max_text_width, (int) std::ceil (font.getStringWidthFloat (b->getButtonText())) + 15);
}

bool Radio::bind (kel_midi::Parameter& p)
{
    auto* registry = get_registry();
    auto* registered = registry != nullptr ? registry->get_param_ (p.key) : nullptr;

    if (registered == nullptr)
        return false;

    // The channel is passed counting from one: channel_index 0 becomes 1.
    set_midi_ch (registered->channel_index + 1);
    control_index = registered->index;
    auto const bound = add_control_component (this, control_index, -1, 0);

    // exclusive may have changed since the buttons were added, so membership is settled here;
    // group 0 takes a button out of any radio group.
    if (bound)
        for (auto* b : buttons)
            join_group (*b, exclusive ? radio_group_id : 0);

    registered->radio_group = true;
    return bound;
}

//==============================================================================
// Values

void Radio::light (int index, juce::NotificationType notification)
{
    // An index without a button, negative or too large, leaves the lit button as it is.
    if (juce::isPositiveAndBelow (index, buttons.size()))
        buttons[index]->setToggleState (true, notification);
}

void Radio::buttonClicked (juce::Button* button)
{
    // Choosing one button switches another off, and that one can report here too; skipping it
    // keeps a choice to one message. With index_hook set, switching off counts as well, and the
    // hook decides what it means.
    if (! button->getToggleState() && ! index_hook)
        return;

    auto const index = buttons.indexOf (dynamic_cast<MyTextButton*> (button));

    if (index < 0)
        return;

    auto const value = index_hook ? index_hook (*this, index) : index;
    // The slider is set before the move is reported, so code reached from control_moved finds the
    // new value in it.
    hidden_slider.setValue (value, juce::sendNotificationSync);

    control_moved (control_index, value, true);
}

void Radio::sliderValueChanged (juce::Slider* slider)
{
    auto const value = (int) slider->getValue();

    // A hook that returns true has dealt with the value; false lets the button of that index light
    // as usual.
    if (value_hook && value_hook (*this, value))
        return;

    light (value, juce::dontSendNotification);
}

void Radio::valueChanged (juce::Value& value)
{
    // Silent, because a notification would run buttonClicked and report a value that is only being
    // shown.
    if (value.refersToSameSourceAs (hidden_slider.getValueObject()))
        light ((int) (double) value.getValue(), juce::dontSendNotification);
}

void Radio::ci_set_value (int value)
{
    // The hook takes over entirely here: its result is ignored and the slider is not touched.
    if (value_hook)
    {
        value_hook (*this, value);
        return;
    }

    // With three buttons a value of 3 changes neither the slider nor the lit button.
    if (! juce::isPositiveAndBelow (value, buttons.size()))
        return;

    // The hidden slider follows silently, so a second group on its value shows it too.
    hidden_slider.setValue (value, juce::dontSendNotification);
    light (value, juce::dontSendNotification);
}

void Radio::set_value (int value)
{
    // Unlike ci_set_value this notifies, so buttonClicked passes the choice on. Asking for the
    // button already lit sends nothing, since JUCE notifies only when the toggle state changes.
    if (value_hook)
        value_hook (*this, value);
    else
        light (value, juce::sendNotificationSync);
}

int Radio::control_changed (int index, int value)
{
    // Passed up to the parent panel; without one the result is 0.
    if (auto* panel = dynamic_cast<UIComponent_Base*> (getParentComponent()))
        return panel->control_changed (index, value);

    return 0;
}

//==============================================================================
// Mapping

void Radio::set_mapping_target (kel_app::Mapping_Interface* target, kel_app::Mapping_Interface::MappingMode mode, bool selected)
{
    UIControl::set_mapping_target (target, mode, selected);
    toggle_button.set_mapping_target (target, mode, selected);
    toggle_button.setVisible (target != nullptr);

    for (auto* b : buttons)
    {
        // Disabled while a target is set, so that a click can't change the choice during mapping;
        // a null target enables them again. They get selected as false because the group as a
        // whole carries the selection.
        b->setEnabled (target == nullptr);
        b->set_mapping_target (target, mode, false);
        b->repaint();
    }
}

void Radio::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    set_mapping_target (target, static_cast<kel_app::Mapping_Interface::MappingMode> (mode), selected);
}

void Radio::paint (juce::Graphics& g)
{
    paint_mapping_overlay (g, getLocalBounds().toFloat(), Overlay_Modes::exclusion);
}

void Radio::mouseDown (juce::MouseEvent const& e)
{
    auto const mods = juce::ModifierKeys::currentModifiers;

    if (is_mapping_request (mods) && ci_can_map())
        return show_map_rhm();

    if (! e.mods.isLeftButtonDown() || mapping_target == nullptr)
        return;

    // Outside a pick each click flips the selection and reports it: 1 when it becomes selected, 0
    // on the next click. A pick leaves mapping_target_selected alone.
    if (mapping_mode != kel_app::Mapping_Interface::MAPPING_PICK)
    {
        mapping_target_selected = ! mapping_target_selected;
        mapping_target->control_selected (this, mapping_mode, mapping_target_selected ? 1 : 0, 0);
        repaint();
    }
    else
    {
        mapping_target->control_selected (this, kel_app::Mapping_Interface::MAPPING_NONE, 0, 0);
    }

    pressed = true;
}

//==============================================================================
// Layout

void Radio::resized()
{
    hidden_slider.setBounds (8, 0, 48, 65);
    layout();
}

int Radio::button_height() const
{
    // A first button with font size 14 gives 16. The -1 tells button_item to set no height limit.
    auto const size = buttons.isEmpty() ? -1 : buttons[0]->font_size;
    return size < 0 ? -1 : size + 2;
}

int Radio::max_button_width() const
{
    // Full screen lifts the width limit, as does a group whose text was never measured.
    if (max_text_width == 0 || (toolkit_window != nullptr && toolkit_window->is_full_screen()))
        return -1;

    return max_text_width + extra_width;
}

juce::FlexItem Radio::button_item (MyTextButton& button, float grow) const
{
    // Margins run top, right, bottom, left, so this is a one-pixel gap on the right.
    auto item = juce::FlexItem (button).withFlex (grow, 1.0f).withMargin ({ 0, 1, 0, 0 });

    if (auto const w = max_button_width(); w > 0)
        item = item.withMaxWidth ((float) w);

    if (auto const h = button_height(); h > 0)
        item = item.withMinHeight ((float) h).withMaxHeight ((float) h);

    return item;
}

void Radio::layout_list (juce::FlexBox& main)
{
    for (auto* b : buttons)
    {
        auto& box = *m_boxes.emplace_back (std::make_unique<juce::FlexBox>());
        box.justifyContent = juce::FlexBox::JustifyContent::center;
        box.items.add (button_item (*b, 1.0f));
        main.items.add (juce::FlexItem (box).withFlex (1.0f, 1.0f).withMargin ({ 0, 0, 1, 0 }));
    }

    main.flexDirection = juce::FlexBox::Direction::column;
}

void Radio::layout_groups (juce::FlexBox& main)
{
    auto next = 0;

    // Deals the buttons out in order: rows of {1, 1} and {1} put buttons 0 and 1 in the first
    // group and 2 in the second. Buttons beyond the entries in rows get no place in the layout,
    // and surplus entries are ignored.
    for (size_t r = 0; r < rows.size() && next < buttons.size(); ++r)
    {
        auto& box = *m_boxes.emplace_back (std::make_unique<juce::FlexBox>());
        box.flexDirection = direction;
        box.justifyContent = juce::FlexBox::JustifyContent::center;

        for (auto const grow : rows[r])
            if (next < buttons.size())
                box.items.add (button_item (*buttons[next++], grow));

        auto const weight = r < row_weights.size() ? row_weights[r] : 1.0f;
        main.items.add (juce::FlexItem (box).withFlex (weight, 1.0f));
    }

    // Groups stack across their own direction: rows of buttons go one below the other, columns
    // side by side.
    main.flexDirection = direction == juce::FlexBox::Direction::row ? juce::FlexBox::Direction::column
                                                                     : juce::FlexBox::Direction::row;
}

void Radio::layout()
{
    if (getWidth() == 0 || getHeight() == 0)
        return;

    // Boxes are sized to the buttons and groups there are.
    m_boxes.clear();
    // A FlexItem keeps a pointer to its nested box. Growing m_boxes moves the unique_ptrs but not
    // the boxes, so main and those pointers stay valid.
    auto& main = *m_boxes.emplace_back (std::make_unique<juce::FlexBox>());

    if (direction == juce::FlexBox::Direction::column && rows.size() == 1)
        layout_list (main);
    else
        layout_groups (main);

    main.justifyContent = juce::FlexBox::JustifyContent::center;

    if (! has_label)
        return main.performLayout (getLocalBounds());

    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;
    outer.items.add (juce::FlexItem (label).withFlex (1.0f, 1.0f).withMinHeight ((float) label_h).withMaxHeight ((float) label_h));
    outer.items.add (juce::FlexItem (main).withFlex (1.0f, 1.0f));
    outer.performLayout (getLocalBounds());
}

} // namespace kel_gui
