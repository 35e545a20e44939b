#pragma once

#include "kel_app/MIDIProcessor_Interface.h"
#include "kel_app/Storage_Interface.h"
#include "kel_midi/MIDIPort.h"
#include "kel_midi/MIDI_Fifo.h"
#include "kel_midi/Nrpn_Assembler.h"
#include "kel_midi/Wake_Signal.h"
#include "kel_midi/TuningData.h"
#include "kel_midi/sysex/Sysex_Kind.h"
#include "kel_midi/osc/OSCProcessor.h"
#include "kel_midi/vmod/LFO.h"
#include "kel_midi/vmod/VMacro.h"
#include "kel_midi/vmod/VMod.h"
#include "platform/Platform.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace kel_app { class AudioApp_Interface; class Preset_Interface; }

namespace kel_midi
{

class Parameter;
class ArpRepeat;
class Parameters;
class Presets;
class Sysex_Processor;
class Device_Bootloader;

// How the hub sends a value or a message; combine with |. Each operation says which it reads.
enum class Send_Flags : unsigned
{
    none = 0,
    apply = 1u << 0,               // set the parameter to the value before sending it
    defer_apply = 1u << 1,         // leave setting the parameter to the caller
    send_only = 1u << 2,           // neither set the parameter nor take the value sent back as its own
    mark_awaiting = 1u << 3,       // the parameter's control waits for the device's echo
    allow_sysex = 1u << 4,         // a parameter without a controller or NRPN goes out as sysex
    force = 1u << 5,               // sent even when it repeats the last value sent
    check_repeat = 1u << 6,        // a message that repeats the last value sent is dropped
    quiet = 1u << 7,               // no monitor entry
    update_value = 1u << 8,        // the parameter takes the value sent as its MIDI value
    keep_device_state = 1u << 9,   // a program change is not followed by the whole state
    pass_on = 1u << 10             // a program change from the host goes on to the device
};

constexpr Send_Flags operator| (Send_Flags a, Send_Flags b) noexcept
{
    return static_cast<Send_Flags> (static_cast<unsigned> (a) | static_cast<unsigned> (b));
}

constexpr bool has_flag (Send_Flags flags, Send_Flags flag) noexcept
{
    return (static_cast<unsigned> (flags) & static_cast<unsigned> (flag)) != 0;
}

// Where a parameter's value goes: the port, the channel 1..16 (-1: the port's channel) and the
// parameter's index in the registry.
struct Control_Address
{
    int port = index_of (Port_Role::synth);
    int channel = -1;
    int index = -1;
};

// An NRPN given by its number rather than by a parameter.
struct Nrpn_Message
{
    int channel = 1;
    int msb = -1, lsb = -1;
    int value = 0;
    bool fourteen_bit = false;   // the value goes as data MSB and LSB, else as data MSB alone
};

// Which channel a note goes out on: the port's (unless the "midi_ch" setting leaves every note
// its own), or the one the message carries.
enum class Note_Channel
{
    port,
    own
};

// Whether a control registered for a paired controller also takes the pair's LSB controller.
enum class Binding
{
    single,
    with_pair_lsb
};

// How an entry reaches the MIDI monitor.
struct Monitor_Options
{
    bool incoming = false;    // received; else sent or a note of the engine
    bool force = false;       // added while the monitor is off or held
    bool show_data = true;    // its bytes are shown
    int lines = -1;           // hex lines shown; -1 all

