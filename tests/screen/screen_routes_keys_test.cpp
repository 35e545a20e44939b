// The route table of the notes the window plays, with an emulated Reruzov on the app's MIDI: the
// Keys page's piano and cells, its velocity modes, view mode, channel tabs and scroll arrows, and
// the drum pads. Each row checks the exact note messages the device receives (status with its
// channel, note, velocity; a release as the note-off of velocity 0 the hub makes of it) and what
// the page shows.
//
// Threads: the test's thread only.

#include "screen/ScreenRouteSteps.h"
#include "screen/ScreenLibrarySteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;

constexpr int first_piano_key = 48;        // the piano's lowest shown key at the start (C2)
constexpr int synth_1_status = 0x90, synth_2_status = 0x91, drum_status = 0x99;

// A note-on and its release (the note-off of velocity 0), as the device receives them.
std::vector<Bytes> played (int status, int note, int velocity)
{
    return { { (juce::uint8) status, (juce::uint8) note, (juce::uint8) velocity }, { (juce::uint8) (status - 0x10), (juce::uint8) note, 0 } };
}

std::vector<Bytes> notes_received (Fixture& f)
{
    std::vector<Bytes> notes;

    for (auto const& b : f.device_received())
        if (b.size() == 3 && (b[0] & 0xE0) == 0x80)
            notes.push_back (b);

    return notes;
}

// Waits until the device holds as many note messages as expected, then compares them exactly.
void expect_notes (Fixture& f, std::vector<Bytes> const& expected, juce::String const& what)
{
    f.device_wait ([n = expected.size()] (std::vector<Bytes> const& all) {
        return (size_t) std::count_if (all.begin(), all.end(), [] (Bytes const& b) { return b.size() == 3 && (b[0] & 0xE0) == 0x80; }) >= n;
    }, 60000);
    EXPECT_EQ (hex (notes_received (f)), hex (expected)) << what;
}

Item piano (Layout const& l)
{
    auto const* p = l.find ([] (Item const& i) { return i.kind.contains ("Piano_View"); });
    EXPECT_NE (p, nullptr) << "no piano shows";
    return p != nullptr ? *p : Item {};
}

// The spot on the piano that plays its k-th white key from the left, a quarter of the piano's
// height above its lower edge (below the black keys).
juce::Point<int> white_key_spot (Layout const& l, int k)
{
    auto const p = piano (l);
    auto const width = (int) slider_item (l, "KeyWidth").text.getDoubleValue();
    return { p.bounds.getX() + width * k + width / 2, p.bounds.getBottom() - p.bounds.getHeight() / 4 };
}

// The k-th white key's note counted from the lowest shown key (a C).
int white_key_note (int lowest, int k)
{
    static constexpr int white[] = { 0, 2, 4, 5, 7, 9, 11 };
    return lowest + 12 * (k / 7) + white[k % 7];
}

// The piano's velocity at that spot: the depth into the key, as a share of its length.
int piano_velocity (Layout const& l, juce::Point<int> at)
{
    auto const p = piano (l);
    return (int) ((float) (at.y - p.bounds.getY()) / (float) p.bounds.getHeight() * 127.0f);
}

// A pad's velocity at a touch y pixels below its top: its height's share, from 100 at the top.
int pad_velocity (Item const& pad, int y)
{
    auto const level = juce::jlimit (0, 100, 100 - (int) (100.0 * y / juce::jmax (1, pad.bounds.getHeight())));
    return level * 127 / 100;
}

int slider_value (Layout const& l, juce::String const& name)
{
    return (int) slider_item (l, name).text.getDoubleValue();
}

bool button_on (Layout const& l, juce::String const& text)
{
    auto const* b = l.with_text (text, "Button");
    return b != nullptr && b->has_flag ("on");
}

// A toggle of the page clicked, and shown in its new state.
void toggle (Fixture& f, juce::String const& text, bool on)
{
    f.press (text);
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return button_on (l, text) == on; })) << text << (on ? " on" : " off");
}

