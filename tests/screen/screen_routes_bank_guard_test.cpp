// The route table's file guard on its own, without a session: which slots it reports as changed
// behind a row's back, and which of a row's patterns it refuses as too wide.

#include "screen/ScreenRoutes.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Bank;
using kf_screen::Files;
using kf_screen::Texts;
using kf_screen::slot_path;

// A bank of four slots, each named "Init P<n>" with a Cutoff of its own.
Bank four_slots()
{
    Bank bank;

    // Slot numbers count from 1 while Patch@index counts from 0, so slot 3 holds index "2". Its
    // Cutoff is 20 + 3 = 23, the old value that the expected report below quotes.
    for (int n = 1; n <= 4; ++n)
        bank.slots[slot_path (n)] = { { "Patch@index", juce::String (n - 1) }, { "Patch@name", "Init P" + juce::String (n) },
                                      { "Patch/Parameters@Filter_Cutoff", juce::String (20 + n) } };

    return bank;
}

// Each case changes a copy of the same bank and compares the reported lines with the expected
// ones. A slot the case names may change without a report; naming slot 1 does not excuse a change
// in slot 3.
TEST (RouteBankGuard, ReportsEverySlotChangedThatTheRowDoesNotName)
{
    struct Case
    {
        char const* what;
        std::function<void (Bank&)> change;
        Texts named;
        juce::StringArray expected;   // the start of each line reported
    };

    auto const slot_3 = slot_path (3);
    // A value on one side only is reported with "(none)" for the other. Slot 5 gets empty content,
    // so a new file is reported even when it holds no values.
    std::vector<Case> const cases {
        { "nothing changed", [] (Bank&) {}, {}, {} },
        { "a value of slot 3, unnamed", [=] (Bank& b) { b.slots[slot_3]["Patch/Parameters@Filter_Cutoff"] = "99"; }, {},
          { slot_3 + " holds another patch:\n    Patch/Parameters@Filter_Cutoff: \"23\" -> \"99\"" } },
        { "a value of slot 3, named", [=] (Bank& b) { b.slots[slot_3]["Patch/Parameters@Filter_Cutoff"] = "99"; }, { slot_3 }, {} },
        { "a value added to slot 3, another slot named", [=] (Bank& b) { b.slots[slot_3]["Patch/Parameters@Filter_Res"] = "5"; },
          { slot_path (1) }, { slot_3 + " holds another patch:\n    Patch/Parameters@Filter_Res: \"(none)\" -> \"5\"" } },
        { "slot 3's file gone", [=] (Bank& b) { b.slots.erase (slot_3); }, {}, { slot_3 + " went" } },
        { "slot 5's file new", [] (Bank& b) { b.slots[slot_path (5)] = {}; }, {}, { slot_path (5) + " appeared" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto const before = four_slots();
        auto after = before;
        c.change (after);
        // The whole list is compared, so a surplus line fails the case just as a lacking one does.
        EXPECT_EQ (kf_screen::bank_differences (before, after, c.named), c.expected);
    }
}

TEST (RouteBankGuard, SlotChangesAndCopiesReadByContent)
{
    auto const before = four_slots();
    auto after = before;
    after.slots[slot_path (2)]["Patch@name"] = "Dusk";
    after.slots[slot_path (2)].erase ("Patch/Parameters@Filter_Cutoff");
    after.slots[slot_path (4)] = before.slots.at (slot_path (1));
    // Slot 4 keeps its own index, 4 - 1 = 3, beside slot 1's name and Cutoff. The copy check below
    // must therefore accept an index that differs from slot 1's "0".
    after.slots[slot_path (4)]["Patch@index"] = "3";

    // Just the differing values come back, each with its new content, and an erased one reads
    // "(none)"; the unchanged index is absent.
    EXPECT_EQ (kf_screen::slot_changes (before, after, 2),
               (kf_screen::Slot_Content { { "Patch@name", "Dusk" }, { "Patch/Parameters@Filter_Cutoff", "(none)" } }));
    EXPECT_TRUE (kf_screen::slot_changes (before, after, 3).empty());
    kf_screen::expect_slot_holds (after, 4, before, 1);
}

TEST (RouteBankGuard, RefusesAWildcardOverASlotTheFavouritesTheSessionsOrTheSettings)
{
    Files const files { { slot_path (1), 1 },
                        { slot_path (2), 2 },
                        { juce::String (kf_screen::slot_folder_path) + "/Patch_3_temp1a2b.xml", 3 },
                        { kf_screen::favourites_path, 4 },
                        { kf_screen::sessions_path, 5 },
                        { kf_screen::settings_path, 6 },
                        { "Documents/savedfolder/1 - Init P1.xml", 7 } };

    struct Case
    {
        char const* pattern;
        int refused;   // how many of the files above it is refused over
    };

    // "*.xml" is refused over four files: slots 1 and 2, the favourites and the sessions. The
    // temporary file and the one in savedfolder fit it too but do not count, which is why
    // "*Patch_*.xml" gives 2 and "*temp*" gives 0.
    for (auto const& c : { Case { "*.xml", 4 }, Case { "*Patch_*.xml", 2 }, Case { "*/patches/Patch_0.xml", 1 },
                           Case { "*favourites.xml", 1 }, Case { "*sessions.xml", 1 }, Case { "*.properties", 1 },
                           Case { "Documents/savedfolder/*", 0 }, Case { "*temp*", 0 } })
    {
        SCOPED_TRACE (c.pattern);
        auto const refused = kf_screen::wildcards_over_watched_files ({ c.pattern }, files);
        EXPECT_EQ (refused.size(), c.refused) << refused.joinIntoString ("\n");
    }

    // The same watched files pass when a row gives their full paths, since only patterns with a
    // wildcard are refused.
    EXPECT_TRUE (kf_screen::wildcards_over_watched_files ({ slot_path (1), kf_screen::settings_path }, files).isEmpty())
        << "files named by their paths";
}

} // namespace
