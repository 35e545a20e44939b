// The MIDI monitor view: rows from the hub's monitor (numbers, directions, hex and character
// lines, colours, layout), refreshes that keep the rows already built, traffic from another
// thread during refreshes, and the buttons' actions.

#include "kel_app/AppState.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/monitor/MIDI_Monitor_Metrics.h"
#include "support/platform/MessagePump.h"
#include "support/views/Screenshots.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using kel_gui::MIDI_Monitor;
using kel_gui::MIDI_Monitor_Metrics;
using kel_midi::Monitor_Options;
using Mods = juce::ModifierKeys;
using Bytes = std::vector<juce::uint8>;

// The mask keeps each value in 0x00..0x7f, the range of MIDI data bytes, so a long run wraps
// instead of producing status bytes. With first = 0x30, index 79 gives 0x7f and index 80 starts
// again at 0x00.
Bytes counting (int n, int first = 0)
{
    Bytes bytes;

    for (int i = 0; i < n; ++i)
        bytes.push_back ((juce::uint8) ((first + i) & 0x7f));

    return bytes;
}

// What the view told its listener, one line per call.
struct Recording_Listener : MIDI_Monitor::Listener
{
    void mm_clear() override { calls.add ("clear"); }
    void mm_save() override { calls.add ("save"); }
    void mm_fetch() override { calls.add ("fetch"); }
    void mm_scan() override { calls.add ("scan"); }
    // The flag is written as 0 or 1, so switching on and switching off leave different lines:
    // "diff 1" and "diff 0".
    void mm_diff_sysex (bool on) override { calls.add ("diff " + juce::String ((int) on)); }
    // The quotes keep an empty path visible: a load without a chosen file is recorded as "load
    // ''", distinct from no call at all.
    void mm_load_sysex (juce::String const& path) override { calls.add ("load '" + path + "'"); }
    void mm_set_save_sysex (bool on) override { calls.add ("save sysex " + juce::String ((int) on)); }

    juce::StringArray calls;
};

// Entries go into m_hub, whose monitor m_view is attached to, and they appear as rows only after
// m_view.refresh(). The hub is declared before the view, so it is destroyed after it and the
// attached monitor outlives the view.
class MidiMonitorViewTest : public kf_test::TempHomeTest
{
protected:
    // The pixel positions in the layout test are worked out for this size, so a change here means
    // recalculating them.
    static constexpr int view_w = 1000;
    static constexpr int view_h = 400;

    MidiMonitorViewTest()
    {
        m_hub.show_midi_monitor = true;
        m_view.add_listener (&m_listener);
        m_view.setSize (view_w, view_h);
        m_view.set_messages (&m_hub.get_monitor());
    }

    ~MidiMonitorViewTest() override
    {
        // The body of the destructor runs before any member is destroyed, so the view lets go of
        // the listener while both still exist.
        m_view.remove_listener (&m_listener);
        // The modifiers are a static of JUCE, shared by the whole process. A test that stopped
        // early with Shift set would otherwise pass it on to the next test.
        Mods::currentModifiers = Mods();
    }

    // Rows are indexed from 0 at the top, while their labels count from 1. The index must belong
    // to a row built by an earlier refresh, because the result is a reference and cannot stand for
    // a missing row.
    MIDI_Monitor::Row& row (int i)
    {
        auto* r = m_view.get_rows().get_row (i);
        EXPECT_NE (r, nullptr) << "row " << i;
        return *r;
    }

    // The bytes per hex line the hub gives its entries on this form factor.
    int line_width() { return m_hub.get_monitor().line_width; }

    // In MIDI terms this is a control change on channel 1, controller 7, value 0x64 = 100. Leaving
    // out the options makes it an outgoing message, which the rows show as "Out".
    void add_cc_out() { m_hub.add_monitor_message ({ 0xb0, 0x07, 0x64 }, "CC 1-7", "/s1/volume 100"); }

    kf_test::TestPlatform m_platform = kf_test::make_test_platform();
    kf_test::TestHub m_hub { nullptr, m_platform.platform.get() };
    MIDI_Monitor m_view { nullptr, m_platform.dialogs };
    Recording_Listener m_listener;
};

//==============================================================================
// Rows

