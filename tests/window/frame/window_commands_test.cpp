// The main window's command messages, its 50 ms timer and its start-up command: on a window
// without a device, and the Reruzov window's start-up against the emulated device.

#include "kel_app/AppState.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/FakeDialogs.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/device/TestHub.h"
#include "support/views/TestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using kel_gui::MainGUI_Base;
using Dirty_Refresh = kel_app::MainGUI_Interface::Dirty_Refresh;
using Update_Check = kel_app::AudioApp_Interface::Update_Check;
using kf_test::EmulatedDevice;
using kf_test::operator+;

// An application whose update check is scripted.
class Update_App : public kf_test::StateOnlyApp
{
public:
    Update_App() : StateOnlyApp ("Reruzov") {}

    // Only records the request. The answer is whatever the test put in version and number
    // beforehand, so it is there as soon as the start-up asks for it.
    void check_for_update (Update_Check how) override { checks.push_back (how); }
    juce::String get_update_ver() const override { return version; }
    int get_int_update_ver() const override { return number; }

    std::vector<Update_Check> checks;
    juce::String version;
    int number = 0;
};

// A synth page that counts its envelope refreshes.
struct Counting_Page : kel_gui::SynthMain_Interface
{
    // No application stands behind the page, so it suits only commands that do not use what this
    // returns.
    kel_app::AudioApp_Interface* get_app() override { return nullptr; }
    int get_instance (bool) override { return 0; }
    void custom_button_pressed (juce::String const&, int, bool) override {}
    void update_envelope() override { ++envelopes; }

    int envelopes = 0;
};

// A window with a status bar that hears the bar's help toggle, recording its dirty refreshes.
class Bar_Window : public kf_test::Test_Window
{
public:
    explicit Bar_Window (kel_app::AudioApp_Interface* application) : Test_Window (application), bar (application, this, nullptr)
    {
        // The window gets a plain pointer to its own member. The bar in turn was constructed with
        // the window's address, so each must outlive the other's last call.
        set_status_bar (&bar);
        bar.add_listener (this);
    }

    // Members are destroyed before the base class, so the window stops listening here, while both
    // it and the bar are still whole.
    ~Bar_Window() override { bar.remove_listener (this); }

    // Records the flags and does not call the base class, so a test sees exactly which refreshes
    // were asked for and in how many calls.
    void update_dirty_state (Dirty_Refresh what) override { dirty_refreshes.push_back (what); }
    void startup_complete() override { ++completions; }

    kel_gui::StatusBar bar;
    std::vector<Dirty_Refresh> dirty_refreshes;
    int completions = 0;
};

// A registry where a value arrives (the hub's flag is set again) while the controls are refreshed.
class Racing_Registry : public kel_midi::Parameters
{
public:
    using Parameters::Parameters;

    void update_ui (bool only_awaiting) override
    {
        ++refreshes;

        // Only the first refresh sets the flag again. Doing it in each one would leave a value
        // pending for ever, and the test could not see the refreshes come to an end.
        if (refreshes == 1)
            get_hub().ui_needs_update = true;

        Parameters::update_ui (only_awaiting);
    }

    kel_midi::MIDIProcessor& get_hub() { return *hub; }

    // The constructors are inherited and do not fill this in. A test must set it before the first
    // refresh, because get_hub dereferences it unchecked.
    kel_midi::MIDIProcessor* hub = nullptr;
    int refreshes = 0;
};


// Each test works on one window over one application. The application's settings outlive a rebuilt
// window, which lets a test play a second program start by calling start again.
class WindowCommandsTest : public ::testing::Test
{
protected:
    // The window was built on app, so it goes first, while app and its layers still exist.
    ~WindowCommandsTest() override { window.reset(); }

    kel_app::AppState& state() { return app.get_app_state(); }

    // The fixture keeps the ownership and returns a reference. Take that reference anew after each
    // build instead of holding on to an earlier one.
    Bar_Window& build() { return kf_test::rebuild_window (window, app, true); }

