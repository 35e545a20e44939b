// The on-screen keyboard and drum pads: the scale, chord and name tables, the keyboard's settings
// keys, the channel selector, and the cells laid out by scale, root, octave and view mode.

#include "kel_app/AppState.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/keyboard/Keyboard_Metrics.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/keyboard/KeyboardTables.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

using kel_gui::Keyboard;
using kel_gui::Keyboard_Metrics;
using View = Keyboard::View;

// Builds a channel record by hand, leaving root, scale, octave and the rest at the defaults of the
// record type. The synth_instance argument matters to the colour test, which passes 0 and then
// expects the first palette entry instead of the colour set here.
Keyboard::KeyboardChannelState channel (int number, juce::String const& name, int synth_instance = -1)
{
    Keyboard::KeyboardChannelState state;
    state.channel = number;
    state.name = name;
    state.synth_instance = synth_instance;
    state.colour = juce::Colour (0xff2080c0);
    return state;
}

// Turns a vector into one space-separated string, so a whole list is compared in a single check
// and a failure prints both lists. An empty vector gives "", which the tables below use for "no
// notes".
juce::String joined (std::vector<int> const& values)
{
    juce::StringArray parts;

    for (auto v : values)
        parts.add (juce::String (v));

    return parts.joinIntoString (" ");
}

// The base class is set up before the app member and torn down after it, so the app lives entirely
// inside the base's environment. The keyboards take a pointer to this app and have to be destroyed
// before the fixture; the tests hold them in locals, which ensures that.
class GuiKeyboardTest : public kf_test::TempHomeTest
{
protected:
    kel_app::AppState& state() { return app.get_app_state(); }

    // A keyboard with one channel record on channel 1, laid out at a desktop size.
    std::unique_ptr<Keyboard> keyboard_with (std::vector<Keyboard::KeyboardChannelState> channels)
    {
        auto k = std::make_unique<Keyboard> (nullptr, Keyboard::Mode::keyboard, &app);
        // The records replace whatever the constructor made. update_channel_names() has to follow,
        // because the selector's entries are taken from these records, and its false argument
        // keeps the names out of the settings.
        k->channel_states = std::move (channels);
        k->update_channel_names (false);
        // Setting a size on a new component makes JUCE call resized(), so the pads have real
        // bounds afterwards. The position and width checks below depend on it.
        k->setBounds (0, 0, 1000, 500);
        return k;
    }

    // The keyboard in a view with the current record's scale, root and octave.
    std::unique_ptr<Keyboard> cells (View view, int scale, int root, int octave, bool vel_sens = false)
    {
        // This local hides the fixture's state() for the rest of the method, so the settings can't
        // be reached by that name here.
        auto state = channel (1, "Synth 1");
        state.scale = scale;
        state.root = root;
        state.octave = octave;
        auto k = keyboard_with ({ state });
        // Set silently, so no listener runs yet. The toggle must be in place before the view is
        // chosen, since it changes the number of octaves and the rows shown.
        k->vel_sens_button.setToggleState (vel_sens, juce::dontSendNotification);
        // The enumerator itself is used as the grid index, so the order of View has to match
        // view_mode_names(): Standard, Iso, Piano, Root.
        k->view_mode_combo.select_grid_index ((int) view, juce::sendNotificationSync);
        k->populate_cells (true);   // the view stored by the case before may be this one
        return k;
    }

    // The notes of row r, the shown columns only ("-" for a blank cell).
    static juce::String row_notes (Keyboard const& k, int row)
    {
        juce::StringArray notes;

        for (int c = 0; c < k.visible_columns; ++c)
        {
            // The stride is cell_columns even when fewer columns are shown. With five visible
            // columns row 7 reads cells 56 to 60 and skips 61 to 63, where visible_columns as
            // stride would read another row's cells.
            auto const n = k.cell_notes[(size_t) (row * Keyboard::cell_columns + c)];
            notes.add (n < 0 ? "-" : juce::String (n));
        }

        return notes.joinIntoString (" ");
    }

    // One app serves all the keyboards a test builds, so a setting written through one, such as
    // the view mode, is read by the next. Cases that loop over new keyboards have to set what they
    // depend on.
    kf_test::StateOnlyApp app { "Reruzov" };
};

//==============================================================================
// Tables

TEST (GuiKeyboardTables, ScaleIntervalsAreExact)
{
    struct Case { int index; char const* name; char const* intervals; };
    // The index is also the value stored under the keyboard_scale_ keys, so reordering the list
    // would change what saved settings mean. Most scales end with 12, the octave of the root;
    // Chromatic stops at 11. Nat Minor and Aeolian share their intervals, so only the name tells a
    // swap of those two apart.
    Case const cases[] = {
        { 0, "Chromatic", "0 1 2 3 4 5 6 7 8 9 10 11" },
        { 1, "Major", "0 2 4 5 7 9 11 12" },
        { 2, "Nat Minor", "0 2 3 5 7 8 10 12" },
        { 3, "Harm Minor", "0 2 3 5 7 8 11 12" },
        { 4, "Mel Minor", "0 2 3 5 7 9 11 12" },
        { 5, "Dorian", "0 2 3 5 7 9 10 12" },
        { 6, "Phrygian", "0 1 3 5 7 8 10 12" },
        { 7, "Lydian", "0 2 4 6 7 9 11 12" },
        { 8, "Mixolydian", "0 2 4 5 7 9 10 12" },
        { 9, "Aeolian", "0 2 3 5 7 8 10 12" },
        { 10, "Locrian", "0 1 3 5 6 8 10 12" },
        { 11, "Dorian b2", "0 1 3 5 7 9 10 12" },
        { 12, "Lydian #5", "0 2 4 6 8 9 11 12" },
        { 13, "Lydian b7", "0 2 4 6 7 9 10 12" },   // its seventh lowered, unlike "Lydian"
        { 14, "Mixolydian b6", "0 2 4 5 7 8 10 12" },
        { 15, "Locrian #2", "0 2 3 5 6 8 10 12" },
        { 16, "Super Locrian", "0 1 3 4 6 8 10 12" },
        { 17, "Pent Major", "0 2 4 7 9 12" },
        { 18, "Pent Minor", "0 3 5 7 10 12" },
        { 19, "Custom", "" },
    };

    // A fatal check, because the loop goes on to index the tables by fixed positions up to 19.
    ASSERT_EQ (Keyboard::scale_names().size(), 20);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Keyboard::scale_names()[c.index], c.name);
        // Custom has an empty entry here, since its notes come from the CustomScales store.
        EXPECT_EQ (joined (kel_gui::g_intervals[(size_t) c.index]), c.intervals);
    }
}