    static Monitor_Options received() { Monitor_Options o; o.incoming = true; return o; }
    Monitor_Options forced() const { auto o = *this; o.force = true; return o; }
    Monitor_Options without_data() const { auto o = *this; o.show_data = false; return o; }
    Monitor_Options with_lines (int count) const { auto o = *this; o.lines = count; return o; }
};

// The MIDI hub: the one object through which the application exchanges MIDI with the device,
// a control surface and a DAW. It owns the seven logical ports, the MIDI monitor, the handshake
// state and the virtual modulation objects. The device layer derives from it.
//
// Threads: ports are opened and closed on the message thread; messages arrive on the backend's
// input thread and are handled under m_input_lock; sends come from every thread (each port
// serialises its own). The monitor has its own lock; flags are atomic.
class MIDIProcessor : public kel_app::MIDIProcessor_Interface,
                      public TuningData::Listener,
                      public kel_app::Storage_Base,
                      public juce::AsyncUpdater,
                      public juce::MultiTimer
{
public:
    static constexpr int nrpn_msb_max = 3;
    static constexpr int retry_timer = 0;
    static constexpr int refetch_timer = 2;
    static constexpr int refetch_ms = 250;
    static constexpr int max_sysex_retries = 3;

    // What decoding one incoming control change gave. Built on the MIDI input thread from the
    // port's registrations: it names no control, only whether one is registered.
    struct Controller_Result
    {
        bool ok = false;
        bool nrpn = false;
        int id = -1;
        int value = -1;
        int controller = -1;
        int nrpn_msb = -1, nrpn_lsb = -1;
        Parameter* parameter = nullptr;
        bool bound = false;   // a control is registered for the id
    };

    static constexpr int num_ports = 7;
    static constexpr int num_vmacros = 8;
    static constexpr int num_vmods = 8;
    static constexpr int num_lfos = 4;
    static constexpr int num_envs = 4;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midi_processor_state_changed (MIDIProcessor*) {}
        virtual void midi_host_out() {}
        virtual void midi_pc_received (int /*channel*/, int /*bank*/, int /*program*/) {}
        virtual void midi_in_received (Parameter*, int) {}
        virtual void midi_monitor_updated() {}
        // The controls have values to show: called on the thread that set them, once until the
        // flag is taken (ui_needs_update).
        virtual void midi_ui_needs_update() {}
        virtual void midi_update_needs_send (bool) {}
        virtual void midi_preset_loaded (kel_app::Preset_Interface&, int, bool) {}
    };

    // One entry of the MIDI monitor: a message's bytes with a label and a text, or a text line.
    struct Monitor_Message
    {
        bool incoming = false;
        bool sysex = false;
        bool show_data = true;
        bool midi = false;
        int lines = -1;           // hex lines shown; -1 all
        juce::String label;
        juce::String text;
        std::vector<juce::uint8> bytes;
        int line_width = 40;      // bytes per hex line
        juce::uint64 serial = 0;  // the list's running number for it (from 1; 0: not listed)

        int get_num_lines() const;
        juce::String get_hex_data (int line, bool pad) const;
        juce::String get_text_data (int line, bool pad) const;
    };

    // The monitor's entries, oldest first. Bounded: the oldest entries make room for new ones.
    class Monitor_Messages
    {
    public:
        static constexpr size_t capacity = 4096;

        // Dropped while held unless forced.
        void add (Monitor_Message message, bool force);
        // A copy that views can keep while other threads add entries.
        std::vector<Monitor_Message> snapshot() const;
        void clear();

        // What changed since a view last looked: copies of the entries numbered above after,
        // the number of the oldest entry still held (the list's next number when empty) and the
        // number of the last entry before the last clear (0: never cleared). A view keeps what
        // it built from older entries and drops those numbered below oldest.
        struct Changes
        {
            std::vector<Monitor_Message> added;
            juce::uint64 oldest = 1;
            juce::uint64 cleared_after = 0;
        };
        Changes changes_since (juce::uint64 after) const;
        // The number the monitor shows and the saved file writes for an entry: counted from 1
        // since the last clear, as a musician counts rows.
        static int row_number (Monitor_Message const& m, juce::uint64 cleared_after)
        {
            return (int) (m.serial - cleared_after);
        }

        std::atomic<bool> hold { false };
        std::atomic<int> line_width { 40 };

    private:
        mutable std::recursive_mutex m_lock;
        std::deque<Monitor_Message> m_messages;   // guarded by m_lock
        juce::uint64 m_next_serial = 1;           // guarded by m_lock
        juce::uint64 m_cleared_after = 0;         // guarded by m_lock
    };

    MIDIProcessor (kel_app::AudioApp_Interface* app, kel_platform::Platform* platform = nullptr,
                   std::vector<int> const& channels = {});
    ~MIDIProcessor() override;