    Bar_Window& start()
    {
        auto& w = build();
        // Called directly rather than posted, so the start-up has been handled when start returns.
        // Settings that steer it must be written before this.
        w.handleCommandMessage (MainGUI_Base::command_startup);
        return w;
    }

    // The cast is to a reference, so an application set up with other dialogs throws std::bad_cast
    // here instead of passing on a null.
    kf_test::FakeDialogs& dialogs() { return dynamic_cast<kf_test::FakeDialogs&> (*app.get_platform_layers().dialogs); }

    // Declared first and therefore destroyed last, after the application and the window.
    kf_test::Process_State_Guard guard;
    Update_App app;
    std::unique_ptr<Bar_Window> window;
};

//==============================================================================================
// Host values

TEST (WindowHostValues, HalvesGoToTheEvenNeighbourAndOutsideIsRefused)
{
    // The expected number is an offset from min, not a value in the range: 0.5 on 10..20 gives 5,
    // which stands for 15. A refusal is -1, which no accepted input can give.
    struct Case { double n; int min, max, expected; };

    // Every ordered comparison with NaN is false, so a check that only asks whether n is below 0
    // or above 1 would let it through.
    auto const nan = std::numeric_limits<double>::quiet_NaN();

    // Both 63.5 and 62.5 are needed. Rounding halves up would give 64 and 63, so the first alone
    // could not tell that rule from rounding to the even neighbour.
    for (auto const c : { Case { 0.5, 0, 127, 64 },     // 63.5 -> 64
                          Case { 0.5, 0, 125, 62 },     // 62.5 -> 62
                          Case { 0.25, 0, 2, 0 },       // 0.5 -> 0
                          Case { 0.75, 0, 2, 2 },       // 1.5 -> 2
                          Case { 0.0, 0, 127, 0 },
                          Case { 1.0, 0, 127, 127 },
                          Case { 0.5, 10, 20, 5 },      // an offset from min
                          Case { 0.5, -64, 63, 64 },
                          Case { 1.01, 0, 127, -1 },    // past max
                          Case { -0.01, 0, 127, -1 },
                          Case { nan, 0, 127, -1 },
                          Case { 0.5, 20, 10, -1 } })   // an empty range
    {
        SCOPED_TRACE (juce::String (c.n) + " on " + juce::String (c.min) + ".." + juce::String (c.max));
        EXPECT_EQ (MainGUI_Base::host_value_offset (c.n, c.min, c.max), c.expected);
    }
}

//==============================================================================================
// Commands

TEST_F (WindowCommandsTest, UnknownCommandsAndTheBrowserCommandDoNothing)
{
    auto& w = build();
    auto const view = w.get_view_mode();
    auto const sub = w.get_sub_mode();

    // One window takes all the commands in turn, so anything a command leaves behind also shows in
    // the rounds after it.
    for (auto const command : { MainGUI_Base::command_browser, -99, -109, 0, 5 })
    {
        SCOPED_TRACE (command);
        w.handleCommandMessage (command);
        EXPECT_EQ (w.get_startup_command(), 0);
        EXPECT_FALSE (w.has_started());
        EXPECT_EQ (w.get_start_delay_ticks(), 0);
        EXPECT_EQ (w.get_mapping_refreshes(), 0);
        EXPECT_TRUE (w.dirty_refreshes.empty());
        EXPECT_EQ (w.get_view_mode(), view);
        EXPECT_EQ (w.get_sub_mode(), sub);
    }
}

TEST_F (WindowCommandsTest, FetchCompleteRefreshesSectionsAndNotifies)
{
    auto& w = build();
    w.handleCommandMessage (MainGUI_Base::command_fetch_complete);
    // Both flags have to arrive in a single call; two calls with one flag each would fail here.
    // The assertion is fatal because element 0 is read next.
    ASSERT_EQ (w.dirty_refreshes.size(), 1u);
    EXPECT_EQ (w.dirty_refreshes[0], Dirty_Refresh::sections | Dirty_Refresh::notify);
}

