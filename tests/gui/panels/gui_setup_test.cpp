// The desktop settings page on a hub without a device: its construction from the options, the
// status table, the toggles, selectors and buttons with their keys, the read-back, the layout
// and the lamps fed from another thread.

#include "kel_app/AppState.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/Setup_Metrics.h"
#include "kel_gui/setup/TabletSetup.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/platform/OscPeer.h"
#include "support/platform/RecordingLauncher.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using Page = kel_gui::Setup;

// The application with its start-up properties file named, so "Mode" can write it.
class Setup_App : public kf_test::StateOnlyApp
{
public:
    Setup_App() : StateOnlyApp ("Reruzov") { configure_startup_properties ("Knobforge-Reruzov"); }
};

// An application state, a hub and fake dialogs behind the page.
class SetupTest : public kf_test::TempHomeTest
{
protected:
    SetupTest() { app.set_midi_proc (&hub); }
    ~SetupTest() override { app.set_midi_proc (nullptr); }

    std::unique_ptr<Page> make_page (Page::Options options = {})
    {
        auto page = std::make_unique<Page> (&app, std::move (options));
        page->setSize (1000, 400);
        page->setup_flex (true);
        return page;
    }

    // The page on screen with its OSC fields shown, as the OSC button shows them.
    static void show_osc_fields (Page& page)
    {
        page.addToDesktop (0);
        page.setVisible (true);
        page.osc_button.setToggleState (true, juce::sendNotificationSync);
    }

    // A page with OSC, its fields shown.
    std::unique_ptr<Page> make_osc_page()
    {
        state().set_switch ("has_osc", true);
        auto page = make_page();
        show_osc_fields (*page);
        return page;
    }

    // The text typed into the field and committed with Return.
    static void commit (Page& page, kel_gui::Text_Field& field, juce::String const& text)
    {
        ASSERT_NE (field.editor(), nullptr);
        field.editor()->setText (text, false);
        page.textEditorReturnKeyPressed (*field.editor());
    }

    kel_app::AppState& state() { return app.get_app_state(); }
    kf_test::FakeDialogs& dialogs() { return *dynamic_cast<kf_test::FakeDialogs*> (app.get_platform_layers().dialogs.get()); }
    bool setting (char const* key) { return state().get_setting (key).toString().getIntValue() != 0; }

    Setup_App app;
    kf_test::TestHub hub { &app, &app.get_platform_layers() };
};

//==============================================================================================
// Construction

TEST_F (SetupTest, ChannelSelectorCaptionsFollowTheOptionsOnTheDesktopAndTouchPages)
{
    // Unlabelled slots are "Midi Ch" and the slot index on both pages; a single unlabelled slot
    // is "Midi Ch" on the desktop page and has no name on the touch page.
    struct Case { int count; juce::StringArray labels; juce::StringArray desktop; juce::StringArray touch; };
    Case const cases[] = {
        { 3, { "Synth 1 Ch", "Synth 2 Ch", "Drums Ch" }, { "Synth 1 Ch", "Synth 2 Ch", "Drums Ch" },
          { "Synth 1 Ch", "Synth 2 Ch", "Drums Ch" } },
        { 3, { "Synth 1 Ch" }, { "Synth 1 Ch", "Midi Ch1", "Midi Ch2" }, { "Synth 1 Ch", "Midi Ch1", "Midi Ch2" } },
        { 2, {}, { "Midi Ch0", "Midi Ch1" }, { "Midi Ch0", "Midi Ch1" } },
        { 1, {}, { "Midi Ch" }, { "" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.desktop.joinIntoString (", "));
        Page::Options options;
        options.has_channel_selectors = true;
        options.num_channel_selectors = c.count;
        options.channel_selector_labels = c.labels;
        auto page = make_page (options);
        ASSERT_EQ ((int) page->channel_combos.size(), c.count);

        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ (page->caption_of (*page->channel_combos[(size_t) i])->getText(), c.desktop[i]);
            // Unset slots show the part's own index: part 0 shows "1", part 2 shows "3".
            EXPECT_EQ (page->channel_combos[(size_t) i]->get_selected_grid_index(), i);
            EXPECT_EQ (page->channel_combos[(size_t) i]->getNumItems(), 16);
        }

        kel_gui::TabletSetup touch (&app, *page);
        auto const& touch_combos = touch.get_channel_combos();
        ASSERT_EQ (touch_combos.size(), c.count);

        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ (touch_combos[i]->getName(), c.touch[i]);
            EXPECT_EQ (touch_combos[i]->caption_text, c.touch[i]);
        }
    }
}

