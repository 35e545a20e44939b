// The view-traits table decides what used to be lists of modes spread over the window: which modes
// are full-screen editors, mapping pages, synth views, pages that take the bar, and which item
// opens which page. Each decision is pinned here to the modes it must name, and no others.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/TuningApp.h"
#include "support/views/MotionTestOptions.h"
#include "support/views/SeqTestOptions.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/views/Screenshots.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
        { "comes to the front", P::to_front, { W::view_keys, W::view_drumpad, W::view_user, W::view_midi_monitor } },
        { "built in the first init", P::built_in_init,
          { W::view_perform, W::view_setup, W::view_vmacros, W::view_vmods, W::view_user } },
        { "follows the settings state", P::follows_settings, { W::view_setup } },
        { "builds the part pages", P::part_pages, { W::view_synth } },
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
        { W::view_motion, View_Bar::full, W::item_motion, View_Open::option },
        { W::view_tuning, View_Bar::full, W::item_tuning, View_Open::with_return },
        { W::view_synth_seq, View_Bar::full, W::item_motion, View_Open::option },
        { W::view_motion_seq, View_Bar::full, W::item_motion, View_Open::option },
        { W::view_midi_monitor, View_Bar::full, W::item_midi_monitor, View_Open::with_return },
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

        // An item whose options open pages opens none by itself.
        if (c.item >= 0)
            EXPECT_EQ (kel_gui::view_mode_of_item (c.item), c.open == View_Open::option ? -1 : c.mode);
    }

    EXPECT_EQ (kel_gui::view_mode_of_item (W::item_back), -1);
    EXPECT_EQ (kel_gui::view_mode_of_item (-1), -1);
}

// The MIDI monitor and the two full-screen editors are also sub-panels' contents; no other mode
// names a sub mode.
TEST (ViewTraits, SubPanelContentsNameTheirSubModes)
{
    std::map<int, int> const subs = {
        { W::view_motion, W::sub_motion },
        { W::view_synth_seq, W::sub_synth_seq },
        { W::view_midi_monitor, W::sub_midi_monitor },
    };

    for (auto mode : all_modes())
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        auto const sub = subs.find (mode);
        EXPECT_EQ (kel_gui::view_traits (mode).sub_mode, sub == subs.end() ? -1 : sub->second);
    }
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

// A built page shows in its own mode, in the modes that share it (the two editors together) and
// as its sub-panel content; in no other mode or sub mode.
TEST (ViewTraits, BuiltPagesShowInTheirModesAndAsTheirSubPanelContent)
{
    struct Case
    {
        int page;
        std::set<int> modes;
        std::set<int> subs;
    };

    Case const cases[] = {
        { W::view_motion, { W::view_motion, W::view_motion_seq }, { W::sub_motion } },
        { W::view_synth_seq, { W::view_synth_seq, W::view_motion_seq }, { W::sub_synth_seq } },
        { W::view_tuning, { W::view_tuning }, {} },
        { W::view_organiser, { W::view_organiser }, {} },
    };

    for (auto const& c : cases)
        for (auto mode : all_modes())
            for (int sub = W::sub_unset; sub <= W::sub_midi_monitor; ++sub)
            {
                SCOPED_TRACE ("page " + std::to_string (c.page) + ", mode " + std::to_string (mode) + ", sub " + std::to_string (sub));
                EXPECT_EQ (kel_gui::built_page_shows (c.page, mode, sub), c.modes.count (mode) == 1 || c.subs.count (sub) == 1);
            }
}

// An application that declares tuning tables, motion lanes and sequencer tracks, with the
// switches that put the "Motion" item on the main bar and build the organiser, so that every
// page a row builds is offered.
class Pages_App : public kf_test::Tuning_App
{
public:
    Pages_App() : Tuning_App (4)
    {
        auto options = kf_test::motion_test_options();
        options.has_tuning = m_options.has_tuning;
        options.tuning_rows = m_options.tuning_rows;
        options.tuning_row_values = m_options.tuning_row_values;
        options.synth_seq = kf_test::seq_test_description();
        m_options = options;

        for (auto const* name : { "has_motion", "has_synth_seq", "full_screen_motion_seq", "has_patch_browse" })
            get_app_state().set_switch (name, true);
    }
};

