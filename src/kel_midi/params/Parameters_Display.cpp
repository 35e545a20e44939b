// The registry's display side: refreshing bound controls, value boxes, double-click values,
// colours, and the OSC mirror of the parameter set.

#include "kel_midi/params/Parameters.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_midi
{

void Parameters::update_ui (bool only_awaiting)
{
    for (auto* p : params)
    {
        // The flag is taken before the value is read: a value that arrives from the device
        // meanwhile sets it again and is shown on the next turn instead of being dropped. One
        // reading of the value serves the control and the pad that follows it.
        auto const awaiting = p->awaiting_update.exchange (false);

        // The flag is already cleared by now, whichever way this test goes. A full refresh shows
        // the value even when the flag was not set.
        if (p->control != nullptr && (! only_awaiting || awaiting))
        {
            auto const v = p->take_for_control();

            // The pad is updated here for the standard JUCE controls. For a custom control
            // update_ui hands the value to its interface and returns false.
            if (update_ui (p, v))
                if (auto* ci = p->get_control_interface())
                    ci->ci_update_xy (ci, v);
        }

        if (p->control != nullptr && p->needs_repaint)
        {
            p->control->repaint();
            p->needs_repaint = false;
        }
    }
}

bool Parameters::update_ui (Parameter* p, int v)
{
    if (p == nullptr || p->control == nullptr)
        return false;

    auto* control = p->control;
    // The refresh is silent unless ui_refresh asks for a notification. That request is dropped at
    // the end, so it holds for one refresh.
    auto const refresh = p->ui_refresh ? juce::sendNotification : juce::dontSendNotification;
    auto handled = true;

    if (auto* slider = dynamic_cast<juce::Slider*> (control))
    {
        auto const notification = update_ui (*p, v) ? juce::sendNotification : refresh;
        slider->setValue (v, notification);

        // JUCE runs valueChanged from setValue just when the value changes and notification is on,
        // so choice knobs get the call by hand.
        if (is_choice_knob (p->kind))
            slider->valueChanged();

        if (p->repaint_after_set)
            if (auto* ci = p->get_control_interface())
                ci->ci_repaint();
    }
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (control))
    {
        // The value is a position in the list, not an item id. With four items, 2 selects the
        // third; 4 is past the end and clears the selection, since JUCE uses id 0 for none.
        auto const index = v < combo->getNumItems() ? v : -1;
        combo->setSelectedId (index >= 0 ? combo->getItemId (index) : 0, refresh);
        update_ui (*p, index);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (control))
    {
        auto const notification = update_ui (*p, v) ? juce::sendNotification : refresh;
        button->setToggleState (v != 0, notification);

        if (! p->label_texts.isEmpty())
        {
            // Entry 0 is the text for off and entry 1 the text for on. A list with one entry gives
            // an empty text when on, as StringArray returns an empty string past its end.
            auto const text = p->label_texts[v != 0 ? 1 : 0];

            if (button->getButtonText() != text)
            {
                button->setButtonText (text);
                button->repaint();
            }
        }
    }
    else if (dynamic_cast<juce::TextEditor*> (control) != nullptr)
    {
    }
    else if (auto* label = dynamic_cast<juce::Label*> (control))
    {
        label->setText (p->text_val, refresh);
    }
    else
    {
        if (auto* ci = p->get_control_interface())
            ci->ci_set_value (v);

        handled = false;
    }

    p->ui_refresh = false;
    return handled;
}