TEST_F (SetupTest, ConstructedStatesAndWhatTheOptionsLeaveOut)
{
    Page::Options options;
    options.has_channel_selectors = true;
    options.num_channel_selectors = 2;
    options.channel_selectors_enabled = false;
    auto page = make_page (options);

    EXPECT_TRUE (page->midi_in_toggle.getToggleState());
    EXPECT_TRUE (page->midi_thru_toggle.getToggleState());
    EXPECT_FALSE (page->osc_enable_toggle.getToggleState());
    EXPECT_FALSE (page->osc_enable_toggle.isVisible());
    EXPECT_FALSE (page->osc_button.isVisible());
    EXPECT_EQ (page->osc_host_editor.getText(), "127.0.0.1");
    EXPECT_EQ (page->osc_out_port_editor.getText(), "8000");
    EXPECT_EQ (page->midi_sets_dirty_toggle.getButtonText(), "MIDI Dirty");
    EXPECT_EQ (page->show_vals_above_toggle.getButtonText(), "Show vals above control");
    EXPECT_FALSE (page->confirm_unmap_toggle.isEnabled());
    EXPECT_FALSE (page->channel_combos[0]->isEnabled());
    EXPECT_DOUBLE_EQ (page->zoom_slider.getMinimum(), 0.5);
    EXPECT_DOUBLE_EQ (page->zoom_slider.getMaximum(), 1.5);
    EXPECT_DOUBLE_EQ (page->zoom_slider.getInterval(), 0.05);
    EXPECT_EQ (page->remote_mode_combo.getNumItems(), 3);
    EXPECT_EQ (page->dc_mode_combo.getNumItems(), 4);

    // No operation modes: no "Mode" selector, and the version label takes the width.
    EXPECT_FALSE (page->mode_combo.isVisible());
    EXPECT_TRUE (page->mode_combo.getBounds().isEmpty());
    EXPECT_GT (page->version_label.getWidth(), 500);

    options.operation_modes = { "Reruzov", "Zezozi" };
    auto with_modes = make_page (options);
    EXPECT_TRUE (with_modes->mode_combo.isVisible());
    EXPECT_EQ (with_modes->mode_combo.getWidth(), (int) kel_gui::Setup_Metrics::mode_w);
}

// The OSC fields act only while OSC is on: a field committed with the switch off opens no port.
// While the in port is open (it listens on every interface), the page says which it is.
TEST_F (SetupTest, OscFieldsOpenThePortOnlyWhileOscIsOnAndThePageShowsIt)
{
    auto page = make_osc_page();
    auto& osc = *hub.get_osc();
    auto const first = kf_test::free_udp_port();

    commit (*page, page->osc_in_port_editor, juce::String (first));
    page->textEditorFocusLost (*page->osc_host_editor.editor());
    EXPECT_EQ (osc.in_port, first);
    EXPECT_EQ (osc.listening_port(), 0);
    EXPECT_TRUE (kf_test::udp_port_is_free (first));
    EXPECT_FALSE (page->osc_listening_label.isVisible());

    page->osc_enable_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (osc.listening_port(), first);
    EXPECT_TRUE (page->osc_listening_label.isVisible());
    EXPECT_EQ (page->osc_listening_label.getText(), "Listening on UDP " + juce::String (first) + ", whole local network");
    kf_test::save_png (page->createComponentSnapshot (page->getLocalBounds()), "setup_osc_listening.png");

    // While on, a new port takes effect at once.
    auto const second = kf_test::free_udp_port();
    commit (*page, page->osc_in_port_editor, juce::String (second));
    EXPECT_EQ (osc.listening_port(), second);
    EXPECT_TRUE (kf_test::udp_port_is_free (first));
    EXPECT_TRUE (page->osc_listening_label.getText().contains (juce::String (second)));

    page->osc_enable_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (osc.listening_port(), 0);
    EXPECT_TRUE (kf_test::udp_port_is_free (second));
    EXPECT_FALSE (page->osc_listening_label.isVisible());
}