// The cells of the cell views and the drum pads that show a label.
std::vector<Item> labelled_pads (Layout const& l)
{
    return l.find_all ([] (Item const& i) { return i.name.startsWith ("Pad") && i.kind.contains ("Pad") && i.text.trim().isNotEmpty(); });
}

// The labelled pad lowest on the page, leftmost of its row: the lowest note of the cell views.
Item lowest_pad (Layout const& l)
{
    auto const pads = labelled_pads (l);
    EXPECT_FALSE (pads.empty()) << "no labelled cell shows";

    if (pads.empty())
        return {};

    return *std::min_element (pads.begin(), pads.end(), [] (Item const& a, Item const& b) {
        return std::make_pair (-a.bounds.getBottom(), a.bounds.getX()) < std::make_pair (-b.bounds.getBottom(), b.bounds.getX());
    });
}

// The note a cell's label names: "C 3" (the name above the octave) is 60.
int note_of_label (juce::String const& label)
{
    static juce::StringArray const names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    auto const parts = juce::StringArray::fromTokens (label.trim(), " ", "");
    return parts.size() == 2 ? names.indexOf (parts[0]) + 12 * (parts[1].getIntValue() + 2) : -1;
}

// A pad clicked a quarter of its height below its top; its velocity there.
int click_pad (Fixture& f, Item const& pad)
{
    auto const y = pad.bounds.getHeight() / 4;
    f.session.click ({ pad.bounds.getCentreX(), pad.bounds.getY() + y });
    return pad_velocity (pad, y);
}

// A row of the Keys or Drumpad page with the device on: the performance pages turned on first
// and the device's record started afresh once the page shows.
library_steps::Row row (juce::String const& name, juce::String const& page)
{
    return library_steps::Row().name (name).page (page).before (perform_pages_on).setup (device_ready);
}

// The Vel slider dragged down from its 100, so a velocity it gives shows it was read.
void vel_down (Fixture& f)
{
    auto const s = slider_item (f.session.settled(), "Vel");
    f.session.drag (s.centre(), s.centre().translated (0, 60));
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return slider_value (l, "Vel") < 100; }, 60000)) << "Vel moved down";
}

// A key of the piano played: its note and the velocity its spot gives.
struct Key_Played
{
    int note, velocity;
};

// The piano's k-th white key from the left clicked, the piano's lowest key being lowest.
Key_Played play_white_key (Fixture& f, int k, int lowest = first_piano_key)
{
    f.last = f.session.settled();
    auto const at = white_key_spot (f.last, k);
    f.session.click (at);
    return { white_key_note (lowest, k), piano_velocity (f.last, at) };
}

// The cell labelled text of the page's grid named grid, clicked.
void grid_cell (Fixture& f, juce::String const& grid_name, juce::String const& text)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return l.with_name (grid_name, "SelectionComponent") != nullptr; }))
        << "the " << grid_name << " grid shows";
    auto const* grid = f.last.with_name (grid_name, "SelectionComponent");

    for (auto const& cell : f.last.descendants (*grid))
        if (cell.text == text)
            return f.session.click (cell.centre());

    FAIL() << "no " << text << " in the " << grid_name << " grid";
}

// The channel tab with this name clicked.
void channel_tab (Fixture& f, juce::String const& name)
{
    grid_cell (f, "Channels", name);
}

// The piano's scroll arrow on its right (up an octave) or on its left (down).
void scroll_arrow (Fixture& f, bool up)
{
    ASSERT_TRUE (f.wait ([] (Layout const& l) {
        return ! l.find_all ([] (Item const& i) { return i.kind.contains ("UpDownButton"); }).empty();
    })) << "the piano shows its scroll arrows";
    auto arrows = f.last.find_all ([] (Item const& i) { return i.kind.contains ("UpDownButton"); });
    auto const by_x = [] (Item const& a, Item const& b) { return a.bounds.getX() < b.bounds.getX(); };
    auto const arrow = up ? *std::max_element (arrows.begin(), arrows.end(), by_x) : *std::min_element (arrows.begin(), arrows.end(), by_x);
    f.session.click (arrow.centre());
}

