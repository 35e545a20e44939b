#pragma once

#include "kel_midi/Paced_Output.h"
#include "platform/MidiBackend.h"

#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace juce { class Component; }

namespace kel_midi
{

class MIDIProcessor;
class Parameter;

// What the hub does with each of its seven logical ports; the value is the port's index.
// Ports 3 and 4 have no role of their own.
enum class Port_Role
{
    synth = 0,             // the device: handshake, sysex, controllers and program changes both ways
    bootloader = 1,        // the bootloader link's device, opened by the bootloader's name
    control_surface = 2,   // controllers scaled onto parameter ranges; the rest passes to the synth
    routing_in = 5,        // sysex from a DAW, forwarded to the synth
    routing_out = 6        // sysex from the synth, forwarded to a DAW
};

// The index of the port that plays a role, and whether an index is that port.
constexpr int index_of (Port_Role role) noexcept { return static_cast<int> (role); }
constexpr bool is_role (int port_index, Port_Role role) noexcept { return port_index == index_of (role); }

// One logical port of the hub: one MIDI input and one MIDI output of the system, chosen by
// device name, with the channels of the parts it serves and its tables of callback ids.
//
// Threads: opened, closed and scanned on the message thread. Sends come from any thread and
// are serialised by m_io_lock; the input delivers on the backend's input thread. Channel slots
// and last values are atomics; the callback registrations have their own lock. Listeners are
// added, removed and told on the message thread only: a status set on another thread (the
// handshake's reply) reaches them through the message queue.
class MIDIPort : public juce::AsyncUpdater, private kel_platform::MidiBackend::Input_Sink
{
public:
    // MIDI learn on the control-surface port: armed on the message thread by the control that
    // learns; the input thread takes the next learnable controller's callback id and disarms it;
    // the callback then runs on the message thread, unless its owner disarmed it meanwhile.
    class Midi_Learn : public juce::AsyncUpdater
    {
    public:
        ~Midi_Learn() override { cancelPendingUpdate(); }

        void arm (void const* owner, std::function<void (int id)> on_learned);   // message thread
        void disarm (void const* owner);                                         // message thread
        bool is_armed() const;                                                   // any thread
        // Input thread: true when the id was taken for the armed learn.
        bool take (int id);
        void handleAsyncUpdate() override;

    private:
        mutable std::mutex m_lock;
        void const* m_owner = nullptr;                  // guarded by m_lock
        std::function<void (int)> m_on_learned;         // guarded by m_lock
        bool m_armed = false;                           // guarded by m_lock
        int m_learned_id = -1;                          // guarded by m_lock
    };

    enum MIDIStatus
    {
        CONNECTED = 0,
        OPEN_FAILED = 1,           // start-up could not open a device with none listed but "[None]"
        OUT_OPEN_FAILED = 2,
        NOT_AVAILABLE = 3,
        HANDSHAKE_FAILED = 4,
        HANDSHAKING = 6,
        NO_DEVICE = 7
    };

    struct Device
    {
        juce::String name;
        juce::String in_name { "Unknown" }, in_id { "Unknown" };
        juce::String out_name { "Unknown" }, out_id { "Unknown" };
    };

    struct DeviceList : std::vector<Device>
    {
        void add_none();
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midi_port_opened (MIDIPort*, juce::String const& /*device*/, juce::String const& /*display*/, bool /*is_input*/) {}
        virtual void midi_port_closed (MIDIPort*, juce::String const&, juce::String const&, bool) {}
        virtual void midi_port_open_failed (MIDIPort*, juce::String const&, juce::String const&, bool) {}
        virtual void midi_port_status_update (MIDIPort*, MIDIStatus) {}
        virtual void midi_port_channel_changed (MIDIPort*, int /*slot*/, int /*channel*/) {}
        virtual void midi_port_msg_in (int) {}
        virtual void midi_port_msg_out (int) {}
    };

    using Matcher = std::function<std::pair<bool, juce::String> (juce::String const& device, bool filter)>;

    static constexpr int max_slots = 16;
    static constexpr int stride = 640;                    // 128 CCs and NRPN MSBs 0..3 of 128 LSBs
    static constexpr int table_size = 16 * stride;

    MIDIPort (MIDIProcessor* hub, int index, kel_platform::MidiBackend* backend);
    ~MIDIPort() override;

    // How a scan runs: again even when the port was scanned (force), choosing the devices that
    // were chosen before by name (reselect), writing the devices to the monitor (log).
    struct Scan_Options
    {
        bool force = false;
        bool reselect = false;
        bool log = false;
    };

