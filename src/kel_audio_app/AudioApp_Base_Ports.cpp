// Start-up's choice of the device port: the saved port, the default port, or a scan for the
// names the device is known by; then both directions of port 0 are opened.

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_audio_app
{

namespace
{
    using kel_midi::MIDIPort;
    using kel_midi::Port_Role;

    // The device port chosen for port 0: a device name, or the port's own device-match
    // functions, which choose without a name.
    struct Choice
    {
        juce::String name;
        bool by_matchers = false;
    };

    // With Max the port pairs the name of one direction with the other's.
    juce::String partner_of (juce::String const& name)
    {
        if (name.contains (" out"))
            return name.replace (" out", " in");

        if (name.contains (" Out"))
            return name.replace (" Out", " In");

        if (name.contains ("from "))
            return name.replace ("from ", "to ");

        return {};
    }

    MIDIPort::Scan_Options scan_options (bool force, bool reselect, bool log)
    {
        MIDIPort::Scan_Options options;
        options.force = force;
        options.reselect = reselect;
        options.log = log;
        return options;
    }

    // One run of the start-up choice. Message thread, before the parameter set exists.
    class Initial_Ports
    {
    public:
        Initial_Ports (AudioApp_Base& app, AppState const& state, kel_midi::MIDIProcessor& hub, MIDIPort& port)
            : m_app (app), m_state (state), m_hub (hub), m_port (port)
        {
        }

        bool run()
        {
            report_backend();
            configure();
            auto const choice = choose();
            keep_control_port_away (choice.name);
            return open (choice);
        }

    private:
        // Start-up lines must be seen even with the monitor off, and they go to the log too:
        // they are what explains a missing device afterwards.
        void say (juce::String const& text) const
        {
            m_hub.add_monitor_message (text, kel_midi::Monitor_Options().forced());
            m_app.log_msg (text);
        }

        void say_when_logging (juce::String const& text) const
        {
            if (m_log)
                say (text);
        }

        void report_backend() const
        {
            auto const* backend = m_app.get_platform_layers().midi.get();
            auto const reason = backend != nullptr ? backend->get_unavailable_reason() : juce::String();

            if (reason.isNotEmpty())
                say ("MIDI unavailable: " + reason);
        }

        void configure()
        {
            m_connect = m_app.get_switch ("connect_midi_to_max");
            m_port.exact_match = m_connect;
            m_names = m_state.m_port_names;

            if (m_connect)
            {
                m_port.paired_names = true;
                m_port.paired_reverse = false;
                m_names = { "from Max 1" };
                m_digit = "1";
            }
            else
            {
                m_port.paired_names = m_port.paired_reverse = false;
                m_port.in_suffix = m_state.m_device_texts[0];
                m_port.out_suffix = m_state.m_device_texts[1];
                m_digit = "0";
            }

            m_log = static_cast<bool> (m_app.get_setting ("log_port_scan", juce::var (false)));

            // The user's saved port stays their choice, so the next save writes it back even
            // when it is not attached this time.
            if (m_port.selected_name.isEmpty())
                m_port.selected_name = m_port.startup_name;
        }

        bool listed_both_ways (juce::String const& name) const
        {
            return m_port.in_port_exists (name) && m_port.out_port_exists (name);
        }

        Choice choose()
        {
            auto const saved = m_port.startup_name;

            if (saved.isNotEmpty())
            {
                m_port.scan_devices (scan_options (false, false, true));

                if (listed_both_ways (saved))
                    return { saved };
            }

            say (saved.isNotEmpty() ? "Initialise MIDI: Specified port " + saved + " not available"
                                    : juce::String ("Initialise MIDI: No saved port"));

            if (m_port.in_matcher && m_port.out_matcher)
            {
                m_port.scan_devices ({});
                return { {}, true };
            }

            m_log = m_log || m_state.is_beta();

            if (m_port.default_port.isNotEmpty())
            {
                m_port.scan_devices ({});
                say_when_logging ("Using default port: " + m_port.default_port);
                return { m_port.default_port };
            }

            return m_port.filter_devices ? scan_by_name() : find_listed();
        }

        // The port lists only what its name rules accept: each name in turn becomes the rule.
        Choice scan_by_name()
        {
            for (auto const& name : m_names)
            {
                say_when_logging ("Scanning for: " + name + ", dynamic: " + m_digit);
                m_port.match_names = m_connect ? juce::StringArray { name, partner_of (name) } : juce::StringArray { name };
                m_port.exclude_names = { juce::String(), juce::String(), juce::String() };
                auto const count = m_port.scan_devices (scan_options (true, false, true));

                if (count != 0)
                {
                    say_when_logging ("Matches: " + juce::String (count) + ", using port: " + name);
                    return { name };
                }
            }

            return {};
        }

        // The port lists every device: the first name listed both ways is taken.
        Choice find_listed()
        {
            m_port.scan_devices ({});

            for (auto const& name : m_names)
            {
                say_when_logging ("Scanning for: " + name);

                if (listed_both_ways (name))
                {
                    say_when_logging ("Selected: " + name);
                    return { name };
                }
            }

            return {};
        }

        // MIDI learn and the virtual macros listen on port 2: it must never take the synth.
        void keep_control_port_away (juce::String const& name)
        {
            if (! m_app.get_switch ("has_vmacro") && ! m_app.get_switch ("has_midi_learn"))
                return;

            auto* control = m_hub.get_port (Port_Role::control_surface);

            if (control == nullptr)
                return;

            control->match_names.clear();
            control->exclude_names = { name, juce::String() };
            // Forced: the port may have been scanned already, before the exclusion existed.
            control->scan_devices (scan_options (true, true, false));
        }

        // The chosen device is opened by its name: the first listed entry is whatever the
        // system lists first (ALSA's "Midi Through"), not the device. Only the device-match
        // functions, which list nothing else, are trusted with the first entry.
        bool open (Choice const& choice)
        {
            auto const port_index = m_port.get_index();

            if (m_port.devices.size() < 2 || (choice.name.isEmpty() && ! choice.by_matchers))
            {
                say ("Initialise MIDI: No applicable MIDI ports");
                return false;
            }

            say ("Attempting to open MIDI in");

            if (! (choice.by_matchers ? m_hub.open_in (port_index, 1) : m_hub.open_in (port_index, choice.name, false)))
                return failed();

            say ("Attempting to open MIDI out");

            if (! (choice.by_matchers ? m_hub.open_out (port_index, 1) : m_hub.open_out (port_index, choice.name, false)))
                return failed();

            m_hub.set_ui_needs_update (true);
            return true;
        }

        // The port has told its listeners what failed; they hear of the start-up's status only
        // when it differs from that.
        bool failed()
        {
            auto const status = m_port.devices.size() == 1 ? MIDIPort::OPEN_FAILED : MIDIPort::OUT_OPEN_FAILED;

            if (m_port.status.load() != status)
                m_port.set_status (status);

            m_hub.set_ui_needs_update (true);
            return false;
        }

        AudioApp_Base& m_app;
        AppState const& m_state;
        kel_midi::MIDIProcessor& m_hub;
        MIDIPort& m_port;
        juce::StringArray m_names;
        juce::String m_digit;
        bool m_connect = false;
        bool m_log = false;
    };
}

// Tells the window whether port 0 is connected, whenever its status changes after the window
// was made (the handshake ends later). The port tells its listeners on the message thread only.
class Port_Status_Relay : public kel_midi::MIDIPort::Listener
{
public:
    explicit Port_Status_Relay (AudioApp_Base& app) : m_app (app) {}

    void midi_port_status_update (kel_midi::MIDIPort*, kel_midi::MIDIPort::MIDIStatus status) override
    {
        if (auto* gui = m_app.get_main_gui_interface())
            gui->set_midi_connected (status == kel_midi::MIDIPort::CONNECTED);
    }

private:
    AudioApp_Base& m_app;
};

bool AudioApp_Base::open_initial_midi (bool, bool, bool, bool)
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (kel_midi::Port_Role::synth) : nullptr;

    if (port == nullptr || m_app_state == nullptr)
        return false;

    // The controller deletes the hub before its members go, so the port never calls a dead relay.
    if (m_port_status_relay == nullptr)
    {
        m_port_status_relay = std::make_shared<Port_Status_Relay> (*this);
        port->add_listener (m_port_status_relay.get());
    }

    return Initial_Ports (*this, *m_app_state, *hub, *port).run();
}

} // namespace kel_audio_app