Item drum_pad (Layout const& l, juce::String const& name)
{
    for (auto const& pad : labelled_pads (l))
        if (pad.text == name)
            return pad;

    ADD_FAILURE() << "no pad " << name;
    return {};
}

std::vector<Route> piano_rows()
{
    std::vector<Route> rows;

    // The Standard view: a key's velocity is how deep into the key the click lands.
    rows.push_back (row ("Keys / a key played", "Keys")
        .act ([] (Fixture& f) {
            auto const key = play_white_key (f, 2);
            expect_notes (f, played (synth_1_status, key.note, key.velocity), "E2 on Synth 1's channel at the click's depth");
        })
        .check ([] (Fixture& f, Layout const& l) {
            EXPECT_FALSE (button_on (l, "Fixed")) << "the velocity follows the click";
            f.session.save ("route_keys_key_played");
        }));

    // "Fixed": the key plays the Vel slider's value wherever it is clicked.
    rows.push_back (row ("Keys / Fixed then a key", "Keys")
        .setup ([] (Fixture& f) { device_ready (f); vel_down (f); })
        .act ([] (Fixture& f) {
            toggle (f, "Fixed", true);
            auto const vel = slider_value (f.last, "Vel");
            auto const key = play_white_key (f, 2);
            ASSERT_NE (key.velocity, vel) << "the click's depth gives another velocity";
            expect_notes (f, played (synth_1_status, key.note, vel), "E2 at the Vel slider's " + juce::String (vel));
        })
        .check ([] (Fixture&, Layout const& l) { EXPECT_TRUE (button_on (l, "Fixed")); }));

    // "Hold" holds notes while it is held down (a second finger on the keys); a pointer lets it
    // go before it reaches a key, so the key's release ends its note as always. It latches only
    // as the arpeggiator's "Latch", and this application offers no arpeggiator.
    rows.push_back (row ("Keys / Hold then a key", "Keys")
        .act ([] (Fixture& f) {
            f.press ("Hold");
            auto const key = play_white_key (f, 2);
            expect_notes (f, played (synth_1_status, key.note, key.velocity), "the key's note, ended at its release");
        })
        .check ([] (Fixture&, Layout const& l) { EXPECT_FALSE (button_on (l, "Hold")) << "Hold is up again"; }));

    // "Send Off" ends the notes the channel holds; with none held it sends nothing: the key played
    // after it follows the first key's release directly.
    rows.push_back (row ("Keys / Send Off", "Keys")
        .setup ([] (Fixture& f) {
            device_ready (f);
            auto const key = play_white_key (f, 2);
            expect_notes (f, played (synth_1_status, key.note, key.velocity), "the key before");
            f.device().clear_received();
        })
        .act ([] (Fixture& f) {
            f.press ("Send Off");
            auto const key = play_white_key (f, 4);
            expect_notes (f, played (synth_1_status, key.note, key.velocity), "no note-off of a note no longer held, then G2");
        })
        .check ([] (Fixture& f, Layout const&) { f.session.save ("route_keys_send_off"); }));

    // The channel tabs: Synth 2's tab plays on Synth 2's channel.
    rows.push_back (row ("Keys / Synth 2 tab then a key", "Keys")
        .act ([] (Fixture& f) {
            channel_tab (f, "Synth 2");
            auto const key = play_white_key (f, 2);
            expect_notes (f, played (synth_2_status, key.note, key.velocity), "E2 on Synth 2's channel");
        })
        .check ([] (Fixture& f, Layout const&) { f.session.save ("route_keys_synth_2"); }));

    // The scroll arrows move the piano an octave: the same spot plays an octave up, then down.
    rows.push_back (row ("Keys / scroll arrows then a key", "Keys")
        .act ([] (Fixture& f) {
            scroll_arrow (f, true);
            auto const up = play_white_key (f, 2, first_piano_key + 12);
            expect_notes (f, played (synth_1_status, up.note, up.velocity), "E3 where E2 was");
            f.session.save ("route_keys_scrolled_up");
            f.device().clear_received();
            scroll_arrow (f, false);
            auto const down = play_white_key (f, 2);
            expect_notes (f, played (synth_1_status, down.note, down.velocity), "E2 again");
        })
        .check ([] (Fixture&, Layout const&) {}));

    return rows;
}

