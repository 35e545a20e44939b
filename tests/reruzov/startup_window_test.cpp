// The window stage of start-up: the window is made from the model and the settings file, placed
// into the editor, and the ports that only a window needs are opened; screenshots of the window
// just after start-up, with and without a device.

#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::MIDIPort;
using kel_midi::Port_Role;
using kf_test::EmulatedDevice;
using Mode = EmulatedDevice::Mode;
using Wrapper = juce::AudioProcessor::WrapperType;

// Records the port status updates it hears, tagged with its own name.
struct Status_Listener : MIDIPort::Listener
{
    // Keeps a reference to the log, which must outlive the listener. Several listeners can share
    // one log, and the order of its entries is then the order in which they were called.
    Status_Listener (juce::String n, std::vector<std::pair<juce::String, int>>& log) : name (std::move (n)), heard (log) {}

    void midi_port_status_update (MIDIPort*, MIDIPort::MIDIStatus status) override { heard.emplace_back (name, (int) status); }

    juce::String name;
    std::vector<std::pair<juce::String, int>>& heard;
};

using kf_test::pixels_near;
using kf_test::save_png;

// Drives the window stage step by step: make_app starts an application without a window,
// open_editor gives it a shell, and post_create makes the window. The helpers read m_app, so a
// test sets it before using them.
class StartupWindowTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    ~StartupWindowTest() override
    {
        // The modifier keys are global. A test that stops while shift is set would otherwise leave
        // it held for the tests after it.
        juce::ModifierKeys::currentModifiers = {};
        close_editor();
    }

    // A started application whose window the test makes itself: the asynchronous update that
    // would make it is withdrawn.
    kel_kf::Reruzov::AudioProcessor& make_app (Wrapper wrapper = juce::AudioProcessor::wrapperType_Undefined)
    {
        // The second flag decides whether the application has parameters;
        // NoWindowWithoutParameters passes false.
        auto& processor = make_processor (wrapper, true, true);
        processor.cancelPendingUpdate();
        m_app = processor.get_app();
        return processor;
    }

    juce::PropertiesFile& settings_file()
    {
        auto* file = m_app->get_app_state().get_settings_file();
        // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
        // returns a reference.
        EXPECT_NE (file, nullptr);
        return *file;
    }

    // The editor shell, as the host or the standalone wrapper opens it.
    juce::AudioProcessorEditor& open_editor (kel_audio_app::AudioProcessor_Base& processor)
    {
        // The old editor has to go first, and through its own processor: createEditorIfNeeded
        // hands back an editor that is still active instead of making a new one.
        close_editor();
        m_editor_owner = &processor;
        m_editor.reset (processor.createEditorIfNeeded());
        return *m_editor;
    }

    void close_editor()
    {
        // Makes a second call harmless, since both a test and the destructor may close the editor.
        if (m_editor == nullptr)
            return;

        // The processor must forget the editor while it still exists; only then may it be deleted.
        m_editor_owner->editorBeingDeleted (m_editor.get());
        m_editor.reset();
    }

    // Null until the window is made, which is what startup_command waits on.
    kel_gui::MainGUI_Base* window() const { return dynamic_cast<kel_gui::MainGUI_Base*> (m_app->get_main_gui_interface()); }

    // Lets the window handle the start-up command that post_create posted.
    int startup_command()
    {
        EXPECT_TRUE (kf_test::pump_until ([this] { return window() != nullptr && window()->get_startup_command() != 0; }));
        // If the wait ran out with no window, 0 is returned and the caller's comparison fails
        // instead of a null window being used.
        return window() != nullptr ? window()->get_startup_command() : 0;
    }

    kel_midi::MIDIProcessor& hub() const { return *m_app->get_hub(); }
    kel_midi::Parameters& registry() const { return *hub().get_params(); }

    // Not owned: it belongs to the processor and is set again whenever a test makes another one.
    kel_audio_app::AudioApp_Base* m_app = nullptr;
    kel_audio_app::AudioProcessor_Base* m_editor_owner = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> m_editor;
};

