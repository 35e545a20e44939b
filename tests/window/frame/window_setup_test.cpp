// The Reruzov settings page against the emulated device on the loopback backend: the port lists,
// choosing a port, persistence across a restart, the status line, the channel selectors, the
// toggles and their keys, and the pictures of the connected and the failed page.

#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Setup.h"
#include "kel_kfmod_reruzov/gui/Reruzov_TabletSetup.h"
#include "platform/JuceHttp.h"
#include "platform/Platform.h"
#include "support/platform/FakeDialogs.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/ReruzovWindow.h"
#include "support/views/Legibility.h"
#include "support/views/Screenshots.h"
#include "support/views/Tidy.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{

using kf_test::EmulatedDevice;
using Page = kel_gui::Setup;
using kel_kf::Reruzov::Reruzov_Setup;

class WindowSetupTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // The application connected to a Reruzov, its window built and its page laid out.
    void start_connected()
    {
        start_and_fetch (Mode::reruzov);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui() != nullptr; }));
        page().setSize (1000, 400);
        page().setup_flex (true);
        // Devices that appeared after the window's start are listed by a rescan, as the user's.
        page().get_midi_outputs();
        page().get_midi_inputs();
        m_dialogs->clear();
    }

    kel_kf::Reruzov::MainGUI* gui() const
    {
        auto* app = m_processor != nullptr ? m_processor->get_app() : nullptr;
        return app != nullptr ? dynamic_cast<kel_kf::Reruzov::MainGUI*> (app->get_main_gui_interface()) : nullptr;
    }

    Reruzov_Setup& page() const { return *dynamic_cast<Reruzov_Setup*> (gui()->get_settings_page()); }
    kel_midi::MIDIPort& port (int index) const { return *m_hub->get_port (index); }
    kel_app::AppState& state() const { return m_processor->get_app()->get_app_state(); }

    // Picks the entry of a port list as the user does: the combo's selection, notified.
    void pick (kel_gui::MultiCombo& combo, juce::String const& text)
    {
        auto const index = combo.get_grid().get_items().indexOf (text);
        ASSERT_GE (index, 0) << text;
        combo.select_grid_index (index, juce::sendNotificationSync);
        exchange();
    }

    // A device plugged in after start-up, found by a rescan of both ports.
    kel_platform::LoopbackMidiBackend::Loopback_Device& plug (juce::String const& name)
    {
        auto& device = m_loopback->add_device (name);
        rescan();
        return device;
    }

    void rescan()
    {
        port (Page::synth_port).set_filter_devices (false);
        for (auto const index : { Page::synth_port, Page::control_port })
        {
            kel_midi::MIDIPort::Scan_Options options;
            options.force = true;
            port (index).scan_devices (options);
        }

        page().get_midi_outputs();
        page().get_midi_inputs();
    }

    // The value of a key as the settings file on disk holds it; null when absent.
    std::unique_ptr<juce::String> saved (juce::String const& key) const
    {
        auto* file = state().get_settings_file();
        auto xml = file != nullptr ? juce::parseXML (file->getFile()) : nullptr;

        if (xml != nullptr)
            for (auto* value : xml->getChildIterator())
                if (value->getStringAttribute ("name") == key)
                    return std::make_unique<juce::String> (value->getStringAttribute ("val"));

        return nullptr;
    }

    juce::Colour list_colour (kel_gui::MultiCombo& combo) const { return combo.findColour (juce::ComboBox::backgroundColourId); }
    juce::Colour line_colour() const { return page().status_label.findColour (juce::Label::backgroundColourId); }
};

//==============================================================================================
// Port lists and choosing a port

TEST_F (WindowSetupTest, ListsShowTheDeviceAndLeaveOpenInputsOutOfTheSurfaceList)
{
    start_connected();
    plug ("Surface");
    auto& p = page();

    auto const synth_items = p.synth_midi_combo.get_grid().get_items();
    ASSERT_FALSE (synth_items.isEmpty());
    EXPECT_EQ (synth_items[0], "[None]");
    EXPECT_TRUE (synth_items.contains ("Reruzov"));
    EXPECT_TRUE (synth_items.contains ("Surface"));
    EXPECT_EQ (p.synth_midi_combo.getText(), "Reruzov");

    // The device's input is open on port 0: the surface list leaves it out.
    auto const surface_items = p.control_surface_combo.get_grid().get_items();
    EXPECT_EQ (surface_items[0], "[None]");
    EXPECT_FALSE (surface_items.contains ("Reruzov"));
    EXPECT_TRUE (surface_items.contains ("Surface"));
    EXPECT_EQ (p.control_surface_combo.getText(), "[None]");
}

