/*
 * Holds the tables of scales, chords, rates and menu names, and the lookups that guard their
 * indices. Tables are paired by position alone: a scale or chord number picks its intervals in one
 * and its name in another, so an entry added or moved in one has to change in its partner.
 * Intervals are semitones above the root. Chord::make() reads a type's intervals through
 * chord_intervals() and raises the lowest notes for an inversion.
 */
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/KeyboardTables.h"
#include "kel_gui/sliders/NoteSlider.h"

namespace kel_gui
{

// Same order as Keyboard::scale_names(). The rows from Major to Pent Minor end on the octave, 12,
// while Chromatic stops at 11, so a row's size is not a count of distinct notes. Custom is empty
// and needs a check before its first or last interval is read.
std::array<std::vector<int>, 20> const g_intervals {
    std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },    // Chromatic
    std::vector<int> { 0, 2, 4, 5, 7, 9, 11, 12 },               // Major
    std::vector<int> { 0, 2, 3, 5, 7, 8, 10, 12 },               // Nat Minor
    std::vector<int> { 0, 2, 3, 5, 7, 8, 11, 12 },               // Harm Minor
    std::vector<int> { 0, 2, 3, 5, 7, 9, 11, 12 },               // Mel Minor
    std::vector<int> { 0, 2, 3, 5, 7, 9, 10, 12 },               // Dorian
    std::vector<int> { 0, 1, 3, 5, 7, 8, 10, 12 },               // Phrygian
    std::vector<int> { 0, 2, 4, 6, 7, 9, 11, 12 },               // Lydian
    std::vector<int> { 0, 2, 4, 5, 7, 9, 10, 12 },               // Mixolydian
    std::vector<int> { 0, 2, 3, 5, 7, 8, 10, 12 },               // Aeolian
    std::vector<int> { 0, 1, 3, 5, 6, 8, 10, 12 },               // Locrian
    std::vector<int> { 0, 1, 3, 5, 7, 9, 10, 12 },               // Dorian b2
    std::vector<int> { 0, 2, 4, 6, 8, 9, 11, 12 },               // Lydian #5
    std::vector<int> { 0, 2, 4, 6, 7, 9, 10, 12 },               // Lydian b7: a lowered seventh
    std::vector<int> { 0, 2, 4, 5, 7, 8, 10, 12 },               // Mixolydian b6
    std::vector<int> { 0, 2, 3, 5, 6, 8, 10, 12 },               // Locrian #2
    std::vector<int> { 0, 1, 3, 4, 6, 8, 10, 12 },               // Super Locrian
    std::vector<int> { 0, 2, 4, 7, 9, 12 },                      // Pent Major
    std::vector<int> { 0, 3, 5, 7, 10, 12 },                     // Pent Minor
    std::vector<int> {}                                          // Custom
};

// Same order as the names in chord_type_names(). The first six rows are triads and the others have
// four notes, a size inversion_names() goes by.
std::array<std::vector<int>, num_chord_types> const g_chord_intervals {
    std::vector<int> { 0, 4, 7 },        // Major
    std::vector<int> { 0, 3, 7 },        // Minor
    std::vector<int> { 0, 4, 8 },        // Aug
    std::vector<int> { 0, 3, 6 },        // Dim
    std::vector<int> { 0, 2, 7 },        // Sus2
    std::vector<int> { 0, 5, 7 },        // Sus4
    std::vector<int> { 0, 4, 7, 9 },     // Major 6
    std::vector<int> { 0, 3, 7, 9 },     // Minor 6
    std::vector<int> { 0, 4, 7, 11 },    // Major 7
    std::vector<int> { 0, 3, 7, 10 },    // Minor 7
    std::vector<int> { 0, 2, 7, 11 },    // Maj 7 Sus2
    std::vector<int> { 0, 5, 7, 11 },    // Maj 7 Sus4
    std::vector<int> { 0, 3, 7, 11 },    // Min-Maj 7
    std::vector<int> { 0, 4, 8, 10 },    // Aug 7
    std::vector<int> { 0, 4, 8, 11 },    // Aug Maj 7
    std::vector<int> { 0, 3, 6, 9 },     // Dim 7
    std::vector<int> { 0, 3, 6, 10 },    // Half Dim 7
    std::vector<int> { 0, 4, 7, 10 },    // Dom 7
    std::vector<int> { 0, 5, 7, 10 }     // Dom 7 Sus4
};

// Empty at start; until it is filled, chord_name() gives an empty string for every type.
juce::StringArray g_chord_names;

juce::StringArray chord_type_names (bool two_line)
{
    static juce::StringArray const one_line { "Major", "Minor", "Aug", "Dim", "Sus2", "Sus4", "Major 6", "Minor 6",
                                              "Major 7", "Minor 7", "Maj 7 Sus2", "Maj 7 Sus4", "Min-Maj 7", "Aug 7",
                                              "Aug Maj 7", "Dim 7", "Half Dim 7", "Dom 7", "Dom 7 Sus4" };
    // The names whose last blank becomes a line break on tablets and phones.
    static std::array<bool, num_chord_types> const broken { false, false, false, false, false, false, true, true, true,
                                                            true, true, true, true, false, false, false, false, false,
                                                            true };
    if (! two_line)
        return one_line;

    juce::StringArray names;

    for (int i = 0; i < one_line.size(); ++i)
    {
        auto name = one_line[i];
        auto const blank = name.lastIndexOfChar (' ');

        // The flags go by position in one_line. Type 10, "Maj 7 Sus2", splits into "Maj 7" and
        // "Sus2"; type 14, "Aug Maj 7", is not flagged and stays whole.
        if (broken[(size_t) i] && blank >= 0)
            name = name.substring (0, blank) + "\n" + name.substring (blank + 1);

        names.add (name);
    }

    return names;
}