TEST_F (MidiMonitorViewTest, EachEntryGetsARowWithItsNumberDirectionBytesAndTexts)
{
    add_cc_out();
    m_hub.add_monitor_message ({ 0xb0, 0x4a, 0x21 }, "CC 1-74", "/s1/filter/cutoff 33", Monitor_Options::received());
    m_hub.add_monitor_message ("Handshake: connected");
    m_view.refresh();
    ASSERT_EQ (m_view.get_rows().size(), 3);

    struct Expected { juce::String index, dir, hex, desc, comment; juce::Colour background; };
    // Background follows the entry number for messages with bytes: odd numbers are dark grey, even
    // ones grey. An entry with text alone is slate blue and has no direction and no hex line.
    std::vector<Expected> const expected {
        { "1", "Out", "b0 07 64", "CC 1-7", "/s1/volume 100", juce::Colours::darkgrey },
        { "2", "In", "b0 4a 21", "CC 1-74", "/s1/filter/cutoff 33", juce::Colours::grey },
        { "3", "", "", "", "Handshake: connected", juce::Colours::darkslateblue },
    };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE ("row " + juce::String (i));
        auto& r = row (i);
        auto const& e = expected[(size_t) i];
        EXPECT_EQ (r.get_index_label().getText(), e.index);
        EXPECT_EQ (r.get_dir_label().getText(), e.dir);
        EXPECT_EQ (r.get_desc_label().getText(), e.desc);
        EXPECT_EQ (r.get_comment_label().getText(), e.comment);
        EXPECT_EQ (r.get_background(), e.background);
        EXPECT_EQ (r.get_line_count(), 1);
        EXPECT_EQ (r.getHeight(), MIDI_Monitor_Metrics::line_height);
        EXPECT_EQ (r.getY(), i * MIDI_Monitor_Metrics::line_height);
        EXPECT_EQ (r.get_dir_label().findColour (juce::Label::textColourId), juce::Colours::white);
        // This has to be an ASSERT, because the block below takes element 0 of the list.
        ASSERT_EQ (r.get_hex_lines().size(), e.hex.isEmpty() ? 0 : 1);

        if (e.hex.isNotEmpty())
        {
            EXPECT_EQ (r.get_hex_lines()[0]->getText(), e.hex);
            EXPECT_EQ (r.get_hex_lines()[0]->getName(), "HexRow 0");
            EXPECT_EQ (r.get_text_lines()[0]->getText(), "") << "no characters for a short message";
        }
    }

    // Two values must agree here: the sum kept by the row list and the actual height of its
    // component, which the viewport scrolls over.
    EXPECT_EQ (m_view.get_rows().get_total_height(), 3 * MIDI_Monitor_Metrics::line_height);
    EXPECT_EQ (m_view.get_rows().getHeight(), 3 * MIDI_Monitor_Metrics::line_height);
}

TEST_F (MidiMonitorViewTest, SysexLinesFollowTheBytesPerLine)
{
    struct Case { int bytes; int lines_at_40; int lines_at_20; };
    // The line count is the byte count divided by the width, rounded up. 41 bytes need 2 lines at
    // 40 and 3 at 20, while 40 bytes fill exactly 1 or 2 lines with no empty line after them.
    std::vector<Case> const cases { { 1, 1, 1 }, { 20, 1, 1 }, { 40, 1, 2 }, { 41, 2, 3 }, { 80, 2, 4 }, { 100, 3, 5 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bytes) + " bytes");
        // Each case starts from an empty monitor, so its dump is the single entry and row 0 is the
        // one to look at.
        m_hub.get_monitor().clear();
        auto bytes = counting (c.bytes, 0x20);
        bytes[0] = 0xf0;
        // For the one-byte case this overwrites the 0xf0 just set, as first and last are the same
        // element. Both values show as a dot, so the checks at the two ends hold there as well.
        bytes.back() = 0x7f;
        m_hub.add_sysex_monitor_message (bytes, "Dump");
        m_view.refresh();
        ASSERT_EQ (m_view.get_rows().size(), 1);

        auto& r = row (0);
        // The width comes from the hub's monitor, so one table serves both form factors.
        auto const lines = line_width() == 40 ? c.lines_at_40 : c.lines_at_20;
        EXPECT_EQ (r.get_line_count(), lines);
        EXPECT_EQ (r.getHeight(), lines * MIDI_Monitor_Metrics::line_height);
        ASSERT_EQ (r.get_hex_lines().size(), lines);
        ASSERT_EQ (r.get_text_lines().size(), lines);

        juce::String all_text;

        for (int j = 0; j < lines; ++j)
        {
            auto const expected_hex = r.get_message().get_hex_data (j, false);
            EXPECT_EQ (r.get_hex_lines()[j]->getText(), expected_hex);
            EXPECT_EQ (r.get_text_lines()[j]->getName(), "TextRow " + juce::String (j));
            EXPECT_EQ (r.get_text_lines()[j]->getText().length(), juce::jmin (line_width(), c.bytes - j * line_width()));
            all_text << r.get_text_lines()[j]->getText();
        }

        // F0 and 7F are not printable; the bytes between are their characters.
        EXPECT_TRUE (all_text.startsWith (".")) << all_text;
        EXPECT_TRUE (all_text.endsWith (".")) << all_text;

        // The second character is the untouched 0x21, "!", only when it is neither the first nor
        // the last byte, which takes at least three bytes.
        if (c.bytes >= 3)
        {
            EXPECT_EQ (all_text.substring (1, 2), "!");
        }
    }
}