// A rescan that finds the device lists it and says nothing.
TEST_F (WindowSetupTest, RescanThatFindsTheDeviceSaysNothing)
{
    start_connected();
    m_dialogs->clear();
    page().rescan_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (m_dialogs->records().empty());
    EXPECT_TRUE (page().synth_midi_combo.get_grid().get_items().contains ("Reruzov"));
}

TEST_F (WindowSetupTest, ChoosingTheDeviceHandshakesAndReselectingKeepsItOpen)
{
    start_connected();
    auto& p = page();

    // "[None]" closes the port without an alert.
    pick (p.synth_midi_combo, "[None]");
    EXPECT_FALSE (port (0).is_in_open());
    EXPECT_FALSE (port (0).is_out_open());
    EXPECT_TRUE (m_dialogs->records().empty());
    EXPECT_EQ (p.status_label.getText(), Page::status_look (7).text);
    EXPECT_FALSE (gui()->is_midi_connected());

    m_device->clear_received();
    pick (p.synth_midi_combo, "Reruzov");
    ASSERT_TRUE (port (0).is_in_open() && port (0).is_out_open());
    ASSERT_FALSE (device_got().empty());
    EXPECT_EQ (device_got().front(), EmulatedDevice::identity_request());
    ASSERT_TRUE (kf_test::pump_until ([&p] { return p.status_label.getText() == "Connected"; }));
    EXPECT_EQ (list_colour (p.synth_midi_combo), juce::Colour (Page::colour_connected));
    EXPECT_EQ (line_colour(), juce::Colour (Page::colour_connected));
    EXPECT_TRUE (gui()->is_midi_connected());
    EXPECT_TRUE (m_dialogs->records().empty());

    // The same device again: nothing closes, nothing is sent.
    m_device->clear_received();
    auto changed = true;
    auto const index = page().find_device_position (0, "Reruzov", false);
    EXPECT_TRUE (p.select_midi (0, index, "Reruzov", false, changed));
    EXPECT_FALSE (changed);
    exchange();
    EXPECT_TRUE (port (0).is_in_open() && port (0).is_out_open());
    EXPECT_TRUE (device_got().empty());
}

TEST_F (WindowSetupTest, ADeviceThatCannotOpenWarnsAndLeavesThePortClosed)
{
    start_connected();
    auto& broken = plug ("Broken Synth");
    broken.refuse_input = true;
    auto& p = page();

    pick (p.synth_midi_combo, "Broken Synth");

    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::warning);
    EXPECT_EQ (m_dialogs->last().title, "Connect Reruzov");
    EXPECT_EQ (m_dialogs->last().text, "Unable to open MIDI in & MIDI out: \n\nBroken Synth");
    EXPECT_FALSE (port (0).is_in_open());
    EXPECT_FALSE (port (0).is_out_open());
    EXPECT_EQ (broken.open_inputs() + broken.open_outputs(), 0);
    EXPECT_FALSE (gui()->is_midi_connected());
    EXPECT_NE (p.status_label.getText(), "Connected");
}

TEST_F (WindowSetupTest, ASurfaceBelowTheDeviceOpensOnlyItsOwnInputOnPortTwo)
{
    start_connected();
    auto& surface = plug ("Surface");
    auto& p = page();

    pick (p.control_surface_combo, "Surface");

    EXPECT_TRUE (port (2).is_in_open());
    EXPECT_EQ (port (2).get_in_name(), "Surface");
    EXPECT_FALSE (port (2).is_out_open());
    EXPECT_EQ (surface.open_inputs(), 1);
    EXPECT_EQ (surface.open_outputs(), 0);
    EXPECT_EQ (port (0).get_in_name(), "Reruzov");
    EXPECT_EQ (p.control_surface_combo.getText(), "Surface");
    EXPECT_FALSE (p.control_surface_combo.get_grid().get_items().contains ("Surface"));
}

