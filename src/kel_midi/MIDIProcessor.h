#pragma once

#include "kel_app/MIDIProcessor_Interface.h"
#include "kel_midi/MIDIPort.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <vector>

namespace kel_app { class AudioApp_Interface; }

namespace kel_midi
{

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
    kel_app::Parameters_Interface* get_parameters_interface() override { return nullptr; }
    void set_startup_complete() override { startup_complete = true; }
    void set_active (bool value) override { active = value; }
    bool is_show_val() const override { return show_val; }
    bool is_show_vals() const override { return show_vals; }
    bool is_show_vals_above() const override { return show_vals_above; }

    MIDIPort* get_port (int index) const { return ports[index]; }
    kel_app::AudioApp_Interface* get_app() const { return m_app; }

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

protected:
    kel_app::AudioApp_Interface* m_app;   // not owned
    juce::OwnedArray<MIDIPort> ports;

private:
    juce::CriticalSection mutable m_monitor_lock;
    std::vector<Monitor_Message> m_monitor;   // guarded by m_monitor_lock

    JUCE_DECLARE_NON_COPYABLE (MIDIProcessor)
};

} // namespace kel_midi