TEST_F (MidiMonitorViewTest, AHundredByteDumpOnTheDesktopHasThreeNumberedLines)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "40 bytes a line on the desktop";

    auto bytes = counting (100, 0x30);
    bytes[0] = 0xf0;
    m_hub.add_sysex_monitor_message (bytes, "Patch dump");
    m_view.refresh();

    auto& r = row (0);
    // Three lines of 15 pixels: 100 bytes at 40 a line leave 20 for the third.
    EXPECT_EQ (r.getHeight(), 45);
    // A dump of several lines starts each hex line with its number, counted from 0. The bytes run
    // from 0x30, but the first was replaced by f0, so 31 and 32 come next.
    EXPECT_TRUE (r.get_hex_lines()[0]->getText().startsWith ("00: f0 31 32"));
    EXPECT_TRUE (r.get_hex_lines()[2]->getText().startsWith ("02: "));
    // The f0 becomes a dot, and 0x31 to 0x33 are the digits 1 to 3.
    EXPECT_EQ (r.get_text_lines()[0]->getText().substring (0, 4), ".123");
    EXPECT_EQ (r.get_text_lines()[2]->getText().length(), 20);
}

TEST_F (MidiMonitorViewTest, TabletDumpsHaveTwentyBytesALine)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet line width";

    m_hub.add_sysex_monitor_message (counting (100), "Patch dump");
    m_view.refresh();
    // 100 bytes at 20 a line make 5 lines, and 5 lines of 15 pixels make the 75 checked next.
    EXPECT_EQ (row (0).get_line_count(), 5);
    EXPECT_EQ (row (0).getHeight(), 75);
}

TEST_F (MidiMonitorViewTest, RowsAndButtonsAreLaidOut)
{
    add_cc_out();
    m_hub.add_monitor_message ("Handshake: connected");
    m_hub.add_sysex_monitor_message (counting (20), "Short dump");
    m_view.refresh();

    // The button strip: three buttons sharing the width with gaps of 5; the rest unplaced.
    auto const w = (view_w - 10) / 3;
    // With a width of 1000, w is 990 / 3 = 330. The buttons start at 0, 335 and 670, and the last
    // one ends exactly at 1000.
    EXPECT_EQ (m_view.clear_button.getBounds(), juce::Rectangle<int> (0, 0, w, 30));
    EXPECT_EQ (m_view.save_output_button.getBounds(), juce::Rectangle<int> (w + 5, 0, w, 30));
    EXPECT_EQ (m_view.save_sysex_button.getBounds(), juce::Rectangle<int> (2 * w + 10, 0, w, 30));
    EXPECT_TRUE (m_view.load_sysex_button.getBounds().isEmpty());
    // The rows start below the 30 pixel buttons and another gap of 5, and take all the height that
    // is left.
    EXPECT_EQ (m_view.get_viewport().getBounds(), juce::Rectangle<int> (0, 35, view_w, view_h - 35));
    EXPECT_EQ (m_view.get_rows().getWidth(), view_w);

    // The part is a plain function pointer, which works because the lambdas in the table capture
    // nothing. It is called only after the refresh, when the labels exist.
    struct Case { int row; juce::Component* (*part) (MIDI_Monitor::Row&); juce::Rectangle<int> bounds; char const* name; };
    // Columns adjoin: in the first row, hex runs from 50 to 350, the description to 425 and the
    // comment to 625. A text entry has no hex, so its comment starts at 50 and ends at 970. In a
    // dump, 420 for hex, 300 for characters and 200 for the comment also end at 970.
    std::vector<Case> const cases {
        { 0, [] (MIDI_Monitor::Row& r) -> juce::Component* { return &r.get_index_label(); }, { 0, 0, 25, 15 }, "cc index" },
        { 0, [] (MIDI_Monitor::Row& r) -> juce::Component* { return &r.get_dir_label(); }, { 25, 0, 25, 15 }, "cc dir" },
        { 0, [] (MIDI_Monitor::Row& r) -> juce::Component* { return r.get_hex_lines()[0]; }, { 50, 0, 300, 15 }, "cc hex" },
        { 0, [] (MIDI_Monitor::Row& r) -> juce::Component* { return &r.get_desc_label(); }, { 350, 0, 75, 15 }, "cc desc" },
        { 0, [] (MIDI_Monitor::Row& r) -> juce::Component* { return &r.get_comment_label(); }, { 425, 0, 200, 15 }, "cc comment" },
        { 1, [] (MIDI_Monitor::Row& r) -> juce::Component* { return &r.get_index_label(); }, { 0, 0, 25, 15 }, "text index" },
        { 1, [] (MIDI_Monitor::Row& r) -> juce::Component* { return &r.get_comment_label(); }, { 50, 0, 920, 15 }, "text comment" },
        { 2, [] (MIDI_Monitor::Row& r) -> juce::Component* { return r.get_hex_lines()[0]; }, { 50, 0, 420, 15 }, "sysex hex" },
        { 2, [] (MIDI_Monitor::Row& r) -> juce::Component* { return r.get_text_lines()[0]; }, { 470, 0, 300, 15 }, "sysex text" },
        { 2, [] (MIDI_Monitor::Row& r) -> juce::Component* { return &r.get_comment_label(); }, { 770, 0, 200, 15 }, "sysex comment" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.part (row (c.row))->getBounds(), c.bounds);
    }

    EXPECT_TRUE (row (2).get_desc_label().getBounds().isEmpty()) << "a dump shows its characters instead";
}

