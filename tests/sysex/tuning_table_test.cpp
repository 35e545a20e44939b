// Tuning tables: their storage texts both ways, the settings key and the patch attribute, and the
// MIDI Tuning Standard dump they make.

#include "kel_audio_app/AppState.h"
#include "kel_midi/TuningData.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{

using kel_midi::TuningData::TuningTable;
using Bytes = std::vector<juce::uint8>;

// Gives every test its own settings state. A table built with its address and an index stores
// under a key made from that index; a default-built table needs no state for its texts or its
// dump.
class TuningTableTest : public ::testing::Test
{
protected:
    kel_audio_app::AppState state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };
};

TEST_F (TuningTableTest, StorageTextsBothWays)
{
    // Only entries that differ from the identity are written, as note:target:fine, and the flag
    // decides whether the name goes in front.
    TuningTable stretch;
    stretch.name = "Stretch";
    stretch.entries[60] = { 60, 61, 128 };
    stretch.entries[72] = { 72, 71, 0 };
    EXPECT_EQ (stretch.get_storage_data (true), "Stretch;60:61:128;72:71:0;");
    EXPECT_EQ (stretch.get_storage_data (false), "60:61:128;72:71:0;");

    TuningTable flat;
    flat.name = "Flat";
    EXPECT_EQ (flat.get_storage_data (true), "Flat;");
    EXPECT_EQ (flat.get_storage_data (false), "");
    EXPECT_TRUE (flat.is_identity());

    // A ";" in the name would end it early; the name is written without it.
    TuningTable semi;
    semi.name = "A;B";
    semi.entries[10] = { 10, 11, 0 };
    EXPECT_EQ (semi.get_storage_data (true), "AB;10:11:0;");

    // Each row lists only the notes its text changes. A missing or unreadable number counts as 0,
    // so "5" gives { 5, 0, 0 }. Targets are held to 0..127 and fine values to 0..255, but a note
    // out of range drops its whole entry instead of being moved to the nearest note.
    struct Case { char const* what; char const* text; bool has_name; char const* name; std::vector<std::tuple<int, int, int>> changed; };
    Case const cases[] = {
        { "named", "Stretch;60:61:128;72:71:0;", true, "Stretch", { { 60, 61, 128 }, { 72, 71, 0 } } },
        { "a note alone", "5", false, "", { { 5, 0, 0 } } },
        { "only a name", "Just;", true, "Just", {} },
        { "empty", "", true, "", {} },
        { "not numbers set note 0", "x:y:z;", false, "", { { 0, 0, 0 } } },
        { "leading blanks and signs", " 7:3:+4;", false, "", { { 7, 3, 4 } } },
        { "targets and fine values are limited", "7:-3:-4;8:200:300;", false, "", { { 7, 0, 0 }, { 8, 127, 255 } } },
        { "notes outside 0..127 are skipped", "128:1:1;-1:2:2;99999999999:3:3;", false, "", {} },
        { "a name with ';' loses its tail, read as note 0", "A;B;10:11:0;", true, "A", { { 0, 0, 0 }, { 10, 11, 0 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        TuningTable table;
        // Note 0 starts away from the identity, so a row that expects { 0, 0, 0 } proves the text
        // wrote it, and the other rows prove that parsing does not reset the table first.
        table.entries[0] = { 0, 9, 9 };     // shows what the text leaves alone
        table.parse_storage_data (c.text, c.has_name);
        EXPECT_EQ (table.name, c.name);

        TuningTable expected;
        expected.entries[0] = { 0, 9, 9 };

        for (auto const& [note, target, fine] : c.changed)
            expected.entries[(size_t) note] = { note, target, fine };

        EXPECT_EQ (table.entries, expected.entries);
    }
}

TEST_F (TuningTableTest, SettingsKeyAndPatchAttribute)
{
    TuningTable table (&state, 2);
    table.name = "Flat";
    table.store();
    // The index 2 becomes the suffix of the key, and the name is stored even when no note differs.
    EXPECT_EQ (state.get_setting ("tuning_2", juce::String()), "Flat;");

    table.name = "Stretch";
    table.entries[60] = { 60, 61, 128 };
    table.store();

    TuningTable again (&state, 2);
    // Note 5 is absent from the stored text, so it must be back at the identity after restore(),
    // unlike with parse_storage_data, which leaves unlisted notes alone.
    again.entries[5] = { 5, 7, 1 };     // restore starts from the identity
    again.restore();
    EXPECT_EQ (again.name, "Stretch");
    EXPECT_EQ (again.entries, table.entries);

    // Nothing was stored under index 9. The reset to the identity may therefore happen only once a
    // stored text has been found.
    TuningTable missing (&state, 9);
    missing.name = "Kept";
    missing.entries[3] = { 3, 4, 0 };
    missing.restore();
    EXPECT_EQ (missing.name, "Kept") << "no key: nothing changes";
    EXPECT_EQ (missing.entries[3].target_note, 4);

    juce::XmlElement patch ("Patch");
    table.store (patch);
    // The patch attribute carries the notes without the name.
    EXPECT_EQ (patch.getStringAttribute ("tuning"), "60:61:128;");
}

TEST_F (TuningTableTest, DumpBytes)
{
    TuningTable table;
    table.name = "Equal";

    auto const equal = table.create_dump (0);
    ASSERT_EQ (equal.size(), (size_t) TuningTable::dump_size);
    // The sixth byte is the program plus one, so program 0 is sent as 1.
    EXPECT_EQ (Bytes (equal.begin(), equal.begin() + 6), (Bytes { 0xf0, 0x7e, 0x00, 0x08, 0x01, 0x01 }));
    EXPECT_EQ (Bytes (equal.begin() + 6, equal.begin() + 22), Bytes ({ 'E', 'q', 'u', 'a', 'l', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' }));

    for (int n = 0; n < 128; ++n)
    {
        SCOPED_TRACE (n);
        // Three bytes per note start at byte 22: the target, then the fine value in two 7-bit
        // parts. The last triple ends at byte 405.
        EXPECT_EQ (Bytes (equal.begin() + 22 + 3 * n, equal.begin() + 25 + 3 * n), (Bytes { (juce::uint8) n, 0, 0 }));
    }

    EXPECT_EQ (equal[406], 0);
    EXPECT_EQ (equal[407], 0xf7);
    EXPECT_EQ (table.create_dump (3)[5], 4);
    EXPECT_EQ (table.create_dump (126)[5], 127);
    EXPECT_TRUE (table.create_dump (127).empty()) << "program byte 128 is not a data byte";
    EXPECT_TRUE (table.create_dump (-2).empty());
    // Adding one to the largest int would overflow, so the range has to be checked before the
    // addition.
    EXPECT_TRUE (table.create_dump (std::numeric_limits<int>::max()).empty());

    // Fine values keep their top seven bits and their lowest bit as 64.
    table.entries[10] = { 10, 12, 129 };
    table.entries[11] = { 11, 11, 254 };
    auto const fine = table.create_dump (0);
    // Note 10 starts at 22 + 3 * 10 = 52. 129 splits into 129 >> 1 = 64 and a set low bit, sent as
    // 64; 254 gives 127 and 0.
    EXPECT_EQ (Bytes (fine.begin() + 22 + 30, fine.begin() + 22 + 36), (Bytes { 12, 64, 64, 11, 127, 0 }));

    struct Case { char const* what; juce::String name; Bytes field; };
    // The field is always 16 bytes, cut or padded with spaces. Bytes (16, ' ') needs its
    // parentheses, since braces would make a vector of two bytes.
    Case const names[] = {
        { "cut to 16", "A name of twenty ch", Bytes ({ 'A', ' ', 'n', 'a', 'm', 'e', ' ', 'o', 'f', ' ', 't', 'w', 'e', 'n', 't', 'y' }) },
        { "empty", "", Bytes (16, ' ') },
        { "outside ASCII", juce::String::fromUTF8 ("Caf\xc3\xa9"), Bytes ({ 'C', 'a', 'f', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' }) },
    };

    for (auto const& c : names)
    {
        SCOPED_TRACE (c.what);
        table.name = c.name;
        auto const dump = table.create_dump (0);
        ASSERT_EQ (dump.size(), (size_t) TuningTable::dump_size);
        EXPECT_EQ (Bytes (dump.begin() + 6, dump.begin() + 22), c.field);
    }

    // Whatever a stored text held, nothing between F0 and F7 reaches 0x80.
    table.entries[0] = { 0, 300, 999 };
    table.entries[1] = { 1, -5, -1 };
    auto const wild = table.create_dump (100);
    EXPECT_TRUE (std::all_of (wild.begin() + 1, wild.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));
    // Targets are clamped, but fine values are masked: 999 >> 1 = 499, whose low seven bits are
    // 115, and its odd bit gives 64. Likewise -1 becomes 127 and 64.
    EXPECT_EQ (Bytes (wild.begin() + 22, wild.begin() + 28), (Bytes { 127, 115, 64, 0, 127, 64 }));
}

} // namespace
