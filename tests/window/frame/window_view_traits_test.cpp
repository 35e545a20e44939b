// The view-traits table decides what used to be lists of modes spread over the window: which modes
// are full-screen editors, mapping pages, synth views, pages that take the bar, and which item
// opens which page. Each decision is pinned here to the modes it must name, and no others.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/TuningApp.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{

using W = kel_gui::MainGUI_Base;
using Window = kel_gui::MainGUI_Base;
using P = kel_gui::View_Part;
using kel_gui::View_Bar;
using kel_gui::View_Open;

// The window's named modes, the non-page 17 and modes out of range on both sides. Pages added
// after the organiser bring their own tests.
std::vector<int> all_modes()
{
    std::vector<int> modes { -1, 1000 };

    for (int mode = W::view_synth; mode <= W::view_organiser; ++mode)
        modes.push_back (mode);

    return modes;
}

TEST (ViewTraits, EachDecisionNamesExactlyItsModes)
{
    struct Case
    {
        char const* decision;
        P part;
        std::set<int> modes;
    };

    Case const cases[] = {
        { "full-screen editors", P::seq_editor, { W::view_motion, W::view_synth_seq, W::view_motion_seq } },
        { "motion editor", P::motion_editor, { W::view_motion, W::view_motion_seq } },
        { "synth-sequence editor", P::synth_seq_editor, { W::view_synth_seq, W::view_motion_seq } },
        { "mapping pages", P::mapping_tools,
          { W::view_keys, W::view_drumpad, W::view_mods, W::view_macros, W::view_vmacros, W::view_vmods, W::view_pseq } },
        { "synth views", P::synth_view, { W::view_synth, W::view_mods, W::view_macros } },
        { "patch bar", P::patch_bar,
          { W::view_synth, W::view_mods, W::view_macros, W::view_vmacros, W::view_vmods, W::view_motion,
            W::view_synth_seq, W::view_motion_seq, W::view_midi_monitor } },
        { "whole area", P::whole_area, { W::view_keys, W::view_drumpad } },
        { "fills the window", P::fills_window,
          { W::view_perform, W::view_keys, W::view_drumpad, W::view_user, W::view_motion, W::view_synth_seq,
            W::view_motion_seq } },
        { "bar marks the page's item", P::shows_item,
          { W::view_keys, W::view_drumpad, W::view_vmacros, W::view_vmods, W::view_pseq } },
        { "Extra stays", P::extra_stays, { W::view_perform, W::view_user, W::view_pseq } },
        { "virtual pages", P::vpage, { W::view_vmacros, W::view_vmods } },
        { "device view kept", P::keeps_device_view, { W::view_setup, W::view_midi_monitor } },
        { "base height", P::base_height, { W::view_perform, W::view_organiser } },
        { "part press rebuilds the bar", P::part_press_rebuilds, { W::view_perform, W::view_seq } },
    };

    for (auto const& c : cases)
        for (auto mode : all_modes())
        {
            SCOPED_TRACE (std::string (c.decision) + ", mode " + std::to_string (mode));
            EXPECT_EQ (kel_gui::view_has (mode, c.part), c.modes.count (mode) == 1);
        }
}

// What is not a page, or not a mode, shows the status bar and lets the part pages stay; the
// modes that hide one of them are exactly these.
TEST (ViewTraits, StatusBarAndPartPagesFollowTheirModesAndDefaultToShown)
{
    std::set<int> const no_status { W::view_perform, W::view_setup, W::view_keys, W::view_drumpad, W::view_user,
                                    W::view_pseq, W::view_tuning };
    std::set<int> const part_pages_hidden { W::view_perform, W::view_keys, W::view_drumpad, W::view_vmacros,
                                            W::view_user, W::view_midi_monitor, W::view_organiser };

    for (auto mode : all_modes())
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        EXPECT_EQ (kel_gui::view_has (mode, P::status_bar), no_status.count (mode) == 0);
        EXPECT_EQ (kel_gui::view_has (mode, P::synth_stays), part_pages_hidden.count (mode) == 0);
    }
}