TEST_F (MidiMonitorViewTest, LongLinesAreWrittenSmallerToFitTheirColumn)
{
    add_cc_out();
    // Twice the line width gives two completely filled lines on either form factor, the longest
    // text a column has to hold.
    m_hub.add_sysex_monitor_message (counting (line_width() * 2), "Dump");
    m_view.setSize (1600, view_h);
    m_view.refresh();

    auto const& cc_hex = *row (0).get_hex_lines()[0];
    EXPECT_EQ (cc_hex.getFont().getHeight(), 14.0f) << "a short line keeps the full size";

    for (auto const* column : { &row (1).get_hex_lines(), &row (1).get_text_lines() })
        for (auto const* line : *column)
        {
            SCOPED_TRACE (line->getName());
            // The text must fit the label less 4 pixels, with half a pixel of slack for the
            // fractional width.
            EXPECT_LE (line->getFont().getStringWidthFloat (line->getText()), (float) line->getWidth() - 4.0f + 0.5f);
            EXPECT_GE (line->getFont().getHeight(), 9.0f);
            // Lines are compared with the first of their own column, so hex and characters may
            // differ in size from each other but not within themselves.
            EXPECT_EQ (line->getFont().getHeight(), (*column)[0]->getFont().getHeight()) << "one size a column";
        }
}

TEST_F (MidiMonitorViewTest, NoListAttachedShowsOnlyTheButtons)
{
    MIDI_Monitor view (nullptr, m_platform.dialogs);
    // A height of 20 is less than the 35 at which the rows begin, so the viewport must end up with
    // height 0 and not a negative one.
    view.setSize (view_w, 20);
    view.refresh();
    EXPECT_EQ (view.get_rows().size(), 0);
    EXPECT_EQ (view.get_viewport().getHeight(), 0) << "too low for rows";
}

//==============================================================================
// Refreshes