using Pages_World = kf_test::Tuning_World_Of<Pages_App>;

class ViewTraitsPages : public kf_test::TempHomeTest
{
protected:
    // An application that declares every page a row builds (the virtual modulators over its hub's
    // registry), and a window whose options ask for them, with the switches and settings that put
    // every item that opens one on the bar (the played pages and the user layout are on the
    // touch-style bar, the monitor's item needs its setting).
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

    Pages_World world;
    kel_midi::Parameters registry { &world.hub };
    std::unique_ptr<kf_test::Test_Window> window;

    static W::Options all_pages()
    {
        W::Options options;
        options.keyboard = true;
        options.drum_pads = true;
        options.midi_monitor = true;
        options.keyboard_options.channels = { 1, 2 };
        options.keyboard_options.channel_names = { "Synth 1", "Synth 2" };
        options.keyboard_options.synth_instances = { 0, 1 };
        options.drumpad_options.pad_notes = { 60, 62, 64, 65 };
        options.drumpad_options.pad_names = { "Drum 1", "Drum 2", "Drum 3", "Drum 4" };
        return options;
    }

    kf_test::Test_Window& build (W::Options const& options = all_pages())
    {
        auto& state = world.app.get_app_state();
        state.set_switch ("has_perf", true);
        state.set_switch ("app_has_controls", true);
        state.set_setting ("desktop_touch", true);
        state.set_setting ("show_midi_monitor", true);
        auto& w = kf_test::rebuild_window (window, world.app, true, options);
        w.setSize (1400, 900);
        kf_test::pump_pending();
        return w;
    }

    static bool on_bar (kel_gui::Selector_Base& bar, kel_gui::MyTextButton* item)
    {
        return bar.buttons.contains (item);
    }

    // Leaves the page as a user does: "Back" where the page offers it, a second click on an item
    // that toggles, else the "Synth" item; the organiser, which no item opens, as the model does.
    static void leave (W& w, int mode, kel_gui::MyTextButton* item)
    {
        if (item == nullptr)
            w.set_view_mode (W::view_synth);
        else if (kel_gui::view_traits (mode).open == View_Open::with_back)
            w.get_item (W::item_back).triggerClick();
        else if (item->getClickingTogglesState() && item->getRadioGroupId() == 0)
            item->triggerClick();
        else
            w.get_item (W::item_synth).triggerClick();

        kf_test::pump_pending();
    }

    // Opens the mode the way the window offers it: a click on the row's item; for an option of
    // the "Motion" item, clicks until that option is chosen (the first click from another page
    // opens the option the item shows, each further click steps to the next). The organiser has
    // no item: the model asks the window for it (show_organise).
    static void open (Window& w, int mode)
    {
        auto const& traits = kel_gui::view_traits (mode);

        if (traits.item < 0 && traits.label == nullptr)
        {
            ASSERT_EQ (mode, (int) W::view_organiser);
            w.show_organise (true);
            kf_test::pump_pending();
            return;
        }

        auto& item = traits.item >= 0 ? w.get_item (traits.item) : *w.get_built_page_item (mode);
        auto const clicks = traits.open == View_Open::option ? item.options.size() + 1 : 1;

        for (int i = 0; i < clicks && w.get_view_mode() != mode; ++i)
        {
            item.triggerClick();
            kf_test::pump_pending();
        }
    }

    static void expect_inside (Window& w, juce::Component const& page)
    {
        EXPECT_TRUE (page.isVisible()) << page.getName();
        EXPECT_FALSE (page.getBounds().isEmpty()) << page.getName();
        EXPECT_TRUE (w.getLocalBounds().contains (page.getBounds())) << page.getName() << " " << page.getBounds().toString();
    }
};