TEST (ViewTraits, BarKindsAndTheItemsThatOpenPages)
{
    struct Case
    {
        int mode;
        View_Bar bar;
        int item;
        View_Open open;
    };

    Case const cases[] = {
        { W::view_synth, View_Bar::full, W::item_synth, View_Open::none },
        { W::view_perform, View_Bar::page_owned, W::item_perform, View_Open::with_back },
        { W::view_seq, View_Bar::page_items, W::item_seq, View_Open::none },
        { W::view_setup, View_Bar::no_custom, -1, View_Open::none },
        { W::view_keys, View_Bar::full, W::item_keys, View_Open::toggle },
        { W::view_drumpad, View_Bar::full, W::item_drumpad, View_Open::toggle },
        { W::view_mods, View_Bar::full, W::item_mod, View_Open::toggle },
        { W::view_macros, View_Bar::full, W::item_macro, View_Open::toggle },
        { W::view_vmacros, View_Bar::full, W::item_vmacro, View_Open::guarded_toggle },
        { W::view_vmods, View_Bar::full, W::item_vmod, View_Open::guarded_toggle },
        { W::view_user, View_Bar::page_owned, W::item_user, View_Open::with_back },
        { W::view_pseq, View_Bar::page_items, W::item_pseq, View_Open::with_back },
        { W::view_motion, View_Bar::full, -1, View_Open::none },
        { W::view_tuning, View_Bar::full, W::item_tuning, View_Open::with_return },
        { W::view_synth_seq, View_Bar::full, -1, View_Open::none },
        { W::view_motion_seq, View_Bar::full, -1, View_Open::none },
        { W::view_midi_monitor, View_Bar::full, W::item_midi_monitor, View_Open::none },
        { W::view_previous, View_Bar::full, -1, View_Open::none },
        { W::view_organiser, View_Bar::full, -1, View_Open::none },
    };

    ASSERT_GT (kel_gui::num_view_modes(), (int) W::view_organiser);

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        auto const& traits = kel_gui::view_traits (c.mode);
        EXPECT_EQ (traits.bar, c.bar);
        EXPECT_EQ (traits.item, c.item);
        EXPECT_EQ (traits.open, c.open);

        if (c.item >= 0)
            EXPECT_EQ (kel_gui::view_mode_of_item (c.item), c.mode);
    }

    EXPECT_EQ (kel_gui::view_mode_of_item (W::item_back), -1);
    EXPECT_EQ (kel_gui::view_mode_of_item (-1), -1);
}

// The "Motion" item's options name the full-screen editors; other texts name none.
TEST (ViewTraits, MotionOptionsNameTheirEditors)
{
    struct Case
    {
        char const* label;
        int mode;
    };

    Case const cases[] = {
        { "Motion", W::view_motion },
        { "Seq", W::view_synth_seq },
        { "M/S", W::view_motion_seq },
        { "Tuning", -1 },
        { "", -1 },
        { nullptr, -1 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label != nullptr ? c.label : "(null)");
        EXPECT_EQ (kel_gui::view_mode_labelled (c.label), c.mode);
    }
}

class ViewTraitsPages : public kf_test::TempHomeTest
{
protected:
    // An application that declares tuning tables and offers the virtual modulators over its
    // hub's registry, with the touch-style bar, so that every row's builder makes a page and
    // every item that opens one is on the bar.
    void SetUp() override
    {
        world.hub.set_params (&registry);
        world.app.get_app_state().set_switch ("has_vmod", true);
        world.app.get_app_state().set_setting ("desktop_touch", true);
    }

    void TearDown() override
    {
        window.reset();
        world.hub.set_params (nullptr);
    }

    kf_test::Tuning_World world { 4 };
    kel_midi::Parameters registry { &world.hub };
    std::unique_ptr<kf_test::Test_Window> window;

    static bool on_bar (kel_gui::Selector_Base& bar, kel_gui::MyTextButton* item)
    {
        return bar.buttons.contains (item);
    }
};