// A cell view shows its cells, each labelled with its note.
void iso (Fixture& f)
{
    choose_cell (f, "ViewMode", "Iso");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! labelled_pads (l).empty(); })) << "the cells show";
}

// The lowest cell clicked: its note as its label names it, at the velocity given.
void cell_plays (Fixture& f, std::function<int (Layout const&, int touch_velocity)> velocity)
{
    f.last = f.session.settled();
    auto const pad = lowest_pad (f.last);
    auto const note = note_of_label (pad.text);
    ASSERT_GE (note, 0) << "the cell's label \"" << pad.text << "\" names a note";
    auto const touch = click_pad (f, pad);
    expect_notes (f, played (synth_1_status, note, velocity (f.last, touch)), "the cell labelled " + pad.text);
}

std::vector<Route> cell_rows()
{
    std::vector<Route> rows;

    // The view mode: Iso shows cells; without "Vel Sens" a cell plays the Vel slider's value.
    rows.push_back (row ("Keys / ViewMode Iso then a cell", "Keys")
        .act ([] (Fixture& f) {
            iso (f);
            cell_plays (f, [] (Layout const& l, int) { return slider_value (l, "Vel"); });
        })
        .check ([] (Fixture& f, Layout const&) { f.session.save ("route_keys_iso"); })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "ViewMode").text == "Iso" && ! labelled_pads (l).empty(); }))
                << "the page keeps the Iso view";
        }));

    // "Vel Sens": a cell's velocity is the height of the touch on it.
    rows.push_back (row ("Keys / Iso / Vel Sens then a cell", "Keys")
        .setup ([] (Fixture& f) { device_ready (f); iso (f); })
        .act ([] (Fixture& f) {
            toggle (f, "Vel Sens", true);
            cell_plays (f, [] (Layout const&, int touch) { return touch; });
        })
        .check ([] (Fixture&, Layout const& l) { EXPECT_TRUE (button_on (l, "Vel Sens")); })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return button_on (l, "Vel Sens"); })) << "Vel Sens kept on";
        }));

    // "Vel Sens" with "Fixed": the Vel slider's value again, not the touch's.
    rows.push_back (row ("Keys / Iso / Vel Sens and Fixed then a cell", "Keys")
        .setup ([] (Fixture& f) {
            device_ready (f);
            iso (f);
            toggle (f, "Vel Sens", true);
            vel_down (f);
        })
        .act ([] (Fixture& f) {
            toggle (f, "Fixed", true);
            cell_plays (f, [] (Layout const& l, int touch) {
                EXPECT_NE (touch, slider_value (l, "Vel")) << "the touch gives another velocity";
                return slider_value (l, "Vel");
            });
        })
        .check ([] (Fixture&, Layout const& l) { EXPECT_TRUE (button_on (l, "Fixed")); }));

    return rows;
}

// The labels of the lowest row of cells, left to right.
juce::StringArray lowest_row (Layout const& l)
{
    auto pads = labelled_pads (l);
    auto const bottom = lowest_pad (l).bounds.getBottom();
    pads.erase (std::remove_if (pads.begin(), pads.end(), [bottom] (Item const& p) { return p.bounds.getBottom() != bottom; }), pads.end());
    std::sort (pads.begin(), pads.end(), [] (Item const& a, Item const& b) { return a.bounds.getX() < b.bounds.getX(); });
    juce::StringArray labels;

    for (auto const& p : pads)
        labels.add (p.text.trim());

    return labels;
}