TEST_F (MidiMonitorViewTest, ARefreshBuildsOnlyTheNewRowsAndDropsTheDroppedOnes)
{
    for (int i = 0; i < 3; ++i)
        add_cc_out();

    m_view.refresh();
    auto& rows = m_view.get_rows();
    // The counter adds up over refreshes and is not reset by them. It tells a kept row from one
    // that was built anew with the same content.
    ASSERT_EQ (rows.get_rows_built(), 3);
    // The pointers serve to compare identity: the next refresh must leave these very objects in
    // place.
    std::vector<MIDI_Monitor::Row*> kept { rows.get_row (0), rows.get_row (1), rows.get_row (2) };
    auto* kept_hex = rows.get_row (1)->get_hex_lines()[0];

    m_hub.add_monitor_message ("one more");
    m_view.refresh();
    EXPECT_EQ (rows.get_rows_built(), 4) << "one row built";
    ASSERT_EQ (rows.size(), 4);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rows.get_row (i), kept[(size_t) i]) << "row " << i << " kept";

    // The labels inside a kept row must survive too, not just the row that holds them.
    EXPECT_EQ (rows.get_row (1)->get_hex_lines()[0], kept_hex);
    EXPECT_EQ (rows.get_row (3)->get_index_label().getText(), "4");

    m_view.refresh();
    EXPECT_EQ (rows.get_rows_built(), 4) << "nothing new, nothing built";

    // Clearing drops every row; numbering starts again.
    m_hub.get_monitor().clear();
    m_view.refresh();
    EXPECT_EQ (rows.size(), 0);
    EXPECT_EQ (rows.get_total_height(), 0);
    add_cc_out();
    m_view.refresh();
    EXPECT_EQ (row (0).get_index_label().getText(), "1");
    EXPECT_EQ (row (0).get_background(), juce::Colours::darkgrey);
}

// The rows on the screen and the lines of the saved file carry one numbering, counted from 1:
// at the start, after a clear, and once a full monitor has dropped its oldest entries.
TEST_F (MidiMonitorViewTest, RowsAndTheSavedFileNumberEntriesAlikeFromOne)
{
    // The capacity is converted to int once, so that it can be compared with the signed row counts
    // and loop indices.
    auto const capacity = (int) kel_midi::MIDIProcessor::Monitor_Messages::capacity;
    struct Case { char const* name; std::function<void()> fill; int first_number; };
    // In the last case, capacity + 2 entries push out numbers 1 and 2, so the first row left shows
    // 3 and the last shows capacity + 2. Numbers are not reassigned when old entries drop out.
    Case const cases[] = {
        { "fresh", [&] { for (int i = 0; i < 3; ++i) m_hub.add_monitor_message ("line " + juce::String (i)); }, 1 },
        { "after a clear",
          [&] {
              for (int i = 0; i < 5; ++i) m_hub.add_monitor_message ("gone " + juce::String (i));
              m_view.refresh();
              m_hub.get_monitor().clear();
              for (int i = 0; i < 3; ++i) m_hub.add_monitor_message ("line " + juce::String (i));
          },
          1 },
        { "a full monitor dropped two",
          [&] { for (int i = 0; i < capacity + 2; ++i) m_hub.add_monitor_message ("line " + juce::String (i)); }, 3 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one monitor, so numbering has to restart here. Without the clear, the
        // second and third cases would continue from the entries before them.
        m_hub.get_monitor().clear();
        m_view.set_messages (&m_hub.get_monitor());
        c.fill();
        m_view.refresh();

        juce::StringArray lines;
        lines.addLines (m_hub.save_monitored_messages().loadFileAsString());
        lines.removeEmptyStrings();
        auto& rows = m_view.get_rows();
        // Equal counts let line i of the file be paired with row i on the screen, and the loop
        // below depends on that.
        ASSERT_EQ (lines.size(), rows.size());
        EXPECT_EQ (row (0).get_index_label().getText(), juce::String (c.first_number));

        // The first two rows and the last are enough to show a shifted numbering. Each case leaves
        // at least three rows, so these indices exist.
        for (int i : { 0, 1, rows.size() - 1 })
        {
            SCOPED_TRACE (i);
            auto const shown = rows.get_row (i)->get_index_label().getText();
            // The number is whatever stands before the first space of the saved line.
            EXPECT_EQ (lines[i].upToFirstOccurrenceOf (" ", false, false), shown) << lines[i];
            EXPECT_EQ (shown, juce::String (c.first_number + i));
        }
    }
}

TEST_F (MidiMonitorViewTest, EntriesTheFullMonitorDropsLoseTheirRowsAndTheRestStay)
{
    auto const capacity = (int) kel_midi::MIDIProcessor::Monitor_Messages::capacity;

    for (int i = 0; i < capacity; ++i)
        m_hub.add_monitor_message ("line " + juce::String (i));

    m_view.refresh();
    auto& rows = m_view.get_rows();
    ASSERT_EQ (rows.size(), capacity);
    // Two entries will be pushed out next, so the row at index 2 is the oldest that remains.
    auto* survivor = rows.get_row (2);

    m_hub.add_monitor_message ("new 1");
    m_hub.add_monitor_message ("new 2");
    m_view.refresh();

    // Only the two new entries cost a row. Rebuilding the list would bring the count to twice the
    // capacity.
    EXPECT_EQ (rows.get_rows_built(), capacity + 2);
    ASSERT_EQ (rows.size(), capacity);
    EXPECT_EQ (rows.get_row (0), survivor) << "the third row is now the first, not rebuilt";
    // The kept row must move to the top without changing its content.
    EXPECT_EQ (survivor->get_comment_label().getText(), "line 2");
    EXPECT_EQ (survivor->getY(), 0);
    EXPECT_EQ (rows.get_row (capacity - 1)->get_comment_label().getText(), "new 2");
    EXPECT_EQ (rows.get_row (capacity - 1)->get_index_label().getText(), juce::String (capacity + 2));
    EXPECT_EQ (rows.get_total_height(), capacity * MIDI_Monitor_Metrics::line_height);
}

TEST_F (MidiMonitorViewTest, TrafficFromTheInputThreadDuringRefreshes)
{
    // The count must not exceed what the monitor can hold. Otherwise the oldest entries would drop
    // out and the row count at the end would fall short.
    constexpr int count = 3000;
    std::atomic<bool> done { false };
    std::atomic<int> refreshes { 0 };

    // This thread touches only the hub and the two atomics. The view is refreshed from the main
    // thread alone, as JUCE components require.
    std::thread input ([this, &done, &refreshes]
    {
        for (int i = 0; i < count; ++i)
        {
            if (i == count / 2)
            {
                // Halfway, let the view refresh at least once more, so reading
                // always overlaps writing however the threads are scheduled.
                const int seen = refreshes.load();
                // The wait comes to an end because done is still false here, so the main loop goes
                // on refreshing and counting.
                while (refreshes.load() <= seen)
                    std::this_thread::yield();
            }

            // Every fiftieth entry is a 60 byte dump, which takes 2 lines at 40 a line or 3 at 20.
            // Rows of different heights are thus mixed into the list.
            if (i % 50 == 0)
                m_hub.add_sysex_monitor_message (counting (60), "dump " + juce::String (i), Monitor_Options::received());
            else
                m_hub.add_monitor_message ({ 0xb0, (juce::uint8) (i & 0x7f), 0x01 }, "CC", juce::String (i),
                                           Monitor_Options::received());
        }

        // Set after the last entry has been added, so the main loop cannot stop while messages are
        // still being written.
        done = true;
    });

    while (! done)
    {
        m_view.refresh();
        ++refreshes;
    }

    // The last entries may have arrived after the loop's final refresh. Joining first and
    // refreshing once more picks them up before anything is counted.
    input.join();
    m_view.refresh();

    auto& rows = m_view.get_rows();
    ASSERT_EQ (rows.size(), count);
    EXPECT_GT (refreshes.load(), 1);
    EXPECT_EQ (rows.get_rows_built(), count) << "every entry built once";

    // Steps of 499 sample seven rows from 0 to 2994, enough to notice an entry that was lost,
    // doubled or moved.
    for (int i = 0; i < count; i += 499)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (rows.get_row (i)->get_index_label().getText(), juce::String (i + 1));
        // Only the end of the comment is compared, since a dump reads "dump 0" where a control
        // change has the bare number.
        EXPECT_TRUE (rows.get_row (i)->get_comment_label().getText().endsWith (juce::String (i)));
    }

    // The last row must end where the total height says, which holds only if the taller dump rows
    // were counted with all their lines.
    EXPECT_EQ (rows.get_row (count - 1)->getBottom(), rows.get_total_height());
}