    // Scanning
    int scan_devices (Scan_Options const& options);
    virtual juce::Array<kel_platform::MidiBackend::Device> get_raw_inputs();
    virtual juce::Array<kel_platform::MidiBackend::Device> get_raw_outputs();
    // The devices' input names, without those some port has open when asked.
    juce::StringArray get_in_devices (bool exclude_opened) const;
    bool in_port_exists (juce::String const& name) const;
    bool out_port_exists (juce::String const& name) const;
    void set_filter_devices (bool filter);
    void handleAsyncUpdate() override;

    // Opening and closing
    bool open_in (juce::String const& name, bool notify);
    bool open_out (juce::String const& name, bool notify);
    bool open_in (int index);
    bool open_out (int index);
    // The application's own port under that name, which other programs (a DAW) connect to, in
    // place of a device; true when it exists. Asking again for the open one changes nothing.
    bool open_virtual_in (juce::String const& name);
    bool open_virtual_out (juce::String const& name);
    bool close_in (bool forget);
    // Stops the input delivering, telling no one: the application is being taken down. After it
    // returns no message of this port reaches the hub.
    void stop_input();
    bool close_out (bool forget);
    bool is_in_open() const { return in_open; }
    bool is_out_open() const { return out_open; }
    // The names of the open devices, "[None]" when a direction is closed.
    juce::String get_in_name() const;
    juce::String get_out_name() const;

    // Sends on the open output; false when there is none. Callable from any thread. While a
    // pause waits, the message queues behind it and leaves in its turn.
    bool send (juce::MidiMessage const& message);
    // The device needs ms before the next message on this output: later messages wait on the
    // output's worker, the caller does not. Nothing when the output is closed. Any thread.
    void pause_output (int ms);
    bool is_pacing_output() const { return m_paced.is_pacing(); }
    // Until no port of the process has a message or pause queued; false on time-out. Tests.
    static bool wait_for_paced_output (int timeout_ms = 5000) { return Paced_Output::wait_for_all (timeout_ms); }
    bool has_output() const;
    // Takes over an output that is already open (a device the caller reached itself).
    void attach_output (std::unique_ptr<kel_platform::MidiBackend::Output> output);

    // Channel slots: channel 1..16 or -1 for none.
    void set_channel (int slot, int channel, bool notify = true);
    // 1..16, or -1 when the slot has no channel.
    int get_channel (int slot = 0) const;
    int get_slot_for_channel (int channel) const;
    // The stored slot entry: 0..15 a channel, -1 unset, -2 none.
    int get_slot_channel_raw (int slot) const { return juce::isPositiveAndBelow (slot, max_slots) ? m_slot_channels[(size_t) slot].load() : -1; }
    int get_max_channel_slot() const { return max_channel_slot; }

    // What is registered for a callback id: the parameter, and whether a control is bound to it.
    // The input thread decides from this; it never reads the control itself.
    struct Registration
    {
        Parameter* parameter = nullptr;
        bool bound = false;
    };

    // Controls and parameters registered for callback ids, per channel block or for every block
    // (ids 0..639). Guarded by one lock: registration runs on the message thread, lookups on
    // the input thread.
    Registration get_registration (int id) const;
    Registration get_any_channel_registration (int id) const;
    void set_ch_callback (int id, juce::Component* component);
    juce::Component* get_ch_callback (int id) const;
    int get_callback_id (juce::Component* component) const;
    // Forgets a control going away wherever it is registered; its parameters stay.
    void forget_control (juce::Component* component);
    void set_ch_parameter (int id, Parameter* parameter);
    Parameter* get_ch_parameter (int id) const;
    void set_any_channel (int id, juce::Component* component, Parameter* parameter);
    juce::Component* get_any_channel_component (int id) const;
    Parameter* get_any_channel_parameter (int id) const;
    // Forgets every value recorded as last sent or received.
    void clear_last_values();

    void add_listener (Listener* listener) { m_listeners.add (listener); }
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }
    // Traffic listeners hear midi_port_msg_in for every message that arrives (on the MIDI
    // input thread) and midi_port_msg_out for every message sent (on the sending thread). Any
    // thread; a listener only flags and posts, and is removed before it goes.
    void add_traffic_listener (Listener* listener) { m_traffic_listeners.add (listener); }
    void remove_traffic_listener (Listener* listener) { m_traffic_listeners.remove (listener); }
    void set_status (MIDIStatus new_status, bool notify = true);
    // Tells every listener, the last added first, the port's current status.
    void notify_status();

    MIDIProcessor* get_hub() const { return midi_proc; }
    int get_index() const { return port_index; }
    bool has_role (Port_Role role) const { return is_role (port_index, role); }

