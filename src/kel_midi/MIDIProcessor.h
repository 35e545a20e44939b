#pragma once

#include "kel_app/MIDIProcessor_Interface.h"
#include "kel_midi/MIDIPort.h"
#include "kel_midi/osc/OSCProcessor.h"
#include "kel_midi/vmod/LFO.h"
#include "kel_midi/vmod/VMacro.h"
#include "kel_midi/vmod/VMod.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <vector>

namespace kel_app { class AudioApp_Interface; }

namespace kel_midi
{

class Parameter;
class Parameters;

// The MIDI hub: the one object through which the application exchanges MIDI with the
// device, a control surface and a DAW. It owns the seven logical ports and the MIDI monitor.
// The device layer derives from it.
//
// Threads: outputs and the monitor are used from the message, MIDI input, timer and audio
// threads. Each port serialises its own output; the monitor has its own lock; the flags are atomic.
class MIDIProcessor : public kel_app::MIDIProcessor_Interface
{
public:
    static constexpr int num_ports = 7;
    static constexpr int num_vmacros = 8;
    static constexpr int num_vmods = 8;
    static constexpr int num_lfos = 4;
    static constexpr int num_envs = 4;

    struct Monitor_Message
    {
        bool incoming = false;
        std::vector<juce::uint8> bytes;
        juce::String label;
        juce::String text;
        int port = -1;
    };

    explicit MIDIProcessor (kel_app::AudioApp_Interface* app);
    ~MIDIProcessor() override;

    bool is_startup_complete() const override { return startup_complete; }
    void set_loopback (bool value) override { loopback = value; }
    bool output_sysex_msg (int port, unsigned char const* data, int size, int resend_interval, int) override;
    void set_ui_needs_update (bool value) override { ui_needs_update = value; }
    void send_all_notes_off (bool) override;
    kel_app::Parameters_Interface* get_parameters_interface() override;
    void set_startup_complete() override { startup_complete = true; }
    void set_active (bool value) override { active = value; }
    bool is_show_val() const override { return show_val; }
    bool is_show_vals() const override { return show_vals; }
    bool is_show_vals_above() const override { return show_vals_above; }

    MIDIPort* get_port (int index) const { return ports[index]; }
    kel_app::AudioApp_Interface* get_app() const { return m_app; }
    Parameters* get_params() const { return m_params; }
    void set_params (Parameters* params) { m_params = params; }

    // The image the editor works on: part 1 a synth patch (instance 0 or 1), part 2 the session.
    void set_current_sysex_buf (int part, int instance) { current_part = part; current_instance = instance; }
    int get_current_part() const { return current_part; }
    int get_current_instance() const { return current_instance; }

    // Sends a value by the parameter's mapping (control change or NRPN); the flags say whether
    // the value is also applied to the parameter, marked awaiting, or only sent. False when
    // nothing was sent.
    virtual bool output_control (int port, int channel, int index, int value, bool apply, bool mark_awaiting,
                                 bool send_only, bool, bool);
    // Sends the parameter's current value.
    virtual bool output_control (Parameter& parameter, bool mark_awaiting, bool with_sysex, bool, bool, bool, bool, bool);
    // Forgets the last value sent for the parameter, so the next send of it is not skipped.
    virtual void clear_curr_cc_val (int port, Parameter& parameter);

    OSCProcessor* get_osc() { return &m_osc; }
    VMacro* get_vmacro (int index) const { return vmacros[index]; }
    VMod* get_vmod (int index) const { return vmods[index]; }
    LFO* get_lfo (int index) const { return lfos[index]; }
    Env* get_env (int index) const { return envs[index]; }

    bool output_raw_msg (int port, juce::MidiMessage const& message);
    bool output_note_msg (int port, juce::MidiMessage const& message, bool);
    bool output_cc_msg (int port, juce::MidiMessage const& message, bool, bool, juce::String const& monitor_prefix, bool);
    // A program change for a channel 1 to 16, passed on to the device.
    void set_prog_change (int channel, int program, bool, bool);

    // Messages from a device input; with no input, messages the host hands over as if the
    // device had sent them.
    virtual void handleIncomingMidiMessage (juce::MidiInput* source, juce::MidiMessage const& message);

    void add_monitor_message (juce::String const& text, bool, bool, bool);
    void add_monitor_message (bool incoming, std::vector<juce::uint8> const& bytes, juce::String const& label,
                              juce::String const& text, bool, int port, bool force);
    std::vector<Monitor_Message> get_monitor_messages() const;

    std::atomic<bool> startup_complete { false };
    std::atomic<bool> loopback { false };
    std::atomic<bool> ui_needs_update { false };
    std::atomic<bool> active { true };
    std::atomic<bool> show_val { false }, show_vals { false }, show_vals_above { false };
    std::atomic<bool> show_midi_monitor { false };
    std::atomic<bool> midi_thru { false };       // host MIDI is processed only when set
    std::atomic<bool> use_host_midi { false };   // host controllers count as the device's
    std::atomic<int> last_host_bank_msb { -1 }, last_host_bank_lsb { -1 };
    std::atomic<bool> midi_sets_dirty { true };   // values from MIDI mark parameters dirty
    std::atomic<bool> sysex_8bit_data { false };  // the device's sysex bytes carry 8-bit values
    std::atomic<int> bulk_send_delay { 0 };       // milliseconds after each value of a bulk send
    std::atomic<int> dc_mode { 0 };               // double-click: 0 off, 1 zero/centre, 2 default, 3 patch
    std::atomic<int> remote_mode { 0 };
    std::atomic<int> current_part { 1 }, current_instance { 0 };

protected:
    kel_app::AudioApp_Interface* m_app;   // not owned
    Parameters* m_params = nullptr;       // not owned
    juce::OwnedArray<MIDIPort> ports;
    // The modulators go before the LFOs and envelopes they listen to.
    juce::OwnedArray<LFO> lfos;
    juce::OwnedArray<Env> envs;
    juce::OwnedArray<VMacro> vmacros;
    juce::OwnedArray<VMod> vmods;
    OSCProcessor m_osc;

private:
    juce::CriticalSection mutable m_monitor_lock;
    std::vector<Monitor_Message> m_monitor;   // guarded by m_monitor_lock

    JUCE_DECLARE_NON_COPYABLE (MIDIProcessor)
};

} // namespace kel_midi