TEST (GuiKeyboardTables, ChordTypesHaveTheirIntervalsAndOneOrTwoLineNames)
{
    struct Case { int type; char const* name; char const* two_line; char const* intervals; };
    // The two-line form breaks only some names: "Major 7" becomes "Major\n7", while types 13 to 16
    // stay on one line in both forms. The triads are types 0 to 5, and from 6 on each chord has
    // four notes.
    Case const cases[] = {
        { 0, "Major", "Major", "0 4 7" },
        { 1, "Minor", "Minor", "0 3 7" },
        { 2, "Aug", "Aug", "0 4 8" },
        { 3, "Dim", "Dim", "0 3 6" },
        { 4, "Sus2", "Sus2", "0 2 7" },
        { 5, "Sus4", "Sus4", "0 5 7" },
        { 6, "Major 6", "Major\n6", "0 4 7 9" },
        { 7, "Minor 6", "Minor\n6", "0 3 7 9" },
        { 8, "Major 7", "Major\n7", "0 4 7 11" },
        { 9, "Minor 7", "Minor\n7", "0 3 7 10" },
        { 10, "Maj 7 Sus2", "Maj 7\nSus2", "0 2 7 11" },
        { 11, "Maj 7 Sus4", "Maj 7\nSus4", "0 5 7 11" },
        { 12, "Min-Maj 7", "Min-Maj\n7", "0 3 7 11" },
        { 13, "Aug 7", "Aug 7", "0 4 8 10" },
        { 14, "Aug Maj 7", "Aug Maj 7", "0 4 8 11" },
        { 15, "Dim 7", "Dim 7", "0 3 6 9" },
        { 16, "Half Dim 7", "Half Dim 7", "0 3 6 10" },
        { 17, "Dom 7", "Dom 7", "0 4 7 10" },
        { 18, "Dom 7 Sus4", "Dom 7\nSus4", "0 5 7 10" },
    };

    auto const one_line = kel_gui::chord_type_names (false);
    auto const two_line = kel_gui::chord_type_names (true);
    ASSERT_EQ (one_line.size(), kel_gui::num_chord_types);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (one_line[c.type], c.name);
        EXPECT_EQ (two_line[c.type], c.two_line);
        EXPECT_EQ (joined (kel_gui::chord_intervals (c.type)), c.intervals);
        // One entry for the root position plus one for each further note: a triad has 3, a
        // four-note chord such as Dom 7 has 4.
        EXPECT_EQ (kel_gui::inversion_names (c.type).size(), c.type >= 6 ? 4 : 3);
    }
}

TEST (GuiKeyboardTables, InversionsRaiseTheLowestOffsetsAndUnknownTypesPlayNothing)
{
    struct Case { int type, inversion; char const* voiced; };
    // Inversion n adds 12 to the first n offsets and leaves the order alone, so the result isn't
    // sorted. Dom 7 is 0 4 7 10; inversion 2 raises 0 and 4, giving 12 16 7 10. Inversion 3 on a
    // triad raises all three notes, which is the root position an octave up.
    Case const cases[] = {
        { 17, 0, "0 4 7 10" },
        { 17, 2, "12 16 7 10" },
        { 8, 2, "12 16 7 11" },
        { 0, 1, "12 4 7" },
        { 8, 3, "12 16 19 11" },
        { 0, 3, "12 16 19" },
        { 0, 7, "0 4 7" },     // an inversion outside 1..3 raises nothing
        { 19, 0, "" },         // types outside the table
        { -1, 1, "" },
        { INT_MAX, 2, "" },
    };

    // The name list is a global, so this assignment outlasts the test and is visible to later ones
    // in the same run until something replaces it.
    kel_gui::g_chord_names = kel_gui::chord_type_names (false);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " inversion " + juce::String (c.inversion));
        auto const chord = Keyboard::Chord::make (c.type, c.inversion);
        // The type is kept as given even when it is outside the table. Only the voiced notes come
        // out empty, so a stored value isn't lost by building the chord.
        EXPECT_EQ (chord.type, c.type);
        EXPECT_EQ (joined (chord.voiced), c.voiced);

        if (c.type < 0 || c.type > 18)
            EXPECT_EQ (kel_gui::chord_name (c.type), "");
    }
}

