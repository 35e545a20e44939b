#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace kel_gui
{

// The constant tables of the keyboard surface: scales, chords, note names and the lists its
// selectors show. Built during static initialisation and never written afterwards, except the
// chord names, which each keyboard fills in its one-line or two-line form.
//
// Threads: read anywhere after start-up; g_chord_names is written on the message thread only.

constexpr int num_chord_types = 19;

// Semitone offsets of one octave of each scale, by scale index (0 "Chromatic" ... 19 "Custom").
// The heptatonic and pentatonic scales end with the closing 12; "Chromatic" does not; "Custom"
// is empty (its notes come from the custom scale store).
extern std::array<std::vector<int>, 20> const g_intervals;
// Semitone offsets of each chord type (0 "Major" ... 18 "Dom 7 Sus4").
extern std::array<std::vector<int>, num_chord_types> const g_chord_intervals;
// The chord names the keyboards show, one-line or two-line (tablet and phone).
extern juce::StringArray g_chord_names;

// The one-line (two_line false) or two-line names of the chord types.
juce::StringArray chord_type_names (bool two_line);
// The name of a chord type in g_chord_names, empty outside the table.
juce::String chord_name (int type);
// The offsets of a chord type, empty outside the table.
std::vector<int> chord_intervals (int type);

// Selector lists, in index order.
juce::StringArray note_name_list();           // "C" ... "B"
juce::StringArray view_mode_names();          // "Standard", "Iso", "Piano", "Root"
juce::StringArray arp_order_names();          // "Up" ... "Played"
juce::StringArray arp_reset_names();          // "None", "8" ... "64"
juce::StringArray rate_names();               // "1" ... "1/64T"
juce::StringArray repeat_rate_names();        // "None" and the rates
juce::StringArray custom_interval_names();    // "N/A", "0" ... "12"
juce::StringArray inversion_names (int chord_type);  // "None", "I", "II" and, for four notes, "III"
// Steps per beat of a rate index (0.25 for "1" ... 24 for "1/64T"); 0 outside the list.
double steps_per_beat (int rate_index);

// One octave of piano keys as two rows of eight cells, offsets from the octave's C: the black
// keys (-1: no key) and the white keys.
std::array<std::array<int, 8>, 2> const& piano_intervals();

} // namespace kel_gui