TEST_F (MidiMonitorViewTest, TheMonitorHandsOutOnlyWhatIsNew)
{
    auto& monitor = m_hub.get_monitor();
    // The argument is the last serial the caller has already seen. Serials start at 1, so 0 asks
    // for everything held.
    auto const none = monitor.changes_since (0);
    EXPECT_TRUE (none.added.empty());
    // An empty monitor names the serial that the first entry is going to get, so the caller has a
    // valid bound even without entries.
    EXPECT_EQ (none.oldest, 1u);

    m_hub.add_monitor_message ("a");
    m_hub.add_monitor_message ("b");
    auto const first = monitor.changes_since (0);
    ASSERT_EQ (first.added.size(), 2u);
    EXPECT_EQ (first.added[0].serial, 1u);
    EXPECT_EQ (first.added[1].serial, 2u);
    EXPECT_EQ (first.oldest, 1u);

    m_hub.add_monitor_message ("c");
    auto const next = monitor.changes_since (2);
    ASSERT_EQ (next.added.size(), 1u);
    EXPECT_EQ (next.added[0].text, "c");

    monitor.clear();
    // Nothing is new after serial 3, but the caller still has to learn that its rows are out of
    // date. It does so from oldest: rows with a serial below 4 must go.
    auto const cleared = monitor.changes_since (3);
    EXPECT_TRUE (cleared.added.empty());
    EXPECT_EQ (cleared.oldest, 4u) << "everything held so far is gone";
    // Serials run on across a clear, while the displayed numbers restart. The difference 4 - 3 = 1
    // matches the number a row shows first after a clear.
    EXPECT_EQ (cleared.cleared_after, 3u);
}