TEST (GuiKeyboardTables, SelectorListsAndRates)
{
    EXPECT_EQ (kel_gui::note_name_list().joinIntoString (","), "C,C#,D,D#,E,F,F#,G,G#,A,A#,B");
    EXPECT_EQ (kel_gui::view_mode_names().joinIntoString (","), "Standard,Iso,Piano,Root");
    EXPECT_EQ (kel_gui::arp_order_names().joinIntoString (","),
               "Up,Down,Up/Down,Down/Up,Converge,Diverge,Conv/Div,Pinky Up,Pinky Down,Pinky U/D,Thumb Up,Thumb Down,"
               "Thumb U/D,Rand 1,Rand 2,Played");
    EXPECT_EQ (kel_gui::arp_reset_names().joinIntoString (","), "None,8,16,24,32,40,48,56,64");
    EXPECT_EQ (kel_gui::rate_names().joinIntoString (","), "1,1/2,1/2T,1/4,1/4T,1/8,1/8T,1/16,1/16T,1/32,1/32T,1/64,1/64T");
    EXPECT_EQ (kel_gui::repeat_rate_names()[0], "None");
    // "None" comes first and the count is one more than the 13 entries of rate_names(), so an
    // index into one list can't be used directly in the other.
    EXPECT_EQ (kel_gui::repeat_rate_names().size(), 14);
    // "N/A" takes entry 0, which shifts the rest by one: entry n stands for the interval n - 1, so
    // entry 8 is 7.
    EXPECT_EQ (kel_gui::custom_interval_names().joinIntoString (","), "N/A,0,1,2,3,4,5,6,7,8,9,10,11,12");
    // The braces build a vector from an iterator pair, as iterators don't convert to int. Row 0
    // holds the black keys, with -1 where the keyboard has no black key; row 1 holds the white
    // ones. Both have eight entries so that they line up by column.
    EXPECT_EQ (joined ({ kel_gui::piano_intervals()[0].begin(), kel_gui::piano_intervals()[0].end() }), "-1 1 3 -1 6 8 10 -1");
    EXPECT_EQ (joined ({ kel_gui::piano_intervals()[1].begin(), kel_gui::piano_intervals()[1].end() }), "0 2 4 5 7 9 11 12");

    // "1/8" at 120 BPM: 250 ms steps; "1/64T" the shortest.
    EXPECT_DOUBLE_EQ (60000.0 / 120.0 / kel_gui::steps_per_beat (5), 250.0);
    // A whole note lasts four beats, hence a quarter of a step per beat. For "1/64T" it is 16
    // sixty-fourths in a beat times 3/2 for the triplet, which is 24.
    EXPECT_DOUBLE_EQ (kel_gui::steps_per_beat (0), 0.25);
    EXPECT_DOUBLE_EQ (kel_gui::steps_per_beat (12), 24.0);
    // An index past the list gives 0, so a caller that divides by the result to get a step length
    // has to check for it first.
    EXPECT_DOUBLE_EQ (kel_gui::steps_per_beat (13), 0.0);
}

TEST (GuiKeyboardTables, CellLabelsGiveNameAndOctave)
{
    struct Case { int note; char const* label; };
    // The octave in the label is note / 12 - 2. Note 60 gives 5 - 2 = 3, and 23 gives 1 - 2 = -1.
    // The newline puts the octave on the pad's second line, and -1, the blank cell, has no label.
    Case const cases[] = { { 0, "C\n-2" }, { 23, "B\n-1" }, { 24, "C\n0" }, { 60, "C\n3" }, { 127, "G\n8" }, { -1, "" } };

    for (auto const& c : cases)
        EXPECT_EQ (Keyboard::get_note_name (c.note), c.label) << c.note;
}

TEST (GuiKeyboardTables, StoredValuesOutsideTheirRanges)
{
    // A plain function pointer can hold the three checks because they are static members.
    struct Case { char const* what; int (*check) (int); int stored, expected; };
    // The two kinds of repair differ. A root or scale out of range falls back to its default,
    // whereas an octave is clamped to the nearer end of 0 to 9, so 12 becomes 9 and -3 becomes 0.
    // The INT_MAX and INT_MIN cases rule out arithmetic that would overflow before the comparison.
    Case const cases[] = {
        { "root B", Keyboard::checked_root, 11, 11 },
        { "root past B", Keyboard::checked_root, 12, Keyboard::default_root },
        { "negative root", Keyboard::checked_root, -1, Keyboard::default_root },
        { "custom scale", Keyboard::checked_scale, 19, 19 },
        { "scale past the list", Keyboard::checked_scale, 20, Keyboard::default_scale },
        { "negative scale", Keyboard::checked_scale, -3, Keyboard::default_scale },
        { "octave 9", Keyboard::checked_octave, 9, 9 },
        { "octave past the selector: the last entry", Keyboard::checked_octave, 12, 9 },
        { "huge octave", Keyboard::checked_octave, INT_MAX, 9 },
        { "negative octave: the first entry", Keyboard::checked_octave, -3, 0 },
        { "most negative octave", Keyboard::checked_octave, INT_MIN, 0 },
    };

    for (auto const& c : cases)
        EXPECT_EQ (c.check (c.stored), c.expected) << c.what;
}

//==============================================================================
// Settings

TEST_F (GuiKeyboardTest, FirstStartShowsStandardViewCChromaticMajorSlotsAndTogglesOff)
{
    // Built directly, not through keyboard_with(), so the channel records and controls are the
    // ones the constructor itself sets up.
    auto k = std::make_unique<Keyboard> (nullptr, Keyboard::Mode::keyboard, &app);

    EXPECT_EQ (k->getName(), "Keyboard");
    EXPECT_EQ (k->view_mode_combo.getText(), "Standard");
    EXPECT_EQ (k->show_cells, 0);
    EXPECT_EQ (k->root_combo.getText(), "C");
    EXPECT_EQ (k->scale_combo.getText(), "Chromatic");
    EXPECT_FALSE (k->vel_sens_button.getToggleState());
    EXPECT_FALSE (k->chords_toggle.getToggleState());
    EXPECT_FALSE (k->chords_enabled);
    EXPECT_FALSE (k->arp_toggle.getToggleState());
    EXPECT_FALSE (k->arp_toggle.isEnabled());
    // Fatal, because chord_selector entry 7 is read below and has to have a slot behind it.
    ASSERT_EQ (k->chords.size(), 8u);

    for (auto const& chord : k->chords)
        EXPECT_EQ (joined (chord.voiced), "0 4 7");

    EXPECT_EQ (k->chord_selector.get_items()[7], "Major");
    EXPECT_EQ (k->current_chord, -1);

    // Reading a missing key must yield a default without storing it; otherwise has_setting() could
    // no longer tell a user's choice from an untouched value.
    for (auto const* key : { "keyboard_view_mode", "keyboard_vel_sens", "keyboard_chords", "keyboard_root_0", "chord_0_index" })
        EXPECT_FALSE (state().has_setting (key)) << key << ": a first start writes nothing";
}

