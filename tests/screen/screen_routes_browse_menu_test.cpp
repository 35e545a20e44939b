// The route table of the Browse page's menu (the organiser's Init all; Category and Genre) and of
// the randomise panel's modes (Rel up and down, Preset), driven as a musician drives them. The
// Init all row reads every slot file back; the randomise rows check what each mode does to each
// dial it moves, against the dials before (the app draws from KF_RANDOM_SEED, so a run is the
// same every time).
//
// Threads: the test's thread only.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenPatchFiles.h"
#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
namespace steps = kf_screen::library_steps;
namespace files = kf_screen::patch_files;
using files::Patch_Facts;

//==============================================================================
// Browse's menu

Patch_Facts const init_patch { "Init Patch", files::default_cutoff, files::default_res };

// The organiser's cells, slot n's name (counted from 1).
juce::String org_name (Layout const& l, int n)
{
    return Fixture::cell_of (l, "Org", n).text.fromFirstOccurrenceOf (": ", false, false);
}

bool every_org_name_is (Layout const& l, juce::String const& name)
{
    for (int n = 1; n <= files::bank_slots; ++n)
        if (org_name (l, n) != name)
            return false;

    return true;
}

void organiser_shown (Fixture& f)
{
    f.press ("Organise");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! Fixture::cell_of (l, "Org", files::bank_slots).bounds.isEmpty(); }))
        << "the organiser shows";
}

// Init all from the organiser's menu: after the question, every slot holds the initial patch,
// in the organiser, in its file and after a restart; slot 1, which held a stored Res, as well.
Route init_all_row()
{
    return steps::Row()
        .name ("Browse / Organiser menu / Init all / Continue").page ("Browse")
        .setup ([] (Fixture& f) {
            route_steps::stored_res (f);
            ASSERT_EQ (files::slot_patch (f, 1).res, 5) << "slot 1's file holds the stored Res";
        })
        .act ([] (Fixture& f) {
            ASSERT_NO_FATAL_FAILURE (organiser_shown (f));
            f.session.click (Fixture::cell_of (f.last, "Org", 3).centre(), 3);
            f.pick ({ "Init all" });
            ASSERT_NO_FATAL_FAILURE (steps::answer_question (f, "Initialise All Patches", "Continuing will initialise all patches on Reruzov",
                                                             "route_browse_init_all_asks", "Continue"));
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr && every_org_name_is (l, init_patch.name); }))
                << "the organiser names every slot " << init_patch.name << "; slot 1 reads " << org_name (f.last, 1);
        })
        .check ([] (Fixture& f, Layout const&) {
            EXPECT_EQ (Fixture::cell_of (f.last, "Presets", 7).text, "7: " + init_patch.name) << "the results show it";
            EXPECT_EQ (steps::res_shown (f.last), "0") << "the editor holds slot 1's initial patch";

            for (auto const& [n, facts] : files::bank_on_disk (f))
            {
                SCOPED_TRACE ("slot " + std::to_string (n));
                EXPECT_EQ (facts, init_patch);
            }
        })
        .stores (Stores::something)
        .check_after_restart ([] (Fixture& f, Layout const&) {
            ASSERT_NO_FATAL_FAILURE (organiser_shown (f));
            EXPECT_TRUE (every_org_name_is (f.last, init_patch.name)) << "slot 1 reads " << org_name (f.last, 1);
            EXPECT_EQ (steps::res_shown (f.last), "0");
            EXPECT_EQ (files::slot_patch (f, 1), init_patch);
        })
        .may_change ([] {
            auto paths = kf_screen::every_slot_path();
            paths.push_back (".config/Knobforge-Reruzov/Knobforge-Reruzov.properties");
            return paths;
        }())
        .before (steps::full);
}

std::vector<Route> browse_menu_rows()
{
    juce::String const no_lists = "the Reruzov's browser keeps no category or genre lists of its own (its database has no custom "
                                  "fields): a patch's Category and Genre are the synth page's own combos, so the result and "
                                  "organiser menus offer neither";
    return {
        init_all_row(),
        steps::Row().name ("Browse / Result menu / Category").page ("Browse").left_out (no_lists),
        steps::Row().name ("Browse / Result menu / Genre").page ("Browse").left_out (no_lists),
    };
}

//==============================================================================
// The randomise panel's modes

// Every dial of the synth page that shows a number, by its section, name and place.
using Dials = std::map<juce::String, double>;

juce::String key_of (Layout const& l, Item const& dial)
{
    auto const chain = l.ancestors (dial);
    return (chain.empty() ? juce::String() : chain.front().name) + "/" + dial.name + "@" + dial.bounds.getPosition().toString();
}

Dials synth_numbers (Layout const& l)
{
    Dials numbers;
    auto const* page = l.find ([] (Item const& i) { return i.kind.contains ("SynthMain"); });

    if (page == nullptr)
        return numbers;

    for (auto const& i : l.descendants (*page))
        if (i.kind.contains ("MySlider") && i.text.trim().containsOnly ("-0123456789."))
            numbers[key_of (l, i)] = i.text.getDoubleValue();

    return numbers;
}