// Every page a row builds is the window's own hidden child, opened from its item on the main bar
// (or the "Motion" item's option that names it; the organiser at the model's request): it then
// shows alone among the built pages inside the window, (a row that brings it to the front puts it over
// every other child but the pop-up layer), and goes as the user leaves it for the synth view. Rows without a builder get none;
// the settings page, which follows the settings state, is opened below.
TEST_F (ViewTraitsPages, EachBuiltPageOpensFromItsItemOnTheBar)
{
    auto& w = build();
    auto* bar = w.get_main_selector();
    ASSERT_NE (bar, nullptr);
    std::vector<int> built;

    for (int mode = -1; mode <= kel_gui::num_view_modes(); ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        auto const& traits = kel_gui::view_traits (mode);
        auto* page = w.get_built_page (mode);
        EXPECT_EQ (page != nullptr, traits.build != nullptr);

        // The settings page has no item: the settings state opens it (a test of its own below).
        if (page == nullptr || kel_gui::view_has (mode, P::follows_settings))
        {
            EXPECT_EQ (w.get_built_page_item (mode), nullptr);
            continue;
        }

        built.push_back (mode);
        EXPECT_EQ (page->getParentComponent(), &w);
        EXPECT_FALSE (page->isVisible());

        if (auto* panel = dynamic_cast<kel_gui::UIComponent_Base*> (page))
            EXPECT_NE (std::find (w.get_panels().begin(), w.get_panels().end(), panel), w.get_panels().end());

        auto* item = w.get_built_page_item (mode);

        if (traits.item >= 0)
            EXPECT_EQ (item, &w.get_item (traits.item));
        else if (traits.label != nullptr)
            ASSERT_TRUE (item != nullptr && item->getButtonText() == juce::String (traits.label));
        else
            EXPECT_EQ (item, nullptr);

        if (traits.open == View_Open::option)
            EXPECT_TRUE (item->options.contains (traits.label)) << item->options.joinIntoString (",");
    }

    EXPECT_EQ (built, (std::vector<int> { W::view_perform, W::view_keys, W::view_drumpad, W::view_vmacros, W::view_vmods,
                                          W::view_user, W::view_motion, W::view_tuning, W::view_synth_seq,
                                          W::view_midi_monitor, W::view_organiser }));
    ASSERT_NE (w.get_organiser(), nullptr);
    EXPECT_EQ (w.get_organiser()->listener, static_cast<kel_gui::PresetBrowserListener*> (&w));

    for (auto mode : built)
    {
        SCOPED_TRACE (kel_gui::view_traits (mode).name);
        auto* page = w.get_built_page (mode);
        auto* item = w.get_built_page_item (mode);

        if (item != nullptr)
        {
            ASSERT_TRUE (on_bar (*bar, item));
            ASSERT_TRUE (item->isVisible());
        }

        open (w, mode);
        EXPECT_EQ (w.get_view_mode(), mode);
        expect_inside (w, *page);

        if (kel_gui::view_has (mode, P::to_front))
        {
            auto const n = w.getNumChildComponents();
            EXPECT_EQ (w.getChildComponent (n - 1), &w.get_content_component());
            EXPECT_EQ (w.getChildComponent (n - 2), page);
        }

        for (auto other : built)
            if (other != mode)
                EXPECT_FALSE (w.get_built_page (other)->isVisible()) << "mode " << other;

        leave (w, mode, item);
        EXPECT_EQ (w.get_view_mode(), Window::view_synth);
        EXPECT_FALSE (page->isVisible());
    }
}