TEST_F (GuiKeyboardTest, ConstructionReadsTheStoredKeyboardKeys)
{
    // The keys have to be stored before the keyboard exists, since the constructor is what reads
    // them.
    auto& s = state();
    s.set_setting ("keyboard_view_mode", 2);
    s.set_setting ("keyboard_vel_sens", true);
    s.set_setting ("keyboard_chords", true);
    s.set_setting ("keyboard_root_0", 4);
    s.set_setting ("keyboard_scale_0", 9);
    s.set_setting ("keyboard_custom_scale_0", 3);
    s.set_setting ("chord_0_index", 17);
    s.set_setting ("chord_0_inversion", 2);
    s.set_setting ("chord_5_index", 25);      // outside the chord table: kept, no name, no notes
    s.set_setting ("chord_5_inversion", 1);

    auto k = std::make_unique<Keyboard> (nullptr, Keyboard::Mode::keyboard, &app);

    EXPECT_EQ (k->view_mode_combo.getText(), "Piano");
    EXPECT_EQ (k->show_cells, 1);
    EXPECT_EQ (k->cell_layout, 1);
    EXPECT_TRUE (k->vel_sens_button.getToggleState());
    EXPECT_TRUE (k->chords_enabled);
    EXPECT_EQ (k->root_combo.getText(), "E");
    EXPECT_EQ (k->scale_combo.getText(), "Aeolian");
    // The custom scale's index is read even though the stored scale is Aeolian, so it is already
    // in place if Custom is chosen later.
    EXPECT_EQ (k->custom_scale_index, 3);
    EXPECT_EQ (k->chord_selector.get_items()[0], "Dom 7");
    // Type 17 is 0 4 7 10, and the stored inversion 2 raises its two lowest offsets by 12.
    EXPECT_EQ (joined (k->chords[0].voiced), "12 16 7 10");
    EXPECT_EQ (k->chords[5].type, 25);
    EXPECT_TRUE (k->chords[5].voiced.empty());
    EXPECT_EQ (k->chord_selector.get_items()[5], "");
    // Loading leaves the unknown value in the settings; it is neither corrected nor removed.
    EXPECT_EQ ((int) s.get_setting ("chord_5_index"), 25);
}

// Each control writes its key at once; per-channel keys carry the record's channel minus one.
TEST_F (GuiKeyboardTest, ControlsWriteTheirKeysAndSaveAtOnce)
{
    auto k = keyboard_with ({ channel (1, "Synth 1"), channel (2, "Synth 2") });
    // Plays the part of a click on the second selector entry. With channel 2 current, the
    // per-channel keys below end in _1.
    k->selection_clicked (&k->channel_selector, 1, "Synth 2", 0);
    auto& s = state();

    struct Case { char const* key; std::function<void()> change; juce::var expected; };
    // Each case moves its control away from the value it shows, because a JUCE button whose toggle
    // state doesn't change sends no notification and so would write nothing. That is why
    // link_quant is turned off while the other toggles are turned on.
    std::vector<Case> const cases {
        { "keyboard_view_mode", [&] { k->view_mode_combo.select_grid_index (3, juce::sendNotificationSync); }, 3 },
        { "keyboard_vel_sens", [&] { k->vel_sens_button.setToggleState (true, juce::sendNotificationSync); }, true },
        { "keyboard_chords", [&] { k->chords_toggle.setToggleState (true, juce::sendNotificationSync); }, true },
        { "keyboard_root_1", [&] { k->root_combo.select_grid_index (7, juce::sendNotificationSync); }, 7 },
        { "keyboard_scale_1", [&] { k->scale_combo.select_grid_index (13, juce::sendNotificationSync); }, 13 },
        { "keyboard_oct_1", [&] { k->selection_clicked (&k->octave_selector, 5, "3", 0); }, 5 },
        { "keyboard_link_active", [&] { k->link_toggle.setToggleState (true, juce::sendNotificationSync); }, true },
        { "keyboard_link_quant_1", [&] { k->link_quant_toggle.setToggleState (false, juce::sendNotificationSync); }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.key);
        c.change();
        EXPECT_EQ (s.get_setting (c.key), c.expected);

        // A settings file without pending changes shows that the control flushed its value itself,
        // before any later save at shutdown. Where there is no file, this check is skipped.
        if (auto* file = s.get_settings_file())
            EXPECT_FALSE (file->needsToBeSaved());
    }

    // The record follows its controls; channel 1 kept its own values.
    auto const& synth_2 = k->channel_states[1];
    EXPECT_EQ (synth_2.root, 7);
    EXPECT_EQ (synth_2.scale, 13);
    EXPECT_EQ (synth_2.octave, 5);
    EXPECT_FALSE (synth_2.link_quant);
    EXPECT_FALSE (s.has_setting ("keyboard_root_0"));
    EXPECT_EQ (k->channel_states[0].root, Keyboard::default_root);
}

TEST_F (GuiKeyboardTest, ChannelSwitchShowsTheRecordWithoutWriting)
{
    // The first record stays at its defaults and the second differs in five fields, so each
    // control checked after the switch has a value that can only come from the second record.
    auto first = channel (1, "Synth 1");
    auto second = channel (2, "Synth 2");
    second.root = 2;
    second.scale = 18;
    second.velocity = 64;
    second.fixed_velocity = true;
    second.link_quant = false;
    auto k = keyboard_with ({ first, second });
    k->view_mode_combo.select_grid_index (1, juce::sendNotificationSync);
    // Taken after the view change, which writes a key of its own. From here on, showing another
    // channel must not add any.
    auto const keys = state().get_setting_keys();

    k->selection_clicked (&k->channel_selector, 1, "Synth 2", 0);
    EXPECT_EQ (k->current_channel, 1);
    EXPECT_EQ (k->root_combo.getText(), "D");
    EXPECT_EQ (k->scale_combo.getText(), "Pent Minor");
    EXPECT_EQ ((int) k->vel_slider.getValue(), 64);
    EXPECT_TRUE (k->fixed_vel_button.getToggleState());
    EXPECT_FALSE (k->link_quant_toggle.getToggleState());
    EXPECT_EQ (k->visible_columns, 5) << "the cells show the new channel's scale";
    EXPECT_EQ (state().get_setting_keys(), keys);

    // The pads laid out as the scale's columns: five in a row, each a fifth of the row, and back
    // to eight for the first channel's chromatic scale.
    auto const shown_in_first_row = [&] {
        auto const row_y = k->pads[0]->getY();
        return (int) std::count_if (k->pads.begin(), k->pads.end(), [&] (auto* pad) { return pad->isVisible() && pad->getY() == row_y; });
    };
    EXPECT_EQ (shown_in_first_row(), 5);
    k->selection_clicked (&k->channel_selector, 0, "Synth 1", 0);
    EXPECT_EQ (shown_in_first_row(), Keyboard::cell_columns);
    // Back to index 1 before the bad indices, so that a fallback to channel 0 would show up as a
    // change.
    k->selection_clicked (&k->channel_selector, 1, "Synth 2", 0);

    // Index 2 is the first past the two records. An index without a record is ignored and the
    // current channel stays, which keeps current_channel usable as an index into channel_states.
    for (auto bad : { -1, 2, 100 })
    {
        k->selection_clicked (&k->channel_selector, bad, {}, 0);
        EXPECT_EQ (k->current_channel, 1) << bad;
    }
}