TEST_F (StartupWindowTest, SavedZoomSizesTheWindowUnlessShiftIsHeld)
{
    struct Case
    {
        char const* label;
        juce::String zoom;   // empty: no key
        bool shift;
        float scale;   // of the window's own size
    };

    // Only a readable positive number scales the window; text, a negative number and a missing key
    // all give the window's own size. Shift overrides a saved zoom that would otherwise apply.
    Case const cases[] = {
        { "saved zoom", "1.5", false, 1.5f },
        { "shift held", "1.5", true, 1.0f },
        { "no key", {}, false, 1.0f },
        { "not a number", "wide", false, 1.0f },
        { "negative", "-2", false, 1.0f },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto& processor = make_app();

        // The standalone's key: "zoom_" and the empty suffix of the standalone. The file stays
        // from case to case.
        if (c.zoom.isNotEmpty())
            settings_file().setValue ("zoom_", c.zoom);
        else
            settings_file().removeValue ("zoom_");

        auto& editor = open_editor (processor);
        // Held only around post_create, which is where the saved zoom is applied.
        juce::ModifierKeys::currentModifiers = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        ASSERT_TRUE (m_app->post_create (&editor, true));
        juce::ModifierKeys::currentModifiers = {};

        EXPECT_EQ (startup_command(), kel_gui::MainGUI_Base::command_startup);
        auto const [w, h] = window()->get_window_size();
        // The cast drops the fraction, as the window must: a width of 1001 at 1.5 gives 1501, not
        // 1502.
        auto const width = (int) ((float) w * c.scale);
        EXPECT_FLOAT_EQ (window()->get_zoom(), c.scale);
        EXPECT_EQ (window()->getWidth(), width);
        EXPECT_EQ (window()->getHeight(), (int) ((float) h * c.scale));
        // The shell takes the zoomed width, not the window's own.
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (window()->getParentComponent(), &editor);
        EXPECT_TRUE (m_app->has_completed_init());

        // The editor is closed while its processor still exists; stop() comes after it.
        close_editor();
        stop();
    }
}

// The window draws with the look the controller made for it; its pages find it there.
TEST_F (StartupWindowTest, TheWindowsLookIsTheApplications)
{
    auto& processor = make_app();
    auto& editor = open_editor (processor);
    ASSERT_TRUE (m_app->post_create (&editor, true));
    EXPECT_NE (dynamic_cast<kel_gui::KnobforgeLookAndFeel*> (&window()->get_laf()), nullptr);
    // The cast to a reference throws when the window is of another kind, so the test fails here
    // rather than on the page below.
    auto& reruzov = dynamic_cast<kel_kf::Reruzov::MainGUI&> (*window());
    // A component without a look of its own uses its parent's, so the same address shows that the
    // page inherits the window's look.
    EXPECT_EQ (&window()->get_laf(), &reruzov.get_synth_page (0)->getLookAndFeel());
}