// The page's typed number fields, the zoom box and the OSC ports: a number sets what the field
// shows; a text that is not a number sets nothing, and the field shows what it set before.
TEST_F (SetupTest, ATypedTextThatIsNotANumberLeavesTheZoomAndThePorts)
{
    auto page = make_osc_page();
    auto& osc = *hub.get_osc();
    juce::Label* zoom_box = nullptr;

    for (auto* child : page->zoom_slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            zoom_box = label;

    ASSERT_NE (zoom_box, nullptr);
    page->zoom_slider.setValue (0.9, juce::dontSendNotification);

    struct Case
    {
        char const* zoom_typed;
        double zoom;
        char const* port_typed;
        int port;
    };

    Case const cases[] = {
        { "1.2", 1.2, "9000", 9000 }, { "abc", 1.2, "abc", 9000 }, { "", 1.2, "", 9000 },
        { "-", 1.2, "-", 9000 },      { "0.75", 0.75, "7", 7 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.zoom_typed + "\" and \"" + c.port_typed + "\"");
        zoom_box->setText (c.zoom_typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (page->zoom_slider.getValue(), c.zoom);
        EXPECT_EQ (zoom_box->getText(), page->zoom_slider.getTextFromValue (c.zoom));

        commit (*page, page->osc_out_port_editor, c.port_typed);
        commit (*page, page->osc_in_port_editor, c.port_typed);
        EXPECT_EQ (osc.out_port, c.port);
        EXPECT_EQ (osc.in_port, c.port);
        EXPECT_EQ (page->osc_out_port_editor.getText(), juce::String (c.port));
        EXPECT_EQ (page->osc_in_port_editor.getText(), juce::String (c.port));
    }
}

// A text field holds an editor only while it shows: hidden, no JUCE editor exists, so nothing
// keeps the desktop's mouse poll running; shown, it takes typing and Return commits it; hidden
// again, it keeps what was typed.
TEST_F (SetupTest, OscFieldsHoldEditorsOnlyWhileShownAndTakeTypingThen)
{
    auto& desktop_timer = (juce::Timer&) juce::Desktop::getInstance();
    auto page = make_page();
    auto& osc = *hub.get_osc();

    for (auto* field : { &page->osc_host_editor, &page->osc_out_port_editor, &page->osc_in_port_editor,
                         &page->osc_prefix_editor, &page->long_press_editor })
    {
        SCOPED_TRACE (field->getName());
        EXPECT_EQ (field->editor(), nullptr);
    }

    EXPECT_FALSE (desktop_timer.isTimerRunning());

    show_osc_fields (*page);
    auto* editor = page->osc_host_editor.editor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "127.0.0.1");
    EXPECT_EQ (editor->getBounds(), page->osc_host_editor.getLocalBounds());
    EXPECT_EQ (editor->getTooltip(), "OSC Target IP");
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (Page::colour_editor_background));
    EXPECT_EQ (page->osc_prefix_editor.editor(), nullptr);   // not shown by the OSC button

    editor->grabKeyboardFocus();
    editor->selectAll();
    for (auto const c : juce::String ("10.0.0.7"))
        editor->keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kf_test::pump_pending();
    EXPECT_EQ (osc.host, "10.0.0.7");

    // Hidden with the page: the editors go, the text stays, and the next showing has it.
    page->setVisible (false);
    EXPECT_EQ (page->osc_host_editor.editor(), nullptr);
    EXPECT_EQ (page->osc_host_editor.getText(), "10.0.0.7");
    page->setVisible (true);
    ASSERT_NE (page->osc_host_editor.editor(), nullptr);
    EXPECT_EQ (page->osc_host_editor.editor()->getText(), "10.0.0.7");

    page->osc_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (page->osc_host_editor.editor(), nullptr);
    page->removeFromDesktop();
    EXPECT_FALSE (desktop_timer.isTimerRunning());
}