TEST_F (GuiKeyboardTest, ChannelNamesFillTheSelectorAndAreStoredOnlyWhenAsked)
{
    auto k = keyboard_with ({ channel (1, "Lead"), channel (2, "Bass") });
    EXPECT_EQ (k->channel_selector.get_items(), juce::StringArray ({ "Lead", "Bass" }));
    // keyboard_with() has already called update_channel_names(false), which filled the selector
    // and stored nothing.
    EXPECT_FALSE (state().has_setting ("keyboard_channel_names"));

    // Changing the record alone does not reach the selector; update_channel_names() copies the
    // names over, and its true argument also stores them as one comma-separated string.
    k->channel_states[1].name = "Pad";
    k->update_channel_names (true);
    EXPECT_EQ (k->channel_selector.get_items(), juce::StringArray ({ "Lead", "Pad" }));
    EXPECT_EQ (state().get_setting ("keyboard_channel_names", juce::String()), "Lead,Pad");
}

//==============================================================================
// Cells

struct Cell_Case
{
    char const* what;
    View view;
    int scale, root, octave;
    bool vel_sens;
    // The columns expected in visible_columns, and the octaves expected both in num_octaves and as
    // the number of selector entries.
    int columns, octaves;
    char const* bottom;     // row 7
    char const* above;      // row 6
    char const* top;        // row 0
};