TEST_F (StartupWindowTest, StartupCommandTellsAReopenedPluginEditorApart)
{
    // A standalone (or any build that is not a plug-in) posts -100 every time. The editor
    // starts on synth 1's patch image.
    make_app();
    // Moves the hub away from the first synth, so that part 1, instance 0 below can only come from
    // post_create.
    hub().set_current_sysex_buf (2, 0);
    // A null editor is allowed: the window is made all the same, without a shell around it.
    ASSERT_TRUE (m_app->post_create (nullptr, true));
    EXPECT_EQ (hub().get_current_part(), 1);
    EXPECT_EQ (hub().get_current_instance(), 0);
    EXPECT_EQ (startup_command(), kel_gui::MainGUI_Base::command_startup);
    auto* first = window();
    ASSERT_TRUE (m_app->post_create (nullptr, true));
    // A second call keeps the window it finds instead of making another.
    EXPECT_EQ (window(), first);
    EXPECT_EQ (startup_command(), kel_gui::MainGUI_Base::command_startup);
    stop();

    // A plug-in whose first editor makes the window: -100; the editor opened again: -106.
    auto& plugin = make_app (juce::AudioProcessor::wrapperType_VST3);
    // No explicit post_create here: opening the plug-in's editor is enough to make the window.
    auto* shell = dynamic_cast<kel_audio_app::AudioProcessorEditor_Base*> (&open_editor (plugin));
    ASSERT_NE (shell, nullptr);
    EXPECT_EQ (shell->m_main_gui, m_app->get_main_gui_interface());
    EXPECT_EQ (startup_command(), kel_gui::MainGUI_Base::command_startup);
    EXPECT_EQ (shell->getWidth(), window()->get_window_size().first);

    auto* made = window();
    // Closes the first shell and opens a new one. The window survives because it belongs to the
    // application, and it moves into the new shell.
    open_editor (plugin);
    EXPECT_EQ (window(), made);
    // startup_command() would not do here: it returns at the first command that is not 0, and the
    // window still holds -100 from the first opening.
    ASSERT_TRUE (kf_test::pump_until ([this] { return window()->get_startup_command() == kel_gui::MainGUI_Base::command_plugin_restored; }));
    EXPECT_EQ (window()->getParentComponent(), m_editor.get());
    EXPECT_EQ (m_editor->getWidth(), window()->get_window_size().first);
}

TEST_F (StartupWindowTest, SlotFilesAreReadForThePatchNamesOnlyOnceTheWindowHasPainted)
{
    // A slot file from an earlier run: the bank reads it when the slot is first used.
    auto const folder = m_home.documents().getChildFile ("Tarnwick/Knobforge-Reruzov/patches");
    // In place before the application starts, as a file from an earlier run would be.
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Patch_3.xml")
                     .replaceWithText ("<Knobforge-DozezarEzuvaze><Patch index=\"3\" name=\"Three\" version=\"1\"/>"
                                       "</Knobforge-DozezarEzuvaze>"));
    make_app();
    auto& bank = *dynamic_cast<kel_midi::Presets*> (m_app->get_presets());
    // Looks in memory only, so that the check does not itself cause the read it is watching for.
    auto const shown = [&bank] { return bank.get (3, kel_app::Presets_Interface::Lookup::in_memory)->get_name (kel_app::Preset_Interface::Name::plain); };

    ASSERT_TRUE (m_app->post_create (nullptr, true));
    kf_test::pump_pending();
    auto& combo = window()->get_patch_bar()->m_patch_combo;
    EXPECT_EQ (shown(), "Init P4") << "not read before the window shows";
    // The list numbers patches from 1, so item 3 shows 4 in front of the name.
    EXPECT_EQ (combo.getItemText (3), "4: Init P4");

    window()->setSize (1200, 700);
    // The picture is thrown away: taking it makes the window paint, and that is what lets the slot
    // files be read.
    window()->createComponentSnapshot (window()->getLocalBounds());
    // The read follows the painting through the message loop, so the test waits for the new text
    // instead of checking at once.
    ASSERT_TRUE (kf_test::pump_until ([&combo] { return combo.getItemText (3) == "4: Three"; }));
    EXPECT_EQ (shown(), "Three");
}

TEST_F (StartupWindowTest, NoWindowWithoutParameters)
{
    // The false leaves out the parameters. Without them post_create must refuse, make no window
    // and leave start-up incomplete.
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_Undefined, false, true);
    m_app = processor.get_app();

    EXPECT_FALSE (m_app->post_create (nullptr, true));
    EXPECT_EQ (m_app->get_main_gui_interface(), nullptr);
    EXPECT_FALSE (m_app->has_completed_init());
}

