// Start-up's choice of the device port (open_initial_midi): which name is chosen, what the
// monitor says about it, which device opens, and what a failed open reports.

#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::MIDIPort;
using Loopback = kel_platform::LoopbackMidiBackend;

// Usually added before the real device, so a choice made by position instead of by name would open
// this one and be caught.
juce::String const decoy = "Midi Through Port-0";

// A loopback backend that reports the MIDI system as missing.
class Unavailable_Backend : public Loopback
{
public:
    juce::String get_unavailable_reason() const override { return "No ALSA sequencer (/dev/snd/seq)"; }
};

// A hub that fetches nothing.
class Plain_Hub : public kel_midi::MIDIProcessor
{
public:
    using kel_midi::MIDIProcessor::MIDIProcessor;
    // Left empty so that opening a port does not start a full fetch from a device that is not
    // emulated here.
    void fetch_full_synth_state() override {}
};

// A controller with a plain hub on in-process devices; the device's names are "Reruzov Zezozi
// MIDI" then "Reruzov", so that a scan for the first can miss while one for the second finds.
class Ports_App : public kel_audio_app::AudioApp_Base
{
public:
    explicit Ports_App (std::unique_ptr<Loopback> backend = std::make_unique<Loopback>())
        : AudioApp_Base (parts (std::move (backend)))
    {
        auto* hub = new Plain_Hub (this, &get_platform_layers());
        set_midi_proc (hub);
        // Any handshake, so that opening the output only sends the request.
        hub->get_port (0)->identity_reply = { 0x7e, 0xff, 0x06, 0x02 };
        // startup_lines reads its lines from the monitor, so the monitor has to be on before
        // start-up runs.
        hub->show_midi_monitor = true;
    }

    void create_gui (bool) override {}

    // The cast holds because parts() installs exactly this state type.
    kel_audio_app::AppState& state() { return static_cast<kel_audio_app::AppState&> (get_app_state()); }
    // The cast holds because the constructor accepts nothing but a Loopback or a class derived
    // from it.
    Loopback& loopback() { return static_cast<Loopback&> (*get_platform_layers().midi); }
    kel_midi::MIDIProcessor& hub() { return *get_hub(); }
    MIDIPort& port (int index) { return *hub().get_port (index); }

private:
    // Static because it builds the argument of the base class constructor, at a time when this
    // object does not exist yet.
    static Parts parts (std::unique_ptr<Loopback> backend)
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        // The order matters: names are scanned from first to last. With just "Reruzov" attached,
        // the first scan misses and the second finds it.
        parts.app_state->m_port_names = { "Reruzov Zezozi MIDI", "Reruzov" };
        parts.platform = kf_test::make_test_platform().platform;
        // Replaces the test platform's MIDI backend with the given one, which loopback() later
        // hands back to the tests.
        parts.platform->midi = std::move (backend);
        return parts;
    }
};

// The lines start-up writes about its choice, in order.
juce::StringArray startup_lines (kel_midi::MIDIProcessor const& hub)
{
    // No prefix here is the beginning of another, so a line is added at most once and the
    // monitor's order is kept. Other monitor lines are dropped.
    static char const* const prefixes[] = { "Initialise MIDI", "Using default port", "Scanning for", "Matches",
                                            "Selected", "Attempting", "MIDI unavailable" };
    juce::StringArray lines;

    for (auto const& text : kf_test::monitor_texts (hub))
        for (auto const* prefix : prefixes)
            if (text.startsWith (prefix))
                lines.add (text);

    return lines;
}

// Records the status updates of one port listener into a shared log.
struct Status_Recorder : MIDIPort::Listener
{
    // Recorders can share one log, so the order of its pairs is the order in which the listeners
    // were called. The log must outlive them.
    Status_Recorder (std::vector<std::pair<int, int>>& log, int id) : m_log (log), m_id (id) {}

    void midi_port_status_update (MIDIPort*, MIDIPort::MIDIStatus status) override { m_log.emplace_back (m_id, (int) status); }

    std::vector<std::pair<int, int>>& m_log;
    int m_id;
};

class StartupPortsTest : public kf_test::TempHomeTest
{
protected:
    // The version is static and would carry over into the next test. The destructor resets it even
    // when an assertion ends the test early.
    ~StartupPortsTest() override { kel_app::AppState::m_beta_version = 0; }
};