// A choice made in a list older than the device list opens the entry's own device, or nothing
// when it has gone.
TEST_F (WindowSetupTest, AChoiceFromAStaleListOpensByNameOrNothing)
{
    start_connected();
    plug ("Alpha");
    plug ("Surface");
    auto& p = page();
    auto const stale_surface = p.find_device_position (0, "Surface", false);

    // Alpha leaves: every later entry moves up one place.
    m_loopback->remove_device ("Alpha");
    kel_midi::MIDIPort::Scan_Options options;
    options.force = true;
    port (0).scan_devices (options);

    auto changed = false;
    p.select_midi (0, stale_surface, "Surface", false, changed);
    exchange();
    EXPECT_EQ (port (0).get_in_name(), "Surface");

    // A name that is no longer listed opens nothing and refills the lists.
    m_loopback->remove_device ("Surface");
    port (0).scan_devices (options);
    EXPECT_FALSE (p.select_midi (0, stale_surface, "Surface", false, changed));
    EXPECT_FALSE (changed);
    EXPECT_FALSE (p.synth_midi_combo.get_grid().get_items().contains ("Surface"));
}

//==============================================================================================
// Persistence

TEST_F (WindowSetupTest, ChoicesAreSavedUnderTheHubsKeysAndReopenAfterARestart)
{
    start_connected();
    plug ("Surface");
    auto& p = page();

    pick (p.control_surface_combo, "Surface");
    pick (p.synth_midi_combo, "[None]");
    pick (p.synth_midi_combo, "Reruzov");

    for (auto const* key : { "midi_port_0", "midi_in_0", "midi_out_0", "midi_in_2", "midi_chs_0" })
        EXPECT_NE (saved (key), nullptr) << key;

    // The device is found by the port's own names: no custom name.
    EXPECT_EQ (*saved ("midi_port_0"), "");
    EXPECT_EQ (*saved ("midi_in_0"), "Reruzov");
    EXPECT_EQ (*saved ("midi_in_2"), "Surface");

    // A controller rebuilt over the same HOME opens the chosen device at start-up.
    stop();
    auto& restarted = make_processor (m_wrapper, false, true);
    m_device = std::make_unique<EmulatedDevice> (*m_loopback, Mode::reruzov);
    restarted.init();
    kf_test::pump_pending();
    auto& synth = *hub_of (restarted).get_port (0);
    EXPECT_TRUE (synth.is_in_open());
    EXPECT_EQ (synth.get_in_name(), "Reruzov");
    EXPECT_EQ (synth.get_out_name(), "Reruzov");
    m_device.reset();
}

// The window prepares its page: the mode from the start-up property, toggles from the settings
// where the capabilities allow them, the about line.
TEST_F (WindowSetupTest, WindowPreparesThePageFromTheStartupModeAndSettings)
{
    for (auto const mode : { Mode::reruzov, Mode::zezozi })
    {
        SCOPED_TRACE (mode == Mode::zezozi ? "zezozi" : "reruzov");
        start (mode);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui() != nullptr; }));
        auto& p = page();

        // "reruzov" and "zezozi" are not listed as written: the fallback picks the index.
        EXPECT_EQ (p.mode_combo.get_selected_grid_index(), mode == Mode::zezozi ? 1 : 0);
        EXPECT_EQ (p.synth_names, std::vector<std::string> { "Reruzov" });
        EXPECT_TRUE (p.version_label.getText().startsWith (state().get_app_name() + " "));
        EXPECT_TRUE (p.desktop_touch_toggle.isVisible());
        EXPECT_EQ (p.desktop_touch_toggle.getToggleState(), (bool) state().get_setting ("desktop_touch"));
        EXPECT_FALSE (p.auto_send_toggle.isVisible()) << "the page does not offer it";
        EXPECT_EQ (p.remote_mode_combo.get_selected_grid_index(), m_hub->remote_mode.load());

        for (auto& combo : p.channel_combos)
            EXPECT_EQ (combo->isEnabled(), mode == Mode::reruzov);

        stop();
    }
}