TEST_F (WindowCommandsTest, MappingChangeCountsAndRefreshesEveryEnvelope)
{
    auto& w = build();
    Counting_Page a, b;
    w.synth_pages = { &a, &b };

    // Sent twice to show that each command is acted on, with nothing remembered from the first
    // that would swallow the second.
    w.handleCommandMessage (MainGUI_Base::command_mapping_changed);
    w.handleCommandMessage (MainGUI_Base::command_mapping_changed);
    EXPECT_EQ (w.get_mapping_refreshes(), 2);
    EXPECT_EQ (a.envelopes, 2);
    EXPECT_EQ (b.envelopes, 2);
    // The pages are locals and the window lives until the fixture is destroyed, so their pointers
    // must leave the list before this scope ends.
    w.synth_pages.clear();
}

TEST_F (WindowCommandsTest, MonitorRefreshScrollsToTheNewestRow)
{
    auto& w = build();
    kf_test::TestHub hub;
    hub.show_midi_monitor = true;

    for (int i = 0; i < 40; ++i)
        hub.add_monitor_message ("line " + juce::String (i));

    auto& monitor = w.get_midi_monitor();
    monitor.setBounds (0, 0, 400, 200);
    monitor.setVisible (true);   // as in view mode 16
    monitor.set_messages (&hub.get_monitor());
    auto& viewport = monitor.get_viewport();

    // The lowest position the viewport allows: the newest row at the bottom.
    viewport.setViewPosition (0, std::numeric_limits<int>::max() / 2);
    // The viewport limits a position to what its content allows, so reading it back gives the true
    // lowest position without computing any row heights.
    auto const bottom = viewport.getViewPositionY();
    // If all rows fitted, top and bottom would both be 0 and the check below would pass without
    // any scrolling.
    ASSERT_GT (bottom, 0) << "more rows than fit";

    // Back to the top, so that only the command can bring the view down again.
    viewport.setViewPosition (0, 0);
    w.handleCommandMessage (MainGUI_Base::command_monitor_refresh);
    EXPECT_EQ (viewport.getViewPositionX(), 0);
    EXPECT_EQ (viewport.getViewPositionY(), bottom);
    // The hub is a local and goes before the window, so the monitor must let go of its messages
    // first.
    monitor.set_messages (nullptr);
}

//==============================================================================================
// Timer

// The timer runs from start-up to the value listeners, then stops: afterwards nothing wakes the
// window but what changes.
TEST_F (WindowCommandsTest, ValueListenersComeOnTheTwentiethTickOnce)
{
    auto& w = build();
    EXPECT_FALSE (w.isTimerRunning()) << "no timer before start-up";
    // Ticks are made by calling the callback directly. JUCE delivers real ones through the message
    // loop, which this test does not run, so the count is exact.
    w.timerCallback();
    EXPECT_EQ (w.get_value_listener_adds(), 0) << "idle before start-up";

    w.handleCommandMessage (MainGUI_Base::command_startup);
    EXPECT_EQ (w.get_start_delay_ticks(), MainGUI_Base::start_delay);
    EXPECT_TRUE (w.isTimerRunning());

    // Stops one tick short: with a delay of 20 this makes ticks 1 to 19, and the call after the
    // check is the twentieth.
    for (int tick = 1; tick < MainGUI_Base::start_delay; ++tick)
        w.timerCallback();

    EXPECT_EQ (w.get_value_listener_adds(), 0) << "not before the twentieth tick";
    w.timerCallback();
    EXPECT_EQ (w.get_value_listener_adds(), 1);
    EXPECT_FALSE (w.isTimerRunning());

    // Even if ticks kept coming after the timer was stopped, they must neither add the listeners
    // again nor take the counter below 0.
    for (int tick = 0; tick < 50; ++tick)
        w.timerCallback();

    EXPECT_EQ (w.get_value_listener_adds(), 1);
    EXPECT_EQ (w.get_start_delay_ticks(), 0);
}