TEST_F (GuiKeyboardTest, CellsFollowScaleRootOctaveAndLayout)
{
    // The bottom left note is octave * 12 + root, so octave 5 on C gives 60. In Iso each row up
    // starts some scale steps later: three for Major (60 to 65), two for Pent Minor (45 to 50) and
    // eight for Chromatic (24 to 32). In Root each row starts 12 higher, so the top row from 36
    // begins at 36 + 7 * 12 = 120, and the notes after 127 are blank.
    Cell_Case const cases[] = {
        { "Major on C, octave 5, Iso", View::iso, 1, 0, 5, false, 8, 9,
          "60 62 64 65 67 69 71 72", "65 67 69 71 72 74 76 77", "96 98 100 101 103 105 107 108" },
        { "Chromatic, Iso: rows of eight", View::iso, 0, 0, 2, false, 8, 9,
          "24 25 26 27 28 29 30 31", "32 33 34 35 36 37 38 39", "80 81 82 83 84 85 86 87" },
        { "Pent Minor on A, Iso: two steps a row", View::iso, 18, 9, 3, false, 5, 9,
          "45 48 50 52 55", "50 52 55 57 60", "79 81 84 86 88" },
        { "Major on C, octave 3, Root", View::root, 1, 0, 3, false, 7, 4,
          "36 38 40 41 43 45 47", "48 50 52 53 55 57 59", "120 122 124 125 127 - -" },
        { "Root with Vel Sens: eight octaves", View::root, 1, 0, 3, true, 7, 8,
          "36 38 40 41 43 45 47", "48 50 52 53 55 57 59", "120 122 124 125 127 - -" },
        { "Chromatic in Root: one octave a row", View::root, 0, 2, 0, false, 7, 4,
          "2 3 4 5 6 7 8", "14 15 16 17 18 19 20", "86 87 88 89 90 91 92" },
        { "Piano, octave 0", View::piano, 1, 5, 0, false, 7, 8,
          "0 2 4 5 7 9 11", "- 1 3 - 6 8 10", "- 37 39 - 42 44 46" },
        { "Piano, octave 7: the top pair ends at 127", View::piano, 1, 0, 7, false, 7, 8,
          "84 86 88 89 91 93 95", "- 85 87 - 90 92 94", "- 121 123 - 126 - -" },
        { "Piano with Vel Sens: ten octaves", View::piano, 1, 0, 9, true, 7, 10,
          "108 110 112 113 115 117 119", "- 109 111 - 114 116 118", "- - - - - - -" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto k = cells (c.view, c.scale, c.root, c.octave, c.vel_sens);
        EXPECT_EQ (k->visible_columns, c.columns);
        // The octave count depends on the view and on Vel Sens: Iso has 9, Root 4 or 8, Piano 8 or
        // 10. The same number has to reach the selector.
        EXPECT_EQ (k->num_octaves, c.octaves);
        EXPECT_EQ (k->octave_selector.get_items().size(), c.octaves);
        // Entry 0 is labelled -2 and starts at note 0, so entry n is labelled n - 2 and starts at
        // 12 * n.
        EXPECT_EQ (k->octave_selector.get_items()[0], "-2");
        EXPECT_EQ (row_notes (*k, 7), c.bottom);
        EXPECT_EQ (row_notes (*k, 6), c.above);
        // In Piano the rows pair up, white keys below and black keys above, each pair an octave
        // over the last, and the root is ignored. From octave 7 the fourth pair starts at 84 + 36
        // = 120, so its black row is 121, 123, 126, and 128 is blank. From octave 9 it starts at
        // 144 and is blank throughout.
        EXPECT_EQ (row_notes (*k, 0), c.top);
    }
}

// Blank cells carry no note and no label; the pads play what the cells show.
TEST_F (GuiKeyboardTest, CellsAbove127AreBlankAndPadsCarryTheCellNotes)
{
    auto k = cells (View::root, 1, 0, 3);
    auto const& blank = *k->pads[5];   // row 0, column 5: above 127
    EXPECT_EQ (blank.note, -1);
    EXPECT_EQ (blank.getButtonText(), "");
    EXPECT_EQ (blank.findColour (juce::TextButton::buttonColourId), juce::Colours::black);

    // The same row starts at 120, and the fifth degree of Major adds 7, which lands exactly on the
    // highest MIDI note.
    auto const& last = *k->pads[4];
    EXPECT_EQ (last.note, 127);
    EXPECT_EQ (last.getButtonText(), "G\n8");

    // Compared over the whole grid, including cells to the right of the visible columns, so hidden
    // pads agree with cell_notes too.
    for (int i = 0; i < Keyboard::num_pads; ++i)
        EXPECT_EQ (k->pads[i]->note, k->cell_notes[(size_t) i]) << i;
}

// Fault fixtures: custom scales the store cannot give, gaps, too many notes for a Root row, and
// stored octaves outside the selector.
TEST_F (GuiKeyboardTest, CustomScalesGapsAndOctavesOutsideTheSelector)
{
    auto& store = kel_audio_app::CustomScales::instance (state());
    // The store's own list is overwritten through the returned reference. It has three scales, so
    // index 3 is the first past its end.
    store.get_scales() = { { "Empty", {} }, { "Gapped", { 0, -1, 4, 7 } }, { "Twelve", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } } };

    struct Case { char const* what; View view; int custom_index, octave; int columns; char const* bottom; char const* above; };
    // The gap in 0 -1 4 7 is dropped, leaving three notes an octave. Iso goes on into the next
    // octaves to fill its eight columns (24 28 31 36 ...), while Root shows just those three.
    // Chromatic as a fallback takes 7 columns in Root, unlike a custom scale of twelve notes,
    // which takes 8. Octave 40 in Root becomes entry 3 of four, so the row starts at 36.
    Case const cases[] = {
        { "a scale without notes plays Chromatic", View::iso, 0, 2, 8, "24 25 26 27 28 29 30 31", "32 33 34 35 36 37 38 39" },
        { "an index past the store plays Chromatic", View::iso, 3, 2, 8, "24 25 26 27 28 29 30 31", "32 33 34 35 36 37 38 39" },
        { "a negative index plays Chromatic", View::root, -1, 2, 7, "24 25 26 27 28 29 30", "36 37 38 39 40 41 42" },
        { "a gap is no note", View::iso, 1, 2, 8, "24 28 31 36 40 43 48 52", "36 40 43 48 52 55 60 64" },
        { "Root shows at most eight columns", View::root, 2, 2, 8, "24 25 26 27 28 29 30 31", "36 37 38 39 40 41 42 43" },
        { "an octave past the selector takes the last entry", View::root, 1, 40, 3, "36 40 43", "48 52 55" },
        { "a negative octave takes the first entry", View::iso, 1, -5, 8, "0 4 7 12 16 19 24 28", "12 16 19 24 28 31 36 40" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto state = channel (1, "Synth 1");
        state.scale = Keyboard::custom_scale;
        state.octave = c.octave;
        auto k = keyboard_with ({ state });
        // The index belongs to the keyboard, not to the channel record, and assigning it runs no
        // handler. The cells pick it up in the populate_cells() call that follows.
        k->custom_scale_index = c.custom_index;
        k->view_mode_combo.select_grid_index ((int) c.view, juce::sendNotificationSync);
        k->populate_cells (true);
        EXPECT_EQ (k->visible_columns, c.columns);
        EXPECT_EQ (row_notes (*k, 7), c.bottom);
        EXPECT_EQ (row_notes (*k, 6), c.above);

        for (int i = 0; i < Keyboard::num_pads; ++i)
            EXPECT_LE (k->pads[i]->note, 127);
    }
}

TEST_F (GuiKeyboardTest, OctaveSelectorKeepsItsEntryAcrossLayouts)
{
    auto k = cells (View::iso, 1, 0, 2);
    // Octave entry 5 exists in Iso, which has nine, but not in Root, which has four. The channel's
    // record takes the 5.
    k->selection_clicked (&k->octave_selector, 5, "3", 0);
    EXPECT_EQ (k->octave_selector.get_selected_index(), 5);
    EXPECT_EQ (k->octave_selector.get_num_cells(), 9);

    k->view_mode_combo.select_grid_index ((int) View::root, juce::sendNotificationSync);
    EXPECT_EQ (k->octave_selector.get_selected_index(), 3) << "the last of four entries";
    EXPECT_EQ (k->octave_selector.get_num_cells(), 4);
    // The cells use the limited entry as well: 3 * 12 = 36, where the channel's own 5 would give
    // 60.
    EXPECT_EQ (row_notes (*k, 7).upToFirstOccurrenceOf (" ", false, false), "36");

    k->view_mode_combo.select_grid_index ((int) View::iso, juce::sendNotificationSync);
    // Root limited only what was shown. Writing the limited 3 back to the record would lose the
    // user's octave on a mere change of view.
    EXPECT_EQ (k->octave_selector.get_selected_index(), 5) << "the channel kept its octave";

    k->vel_sens_button.setToggleState (true, juce::sendNotificationSync);
    k->view_mode_combo.select_grid_index ((int) View::piano, juce::sendNotificationSync);
    EXPECT_EQ (k->num_octaves, 10);
    // The grid is filled up to a full rectangle, so ten octaves give twelve cells. The cell count
    // is therefore not the number of octaves; num_octaves is.
    EXPECT_EQ (k->octave_selector.get_num_cells(), 12) << "a 3 × 4 grid";
}

TEST_F (GuiKeyboardTest, ArpShiftGridFollowsTheScale)
{
    struct Case { int scale, rows; };

    // The rows are one fewer than the scale's different notes, without the closing octave:
    // Chromatic has 12 and gives 11, the pentatonics have 5 and give 4, the seven-note scales give
    // 6.
    for (auto const& c : { Case { 0, 11 }, Case { 17, 4 }, Case { 18, 4 }, Case { 1, 6 }, Case { 13, 6 } })
    {
        auto k = cells (View::iso, c.scale, 0, 2);
        EXPECT_EQ (k->arp_shift_combo.get_grid().get_num_cells(), c.rows) << c.scale;
    }
}

TEST_F (GuiKeyboardTest, CellColoursMarkTheRootAndTextFollowsLuminance)
{
    // The palette has to be in place before the keyboard is built and coloured. The record's synth
    // instance 0 picks its first entry.
    app.get_app_state().init_colour_map ({ juce::Colour (0xff00c000), juce::Colour (0xffe0e0e0) });
    auto state = channel (1, "Synth 1", 0);
    state.scale = 1;
    state.octave = 5;
    auto k = keyboard_with ({ state });
    k->view_mode_combo.select_grid_index ((int) View::iso, juce::sendNotificationSync);

    auto const channel_colour = Keyboard::scaled_colour (juce::Colour (0xff00c000), Keyboard::channel_cell_factor);
    // Pads are numbered from the top left in rows of eight, so the bottom row starts at 7 * 8 =
    // 56.
    auto const& root = *k->pads[56];       // bottom left: 60
    auto const& scale = *k->pads[57];      // 62
    ASSERT_EQ (root.note, 60);
    EXPECT_EQ (root.findColour (juce::TextButton::buttonOnColourId), channel_colour);
    // The unpressed colour is the pressed one scaled by 0.625. For the grey scale cells that takes
    // 0x60, or 96, to 60, which is 0x3c.
    EXPECT_EQ (root.findColour (juce::TextButton::buttonColourId), Keyboard::scaled_colour (channel_colour, 0.625f));
    EXPECT_EQ (scale.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff606060));
    EXPECT_EQ (scale.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3c3c3c));
    EXPECT_EQ (scale.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (k->pads[63]->note, 72);
    // The last cell of the row is 72, the root an octave up, and it is coloured as a root too: the
    // mark goes by the note within the octave, not by column 0.
    EXPECT_EQ (k->pads[63]->findColour (juce::TextButton::buttonOnColourId), channel_colour);

    struct Case { juce::uint32 background; juce::Colour text; };

    // The first two greys sit on either side of the switch from white to black text. Pure blue
    // gets white text although one of its components is at full strength, because luminance gives
    // blue little weight.
    for (auto const& c : { Case { 0xff808080, juce::Colours::black }, Case { 0xff7f7f7f, juce::Colours::white },
                           Case { 0xffffffff, juce::Colours::black }, Case { 0xff0000ff, juce::Colours::white } })
        EXPECT_EQ (Keyboard::text_colour_for (juce::Colour (c.background)), c.text) << juce::String::toHexString ((int) c.background);

    // Piano: the C column in the channel colour, white keys white, black keys dark grey.
    k->view_mode_combo.select_grid_index ((int) View::piano, juce::sendNotificationSync);
    EXPECT_EQ (k->pads[56]->findColour (juce::TextButton::buttonColourId), channel_colour);
    EXPECT_EQ (k->pads[57]->findColour (juce::TextButton::buttonColourId), juce::Colours::white);
    // Row 6 holds the black keys: pad 49 is the first one, and pad 48 is the blank cell to its
    // left, which stays plain black.
    EXPECT_EQ (k->pads[49]->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff555555));
    EXPECT_EQ (k->pads[48]->findColour (juce::TextButton::buttonColourId), juce::Colours::black);
}