//==============================================================================================
// Status, channels

TEST_F (WindowSetupTest, InputThreadStatusArrivesPackedAndColoursOnlyItsList)
{
    start_connected();
    auto& p = page();
    auto const synth_before = list_colour (p.synth_midi_combo);

    std::thread input ([this, &p] { p.midi_port_status_update (&port (2), kel_midi::MIDIPort::NOT_AVAILABLE); });
    input.join();
    kf_test::pump_pending();

    EXPECT_EQ (list_colour (p.control_surface_combo), juce::Colour (Page::colour_failed));
    EXPECT_EQ (list_colour (p.synth_midi_combo), synth_before);
    EXPECT_EQ (p.status_label.getText(), "Connected");
}

TEST_F (WindowSetupTest, ChannelSelectorsSetTheSlotsAndRefreshSendsNothing)
{
    start_connected();
    auto& p = page();
    ASSERT_EQ (p.channel_combos.size(), 3u);
    EXPECT_EQ (p.caption_of (*p.channel_combos[2])->getText(), "Drums Ch");

    // "Synth 2 Ch" to channel 5 sets slot 1 at once.
    p.channel_combos[1]->select_grid_index (4, juce::sendNotificationSync);
    EXPECT_EQ (port (0).get_channel (1), 5);
    EXPECT_TRUE (saved ("midi_chs_0")->startsWith ("1;5;10;"));

    // The next synth 2 edit goes out on the chosen channel.
    m_device->clear_received();
    auto& cutoff_2 = *m_params->get_param_ ("/s2/filter/cutoff");
    cutoff_2.set_val (99, kel_midi::Set::no_dirty_notice);
    ASSERT_TRUE (m_hub->output_control (cutoff_2));
    settle();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb4, 74, 99 } }));

    // The device reports its settings: the selectors show the slots; nothing goes out or is saved.
    port (0).set_channel (0, 3, false);
    port (0).set_channel (2, -1, false);
    m_device->clear_received();
    auto const file_before = state().get_settings_file()->getFile().loadFileAsString();
    p.handleCommandMessage (Page::command_refresh_channels);
    exchange();
    EXPECT_EQ (p.channel_combos[0]->get_selected_grid_index(), 2);
    EXPECT_EQ (p.channel_combos[1]->get_selected_grid_index(), 4);
    EXPECT_EQ (p.channel_combos[2]->get_selected_grid_index(), 2);
    EXPECT_TRUE (device_got().empty());
    EXPECT_EQ (state().get_settings_file()->getFile().loadFileAsString(), file_before);
}

//==============================================================================================
// The page on touch layouts

// On touch layouts the Reruzov window's settings page, built from its row, lives inside the touch
// settings page its factory wrapped it in, which is the window's child: the "Setup" button shows
// that page on screen over the main view with the settings in it, and takes it away again.
TEST_F (WindowSetupTest, TabletAndPhoneSettingsLiveInsideTheTouchPage)
{
    if (! kel_app::AppState::is_touch())
        GTEST_SKIP() << "touch layouts only";

    start_connected();
    auto& w = *gui();
    auto* touch = dynamic_cast<kel_kf::Reruzov::Reruzov_TabletSetup*> (w.get_tablet_setup());
    ASSERT_NE (touch, nullptr);
    EXPECT_EQ (w.get_built_page (kel_gui::MainGUI_Base::view_setup), static_cast<juce::Component*> (&page()));
    EXPECT_EQ (touch->get_setup(), &page());
    EXPECT_EQ (page().getParentComponent(), touch);

    w.setSize (kel_app::AppState::m_tablet ? 1024 : 812, kel_app::AppState::m_tablet ? 768 : 375);
    auto* setup_button = w.get_expand_button();
    ASSERT_NE (setup_button, nullptr);
    EXPECT_EQ (setup_button->getButtonText(), "Setup");
    setup_button->triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (w.is_settings_shown());
    EXPECT_TRUE (touch->isVisible());
    EXPECT_TRUE (page().isVisible());
    EXPECT_EQ (page().getParentComponent(), touch);
    EXPECT_EQ (touch->getParentComponent(), &w);
    EXPECT_TRUE (w.getLocalBounds().contains (touch->getBounds())) << touch->getBounds().toString();
    kf_test::save_png (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f),
                       juce::String ("setup_touch_") + (kel_app::AppState::m_tablet ? "tablet" : "phone") + ".png");

    // Every control the page shows is whole, apart from the others and inside the page, and
    // every caption reads whole: the touch page's own controls and the settings' toggles.
    EXPECT_EQ (kf_test::untidy_children (*touch).joinIntoString ("\n"), "");
    EXPECT_EQ (kf_test::untidy_children (page()).joinIntoString ("\n"), "");
    EXPECT_EQ (kf_test::cut_texts (*touch).joinIntoString ("\n"), "");
    EXPECT_EQ (kf_test::cut_toggles (*touch).joinIntoString ("\n"), "");
    for (auto* toggle : { &page().fine_control_toggle, &page().ignore_session_patch_toggle, &page().track_session_change_toggle })
    {
        SCOPED_TRACE (toggle->getButtonText());
        EXPECT_TRUE (toggle->isVisible());
        EXPECT_GE (toggle->getHeight(), Page::row_height());
        EXPECT_TRUE (touch->getLocalBounds().contains (touch->getLocalArea (&page(), toggle->getBounds())));
    }

    w.show_setup (false);
    kf_test::pump_pending();
    EXPECT_FALSE (w.is_settings_shown());
    EXPECT_FALSE (touch->isVisible());
}