TEST_F (WindowCommandsTest, AValueArrivingDuringTheRefreshIsShownOnTheNextTick)
{
    kf_test::TestHub hub { &app, &app.get_platform_layers() };
    Racing_Registry registry { &hub };
    // The hub and the registry refer to each other, so the registry is built on the hub first and
    // handed to it afterwards.
    registry.hub = &hub;
    hub.set_params (&registry);
    app.set_midi_proc (&hub);

    {
        // No start-up command is sent: a tick shows pending values without waiting for one.
        auto& w = build();
        hub.ui_needs_update = true;

        // The tick has to clear the flag before it refreshes. Here the flag goes from true to
        // false, and the refresh sets it to true again. Clearing it after the refresh would wipe
        // out that second value, which would then not be shown.
        w.timerCallback();
        EXPECT_EQ (registry.refreshes, 1);
        EXPECT_TRUE (hub.ui_needs_update.load()) << "the value that arrived meanwhile is still pending";

        // The second refresh does not set the flag, so it stays cleared and the third tick finds
        // nothing to do.
        w.timerCallback();
        EXPECT_EQ (registry.refreshes, 2);
        EXPECT_FALSE (hub.ui_needs_update.load());

        w.timerCallback();
        EXPECT_EQ (registry.refreshes, 2) << "nothing pending, no refresh";
    }

    // The window goes while the hub and the registry still exist. Both are locals, whereas app
    // lives on in the fixture, so its pointer to the hub is cleared as well.
    window.reset();
    app.set_midi_proc (nullptr);
}

//==============================================================================================
// Start-up

TEST_F (WindowCommandsTest, StartupMarksTheWindowStartedAndShowsIt)
{
    auto& w = build();
    ASSERT_FALSE (w.has_started());

    w.handleCommandMessage (MainGUI_Base::command_startup);
    EXPECT_EQ (w.get_startup_command(), MainGUI_Base::command_startup);
    EXPECT_TRUE (w.has_started());
    EXPECT_TRUE (w.isVisible());
    EXPECT_EQ (w.completions, 1);
    EXPECT_TRUE (dialogs().records().empty());
}

TEST_F (WindowCommandsTest, StartupHelpOpensOncePerVersion)
{
    // Help stays closed only when skipping is on and the last version run is the current one,
    // 1.4.3. With skipping on and 1.4.2 stored, it opens and 1.4.3 is stored, so the next start
    // would leave it closed.
    struct Case { char const* label; bool skip; juce::String last; bool opens; };

    for (auto const& c : { Case { "help wanted", false, "1.4.3", true }, Case { "skipped this version", true, "1.4.3", false },
                           Case { "skipped an older version", true, "1.4.2", true }, Case { "never run", true, "", true } })
    {
        SCOPED_TRACE (c.label);
        // Both settings are written in every round, because the application, and with it the last
        // round's values, carries over.
        state().set_setting ("skip_help_at_startup", c.skip);
        state().set_setting ("last_version_run", c.last);

        auto& w = start();
        EXPECT_EQ (w.bar.get_help_button().getToggleState(), c.opens);
        EXPECT_EQ (w.is_help_shown(), c.opens) << "the bar told the window";
        EXPECT_EQ (state().get_setting ("last_version_run").toString(), c.opens ? juce::String ("1.4.3") : c.last);
    }
}

TEST_F (WindowCommandsTest, KfcontrolShowsBasicOperationOnlyOnTheFirstStart)
{
    state().set_switch ("kfcontrol", true);
    // On an ordinary start this setting opens the help, so the unpressed help button below shows
    // that the kfcontrol switch holds it back.
    state().set_setting ("skip_help_at_startup", false);

    auto& first = start();
    ASSERT_EQ (dialogs().records().size(), 1u);
    EXPECT_EQ (dialogs().last().title, "Basic Operation");
    EXPECT_EQ (dialogs().last().text,
               "1. To return to the synth selection screen, short-press on the icon in the top left corner of the "
               "screen.\n\n2. To enter setup for this synth, long-press on the icon.");
    EXPECT_TRUE ((bool) state().get_setting ("kfcontrol_basicopshown"));
    EXPECT_FALSE (first.isVisible()) << "the start-up does not show a kfcontrol window";
    EXPECT_FALSE (first.bar.get_help_button().getToggleState()) << "no start-up help";
    EXPECT_TRUE (first.has_started());

    // A new window on the same settings, where kfcontrol_basicopshown is now true. The record
    // count staying at 1 shows that the setting, not the window, remembers the message.
    start();
    EXPECT_EQ (dialogs().records().size(), 1u) << "shown once";
}