    // MIDIProcessor_Interface
    bool is_startup_complete() const override { return startup_complete; }
    void set_loopback (bool value) override { loopback = value; }
    bool output_sysex_msg (int port, unsigned char const* data, int size, int resend_interval_ms) override;
    // Raising the flag tells the listeners, once until someone takes it; any thread.
    void set_ui_needs_update (bool value) override;
    // The platform clock's milliseconds (the system's without one); any thread.
    juce::int64 now_ms() const;
    // The live tuning table, which the tuning editor changes note by note and a tuning patch's
    // load replaces; the identity at first. Message thread.
    TuningData::TuningTable tuning_table;
    // One note of the live table changed; the table is marked modified. A note outside 0..127
    // changes nothing; target and fine are limited to 0..127 and 0..255.
    void tuning_settings_changed (int, int note, int target, int fine) override;
    // The bank of tuning tables: the edit buffer "Temp Tuning" and one Tuning patch per table,
    // made by the application at start-up. Message thread.
    std::unique_ptr<Presets> tunings;
    // A table the device sent (its index the 0-based table number) goes into the tuning patch of
    // that number, which takes its name. While a bulk fetch waits for tables it is stored and the
    // waiting task woken; otherwise the sysex listeners hear of it and it counts as modified.
    // False, with a monitor line, when the bank holds no tuning patch of that number. Message
    // thread.
    bool apply_tuning_dump (TuningData::TuningTable const& received);

    // Stops every port's input and the arpeggiator's ticks for good: no message reaches the hub
    // and no note leaves the engine afterwards. The processor calls it before it deletes the
    // controller, whose parts the input thread reads.
    void close_inputs();
    // The arpeggiator and note repeat: ticks on its own thread, notes out through
    // output_note_msg on port 0. The keyboard's handlers forward to it. Message thread.
    ArpRepeat& get_arp() { return *m_arp; }
    // How a push handed to the message thread is made there: Parameters::update_host with the
    // value (forced: even when the host has it), or Parameters::hand_to_host.
    enum class Host_Push
    {
        value,
        forced,
        restored
    };
    // Has the value (no_value: the parameter's current one when the push is made) pushed to the
    // host on the message thread; a later push of the same parameter replaces an earlier one
    // still queued. Any thread.
    void queue_host_push (Parameter& parameter, int value, Host_Push how) { m_host_pushes.add (parameter, value, how); }
    // The parameter's current value, as update_host pushes it.
    void queue_host_push (Parameter& parameter);
    // Pushes the queued values to the host now, on the calling thread, and leaves nothing for
    // the message loop. For the end of a plug-in's build, before any host listens; the thread
    // must be the message thread or hold its lock (anywhere else the pushes wait for the loop).
    void apply_host_pushes() { m_host_pushes.apply_now(); }
    // While held, the message loop leaves the queued pushes where they are: a plug-in built
    // without its message thread makes its start-up pushes later, on that thread, in no gesture
    // (AudioProcessor_Base), and nothing of them may go out before, inside gestures of their own.
    // apply_host_pushes still pushes. Any thread.
    void hold_host_pushes (bool hold) { m_host_pushes.hold (hold); }
    // A value the editor set (a control, a morph, a V-Macro) moves the parameter's host parameter
    // in plug-in builds, so the host's own control and its automation follow: at once on the
    // message thread, otherwise queued for it. The host's answer finds the value set already
    // and goes no further (nothing is sent again, nothing comes back to the editor).
    void follow_in_host (Parameter& parameter);
    void send_all_notes_off (bool) override;
    kel_app::Parameters_Interface* get_parameters_interface() override;
    void set_startup_complete() override;
    // The window's start-up: fetches the device's whole state when the synth port is connected
    // and it has not been fetched yet (once per hub; a later first handshake fetches it).
    // Message thread.
    void request_full_fetch();
    void set_active (bool value) override { active = value; }
    bool is_show_val() const override { return show_val; }
    bool is_show_vals() const override { return show_vals; }
    bool is_show_vals_above() const override { return show_vals_above; }
    // The value displays the settings load: a value popup on demand, value boxes under all.
    void set_show_val (bool on) { show_val = on; }
    void set_show_vals (bool on) { show_vals = on; }