TEST_F (StartupWindowTest, SecondInputOpensOnlyANamedDevice)
{
    struct Case
    {
        char const* saved;
        bool opened;
    };

    // An empty name and "[None]" both mean no second input. The last name belongs to no device, so
    // the opening fails and the port reports "[None]" rather than the saved name.
    Case const cases[] = { { "", false }, { "[None]", false }, { "Pad Controller", true }, { "Gone Controller", false } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.saved);
        make_app();
        // The device has to exist before post_create, which is when the port looks for it.
        auto& pad = m_loopback->add_device ("Pad Controller");
        settings_file().setValue ("midi_in_2", c.saved);

        // A device that is missing is the port's failure; the window is made all the same.
        ASSERT_TRUE (m_app->post_create (nullptr, true));
        auto* surface = hub().get_port (Port_Role::control_surface);
        EXPECT_EQ (surface->is_in_open(), c.opened);
        EXPECT_EQ (pad.open_inputs(), c.opened ? 1 : 0);
        EXPECT_EQ (surface->get_in_name(), c.opened ? juce::String (c.saved) : juce::String ("[None]"));

        // The editor opened again finds the port open and keeps it.
        ASSERT_TRUE (m_app->post_create (nullptr, true));
        // Still one input and not two, so the second opening did not open the device again.
        EXPECT_EQ (pad.open_inputs(), c.opened ? 1 : 0);
        stop();
    }
}