//==============================================================================================
// Status

TEST_F (SetupTest, EveryStatusMapsToItsTextAndColours)
{
    struct Case { int status; char const* text; juce::uint32 list; juce::uint32 line; };
    auto const failed = "Failed to open MIDI input/output";
    auto const none = "Please select synth MIDI port in Synth MIDI - Control Surface MIDI port is for control surface";
    Case const cases[] = {
        { 0, "Connected", 0xff204020, 0xff204020 }, { 1, failed, 0xff000000, 0xff202020 },
        { 2, failed, 0xffff0000, 0xff202020 },      { 3, failed, 0xffff0000, 0xff202020 },
        { 4, "Handshake failed", 0xff800080, 0xff202020 }, { 5, failed, 0xff0000ff, 0xff202020 },
        { 6, "Sending handshake", 0xffb8860b, 0xff202020 }, { 7, none, 0xff000000, 0xff202020 },
        { 9, "Unknown", 0xff000000, 0xff202020 },
    };
    auto page = make_page();

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.status);
        page->handleCommandMessage (c.status);   // port 0, packed
        EXPECT_EQ (page->status_label.getText(), c.text);
        EXPECT_EQ (page->get_status_msg (c.status), c.text);
        EXPECT_EQ (page->synth_midi_combo.findColour (juce::ComboBox::backgroundColourId), juce::Colour (c.list));
        EXPECT_EQ (page->status_label.findColour (juce::Label::backgroundColourId), juce::Colour (c.line));
    }

    // Port 2 colours only its own list and leaves the status line.
    page->handleCommandMessage (2 + 16 * Page::control_port);
    EXPECT_EQ (page->control_surface_combo.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xffff0000));
    EXPECT_EQ (page->status_label.getText(), "Unknown");
}

TEST_F (SetupTest, WithoutDevicesBothListsHoldOnlyNone)
{
    auto page = make_page();
    page->get_midi_outputs();
    page->get_midi_inputs();

    for (auto* combo : { &page->synth_midi_combo, &page->control_surface_combo })
    {
        EXPECT_EQ (combo->get_grid().get_items(), juce::StringArray { "[None]" });
        EXPECT_EQ (combo->getText(), "[None]");
    }
}

//==============================================================================================
// Toggles, selectors and buttons

