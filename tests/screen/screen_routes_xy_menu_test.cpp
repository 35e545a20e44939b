// The route table of the first XY pad's own ways on the performance page: its right-click menu
// (Clear, Invert), the page's Auto (the puck springs back) and Range (the axis window), each
// checked by the mapping the pad says it plays, the values the device hears, the global set the
// settings keep, and after a restart. The pad plays the global set here, which the settings keep
// on their own, so every row that changes it stores.

#include "screen/ScreenMappingSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using namespace kf_screen::mapping_steps;

juce::String const assigned = axes (cutoff, res);

// The global set on, its first pad playing Synth 1's Cutoff across and Res up (assigned through
// the pad's menu); the settings keep it before the row's action.
void global_pad_assigned (Fixture& f)
{
    global_set_on (f);
    ASSERT_TRUE (pad_reads (f, axes (none, none))) << "the global set starts empty, not " << pad_title (f.last);
    pad_menu (f, { "Assign X", "Synth 1", "Filter", "Cutoff" });
    pad_menu (f, { "Assign Y", "Synth 1", "Filter", "Res" });
    ASSERT_TRUE (pad_reads (f, assigned)) << pad_title (f.last);
}

Route xy_row (juce::String const& name, std::function<void (Fixture&)> act, std::function<void (Fixture&, Layout const&)> check)
{
    auto r = make ("Perform / XY pad 1 / " + name, "Perform", std::move (act), std::move (check));
    r.before = [] (Fixture& f) { perform_pages_on (f); };
    r.setup = global_pad_assigned;
    return r;
}

// A row whose action the global set keeps: the settings file alone changes, and after a restart
// the global set (XY Global on again) shows what after_restart checks.
Route kept_globally (Route r, std::function<void (Fixture&)> after_restart)
{
    r.stores = Stores::something;
    r.may_change = settings_file;
    r.check_after_restart = [after_restart] (Fixture& f, Layout const&) {
        global_set_on (f);
        after_restart (f);
    };
    return r;
}

// Pressed at the pad's centre and dragged past a corner (right: the right edge, else the left;
// low: the bottom edge, else the top); the device's record emptied first.
void drag_past_corner (Fixture& f, bool right, bool low)
{
    auto const pad = first_pad (f.session.settled());
    auto const b = pad.bounds.expanded (40);
    f.device().clear_received();
    f.session.drag (pad.centre(), { right ? b.getRight() : b.getX(), low ? b.getBottom() : b.getY() });
}

// The device hears the last values of a drag or a release: Cutoff and Res as given.
bool device_last_heard (Fixture& f, int cutoff_value, int res_value)
{
    return f.device_wait ([=] (std::vector<Bytes> const& record) {
        return last_heard (record, cutoff_cc) == cutoff_value && last_heard (record, res_cc) == res_value;
    });
}

juce::String heard (Fixture& f)
{
    auto const record = f.device_received();
    return "Cutoff " + juce::String (last_heard (record, cutoff_cc)) + ", Res " + juce::String (last_heard (record, res_cc));
}

void clear_rows (std::vector<Route>& rows)
{
    struct Case
    {
        char const* item;
        juce::String x, y;
    };

    for (auto const& c : { Case { "Clear X", none, res }, Case { "Clear Y", cutoff, none }, Case { "Clear X & Y", none, none } })
    {
        auto const title = axes (c.x, c.y);
        auto r = xy_row (juce::String ("menu / ") + c.item, [=] (Fixture& f) { pad_menu (f, { c.item }); },
                         [=] (Fixture& f, Layout const&) {
                             EXPECT_TRUE (pad_reads (f, title)) << "the pad plays " << title << ", not " << pad_title (f.last);
                             auto const set = global_xy (f);
                             SCOPED_TRACE (describe (set));
                             // A cleared slot keeps no parameter but keeps its window.
                             EXPECT_EQ (set.count ("id_0"), c.x == none ? 0u : 1u);
                             EXPECT_EQ (set.count ("id_1"), c.y == none ? 0u : 1u);
                             EXPECT_EQ (set.count ("id_2"), 0u) << "pad 2 plays nothing";
                         });
        rows.push_back (kept_globally (r, [=] (Fixture& f) {
            EXPECT_TRUE (pad_reads (f, title)) << "the global set as kept, not " << pad_title (f.last);
        }));
    }
}