TEST_F (StartupWindowTest, RoutingMakesTheApplicationsOwnPorts)
{
    for (auto const routing : { false, true })
    {
        SCOPED_TRACE (routing ? "routing on" : "routing off");
        make_app();
        m_app->get_app_state().set_setting ("enable_midi_routing", routing);

        // Two openings in each case: with routing off neither may make a port, and with it on the
        // second must not open the ports again.
        for (int opening = 0; opening < 2; ++opening)
        {
            ASSERT_TRUE (m_app->post_create (nullptr, true));
            auto* in = m_loopback->find_device (kel_audio_app::AudioApp_Base::routing_in_name);
            auto* out = m_loopback->find_device (kel_audio_app::AudioApp_Base::routing_out_name);

            if (! routing)
            {
                EXPECT_EQ (in, nullptr);
                EXPECT_EQ (out, nullptr);
                // Nothing more to check in this round, and the pointers below would be null.
                continue;
            }

            ASSERT_NE (in, nullptr);
            ASSERT_NE (out, nullptr);
            EXPECT_TRUE (in->is_virtual() && out->is_virtual());
            EXPECT_EQ (in->open_inputs(), 1);   // opened once, however often the editor opens
            EXPECT_EQ (out->open_outputs(), 1);
            // Spelled out rather than taken from the constants, so that a changed constant shows
            // up as a changed port name.
            EXPECT_EQ (hub().get_port (Port_Role::routing_in)->get_in_name(), "knobforgeroutein");
            EXPECT_EQ (hub().get_port (Port_Role::routing_out)->get_out_name(), "knobforgerouteout");
        }

        if (routing)
        {
            // What the application sends on port 6 reaches the DAW's side of the cable.
            std::vector<juce::MidiMessage> got;
            m_loopback->find_device ("knobforgerouteout")->set_receiver ([&] (juce::MidiMessage const& m) { got.push_back (m); });
            // The message arrives during the call: the receiver is taken away straight after, with
            // no message loop run between.
            EXPECT_TRUE (hub().get_port (Port_Role::routing_out)->send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
            // The receiver refers to the local vector and must be gone before that vector is.
            m_loopback->find_device ("knobforgerouteout")->set_receiver ({});
            ASSERT_EQ (got.size(), 1u);
            EXPECT_TRUE (got[0].isNoteOn());
        }

        stop();
    }
}

TEST_F (StartupWindowTest, SecondControllersMapComesFromTheSettingsFile)
{
    make_app();
    auto* p = registry().get_params().front();
    juce::Slider control;
    // Bound before the map is read, because controller 7 has to lead to this control as well as to
    // its parameter.
    p->control = &control;
    // Only the first of the four items is good. The second has no colon, the third has a number
    // out of range with a valid key, and the fourth a valid number with an unknown key. The bad
    // items are passed over without spoiling the good one.
    settings_file().setValue ("midi_map_2", "7:" + p->key + ",not a pair,99999:" + p->key + ",8:no/such/key");

    ASSERT_TRUE (m_app->post_create (nullptr, true));
    auto* surface = hub().get_port (Port_Role::control_surface);
    EXPECT_EQ (surface->get_ch_parameter (7), p);
    EXPECT_EQ (surface->get_ch_callback (7), &control);
    EXPECT_EQ (surface->get_ch_parameter (8), nullptr);

    stop();   // before the control goes
}

TEST_F (StartupWindowTest, RegistryTakesTheHubsDisplayOptions)
{
    make_app();
    auto& r = registry();
    // Set on the hub before the window is made; post_create must carry all three over to the
    // registry.
    hub().show_vals = true;
    hub().show_val = true;
    hub().show_vals_above = true;

    // Which bound controls the options reach: a choice knob shows its choice, and application
    // controls keep their own boxes.
    struct Case
    {
        char const* label;
        kel_midi::Control_Kind kind;
        bool application_level;
        juce::Slider::TextEntryBoxPosition expected;
    };

    // All five start without a text box. Only the plain knob and the slider get one, above the
    // control because show_vals_above is set; the application-level case is a knob too, so its
    // level alone keeps the box away.
    Case const cases[] = {
        { "knob", kel_midi::Control_Kind::rotary_knob, false, juce::Slider::TextBoxAbove },
        { "slider", kel_midi::Control_Kind::horizontal_slider, false, juce::Slider::TextBoxAbove },
        { "choice knob", kel_midi::Control_Kind::choice_knob, false, juce::Slider::NoTextBox },
        { "fine choice knob", kel_midi::Control_Kind::fine_choice_knob, false, juce::Slider::NoTextBox },
        { "application level", kel_midi::Control_Kind::rotary_knob, true, juce::Slider::NoTextBox },
    };

    std::vector<std::unique_ptr<juce::Slider>> controls;
    std::vector<kel_midi::Parameter*> bound;

    // Borrows the first parameters of the set and overwrites their kind and level; what they
    // really control does not matter here.
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto* p = r.get_params()[i];
        controls.push_back (std::make_unique<juce::Slider>());
        // A new slider has a text box by default. Removing it first means that a box found later
        // was put there by post_create.
        controls.back()->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        p->control = controls.back().get();
        p->kind = cases[i].kind;
        p->application_level = cases[i].application_level;
        bound.push_back (p);
    }

    ASSERT_TRUE (m_app->post_create (nullptr, true));
    EXPECT_TRUE (r.show_vals);
    EXPECT_TRUE (r.show_val);
    EXPECT_TRUE (r.show_vals_above);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].label);
        EXPECT_EQ (controls[i]->getTextBoxPosition(), cases[i].expected);
        // The sliders are locals and go before the application does, so no parameter may still
        // point at one. The check above is an EXPECT, so a failure does not skip this.
        bound[i]->control = nullptr;
    }
}

TEST_F (StartupWindowTest, PortZerosListenersHearItsStatusWhenTheWindowIsMade)
{
    make_app();
    auto* synth = hub().get_port (Port_Role::synth);
    std::vector<std::pair<juce::String, int>> heard;
    // Both write to the same log, which makes the order of the calls visible.
    Status_Listener first ("first", heard), second ("second", heard);
    synth->add_listener (&first);
    synth->add_listener (&second);

    ASSERT_TRUE (m_app->post_create (nullptr, true));
    // Removed before the checks: an ASSERT may leave the test early, and the listeners are locals.
    synth->remove_listener (&first);
    synth->remove_listener (&second);

    auto const status = synth->status.load();
    // Exactly one update for each listener, even though no device is connected and the status is
    // not CONNECTED.
    ASSERT_EQ (heard.size(), 2u);
    EXPECT_EQ (heard[0], std::make_pair (juce::String ("second"), status));   // the last added first
    EXPECT_EQ (heard[1], std::make_pair (juce::String ("first"), status));
    EXPECT_NE (status, MIDIPort::CONNECTED);
    EXPECT_FALSE (window()->is_midi_connected());
}