    // Settings: the keys of the settings file, and the same as an element's attributes
    // (only while a whole-state save or load asks for them).
    void restore (juce::XmlElement const& element) override;
    void store (juce::XmlElement& element) override;
    virtual void store (juce::PropertiesFile& file);
    virtual void restore (juce::PropertiesFile const& file);
    bool store_settings = false, restore_settings = false;

    void add_listener (Listener* listener);
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }
    void call_listeners (std::function<void (Listener&)> const& call) { m_listeners.call (call); }

    MIDIPort* get_port (int index) const { return juce::isPositiveAndBelow (index, num_ports) ? ports[index] : nullptr; }
    MIDIPort* get_port (Port_Role role) const { return get_port (index_of (role)); }
    // Whether what is sent to the device can leave: the synth port's output is open, or the
    // host takes the device's MIDI. Any thread.
    bool has_synth_output() const
    {
        auto const* synth = get_port (Port_Role::synth);
        return use_host_midi || (synth != nullptr && synth->has_output());
    }
    kel_app::AudioApp_Interface* get_app() const { return m_app; }
    kel_platform::Platform* get_platform() const { return m_platform; }
    Parameters* get_params() const { return m_params; }
    void set_params (Parameters* params) { m_params = params; }

    // The device's sysex layer; null until the device layer attaches one. With take_ownership
    // the hub deletes it (on replacement and in its destructor, after the inputs are closed);
    // otherwise it is borrowed and must outlive its use here. Attach it before the inputs open.
    Sysex_Processor* get_sysex_processor() const { return m_sysex_proc.load(); }
    void set_sysex_processor (Sysex_Processor* processor, bool take_ownership);

    // Ports by index
    virtual bool open_in (int port, int index);
    virtual bool open_in (int port, juce::String const& name, bool notify);
    virtual bool open_out (int port, int index);
    virtual bool open_out (int port, juce::String const& name, bool notify);
    virtual bool close_in (int port, bool forget);
    virtual bool close_out (int port, bool forget);
    virtual juce::Array<kel_platform::MidiBackend::Device> get_raw_inputs (int port);
    virtual juce::Array<kel_platform::MidiBackend::Device> get_raw_outputs (int port);
    // Rescans one port and reconnects it to the named device when it lost it.
    void rescan_devices (int port, juce::String const& name);

    // The image the editor works on: part 1 a synth patch (instance 0 or 1), part 2 the session.
    void set_current_sysex_buf (int part, int instance) { current_part = part; current_instance = instance; }
    void set_current_sysex_buf (Sysex_Kind kind, int instance) { set_current_sysex_buf (kind_number (kind), instance); }
    int get_current_part() const { return current_part; }
    int get_current_instance() const { return current_instance; }

    // Output primitives: true when sent.
    virtual bool output_raw_msg (int port, juce::MidiMessage const& message);
    // A note on the port's channel (the on-screen keyboard's), or on its own (the arpeggiator's
    // parts and drum repeats).
    virtual bool output_note_msg (int port, juce::MidiMessage const& message, Note_Channel channel = Note_Channel::port);
    // A channel message; reads check_repeat and quiet. The label leads its monitor text.
    virtual bool output_cc_msg (int port, juce::MidiMessage const& message, Send_Flags flags = Send_Flags::none,
                                juce::String const& label = {});
    // The parameter's NRPN; reads force.
    virtual bool output_nrpn (Control_Address const& address, int value, Send_Flags flags = Send_Flags::none);
    // Any NRPN; reads check_repeat.
    virtual bool output_nrpn (int port, Nrpn_Message const& nrpn, Send_Flags flags = Send_Flags::none);
    // The pause bulk_send_delay asks for after each value of a bulk send, on the value's port.
    void pause_after_bulk_value (Parameter const& parameter);
    // Bank select and program change on a channel (-1: the synth port's); reads keep_device_state.
    void output_pc (int bank, int program, int channel = -1, Send_Flags flags = Send_Flags::none);
    // A program change from the host for a channel 1 to 16, steered by the host's bank select;
    // reads pass_on.
    virtual bool set_prog_change (int channel, int program, Send_Flags flags);

    // Sends a value moved on a control by the parameter's mapping (control change, pair or
    // NRPN). Reads apply, defer_apply, send_only and mark_awaiting. An applied value is the
    // editor's: in a plug-in the host follows it (follow_in_host), whether or not it is sent.
    // False when nothing was sent.
    virtual bool output_control (Control_Address const& address, int value, Send_Flags flags = Send_Flags::none);
    // Sends the parameter's current value. Reads mark_awaiting, allow_sysex and force.
    virtual bool output_control (Parameter& parameter, Send_Flags flags = Send_Flags::none);
    // Reads force and update_value.
    bool output_cc (Control_Address const& address, int value, Send_Flags flags);
    // Forgets the last value sent to the synth port for the parameter, so its next send goes out.
    virtual void clear_curr_cc_val (Parameter& parameter);
    virtual bool process_output_cc (int, int, int, int) { return false; }
    virtual bool process_output_nrpn (int, int, int, int) { return false; }
    // A parameter that exists only in the sysex image.
    virtual bool output_sysex (int port, int index, int value, bool& handled);

    // Callback ids: 16 channel blocks of 640 (128 controllers, then NRPN MSB 0..3 × 128 LSBs).
    static int cc_id (int channel, int controller) { return (juce::jmax (1, channel) - 1) * MIDIPort::stride + controller; }
    static int nrpn_id (int channel, int msb, int lsb);   // -1 for an MSB above 3
    static juce::String get_callback_id_str (int id, int channel);
    static juce::String get_callback_id_str (juce::MidiMessage const& message);

    // Incoming controllers
    Controller_Result process_incoming_midi (MIDIPort* port, juce::MidiMessage const& message, bool learning);
    // Binds a control to a parameter and, unless its number is shared, enters it as the receiver
    // of the parameter's controller or NRPN on the address's channel (-1: every channel).
    // Message thread.
    bool register_update (Control_Address const& address, juce::Component* control, Binding binding = Binding::single);
    // A control going away: no parameter keeps it as its bound control and no port as a receiver.
    // Message thread.
    void unregister_update (juce::Component* control);
    void restore_controller_midi_map (juce::StringArray const& entries);
    virtual bool process_incoming_midi_msg (juce::MidiMessage const&, Parameter&, int&) { return true; }
    virtual void handle_pc (juce::MidiMessage const&, bool) {}
    void timerCallback (int id) override;

    // Host MIDI. The host's audio thread only queues a block's messages (no lock, no allocation,
    // no wait) and wakes the hub's host thread, which takes them in order and handles each as the
    // host's message. Nothing is queued unless midi_thru is set; what does not fit the queue is
    // dropped and reported. The host thread sleeps while nothing is queued: an instance that
    // receives no host MIDI runs nothing for it.
    void queue_host_midi (juce::MidiBuffer const& midi);
    // How many times the host thread has woken; it wakes only for queued host MIDI and to stop.
    juce::uint32 host_input_wakeups() const { return m_host_wakeups.load(); }
    // Starts the host thread (message thread; once the hub is fully built). Stopped by
    // stop_host_input, which a derived hub calls first in its destructor.
    void start_host_input();
    void stop_host_input();
    // Handles what is queued now, on the calling thread; the host thread calls it, and tests
    // call it instead of waiting. Callers are serialised.
    void process_host_midi();
    // One message from the host: notes, pressure and controllers go to the device on the synth
    // port's channel, bank selects are kept for the next program change, clock passes through.
    virtual void handle_host_message (juce::MidiMessage const& message);

    // Incoming MIDI: from a port's input thread, or from the host with no input (as the device's).
    void handle_incoming (int port, juce::MidiMessage const& message);
    virtual void handleIncomingMidiMessage (juce::MidiInput* source, juce::MidiMessage const& message);

    // The connection handshake on port 0.
    void start_connection (MIDIPort& port);
    virtual bool handle_device_enquiry_response (MIDIPort const* port, std::vector<juce::uint8> const& reply);
    // A handshake or a request now waits for the device's reply: a device layer that gives up
    // on late replies starts watching the clock. Any thread; the generic hub does nothing.
    virtual void replies_expected() {}
    virtual void handshake_success (int port);
    virtual void handshake_failed (int port);
    virtual void set_default() {}
    virtual bool init_synth() { return false; }
    // Sends a patch image to the device's edit buffer of the part in view; false when the
    // device layer has no such message.
    virtual bool send_synth (juce::uint8 const*) { return false; }
    // Whether a patch may be loaded now: proceed(true) or proceed(false), now or later. The
    // generic hub always allows it. Message thread.
    virtual void can_load_preset (std::function<void (bool)> proceed)
    {
        if (proceed)
            proceed (true);
    }
    void handleAsyncUpdate() override;
    bool is_handshake_pending() const { return enquiry_pending && ! reply_seen; }
    // The settings key of the session number, written and read under the same name.
    static constexpr char const* session_key = "session_preset";
    int get_device_id() const { return device_id; }

    // The MIDI monitor: a line of text, a message's bytes with a label and a text, or a sysex
    // message (an incoming one is given without its F0).
    void add_monitor_message (juce::String const& text, Monitor_Options const& options = {});
    void add_monitor_message (std::vector<juce::uint8> const& bytes, juce::String const& label, juce::String const& text,
                              Monitor_Options const& options = {});
    void add_sysex_monitor_message (std::vector<juce::uint8> const& bytes, juce::String const& text,
                                    Monitor_Options const& options = {});
    std::vector<Monitor_Message> get_monitor_messages() const { return monitor.snapshot(); }
    Monitor_Messages& get_monitor() { return monitor; }
    // Writes the monitor to "midi_mon.txt" in the documents folder; the written file, or none.
    juce::File save_monitored_messages();

    OSCProcessor* get_osc() { return &m_osc; }
    // When send is set, the patch list sends its patch names over OSC; otherwise nothing.
    virtual void send_osc (bool send);
    VMacro* get_vmacro (int index) const { return vmacros[index]; }
    VMod* get_vmod (int index) const { return vmods[index]; }
    LFO* get_lfo (int index) const { return lfos[index]; }
    Env* get_env (int index) const { return envs[index]; }

    std::atomic<bool> startup_complete { false };
    std::atomic<bool> loopback { false };
    std::atomic<bool> ui_needs_update { false };
    std::atomic<bool> active { false };
    std::atomic<bool> show_val { false }, show_vals { false }, show_vals_above { false };
    std::atomic<bool> show_midi_monitor { false };
    std::atomic<bool> midi_thru { true };        // host MIDI is processed only when set
    std::atomic<bool> use_host_midi { false };   // host controllers count as the device's
    std::atomic<int> last_host_bank_msb { 0 }, last_host_bank_lsb { 0 };
    std::atomic<bool> midi_sets_dirty { false };  // values from MIDI mark parameters dirty
    std::atomic<bool> sysex_8bit_data { false };  // the device's sysex bytes carry 8-bit values
    std::atomic<int> bulk_send_delay { 0 };       // milliseconds after each value of a bulk send
    std::atomic<int> dc_mode { 1 };               // double-click: 0 off, 1 zero/centre, 2 default, 3 patch
    std::atomic<int> remote_mode { 1 };
    std::atomic<int> midi_channel { 0 };          // "midi_ch": 1..16 limits all-notes-off to it
    std::atomic<bool> midi_in { true };           // incoming controllers, program changes and routing
    std::atomic<bool> send_pc_on_load { false }, send_state_on_pc { false }, local_off { false };
    std::atomic<bool> pattern_play { false }, vst_note_out { false }, vst_cc_out { false };
    std::atomic<bool> ignore_session_patch { true }, bootloader_agreed { false }, track_pc { false };
    std::atomic<int> session_number { -1 };
    std::atomic<int> skin { 0 };
    std::atomic<int> current_part { 1 }, current_instance { 0 };
    // Set while the sysex tester waits for replies: a reply only wakes it and is not processed.
    std::atomic<bool> capture_mode { false };
    // The bootloader link, in the touch layouts only; not owned (the application owns it and
    // clears this before the link goes). Null in the desktop layout.
    std::atomic<Device_Bootloader*> bootloader { nullptr };
    // Replies taken in capture mode, counted before the tester is woken: a waiter that reads
    // the count knows a reply came even when the wake reached an event it no longer waits on.
    std::atomic<juce::uint32> captured_replies { 0 };

