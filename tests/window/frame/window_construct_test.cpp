#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/motion/Motion.h"
#include "kel_gui/motion/SynthSeq.h"
#include "kel_gui/presets/Favourites.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_app/AppState.h"
#include "kel_gui/setup/Setup.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

namespace
{

using kf_test::Window_Fixture;
using Window = kel_gui::MainGUI_Base;

// A freshly built window shows the synth page with no sub-panel content chosen yet.
TEST (WindowConstruct, StartsInItsInitialViewState)
{
    Window_Fixture fixture;
    kf_test::Test_Window window (&fixture.app);

    EXPECT_EQ (window.getName(), "Main_GUI");
    EXPECT_EQ (window.get_view_mode(), Window::view_synth);
    EXPECT_EQ (window.get_sub_mode(), Window::sub_unset);
    EXPECT_FALSE (window.is_full());
    EXPECT_TRUE (window.is_sub_panel_hidden());
    EXPECT_FLOAT_EQ (window.get_zoom(), 1.0f);
    EXPECT_EQ (window.get_user_layout(), nullptr);
    EXPECT_EQ (window.get_performance_view(), nullptr);
    EXPECT_EQ (window.get_vmacros(), nullptr);
    EXPECT_EQ (window.get_expand_button(), nullptr);
    EXPECT_EQ (window.get_patches_button(), nullptr);
    EXPECT_FALSE (window.isTimerRunning()) << "the timer waits for the start-up";
    EXPECT_EQ (fixture.app.get_main_gui_interface(), &window);
}

TEST (WindowConstruct, BuildsTheSelectorItemsWithTheirTexts)
{
    Window_Fixture fixture;
    kf_test::Test_Window window (&fixture.app);

    struct Case { int item; char const* text; };
    Case const cases[] = { { Window::item_patches, "Patches" }, { Window::item_synth, "Synth" },
                           { Window::item_all, "All" }, { Window::item_hide, "Hide" },
                           { Window::item_xy_perf, "XY Perf" }, { Window::item_rand_morph, "Rand Morph" },
                           { Window::item_back, "Back" }, { Window::item_more, "More..." },
                           { Window::item_seq, "Seq" }, { Window::item_seq2, "Seq" },
                           { Window::item_sysex, "Sysex" }, { Window::item_midi_monitor, "MIDI Mon" },
                           { Window::item_sub_midi_monitor, "MIDI Mon" }, { Window::item_mod, "Mod" } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (window.get_item (c.item).getButtonText(), c.text);
        EXPECT_EQ (window.get_item (c.item).getParentComponent(), nullptr);
    }

    EXPECT_EQ (Window::item_extra, 39);
    EXPECT_EQ (window.get_extra_combo().getName(), "Extra");
    EXPECT_EQ (window.get_item (Window::item_synth).getTooltip(), "SHIFT-click to change colour");
    EXPECT_EQ (window.get_item (Window::item_all).option_button_name, "select_control_all");
    EXPECT_EQ (window.get_item (Window::item_map).option_button_name, "select_map");
    EXPECT_EQ (fixture.state().get_option_button_val ("select_control_all", -1), 0);
    EXPECT_EQ (fixture.state().get_option_button_val ("select_map", -1), 0);
}

// The sub-views the window adds to itself are hidden, in their order (the pages built from their
// view-traits rows first, in mode order); nothing is laid out.
TEST (WindowConstruct, AddsItsSubViewsHiddenInOrder)
{
    Window_Fixture fixture;
    kf_test::Test_Window window (&fixture.app);

    // The pages built from their rows come first, in mode order; the monitor comes to the front
    // on its own page.
    std::vector<juce::Component*> const expected { &window.get_motion(), &window.get_tuning_page(),
                                                   &window.get_synth_seq(), &window.get_midi_monitor(),
                                                   &window.get_favourites(), &window.get_help_toggle() };
    int last = -1;

    for (auto* child : expected)
    {
        SCOPED_TRACE (child->getName());
        auto const index = window.getIndexOfChildComponent (child);
        EXPECT_GT (index, last);
        EXPECT_FALSE (child->isVisible());
        last = index;
    }

    EXPECT_EQ (window.get_panels().front(), &window);
    EXPECT_EQ (window.get_favourites().global_slots.size(), 16);
    EXPECT_EQ (window.get_favourites().plugin_slots.size(), 16);
    // Without the switch the browser is no child and not among the panels, and there is no
    // organiser.
    EXPECT_EQ (window.get_browser().getParentComponent(), nullptr);
    EXPECT_EQ (window.get_organiser(), nullptr);
    EXPECT_TRUE (window.get_rand_heading().isVisible());
    EXPECT_EQ (window.get_rand_heading().getText(), "Randomise");
}

TEST (WindowConstruct, BuildsKeyboardAndDrumPadsOnlyWhenAsked)
{
    struct Case { bool keyboard, drum_pads; };

    for (auto const c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        SCOPED_TRACE (juce::String (int (c.keyboard)) + juce::String (int (c.drum_pads)));
        Window_Fixture fixture;
        Window::Options options;
        options.keyboard = c.keyboard;
        options.drum_pads = c.drum_pads;
        options.drumpad_options.pad_notes = { 60, 62 };
        options.drumpad_options.pad_parts = { 3, 4 };
        options.drumpad_options.pad_names = { "Drum 1", "Drum 2" };
        kf_test::Test_Window window (&fixture.app, options);

        EXPECT_EQ (window.get_keyboard() != nullptr, c.keyboard);
        EXPECT_EQ (window.get_drum_pads() != nullptr, c.drum_pads);
        EXPECT_EQ (window.get_keyboard_component(), window.get_keyboard());

        if (auto* pads = window.get_drum_pads())
        {
            ASSERT_EQ (pads->drumpad_states.size(), 2u);
            EXPECT_EQ (pads->drumpad_states[1].note, 62);
            EXPECT_EQ (pads->drumpad_states[1].name, "Drum 2");
            EXPECT_EQ (pads->fixed_vel_button.getButtonText(), "Fixed Vel");
        }
    }
}

// A keyboard over two synth parts, as the Reruzov window asks for it.
Window::Options two_part_keyboard()
{
    Window::Options options;
    options.keyboard = true;
    options.keyboard_options.channels = { 1, 2 };
    options.keyboard_options.channel_names = { "Synth 1", "Synth 2" };
    options.keyboard_options.synth_instances = { 0, 1 };
    return options;
}

// An external application keeps its keyboard channels' names and colours in its settings (an
// empty name keeps the options' one); the device application takes them from its options.
TEST (WindowConstruct, AnExternalApplicationsKeyboardTakesItsSavedNamesAndColours)
{
    for (auto const external : { true, false })
    {
        SCOPED_TRACE (external ? "external" : "device application");
        Window_Fixture fixture;
        fixture.app.set_ext_app (external);
        fixture.state().set_setting ("keyboard_channel_names", "Lead,");
        fixture.state().set_setting ("keyboard_channel_cols", "4278190335,4294901760");

        auto options = two_part_keyboard();
        options.keyboard_options.synth_instances = {};
        options.keyboard_options.channel_colours = { (int) 0xff00ff00, (int) 0xff00ff00 };
        kf_test::Test_Window window (&fixture.app, options);

        auto const& channels = window.get_keyboard()->channel_states;
        ASSERT_EQ (channels.size(), 2u);
        EXPECT_EQ (channels[0].name, external ? "Lead" : "Synth 1");
        EXPECT_EQ (channels[1].name, "Synth 2");
        EXPECT_EQ (channels[0].colour, juce::Colour (external ? 0xff0000ffu : 0xff00ff00u));
        EXPECT_EQ (channels[1].colour, juce::Colour (external ? 0xffff0000u : 0xff00ff00u));
    }
}

// Root, scale and octave come from the settings file; a root or scale the keyboard cannot show
// keeps the channel's default, an octave outside the selector takes its nearest entry.
TEST (WindowConstruct, KeyboardChannelsTakeOnlyStoredValuesInRange)
{
    Window_Fixture fixture;
    auto& s = fixture.state();
    s.set_setting ("keyboard_root_0", 7);
    s.set_setting ("keyboard_scale_0", 3);
    s.set_setting ("keyboard_oct_0", 4);
    s.set_setting ("keyboard_root_1", 99);
    s.set_setting ("keyboard_scale_1", -5);
    s.set_setting ("keyboard_oct_1", 1000);
    s.set_setting ("keyboard_link_quant_1", false);

    auto const options = two_part_keyboard();
    kf_test::Test_Window window (&fixture.app, options);

    auto const& channels = window.get_keyboard()->channel_states;
    ASSERT_EQ (channels.size(), 2u);
    EXPECT_EQ (channels[0].root, 7);
    EXPECT_EQ (channels[0].scale, 3);
    EXPECT_EQ (channels[0].octave, 4);
    EXPECT_EQ (channels[1].root, kel_gui::Keyboard::default_root);
    EXPECT_EQ (channels[1].scale, kel_gui::Keyboard::default_scale);
    EXPECT_EQ (channels[1].octave, kel_gui::Keyboard::max_octaves - 1);
    EXPECT_EQ (channels[1].name, "Synth 2");
    EXPECT_EQ (channels[1].synth_instance, 1);
    EXPECT_FALSE (channels[1].link_quant);
    EXPECT_TRUE (window.get_keyboard()->channel_selector.isVisible());
}

// A first start (no keys stored): Standard view, root C, scale Chromatic, octave 0, the toggles
// off. Stored channel names are not applied: a rename lasts until the application quits.
TEST (WindowConstruct, KeyboardFirstStartAndStoredChannelNames)
{
    Window_Fixture fixture;
    auto const options = two_part_keyboard();

    {
        kf_test::Test_Window window (&fixture.app, options);
        auto& k = *window.get_keyboard();
        EXPECT_EQ (k.view_mode_combo.getText(), "Standard");
        EXPECT_EQ (k.root_combo.getText(), "C");
        EXPECT_EQ (k.scale_combo.getText(), "Chromatic");
        EXPECT_EQ (k.channel_states[0].scale, 0);
        EXPECT_EQ (k.channel_states[1].octave, 0);
        EXPECT_FALSE (k.chords_toggle.getToggleState());
        EXPECT_FALSE (k.vel_sens_button.getToggleState());
        EXPECT_FALSE (k.link_toggle.getToggleState());
        EXPECT_FALSE (k.link_quant_toggle.getToggleState());
        EXPECT_EQ (k.chord_selector.get_items().joinIntoString (","), "Major,Major,Major,Major,Major,Major,Major,Major");

        k.channel_states[1].name = "Bass";
        k.update_channel_names (true);
        EXPECT_EQ (fixture.state().get_setting ("keyboard_channel_names", juce::String()), "Synth 1,Bass");
    }

    kf_test::Test_Window restarted (&fixture.app, options);
    EXPECT_EQ (restarted.get_keyboard()->channel_selector.get_items(), juce::StringArray ({ "Synth 1", "Synth 2" }));
    EXPECT_EQ (restarted.get_keyboard()->channel_states[1].name, "Synth 2");
}

TEST (WindowConstruct, ReadsLayoutSettingsWithTheirDefaults)
{
    Window_Fixture fixture;
    kf_test::Test_Window plain (&fixture.app);
    EXPECT_EQ (plain.status_bar_h, 20);
    EXPECT_EQ (plain.button_bar_h, 20);

    fixture.state().set_setting ("status_bar_h", 26);
    fixture.state().set_setting ("button_bar_h", 24);
    kf_test::Test_Window set (&fixture.app);
    EXPECT_EQ (set.status_bar_h, 26);
    EXPECT_EQ (set.button_bar_h, 24);
}

//==============================================================================================
// Teardown and the second stage, over the Reruzov application

class WindowStagesTest : public kf_test::ProcessorTest
{
protected:
    kel_kf::Reruzov::App& app() { return *static_cast<kel_kf::Reruzov::App*> (m_processors.back()->get_app()); }
    kel_midi::MIDIProcessor& hub() { return *app().get_hub(); }

