// The main window's layout: the sub-panel's items and box, the main area with the status bar,
// the size getters, zoom, window size and full screen.

#include "kel_app/AppState.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/RandControls.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"
#include "kel_gui/status/StatusBar.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using kel_gui::MainGUI_Base;
using Metrics = kel_gui::MainGUI_Base_Metrics;
using Zoom = kel_app::MainGUI_Interface::Zoom;

// A window with a status bar, as the device window builds it, whose editor panel height a test
// may shrink.
class Bar_Window : public kf_test::Test_Window
{
public:
    // The base part is built before the bar member exists, so the window can't take the bar in its
    // own constructor. It is handed over in the body, once both are complete.
    explicit Bar_Window (kel_app::AudioApp_Interface* application) : Test_Window (application), bar (application, this, nullptr)
    {
        set_status_bar (&bar);
        // addChildComponent leaves visibility alone, so the bar starts as a hidden child. The
        // bounds checks below don't need it to be shown.
        addChildComponent (bar);
    }

    // Reads the field on each call, so a test that changes panel_h has to lay the window out again
    // before it checks positions.
    int get_editor_main_panel_h() const override { return panel_h; }

    kel_gui::StatusBar bar;
    // With the 200 pixels of the open sub-panel, this default gives the 600 high window that the
    // size tests expect.
    int panel_h = 400;
};


class WindowLayoutTest : public ::testing::Test
{
protected:
    // Desktop switches every layout test uses; a test adds its own before build().
    WindowLayoutTest()
    {
        state().set_switch ("has_main_selector", true);
        state().set_switch ("has_presets", true);
    }

    kel_app::AppState& state() { return app.get_app_state(); }

    // The fixture holds one window and this call rebuilds it, so a loop takes the returned
    // reference anew on each round instead of keeping an earlier one.
    Bar_Window& build() { return kf_test::rebuild_window (window, app, true); }

    // The window inside an editor-like parent, which set_window_size sizes too.
    Bar_Window& build_in_parent()
    {
        // The parent does not own its child; the window stays in the fixture's unique_ptr. The
        // tests can therefore read the editor's size from parent and the window's own size from w.
        auto& w = build();
        parent.addAndMakeVisible (w);
        return w;
    }

    // Matches by address. The result points into the box's item array, so it holds only until the
    // items are rebuilt, and null means the component has no place in the box, which several tests
    // check for.
    static juce::FlexItem const* item_of (juce::FlexBox const& box, juce::Component const& c)
    {
        for (auto const& item : box.items)
            if (item.associatedComponent == &c)
                return &item;

        return nullptr;
    }

    // Counts the whole tree below c without c itself. A component with two children, one of which
    // has a child of its own, gives (1 + 1) + (1 + 0) = 3.
    static int count_descendants (juce::Component const& c)
    {
        auto n = 0;

        for (auto* child : c.getChildren())
            n += 1 + count_descendants (*child);

        return n;
    }

    // Members are destroyed in reverse order, so app and parent, declared before the window,
    // outlive it. Keep that order: the window is built on app and may still be a child of parent.
    kf_test::StateOnlyApp app { "Reruzov" };
    juce::Component parent;
    std::unique_ptr<Bar_Window> window;
    // Tests here write process-wide state, such as AppState::m_standalone, m_startup_bounds and
    // the desktop scale. As the last member, the guard is the first to be destroyed.
    kf_test::Process_State_Guard guard;
};

//==============================================================================================
// Sub-panel

TEST_F (WindowLayoutTest, FirstBuildResolvesTheUnsetSubMode)
{
    struct Case { bool kfcontrol; int expected; };

    for (auto const c : { Case { false, MainGUI_Base::sub_xy_perf }, Case { true, MainGUI_Base::sub_hidden } })
    {
        SCOPED_TRACE (c.kfcontrol ? "kfcontrol" : "plain");
        // Set before the build, so that the switch is in place by the time the sub mode is first
        // chosen.
        state().set_switch ("kfcontrol", c.kfcontrol);
        auto& w = build();
        // The unforced call is what replaces sub_unset: with the XY and perform mode on a plain
        // build, with the hidden mode under kfcontrol. Each case needs a new window, because a
        // mode that is already chosen gives nothing to resolve.
        w.create_sub_panel (false);
        EXPECT_EQ (w.get_sub_mode(), c.expected);
    }
}