// The cell labelled text on the lowest row, clicked at a quarter of its height: its note-on
// velocity is the Vel slider's (no "Vel Sens").
void click_lowest_row_cell (Fixture& f, juce::String const& text)
{
    f.last = f.session.settled();
    auto const bottom = lowest_pad (f.last).bounds.getBottom();

    for (auto const& p : labelled_pads (f.last))
        if (p.bounds.getBottom() == bottom && p.text.trim() == text)
            return (void) click_pad (f, p);

    FAIL() << "no cell " << text << " on the lowest row";
}

// The notes of a chord played on one cell and let go: every note-on in the chord's order, then
// every note-off in the same order.
std::vector<Bytes> chord_played (int status, std::vector<int> const& notes, int velocity)
{
    std::vector<Bytes> all;

    for (auto n : notes)
        all.push_back ({ (juce::uint8) status, (juce::uint8) n, (juce::uint8) velocity });

    for (auto n : notes)
        all.push_back ({ (juce::uint8) (status - 0x10), (juce::uint8) n, 0 });

    return all;
}

// The chord grid's slot labels, top to bottom.
juce::StringArray chord_slots (Layout const& l)
{
    juce::StringArray names;

    if (auto const* grid = l.with_name ("Chord", "SelectionComponent"))
        for (auto const& cell : l.descendants (*grid))
            if (cell.text.isNotEmpty())
                names.add (cell.text);

    return names;
}

// Iso with "Chords" on: the chord grid, "Latch" and "Conf" show.
void chords_on (Fixture& f)
{
    iso (f);
    toggle (f, "Chords", true);
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return chord_slots (l).size() == 8 && l.with_text ("Latch", "Button") != nullptr; }))
        << "the chord grid and Latch show";
}