// Invert X: the right edge plays the lowest Cutoff (the patch holds it at the top, 127, which the
// right edge plays when not inverted); Y stays as it was: the bottom plays Res 0.
Route invert_row()
{
    auto const inverted_drag = [] (Fixture& f) {
        drag_past_corner (f, true, true);
        EXPECT_TRUE (device_last_heard (f, 0, 0)) << "the right edge plays Cutoff 0, the bottom Res 0; the device heard " << heard (f);
    };
    auto r = xy_row ("menu / Invert X", [] (Fixture& f) { pad_menu (f, { "Invert X" }); },
                     [=] (Fixture& f, Layout const&) {
                         auto const set = global_xy (f);
                         EXPECT_EQ (set.count ("inv_0") ? set.at ("inv_0") : 0, 1) << describe (set);
                         EXPECT_EQ (set.count ("inv_1"), 0u) << describe (set);
                         inverted_drag (f);
                     });
    return kept_globally (r, inverted_drag);
}

// Auto: the puck springs back when the hand lets go. With no home position taken, back is the
// bottom left corner: Cutoff and Res at the lower ends of their windows.
Route auto_row()
{
    auto r = xy_row ("Auto springs back on release",
                     [] (Fixture& f) {
                         f.session.click (perform_bar (f.session.settled(), "Auto").centre());
                         ASSERT_TRUE (f.wait ([] (Layout const& l) { return perform_bar (l, "Auto").has_flag ("on"); }));
                         auto const pad = first_pad (f.last);
                         f.device().clear_received();
                         f.session.move_to (pad.centre());
                         f.session.mouse_button (true);

                         for (int step = 1; step <= 6; ++step)
                         {
                             f.session.move_to (pad.centre() + juce::Point<int> (pad.bounds.getWidth(), -pad.bounds.getHeight()) * step / 6);
                             f.last = f.session.layout();
                         }

                         EXPECT_TRUE (device_last_heard (f, 127, 127)) << "held past the top right: " << heard (f);
                         f.session.mouse_button (false);
                     },
                     [] (Fixture& f, Layout const&) {
                         EXPECT_TRUE (device_last_heard (f, 0, 0)) << "let go, back at the bottom left: " << heard (f);
                     });
    return r;
}

// Range: on the page's Range, the pad's X window is narrowed from below by its slider; off again,
// the left edge plays the window's lower end, which the global set keeps.
Route range_row()
{
    auto const left_edge_plays_window = [] (Fixture& f) {
        auto const set = global_xy (f);
        auto const lo = set.count ("min_0") ? set.at ("min_0") : 0;
        EXPECT_GT (lo, 20) << describe (set);
        EXPECT_LT (lo, 80) << describe (set);
        drag_past_corner (f, false, true);
        EXPECT_TRUE (device_last_heard (f, lower_end_value (lo), 0))
            << "the left edge plays the window's lower end " << lo << "%: Cutoff " << lower_end_value (lo) << "; the device heard " << heard (f);
    };
    auto r = xy_row ("Range narrows X",
                     [] (Fixture& f) {
                         f.session.click (perform_bar (f.session.settled(), "Range").centre());
                         ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("Range X", "Slider") != nullptr; }))
                             << "the pad shows its X window's slider";
                         auto const slider = *f.last.with_name ("Range X", "Slider");
                         auto const from = juce::Point<int> (slider.bounds.getX() + 3, slider.bounds.getCentreY());
                         f.session.drag (from, slider.centre());
                         f.session.move_to (slider.bounds.getBottomRight().translated (0, 30));
                         f.session.save ("route_xy_pad_1_range_narrowed");
                         f.session.click (perform_bar (f.session.settled(), "Range").centre());
                         ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_name ("Range X", "Slider") == nullptr; }))
                             << "Range off puts the slider away";
                     },
                     [=] (Fixture& f, Layout const&) { left_edge_plays_window (f); });
    return kept_globally (r, left_edge_plays_window);
}

std::vector<Route> xy_menu_rows()
{
    std::vector<Route> rows;
    clear_rows (rows);
    rows.push_back (invert_row());
    rows.push_back (auto_row());
    rows.push_back (range_row());

    auto random = xy_row ("menu / Random", {}, {});
    random.left_out = "no way in on this window: the pad's menu lists \"Random\" only when the application names random "
                      "assignments, which the Reruzov names none of, and the strips' Map buttons (SHIFT+Ctrl-click: random) "
                      "show only where controls have no right-click menu, which every desktop control here has";
    rows.push_back (random);

    auto copy = xy_row ("Copy and Paste", {}, {});
    copy.left_out = "no way in on this window: the XY panel's Copy and Paste show only where the panel's copy flag is on, "
                    "and both places that show the panel (the sub-panel's XY Perf and the Perform page) keep it off";
    rows.push_back (copy);
    return rows;
}

std::vector<Route> const xy_menu_table = xy_menu_rows();

KF_DEVICE_ROUTE_TABLE (XYMenu, xy_menu_table);

} // namespace