TEST_F (WindowLayoutTest, ForcedBuildKeepsAnUnsetSubModeAndAddsNothing)
{
    auto& w = build();

    // GTEST_SKIP returns from the test, so the forced call below runs only on a window whose mode
    // is still unset.
    if (w.get_sub_mode() != MainGUI_Base::sub_unset)
        GTEST_SKIP() << "the second stage already chose a sub mode";

    // A forced call rebuilds the items for the current mode but does not pick one, unlike the
    // unforced call in the test above. With no mode there is nothing to add.
    w.create_sub_panel (true);
    EXPECT_EQ (w.get_sub_mode(), MainGUI_Base::sub_unset);
    EXPECT_TRUE (w.get_sub_panel_box().items.isEmpty());
}

TEST_F (WindowLayoutTest, ClosedDesktopSubPanelIsLeftAloneUnlessForced)
{
    state().set_setting ("show_sub_panel", false);
    auto& w = build();
    w.create_sub_panel (false);   // resolves the unset mode
    w.set_sub_mode (MainGUI_Base::sub_faves, true);
    // The rest of the test rests on the sub-panel being closed. If it were open, the unforced call
    // would have a reason to refill the list.
    ASSERT_FALSE (w.is_full());

    // A stale item list shows that an unforced call did nothing.
    const_cast<juce::FlexBox&> (w.get_sub_panel_box()).items.clear();
    w.create_sub_panel (false);
    EXPECT_TRUE (w.get_sub_panel_box().items.isEmpty());

    // The same closed panel with force set: the emptied list is filled again for sub_faves, so
    // closing the panel does not block a forced rebuild.
    w.create_sub_panel (true);
    EXPECT_NE (item_of (w.get_sub_panel_box(), w.get_favourites()), nullptr);
}

TEST_F (WindowLayoutTest, DesktopBoxSitsUnderTheMainPanelWithThePatchBar)
{
    state().set_setting ("show_sub_panel", true);
    auto& w = build();
    w.set_sub_mode (MainGUI_Base::sub_xy, true);
    // An open sub-panel is the precondition for the two items looked up next.
    ASSERT_TRUE (w.is_full());

    auto const& box = w.get_sub_panel_box();
    auto const* xy = item_of (box, w.get_xy_panel());
    auto const* bar = item_of (box, *w.get_patch_bar());
    ASSERT_NE (xy, nullptr);
    ASSERT_NE (bar, nullptr);
    // The XY panel and the patch bar are the whole content, so a leftover item from an earlier
    // mode would show here.
    EXPECT_EQ (box.items.size(), 2);
    EXPECT_FLOAT_EQ (xy->maxWidth, Metrics::panel_max_w);
    EXPECT_FLOAT_EQ (bar->maxWidth, Metrics::patch_bar_max_w);
    EXPECT_FLOAT_EQ (bar->margin.left, (float) Metrics::bank_gap);
    EXPECT_FLOAT_EQ (bar->margin.right, (float) Metrics::bank_gap);
    // Joining the box also makes the patch bar a direct child of the window, so its bounds are in
    // the same coordinates as the XY panel's.
    EXPECT_EQ (w.get_patch_bar()->getParentComponent(), &w);

    // Under the main panel after a gap, less than the sub-panel's height by its inset.
    EXPECT_FLOAT_EQ (xy->currentBounds.getY(), (float) (w.get_main_panel_h() + Metrics::sub_panel_gap));
    EXPECT_FLOAT_EQ (xy->currentBounds.getHeight(), (float) (w.get_sub_panel_h() - Metrics::sub_panel_inset));
    // Checks the component itself and not just its flex item: 400 of main panel plus a gap of 5
    // gives 405.
    EXPECT_EQ (w.get_xy_panel().getY(), 405);
}

TEST_F (WindowLayoutTest, PatchBarStaysOnTheStatusBarInItsSubModes)
{
    state().set_setting ("show_sub_panel", true);
    // Without this switch the XY and perform mode adds neither of its panels, and its case below
    // would say little about the patch bar.
    state().set_switch ("has_xy", true);

    struct Case { int sub_mode; bool joins; };

    for (auto const c : { Case { MainGUI_Base::sub_xy, true }, Case { MainGUI_Base::sub_perf, true },
                          Case { MainGUI_Base::sub_faves, true }, Case { MainGUI_Base::sub_xy_perf, false },
                          Case { MainGUI_Base::sub_browse, false }, Case { MainGUI_Base::sub_midi_monitor, false } })
    {
        SCOPED_TRACE (c.sub_mode);
        auto& w = build();
        w.set_sub_mode (c.sub_mode, true);
        // Null means that the patch bar was left out of the sub-panel's box, so the comparison
        // covers both answers with one check.
        EXPECT_EQ (item_of (w.get_sub_panel_box(), *w.get_patch_bar()) != nullptr, c.joins);
    }
}