// The cell tools of the Iso view: the octave, root and scale the cells play, and the chord slots
// (a slot latched, its type and its inversion chosen). Each stores per channel (Synth 1's keys end
// in 0) or per slot in the settings, read back and parsed, and the restart shows them kept.
std::vector<Route> cell_tool_rows()
{
    std::vector<Route> rows;

    // The octave grid: "1" puts C 1 (36) at the lowest cell.
    rows.push_back (row ("Keys / Iso / Octave 1 then a cell", "Keys")
        .setup ([] (Fixture& f) { device_ready (f); iso (f); })
        .act ([] (Fixture& f) {
            grid_cell (f, "Octave", "1");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return lowest_pad (l).text.trim() == "C 1"; })) << "the lowest cell is C 1";
            cell_plays (f, [] (Layout const& l, int) { return slider_value (l, "Vel"); });
            EXPECT_EQ (notes_received (f).front()[1], 36);
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "keyboard_oct_0"), "3") << "Synth 1's octave, the grid's fourth";
            f.session.save ("route_keys_octave");
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return ! labelled_pads (l).empty() && lowest_pad (l).text.trim() == "C 1"; }))
                << "the cells start at C 1 again";
        }));

    // The root: "D" shifts every cell up two semitones.
    rows.push_back (row ("Keys / Iso / Root D then a cell", "Keys")
        .setup ([] (Fixture& f) { device_ready (f); iso (f); })
        .act ([] (Fixture& f) {
            choose_cell (f, "Root", "D");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return lowest_pad (l).text.trim() == "D -2"; })) << "the lowest cell is D -2";
            cell_plays (f, [] (Layout const& l, int) { return slider_value (l, "Vel"); });
            EXPECT_EQ (notes_received (f).front()[1], 2);
        })
        .check ([] (Fixture& f, Layout const&) { EXPECT_EQ (setting (f, "keyboard_root_0"), "2"); })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Root").text == "D" && ! labelled_pads (l).empty()
                                                               && lowest_pad (l).text.trim() == "D -2"; }))
                << "the root stays D";
        }));

    // The scale: "Major" lays a row out as the scale's notes, and a cell plays its own.
    rows.push_back (row ("Keys / Iso / Scale Major then a cell", "Keys")
        .setup ([] (Fixture& f) { device_ready (f); iso (f); })
        .act ([] (Fixture& f) {
            choose_cell (f, "Scale", "Major");
            juce::StringArray const major { "C -2", "D -2", "E -2", "F -2", "G -2", "A -2", "B -2", "C -1" };
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return lowest_row (l) == major; }))
                << "the lowest row: " << lowest_row (f.last).joinIntoString (", ").toStdString();
            auto const vel = slider_value (f.last, "Vel");
            click_lowest_row_cell (f, "F -2");
            expect_notes (f, played (synth_1_status, 5, vel), "F -2, the row's fourth cell");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "keyboard_scale_0"), "1") << "Major, the list's second";
            f.session.save ("route_keys_scale_major");
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Scale").text == "Major"
                                                               && lowest_row (l).joinIntoString (",") == "C -2,D -2,E -2,F -2,G -2,A -2,B -2,C -1"; }))
                << "the scale stays Major";
        }));

    // "Chords" with "Latch": the first slot (Major) stays picked, and a cell plays its triad.
    rows.push_back (row ("Keys / Iso / Chords, Latch and a chord slot then a cell", "Keys")
        .setup ([] (Fixture& f) { device_ready (f); chords_on (f); })
        .act ([] (Fixture& f) {
            toggle (f, "Latch", true);
            grid_cell (f, "Chord", "Major");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("ChordInv", "SelectionComponent") != nullptr; }))
                << "the latched slot shows its inversions";
            auto const vel = slider_value (f.last, "Vel");
            click_lowest_row_cell (f, "C -2");
            expect_notes (f, chord_played (synth_1_status, { 0, 4, 7 }, vel), "C major on the C -2 cell");
        })
        .check ([] (Fixture& f, Layout const& l) {
            EXPECT_TRUE (button_on (l, "Chords"));
            EXPECT_EQ (setting (f, "keyboard_chords"), "1");
            f.session.save ("route_keys_chord_latched");
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return button_on (l, "Chords") && chord_slots (l).size() == 8; }))
                << "Chords stays on with its grid";
        }));

    // A latched slot's inversion: "I" raises the chord's root an octave.
    rows.push_back (row ("Keys / Iso / chord inversion I then a cell", "Keys")
        .setup ([] (Fixture& f) {
            device_ready (f);
            chords_on (f);
            toggle (f, "Latch", true);
            grid_cell (f, "Chord", "Major");
        })
        .act ([] (Fixture& f) {
            grid_cell (f, "ChordInv", "I");
            ASSERT_TRUE (f.wait ([&] (Layout const&) { return setting (f, "chord_0_inversion") == "1"; })) << "slot 1's inversion stored";
            auto const vel = slider_value (f.last, "Vel");
            click_lowest_row_cell (f, "C -2");
            expect_notes (f, chord_played (synth_1_status, { 0, 12, 4, 7 }, vel), "C major's first inversion on the C -2 cell: the played note and the raised root above it");
        })
        .check ([] (Fixture& f, Layout const&) { EXPECT_EQ (setting (f, "chord_0_index"), "") << "the slot's type is not written"; })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "chord_0_inversion"), "1") << "the inversion kept";
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return chord_slots (l).size() == 8 && chord_slots (l)[0] == "Major"; }));
        }));

    // "Conf": a slot clicked opens the chord types; the type picked becomes the slot's.
    rows.push_back (row ("Keys / Iso / Conf sets slot 2 to Minor, then it plays", "Keys")
        .setup ([] (Fixture& f) { device_ready (f); chords_on (f); })
        .act ([] (Fixture& f) {
            toggle (f, "Conf", true);
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return chord_slots (l).size() == 8; }));
            auto const* grid = f.last.with_name ("Chord", "SelectionComponent");
            auto const second = f.last.descendants (*grid);
            auto const slot = std::find_if (second.begin(), second.end(), [n = 0] (Item const& c) mutable { return c.text.isNotEmpty() && n++ == 1; });
            ASSERT_NE (slot, second.end());
            f.session.click (slot->centre());
            grid_cell (f, "ChordConfig", "Minor");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return chord_slots (l).size() == 8 && chord_slots (l)[1] == "Minor"; }))
                << "slot 2 shows Minor: " << chord_slots (f.last).joinIntoString (", ").toStdString();
            toggle (f, "Conf", false);
            toggle (f, "Latch", true);
            grid_cell (f, "Chord", "Minor");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("ChordInv", "SelectionComponent") != nullptr; }));
            auto const vel = slider_value (f.last, "Vel");
            click_lowest_row_cell (f, "C -2");
            expect_notes (f, chord_played (synth_1_status, { 0, 3, 7 }, vel), "C minor on the C -2 cell");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "chord_1_index"), "1") << "slot 2 holds Minor";
            EXPECT_EQ (setting (f, "chord_0_index"), "") << "slot 1 untouched";
            f.session.save ("route_keys_chord_conf");
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return chord_slots (l).size() == 8 && chord_slots (l)[1] == "Minor"
                                                               && chord_slots (l)[0] == "Major"; }))
                << "slot 2 stays Minor";
        }));

    return rows;
}