juce::String chord_name (int type)
{
    return juce::isPositiveAndBelow (type, g_chord_names.size()) ? g_chord_names[type] : juce::String();
}

// An unknown type gives no notes, so Chord::make() then returns a chord with empty intervals.
std::vector<int> chord_intervals (int type)
{
    return juce::isPositiveAndBelow (type, num_chord_types) ? g_chord_intervals[(size_t) type] : std::vector<int>();
}

juce::StringArray note_name_list()
{
    juce::StringArray names;

    for (auto const* name : g_note_names)
        names.add (name);

    return names;
}

juce::StringArray view_mode_names() { return { "Standard", "Iso", "Piano", "Root" }; }

juce::StringArray arp_order_names()
{
    return { "Up", "Down", "Up/Down", "Down/Up", "Converge", "Diverge", "Conv/Div", "Pinky Up",
             "Pinky Down", "Pinky U/D", "Thumb Up", "Thumb Down", "Thumb U/D", "Rand 1", "Rand 2", "Played" };
}

juce::StringArray arp_reset_names() { return { "None", "8", "16", "24", "32", "40", "48", "56", "64" }; }

juce::StringArray rate_names()
{
    return { "1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T" };
}

// "None" in front moves each rate up by one: "1/4" is 3 in rate_names() and 4 here, so take 1 off
// before calling steps_per_beat().
juce::StringArray repeat_rate_names()
{
    auto names = rate_names();
    names.insert (0, "None");
    return names;
}

// Item 0 is "N/A" and item n reads n - 1, so item 8 is "7".
juce::StringArray custom_interval_names()
{
    juce::StringArray names { "N/A" };

    for (int i = 0; i <= 12; ++i)
        names.add (juce::String (i));

    return names;
}

juce::StringArray inversion_names (int chord_type)
{
    juce::StringArray names { "None", "I", "II" };

    // Raising all three notes of a triad would only move it up an octave, so the third inversion
    // is left to four-note chords.
    if (chord_intervals (chord_type).size() == 4)
        names.add ("III");

    return names;
}

// Takes an index into rate_names(), a quarter note being one beat: "1/8" is entry 5 and gives 2
// steps, its triplet "1/8T" gives 3. An index outside the table gives 0.0, which a caller must not
// divide by.
double steps_per_beat (int rate_index)
{
    static std::array<double, 13> const steps { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0 };
    return juce::isPositiveAndBelow (rate_index, (int) steps.size()) ? steps[(size_t) rate_index] : 0.0;
}

// The upper row holds the black keys and the lower the white ones, with -1 for a gap. A black key
// is one semitone below the white key in its column: 6 over 7, but nothing over 5, since 4 and 5
// are neighbours.
std::array<std::array<int, 8>, 2> const& piano_intervals()
{
    static std::array<std::array<int, 8>, 2> const rows { { { -1, 1, 3, -1, 6, 8, 10, -1 },
                                                            { 0, 2, 4, 5, 7, 9, 11, 12 } } };
    return rows;
}

//==============================================================================
// Ranges of stored values

int Keyboard::checked_root (int root)
{
    // A value out of range falls back to the default, not to the nearest root.
    return juce::isPositiveAndBelow (root, num_roots) ? root : default_root;
}

int Keyboard::checked_scale (int scale)
{
    return juce::isPositiveAndBelow (scale, num_scales) ? scale : default_scale;
}

// Clamps, unlike the root and scale checks: -1 becomes 0, and too high a value becomes the last
// octave.
int Keyboard::checked_octave (int octave)
{
    return juce::jlimit (0, max_octaves - 1, octave);
}

juce::StringArray const& Keyboard::scale_names()
{
    static juce::StringArray const names { "Chromatic", "Major", "Nat Minor", "Harm Minor", "Mel Minor",
                                           "Dorian", "Phrygian", "Lydian", "Mixolydian", "Aeolian",
                                           "Locrian", "Dorian b2", "Lydian #5", "Lydian b7", "Mixolydian b6",
                                           "Locrian #2", "Super Locrian", "Pent Major", "Pent Minor", "Custom" };
    return names;
}

//==============================================================================
// Chords

Keyboard::Chord Keyboard::Chord::make (int type, int inversion)
{
    Chord chord;
    chord.type = type;
    chord.inversion = inversion;
    chord.intervals = chord_intervals (type);
    chord.voiced = chord.intervals;

    // Each inversion step raises one more of the lowest notes by an octave. Major 7 (0, 4, 7, 11)
    // in second inversion becomes 12, 16, 7, 11: notes keep their places, so voiced is not in
    // rising order. Other inversion numbers leave voiced equal to intervals.
    if (inversion >= 1 && inversion <= 3)
        for (size_t i = 0; i < chord.voiced.size() && (int) i < inversion; ++i)
            chord.voiced[i] += 12;

    return chord;
}

} // namespace kel_gui