TEST_F (WindowLayoutTest, XyPerfNeedsTheXySwitch)
{
    state().set_setting ("show_sub_panel", true);

    // The 0 in the first case is a filler: without has_xy there is no item whose width could be
    // compared.
    struct Case { bool has_xy; bool rhm; float xy_max; };

    for (auto const c : { Case { false, false, 0.0f }, Case { true, false, Metrics::panel_max_w }, Case { true, true, Metrics::xy_max_w_rhm } })
    {
        SCOPED_TRACE (juce::String (c.has_xy ? "xy" : "no xy") + (c.rhm ? ", rhm" : ""));
        state().set_switch ("has_xy", c.has_xy);
        state().set_switch ("has_control_rhm", c.rhm);
        auto& w = build();
        w.set_sub_mode (MainGUI_Base::sub_xy_perf, true);
        auto const& box = w.get_sub_panel_box();
        auto const* xy = item_of (box, w.get_xy_panel());
        auto const* perf = item_of (box, w.get_perform_controls());
        EXPECT_EQ (xy != nullptr, c.has_xy);
        EXPECT_EQ (perf != nullptr, c.has_xy);

        // Both pointers are null in this case, so the checks that read through them have to be
        // skipped.
        if (! c.has_xy)
            continue;

        // The rhm switch swaps the general panel limit for a limit of its own on the XY panel; the
        // perform controls stay unlimited in both cases.
        EXPECT_FLOAT_EQ (xy->maxWidth, c.xy_max);
        EXPECT_FLOAT_EQ (xy->margin.right, (float) Metrics::item_gap);
        // JUCE marks an unset FlexItem limit with a negative value, so less than 0 means the
        // controls may take all the width that is left.
        EXPECT_LT (perf->maxWidth, 0.0f) << "no maximum";
        EXPECT_FLOAT_EQ (perf->margin.right, (float) Metrics::bank_gap);
        // Both are in their sub-panel form.
        EXPECT_TRUE (w.get_perform_controls().m_in_sub_panel);
        EXPECT_FALSE (w.get_perform_controls().m_bar_layout);
        EXPECT_FALSE (w.get_xy_panel().m_show_copy);
        EXPECT_FALSE (w.get_xy_panel().m_copy.isVisible());

        // In the sub-panel each strip offers its mapping but not the editing of its range.
        for (auto* strip : w.get_xy_panel().m_strips)
        {
            EXPECT_TRUE (strip->m_show_map);
            EXPECT_FALSE (strip->m_range_edit);
        }
    }
}

TEST_F (WindowLayoutTest, RandMorphStackSplitsOneTwoOneTwo)
{
    state().set_setting ("show_sub_panel", true);
    auto& w = build();
    w.set_sub_mode (MainGUI_Base::sub_rand_morph, true);

    // This mode stacks its parts in a separate column box, with each control in the item after a
    // shorter one.
    auto const& stack = w.get_stack_box();
    ASSERT_EQ (stack.items.size(), 4);
    EXPECT_EQ (stack.flexDirection, juce::FlexBox::Direction::column);

    auto const unit = stack.items[0].currentBounds.getHeight();
    // Heights of 0 would satisfy all the ratios below, so the unit has to be positive before it is
    // used to measure the others.
    ASSERT_GT (unit, 0.0f);
    EXPECT_NEAR (stack.items[1].currentBounds.getHeight(), 2 * unit, 0.5f);
    EXPECT_NEAR (stack.items[2].currentBounds.getHeight(), unit, 0.5f);
    EXPECT_NEAR (stack.items[3].currentBounds.getHeight(), 2 * unit, 0.5f);
    EXPECT_EQ (stack.items[1].associatedComponent, &w.get_rand_controls());
    EXPECT_EQ (stack.items[3].associatedComponent, &w.get_morph_controls());
}