// Iso with the scale "Custom" and the custom scale editor in edit mode: its interval lists and
// "+", "-" and "Rename" show.
void custom_scale_editing (Fixture& f)
{
    device_ready (f);
    iso (f);
    choose_cell (f, "Scale", "Custom");
    toggle (f, "Edit", true);
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("Interval 0", "gui::MultiCombo") != nullptr
                                                        && l.with_text ("Rename", "Button") != nullptr; }))
        << "the interval lists and the scale buttons show";
}

// The first start's only custom scale as the settings hold it: "Custom 1", the major scale.
juce::String const first_custom_scale = "Custom 1:0:2:4:5:7:9:11:";

// The custom scale editor (Scale "Custom"): an interval changed, a scale added, removed and
// renamed; the scales are kept in the settings as "name:note:note:...:", one key per scale.
std::vector<Route> custom_scale_rows()
{
    std::vector<Route> rows;

    // The first interval set to 3: the scale's second note is D#, on the cells and on the device.
    rows.push_back (row ("Keys / Iso / Custom scale: Edit, interval 1 set to 3, then a cell", "Keys")
        .setup (custom_scale_editing)
        .act ([] (Fixture& f) {
            choose_cell (f, "Interval 0", "3");
            juce::StringArray const scale { "C -2", "D# -2", "E -2", "F -2", "G -2", "A -2", "B -2", "C -1" };
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return lowest_row (l) == scale; }))
                << "the lowest row: " << lowest_row (f.last).joinIntoString (", ").toStdString();
            auto const vel = slider_value (f.last, "Vel");
            click_lowest_row_cell (f, "D# -2");
            expect_notes (f, played (synth_1_status, 3, vel), "D# -2, the scale's new second note");
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "custom_scale_0"), "Custom 1:0:3:4:5:7:9:11:");
            EXPECT_EQ (setting (f, "keyboard_scale_0"), "19") << "Synth 1 plays the custom scale";
            f.session.save ("route_keys_custom_scale_interval");
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Scale").text == "Custom"
                                                               && lowest_row (l).joinIntoString (",") == "C -2,D# -2,E -2,F -2,G -2,A -2,B -2,C -1"; }))
                << "the custom scale keeps its D#";
        }));

    // "+": a second scale, "Custom 2", with the intervals shown, becomes the one shown.
    rows.push_back (row ("Keys / Iso / Custom scale: Edit, + adds Custom 2", "Keys")
        .setup (custom_scale_editing)
        .act ([] (Fixture& f) {
            f.press ("+");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Custom Scale").text == "Custom 2"; })) << "Custom 2 shown";
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "custom_scale_0"), first_custom_scale);
            EXPECT_EQ (setting (f, "custom_scale_1"), "Custom 2:0:2:4:5:7:9:11:");
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "custom_scale_1"), "Custom 2:0:2:4:5:7:9:11:") << "the second scale kept";
            f.session.click (combo_item (f.session.settled(), "Custom Scale").centre());
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.with_text_within ("Custom 2", "Label", "SelectionComponent") != nullptr; }))
                << "the scale list offers Custom 2 after a restart";
        }));

    // "-" after "+": the added scale goes from the list and from the settings.
    rows.push_back (row ("Keys / Iso / Custom scale: Edit, + then - removes it", "Keys")
        .setup ([] (Fixture& f) {
            custom_scale_editing (f);
            f.press ("+");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Custom Scale").text == "Custom 2"; }));
        })
        .act ([] (Fixture& f) {
            f.press ("-");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Custom Scale").text == "Custom 1"; })) << "Custom 1 shown again";
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "custom_scale_0"), first_custom_scale);
            EXPECT_EQ (setting (f, "custom_scale_1"), "") << "no second scale is kept";
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "custom_scale_1"), "");
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Custom Scale").text == "Custom 1"; }));
        }));

    // "Rename": the scale takes the name typed, in the list and the settings.
    rows.push_back (row ("Keys / Iso / Custom scale: Edit, Rename / Name typed / Ok", "Keys")
        .setup (custom_scale_editing)
        .act ([] (Fixture& f) {
            f.press ("Rename");
            ASSERT_TRUE (f.wait_for_name_field());
            ASSERT_TRUE (f.type_into_field ("Bright"));
            library_steps::dialog_button (f, "Ok");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Custom Scale").text == "Bright"; })) << "the scale shows its new name";
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (setting (f, "custom_scale_0"), "Bright:0:2:4:5:7:9:11:");
            f.session.save ("route_keys_custom_scale_renamed");
        })
        .stores (Stores::something)
        .may_change (settings_file)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return combo_item (l, "Custom Scale").text == "Bright"; })) << "the name kept";
        }));

    return rows;
}