//==============================================================================
// Buttons

TEST_F (MidiMonitorViewTest, ButtonsReachTheListener)
{
    struct Case { char const* button; char const* call; bool toggled; };
    // The order matters, as the buttons keep their state between cases: the first click on "Diff
    // Sysex" turns it on and the second turns it off. An empty call means the listener hears
    // nothing, although the button itself toggles.
    std::vector<Case> const cases {
        { "Clear", "clear", false },
        { "Save Output", "save", false },
        { "Diff Sysex", "diff 1", true },
        { "Diff Sysex", "diff 0", false },
        { "Fetch", "fetch", false },
        { "Scan", "scan", false },
        { "Save Sysex", "save sysex 1", true },
        { "Load Sysex", "load ''", false },
        { "Only When Vis", "", true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.button);
        m_listener.calls.clear();
        auto& button = m_view.get_button (c.button);

        // The unplaced buttons get room for the click.
        if (button.getBounds().isEmpty())
            button.setBounds (0, 0, 80, 30);

        auto const at = button.getLocalBounds().getCentre().toFloat();
        auto const now = juce::Time::getCurrentTime();
        auto const press = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                             Mods (Mods::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button,
                                             &button, now, at, now, 1, false);
        // No real mouse is involved, so the shared modifiers are set for the press and cleared
        // before the release, as they would be in a real click.
        Mods::currentModifiers = Mods (Mods::leftButtonModifier);
        button.mouseDown (press);
        Mods::currentModifiers = Mods();
        button.mouseUp (press);

        // An empty string must become an empty list here, because a list made from it would hold
        // one empty line and never match.
        EXPECT_EQ (m_listener.calls, c.call[0] == 0 ? juce::StringArray() : juce::StringArray (c.call));
        EXPECT_EQ (button.getToggleState(), c.toggled);
    }

    EXPECT_TRUE (m_platform.dialogs->records().empty()) << "no file chooser without Shift";
}