TEST_F (WindowLayoutTest, LeftHandBoxStartsAtZeroButKeepsItsWidth)
{
    state().set_setting ("show_sub_panel", true);

    for (auto const left_hand : { false, true })
    {
        SCOPED_TRACE (left_hand);
        // The setting is turned off first even in the left-handed round, so that left is measured
        // with the selector bar on the left in both.
        state().set_setting ("left_hand", false);
        auto& w = build();
        auto const left = w.get_main_view_left_pos (true);
        ASSERT_GT (left, 0) << "the selector bar stands at the side";

        // Changed after the build on purpose: set_sub_mode lays the box out again and has to pick
        // up the new setting by itself.
        state().set_setting ("left_hand", left_hand);
        w.set_sub_mode (MainGUI_Base::sub_faves, true);
        auto const* faves = item_of (w.get_sub_panel_box(), w.get_favourites());
        ASSERT_NE (faves, nullptr);
        auto const* bar = item_of (w.get_sub_panel_box(), *w.get_patch_bar());
        ASSERT_NE (bar, nullptr);
        EXPECT_FLOAT_EQ (faves->currentBounds.getX(), left_hand ? 0.0f : (float) left);
        // The width is 800 less the selector's share whichever hand is set. With a left of 60, the
        // box ends at 60 + 740 = 800 right-handed and at 0 + 740 = 740 left-handed. The bar's
        // right margin is part of the box, so it is added.
        EXPECT_FLOAT_EQ (bar->currentBounds.getRight() + bar->margin.right, (float) ((left_hand ? 0 : left) + 800 - left));
    }
}

TEST_F (WindowLayoutTest, RebuildingTheSubPanelCreatesNoComponent)
{
    state().set_setting ("show_sub_panel", true);
    state().set_switch ("has_xy", true);
    auto& w = build();
    // A first round lets the pages fill their lists (the browser lists the bank in sub mode 11).
    auto cycle = [&w] {
        // Walks the sub modes as consecutive integers, so a mode numbered outside these two ends
        // would not be visited.
        for (int mode = MainGUI_Base::sub_hidden; mode <= MainGUI_Base::sub_midi_monitor; ++mode)
            w.set_sub_mode (mode, true);

        // Each cycle ends in the same mode, so the counts compare the window in the same state and
        // not two different pages.
        w.set_sub_mode (MainGUI_Base::sub_xy, true);
    };

    cycle();
    auto const before = count_descendants (w);

    // Repeated rounds let a component that is created per rebuild add up, whatever the mode that
    // creates it.
    for (int round = 0; round < 3; ++round)
        cycle();

    EXPECT_EQ (count_descendants (w), before);
}

//==============================================================================================
// Main area

TEST_F (WindowLayoutTest, MainAreaSitsRightOfTheSelectorUnderTheStatusBar)
{
    struct Case { char const* label; bool left_hand; int panel_h; int window_w; };

    for (auto const c : { Case { "right of the bar", false, 400, 1000 }, Case { "left-handed", true, 400, 1000 },
                          Case { "panel shorter than the bar", false, 15, 1000 },
                          Case { "window narrower than the bar", false, 400, 30 } })
    {
        SCOPED_TRACE (c.label);
        state().set_setting ("left_hand", c.left_hand);
        auto& w = build();
        // Must come before the layout below, which reads the height through
        // get_editor_main_panel_h().
        w.panel_h = c.panel_h;
        auto const selector = w.get_main_selector()->width + w.get_main_selector()->margin;
        ASSERT_GT (selector, 0);

        w.setBounds (0, 0, c.window_w, 700);
        // JUCE calls resized() by itself only when the size really changes. The explicit call lays
        // the window out with the new panel_h even if the bounds were already the same.
        w.resized();

        // A selector wider than the 30 pixel window would give a negative width, so the main area
        // is held at 0.
        auto const expected_w = juce::jmax (0, c.window_w - selector);
        EXPECT_EQ (w.get_main_view_rect().getX(), c.left_hand ? 0 : selector);
        EXPECT_EQ (w.get_main_view_rect().getWidth(), expected_w);
        EXPECT_EQ (w.bar.getBounds(), juce::Rectangle<int> (w.get_main_view_rect().getX(), 0, expected_w, w.status_bar_h));

        // The pages get what is left under the bar and its 2-pixel gap, less 1 pixel; never less than 0.
        auto const expected_h = juce::jmax (0, c.panel_h - (w.status_bar_h + 2) - 1);
        EXPECT_EQ (w.pages_area.getHeight(), expected_h);
        // The top is held inside the panel. With a panel of 15 and a bar of 13 or more, the pages
        // start at 15 with no height, instead of starting below the panel.
        EXPECT_EQ (w.pages_area.getY(), juce::jmin (c.panel_h, w.status_bar_h + 2));
        EXPECT_GE (w.pages_area.getWidth(), 0);
        EXPECT_EQ (w.get_content_component().getBounds(), w.getLocalBounds());
    }
}