protected:
    kel_app::AudioApp_Interface* m_app;   // not owned
    kel_platform::Platform* m_platform;   // not owned; may be null
    Parameters* m_params = nullptr;       // not owned
    juce::OwnedArray<MIDIPort> ports;
    // The modulators go before the LFOs and envelopes they listen to.
    juce::OwnedArray<LFO> lfos;
    juce::OwnedArray<Env> envs;
    juce::OwnedArray<VMacro> vmacros;
    juce::OwnedArray<VMod> vmods;
    OSCProcessor m_osc { this };
    Monitor_Messages monitor;

    std::recursive_mutex m_input_lock;   // held for the handling of one incoming message
    std::atomic<bool> enquiry_pending { false }, reply_seen { false };
    std::atomic<bool> full_fetch_pending { true };
    std::atomic<juce::int64> enquiry_time { 0 };
    std::atomic<int> device_id { -1 };

    // Assembly of NRPNs and controller pairs, one per port and channel: a sequence from one
    // source is never mixed with another's. Touched only under m_input_lock.
    std::array<std::array<Nrpn_Assembler, 16>, num_ports> m_assemblers {};
    // The monitor's bytes of the controller sequence in progress, and of the last sysex message.
    std::vector<juce::uint8> controller_bytes;   // m_input_lock
    bool sequence_complete = true;               // m_input_lock

    // The host's messages on their way from the audio thread to the host thread.
    class Host_Input_Thread : public juce::Thread
    {
    public:
        explicit Host_Input_Thread (MIDIProcessor& hub) : juce::Thread ("Host MIDI"), m_hub (hub) {}
        void run() override;

    private:
        MIDIProcessor& m_hub;
    };

    MIDI_Fifo m_host_in;                         // written by the audio thread, read under m_host_in_lock
    std::mutex m_host_in_lock;                   // serialises the readers of m_host_in
    Wake_Signal m_host_wake;                     // notified by the audio thread after it queued, and to stop
    std::atomic<juce::uint32> m_host_wakeups { 0 };   // host thread; read by anyone
    Host_Input_Thread m_host_thread { *this };   // started and stopped on the message thread

    // In plug-in builds a value the device sent goes on to the host: stamped and queued on the
    // MIDI input thread, pushed on the message thread.
    class Host_Pushes : public juce::AsyncUpdater
    {
    public:
        explicit Host_Pushes (MIDIProcessor& hub) : m_hub (hub) {}
        ~Host_Pushes() override { cancelPendingUpdate(); }

        void add (Parameter& parameter, int value, Host_Push how);   // any thread
        void apply_now();                    // the message thread, or one holding its lock
        void hold (bool on) { m_held = on; } // any thread
        void handleAsyncUpdate() override;

    private:
        // Takes the queue and pushes it; the caller holds the parameter set's lock.
        void push_queued();

        struct Push
        {
            Parameter* parameter;
            int value;
            Host_Push how;
        };

        MIDIProcessor& m_hub;
        std::mutex m_lock;
        std::vector<Push> m_queue;           // guarded by m_lock; one per parameter
        std::atomic<bool> m_held { false };  // the message loop leaves the queue to apply_now
    };

    Host_Pushes m_host_pushes { *this };

    // Tuning dumps from the device: decoded on the MIDI input thread into tables of their own,
    // applied to the tuning bank on the message thread.
    class Tuning_Dumps : public juce::AsyncUpdater
    {
    public:
        explicit Tuning_Dumps (MIDIProcessor& hub) : m_hub (hub) {}
        ~Tuning_Dumps() override { cancelPendingUpdate(); }

        void add (TuningData::TuningTable table);     // any thread
        void handleAsyncUpdate() override;

    private:
        MIDIProcessor& m_hub;
        std::mutex m_lock;
        std::vector<TuningData::TuningTable> m_queue;   // guarded by m_lock
    };

    Tuning_Dumps m_tuning_dumps { *this };

    std::unique_ptr<ArpRepeat> m_arp;             // made with the ports; shut down before them

    juce::CriticalSection m_request_lock;
    juce::MidiMessage last_request;              // guarded by m_request_lock
    int retry_count = 0;                         // guarded by m_request_lock