// The settings page is built from its row in the first init by the window's create_settings_page,
// which a device window overrides with its own kind; the window holds it as a hidden child only as
// a full desktop window with "has_setup". It follows the settings state, not a mode: the
// sub-panel's "Settings" shows it inside the sub-panel, under the main panel; the logo's long
// press shows it as the settings view over the main area; each goes as the user leaves it.
TEST_F (ViewTraitsPages, TheSettingsPageFollowsTheSettingsStateFromTheSubPanelAndTheLogo)
{
    struct Device_Setup : kel_gui::Setup
    {
        using Setup::Setup;
    };

    struct Device_Window : kf_test::Test_Window
    {
        using Test_Window::Test_Window;

        std::unique_ptr<kel_gui::Setup> create_settings_page() override
        {
            ++made;
            return std::make_unique<Device_Setup> (get_app());
        }

        int made = 0;
    };

    struct Case
    {
        char const* name;
        bool has_setup, full_gui, held;
    };

    Case const cases[] = {
        { "full window with settings", true, true, true },
        { "without has_setup", false, true, false },
        { "second stage without the full window", true, false, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        world.app.get_app_state().set_switch ("has_setup", c.has_setup);
        std::unique_ptr<Device_Window> device;
        auto& w = kf_test::rebuild_window (device, world.app, c.full_gui, all_pages());
        w.init (nullptr, c.full_gui, { "Reruzov" }, {});
        EXPECT_EQ (w.made, 1) << "once, by the first init";

        auto* page = w.get_built_page (W::view_setup);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page, static_cast<juce::Component*> (w.get_settings_page()));
        EXPECT_NE (dynamic_cast<Device_Setup*> (page), nullptr) << "the device window's kind";
        EXPECT_EQ (w.get_built_page_item (W::view_setup), nullptr);
        EXPECT_NE (std::find (w.get_panels().begin(), w.get_panels().end(), w.get_settings_page()), w.get_panels().end());
        EXPECT_EQ (page->getParentComponent(), c.held ? &w : nullptr);
        EXPECT_EQ (w.get_settings_page()->version_label.getText().contains ("1.4.3"), c.held) << "the about line";
    }

    world.app.get_app_state().set_switch ("has_setup", true);
    std::unique_ptr<Device_Window> device;
    auto& w = kf_test::rebuild_window (device, world.app, true, all_pages());
    w.setSize (1400, 900);
    kf_test::pump_pending();
    auto& page = *w.get_settings_page();
    ASSERT_FALSE (page.isVisible());

    auto others_hidden = [&w]
    {
        for (int mode = 0; mode < kel_gui::num_view_modes(); ++mode)
            if (auto* other = w.get_built_page (mode); other != nullptr && mode != W::view_setup && mode != W::view_synth)
                EXPECT_FALSE (other->isVisible()) << kel_gui::view_traits (mode).name;
    };

    // The sub-panel's "Settings": the page fills the open sub-panel under the main panel.
    w.show_sub_panel (true);
    kf_test::pump_pending();
    auto& settings_item = w.get_item (W::item_settings);
    ASSERT_TRUE (on_bar (w.get_sub_panel_bar(), &settings_item));
    ASSERT_TRUE (settings_item.isVisible());
    settings_item.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (w.get_sub_mode(), (int) W::sub_settings);
    EXPECT_EQ (w.get_view_mode(), (int) W::view_synth);
    EXPECT_FALSE (w.is_settings_shown());
    expect_inside (w, page);
    EXPECT_GE (page.getY(), w.get_main_panel_h()) << page.getBounds().toString();
    others_hidden();
    kf_test::save_png (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f), "view_traits_settings_sub_panel.png");

    // Another sub-panel item puts it away; so does closing the sub-panel.
    w.get_item (W::item_faves).triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (w.get_sub_mode(), (int) W::sub_faves);
    EXPECT_FALSE (page.isVisible());
    settings_item.triggerClick();
    kf_test::pump_pending();
    ASSERT_TRUE (page.isVisible());
    w.show_sub_panel (false);
    kf_test::pump_pending();
    EXPECT_FALSE (page.isVisible());

    // The logo's long press: the settings view over the main area, while the press lasts.
    EXPECT_TRUE (w.long_press_clicked (&w.get_logo()));
    kf_test::pump_pending();
    EXPECT_EQ (w.get_view_mode(), (int) W::view_setup);
    EXPECT_TRUE (w.is_settings_shown());
    expect_inside (w, page);
    EXPECT_EQ (page.getBounds(), w.get_main_view_rect()) << "the main area";
    others_hidden();

    w.long_press_released (&w.get_logo());
    kf_test::pump_pending();
    EXPECT_EQ (w.get_view_mode(), (int) W::view_synth);
    EXPECT_FALSE (w.is_settings_shown());
    EXPECT_FALSE (page.isVisible());
}