TEST_F (WindowLayoutTest, OrganiserViewGrowsTheMainPanelAndDropsTheSubPanel)
{
    auto& w = build();
    EXPECT_EQ (w.get_main_panel_h(), 400);
    EXPECT_EQ (w.get_sub_panel_h(), 200);

    w.set_view_mode (MainGUI_Base::view_organiser);
    // The main panel takes 170 of the 200 pixels that the sub-panel gives up, so the two together
    // go from 600 to 570.
    EXPECT_EQ (w.get_main_panel_h(), 570);
    EXPECT_EQ (w.get_sub_panel_h(), 0);
}

TEST_F (WindowLayoutTest, LookGettersFollowTheAccentColour)
{
    state().m_extra_colour = juce::Colour (0xffff00ff);
    auto& w = build();
    EXPECT_EQ (w.get_global_radio_colour(), juce::Colour (0xffff00ff));
    // 255 * 0.7142857 truncates to 182; alpha stays.
    EXPECT_EQ (w.get_global_toggle_colour(), juce::Colour (0xffb600b6));
    EXPECT_FLOAT_EQ (w.get_global_label_font_size(), kel_app::AppState::m_tablet ? Metrics::label_font_tablet : Metrics::label_font);
}

TEST_F (WindowLayoutTest, MotionAndSequencerShareTheEditorAreaInViewFifteen)
{
    auto& w = build();
    w.setBounds (0, 0, 1000, 700);
    w.resized();
    auto const area = w.get_editor_area();
    // In a very short area one rounded pixel would shift the ratio by more than the 0.02 allowed
    // below, and an empty one would give a division by 0.
    ASSERT_GT (area.getHeight(), 100);

    w.set_motion_seq_bounds (MainGUI_Base::view_motion_seq);
    auto const motion_h = w.get_motion().getHeight();
    auto const seq_h = w.get_synth_seq().getHeight();
    EXPECT_NEAR (motion_h + seq_h, area.getHeight() - Metrics::motion_gap, 1);
    // motion_share is the motion height over the sequencer height, not a part of the whole:
    // heights of 300 and 200 would be a share of 1.5.
    EXPECT_NEAR ((double) motion_h / seq_h, Metrics::motion_share, 0.02);
    // The two views touch the area's outer edges, so the gap lies between them.
    EXPECT_EQ (w.get_motion().getY(), area.getY());
    EXPECT_EQ (w.get_synth_seq().getBottom(), area.getBottom());
}

//==============================================================================================
// Zoom, window size and full screen

TEST_F (WindowLayoutTest, ZoomThatIsNotAPositiveNumberIsRefused)
{
    auto& w = build_in_parent();
    w.update_window_size();
    // A valid zoom other than 1 comes first, so that a refused value which reset the zoom to its
    // default would be noticed.
    w.set_zoom (1.5f, Zoom::resize);
    auto const size = parent.getBounds();

    // NaN compares false with everything and infinity is greater than 0, so a plain check for a
    // positive value would not handle both. Each needs its own case.
    for (auto const bad : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        w.set_zoom (bad, Zoom::resize);
        EXPECT_FLOAT_EQ (w.get_zoom(), 1.5f);
        EXPECT_EQ (parent.getBounds(), size);
    }

    // A factor far outside the sliders' ranges is held to a usable size.
    w.set_zoom (50.0f, Zoom::store_only);
    // 50 is a finite positive number, so it is clamped to 3 and stored, where the values above
    // leave the old zoom in place.
    EXPECT_FLOAT_EQ (w.get_zoom(), 3.0f);
}