//==============================================================================================
// The Reruzov toggles

// The single macro and mod view's toggle keeps its long label on tablets only (the desktop and
// phone pages do not show it).
TEST_F (WindowSetupTest, TheSingleMacroModToggleKeepsItsLongLabelOnTablets)
{
    start_connected();
    EXPECT_EQ (page().macro_mod_on_synth_toggle.getButtonText(),
               kel_app::AppState::m_tablet ? "Show Macro/Mod on Synth" : "Show 1 Macro/Mod");
}

TEST_F (WindowSetupTest, ReruzovTogglesStoreTheirKeysAndTheMacroViewsExcludeEachOther)
{
    start_connected();
    auto& p = page();
    auto& device_hub = *m_hub;

    EXPECT_TRUE (p.show_macro_bar_toggle.getToggleState()) << "on while its key is absent";
    EXPECT_FALSE (p.track_session_change_toggle.getToggleState());

    p.multi_macro_mod_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (device_hub.show_full_synth);
    p.macro_mod_on_synth_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (p.multi_macro_mod_toggle.getToggleState());
    EXPECT_FALSE (device_hub.show_full_synth);
    EXPECT_TRUE (device_hub.show_macro_mod);
    EXPECT_EQ (*saved ("show_macro_mod"), "1");

    // Switching one off leaves the other.
    p.macro_mod_on_synth_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (p.multi_macro_mod_toggle.getToggleState());

    // Phone mode takes the on-synth view off.
    p.macro_mod_on_synth_toggle.setToggleState (true, juce::sendNotificationSync);
    p.phone_mode_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (p.macro_mod_on_synth_toggle.getToggleState());
    p.phone_mode_toggle.setToggleState (false, juce::sendNotificationSync);
    kel_app::AppState::m_phone = false;

    p.track_session_change_toggle.setToggleState (true, juce::sendNotificationSync);
    p.show_macro_bar_toggle.setToggleState (false, juce::sendNotificationSync);
    p.ignore_session_patch_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (*saved ("track_session_change"), "1");
    EXPECT_EQ (*saved ("show_macro_bar"), "0");
    EXPECT_FALSE (device_hub.ignore_session_patch);
    EXPECT_EQ (*saved ("ignore_session_patch"), "0");
}