// The keyboard and the drum pads are built as the window's options ask (or for an external
// application, whatever they say); without them neither page nor item is the window's.
TEST_F (ViewTraitsPages, PlayedPagesFollowTheWindowsOptions)
{
    struct Case
    {
        char const* name;
        bool keyboard, drum_pads, external;
    };

    Case const cases[] = {
        { "neither", false, false, false },
        { "keyboard", true, false, false },
        { "drum pads", false, true, false },
        { "external application", false, false, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        world.app.set_ext_app (c.external);
        auto options = all_pages();
        options.keyboard = c.keyboard;
        options.drum_pads = c.drum_pads;
        auto& w = build (options);
        EXPECT_EQ (w.get_keyboard() != nullptr, c.keyboard || c.external);
        EXPECT_EQ (w.get_drum_pads() != nullptr, c.drum_pads || c.external);
        EXPECT_EQ (w.get_keyboard_component(), w.get_keyboard());
        EXPECT_EQ (w.get_drumpad_component(), w.get_drum_pads());
        EXPECT_EQ (w.get_built_page_item (W::view_keys) != nullptr, w.get_keyboard() != nullptr);
        EXPECT_EQ (w.get_built_page_item (W::view_drumpad) != nullptr, w.get_drum_pads() != nullptr);
        ASSERT_NE (w.get_user_layout(), nullptr);
        EXPECT_EQ (w.get_user_component(), w.get_user_layout());
    }

    world.app.set_ext_app (false);
}

// The monitor is the sub-panel's content in its sub mode; the main bar's "MIDI Mon" takes it out of
// the sub-panel onto its page under the status bar, with the newest row in view, and "Synth"
// leaves the page.
TEST_F (ViewTraitsPages, TheMonitorFillsTheSubPanelAndItsOwnPage)
{
    auto& w = build();
    auto& monitor = w.get_midi_monitor();
    ASSERT_EQ (&monitor, w.get_built_page (W::view_midi_monitor));

    world.hub.show_midi_monitor = true;

    for (int i = 0; i < 60; ++i)
        world.hub.add_monitor_message ("line " + juce::String (i));

    monitor.set_messages (&world.hub.get_monitor());
    w.show_sub_panel (true);
    kf_test::pump_pending();

    // No bar offers the sub-panel's "MIDI Mon": the sub mode is set as its item would.
    w.set_sub_mode (W::sub_midi_monitor, false);
    kf_test::pump_pending();
    EXPECT_EQ (w.get_sub_mode(), (int) W::sub_midi_monitor);
    EXPECT_EQ (w.get_view_mode(), (int) W::view_synth);
    EXPECT_TRUE (monitor.isVisible());
    EXPECT_GE (monitor.getY(), w.get_main_panel_h()) << monitor.getBounds().toString();
    EXPECT_GT (monitor.getHeight(), 0);

    // Scrolled to the top in the sub-panel, then opened as a page.
    monitor.get_viewport().setViewPosition (0, 0);
    auto& item = w.get_item (W::item_midi_monitor);
    item.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (w.get_view_mode(), (int) W::view_midi_monitor);
    EXPECT_EQ (w.get_return_view_mode(), (int) W::view_synth);
    EXPECT_TRUE (monitor.isVisible());
    EXPECT_EQ (monitor.getBounds(), w.get_editor_area().withTrimmedBottom (1)) << "the page area under the status bar";
    EXPECT_LE (monitor.getBottom(), w.get_main_panel_h());
    EXPECT_EQ (w.getChildComponent (w.getNumChildComponents() - 2), &monitor) << "in front, though it already showed";

    auto& viewport = monitor.get_viewport();
    ASSERT_GT (monitor.get_rows().get_total_height(), viewport.getViewHeight()) << "more rows than fit";
    EXPECT_EQ (viewport.getViewPositionY(), monitor.get_rows().get_total_height() - viewport.getViewHeight());

    // Back on the synth page the sub-panel takes its monitor back, off the synth page.
    w.get_item (W::item_synth).triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (w.get_view_mode(), (int) W::view_synth);
    EXPECT_TRUE (monitor.isVisible());
    EXPECT_GE (monitor.getY(), w.get_main_panel_h()) << monitor.getBounds().toString();
    monitor.set_messages (nullptr);
}

// The "Motion" item's "M/S" has no page of its own: it shows the motion and sequence editors'
// pages together, one over the other. The same two objects are the sub-panel's motion and
// sequencer contents: the window holds one of each.
TEST_F (ViewTraitsPages, BothEditorsShowTogetherAndAreTheSubPanelsContents)
{
    auto& w = kf_test::rebuild_window (window, world.app, true);
    w.setSize (1400, 900);
    kf_test::pump_pending();
    auto* motion = w.get_built_page (W::view_motion);
    auto* seq = w.get_built_page (W::view_synth_seq);
    ASSERT_TRUE (motion != nullptr && seq != nullptr);
    EXPECT_EQ (motion, &w.get_motion());
    EXPECT_EQ (seq, &w.get_synth_seq());
    EXPECT_EQ (w.get_built_page (W::view_motion_seq), nullptr);
    // The window hears both editors' send, load and save.
    EXPECT_TRUE (w.get_motion().has_listener (&w));
    EXPECT_TRUE (w.get_synth_seq().has_listener (&w));

    int motions = 0, seqs = 0;

    for (auto* child : w.getChildren())
    {
        motions += dynamic_cast<kel_gui::Motion*> (child) != nullptr ? 1 : 0;
        seqs += dynamic_cast<kel_gui::SynthSeq*> (child) != nullptr ? 1 : 0;
    }

    EXPECT_EQ (motions, 1);
    EXPECT_EQ (seqs, 1);

    open (w, W::view_motion_seq);
    ASSERT_EQ (w.get_view_mode(), (int) W::view_motion_seq);
    expect_inside (w, *motion);
    expect_inside (w, *seq);
    EXPECT_LE (motion->getBottom(), seq->getY()) << motion->getBounds().toString() << " over " << seq->getBounds().toString();
    kf_test::save_png (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f), "view_traits_motion_seq.png");

    w.set_view_mode (Window::view_synth);
    EXPECT_FALSE (motion->isVisible());
    EXPECT_FALSE (seq->isVisible());

    struct Case
    {
        int sub;
        juce::Component* shown;
        juce::Component* hidden;
    };

    for (auto const& c : { Case { W::sub_motion, motion, seq }, Case { W::sub_synth_seq, seq, motion } })
    {
        SCOPED_TRACE ("sub mode " + std::to_string (c.sub));
        w.set_sub_mode (c.sub, true);
        EXPECT_EQ (w.get_view_mode(), (int) Window::view_synth);
        EXPECT_TRUE (c.shown->isVisible());
        EXPECT_FALSE (c.hidden->isVisible());
    }

    w.set_sub_mode (W::sub_hidden, true);
    EXPECT_FALSE (motion->isVisible());
    EXPECT_FALSE (seq->isVisible());
}