TEST_F (SetupTest, TogglesWriteTheirKeysAndHubValues)
{
    auto page = make_page();
    auto& p = *page;

    // Settings of the application.
    struct Key { juce::ToggleButton& toggle; char const* key; };
    for (auto const& k : { Key { p.load_at_startup_toggle, "plugin_load_at_startup" }, Key { p.auto_upload_toggle, "auto_upload" },
                           Key { p.auto_send_toggle, "auto_send" }, Key { p.writes_auto_save_toggle, "plugin_writes_auto_save" },
                           Key { p.track_pc_toggle, "track_pc" }, Key { p.track_pc_refresh_toggle, "track_pc_refresh" },
                           Key { p.desktop_touch_toggle, "desktop_touch" }, Key { p.show_env_toggle, "show_env" },
                           Key { p.show_macro_mod_map_toggle, "show_macro_mod_map" }, Key { p.combine_macros_toggle, "combine_macros" },
                           Key { p.use_host_midi_toggle, "use_host_midi" } })
    {
        SCOPED_TRACE (k.key);
        k.toggle.setToggleState (false, juce::dontSendNotification);
        k.toggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (setting (k.key));
        k.toggle.setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (setting (k.key));
    }

    // Values of the hub.
    struct Member { juce::ToggleButton& toggle; std::atomic<bool>& value; };
    for (auto const& m : { Member { p.midi_in_toggle, hub.midi_in }, Member { p.midi_sets_dirty_toggle, hub.midi_sets_dirty },
                           Member { p.send_state_on_pc_toggle, hub.send_state_on_pc }, Member { p.send_pc_on_load_toggle, hub.send_pc_on_load },
                           Member { p.show_vals_above_toggle, hub.show_vals_above } })
    {
        SCOPED_TRACE (m.toggle.getName());
        m.toggle.setToggleState (false, juce::dontSendNotification);
        m.toggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (m.value);
        m.toggle.setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (m.value);
    }

    p.load_session_at_startup_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (hub.session_number.load(), 0);
    p.load_session_at_startup_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (hub.session_number.load(), -1);
}

TEST_F (SetupTest, ExclusiveTogglesTurnEachOtherOffQuietly)
{
    auto page = make_page();
    auto& p = *page;

    p.show_val_toggle.setToggleState (true, juce::sendNotificationSync);
    p.show_vals_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (p.show_val_toggle.getToggleState());
    EXPECT_FALSE (hub.show_val);
    EXPECT_TRUE (hub.show_vals);
    p.show_val_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (p.show_vals_toggle.getToggleState());

    // Either toggle changed either way leaves the other off.
    for (auto const on : { true, false })
    {
        p.midi_thru_toggle.setToggleState (! on, juce::dontSendNotification);
        p.pattern_play_toggle.setToggleState (true, juce::dontSendNotification);
        p.midi_thru_toggle.setToggleState (on, juce::sendNotificationSync);
        EXPECT_FALSE (p.pattern_play_toggle.getToggleState());
        EXPECT_FALSE (hub.pattern_play);
        EXPECT_EQ (hub.midi_thru.load(), on);

        p.pattern_play_toggle.setToggleState (! on, juce::dontSendNotification);
        p.midi_thru_toggle.setToggleState (true, juce::dontSendNotification);
        p.pattern_play_toggle.setToggleState (on, juce::sendNotificationSync);
        EXPECT_FALSE (p.midi_thru_toggle.getToggleState());
        EXPECT_FALSE (hub.midi_thru);
        EXPECT_EQ (hub.pattern_play.load(), on);
    }

    // "Local Off" forces "MIDI In" on and locks it until it is off again.
    p.midi_in_toggle.setToggleState (false, juce::sendNotificationSync);
    p.local_off_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (p.midi_in_toggle.getToggleState());
    EXPECT_TRUE (hub.midi_in);
    EXPECT_FALSE (p.midi_in_toggle.isEnabled());
    p.local_off_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (p.midi_in_toggle.isEnabled());
    EXPECT_TRUE (p.midi_in_toggle.getToggleState());
}

// Host MIDI replaces the ports: on disables their controls, off enables them again.
TEST_F (SetupTest, HostMidiDisablesThePortControlsWhenOn)
{
    auto page = make_page();
    auto& p = *page;
    std::vector<juce::Component*> const controls { &p.synth_midi_combo, &p.control_surface_combo, &p.midi_ch_combo,
                                                   &p.show_all_midi_toggle, &p.rescan_button, &p.status_label };

    p.use_host_midi_toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (hub.use_host_midi);

    for (auto* c : controls)
        EXPECT_FALSE (c->isEnabled()) << c->getName();

    p.use_host_midi_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (hub.use_host_midi);

    for (auto* c : controls)
        EXPECT_TRUE (c->isEnabled()) << c->getName();
}

