#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/App_Base.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/keyboard/KeyboardTables.h"
#include "platform/Platform.h"

// The chord slots and their two choosers (chord type, inversion), the drum pads' repeat-rate
// grid, what a channel switch brings back, and the channel's configuration window.

namespace kel_gui
{

namespace
{
    constexpr float chooser_height_in_cells = 2.5f;
}

// True when the pick is handled here in full; a channel switch first keeps the arpeggio pads of
// the channel being left, then the common handler switches.
bool Keyboard::performance_grid_clicked (juce::Component* grid, int index)
{
    if (grid == &channel_selector)
    {
        if (juce::isPositiveAndBelow (index, (int) channel_states.size()))
            save_arp_pads();

        return false;
    }

    if (grid == &chord_selector)
        return chord_clicked (index), true;

    if (grid == &chord_config_selector)
        return choose_chord_type (index), true;

    if (grid == &chord_inv_selector)
        return choose_inversion (index), true;

    if (grid == &repeat_selector)
        return choose_repeat_rate (index), true;

    return false;
}

//==============================================================================
// Channels

void Keyboard::save_arp_pads()
{
    auto* state = get_current_channel_state();

    if (state == nullptr)
        return;

    state->arp_pads.clear();

    for (auto* pad : pads)
        if (pad->in_arp)
            state->arp_pads.add (pad->index);
}

// The controls that the common channel display leaves out, and the arpeggio pads of the
// channel; nothing is sent.
void Keyboard::show_performance_controls (KeyboardChannelState const& state)
{
    arp_type_combo.select_grid_index (state.arp_type, juce::dontSendNotification);
    arp_rate_combo.select_grid_index (state.arp_rate, juce::dontSendNotification);
    octaves_slider.setValue (state.arp_octaves, juce::dontSendNotification);
    gate_slider.setValue (state.arp_gate, juce::dontSendNotification);
    swing_slider.setValue (state.arp_swing, juce::dontSendNotification);
    hold_button.setToggleState (state.hold, juce::dontSendNotification);

    for (int i = 0; i < rhythm_buttons.size(); ++i)
        rhythm_buttons[i]->setToggleState (state.arp_rhythm[(size_t) i], juce::dontSendNotification);

    custom_scale_editor->setEnabled (checked_scale (state.scale) == custom_scale);

    for (auto* pad : pads)
    {
        pad->in_arp = state.arp_pads.contains (pad->index);
        pad->arp_note_velocity = -1;
    }
}

//==============================================================================
// Chord slots

void Keyboard::chord_clicked (int slot)
{
    if (! juce::isPositiveAndBelow (slot, (int) chords.size()))
        return;

    current_chord = slot;
    chord_slot_down = true;

    if (conf_button.getToggleState())
        return open_chord_type_chooser (slot);

    auto const& chord = chords[(size_t) slot];
    auto const names = inversion_names (chord.type);
    quietly (chord_inv_selector, [&]
    {
        chord_inv_selector.init (2, 2, names, Selection_Options());
        chord_inv_selector.set_selected_item_index (juce::jlimit (0, names.size() - 1, chord.inversion), false);
    });
    chord_inv_selector.setBounds (octave_selector.getBounds());
    chord_inv_selector.toFront (false);
    chord_inv_selector.setVisible (true);
}

// Over the cells, level with the clicked slot, and moved back inside the window where it would
// reach beyond it.
void Keyboard::open_chord_type_chooser (int slot)
{
    auto const* cell = chord_selector.get_cell (slot);
    auto const first = pads[0]->getBounds();
    auto const last = pads[cell_columns - 1]->getBounds();
    auto const cell_top = cell != nullptr ? cell->getY() : 0;
    auto const cell_h = cell != nullptr ? cell->getHeight() : chord_selector.getHeight() / num_chord_slots;
    juce::Rectangle<int> box (first.getX(), chord_selector.getY() + cell_top + first.getY(),
                              last.getRight() - first.getX(), juce::roundToInt (chooser_height_in_cells * (float) cell_h));

    auto* top = getTopLevelComponent();
    auto const window = top != nullptr && top != this ? getLocalArea (top, top->getLocalBounds()) : getLocalBounds();

    if (box.getRight() > window.getRight())
        box.setX (juce::jmax (window.getX(), box.getX() - box.getWidth()));

    if (box.getBottom() > window.getBottom())
        box.setY (juce::jmax (window.getY(), box.getY() - box.getHeight()));

    chord_config_selector.setBounds (box);
    chord_config_selector.toFront (false);
    quietly (chord_config_selector, [&] { chord_config_selector.set_selected_item_index (chords[(size_t) slot].type, false); });
    chord_config_selector.setVisible (true);
}

// A new chord type for the current slot starts without inversion, in the settings too.
void Keyboard::choose_chord_type (int type)
{
    if (! juce::isPositiveAndBelow (current_chord, (int) chords.size()) || type < 0)
        return;

    chords[(size_t) current_chord] = Chord::make (type, 0);
    auto const prefix = "chord_" + juce::String (current_chord);
    set_setting (prefix + "_index", type);
    set_setting (prefix + "_inversion", 0);

    juce::StringArray names;

    for (auto const& chord : chords)
        names.add (chord_name (chord.type));

    quietly (chord_selector, [&]
    {
        chord_selector.set_items (names, false, false);
        chord_selector.set_selected_item_index (current_chord, false);
    });
    close_chord_type_chooser();
}

// The chooser closed; a slot neither held nor latched plays single notes again.
void Keyboard::close_chord_type_chooser()
{
    chord_config_selector.setVisible (false);

    if (! chord_slot_down && ! latch_button.getToggleState())
        current_chord = -1;
}

void Keyboard::choose_inversion (int inversion)
{
    if (! juce::isPositiveAndBelow (current_chord, (int) chords.size()) || inversion < 0)
        return;

    auto& chord = chords[(size_t) current_chord];
    chord = Chord::make (chord.type, inversion);
    set_setting ("chord_" + juce::String (current_chord) + "_inversion", inversion);
}

// The chord-type chooser stays open when its slot is let go: a single pointer (a mouse) lets go
// of the slot before it can reach the chooser. A pick, "Conf" off or "Chords" off closes it.
void Keyboard::chord_released (int slot)
{
    chord_slot_down = false;

    if (! latch_button.getToggleState() || slot == -1)
    {
        if (! chord_config_selector.isVisible())
            current_chord = -1;

        if (! conf_button.getToggleState())
            chord_inv_selector.setVisible (false);
    }
}

//==============================================================================
// Drum pads' note repeat

void Keyboard::choose_repeat_rate (int index)
{
    if (! juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()) || index < 0)
        return;