TEST_F (StartupWindowTest, MidiMonitorOnTheDesktopFollowsTheSettingOnlyWhenAsked)
{
    // No window is made in this test; the monitor does not need one.
    make_app();

    struct Case
    {
        bool setting, use_setting, shown;
    };

    // The monitor shows only when both are true. A setting that is on counts for nothing unless
    // the caller asks for it to be used.
    Case const cases[] = { { false, false, false }, { true, false, false }, { false, true, false }, { true, true, true } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String ("setting ") + (c.setting ? "on" : "off") + (c.use_setting ? ", used" : ", not used"));
        m_app->get_app_state().set_setting ("show_midi_monitor", c.setting);
        EXPECT_EQ (m_app->show_midi_monitor (c.use_setting), c.shown);
    }
}

//==============================================================================
// The window just after start-up, as a musician first sees it.
class StartupScreenshotTest : public StartupWindowTest
{
protected:
    juce::Image snapshot_after_startup()
    {
        // Here the application makes its own window through the asynchronous update, so the
        // message loop has to run until start-up is complete.
        EXPECT_TRUE (kf_test::pump_until ([this] { return m_app->has_completed_init(); }));
        // Lets the window deal with the start-up command before the picture is taken; the value
        // itself is not needed.
        startup_command();
        return window()->createComponentSnapshot (window()->getLocalBounds(), true, 1.0f);
    }

    // The logo's tile is tinted red at half opacity exactly while no device is connected.
    void expect_connection_shown (juce::Image const& image, bool connected)
    {
        // The bounds in the parent serve as image coordinates, which fits because the picture
        // covers the whole window at scale 1.
        auto const area = window()->get_logo().getBoundsInParent();
        auto const tile = juce::Colour (0xff2a2d34);
        // Half-opaque red over the dark tile gives roughly red 149, green 22, blue 26, far enough
        // from the plain tile to tell the two apart.
        auto const tinted = tile.overlaidWith (juce::Colour (0x80ff0000));
        ASSERT_FALSE (area.isEmpty());
        // More than 20 pixels of the expected colour and none of the other: the logo's drawing
        // covers part of the tile, so an exact count would be brittle.
        EXPECT_GT (pixels_near (image, area, connected ? tile : tinted), 20);
        EXPECT_EQ (pixels_near (image, area, connected ? tinted : tile), 0);
    }
};

TEST_F (StartupScreenshotTest, WithADeviceConnected)
{
    start_and_fetch (Mode::reruzov);
    // Set by hand, since make_app, which would withdraw the window's update, is not used here.
    m_app = m_processor->get_app();

    auto const image = snapshot_after_startup();
    ASSERT_TRUE (window()->is_midi_connected());
    EXPECT_EQ (image.getWidth(), window()->get_window_size().first);
    // An ASSERT in the helper ends only the helper, so the picture is still saved when the colours
    // are wrong, which is when it is most useful.
    expect_connection_shown (image, true);
    save_png (image, "startup_connected.png");
}

TEST_F (StartupScreenshotTest, WithoutADevice)
{
    // The pending update is left in place, so the window comes up by itself as in a real start.
    make_processor (juce::AudioProcessor::wrapperType_Undefined, true, true);
    m_app = m_processors.back()->get_app();

    auto const image = snapshot_after_startup();
    ASSERT_FALSE (window()->is_midi_connected());
    expect_connection_shown (image, false);
    save_png (image, "startup_no_device.png");
}

} // namespace
