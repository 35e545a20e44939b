// The user's control pages and snapshots: their "layout_" settings texts read and written, the
// names shown and stored, page copies, and a snapshot recalled onto the emulated device.

#include "kel_audio_app/AppState.h"
#include "kel_midi/patches/UserLayout.h"
#include "support/device/ReruzovOnDevice.h"

namespace
{

using kel_midi::UserLayout;
using Cell = std::tuple<int, int, int, int>;

// Flattens the cells into tuples in the order param, display_type, min, max, so that a whole grid
// can be compared in one expectation.
std::vector<Cell> cells_of (UserLayout::Page const& page)
{
    std::vector<Cell> cells;

    for (auto const& c : page.cells)
        cells.emplace_back (c.param, c.display_type, c.min, c.max);

    return cells;
}

class UserLayoutTest : public ::testing::Test
{
protected:
    kel_audio_app::AppState state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };
    UserLayout layout { state, 6 };

    // The fallback text tells a key that was never stored, or was removed, from one stored with an
    // empty value.
    juce::String setting (juce::String const& key) const { return state.get_setting (key, juce::String ("<none>")); }
};

TEST_F (UserLayoutTest, WithoutSettingsEveryPageIsEmptyAndNamedByNumber)
{
    layout.init (12, 8);
    ASSERT_EQ (layout.pages.size(), 6u);
    EXPECT_EQ (layout.get_max_columns(), 12);
    EXPECT_EQ (layout.get_max_rows(), 8);

    for (int p = 0; p < 6; ++p)
    {
        auto const& page = layout.pages[(size_t) p];
        EXPECT_EQ (page.name, "Page " + juce::String (p + 1));
        EXPECT_EQ (page.columns, 6);
        EXPECT_EQ (page.rows, 5);
        // The default grid stays 6 by 5, hence 30 cells, although init allows up to 12 by 8. A
        // param of -1 marks an empty cell, and 0 to 127 is the range a cell has unless its text
        // gives another.
        EXPECT_EQ (cells_of (page), std::vector<Cell> (30, { -1, 0, 0, 127 }));
        ASSERT_EQ (page.snapshots.size(), 6u);
        EXPECT_EQ (page.snapshots[5]->name, "Snapshot 6");
        EXPECT_TRUE (page.snapshots[5]->values.empty());
    }

    // A second init rebuilds the pages instead of adding six more.
    layout.init (12, 8);
    EXPECT_EQ (layout.pages.size(), 6u);
}