    MIDIProcessor* midi_proc;
    int const port_index;
    std::atomic<int> status { NO_DEVICE };
    int in_index = -1, out_index = -1;
    juce::String selected_name, open_in_name, open_out_name, requested_in_name, requested_out_name, startup_name;
    int channel = -1;
    std::atomic<bool> in_open { false }, out_open { false };
    juce::StringArray default_names, match_names, exclude_names;
    std::vector<juce::uint8> identity_reply;
    bool filter_devices = true;
    bool exact_match = true;
    bool scanned = false;
    bool paired_names = false, paired_reverse = false;
    juce::String in_suffix, out_suffix;
    juce::String default_port;
    Midi_Learn learn;
    std::map<juce::String, juce::String> in_ids, out_ids;
    DeviceList devices;
    juce::StringArray in_names, in_display_names, out_names, out_display_names;
    std::function<bool (juce::String const&)> name_check;
    Matcher in_matcher, out_matcher;
    std::function<std::pair<bool, juce::String> (juce::String const&)> default_port_hook;
    std::unique_ptr<std::atomic<int>[]> last_values;

private:
    // Takes the input away under m_io_lock and stops it; false when there was none.
    bool stop_detached_input();
    // One direction's scan: the device names it accepts, with their display names and ids.
    struct Direction_Scan
    {
        juce::StringArray names, display_names, ids;
        int count = 0;
    };

    Direction_Scan scan_direction (juce::Array<kel_platform::MidiBackend::Device> const& system, bool is_input);
    bool accepts_device (juce::String const& raw, juce::String const& suffix) const;
    void propose_default_port (juce::String const& raw, bool verbose);
    void enter_device (kel_platform::MidiBackend::Device const& device, juce::String const& working, bool is_input);
    void log_system_devices (juce::Array<kel_platform::MidiBackend::Device> const& inputs,
                             juce::Array<kel_platform::MidiBackend::Device> const& outputs) const;
    void log_paired_devices() const;
    void handle_incoming (juce::MidiMessage const& message) override;
    juce::String display_name_for (juce::String const& device) const;
    juce::String normalise_for_open (juce::String const& name, bool is_input) const;
    enum class Side { input, output };
    bool open_by_name (juce::String const& name, bool tell, Side side);
    int find_device_index (juce::String const& wanted, bool is_input) const;
    void monitor (juce::String const& text, bool force = false) const;
    bool setting_on (char const* key) const;
    template <typename Call> void notify (Call call);

    kel_platform::MidiBackend* m_backend;   // not owned; null: no devices
    juce::ListenerList<Listener> m_listeners;                      // message thread only
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> m_traffic_listeners;   // its own lock
    int max_channel_slot = 0;
    std::array<std::atomic<int>, max_slots> m_slot_channels;       // 0-based; -1 unset, -2 none
    std::array<std::atomic<int>, 17> m_channel_slots;

    bool m_virtual_in = false, m_virtual_out = false;                // message thread

    // Puts one message on the open output now.
    bool send_now (juce::MidiMessage const& message);

    juce::CriticalSection mutable m_io_lock;
    std::unique_ptr<kel_platform::MidiBackend::Input> m_input;     // guarded by m_io_lock
    std::unique_ptr<kel_platform::MidiBackend::Output> m_output;   // guarded by m_io_lock
    // The output's pauses; its lock is taken before m_io_lock, never after. Declared after
    // m_output: its worker ends before the output goes.
    Paced_Output m_paced { [this] (juce::MidiMessage const& message) { return send_now (message); } };

    juce::CriticalSection mutable m_callback_lock;
    std::vector<juce::Component*> m_channel_components;            // guarded by m_callback_lock
    std::vector<Parameter*> m_channel_parameters;                  // guarded by m_callback_lock
    std::vector<juce::Component*> m_any_channel_components;        // guarded by m_callback_lock
    std::vector<Parameter*> m_any_channel_parameters;              // guarded by m_callback_lock
    std::map<juce::Component*, int> m_component_ids;               // guarded by m_callback_lock
    // The slots of the two tables above that each control holds, so that a control going away
    // is found without a pass over every slot (a window closing forgets thousands of them).
    using Slots_Of = std::unordered_map<juce::Component*, std::vector<int>>;
    Slots_Of m_channel_slots_of;                                   // guarded by m_callback_lock
    Slots_Of m_any_channel_slots_of;                               // guarded by m_callback_lock

    // Made here, so other threads only copy it when they post a notification.
    JUCE_DECLARE_WEAK_REFERENCEABLE (MIDIPort)
    juce::WeakReference<MIDIPort> const m_self { this };
};

} // namespace kel_midi
