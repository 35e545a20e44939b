/*
 * Turns the keyboard's clicks, picks, slider moves and grid selections into changes of its state,
 * stored settings and sounding notes. The click, combo, slider and grid-click handlers first offer
 * the event to a performance_ counterpart and stop when it returns true; on false they go on,
 * sometimes after the counterpart has done a first step. Per-channel values go into the current
 * channel's record and per-pad values into drumpad_states, and either may be absent, so both are
 * checked before use. Changes of root, scale, view or octave end in populate_cells, which gives
 * the pads their new notes.
 */
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/KeyboardPad.h"

namespace kel_gui
{

//==============================================================================
// Buttons

void Keyboard::buttonClicked (juce::Button* button)
{
    if (performance_button_clicked (button))
        return;

    // Both pointers may be null: there may be no channel record, and current_pad may lie outside
    // drumpad_states. The branches below then skip the record.
    auto* state = get_current_channel_state();
    auto* pad = juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()) ? &drumpad_states[(size_t) current_pad] : nullptr;
    auto const on = button->getToggleState();

    if (button == &vel_sens_button)
    {
        set_setting ("keyboard_vel_sens", on);
        resized();
    }
    else if (button == &fixed_vel_button)
    {
        if (is_drumpad && pad != nullptr)
            pad->fixed_velocity = on;
        else if (! is_drumpad && state != nullptr)
            state->fixed_velocity = on;
    }
    else if (button == &send_off_button)
    {
        release_all_notes();
    }
    else if (button == &chords_toggle)
    {
        set_setting ("keyboard_chords", on);
        chords_enabled = on;
        resized();
    }
    else if (button == &link_toggle)
    {
        set_setting (is_drumpad ? "drumpad_link_active" : "keyboard_link_active", on);
    }
    else if (button == &link_quant_toggle)
    {
        if (is_drumpad && pad != nullptr)
        {
            pad->link_quant = on;
            set_setting ("drumpad_link_quant_" + juce::String (current_pad), on);
        }
        else if (! is_drumpad && state != nullptr)
        {
            state->link_quant = on;
            set_setting (channel_key ("keyboard_link_quant_"), on);
        }
    }
}

// "Hold" and "After Touch" act from press to release; while "Arp" is on "Hold" is the "Latch"
// toggle, which holds from the click that lights it to the click that puts it out.
void Keyboard::buttonStateChanged (juce::Button* button)
{
    if (button == &hold_button)
    {
        auto const held = button->isDown() || (arp_on && button->getToggleState());

        // JUCE also reports hovering as a state change, so only a real difference from hold_on is
        // passed on.
        if (held != hold_on)
            hold_changed (held);

        return;
    }

    if (button != &after_touch_button)
        return;

    auto const down = button->isDown();

    // The last reported position is kept as a property of the button, so hover changes do not
    // repeat a press or a release.
    if (down == button->getProperties()["down"].equals (true))
        return;

    button->getProperties().set ("down", down);
    after_touch_changed (down);
}

// Pressing only records the state. Letting go first empties a latched arpeggio, then ends the
// notes that nothing else keeps sounding.
void Keyboard::hold_changed (bool down)
{
    hold_on = down;
    auto* state = get_current_channel_state();

    if (state != nullptr)
        state->hold = down;

    if (down)
        return;

    if (arp_on && state != nullptr)
    {
        if (listener != nullptr)
            listener->arp_notes (state->channel, {}, {}, 0);

        show_arp_pads ({}, {});
        update_arp_running_state();
    }

    // While after_touch_held is set, letting go of "Hold" ends no notes here.
    if (after_touch_held)
        return;

    // The notes of pads let go while "Hold" was down end now; pads still pressed keep theirs.
    for (auto* pad : pads)
    {
        // With "Arp" off, a pad stays marked as held only if a finger is still on it; with "Arp"
        // on, no pad stays marked.
        pad->in_arp = ! arp_on && pad->is_down;
        pad->arp_note_velocity = -1;

        if (arp_on || pad->is_down || pad->sounding_note == -1)
            continue;

        if (juce::isPositiveAndBelow (pad->sounding_channel, (int) channel_states.size()))
            send_note_off (pad->sounding_channel, pad->sounding_note);

        // The same note can appear on several cells, so each cell that shows it is put out, not
        // just the pad that played it.
        for (int i = 0; i < num_pads; ++i)
            if (cell_notes[(size_t) i] == pad->sounding_note)
                pads[i]->setToggleState (false, juce::dontSendNotification);

        pad->sounding_note = -1;
    }
}