private:
    void take_host_controller (juce::MidiMessage const& message);
    bool take_identity_reply (int port, juce::MidiMessage const& message);
    bool send_message (int port, juce::MidiMessage const& message);
    void pass_through (int port, juce::MidiMessage const& message);

    // Controllers, on the MIDI input thread under m_input_lock.
    void controller_path (int port, juce::MidiMessage const& message);
    bool controller_reaches_parameter (int port, juce::MidiMessage const& message, Controller_Result const& r);
    static bool join_device_value (Nrpn_Assembler& assembler, Parameter const& p, Controller_Result const& r, int& value);
    static int surface_value (Parameter const& p, int value);
    void apply_controller_value (MIDIPort& port, juce::MidiMessage const& message, Controller_Result const& r, int value);
    void record_received_value (MIDIPort& port, juce::MidiMessage const& message, Controller_Result const& r, int value);
    void start_refetch();
    void log_controller_bytes (juce::MidiMessage const& message);
    int channel_block (MIDIPort const& port, int channel) const;
    Nrpn_Assembler& assembler_for (MIDIPort const& port, int channel);
    Controller_Result take_unconfigured_channel (juce::MidiMessage const& message);
    Controller_Result take_bank_select (juce::MidiMessage const& message);
    Controller_Result take_controller (MIDIPort const& port, Nrpn_Assembler::Step const& step, int block_base, bool learning);
    Controller_Result take_nrpn (MIDIPort const& port, Nrpn_Assembler::Step const& step, int block_base, bool learning);
    Parameter* nrpn_parameter (MIDIPort const& port, int block_base, int msb, int lsb) const;
    bool waits_for_data_lsb (MIDIPort const& port, int block_base, int msb, int lsb, bool learning) const;
    void look_up (MIDIPort const& port, Controller_Result& r, int fallback) const;
    Controller_Result open_sequence();

    // Message thread.
    bool enter_binding (Parameter& p, Control_Address const& address, juce::Component* control, Binding binding);

    template <typename Make_Entry>
    void add_monitor_entry (Monitor_Options const& options, Make_Entry&& make_entry);

    bool send_cc_value (MIDIPort& port, Parameter& param, Control_Address const& address, int value, Send_Flags flags);
    bool send_sysex_value (Parameter& p, Control_Address const& address, int value);
    void program_change_path (int port, juce::MidiMessage const& message);
    bool route_sysex (int port, juce::MidiMessage const& message);
    // Sysex, on the MIDI input thread under m_input_lock.
    void sysex_path (int port, juce::MidiMessage const& message);
    void stop_request_retries();   // takes m_request_lock
    void hand_to_sysex_processor (Sysex_Processor& processor, int port, std::vector<juce::uint8> const& message);
    bool take_tuning_dump (std::vector<juce::uint8> const& message);
    void sysex_diagnostics (Sysex_Processor& processor, std::vector<juce::uint8> const& payload);
    juce::String image_position_name (Sysex_Processor& processor, int position) const;
    void mark_awaiting (Parameter& parameter);
    bool setting_on (char const* key) const;

    // Called from the message thread and the MIDI input thread: the list locks itself while it
    // is walked or changed.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> m_listeners;

    // Read from every thread; set on the message thread. Last member: the owned processor goes
    // first, and the destructor drops it earlier still, once no input can reach it.
    std::atomic<Sysex_Processor*> m_sysex_proc { nullptr };
    std::unique_ptr<Sysex_Processor> m_owned_sysex_proc;

    JUCE_DECLARE_NON_COPYABLE (MIDIProcessor)
};

} // namespace kel_midi