// The page's own channel selectors (behind "has_configurable_midi_ch") keep channels for the
// next start: the running hub keeps its channels.
TEST_F (WindowSetupTest, ConfigurableChannelsAreStoredForTheNextStartWithAnAlert)
{
    start_connected();
    state().set_switch ("has_configurable_midi_ch", true);
    // In Zezozi mode the per-part selectors are there but cannot be changed.
    Reruzov_Setup zezozi (m_processor->get_app(), Reruzov_Setup::reruzov_options (true));
    ASSERT_EQ (zezozi.channel_combos.size(), 3u);
    for (auto& combo : zezozi.channel_combos)
        EXPECT_FALSE (combo->isEnabled());

    Reruzov_Setup own (m_processor->get_app(), Reruzov_Setup::reruzov_options (false));
    EXPECT_TRUE (own.drums_ch_combo.isVisible());
    EXPECT_EQ (own.drums_ch_combo.get_selected_grid_index(), m_hub->drum_channel.load() - 1);

    own.drums_ch_combo.select_grid_index (11, juce::sendNotificationSync);
    own.synth2_ch_combo.select_grid_index (4, juce::sendNotificationSync);
    ASSERT_NE (saved ("midi_ch_drums"), nullptr);
    ASSERT_NE (saved ("midi_ch_synth2"), nullptr);
    EXPECT_EQ (*saved ("midi_ch_drums"), "12");
    EXPECT_EQ (*saved ("midi_ch_synth2"), "5");
    EXPECT_EQ (m_hub->synth2_channel.load(), 2);
    ASSERT_FALSE (m_dialogs->records().empty());
    EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::info);
    EXPECT_EQ (m_dialogs->last().title, "Set MIDI Channel");
    EXPECT_EQ (m_dialogs->last().text, "Please restart in order to pick up this change.");

    // Without a stored key "Ignore Session Patch" shows what the hub holds.
    state().remove_setting ("ignore_session_patch");
    m_hub->ignore_session_patch = false;
    own.midi_processor_state_changed (m_hub);
    EXPECT_FALSE (own.ignore_session_patch_toggle.getToggleState());
    m_hub->ignore_session_patch = true;
    own.midi_processor_state_changed (m_hub);
    EXPECT_TRUE (own.ignore_session_patch_toggle.getToggleState());
}

//==============================================================================================
// Save All and Load All

// Every toggle of the page that is kept in the settings file: switched away from how a fresh start
// shows it, saved with "Save All", switched back, loaded with "Load All": the page shows the saved
// state at once, the settings file holds it, and a restart shows it again.
TEST_F (WindowSetupTest, LoadAllBringsBackEverySavedSettingOnThePageAndAfterARestart)
{
    struct Row { char const* name; std::function<juce::ToggleButton& (Reruzov_Setup&)> toggle; char const* key; };
    std::vector<Row> const rows {
        { "Show Vals", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.show_vals_toggle; }, "show_vals" },
        { "Show Envelope", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.show_env_toggle; }, "show_env" },
        { "Show Envelope Controls", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.show_env_controls_toggle; }, "show_env_controls" },
        { "Show Mapped", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.show_macro_mod_map_toggle; }, "show_macro_mod_map" },
        { "Combine Macros", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.combine_macros_toggle; }, "combine_macros" },
        { "Desktop Touch", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.desktop_touch_toggle; }, "desktop_touch" },
        { "Auto Upload", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.auto_upload_toggle; }, "auto_upload" },
        { "Track Prog Change", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.track_pc_toggle; }, "track_pc" },
        { "Load at startup", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.load_at_startup_toggle; }, "plugin_load_at_startup" },
        { "Show dirty params", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.param_show_dirty_toggle; }, "param_show_dirty" },
        { "MIDI Thru", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.midi_thru_toggle; }, "midi_thru" },
        { "MIDI Dirty", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.midi_sets_dirty_toggle; }, "midi_sets_dirty" },
        { "Ignore Session Patch", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.ignore_session_patch_toggle; }, "ignore_session_patch" },
        { "Track Session Change", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.track_session_change_toggle; }, "track_session_change" },
        { "Show Macro Bar", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.show_macro_bar_toggle; }, "show_macro_bar" },
        { "Show Multi Macro/Mod", [] (Reruzov_Setup& p) -> juce::ToggleButton& { return p.multi_macro_mod_toggle; }, "show_full_synth" },
    };

    start_connected();
    auto const file = juce::File::createTempFile (".xml");
    std::map<juce::String, bool> saved_state;

    // Each away from a fresh start's state, as a click leaves it.
    for (auto const& row : rows)
    {
        auto& t = row.toggle (page());
        saved_state[row.name] = ! t.getToggleState();
        t.setToggleState (saved_state[row.name], juce::sendNotificationSync);
    }

    m_dialogs->clear();
    m_dialogs->script (file);
    page().save_all_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_TRUE (file.existsAsFile());

    // Changed again, then the saved file loaded ("Ok", then the file).
    for (auto const& row : rows)
        row.toggle (page()).setToggleState (! saved_state[row.name], juce::sendNotificationSync);

    m_dialogs->script (true);
    m_dialogs->script (file);
    page().load_all_button.triggerClick();
    kf_test::pump_pending();

    auto const expect_saved_state = [&] (char const* when)
    {
        SCOPED_TRACE (when);

        for (auto const& row : rows)
        {
            SCOPED_TRACE (row.name);
            EXPECT_EQ (row.toggle (page()).getToggleState(), saved_state[row.name]);
            auto const key = saved (row.key);
            ASSERT_NE (key, nullptr);
            EXPECT_EQ (key->getIntValue() != 0, saved_state[row.name]);
        }

        EXPECT_EQ (m_hub->is_show_vals(), saved_state["Show Vals"]);
        EXPECT_EQ (m_hub->ignore_session_patch.load(), saved_state["Ignore Session Patch"]);
        EXPECT_EQ (gui()->show_macro_bar, saved_state["Show Macro Bar"]);
    };

    expect_saved_state ("loaded");

    stop();
    start_connected();
    kf_test::pump_pending();
    expect_saved_state ("after a restart");
    file.deleteFile();
}