TEST_F (WindowLayoutTest, WindowSizeFollowsTheViewAndTheZoom)
{
    state().set_setting ("show_sub_panel", true);
    auto& w = build_in_parent();
    ASSERT_TRUE (w.is_full());

    EXPECT_EQ (w.get_window_size(), std::make_pair (800, 600)) << "synth view with the sub-panel";

    // The views that fill the window themselves never include the sub-panel; the MIDI monitor
    // keeps it.
    struct View { MainGUI_Base::MainViewMode mode; int height; };

    for (auto const v : { View { MainGUI_Base::view_keys, 400 }, View { MainGUI_Base::view_motion, 400 },
                          View { MainGUI_Base::view_midi_monitor, 600 } })
    {
        SCOPED_TRACE (v.mode);
        w.set_view_mode (v.mode);
        EXPECT_EQ (w.get_window_size(), std::make_pair (800, v.height));
    }

    // Back to the view that counts the sub-panel, since the sizes below start from 800 by 600.
    w.set_view_mode (MainGUI_Base::view_synth);

    w.update_window_size();
    EXPECT_EQ (parent.getWidth(), 800);
    EXPECT_EQ (w.get_size_y(), 600);

    // This build scales by size; store_only keeps the size until the next resize.
    w.set_zoom (1.5f, Zoom::store_only);
    EXPECT_EQ (parent.getWidth(), 800);
    w.set_zoom (1.5f, Zoom::resize);
    // 800 * 1.5 = 1200 for the editor, and in the same way 600 * 1.5 = 900 for the window inside
    // it.
    EXPECT_EQ (parent.getWidth(), 1200);
    EXPECT_EQ (w.getHeight(), 900);
    EXPECT_EQ (w.get_size_x(), 800) << "the stored size is the unscaled one";
}

TEST_F (WindowLayoutTest, StandaloneZoomIsTheDisplayScale)
{
    kel_app::AppState::m_standalone = true;
    auto& w = build_in_parent();
    w.update_window_size();

    w.set_zoom (1.25f, Zoom::store_only);
    // store_only must not touch the desktop, because the global scale would change what is on
    // screen at once.
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    w.set_zoom (1.25f, Zoom::resize);
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.25f);
    EXPECT_EQ (parent.getWidth(), 800) << "the display scales, not the size";
}

TEST_F (WindowLayoutTest, FullScreenTakesTheStartupBoundsAndGivesTheZoomBack)
{
    kel_app::AppState::m_startup_bounds = { 0, 0, 1500, 950 };
    auto& w = build_in_parent();
    // A position away from the origin makes the return from full screen visible.
    parent.setBounds (40, 30, 800, 600);
    // Stored without a resize, so the parent keeps its 800 by 600 and the zoom to come back to is
    // 1.3.
    w.set_zoom (1.3f, Zoom::store_only);

    w.show_full_screen (true);
    EXPECT_TRUE (w.is_full_screen());
    EXPECT_FLOAT_EQ (w.get_zoom(), 1.0f);
    EXPECT_EQ (parent.getBounds(), kel_app::AppState::m_startup_bounds);
    // The window fills the editor from the editor's own origin, whatever the editor's place on the
    // screen.
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (0, 0, 1500, 950));
    EXPECT_FALSE (w.bar.get_zoom_slider().isEnabled());
    EXPECT_EQ (w.get_window_size(), std::make_pair (1500, 950));

    // The status bar's slider is ignored while full screen.
    w.bar.get_zoom_slider().setValue (2.0, juce::dontSendNotification);
    // The slider was set without a notification, so this command is the one way its value of 2
    // could reach the zoom.
    w.handleCommandMessage (MainGUI_Base::command_zoom);
    EXPECT_FLOAT_EQ (w.get_zoom(), 1.0f);

    // Entering again keeps the bounds and zoom to return to.
    w.show_full_screen (true);

    // Had the second entry saved its state again, leaving would bring back a zoom of 1 and the
    // startup bounds, and the checks below would fail.
    w.show_full_screen (false);
    EXPECT_FALSE (w.is_full_screen());
    EXPECT_FLOAT_EQ (w.get_zoom(), 1.3f);
    EXPECT_TRUE (w.bar.get_zoom_slider().isEnabled());
    EXPECT_EQ (parent.getPosition(), juce::Point<int> (40, 30));
    EXPECT_EQ (w.getPosition(), juce::Point<int>());

    // Outside full screen the slider's value is the zoom.
    w.bar.get_zoom_slider().setValue (2.0, juce::dontSendNotification);
    w.handleCommandMessage (MainGUI_Base::command_zoom);
    EXPECT_FLOAT_EQ (w.get_zoom(), 2.0f);
}