// The rows built in init run their builders there, once the device window exists: the window's
// constructor makes none of their pages, init makes each once (a second init adds none), and
// the device window's own factory answers the builder. The synth row's part pages come first, as
// hidden children that the part items, not the mode, show and the window does not place; the
// device window can drop them while it is whole.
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

        kel_gui::Built_Pages create_synth_pages() override
        {
            ++part_pages_made;
            kel_gui::Built_Pages pages;

            for (auto const* name : { "part 1", "part 2" })
                pages.push_back (std::make_unique<juce::Component> (name));

            return pages;
        }

        using Test_Window::drop_part_pages;
        int vmods_made = 0;
        int part_pages_made = 0;
    };

    auto window_under_test = std::make_unique<Device_Window> (&world.app);
    auto& w = *window_under_test;
    std::vector<int> late;

    for (int mode = 0; mode < kel_gui::num_view_modes(); ++mode)
        if (kel_gui::view_traits (mode).build != nullptr && kel_gui::view_has (mode, P::built_in_init))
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

    EXPECT_EQ (w.part_pages_made, 1);
    auto const parts = w.get_built_pages (W::view_synth);
    ASSERT_EQ (parts.size(), 2u);
    w.setSize (1400, 900);

    for (auto mode : { W::view_synth, W::view_vmacros, W::view_synth })
    {
        w.set_view_mode (mode);
        kf_test::pump_pending();

        for (auto* part : parts)
        {
            SCOPED_TRACE (part->getName().toStdString() + " in mode " + std::to_string (mode));
            EXPECT_EQ (part->getParentComponent(), &w);
            EXPECT_FALSE (part->isVisible());
            EXPECT_TRUE (part->getBounds().isEmpty());
        }
    }

    std::vector<juce::Component::SafePointer<juce::Component>> watched (parts.begin(), parts.end());
    w.drop_part_pages();
    EXPECT_TRUE (w.get_built_pages (W::view_synth).empty());

    for (auto const& part : watched)
        EXPECT_EQ (part.getComponent(), nullptr) << "a dropped part page is deleted";

    EXPECT_GE (w.getIndexOfChildComponent (w.get_built_page (W::view_vmods)), 0);
}

} // namespace