TEST_F (GuiKeyboardTest, VelSensHidesTheTopRowsAndLeftHandMovesTheControls)
{
    using M = Keyboard_Metrics;
    struct Case { View view; int hidden; };

    for (auto const& c : { Case { View::iso, M::iso_hidden_rows }, Case { View::piano, M::other_hidden_rows },
                           Case { View::root, M::other_hidden_rows } })
    {
        auto k = cells (c.view, 1, 0, 2, true);
        SCOPED_TRACE ((int) c.view);

        // The first pad of a row stands for the whole row. Rows are hidden from the top, so the
        // lowest notes stay reachable.
        for (int row = 0; row < Keyboard::cell_rows; ++row)
            EXPECT_EQ (k->pads[row * 8]->isVisible(), row >= c.hidden) << row;

        // The bottom row still ends at the lower edge of the parent. With the next check this
        // shows the remaining rows stretched, rather than leaving a gap where the hidden ones
        // were.
        EXPECT_EQ (k->pads[56]->getBottom(), k->pads[56]->getParentHeight() - 0);
        EXPECT_EQ (k->pads[c.hidden * 8]->getY(), 0) << "the lower rows take the whole height";
        EXPECT_TRUE (k->fixed_vel_button.isVisible()) << "Fixed shows with Vel Sens";
    }

    // The reference layout with Vel Sens off: controls from the left edge, then the gap, then the
    // cells.
    auto k = cells (View::iso, 1, 0, 2);
    EXPECT_FALSE (k->fixed_vel_button.isVisible());
    EXPECT_EQ (k->vel_slider.getX(), 0);
    EXPECT_LE (k->vel_slider.getRight(), Keyboard_Metrics::control_column_w);
    EXPECT_GE (k->pads[56]->getX(), Keyboard_Metrics::control_column_w + Keyboard_Metrics::column_gap);

    // Storing the setting moves nothing by itself. The layout reads it in resized(), which has to
    // be called by hand because the size hasn't changed.
    state().set_setting ("left_hand", true);
    k->resized();
    EXPECT_EQ (k->hold_button.getRight(), k->getWidth() - Keyboard_Metrics::desktop_right_edge) << "the control column on the right";
    EXPECT_EQ (k->pads[56]->getX(), 0);
    EXPECT_LT (k->pads[63]->getRight(), k->vel_slider.getX());
}

TEST_F (GuiKeyboardTest, StandardViewShowsThePianoAndHidesTheCells)
{
    auto k = keyboard_with ({ channel (1, "Synth 1") });
    // JUCE components start out invisible. isVisible() reports a component's own flag, so these
    // checks work without a window on screen.
    k->setVisible (true);
    // Fatal, because the pointer is dereferenced right below. The piano view exists only for part
    // of the keyboard's life, as the end of this test shows.
    ASSERT_NE (k->piano_view, nullptr);
    EXPECT_TRUE (k->piano_view->isVisible());
    EXPECT_TRUE (k->key_width_slider.isVisible());
    EXPECT_FALSE (k->root_combo.isVisible());
    EXPECT_FALSE (k->octave_selector.isVisible());
    EXPECT_TRUE (k->fixed_vel_button.isVisible());

    for (auto* pad : k->pads)
        EXPECT_FALSE (pad->isVisible());

    k->key_width_slider.setValue (40.0, juce::sendNotificationSync);
    // The slider's value is passed on as the key width unscaled.
    EXPECT_FLOAT_EQ (k->piano_view->getKeyWidth(), 40.0f);

    k->view_mode_combo.select_grid_index ((int) View::root, juce::sendNotificationSync);
    EXPECT_FALSE (k->piano_view->isVisible());
    EXPECT_TRUE (k->pads[56]->isVisible());

    k->setVisible (false);
    // Hiding the keyboard destroys the piano view, so code that may run while it is hidden has to
    // check the pointer.
    EXPECT_EQ (k->piano_view, nullptr) << "a hidden keyboard keeps no piano view polling its state";
}

