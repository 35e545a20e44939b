// The route table of a synth control's right-click mapping: Map to custom, Map to global XY and
// Unmap on Synth 1's Filter Res (its MIDI Learn: screen_routes_control_surface_test.cpp), and the
// SHIFT-click on the sub-panel's "XY Perf" that switches its pads between the patch's set and the
// global one. Each is checked where the
// mapping shows (the sub-panel's control bank and pad), in the settings that keep it, after a
// restart.

#include "screen/ScreenLibrarySteps.h"
#include "screen/ScreenMappingSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using namespace kf_screen::mapping_steps;
namespace steps = kf_screen::library_steps;

// The Filter's dial's right-click menu on Synth 1, then the path through it.
void dial_menu (Fixture& f, juce::String const& name, juce::StringArray const& path)
{
    f.session.click (dial_item (f.session.settled(), "Filter", name).centre(), 3);
    f.pick (path);
}

void res_menu (Fixture& f, Texts const& path)
{
    juce::StringArray steps;

    for (auto const& step : path)
        steps.add (step);

    dial_menu (f, "Res", steps);
}

// The sub-panel's "XY Perf" item, a copy.
Item xy_perf (Layout const& l)
{
    auto const* item = l.with_text_within ("XY Perf", "Button", "Selector");
    EXPECT_NE (item, nullptr) << "no XY Perf in the bar";
    return item != nullptr ? *item : Item {};
}

// The sub-panel shows the pads and the control bank ("Full", then "XY Perf"); SHIFT held: the
// other set of pads.
void show_xy_perf (Fixture& f, bool shift = false)
{
    f.last = f.session.settled();

    if (f.last.with_text_within ("XY Perf", "Button", "Selector") == nullptr)
        steps::full (f);

    if (shift)
        click_holding (f, xy_perf (f.session.settled()).centre(), { "Shift_L" });
    else
        f.session.click (xy_perf (f.session.settled()).centre());

    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("XYPad") != nullptr && l.of_kind ("PerformControls") != nullptr; }))
        << "the sub-panel shows the pads and the control bank";
}

// The texts of the control bank's captions.
juce::StringArray bank_captions (Layout const& l)
{
    juce::StringArray texts;

    if (auto const* bank = l.of_kind ("PerformControls"))
        for (auto const& i : l.descendants (*bank))
            if (i.kind.contains ("Label") && i.text.isNotEmpty())
                texts.add (i.text);

    return texts;
}

bool bank_names_res (Fixture& f, bool named)
{
    return f.wait ([named] (Layout const& l) { return bank_captions (l).contains (res) == named; });
}

// The slots of the control bank the settings keep ("perform_controls").
juce::StringArray kept_bank_slots (Fixture& f)
{
    return mapped_slots (stored_attributes (f, "perform_controls", { "Perform", "Controls" }));
}

Route synth_row (juce::String const& name, std::function<void (Fixture&)> act, std::function<void (Fixture&, Layout const&)> check)
{
    return make ("Synth 1 / Filter / Res right-click / " + name, "Synth 1", std::move (act), std::move (check));
}

// A row the settings file alone keeps, checked after a restart by after_restart.
Route kept_in_settings (Route r, std::function<void (Fixture&)> after_restart)
{
    r.stores = Stores::something;
    r.may_change = settings_file;
    r.check_after_restart = [after_restart] (Fixture& f, Layout const&) { after_restart (f); };
    return r;
}

// Where a mapping shows: the control bank names Res in slot 1, or the global set's first pad plays
// it across (the sub-panel's pads SHIFT-switched to the global set, then back).
void custom_1_shows (Fixture& f, bool mapped)
{
    show_xy_perf (f);
    EXPECT_TRUE (bank_names_res (f, mapped)) << "the control bank's captions: " << bank_captions (f.last).joinIntoString (", ");
    EXPECT_EQ (kept_bank_slots (f), mapped ? juce::StringArray ("id_0") : juce::StringArray()) << stored (f, "perform_controls");
}

void global_1x_shows (Fixture& f, bool mapped)
{
    show_xy_perf (f, true);
    EXPECT_TRUE (pad_reads (f, axes (mapped ? res : none, none))) << "the global set's first pad: " << pad_title (f.last);
    EXPECT_EQ (mapped_slots (global_xy (f)), mapped ? juce::StringArray ("id_0") : juce::StringArray()) << stored (f, "xy_global");
    show_xy_perf (f, true);
    EXPECT_TRUE (pad_reads (f, axes (none, none))) << "the patch's own set keeps nothing: " << pad_title (f.last);
}

void map_rows (std::vector<Route>& rows)
{
    struct Case
    {
        juce::String target;            // "custom 1", "global XY 1-X"
        Texts map, unmap;               // the menu's paths
        std::function<void (Fixture&, bool)> shows;
    };

    Case const cases[] {
        { "custom 1", { "Map to custom", "Map to custom 1: <Empty>" }, { "Unmap", "Unmap from custom 1" }, custom_1_shows },
        { "global XY 1-X", { "Map to global XY", "Map to global XY 1-X: <Empty>" }, { "Unmap", "Unmap from global XY 1-X" }, global_1x_shows },
    };

    for (auto const& c : cases)
    {
        auto mapped = synth_row ("Map to " + c.target, [=] (Fixture& f) { res_menu (f, c.map); },
                                 [=] (Fixture& f, Layout const&) {
                                     c.shows (f, true);
                                     EXPECT_FALSE (f.store_is_red()) << "a mapping the settings keep is no change of the patch";
                                 });
        rows.push_back (kept_in_settings (mapped, [=] (Fixture& f) { c.shows (f, true); }));

        auto unmapped = synth_row ("Unmap from " + c.target, [=] (Fixture& f) { res_menu (f, c.unmap); },
                                   [=] (Fixture& f, Layout const&) { c.shows (f, false); });
        unmapped.setup = [=] (Fixture& f) { res_menu (f, c.map); };
        rows.push_back (kept_in_settings (unmapped, [=] (Fixture& f) { c.shows (f, false); }));
    }
}

// SHIFT-click on "XY Perf": the sub-panel's pads switch to the global set (Cutoff on its first
// pad's Y), and again back to the patch's (Res on its first pad's X).
Route xy_perf_shift_row()
{
    auto const patch_set = axes (res, none);
    auto const global_set = axes (none, cutoff);
    auto r = make ("XY Perf / SHIFT-click switches the global set", "Synth 1",
                   [] (Fixture& f) { show_xy_perf (f, true); },
                   [=] (Fixture& f, Layout const&) {
                       EXPECT_TRUE (pad_reads (f, global_set)) << "the global set, not " << pad_title (f.last);
                       show_xy_perf (f, true);
                       EXPECT_TRUE (pad_reads (f, patch_set)) << "again: the patch's set, not " << pad_title (f.last);
                   });
    r.setup = [=] (Fixture& f) {
        res_menu (f, { "Map to XY", "Map to XY 1-X: <Empty>" });
        dial_menu (f, "Cutoff", { "Map to global XY", "Map to global XY 1-Y: <Empty>" });
        show_xy_perf (f);
        ASSERT_TRUE (pad_reads (f, patch_set)) << "a plain click shows the patch's set: " << pad_title (f.last);
    };
    return r;
}

std::vector<Route> mapping_rows()
{
    std::vector<Route> rows;
    map_rows (rows);
    rows.push_back (xy_perf_shift_row());
    return rows;
}

std::vector<Route> const mapping_table = mapping_rows();

KF_ROUTE_TABLE (Mapping, mapping_table);

} // namespace