TEST_F (UserLayoutTest, PageTextsAreReadAsTheGridAndItsCells)
{
    struct Case
    {
        char const* text;
        int columns, rows;
        std::vector<Cell> first;    // the cells the text gives; the rest of the grid is empty
    };

    // The first two numbers count as the grid only if both fit the limits given to init and more
    // text follows. So "6,5" is two cells, "13,4,-1" has too many columns and "2,9,5" too many
    // rows; all three fall back to 6 by 5 with every number read as a cell. Within a cell, an
    // incomplete "17:2" keeps only its param, "x" and a number too large for an int become param
    // 0, and 10.7 is cut to 10.
    Case const cases[] = {
        { "6,5", 6, 5, { { 6, 0, 0, 127 }, { 5, 0, 0, 127 } } },
        { "13,4,-1", 6, 5, { { 13, 0, 0, 127 }, { 4, 0, 0, 127 }, { -1, 0, 0, 127 } } },
        { "3,2,17:2:0:100,17:2,x,-1,8:1:10.7:90", 3, 2,
          { { 17, 2, 0, 100 }, { 17, 0, 0, 127 }, { 0, 0, 0, 127 }, { -1, 0, 0, 127 }, { 8, 1, 10, 90 } } },
        { "2,9,5", 6, 5, { { 2, 0, 0, 127 }, { 9, 0, 0, 127 }, { 5, 0, 0, 127 } } },
        { "12,8,99999999999", 12, 8, { { 0, 0, 0, 127 } } },
        // A range at the int's ends is held within the cells' bound.
        { "3,2,8:1:-2147483648:2147483647,9:0:2147483647:0", 3, 2,
          { { 8, 1, -kel_midi::UserLayout::cell_value_limit, kel_midi::UserLayout::cell_value_limit },
            { 9, 0, kel_midi::UserLayout::cell_value_limit, 0 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text);
        state.set_setting ("layout_0", c.text);
        // Each init reads the setting anew, so nothing of the previous case's page is left over.
        layout.init (12, 8);
        auto const& page = layout.pages[0];
        EXPECT_EQ (page.columns, c.columns);
        EXPECT_EQ (page.rows, c.rows);

        auto expected = c.first;
        // For the 12 by 8 case this makes 96 cells: the one given and 95 empty ones.
        expected.resize ((size_t) (c.columns * c.rows), { -1, 0, 0, 127 });
        EXPECT_EQ (cells_of (page), expected) << "a short page is padded to its whole grid";
    }
}

TEST_F (UserLayoutTest, PageTextIsWrittenWithTheGridAndEveryCell)
{
    layout.init (12, 8);
    auto& page = layout.pages[2];
    page.columns = 2;
    page.rows = 2;
    // Three cells for a grid of four: the missing one is written as -1 as well. An empty cell
    // needs no type or range in the text, since reading -1 brings the defaults back.
    page.cells = { { 17, 2, 0, 100 }, {}, { 3, 0, 5, 64 } };
    layout.store_page (2);
    EXPECT_EQ (setting ("layout_2"), "2,2,17:2:0:100,-1,3:0:5:64,-1");

    layout.init (12, 8);
    EXPECT_EQ (cells_of (layout.pages[2]), (std::vector<Cell> { { 17, 2, 0, 100 }, { -1, 0, 0, 127 }, { 3, 0, 5, 64 },
                                                                { -1, 0, 0, 127 } }));
}

// A page left as it is (Edit entered and left) writes nothing; a page that was stored is written
// again once it differs, also when it is emptied.
TEST_F (UserLayoutTest, APageIsWrittenOnlyWhenItDiffersFromItsSetting)
{
    layout.init (12, 8);
    auto const empty = "6,5" + juce::String::repeatedString (",-1", 30);
    auto& page = layout.pages[0];
    struct Case
    {
        char const* what;
        std::vector<kel_midi::UserLayout::LayoutEntry> cells;
        juce::String stored;
    };

    // The cases build on each other and must run in this order. The same 30 empty cells write
    // nothing at first, when no setting exists, but are written out in the last case, because the
    // second one has stored a text they differ from.
    for (auto const& c : { Case { "never stored, its grid left empty", std::vector<kel_midi::UserLayout::LayoutEntry> (30), "<none>" },
                           Case { "a cell assigned", { { 17, 2, 0, 100 } }, "6,5,17:2:0:100" + juce::String::repeatedString (",-1", 29) },
                           Case { "emptied again", std::vector<kel_midi::UserLayout::LayoutEntry> (30), empty } })
    {
        SCOPED_TRACE (c.what);
        page.cells = c.cells;
        layout.store_page (0);
        EXPECT_EQ (setting ("layout_0"), c.stored);
    }
}

TEST_F (UserLayoutTest, NamesAreShownBracketedWhenEmptyAndStoredPlain)
{
    state.set_setting ("layout_names", "Drums,Bass");
    state.set_setting ("layout_0", "2,2,5,-1,-1,-1");
    layout.init (12, 8);

    // Brackets go by content, not by name: page 0 has a cell assigned by its setting, while "Bass"
    // has a stored name but an empty grid. With false the call only returns the names to show.
    EXPECT_EQ (layout.set_names (UserLayout::Names::pages, false),
               juce::StringArray ({ "Drums", "[Bass]", "[Page 3]", "[Page 4]", "[Page 5]", "[Page 6]" }));
    EXPECT_EQ (setting ("layout_names"), "Drums,Bass") << "nothing stored";

    // The comma separates the names in the setting, so one inside a name is stored as an
    // underscore. Kept as it is, "Bass, low" would read back as two names and shift all those
    // after it.
    layout.pages[1].name = "Bass, low";
    layout.set_names (UserLayout::Names::pages, true);
    EXPECT_EQ (setting ("layout_names"), "Drums,Bass_ low,Page 3,Page 4,Page 5,Page 6");

    // Snapshot names are those of the current page, so this has to be set first; it also gives the
    // key its ending, _1. One value is enough to lose the brackets, whereas renaming a snapshot to
    // "Verse" is not.
    layout.current_page = 1;
    layout.pages[1].snapshots[0]->values[":4"] = 1;
    layout.pages[1].snapshots[2]->name = "Verse";
    EXPECT_EQ (layout.set_names (UserLayout::Names::snapshots, true),
               juce::StringArray ({ "Snapshot 1", "[Snapshot 2]", "[Verse]", "[Snapshot 4]", "[Snapshot 5]", "[Snapshot 6]" }));
    EXPECT_EQ (setting ("layout_snapshot_names_1"), "Snapshot 1,Snapshot 2,Verse,Snapshot 4,Snapshot 5,Snapshot 6");

    // Read back: the stored names, with the comma gone.
    layout.init (12, 8);
    EXPECT_EQ (layout.pages[1].name, "Bass_ low");
    EXPECT_EQ (layout.pages[1].snapshots[2]->name, "Verse");
}

TEST_F (UserLayoutTest, SnapshotTextsReadAndWriteInKeyOrder)
{
    // Of two entries for the same key the later wins, so :5 ends at 70. "9:3" has no prefix and is
    // read as ":9", "other:7" keeps its own, and "bad" and "1:2:3:4" are dropped for having the
    // wrong number of parts.
    state.set_setting ("layout_snapshot_0_0", ":5:64,:5:70,bad,other:7:1,9:3,1:2:3:4");
    state.set_setting ("layout_snapshot_0_2", ":2:1");
    layout.init (12, 8);

    auto const& values = layout.pages[0].snapshots[0]->values;
    EXPECT_EQ (values, (std::map<juce::String, int> { { ":5", 70 }, { ":9", 3 }, { "other:7", 1 } }));

    auto& snapshots = layout.pages[0].snapshots;
    snapshots[1]->values = { { ":2", 5 }, { ":10", -3 } };
    // This snapshot was loaded with a value from its setting. If the key stayed behind, the next
    // init would bring that value back.
    snapshots[2]->values.clear();
    layout.store_snapshots();
    EXPECT_EQ (setting ("layout_snapshot_0_0"), ":5:70,:9:3,other:7:1");
    EXPECT_EQ (setting ("layout_snapshot_0_1"), ":10:-3,:2:5") << "keys in text order";
    EXPECT_EQ (setting ("layout_snapshot_0_2"), "<none>") << "an empty snapshot's key is removed";
}

TEST_F (UserLayoutTest, PageCopiesOwnTheirSnapshots)
{
    layout.init (12, 8);
    // Snapshots are reached through pointers, so a page copied member by member could share them.
    // Both ways of copying are covered, construction here and assignment on the next line; an edit
    // to page 3 must show in neither source.
    auto paste = layout.pages[0];
    layout.pages[3] = paste;
    layout.pages[3].snapshots[0]->values[":1"] = 9;
    EXPECT_TRUE (layout.pages[0].snapshots[0]->values.empty());
    EXPECT_TRUE (paste.snapshots[0]->values.empty());
    EXPECT_EQ (layout.pages[3].snapshots.size(), 6u);
}

//==============================================================================
class UserLayoutOnDeviceTest : public kf_test::ReruzovOnDeviceTest
{
};

TEST_F (UserLayoutOnDeviceTest, SnapshotRecallSetsAndSendsThePagesParameters)
{
    start_and_fetch (Mode::reruzov);
    auto& layout = dynamic_cast<kel_audio_app::AudioApp_Base*> (m_processor->get_app())->get_user_layout();
    layout.init (12, 8);
    ASSERT_EQ (layout.pages.size(), 6u);

    auto* cutoff_2 = m_params->get_param_ ("/s2/filter/cutoff");
    auto* attack_1 = m_params->get_param_ ("/s1/env2/attack");
    auto* resonance = m_params->get_param_ ("/s1/filter/res");
    layout.current_page = 1;
    auto& page = layout.pages[1];
    // The null entry stands for a cell without a parameter, which the recall has to pass over.
    page.params = { cutoff_2, nullptr, attack_1, resonance };
    auto& values = page.snapshots[3]->values;
    values[":" + juce::String (cutoff_2->index)] = 99;
    values[":" + juce::String (attack_1->index)] = 7;
    values["x:" + juce::String (resonance->index)] = 50;      // not this application's key
    auto const resonance_before = value ("/s1/filter/res");

    // The page has snapshots 0 to 5, so these are the nearest numbers outside on either side.
    layout.load_snapshot (6);
    layout.load_snapshot (-1);
    settle();
    EXPECT_TRUE (device_got().empty()) << "no such snapshot";

    layout.load_snapshot (3);
    settle();
    kf_test::pump_pending();

    // In key order: the attack's index sorts before the cutoff's when its text does.
    auto const attack_bytes = std::vector<Bytes> { { 0xb0, 99, 0 }, { 0xb0, 98, 1 }, { 0xb0, 6, 7 } };
    auto const cutoff_bytes = std::vector<Bytes> { { 0xb1, 74, 99 } };
    // The snapshot's map sorts its keys as text, where 10 comes before 9, so the indices are
    // compared as strings too. Both keys share the ":" prefix, which therefore does not affect the
    // order.
    auto expected = juce::String (attack_1->index) < juce::String (cutoff_2->index) ? attack_bytes : cutoff_bytes;
    // This has to be chosen before the insert below, after which expected holds both messages and
    // equals neither.
    auto const& second = expected == attack_bytes ? cutoff_bytes : attack_bytes;
    expected.insert (expected.end(), second.begin(), second.end());
    EXPECT_EQ (device_got(), expected);
    EXPECT_EQ (value ("/s2/filter/cutoff"), 99);
    EXPECT_EQ (value ("/s1/env2/attack"), 7);
    EXPECT_EQ (value ("/s1/filter/res"), resonance_before);
}

} // namespace