TEST_F (SetupTest, SelectorsSetTheHubTheSkinAndTheStartupMode)
{
    Page::Options options;
    options.operation_modes = { "Reruzov", "Zezozi" };
    auto page = make_page (options);
    auto& p = *page;

    p.dc_mode_combo.select_grid_index (3, juce::sendNotificationSync);
    EXPECT_EQ (hub.dc_mode.load(), 3);
    p.remote_mode_combo.select_grid_index (2, juce::sendNotificationSync);
    EXPECT_EQ (hub.remote_mode.load(), 2);
    p.skin_combo.select_grid_index (2, juce::sendNotificationSync);
    EXPECT_EQ (hub.skin.load(), 2);

    p.mode_combo.select_grid_index (1, juce::sendNotificationSync);
    EXPECT_EQ (app.get_startup_property ("startup", {}), "Zezozi");
    ASSERT_FALSE (dialogs().records().empty());
    EXPECT_EQ (dialogs().last().title, "Operation Mode");
    EXPECT_EQ (dialogs().last().text, "Please restart.");
}

// A rescan that finds no device says what is missing and what to do (one that finds the device
// says nothing: the window's settings test).
TEST_F (SetupTest, RescanWithoutDevicesSaysWhatIsMissing)
{
    auto page = make_page();
    auto& synth = *hub.get_port (0);

    for (bool const filtered : { true, false })
    {
        SCOPED_TRACE (filtered);
        synth.set_filter_devices (filtered);
        dialogs().clear();
        page->rescan_button.triggerClick();
        kf_test::pump_pending();

        auto const name = state().get_short_app_display_name (true);
        EXPECT_EQ (dialogs().alerts(), juce::StringArray ("Rescan | No MIDI port was found.\n\nConnect " + name
                                                          + " and press Rescan again"
                                                          + (filtered ? ", or turn on Show all MIDI to list ports under other names."
                                                                      : ".")));
    }
}

// "User Guide" waits for the guide's server (a setting); then the desktop opens the guide of the
// application's short name at once, and tablets ask first and open it only after "Ok".
TEST_F (SetupTest, UserGuideOpensTheGuideOnceItsServerIsKnownAndTabletsAskFirst)
{
    auto launcher = std::make_unique<kf_test::RecordingLauncher>();
    auto& opened = launcher->opened;
    auto& launched = launcher->succeed;
    app.get_platform_layers().launcher = std::move (launcher);

    auto page = make_page();
    EXPECT_FALSE (page->user_guide_button.isEnabled()) << "no server, no guide";

    state().set_setting ("user_guide_host", "guides.example", false);
    page = make_page();
    ASSERT_TRUE (page->user_guide_button.isEnabled());
    auto const touch = kel_app::AppState::is_touch();
    auto const address = touch ? "http://guides.example/Assets/doc/Knobforge%20Reruzov%20Tablet%20User%20Guide.pdf"
                               : "https://guides.example/Assets/doc/Knobforge%20Reruzov%20User%20Guide.pdf";

    for (auto const ok : { false, true })
    {
        SCOPED_TRACE (ok);
        opened.clear();
        dialogs().clear();
        dialogs().script (ok);
        page->user_guide_button.triggerClick();
        kf_test::pump_pending();

        if (touch)
        {
            ASSERT_EQ (dialogs().records().size(), 1u);
            EXPECT_EQ (dialogs().last().title, "Launch User Guide");
        }
        else
            EXPECT_TRUE (dialogs().records().empty()) << "the desktop asks nothing";

        EXPECT_EQ (opened, ok || ! touch ? juce::StringArray (address) : juce::StringArray());
    }

    // No program opened it (xdg-open found none): the musician learns why and gets the address.
    launched = false;
    dialogs().clear();
    dialogs().script (true);
    page->user_guide_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_FALSE (dialogs().records().empty());
    EXPECT_EQ (dialogs().last().kind, kel_platform::Dialogs::Kind::warning);
    EXPECT_EQ (dialogs().last().title, "User Guide");
    EXPECT_EQ (dialogs().last().text, "The User Guide did not open: xdg-open found no program to open it (exit status 3).\n\n"
                                      "Open the User Guide in your web browser at:\n\n" + juce::String (address));
}