    kel_kf::Reruzov::MainGUI& window()
    {
        return *dynamic_cast<kel_kf::Reruzov::MainGUI*> (app().get_main_gui_interface());
    }

    // Builds the window, and runs its second stage unless constructed_only.
    kel_kf::Reruzov::MainGUI& build (bool constructed_only = false)
    {
        app().create_gui (true);

        if (! constructed_only)
            app().create_gui (false);

        return window();
    }
};

// A window that never ran its second stage is deleted safely, and the controller no longer
// holds it.
TEST_F (WindowStagesTest, TeardownWithoutSecondStageLeavesTheModelClean)
{
    make_processor();
    build (true);
    delete &window();

    EXPECT_EQ (app().get_main_gui_interface(), nullptr);
}

// The window always joins the hub (whatever the monitor setting) and leaves it, and the
// registry, when it goes; the controller forgets it first.
TEST_F (WindowStagesTest, JoinsTheHubWithTheMonitorOffAndLeavesOnTeardown)
{
    make_processor();
    app().get_app_state().set_setting ("show_midi_monitor", false);
    auto& w = build();
    auto* as_hub_listener = static_cast<kel_midi::MIDIProcessor::Listener*> (&w);

    int heard = 0;
    struct Probe : kel_midi::MIDIProcessor::Listener
    {
        int& count;
        explicit Probe (int& c) : count (c) {}
        void midi_monitor_updated() override { ++count; }
    } probe (heard);

    hub().add_listener (&probe);
    hub().call_listeners ([&] (kel_midi::MIDIProcessor::Listener& l) {
        if (&l == as_hub_listener)
            ++heard;
    });
    EXPECT_EQ (heard, 1);

    delete &window();
    heard = 0;
    hub().call_listeners ([&] (kel_midi::MIDIProcessor::Listener& l) {
        if (&l == as_hub_listener)
            ++heard;
    });
    EXPECT_EQ (heard, 0);
    hub().remove_listener (&probe);
}

TEST_F (WindowStagesTest, SecondStageBuildsTheDesktopFrame)
{
    make_processor();
    auto& w = build();

    ASSERT_NE (w.get_expand_button(), nullptr);
    EXPECT_EQ (w.get_expand_button()->getButtonText(), "Full");
    EXPECT_TRUE (w.get_expand_button()->getClickingTogglesState());
    EXPECT_EQ (w.get_patches_button(), nullptr);
    EXPECT_NE (w.get_user_layout(), nullptr);
    EXPECT_TRUE (w.is_full_gui());
    EXPECT_EQ (w.get_settings_page()->synth_names, std::vector<std::string> { "Reruzov" });
    EXPECT_EQ (w.get_patch_bar()->m_presets, app().get_presets());
    EXPECT_EQ (w.get_patch_bar()->m_load_sysex_bank.shift_text, "Load Sysex Folder");
    EXPECT_EQ (w.get_patch_bar()->m_save_sysex_bank.getTooltip(), "Save sysex bank (SHIFT for save sysex folder)");
    EXPECT_EQ (w.get_num_synth_instances(), 2);
}

// Types that no pad may drive (words, long words, the name, nibbles), parameters without a
// control or number, and unmappable ones stay out of both lists, which keep registry order.
TEST_F (WindowStagesTest, MappableListsFollowTheRegistryRules)
{
    make_processor();
    auto& registry = *hub().get_params();
    juce::Component dummy;
    std::vector<kel_midi::Parameter*> bound;

    for (auto* p : registry.get_params())
        if (p != nullptr && p->id != -1 && bound.size() < 6)
            bound.push_back (p);

    ASSERT_EQ (bound.size(), 6u);
    using T = kel_midi::SysexType;
    bound[0]->sysex_type = T::byte;
    bound[1]->sysex_type = T::name;
    bound[2]->sysex_type = T::nibbles;
    bound[3]->sysex_type = T::byte;
    bound[3]->mappable = false;
    bound[4]->sysex_type = T::word_le;
    bound[5]->sysex_type = T::long_be;

    for (auto* p : bound)
        p->control = &dummy;

    // The window's pages bind every other parameter as well: those are kept out of the lists
    // here, so that the rules show on the six alone.
    for (auto* p : registry.get_params())
        if (p != nullptr && std::find (bound.begin(), bound.end(), p) == bound.end())
            p->mappable = false;

    build();

    EXPECT_EQ (registry.mappable_numbers, (std::vector<int> { bound[0]->index, bound[4]->index }));
    juce::StringArray const names { bound[0]->mapping_name, bound[4]->mapping_name };
    EXPECT_EQ (registry.mappable_names, names);

    for (auto* p : bound)
        p->control = nullptr;
}

// Called from another thread, the hand-off runs later on the message thread, where the patch
// bar's names are filled.
TEST_F (WindowStagesTest, PostCreateOffTheMessageThreadRunsOnIt)
{
    make_processor();
    auto& w = build();
    w.get_patch_bar()->m_patch_combo.clear (juce::dontSendNotification);

    std::thread worker ([&w] { w.post_create(); });
    worker.join();
    EXPECT_EQ (w.get_patch_bar()->m_patch_combo.getNumItems(), 0);

    ASSERT_TRUE (kf_test::pump_until ([&w] { return w.get_patch_bar()->m_patch_combo.getNumItems() > 0; }));
}

} // namespace