// "User Guide" when the program for web pages starts but finds no browser (xdg-open ends with
// status 3): the page says that it did not open, why, and where the guide is. The stand-in
// xdg-open ends at once; the launcher's bounds are far off, so its answer is the script's own.
TEST_F (WindowSetupTest, UserGuideThatNoBrowserOpensSaysWhyAndWhereTheGuideIs)
{
    // Read when the page is built (the button is offered) and when it is pressed.
    struct Guide_Host
    {
        Guide_Host() { ::setenv ("KF_USER_GUIDE_HOST", "guides.example", 1); }
        ~Guide_Host() { ::unsetenv ("KF_USER_GUIDE_HOST"); }
    } const guide_host;
    start_connected();
    ASSERT_TRUE (page().user_guide_button.isEnabled());

    juce::TemporaryFile const folder { juce::String(), juce::TemporaryFile::useHiddenFile };
    ASSERT_TRUE (folder.getFile().createDirectory());
    auto const xdg_open = folder.getFile().getChildFile ("xdg-open");
    ASSERT_TRUE (xdg_open.replaceWithText ("#!/bin/sh\nexit 3\n", false, false, "\n"));
    ASSERT_TRUE (xdg_open.setExecutePermission (true));

    kel_platform::XdgLauncher::Options options;
    options.program = xdg_open.getFullPathName();
    options.start_limit = std::chrono::minutes (1);
    options.failure_wait = std::chrono::minutes (1);
    m_hub->get_platform()->launcher = std::make_unique<kel_platform::XdgLauncher> (options);

    page().user_guide_button.triggerClick();
    kf_test::pump_pending();

    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::warning);
    EXPECT_EQ (m_dialogs->last().title, "User Guide");
    EXPECT_EQ (m_dialogs->last().text, "The User Guide did not open: xdg-open found no program to open it (exit status 3).\n\n"
                                       "Open the User Guide in your web browser at:\n\n"
                                       "https://guides.example/Assets/doc/Knobforge%20Reruzov%20User%20Guide.pdf");
    folder.getFile().deleteRecursively();
}

//==============================================================================================
// Pictures

// "Check for Updates" always answers: with no update server set (the default), a click and a
// SHIFT-click (which offers the download at once) each say so in one alert and ask nothing more.
TEST_F (WindowSetupTest, CheckForUpdatesWithoutAServerSaysSo)
{
    ::unsetenv ("KF_UPDATE_URL");
    ::unsetenv ("KF_DOWNLOAD_URL");
    start_connected();
    ASSERT_EQ (state().get_setting ("update_url", juce::String()), "");

    for (auto const shift : { false, true })
    {
        SCOPED_TRACE (shift ? "SHIFT-click" : "click");
        m_dialogs->clear();
        juce::ModifierKeys::currentModifiers = shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        page().check_updates_button.triggerClick();
        kf_test::pump_pending();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

        ASSERT_EQ (m_dialogs->records().size(), 1u);
        EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::info);
        EXPECT_EQ (m_dialogs->last().title, "Check for Updates");
        EXPECT_TRUE (m_dialogs->last().text.startsWith ("No update server is set")) << m_dialogs->last().text;
    }
}