TEST_F (WindowLayoutTest, SetWindowSizeLeavesAnEditorOfThatSizeAlone)
{
    auto& w = build_in_parent();
    parent.setSize (640, 480);
    // A size that differs from the editor's serves as a marker: it survives only if
    // set_window_size returns before it touches the window.
    w.setSize (10, 10);

    w.set_window_size (640, 480);
    EXPECT_EQ (w.getWidth(), 10) << "nothing was applied";
    // The stored size is still its initial 0, so the early return comes before the size is
    // recorded too.
    EXPECT_EQ (w.get_size_x(), 0);

    // An empty size is ignored, so the editor cannot be collapsed to nothing.
    w.set_window_size (0, 0);
    EXPECT_EQ (parent.getWidth(), 640);

    // A window not placed in an editor yet takes the size itself.
    parent.removeChildComponent (&w);
    w.set_window_size (700, 500);
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (0, 0, 700, 500));
    EXPECT_EQ (w.get_size_x(), 700);
}

//==============================================================================================
// Touch layouts

TEST_F (WindowLayoutTest, TabletSubPanelIsAStripAtTheBottom)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout only";

    auto& w = build();
    w.setBounds (0, 0, 1200, 800);
    w.set_sub_mode (MainGUI_Base::sub_faves, true);

    auto const* faves = item_of (w.get_sub_panel_box(), w.get_favourites());
    ASSERT_NE (faves, nullptr);
    auto const left = (float) juce::jmin (w.get_main_view_left_pos (true), 1200);
    EXPECT_FLOAT_EQ (faves->currentBounds.getX(), left);
    // The strip is measured up from the bottom edge, so it ends at 800 whatever the height of the
    // main panel.
    EXPECT_FLOAT_EQ (faves->currentBounds.getY(), 800.0f - MainGUI_Base::touch_sub_panel_h);
    EXPECT_FLOAT_EQ (faves->currentBounds.getHeight(), (float) MainGUI_Base::touch_sub_panel_h);
    EXPECT_FLOAT_EQ (faves->currentBounds.getRight(), 1200.0f);
    EXPECT_EQ (item_of (w.get_sub_panel_box(), *w.get_patch_bar()), nullptr) << "the patch bar joins on the desktop only";
}

TEST_F (WindowLayoutTest, TabletWindowTakesTheStartupSize)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout only";

    // Set before the build, since on a tablet the window size comes from these bounds.
    kel_app::AppState::m_startup_bounds = { 0, 0, 1300, 850 };
    auto& w = build_in_parent();
    // On the desktop this view is 800 by 400. Getting the startup size here shows that a tablet's
    // window ignores the view.
    w.set_view_mode (MainGUI_Base::view_keys);
    w.update_window_size();
    EXPECT_EQ (w.get_window_size(), std::make_pair (1300, 850));
    EXPECT_EQ (w.getBounds().getWidth(), 1300);
    EXPECT_EQ (parent.getHeight(), 850);
    EXPECT_EQ (w.get_size_x(), 1300);
}

TEST_F (WindowLayoutTest, PhoneStatusBarSitsAtTheBottom)
{
    if (! kel_app::AppState::m_phone || kel_app::AppState::m_tablet_as_phone)
        GTEST_SKIP() << "phone layout only";

    auto& w = build();
    // The expected heights below give the pages all the room above the bar, which holds only while
    // no sub-panel takes a share.
    ASSERT_TRUE (w.is_sub_panel_hidden());
    w.setBounds (0, 0, 400, 700);

    auto const x = w.get_main_view_rect().getX();
    EXPECT_EQ (w.bar.getBounds(), juce::Rectangle<int> (x, 700 - w.status_bar_h, w.get_main_view_rect().getWidth(), w.status_bar_h));
    EXPECT_EQ (w.pages_area.getY(), 0);
    // The bar and its 2 pixel gap come off the bottom here, so the pages start at 0. With a bar of
    // 30 they would be 700 - 32 - 1 = 667 high.
    EXPECT_EQ (w.pages_area.getHeight(), 700 - (w.status_bar_h + 2) - 1);
}

} // namespace