// The dials of after that show another number than in before, as (was, now).
std::map<juce::String, std::pair<double, double>> moves (Dials const& before, Dials const& after)
{
    std::map<juce::String, std::pair<double, double>> moved;

    for (auto const& [where, was] : before)
        if (auto const now = after.find (where); now != after.end() && now->second != was)
            moved[where] = { was, now->second };

    return moved;
}

void choose (Fixture& f, juce::String const& combo, juce::String const& entry)
{
    if (steps::combo_text (f.session.settled(), combo) != entry)
        EXPECT_EQ (steps::pick_other (f, combo, entry), entry);
}

void clip_on (Fixture& f)
{
    auto const clip = [] (Layout const& l) { return l.with_text_within ("Clip", "ToggleButton", "RandControls"); };
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return clip (l) != nullptr; })) << "the randomise panel's Clip";

    if (! clip (f.last)->has_flag ("on"))
        f.session.click (clip (f.last)->centre());

    ASSERT_TRUE (f.wait ([&] (Layout const& l) { auto const* c = clip (l); return c != nullptr && c->has_flag ("on"); }));
}

// Rel with a direction and Clip on: every dial it moves goes that way, by no more than the
// panel's maximum movement (5 % of a range of at most 128 steps: 6).
Route rel_row (juce::String const& direction, int sign)
{
    auto const before = steps::kept<Dials>();
    return steps::Row()
        .name ("Rand Morph / Rand mode Rel, direction " + direction + ", Clip / Rand").page ("Rand Morph")
        .setup ([direction] (Fixture& f) {
            choose (f, "rand_type", "Rel");
            choose (f, "dir", direction);
            clip_on (f);
        })
        .act ([before] (Fixture& f) {
            *before = synth_numbers (f.session.settled());
            ASSERT_GT (before->size(), 20u) << "the synth page's dials were read";
            f.press ("Rand");
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { return moves (*before, synth_numbers (l)).size() > 3; }))
                << "dials moved: " << moves (*before, synth_numbers (f.last)).size();
        })
        .check ([before, sign] (Fixture& f, Layout const&) {
            for (auto const& [where, move] : moves (*before, synth_numbers (f.last)))
            {
                SCOPED_TRACE ((where + ": " + juce::String (move.first) + " -> " + juce::String (move.second)).toStdString());
                EXPECT_GT ((move.second - move.first) * sign, 0.0) << "moved the other way";
                EXPECT_LE (std::abs (move.second - move.first), 6.0) << "moved further than 5 % of its range";
            }
        })
        .may_change ({ ".config/Knobforge-Reruzov/Knobforge-Reruzov.properties" })
        .before (steps::full);
}

// Preset between slots 1 and 2 (the panel's first two): slot 2 holds the Filter's Cutoff 10 lower
// and its Res 10 higher than slot 1, which is in the editor. Each of the two lands between the
// slots' values, and no other dial moves, since the slots agree on every other value.
Route preset_row()
{
    auto const before = steps::kept<Dials>();
    return steps::Row()
        .name ("Rand Morph / Rand mode Preset, slots 1 and 2 / Rand").page ("Rand Morph")
        .setup ([] (Fixture& f) {
            steps::pick_slot (f, 2);
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 2); }));
            route_steps::key_on_dial (f, "Filter", "Cutoff", "Down", 10);
            route_steps::key_on_dial (f, "Filter", "Res", "Up", 10);
            steps::bar_click (f, "Store");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! steps::filter_marked (l); }));
            ASSERT_EQ (files::slot_patch (f, 2), (Patch_Facts { "Init P2", files::default_cutoff - 10, 10 }));
            steps::bar_click (f, "-");
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return steps::list_on (l, 1) && steps::res_shown (l) == "0"; }));
            choose (f, "rand_type", "Preset");
        })
        .act ([before] (Fixture& f) {
            *before = synth_numbers (f.session.settled());
            ASSERT_GT (before->size(), 20u) << "the synth page's dials were read";
            f.press ("Rand");
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { return ! moves (*before, synth_numbers (l)).empty(); })) << "a dial moved";
        })
        .check ([before] (Fixture& f, Layout const&) {
            auto const cutoff = key_of (f.last, route_steps::dial_item (f.last, "Filter", "Cutoff"));
            auto const res = key_of (f.last, route_steps::dial_item (f.last, "Filter", "Res"));

            for (auto const& [where, move] : moves (*before, synth_numbers (f.last)))
            {
                SCOPED_TRACE ((where + ": " + juce::String (move.first) + " -> " + juce::String (move.second)).toStdString());
                if (where == cutoff)
                    EXPECT_TRUE (move.second >= files::default_cutoff - 10 && move.second <= files::default_cutoff);
                else if (where == res)
                    EXPECT_TRUE (move.second >= 0 && move.second <= 10);
                else
                    ADD_FAILURE() << "a dial on which the two slots agree moved";
            }
        })
        .may_change ({ ".config/Knobforge-Reruzov/Knobforge-Reruzov.properties" })
        .before (steps::full);
}

std::vector<Route> rand_rows()
{
    return { rel_row ("Up", 1), rel_row ("Down", -1), preset_row() };
}

std::vector<Route> rows()
{
    auto all = browse_menu_rows();
    auto const rand = rand_rows();
    all.insert (all.end(), rand.begin(), rand.end());
    return all;
}

} // namespace

namespace kf_screen
{
KF_ROUTE_TABLE (BrowseMenu, rows());
}
