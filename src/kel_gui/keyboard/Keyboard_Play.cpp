/*
 * Turns key, pad and piano-view events into calls on the listener, and keeps per-channel records
 * so that a release matches what was started. A note-on passes the played note on, then adds the
 * current chord slot's notes and stores them under the played note; the note-off reads that list
 * back instead of the chord. Arpeggio and repeat changes go through the same channel and pad
 * states, and the state that results is shown by putting square brackets around the channel's or
 * pad's name. The overloads without a channel index, which the piano view uses, act on the current
 * channel.
 */
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/KeyboardPad.h"

namespace kel_gui
{

//==============================================================================
// Notes and chords

void Keyboard::send_note_on (int note, int velocity)
{
    send_note_on (current_channel, note, velocity);
}

void Keyboard::send_note_off (int note)
{
    send_note_off (current_channel, note);
}

// The note, then the chord slot's other notes in its voiced order. Chord notes outside the
// MIDI range are skipped; the ones sent are kept so that the release ends exactly them, even
// when the slot changes while the note is held.
void Keyboard::send_note_on (int channel_index, int note, int velocity)
{
    // Both values index fixed per-channel tables below, so an unknown channel or a note outside 0
    // to 127 is dropped before anything is sent.
    if (! juce::isPositiveAndBelow (channel_index, (int) channel_states.size()) || ! juce::isPositiveAndBelow (note, 128))
        return;

    auto& state = channel_states[(size_t) channel_index];

    if (listener != nullptr)
        listener->note_on (state.channel, note, velocity);

    // Without a valid chord slot only the played note sounds, and no chord record is written.
    if (! juce::isPositiveAndBelow (current_chord, (int) chords.size()))
        return;

    auto& sent = state.chord_notes[(size_t) note];
    sent.clear();
    state.note_chord[(size_t) note] = current_chord;

    for (auto offset : chords[(size_t) current_chord].voiced)
    {
        auto const chord_note = note + offset;

        // Offset 0 is the played note itself, already sent above. With note 60 and offsets 0, 4
        // and 7, only 64 and 67 are added; with note 120, an offset of 12 gives 132 and is
        // skipped.
        if (offset == 0 || ! juce::isPositiveAndBelow (chord_note, 128))
            continue;

        state.held_notes[(size_t) chord_note] = true;
        sent.push_back (chord_note);

        if (listener != nullptr)
            listener->note_on (state.channel, chord_note, velocity);
    }
}

// Ends the played note and then exactly the chord notes stored for it at note-on, so the chord
// slot selected by now has no influence.
void Keyboard::send_note_off (int channel_index, int note)
{
    if (! juce::isPositiveAndBelow (channel_index, (int) channel_states.size()) || ! juce::isPositiveAndBelow (note, 128))
        return;

    auto& state = channel_states[(size_t) channel_index];
    state.held_notes[(size_t) note] = false;

    if (listener != nullptr)
        listener->note_off (state.channel, note);

    for (auto chord_note : state.chord_notes[(size_t) note])
    {
        state.held_notes[(size_t) chord_note] = false;

        if (listener != nullptr)
            listener->note_off (state.channel, chord_note);
    }

    // Emptying the list keeps a second release of the same key from ending the chord notes again.
    state.chord_notes[(size_t) note].clear();
    state.note_chord[(size_t) note] = -1;
}

// Works on the current channel only, sending a note-off for each note flagged as held.
void Keyboard::release_all_notes()
{
    auto* state = get_current_channel_state();

    if (state == nullptr)
        return;

    for (int n = 0; n < 128; ++n)
    {
        if (! state->held_notes[(size_t) n])
            continue;

        state->held_notes[(size_t) n] = false;

        if (listener != nullptr)
            listener->note_off (state->channel, n);
    }

    // The flagged chord notes have ended above, so their lists go too; otherwise a later release
    // of the key would send their note-offs a second time.
    for (auto& chord : state->chord_notes)
        chord.clear();

    state->note_chord.fill (-1);

    // Pads sounding on another channel keep their notes: that channel still holds them.
    for (auto* pad : pads)
    {
        if (pad->sounding_channel != current_channel && pad->sounding_note != -1)
            continue;

        // Silent pads, with a sounding note of -1, are reset here as well, whatever channel they
        // last used.
        pad->setToggleState (false, juce::dontSendNotification);
        pad->sounding_note = -1;
    }
}

//==============================================================================
// Arpeggio and repeat

void Keyboard::generate_arp (bool velocities_only, bool)
{
    auto* state = get_current_channel_state();

    if (state == nullptr)
        return;

    juce::Array<int> notes, velocities;

    for (auto* pad : pads)
    {
        if (! pad->in_arp)
            continue;

        if (! velocities_only)
            notes.add (pad->note);

        velocities.add (pad->arp_note_velocity);
    }

    // The listener gets an empty velocity list unless the keyboard is velocity-sensitive; the
    // channel state below stores the collected velocities either way.
    if (listener != nullptr)
        listener->arp_notes (state->channel, notes, velocity_sensitive() ? velocities : juce::Array<int>(), 0);

    // A velocity-only update collects no notes, so the stored ones must stay: the running state is
    // judged by them.
    if (! velocities_only)
        state->arp_notes = notes;

    state->arp_velocities = velocities;

    if (notes.isEmpty())
        release_all_notes();

    // Has to follow the storing of the notes, because it reads them from the channel state.
    update_arp_running_state();
}

void Keyboard::update_arp_running_state (bool)
{
    auto const* state = get_current_channel_state();

    if (state == nullptr)
        return;

    auto items = channel_selector.get_items();
    // Running needs both hold and at least one stored arpeggio note.
    auto const running = state->hold && ! state->arp_notes.isEmpty();
    auto text = items[current_channel];

    // Brackets already present are kept while running and stripped otherwise, so repeated calls
    // never nest them: "A" becomes "[A]", stays "[A]", then returns to "A".
    if (text.startsWith ("[") && text.endsWith ("]"))
    {
        if (! running)
            text = text.substring (1, text.length() - 1);
    }
    else if (running)
    {
        text = "[" + text + "]";
    }

    if (current_channel < items.size())
        items.set (current_channel, text);
    else
        items.add (text);

    quietly (channel_selector, [&] { channel_selector.set_items (items, false, true, {}); });
}

void Keyboard::update_repeat_running_state (bool)
{
    if (! juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()))
        return;