// Every page a row builds is the window's own hidden child, opened by a click on its item on the
// main bar: it then shows alone among the built pages inside the window, and goes with the synth
// view (the item's second click, for an item that toggles off). Rows without a builder get none.
TEST_F (ViewTraitsPages, EachBuiltPageOpensFromItsItemOnTheBar)
{
    auto& w = kf_test::rebuild_window (window, world.app, true);
    w.setSize (1400, 900);
    kf_test::pump_pending();
    auto* bar = w.get_main_selector();
    ASSERT_NE (bar, nullptr);
    std::vector<int> built;

    for (int mode = -1; mode <= kel_gui::num_view_modes(); ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        auto const& traits = kel_gui::view_traits (mode);
        auto* page = w.get_built_page (mode);
        EXPECT_EQ (page != nullptr, traits.build != nullptr);

        if (page == nullptr)
        {
            EXPECT_EQ (w.get_built_page_item (mode), nullptr);
            continue;
        }

        built.push_back (mode);
        EXPECT_EQ (page->getParentComponent(), &w);
        EXPECT_FALSE (page->isVisible());

        auto* item = w.get_built_page_item (mode);
        ASSERT_NE (item, nullptr);

        if (traits.item >= 0)
            EXPECT_EQ (item, &w.get_item (traits.item));
        else
            EXPECT_EQ (item->getButtonText(), juce::String (traits.label));
    }

    ASSERT_FALSE (built.empty());

    for (auto mode : built)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        auto const& traits = kel_gui::view_traits (mode);
        auto* page = w.get_built_page (mode);
        auto* item = w.get_built_page_item (mode);
        ASSERT_TRUE (on_bar (*bar, item));
        ASSERT_TRUE (item->isVisible());

        item->triggerClick();
        kf_test::pump_pending();
        EXPECT_EQ (w.get_view_mode(), mode);
        EXPECT_TRUE (page->isVisible());
        EXPECT_FALSE (page->getBounds().isEmpty());
        EXPECT_TRUE (w.getLocalBounds().contains (page->getBounds())) << page->getBounds().toString();

        for (auto other : built)
            if (other != mode)
                EXPECT_FALSE (w.get_built_page (other)->isVisible()) << "mode " << other;

        if (item->getClickingTogglesState() && item->getRadioGroupId() == 0)
        {
            item->triggerClick();
            kf_test::pump_pending();
        }
        else if (traits.bar == View_Bar::page_owned)
        {
            // The page holds the bar; "Back" gives it back to the window.
            ASSERT_TRUE (on_bar (*bar, &w.get_item (W::item_back)));
            w.get_item (W::item_back).triggerClick();
            kf_test::pump_pending();
        }
        else
        {
            w.set_view_mode (Window::view_synth);
        }

        EXPECT_EQ (w.get_view_mode(), Window::view_synth);
        EXPECT_FALSE (page->isVisible());
    }
}

// The rows built late run their builders in init, once the device window exists: the window's
// constructor makes none of their pages, init makes each once (a second init adds none), and
// the device window's own factory answers the builder.
TEST_F (ViewTraitsPages, LateRowsAreBuiltByInitFromTheDeviceWindowsFactories)
{
    struct Device_Window : kf_test::Test_Window
    {
        using Test_Window::Test_Window;

        std::unique_ptr<kel_gui::VMods> create_vmods() override
        {
            ++vmods_made;
            return Test_Window::create_vmods();
        }

        int vmods_made = 0;
    };

    auto window_under_test = std::make_unique<Device_Window> (&world.app);
    auto& w = *window_under_test;
    std::vector<int> late;

    for (int mode = 0; mode < kel_gui::num_view_modes(); ++mode)
        if (kel_gui::view_traits (mode).build != nullptr && kel_gui::view_has (mode, P::built_late))
            late.push_back (mode);

    ASSERT_FALSE (late.empty());

    for (auto mode : late)
        EXPECT_EQ (w.get_built_page (mode), nullptr) << "mode " << mode;

    EXPECT_EQ (w.vmods_made, 0);
    w.init (nullptr, true, { "Reruzov" }, {});
    w.init (nullptr, true, { "Reruzov" }, {});
    EXPECT_EQ (w.vmods_made, 1);

    for (auto mode : late)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        auto* page = w.get_built_page (mode);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getParentComponent(), &w);
        EXPECT_EQ (std::count_if (w.getChildren().begin(), w.getChildren().end(),
                                  [page] (juce::Component* c) { return c == page; }),
                   1);
    }

    EXPECT_EQ (w.get_built_page (W::view_vmods), static_cast<juce::Component*> (w.get_vmods()));
}

} // namespace