TEST_F (WindowSetupTest, ScreenshotsOfTheConnectedAndTheFailedPage)
{
    start_connected();
    auto& broken = plug ("Broken Synth");
    broken.refuse_input = true;
    auto& p = page();
    p.setSize (1000, 400);
    p.setup_flex (true);
    ASSERT_TRUE (kf_test::pump_until ([&p] { return p.status_label.getText() == "Connected"; }));

    auto const probe = [&p] (juce::Component& c)
    {
        auto const image = p.createComponentSnapshot (p.getLocalBounds());
        auto const area = c.getBounds().reduced (2);
        return std::make_pair (image, area);
    };

    // Rows are 25 pixels high; the OSC fields sit on the cells of the MIDI toggles.
    EXPECT_EQ (p.status_label.getHeight(), 23);
    EXPECT_EQ (p.midi_in_toggle.getHeight(), 25);
    EXPECT_EQ (p.synth_midi_combo.getHeight(), 25);
    EXPECT_EQ (p.save_all_button.getHeight(), 23);
    EXPECT_EQ (p.osc_host_editor.getBounds(), p.midi_in_toggle.getBounds().withTrimmedLeft (5).withTrimmedRight (5));
    EXPECT_EQ (p.osc_in_port_editor.getY(), p.midi_sets_dirty_toggle.getY());
    EXPECT_NEAR (p.status_label.getRight() / 1000.0, 0.7, 0.02);
    EXPECT_FALSE (p.status_label.getBounds().intersects (p.show_vals_toggle.getBounds()));

    auto [connected, line] = probe (p.status_label);
    auto const line_left = line.withWidth (20);
    EXPECT_GT (kf_test::pixels_near (connected, line_left, juce::Colour (Page::colour_connected), 4), line_left.getHeight() * 10);
    kf_test::save_png (connected, "setup.png");

    pick (p.synth_midi_combo, "Broken Synth");
    kf_test::pump_pending();
    auto [failed, line2] = probe (p.status_label);
    auto const list = p.synth_midi_combo.getBounds().reduced (4).withWidth (20);
    EXPECT_EQ (p.status_label.getText(), "Failed to open MIDI input/output");
    EXPECT_GT (kf_test::pixels_near (failed, line2.withWidth (20), juce::Colour (Page::colour_line_idle), 4), 100);
    EXPECT_GT (kf_test::pixels_near (failed, list, juce::Colour (Page::colour_failed), 8), 100);
    kf_test::save_png (failed, "setup_failed.png");
}

} // namespace

namespace
{

// The device's traffic reaches the lamps: a message from the device lights "MIDI in" (reported
// on the MIDI input thread), a message the editor sends lights "MIDI out".
TEST_F (WindowSetupTest, DeviceTrafficLightsTheShownLamps)
{
    start_connected();
    auto& p = page();
    auto& in_lamp = p.activity_indicators[0];
    auto& out_lamp = p.activity_indicators[1];
    in_lamp.setVisible (true);
    out_lamp.setVisible (true);
    p.lamp_visibility_changed();
    ASSERT_FALSE (in_lamp.is_lit());
    ASSERT_FALSE (out_lamp.is_lit());

    m_device->port().send_to_app (EmulatedDevice::to_message ({ 0xb0, 0x4a, 0x10 }));
    settle();
    EXPECT_TRUE (kf_test::pump_until ([&in_lamp] { return in_lamp.is_lit(); }));
    EXPECT_FALSE (out_lamp.is_lit());

    ASSERT_TRUE (port (0).send (juce::MidiMessage::controllerEvent (1, 74, 20)));
    EXPECT_TRUE (kf_test::pump_until ([&out_lamp] { return out_lamp.is_lit(); }));
}

} // namespace