    auto& pad = drumpad_states[(size_t) current_pad];
    pad.repeat_rate = index;

    if (index >= 1 && listener != nullptr)
    {
        listener->repeat_rate (current_pad, index - 1, false);
    }
    else if (index == 0)
    {
        if (listener != nullptr)
            listener->repeat_note (current_pad, -1, -1, 0);

        pad.repeat_running = false;
    }

    update_repeat_running_state();
}

//==============================================================================
// Channel configuration

kel_platform::Dialogs* Keyboard::get_dialogs()
{
    return dialogs_of (get_app());
}

// A long press anywhere on the keyboard names the current channel. Ok renames it and stores the
// names; Cancel or Escape leaves it as it was.
bool Keyboard::long_press_clicked (juce::Component*)
{
    auto* dialogs = get_dialogs();
    auto const* state = get_current_channel_state();

    if (dialogs == nullptr || state == nullptr)
        return false;

    juce::Component::SafePointer<Keyboard> self (this);
    auto const channel = current_channel;
    dialogs->ask_text ({ "Configure channel", "Please enter channel name", state->name, -1 },
                       [self, channel] (bool ok, juce::String const& name)
    {
        if (! ok || self == nullptr || ! juce::isPositiveAndBelow (channel, (int) self->channel_states.size()))
            return;

        self->channel_states[(size_t) channel].name = name;
        self->update_channel_names (true);
    });

    return true;
}

} // namespace kel_gui
