/*
 * Checks how the MIDI monitor takes in, renders and saves its entries. Rendering is tested on
 * single messages, which turn their bytes into numbered hex and text lines. The other tests use a
 * hub without an application: adding a message passes the on/off gate and the hold, lands in a
 * bounded list and notifies listeners, and saving writes the visible entries to a text file and
 * reports its path in a dialog.
 */
#include "kel_midi/MIDIProcessor.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{

using Message = kel_midi::MIDIProcessor::Monitor_Message;
using kel_midi::Monitor_Options;

// Makes n consecutive byte values from first, wrapping from 0xff to 0, so that each position in a
// dump can be recognised.
std::vector<juce::uint8> counting (int n, int first = 0)
{
    std::vector<juce::uint8> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back ((juce::uint8) ((first + i) & 0xff));
    return bytes;
}

TEST (MonitorRendering, HexAndText)
{
    struct Case { char const* name; Message m; int line; bool pad; juce::String hex; juce::String text; };

    Message cc;
    cc.midi = true;
    cc.bytes = { 0xb0, 0x4a, 0x40 };

    Message sysex;
    sysex.midi = sysex.sysex = true;
    // A narrow width splits the seven bytes into lines of four and three.
    sysex.line_width = 4;
    sysex.bytes = { 0xf0, 0x41, 0x42, 0x7e, 0x20, 0x7b, 0xf7 };

    Message limited = sysex;
    limited.lines = 1;

    Message whole = sysex;
    whole.bytes = counting (8, 0x41);   // two full lines and an empty third

    // In the text column, bytes outside the plain range show as dots, and so do 0x7b and 0x7e
    // although they are printable ASCII; a space stays a space. Padding fills a short last line up
    // to the line width.
    std::vector<Case> const cases {
        { "one line", cc, 0, false, "b0 4a 40", "" },
        { "padded", cc, 0, true, juce::String ("b0 4a 40").paddedRight (' ', 119), "" },
        { "sysex first line", sysex, 0, false, "00: f0 41 42 7e", ".AB." },
        { "sysex last line", sysex, 1, false, "01: 20 7b f7", " .." },
        { "sysex last line padded", sysex, 1, true, "01: 20 7b f7", " .. " },
        { "lines limit", limited, 1, false, "", "" },
        { "empty line after full ones", whole, 2, false, "02: ", "" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Trailing blanks are trimmed on both sides, so this compares content only. The padding is
        // checked by length below: 40 bytes of two digits with a space between them make 40 * 3 -
        // 1 = 119.
        EXPECT_EQ (c.m.get_hex_data (c.line, c.pad).trimEnd(), c.hex.trimEnd());
        if (c.pad && c.m.line_width == 40)
        {
            EXPECT_EQ (c.m.get_hex_data (c.line, c.pad).length(), 119);
        }
        if (c.m.sysex)
        {
            EXPECT_EQ (c.m.get_text_data (c.line, c.pad), c.text);
        }
    }

    EXPECT_EQ (limited.get_hex_data (0, false), "f0 41 42 7e");   // a single line has no number
    // The count is 8 / 4 + 1, so data that fills its last line exactly has an empty line after it.
    EXPECT_EQ (whole.get_num_lines(), 3);
    EXPECT_EQ (Message().get_hex_data (0, true), "");
}

class MonitorTest : public kf_test::TempHomeTest
{
protected:
    // The smallest hub that can be created: it has no application, and fetching the synth state
    // does nothing.
    struct Hub : kel_midi::MIDIProcessor
    {
        using kel_midi::MIDIProcessor::MIDIProcessor;
        void fetch_full_synth_state() override {}
    };

    struct Counter : kel_midi::MIDIProcessor::Listener
    {
        void midi_monitor_updated() override { ++updates; }
        int updates = 0;
    };

    // Must stay before m_hub, which is built with a pointer into it and is destroyed first.
    kf_test::TestPlatform m_platform = kf_test::make_test_platform();
    Hub m_hub { nullptr, m_platform.platform.get() };
};

TEST_F (MonitorTest, GateHoldAndBound)
{
    Counter counter;
    m_hub.add_listener (&counter);
    auto const forced = Monitor_Options().forced();

    m_hub.add_monitor_message ("dropped: monitor off");
    m_hub.add_monitor_message ("kept: forced", forced);
    EXPECT_EQ (m_hub.get_monitor_messages().size(), 1u);
    // Only the forced message counts; one dropped at the gate does not notify.
    EXPECT_EQ (counter.updates, 1);

    m_hub.show_midi_monitor = true;
    m_hub.get_monitor().hold = true;
    m_hub.add_monitor_message ("held");
    m_hub.add_monitor_message ("forced through the hold", forced);
    EXPECT_EQ (m_hub.get_monitor_messages().size(), 2u);
    EXPECT_EQ (counter.updates, 3);   // told also when the hold dropped the entry
    m_hub.get_monitor().hold = false;

    // Incoming sysex comes without its F0; the entry carries it.
    m_hub.add_sysex_monitor_message (counting (38, 1), "dump", Monitor_Options::received());
    // 38 bytes went in, and the F0 put in front makes 39.
    EXPECT_EQ (m_hub.get_monitor_messages().back().bytes.size(), 39u);
    EXPECT_EQ (m_hub.get_monitor_messages().back().bytes[0], 0xf0);

    // The list keeps the newest entries only.
    for (size_t i = 0; i < kel_midi::MIDIProcessor::Monitor_Messages::capacity + 10; ++i)
        m_hub.add_monitor_message ("line " + juce::String ((int) i));
    auto const all = m_hub.get_monitor_messages();
    EXPECT_EQ (all.size(), kel_midi::MIDIProcessor::Monitor_Messages::capacity);
    // The loop counts from 0 to capacity + 9, so that is the number on the newest line.
    EXPECT_EQ (all.back().text, "line " + juce::String ((int) kel_midi::MIDIProcessor::Monitor_Messages::capacity + 9));

    m_hub.remove_listener (&counter);
}

TEST_F (MonitorTest, SavedFile)
{
    m_hub.show_midi_monitor = true;
    m_hub.add_monitor_message ({ 0xb0, 0x4a, 0x40 }, "CC 1-74", "/s1/filter/cutoff 64");
    m_hub.add_monitor_message ("Set MIDI Channel: 0, 1");
    m_hub.add_sysex_monitor_message (counting (38, 0x41), "Reply", Monitor_Options::received());   // 39 bytes: one line
    m_hub.add_sysex_monitor_message (counting (3), "hidden", Monitor_Options().without_data());        // not shown: left out
    // These 40 bytes fill the first line, and the empty line after it is still written. Outgoing
    // data gets no F0 in front, so the dump starts with 30.
    m_hub.add_sysex_monitor_message (counting (40, 0x30), "Two lines");

    auto const file = m_hub.save_monitored_messages();
    ASSERT_EQ (file, m_home.documents().getChildFile ("midi_mon.txt"));

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    // Removes the blank left by the final line break; the nearly empty "01: " line stays.
    lines.removeEmptyStrings();

    // Five entries are added: the hidden one gives no line and the last gives two, so 1 + 1 + 1 +
    // 2 = 5.
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[0], "1 out  b0 4a 40  /s1/filter/cutoff 64");
    // Without data there is no direction either, and blanks keep the text in its column.
    EXPECT_EQ (lines[1], "2      Set MIDI Channel: 0, 1");
    EXPECT_TRUE (lines[2].startsWith ("3 in   f0 41 42")) << lines[2];
    EXPECT_TRUE (lines[2].endsWith ("Reply"));
    EXPECT_TRUE (lines[3].startsWith ("5 out  00: 30 31")) << lines[3];   // numbering goes on past the hidden entry
    EXPECT_TRUE (lines[3].endsWith ("Two lines"));
    // Seven blanks take the place of the number and direction, so the dump lines up with the line
    // above.
    EXPECT_TRUE (lines[4].startsWith ("       01: ")) << lines[4];

    auto const& shown = m_platform.dialogs->last();
    EXPECT_EQ (shown.title, "MIDI Monitor");
    EXPECT_EQ (shown.text, "Output written to:\n" + file.getFullPathName());

    // An empty list writes an empty file.
    m_hub.get_monitor().clear();
    EXPECT_EQ (m_hub.save_monitored_messages().getSize(), 0);
}

} // namespace