void Keyboard::after_touch_changed (bool down)
{
    if (down)
    {
        after_touch_held = true;
        return;
    }

    // "Hold" still keeps the notes, so letting go of "After Touch" must not end them here.
    if (hold_on)
        return;

    after_touch_held = false;
    release_all_notes();
    after_touch_button.setVisible (false);
    send_off_button.setVisible (true);
}

//==============================================================================
// Combos and sliders

void Keyboard::comboBoxChanged (juce::ComboBox* combo)
{
    if (performance_combo_changed (combo))
        return;

    auto* state = get_current_channel_state();
    // The cast is made only for the three combos known to be MultiCombos; for others the index is
    // -1 and the handler returns.
    auto const index = combo == &view_mode_combo || combo == &root_combo || combo == &scale_combo
                           ? static_cast<MultiCombo*> (combo)->get_selected_grid_index()
                           : -1;

    if (index < 0)
        return;

    if (combo == &view_mode_combo)
        return view_mode_changed (index);

    if (combo == &root_combo)
    {
        if (state != nullptr)
            state->root = index;

        set_setting (channel_key ("keyboard_root_"), index);
    }
    else if (combo == &scale_combo)
    {
        if (state != nullptr)
            state->scale = index;

        set_setting (channel_key ("keyboard_scale_"), index);
    }

    populate_cells (true);
}

// The list index splits into two values: "Standard" shows no cells, and the others count layouts
// from 0, so "Piano", index 2, gives cell_layout 1. In "Standard" cell_layout keeps its last
// value.
void Keyboard::view_mode_changed (int index)
{
    show_cells = index == (int) View::standard ? 0 : 1;

    if (show_cells == 1)
        cell_layout = index - 1;

    set_setting ("keyboard_view_mode", index);
    populate_cells (true);
}

void Keyboard::sliderValueChanged (juce::Slider* slider)
{
    if (performance_slider_moved (slider))
        return;

    auto const v = (int) slider->getValue();

    if (auto const pad = pad_sliders.indexOf (static_cast<MySlider*> (slider)); pad >= 0)
    {
        // Moving a pad's own slider also puts that pad into the arpeggio, so the mark and the
        // velocity are set before generate_arp runs.
        pads[pad]->in_arp = true;
        pads[pad]->arp_note_velocity = v;
        generate_arp (true);
    }
    else if (slider == &key_width_slider)
    {
        if (piano_view != nullptr && (float) v != piano_view->getKeyWidth())
        {
            piano_view->setKeyWidth ((float) v);
            piano_view->resized();
        }
    }
    else if (slider == &vel_slider && is_drumpad)
    {
        if (! juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()))
            return;

        drumpad_states[(size_t) current_pad].repeat_velocity = v;

        if (listener != nullptr)
            listener->repeat_vel (current_pad, v);
    }
    else if (slider == &vel_slider)
    {
        // While "Arp" is on, performance_slider_moved has already stored the value as arp_velocity
        // and returned false, so it reaches this branch as well.
        if (auto* state = get_current_channel_state(); state != nullptr && show_cells == 1)
            state->velocity = v;
    }
}

//==============================================================================
// Grids

void Keyboard::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    // For the channel selector this call saves the arpeggio pads of the channel being left, so it
    // must run before select_channel changes current_channel.
    if (performance_grid_clicked (grid, index))
        return;

    if (grid == &channel_selector)
        select_channel (index);
    else if (grid == &octave_selector)
        select_octave (index);
}

void Keyboard::selection_released (juce::Component* grid, int index, juce::String const&)
{
    if (grid == &chord_selector)
        chord_released (index);
}

void Keyboard::select_channel (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) channel_states.size()))
        return;

    current_channel = index;
    show_current_channel();
    populate_cells (false);
}

void Keyboard::select_octave (int index)
{
    auto* state = get_current_channel_state();

    // With num_octaves at 0 or below the limit becomes 0, which rejects every index.
    if (state == nullptr || ! juce::isPositiveAndBelow (index, juce::jmax (0, num_octaves)))
        return;

    set_setting (channel_key ("keyboard_oct_"), index);
    state->octave = index;
    populate_cells (true);
}

} // namespace kel_gui