TEST_F (MidiMonitorViewTest, ShiftLoadSysexAsksForAFile)
{
    auto& load = m_view.load_sysex_button;
    auto const file = m_home.path().getChildFile ("patch.syx");

    struct Case { char const* name; bool answer; juce::StringArray calls; };
    std::vector<Case> const cases {
        { "chosen", true, { "load '" + file.getFullPathName() + "'" } },
        { "cancelled", false, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        m_listener.calls.clear();
        // Clearing the records makes the count of one below apply to this case alone.
        m_platform.dialogs->clear();

        // Without a scripted file, the dialog comes back as cancelled, and the view must then make
        // no load call.
        if (c.answer)
            m_platform.dialogs->script (file);

        Mods::currentModifiers = Mods (Mods::shiftModifier);
        // The handler is called directly, so the shared modifiers are the only way it can tell
        // that Shift is held. They are cleared straight after, to keep Shift out of the next case.
        m_view.buttonClicked (&load);
        Mods::currentModifiers = Mods();

        ASSERT_EQ (m_platform.dialogs->records().size(), 1u);
        auto const& asked = m_platform.dialogs->last();
        EXPECT_EQ (asked.kind, kel_platform::Dialogs::Kind::open_file);
        EXPECT_EQ (asked.title, "Load Sysex");
        EXPECT_EQ (asked.text, "*.syx");
        EXPECT_EQ (m_listener.calls, c.calls);
    }
}

TEST_F (MidiMonitorViewTest, AnAnswerAfterTheViewIsGoneReachesNoOne)
{
    // The test needs a view of its own that it can destroy while the dialog is still open, which
    // the fixture's member does not allow.
    auto view = std::make_unique<MIDI_Monitor> (nullptr, m_platform.dialogs);
    Recording_Listener listener;
    view->add_listener (&listener);
    // With this set, the scripted answer is held back until answer_open() is called, which happens
    // after the view has been destroyed.
    m_platform.dialogs->hold_open = true;
    m_platform.dialogs->script (m_home.path().getChildFile ("late.syx"));

    Mods::currentModifiers = Mods (Mods::shiftModifier);
    view->buttonClicked (&view->load_sysex_button);
    Mods::currentModifiers = Mods();
    view->remove_listener (&listener);
    view.reset();

    // The result must be true, so that the test is known to have delivered a pending answer and
    // not to have passed for lack of one.
    EXPECT_TRUE (m_platform.dialogs->answer_open());
    EXPECT_TRUE (listener.calls.isEmpty());
}

//==============================================================================
// Picture

TEST_F (MidiMonitorViewTest, ScreenshotWithHexAndTextRows)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop layout";

    kel_gui::KnobforgeLookAndFeel look;
    m_view.setLookAndFeel (&look);
    m_view.setSize (1200, 260);

    m_hub.add_monitor_message ("Handshake: Reruzov connected (firmware 1.4.3)");
    add_cc_out();
    m_hub.add_monitor_message ({ 0xb0, 0x4a, 0x21 }, "CC 1-74", "/s1/filter/cutoff 33", Monitor_Options::received());
    // Three control changes in one entry: controllers 99 and 98 select parameter 1:16, and
    // controller 6 sets it to 0x40 = 64, in agreement with the texts beside them.
    m_hub.add_monitor_message ({ 0xb0, 0x63, 0x01, 0xb0, 0x62, 0x10, 0xb0, 0x06, 0x40 }, "NRPN 1-1:16", "/s1/lfo1/rate 64");
    m_hub.add_sysex_monitor_message ({ 0xf0, 0x00, 0x20, 0x29, 0x01, 0x60, 0x40, 0x00, 0xf7 }, "Fetch current patch: synth 0");

    Bytes dump { 0x00, 0x20, 0x29, 0x01, 0x60, 0x00, 0x00, 0x00 };

    for (auto const c : juce::String ("Acid Squelch    "))
        dump.push_back ((juce::uint8) c);

    // Multiplying by 7 spreads the values, and the mask keeps them below 0x80. The dump comes to 8
    // + 16 + 76 + 1 = 101 bytes, three lines at 40 a line.
    for (int i = 0; i < 76; ++i)
        dump.push_back ((juce::uint8) ((i * 7) & 0x7f));

    dump.push_back (0xf7);
    m_hub.add_sysex_monitor_message (dump, "Patch dump: synth 0", Monitor_Options::received());
    m_hub.add_monitor_message ("Patch 0 loaded: Acid Squelch");
    m_view.refresh();
    ASSERT_EQ (m_view.get_rows().size(), 7);

    auto const image = m_view.createComponentSnapshot (m_view.getLocalBounds());
    kf_test::save_png (image, "midi_monitor.png");
    // The look is a local object and is destroyed before the fixture's view, so the view must be
    // detached from it first.
    m_view.setLookAndFeel (nullptr);

    // Each row's background shows in the free room at its right edge.
    struct Probe { int row; juce::Colour colour; };
    // Grey and dark grey alternate with the entry number, not with the direction: the outgoing
    // entry in row 1 is number 2 and therefore grey.
    std::vector<Probe> const probes {
        { 0, juce::Colours::darkslateblue },
        { 1, juce::Colours::grey },
        { 2, juce::Colours::darkgrey },
        { 3, juce::Colours::grey },
        { 4, juce::Colours::darkgrey },
        { 5, juce::Colours::grey },
        { 6, juce::Colours::darkslateblue },
    };

    for (auto const& p : probes)
    {
        SCOPED_TRACE ("row " + juce::String (p.row));
        // Row bounds are relative to the list, so they are moved down by the height of the button
        // strip to match the picture. Nine lines of 15 pixels fit below the strip, so no row is
        // scrolled out of view.
        auto const bounds = row (p.row).getBounds().translated (0, MIDI_Monitor_Metrics::rows_top);
        // The spot stays 2 pixels away from the row's upper and lower edges. For a 15 pixel row it
        // is 6 by 11, and all 66 pixels must have the colour within the tolerance of 2.
        juce::Rectangle<int> const spot (bounds.getRight() - 28, bounds.getY() + 2, 6, bounds.getHeight() - 4);
        EXPECT_EQ (kf_test::pixels_near (image, spot, p.colour, 2), spot.getWidth() * spot.getHeight());
    }

    EXPECT_EQ (row (5).get_line_count(), 3);
}

} // namespace