TEST_F (WindowCommandsTest, DefaultSkinIsSetOnlyOnTheFirstStart)
{
    start();
    EXPECT_EQ ((int) state().get_setting ("skin"), 4);
    EXPECT_TRUE ((bool) state().get_setting ("default_skin_set"));

    // Stands for a skin chosen by the user after the first start. default_skin_set is already
    // true, so the next start must leave the 2 alone.
    state().set_setting ("skin", 2);
    start();
    EXPECT_EQ ((int) state().get_setting ("skin"), 2);
}

TEST_F (WindowCommandsTest, UpdateCheckMarksTheSettingsPageAndTheStatusBar)
{
    // The button and the notice are separate outcomes. With 1500 on offer and 1500 skipped, the
    // settings page still marks the update, but the status bar stays quiet.
    struct Case { char const* label; juce::String version; int number; int skipped; bool button; bool notice; };

    for (auto const& c : { Case { "new version", "1.5.0", 1500, 0, true, true },
                           Case { "version skipped", "1.5.0", 1500, 1500, true, false },
                           Case { "no update", "", 0, 0, false, false } })
    {
        SCOPED_TRACE (c.label);
        // The application outlives each round's window, so without this the requests would add up
        // and the size check would fail in the second round.
        app.checks.clear();
        app.version = c.version;
        app.number = c.number;
        state().set_setting ("skip_download", c.skipped);

        auto& w = start();
        ASSERT_EQ (app.checks.size(), 1u);
        EXPECT_EQ (app.checks[0], Update_Check::automatic);

        auto& button = w.get_settings_page()->check_updates_button;
        EXPECT_EQ (button.getButtonText(), c.button ? "Update: " + c.version : juce::String ("Check for Updates"));
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId) == juce::Colours::red, c.button);
        // The bar's timer runs only for the notice here, so whether it is running tells whether
        // the notice is shown.
        EXPECT_EQ (w.bar.isTimerRunning(), c.notice);

        if (c.notice)
        {
            EXPECT_EQ (w.bar.getTimerInterval(), kel_gui::StatusBar::update_notice_period_ms);
        }
    }
}

TEST_F (WindowCommandsTest, SavedFullScreenIsRestoredOnlyInTheStandalone)
{
    kel_app::AppState::m_startup_bounds = { 0, 0, 1400, 900 };
    state().set_setting ("full_screen", true);

    // The saved setting is true in both rounds, so the standalone flag alone decides the outcome.
    for (auto const standalone : { false, true })
    {
        SCOPED_TRACE (standalone);
        kel_app::AppState::m_standalone = standalone;
        // A fresh parent starts with empty bounds, so the 1400 by 900 expected below can only have
        // come from the start-up.
        juce::Component parent;
        auto& w = build();
        parent.addAndMakeVisible (w);
        w.handleCommandMessage (MainGUI_Base::command_startup);
        EXPECT_EQ (w.is_full_screen(), standalone);

        if (standalone)
        {
            // Full screen gives the start-up bounds to the parent that holds the window.
            EXPECT_EQ (parent.getBounds(), kel_app::AppState::m_startup_bounds);
        }

        // The parent ends with this round, so the window is destroyed first, while its parent
        // still exists.
        window.reset();
    }
}

//==============================================================================================
// Start-up against the emulated device

class WindowStartupDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // Null is an ordinary answer while the processor, its application or the window does not exist
    // yet. The test polls this until it gives a window.
    kel_gui::MainGUI_Base* window() const
    {
        auto* app = m_processor != nullptr ? m_processor->get_app() : nullptr;
        return app != nullptr ? dynamic_cast<kel_gui::MainGUI_Base*> (app->get_main_gui_interface()) : nullptr;
    }
};

TEST_F (WindowStartupDeviceTest, StartupFetchesInTheModesOrderAndListensAfterTwentyTicks)
{
    for (auto const mode : { Mode::reruzov, Mode::zezozi })
    {
        SCOPED_TRACE (mode == Mode::zezozi ? "zezozi" : "reruzov");

        // The device answers the handshake before the window exists: the hub's full fetch runs
        // once; the window's start-up command finds it done and asks for nothing more.
        start (mode, [] (EmulatedDevice& device)
        {
            device.set_current_patch (0, EmulatedDevice::patch_image ("Lead", 10));
            device.set_current_patch (1, EmulatedDevice::patch_image ("Bass", 20));
        });
        ASSERT_TRUE (kf_test::pump_until ([this] { return window() != nullptr && window()->has_started(); }));
        auto& w = *window();

        // From here the test drives the ticks.
        w.stopTimer();
        exchange();
        ASSERT_TRUE (kf_test::pump_until ([this] { return m_layer->is_startup_done(); }));
        exchange();

        EXPECT_EQ (w.get_startup_command(), kel_gui::MainGUI_Base::command_startup);
        EXPECT_TRUE (m_hub->is_startup_complete());

        // Every message after the identity request starts with this header. fetch adds 0x40, the
        // part and 0xf7, the byte that ends a sysex message.
        auto const h = header();
        auto const fetch = [&h] (int part) { return h + Bytes { 0x40, (juce::uint8) part, 0xf7 }; };
        std::vector<Bytes> expected { EmulatedDevice::identity_request() };

        if (mode == Mode::zezozi)
            for (auto const& b : { Bytes { 0x03, 0x40, 0xf7 }, Bytes { 0x03, 0x0b, 0x01, 0xf7 }, Bytes { 0x03, 0x41, 0xf7 } })
                expected.push_back (h + b);

        // Part 1 is requested before part 0, and the comparison depends on that order. In all,
        // reruzov expects 3 messages and zezozi 7: the identity request, three of its own, the two
        // parts and a closing one.
        expected.push_back (fetch (1));
        expected.push_back (fetch (0));

        if (mode == Mode::zezozi)
            expected.push_back (h + Bytes { 0x49, 0xf7 });

        // Comparing the whole list checks order and number together, so a second fetch asked for
        // by the window's start-up would make it too long.
        EXPECT_EQ (sysex_got(), expected) << "one full fetch per hub";
        EXPECT_EQ (m_params->get_param_ ("/s1/preset/name")->text_val, "Lead");

        // Some ticks may have passed while the device answered; the twentieth adds the
        // listeners. Loading the fetched patches adds them too, so the count is relative.
        auto const left = w.get_start_delay_ticks();
        // If the delay had already run out, the listeners would have been added before the count
        // was taken, and the tick below could not show it.
        ASSERT_GT (left, 0);
        auto const before = w.get_value_listener_adds();

        // Makes all but the last of the remaining ticks. If 3 of 20 had already passed, left is
        // 17: the loop makes 16 and the call after it is the one that adds.
        for (int tick = 1; tick < left; ++tick)
            w.timerCallback();

        EXPECT_EQ (w.get_value_listener_adds(), before);
        w.timerCallback();
        EXPECT_EQ (w.get_value_listener_adds(), before + 1);

        for (int tick = 0; tick < 30; ++tick)
            w.timerCallback();

        EXPECT_EQ (w.get_value_listener_adds(), before + 1);
        // Ends this mode's run so that the next round can start its own. The reference w belongs
        // to the run that ends here and is not used past this point.
        stop();
    }
}

} // namespace