//==============================================================================
// Drum pads

TEST_F (GuiKeyboardTest, DrumGridSizeFollowsThePadCount)
{
    struct Case { int count, columns, rows; };
    // The order of the cases matters. Counts 5 and 7 have no grid of their own and keep the one
    // before: 5 follows 4 and stays 2 by 2, so its fifth pad has no cell; 7 follows 16 and stays 4
    // by 4, leaving nine blank cells.
    Case const cases[] = { { 2, 2, 1 }, { 4, 2, 2 }, { 5, 2, 2 }, { 6, 3, 2 }, { 8, 4, 2 }, { 12, 4, 3 }, { 16, 4, 4 }, { 7, 4, 4 } };
    // One keyboard serves all the cases on purpose, since a new one would have no earlier grid to
    // keep.
    Keyboard pads (nullptr, Keyboard::Mode::drumpad, &app);
    pads.setBounds (0, 0, 800, 400);
    EXPECT_EQ (pads.getName(), "Drumpad");

    // Counts without a grid of their own keep the grid before: a first one fills nothing.
    pads.drumpad_options.pad_notes = { 36, 38, 40 };
    pads.populate_cells (true);
    EXPECT_EQ (pads.grid_columns, 0);
    EXPECT_FALSE (pads.pads[0]->isVisible());

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.count);
        // The lists are appended to below, so without clearing them each case would add to the
        // pads of the one before.
        pads.drumpad_options.pad_notes.clear();
        pads.drumpad_options.pad_names.clear();

        for (int i = 0; i < c.count; ++i)
        {
            pads.drumpad_options.pad_notes.add (36 + i);
            pads.drumpad_options.pad_names.add ("D" + juce::String (i));
        }

        pads.populate_cells (true);
        EXPECT_EQ (pads.grid_columns, c.columns);
        EXPECT_EQ (pads.grid_rows, c.rows);

        // Cells past the pads are blank and inert.
        for (int i = 0; i < Keyboard::num_pads; ++i)
        {
            // Both limits are needed: with 5 pads in four cells the grid is the limit, and with 7
            // pads in sixteen it is the pad count.
            auto const used = i < juce::jmin (c.count, c.columns * c.rows);
            EXPECT_EQ (pads.pads[i]->note, used ? 36 + i : -1) << i;
            // Visibility follows the grid, not the pads, so a blank cell within the grid still
            // shows while its note is -1.
            EXPECT_EQ (pads.pads[i]->isVisible(), i < c.columns * c.rows) << i;
        }
    }
}

TEST_F (GuiKeyboardTest, DrumPadsTakeNamesPartsAndPaletteColours)
{
    // Five entries, so that groups 3 and 4 below index the last two directly, counting from 0. The
    // black ones before them would expose an index that is off by one for group 3.
    app.get_app_state().init_colour_map ({ juce::Colours::black, juce::Colours::black, juce::Colours::black,
                                            juce::Colour (0xffc03030), juce::Colour (0xffe0e060) });
    Keyboard pads (nullptr, Keyboard::Mode::drumpad, &app);
    auto& o = pads.drumpad_options;
    o.pad_notes = { 60, 62, 64, 65 };
    o.pad_names = { "Drum 1", "Drum 2", "Drum 3", "Drum 4" };
    o.pad_groups = { 3, 3, 4, 4 };
    pads.setBounds (0, 0, 800, 400);
    pads.populate_cells (true);

    EXPECT_EQ (pads.pads[1]->getButtonText(), "Drum 2");
    // No parts have been given yet, and a pad without one carries -1.
    EXPECT_EQ (pads.pads[1]->part, -1);
    EXPECT_EQ (pads.pads[3]->note, 65);
    EXPECT_EQ (pads.pads[0]->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffc03030));
    // Drum pads use a darker factor for the unpressed state than the 0.625 of the scale cells.
    EXPECT_EQ (pads.pads[0]->findColour (juce::TextButton::buttonColourId), Keyboard::scaled_colour (juce::Colour (0xffc03030), 0.5555556f));
    EXPECT_EQ (pads.pads[3]->findColour (juce::TextButton::textColourOnId), juce::Colours::black);
    EXPECT_EQ (pads.pads[0]->findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    EXPECT_FALSE (pads.root_combo.isVisible());
    EXPECT_TRUE (pads.vel_slider.isVisible());
    // Fixed shows on the drum pads although Vel Sens was not switched on, unlike in the Iso view.
    EXPECT_TRUE (pads.fixed_vel_button.isVisible());

    // Explicit colours without groups; parts when given.
    o.pad_groups.clear();
    // ARGB values with full alpha are larger than INT_MAX, hence the casts to int.
    o.pad_colours = { (int) 0xff102030, (int) 0xff405060, (int) 0xff708090, (int) 0xffa0b0c0 };
    o.pad_parts = { 3, 3, 4, 4 };
    // Passing false still picks up the new colours and parts.
    pads.populate_cells (false);
    EXPECT_EQ (pads.pads[2]->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff708090));
    EXPECT_EQ (pads.pads[2]->part, 4);

    // The current pad pulses while the pads are on screen only.
    EXPECT_FALSE (pads.pads[0]->is_pulsing());
    pads.setVisible (true);
    EXPECT_TRUE (pads.pads[0]->is_pulsing());
    // Hiding has to stop the pulse as well, or the animation would go on with nothing to show.
    pads.setVisible (false);
    EXPECT_FALSE (pads.pads[0]->is_pulsing());
}

} // namespace