TEST_F (SetupTest, ShowAllMidiAlertsOnlyWhenTurnedOn)
{
    auto page = make_page();
    auto& synth = *hub.get_port (0);

    page->show_all_midi_toggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (dialogs().records().size(), 1u);
    EXPECT_EQ (dialogs().last().title, "Show All MIDI");
    EXPECT_EQ (dialogs().last().text, "This is provided for using Knobforge through MIDI hubs.\n\nFor direct connection please leave this disabled.");
    EXPECT_FALSE (synth.filter_devices);

    page->show_all_midi_toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (dialogs().records().size(), 1u);
    EXPECT_TRUE (synth.filter_devices);
}

TEST_F (SetupTest, LoadAsksFirstAndOnlyOkLoads)
{
    auto page = make_page();

    // Cancel (no scripted answer) changes nothing: no file chooser follows.
    page->load_all_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_EQ (dialogs().records().size(), 1u);
    EXPECT_EQ (dialogs().last().kind, kel_platform::Dialogs::Kind::question);
    EXPECT_EQ (dialogs().last().title, "Load All");
    EXPECT_EQ (dialogs().last().text, "Proceeding will cause all settings and presets to be overwritten. Do you wish to continue?");
    EXPECT_EQ (dialogs().last().buttons, (juce::StringArray { "Ok", "Cancel" }));

    dialogs().script (true);
    page->load_all_button.triggerClick();
    kf_test::pump_pending();
    ASSERT_EQ (dialogs().records().size(), 3u);
    EXPECT_EQ (dialogs().last().title, "Load All");
    EXPECT_EQ (dialogs().last().kind, kel_platform::Dialogs::Kind::open_file);

    page->save_all_button.triggerClick();
    kf_test::pump_pending();
    EXPECT_EQ (dialogs().last().kind, kel_platform::Dialogs::Kind::save_file);
    EXPECT_EQ (dialogs().last().title, "Save All");
}

TEST_F (SetupTest, ZoomIsCommittedOnceWhenTheDragEnds)
{
    auto page = make_page();
    page->zoom_slider.setValue (1.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (page->zoom, 1.0f);
    page->sliderDragEnded (&page->zoom_slider);
    EXPECT_FLOAT_EQ (page->zoom, 1.25f);
}

//==============================================================================================
// Scrolling

// A page lower than its rows scrolls them like a list: the wheel anywhere over the page (over a
// selector, a button, a label, a toggle) moves them at least a row per notch, as X sends a notch,
// until the last row lies wholly in view; the rows keep clear of a scroll bar as wide as the
// MIDI monitor's. A page tall enough shows no bar and its rows fill it.
TEST_F (SetupTest, ALowPageScrollsItsRowsWithTheWheelAnywhereOverThem)
{
    auto page = make_page();
    auto& viewport = page->get_viewport();
    auto& rows = page->get_rows();
    page->setSize (800, page->desktop_height() + 10);
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (rows.getBounds(), page->getLocalBounds());

    page->setSize (800, 90);
    page->addToDesktop (0);
    page->setVisible (true);
    kel_gui::MIDI_Monitor monitor (&app);
    ASSERT_GT (page->desktop_height(), page->getHeight());
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (viewport.getScrollBarThickness(), monitor.get_viewport().getScrollBarThickness());
    EXPECT_EQ (viewport.getScrollBarThickness(), kel_gui::Setup_Metrics::scroll_bar_w);
    EXPECT_EQ (rows.getWidth(), page->getWidth() - viewport.getScrollBarThickness());
    EXPECT_EQ (rows.getHeight(), page->desktop_height());

    // The last row, as the page shows it.
    auto const last_row_shown = [&] {
        auto const area = page->getLocalArea (&rows, page->check_updates_button.getBounds());
        return page->getLocalBounds().contains (area);
    };
    auto* peer = page->getPeer();
    ASSERT_NE (peer, nullptr);
    auto time = juce::Time::currentTimeMillis();
    juce::MouseWheelDetails notch {};
    notch.deltaY = -50.0f / 256.0f;   // one notch down

    for (auto* over : std::initializer_list<juce::Component*> { &page->synth_midi_combo, &page->rescan_button,
                                                                &page->version_label, &page->show_all_midi_toggle })
    {
        SCOPED_TRACE (over->getName().toStdString());
        viewport.setViewPosition (0, 0);
        ASSERT_FALSE (last_row_shown());
        auto const at = page->getLocalArea (&rows, over->getBounds()).getCentre().toFloat();
        ASSERT_TRUE (page->getLocalBounds().contains (at.toInt()));
        auto notches = 0;

        while (! last_row_shown() && notches < 20)
        {
            auto const before = viewport.getViewPositionY();
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, ++time, notch);
            ++notches;
            EXPECT_TRUE (last_row_shown() || viewport.getViewPositionY() - before >= Page::row_height())
                << "moved " << viewport.getViewPositionY() - before;
        }

        EXPECT_TRUE (last_row_shown()) << notches << " notches";
    }

    page->removeFromDesktop();
}