    auto const& record = drumpad_states[(size_t) current_pad];
    // A repeat counts as running only with a non-zero rate and while both running and latched.
    auto const running = record.repeat_rate != 0 && record.repeat_running && record.repeat_latched;
    auto& names = drumpad_options.pad_names;
    // The plain name: the short name, or (without one) the label without its brackets.
    auto name = drumpad_options.pad_short_names[current_pad];

    if (current_pad >= drumpad_options.pad_short_names.size())
    {
        name = names[current_pad];

        if (name.startsWith ("[") && name.endsWith ("]"))
            name = name.substring (1, name.length() - 1);
    }

    auto const label = running ? "[" + name + "]" : name;

    if (current_pad < names.size())
        names.set (current_pad, label);
    else
        names.add (label);

    populate_cells (false);
}

//==============================================================================
// The piano view

void Keyboard::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    // The piano view's velocity is a fraction, scaled to MIDI's 0 to 127 and truncated: 0.5 gives
    // 63. A fixed velocity replaces it entirely.
    auto const v = fixed_velocity() ? fixed_velocity_value() : (int) (velocity * 127.0f);
    send_note_on (note, v);
}

void Keyboard::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    send_note_off (note);
}

void Keyboard::timerCallback()
{
    // A JUCE timer repeats until stopped, so this makes it fire once per start; the shared
    // velocity then goes back to -1, meaning none.
    stopTimer();
    shared_velocity_pending = false;
    shared_velocity = -1;
}

} // namespace kel_gui