std::vector<Route> drum_rows()
{
    std::vector<Route> rows;

    // A pad plays its note on the drum channel at the height of the touch.
    rows.push_back (row ("Drumpad / Drum 2 note and velocity", "Drumpad")
        .act ([] (Fixture& f) {
            f.last = f.session.settled();
            auto const touch = click_pad (f, drum_pad (f.last, "Drum 2"));
            expect_notes (f, played (drum_status, 62, touch), "Drum 2's note on the drum channel");
        })
        .check ([] (Fixture&, Layout const& l) { EXPECT_FALSE (button_on (l, "Fixed Vel")); }));

    // "Fixed Vel" with the Vel slider moved: the selected pad (Drum 1, whose settings the controls
    // show) plays the slider's value, and keeps both.
    rows.push_back (row ("Drumpad / Vel and Fixed Vel then a pad", "Drumpad")
        .setup ([] (Fixture& f) { device_ready (f); vel_down (f); })
        .act ([] (Fixture& f) {
            toggle (f, "Fixed Vel", true);
            auto const vel = slider_value (f.last, "Vel");
            auto const touch = click_pad (f, drum_pad (f.last, "Drum 1"));
            ASSERT_NE (touch, vel) << "the touch gives another velocity";
            expect_notes (f, played (drum_status, 60, vel), "Drum 1 at the Vel slider's " + juce::String (vel));
        })
        .check ([] (Fixture&, Layout const& l) {
            EXPECT_TRUE (button_on (l, "Fixed Vel"));
            EXPECT_LT (slider_value (l, "Vel"), 100) << "the pad keeps its Vel";
        }));

    return rows;
}

std::vector<Route> keys_rows()
{
    std::vector<Route> rows;

    for (auto const& part : { piano_rows(), cell_rows(), cell_tool_rows(), custom_scale_rows(), drum_rows() })
        rows.insert (rows.end(), part.begin(), part.end());

    return rows;
}

} // namespace

namespace kf_screen
{
KF_DEVICE_ROUTE_TABLE (KeysDevice, keys_rows());
}