//==============================================================================================
// Read-back

TEST_F (SetupTest, ReadBackPrefersStoredKeys)
{
    auto page = make_page();
    auto& p = *page;
    hub.midi_thru = true;
    hub.show_vals = true;
    hub.show_vals_above = true;
    hub.dc_mode = 2;
    state().set_setting ("midi_thru", 0);
    state().set_setting ("show_vals_above", 1);   // always reads as off
    state().set_setting ("remote_mode", 0);
    hub.remote_mode = 2;

    p.midi_processor_state_changed (&hub);
    kf_test::pump_pending();

    EXPECT_FALSE (p.midi_thru_toggle.getToggleState());
    EXPECT_TRUE (p.show_vals_toggle.getToggleState()) << "the hub's value when nothing is stored";
    EXPECT_FALSE (p.show_vals_above_toggle.getToggleState());
    EXPECT_EQ (p.dc_mode_combo.get_selected_grid_index(), 2);
    EXPECT_EQ (p.remote_mode_combo.get_selected_grid_index(), 0);
}

//==============================================================================================
// Lamps

// Traffic reports come from the MIDI input thread: the lamp lights only while it is shown, and
// the page's controls are touched on the message thread only.
TEST_F (SetupTest, LampsLightFromAnotherThreadOnlyWhenShown)
{
    auto page = make_page();
    auto& in_lamp = page->activity_indicators[0];
    auto& out_lamp = page->activity_indicators[1];

    std::thread hidden ([&page] { page->midi_port_msg_in (0); page->midi_port_msg_out (0); });
    hidden.join();
    kf_test::pump_pending();
    EXPECT_FALSE (in_lamp.is_lit());
    EXPECT_FALSE (out_lamp.is_lit());

    in_lamp.setVisible (true);
    page->lamp_visibility_changed();
    std::thread shown ([&page]
    {
        for (int i = 0; i < 100; ++i)
        {
            page->midi_port_msg_in (0);
            page->midi_port_msg_out (0);
        }
    });
    shown.join();
    kf_test::pump_pending();
    EXPECT_TRUE (in_lamp.is_lit());
    EXPECT_TRUE (in_lamp.isTimerRunning());
    EXPECT_FALSE (out_lamp.is_lit());

    in_lamp.timerCallback();
    EXPECT_FALSE (in_lamp.is_lit());
}

} // namespace