//==============================================================================
TEST_F (StartupPortsTest, ChoosesAndOpensTheDeviceByName)
{
    using Setup = std::function<void (Ports_App&)>;

    struct Case
    {
        char const* name;
        Setup setup;
        juce::StringArray lines;
        juce::String opened;   // empty: nothing opens
    };

    // Turns on the "Scanning for" and "Matches" lines that some cases expect. The cases without it
    // show that the same choice is then made silently.
    auto const log_on = [] (Ports_App& app) { app.state().set_setting ("log_port_scan", "1"); };
    auto const listed = [] (Ports_App& app) { app.port (0).filter_devices = false; };
    juce::String const attempts[] = { "Attempting to open MIDI in", "Attempting to open MIDI out" };

    Case const cases[] = {
        { "saved port present both ways: no search",
          [] (Ports_App& app) { app.port (0).startup_name = "Reruzov"; },
          { attempts[0], attempts[1] }, "Reruzov" },
        { "saved port present as an input only: the search runs",
          [=] (Ports_App& app)
          {
              // "Keys" exists, but has no output, so it counts as not available and the search
              // falls through to the names. "Reruzov Zezozi MIDI" misses and "Reruzov" is found.
              log_on (app);
              app.port (0).startup_name = "Keys";
              app.loopback().add_device ("Keys").input_only = true;
          },
          { "Initialise MIDI: Specified port Keys not available", "Scanning for: Reruzov Zezozi MIDI, dynamic: 0",
            "Scanning for: Reruzov, dynamic: 0", "Matches: 2, using port: Reruzov", attempts[0], attempts[1] },
          "Reruzov" },
        { "default port, logging",
          [=] (Ports_App& app) { log_on (app); app.port (0).default_port = "Reruzov"; },
          { "Initialise MIDI: No saved port", "Using default port: Reruzov", attempts[0], attempts[1] }, "Reruzov" },
        { "scan without logging in a release build shows no scan line",
          {},
          { "Initialise MIDI: No saved port", attempts[0], attempts[1] }, "Reruzov" },
        { "scan in a beta build is logged",
          [] (Ports_App&) { kel_app::AppState::m_beta_version = 1; },
          { "Initialise MIDI: No saved port", "Scanning for: Reruzov Zezozi MIDI, dynamic: 0",
            "Scanning for: Reruzov, dynamic: 0", "Matches: 2, using port: Reruzov", attempts[0], attempts[1] },
          "Reruzov" },
        { "every device listed: the first name listed both ways, not the first device",
          [=] (Ports_App& app) { log_on (app); listed (app); },
          { "Initialise MIDI: No saved port", "Scanning for: Reruzov Zezozi MIDI", "Scanning for: Reruzov",
            "Selected: Reruzov", attempts[0], attempts[1] },
          "Reruzov" },
        { "device-match functions choose the device",
          [] (Ports_App& app)
          {
              // "Pad" is not among the application's port names, so nothing but these functions
              // can have chosen it. "Reruzov" is attached too and has to stay closed.
              auto const pad = [] (juce::String const& name, bool) { return std::make_pair (name == "Pad", juce::String ("Pad")); };
              app.loopback().add_device ("Pad");
              app.port (0).in_matcher = pad;
              app.port (0).out_matcher = pad;
          },
          { "Initialise MIDI: No saved port", attempts[0], attempts[1] }, "Pad" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The beta case sets this to 1, which would make the cases after it log their scans.
        kel_app::AppState::m_beta_version = 0;
        Ports_App app;
        auto& decoy_device = app.loopback().add_device (decoy);
        auto& device = app.loopback().add_device ("Reruzov");

        // Some cases have no set-up, and calling an empty std::function throws.
        if (c.setup)
            c.setup (app);

        EXPECT_TRUE (app.open_initial_midi (false, false, false, false));
        // Compares the whole list, so an unexpected scan line fails a case just as a missing one
        // does.
        EXPECT_EQ (startup_lines (app.hub()), c.lines);
        EXPECT_EQ (app.port (0).get_in_name(), c.opened);
        EXPECT_EQ (app.port (0).get_out_name(), c.opened);
        // Neither count can be negative, so a sum of zero means that neither direction of the
        // decoy was opened.
        EXPECT_EQ (decoy_device.open_inputs() + decoy_device.open_outputs(), 0);
        // In the "Pad" case the expected count is 0: the named device was there but was passed
        // over.
        EXPECT_EQ (device.open_outputs(), c.opened == "Reruzov" ? 1 : 0);
        EXPECT_TRUE (app.hub().ui_needs_update.load());
    }
}

TEST_F (StartupPortsTest, NoApplicableDeviceOpensNothing)
{
    struct Case
    {
        char const* name;
        std::function<void (Ports_App&)> setup;
        juce::StringArray lines;
        // Just the last case sets this to false, to leave the backend without a device.
        bool decoy_present = true;
    };

    Case const cases[] = {
        { "no saved port, nothing matches the names", {},
          { "Initialise MIDI: No saved port", "Initialise MIDI: No applicable MIDI ports" } },
        // The only other device is the system's own: opening the first entry would take it.
        { "every device listed, none of them the device", [] (Ports_App& app) { app.port (0).filter_devices = false; },
          { "Initialise MIDI: No saved port", "Initialise MIDI: No applicable MIDI ports" } },
        { "saved port gone", [] (Ports_App& app) { app.port (0).startup_name = "Reruzov"; },
          { "Initialise MIDI: Specified port Reruzov not available", "Initialise MIDI: No applicable MIDI ports" } },
        // Only "[None]" is listed: no open is attempted.
        { "default port, no device at all", [] (Ports_App& app) { app.port (0).default_port = "Reruzov"; },
          { "Initialise MIDI: No saved port", "Initialise MIDI: No applicable MIDI ports" }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Ports_App app;
        auto& decoy_device = app.loopback().add_device (decoy);

        if (! c.decoy_present)
            app.loopback().remove_device (decoy_device);

        if (c.setup)
            c.setup (app);

        std::vector<std::pair<int, int>> told;
        Status_Recorder recorder (told, 0);
        // Added right before start-up, so an empty log below means that start-up reported no
        // status change at all when it found nothing to open.
        app.port (0).add_listener (&recorder);

        EXPECT_FALSE (app.open_initial_midi (false, false, false, false));
        EXPECT_EQ (startup_lines (app.hub()), c.lines);
        EXPECT_FALSE (app.port (0).is_in_open());
        EXPECT_FALSE (app.port (0).is_out_open());
        EXPECT_EQ (decoy_device.open_inputs() + decoy_device.open_outputs(), 0);
        EXPECT_TRUE (told.empty());
        EXPECT_EQ (app.port (0).status.load(), MIDIPort::NO_DEVICE);
        // The port outlives the recorder, which is declared after the application, so it must let
        // go of the pointer first.
        app.port (0).remove_listener (&recorder);
    }
}

TEST_F (StartupPortsTest, FailedOpenSetsStatusAndTellsListenersLastAddedFirst)
{
    struct Case
    {
        char const* name;
        // The output is refused in both cases; this decides whether start-up gets as far as trying
        // it.
        bool refuse_input;
        juce::StringArray lines;
    };

    // After a refused input no attempt at the output is made, so the second list ends one line
    // earlier.
    Case const cases[] = {
        { "input opens, output refused", false,
          { "Initialise MIDI: No saved port", "Attempting to open MIDI in", "Attempting to open MIDI out" } },
        { "input refused", true, { "Initialise MIDI: No saved port", "Attempting to open MIDI in" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Ports_App app;
        app.loopback().add_device (decoy);
        auto& device = app.loopback().add_device ("Reruzov");
        device.refuse_input = c.refuse_input;
        device.refuse_output = true;
        app.port (0).filter_devices = false;   // three entries: "[None]", the decoy, the device

        std::vector<std::pair<int, int>> told;
        Status_Recorder first (told, 1), second (told, 2);
        app.port (0).add_listener (&first);
        app.port (0).add_listener (&second);

        EXPECT_FALSE (app.open_initial_midi (false, false, false, false));
        EXPECT_EQ (app.port (0).devices.size(), 3u);
        EXPECT_EQ (startup_lines (app.hub()), c.lines);
        // The status is the same in both cases, even where the input was what failed and the
        // output was not tried.
        EXPECT_EQ (app.port (0).status.load(), MIDIPort::OUT_OPEN_FAILED);
        EXPECT_TRUE (app.hub().ui_needs_update.load());
        EXPECT_EQ (device.open_outputs(), 0);

        // Each listener hears of the failure status once, the one added last first.
        std::vector<std::pair<int, int>> failures;
        // Other status updates may be in the log as well, so the failure is picked out before the
        // order is compared.
        for (auto const& t : told)
            if (t.second == MIDIPort::OUT_OPEN_FAILED)
                failures.push_back (t);

        // Each pair is the recorder's id and then the status as a number, 2 for OUT_OPEN_FAILED.
        // The recorder with id 2 was added last and comes first.
        EXPECT_EQ (failures, (std::vector<std::pair<int, int>> { { 2, 2 }, { 1, 2 } }));
        app.port (0).remove_listener (&first);
        app.port (0).remove_listener (&second);
    }
}

TEST_F (StartupPortsTest, ConnectingToMaxPairsTheNames)
{
    Ports_App app;
    // With this switch on, start-up looks for the Max names instead of the application's own two,
    // as the port settings checked below show.
    app.state().set_switch ("connect_midi_to_max", true);
    app.state().set_setting ("log_port_scan", "1");
    app.loopback().add_device (decoy);
    app.loopback().add_device ("from Max 1");
    app.loopback().add_device ("to Max 1");

    EXPECT_TRUE (app.open_initial_midi (false, false, false, false));

    auto& port = app.port (0);
    // These are results and not set-up: start-up itself has rewritten how the port matches names.
    EXPECT_EQ (port.match_names, juce::StringArray ({ "from Max 1", "to Max 1" }));
    EXPECT_TRUE (port.exact_match);
    EXPECT_TRUE (port.paired_names);
    EXPECT_FALSE (port.paired_reverse);
    // A single scan line is expected, since the first name of the pair already leads to both
    // ports. It ends in "dynamic: 1", where the searches for the application's own names have 0.
    EXPECT_EQ (startup_lines (app.hub()),
               juce::StringArray ({ "Initialise MIDI: No saved port", "Scanning for: from Max 1, dynamic: 1",
                                    "Matches: 4, using port: from Max 1", "Attempting to open MIDI in",
                                    "Attempting to open MIDI out" }));
    // The input and the output carry different names here, whereas in the other start-up tests one
    // name serves both directions.
    EXPECT_EQ (port.get_in_name(), "from Max 1");
    EXPECT_EQ (port.get_out_name(), "to Max 1");
}

TEST_F (StartupPortsTest, ControlPortNeverTakesTheChosenDevice)
{
    for (auto const learn : { true, false })
    {
        SCOPED_TRACE (learn ? "MIDI learn" : "no MIDI learn or macros");
        Ports_App app;
        app.state().set_switch ("has_midi_learn", learn);
        // Off in both rounds, so that the learn switch alone makes the difference.
        app.state().set_switch ("has_vmacro", false);
        app.loopback().add_device (decoy);
        app.loopback().add_device ("Reruzov");

        // Scanned before start-up, as a restored filter setting does.
        MIDIPort::Scan_Options forced;
        forced.force = true;
        // Leaves port 2 with a list that already holds "Reruzov". Start-up has to replace that old
        // list if the chosen device is to disappear from it.
        app.port (2).scan_devices (forced);

        EXPECT_TRUE (app.open_initial_midi (false, false, false, false));
        juce::StringArray expected { "[None]", decoy };

        // With learn off the earlier list still stands, device included. With learn on, "Reruzov"
        // has been taken by port 0 and is gone from port 2.
        if (! learn)
            expected.add ("Reruzov");

        EXPECT_EQ (app.port (2).in_names, expected);
    }
}

TEST_F (StartupPortsTest, BackendReasonAndSavedChoiceSurvive)
{
    Ports_App app (std::make_unique<Unavailable_Backend>());
    app.port (0).startup_name = "Reruzov 2";
    auto const log_file = app.get_platform_layers().paths->log_file();
    // The home is a temporary one, so the log's directory is made before start-up has lines to
    // write there.
    ASSERT_TRUE (log_file.getParentDirectory().createDirectory());

    EXPECT_FALSE (app.open_initial_midi (false, false, false, false));
    // The backend's reason comes first and the search still runs after it. No device was added, so
    // the saved port is reported as not available.
    EXPECT_EQ (startup_lines (app.hub()),
               juce::StringArray ({ "MIDI unavailable: No ALSA sequencer (/dev/snd/seq)",
                                    "Initialise MIDI: Specified port Reruzov 2 not available",
                                    "Initialise MIDI: No applicable MIDI ports" }));

    // The same lines are in the log.
    auto const log = log_file.loadFileAsString();
    EXPECT_TRUE (log.contains ("MIDI unavailable: No ALSA sequencer (/dev/snd/seq)"));
    EXPECT_TRUE (log.contains ("Initialise MIDI: No applicable MIDI ports"));

    // The user's port was not attached this time; the next save keeps it all the same.
    juce::PropertiesFile file (m_home.path().getChildFile ("saved.settings"), {});
    app.hub().store (file);
    // The port never opened, so the name must come from the saved choice and not from an open
    // device.
    EXPECT_EQ (file.getValue ("midi_port_0"), "Reruzov 2");
}

TEST_F (StartupPortsTest, ExactNameWinsOverAContainingOne)
{
    Ports_App app;
    // The longer name is added first, so taking the first name that contains "Reruzov" would open
    // the wrong device.
    app.loopback().add_device ("Reruzov Zezozi MIDI");
    app.loopback().add_device ("Reruzov");
    auto& port = app.port (0);
    // Allows a partial name to match, without which the request for "Zezozi" could find nothing.
    port.exact_match = false;

    EXPECT_TRUE (port.open_in ("Reruzov", false));
    EXPECT_EQ (port.get_in_name(), "Reruzov");
    // No device has exactly this name, so the one containing it is taken, replacing the input
    // opened just before.
    EXPECT_TRUE (port.open_in ("Zezozi", false));
    EXPECT_EQ (port.get_in_name(), "Reruzov Zezozi MIDI");
}

} // namespace