void Parameters::update_text_box (Parameter& p)
{
    juce::Slider* slider = dynamic_cast<juce::Slider*> (p.control);

    // A control that is not a slider itself may hold one, which its interface hands over.
    if (slider == nullptr)
        if (auto* ci = p.get_control_interface())
            slider = dynamic_cast<juce::Slider*> (ci->ci_get_real_control());

    if (slider == nullptr || slider->getName() == "MorphBar")
        return;

    // The popup and the permanent value box exclude each other.
    auto const popup = show_val && ! show_vals && ! p.always_show_value;

    if (show_vals || p.always_show_value)
    {
        // Left wins over above, and above over below. A box width of -1 stands for 32 pixels.
        auto const position = p.value_box_left ? juce::Slider::TextBoxLeft
                              : show_vals_above ? juce::Slider::TextBoxAbove
                                                : juce::Slider::TextBoxBelow;
        slider->setTextBoxStyle (position, false, p.value_box_width == -1 ? 32 : p.value_box_width, 12);
        slider->setColour (juce::Slider::textBoxHighlightColourId, juce::Colours::white);
    }
    else
    {
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    slider->setPopupDisplayEnabled (popup, popup, nullptr, 2000);
    slider->resized();
}

void Parameters::update_doubleclick()
{
    auto const mode = midi_proc != nullptr ? midi_proc->dc_mode.load() : 0;

    for (auto* p : params)
    {
        if (p->application_level)
            continue;

        auto* ci = p->get_control_interface();

        if (ci == nullptr)
            continue;

        // A value still at -1 switches the double click off, which covers mode 0 and, in mode 2, a
        // coarse parameter without a default.
        int value = -1;

        // Mode 3 takes the value as it stands now, so later changes need another call. In mode 1 a
        // bipolar range of 0 to 127 with an offset of 64 returns to 64; an offset on or outside
        // the limits, or a range that is not bipolar, gives 0.
        if (mode == 3)
            value = value_of (*p);
        else if (mode == 2)
            value = stored_default (*p);
        else if (mode == 1)
            value = (p->bipolar && p->value_offset != -1 && p->value_offset > p->min && p->value_offset < p->max)
                        ? p->min + p->value_offset
                        : 0;

        ci->ci_set_double_click (value != -1, value);
    }
}

juce::Colour Parameters::get_colour (int colour) const
{
    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;

    if (app == nullptr)
        return juce::Colours::white;

    auto const& state = app->get_app_state();
    // An index outside the palette gives white.
    return juce::isPositiveAndBelow (colour, state.get_num_colours()) ? state.get_colour (colour) : juce::Colours::white;
}

void Parameters::send_osc_update (Osc_Scope scope) const
{
    auto* osc = midi_proc != nullptr ? midi_proc->get_osc() : nullptr;

    if (osc != nullptr && osc->is_enabled())
    {
        juce::OSCBundle bundle;
        int count = 0;

        for (auto* p : params)
        {
            if (p == nullptr || ! p->osc_active || (scope == Osc_Scope::shown_part && ! process_param (*p)))
                continue;

            // The value is read once, so the tests and the scaling below agree even if it changes
            // meanwhile.
            int const v = p->val;
            float position = 0.0f;

            // The position stays 0 for a missing value, for the minimum and for an empty range,
            // which would divide by zero. In a range of 0 to 127, a value of 64 gives 64 / 127,
            // about 0.504.
            if (v != Parameter::no_value && v != p->min && p->max != p->min)
                position = static_cast<float> (juce::jlimit (0.0, 1.0, (v - p->min) / static_cast<double> (p->max - p->min)));

            // An address the OSC layer refuses (a bad prefix) leaves out that parameter only.
            try
            {
                bundle.addElement (juce::OSCMessage (juce::OSCAddressPattern ((osc->get_prefix() + p->osc_address).substring (0, 127)),
                                                     position));
                // This is reached just when the address was accepted, so the count matches the
                // messages in the bundle.
                ++count;
            }
            catch (juce::OSCFormatError const&)
            {
            }
        }

        if (count > 0)
        {
            if (osc->status_observer)
                osc->status_observer (count);

            osc->send (bundle);   // nothing goes out while disconnected
        }
    }

    // Queued display updates go out whether or not OSC is on.
    const_cast<Parameters*> (this)->triggerAsyncUpdate();
}

} // namespace kel_midi
