#pragma once

#include "kel_midi/osc/OSCInput.h"

#include <juce_osc/juce_osc.h>
#include <atomic>
#include <functional>
#include <mutex>

namespace kel_midi
{

class MIDIProcessor;
class Parameter;

// The hub's OSC connection: mirrors parameter values and patch names to an OSC peer over UDP
// and listens on the in port. Nothing connects it at start-up; the settings page calls
// setup_osc.
//
// The in port listens on every interface: anyone on the local network can send to it. Each
// packet is checked whole before it is read (OSCInput); a packet that fails is dropped.
//
// Threads: setup_osc, the settings fields (host, in_port, out_port) and the destructor belong
// to the message thread. output_osc and send run on whichever thread sends a value (message
// thread, host thread, workers). The receiver runs its own thread; what it delivers is dropped.
// The sender is only touched under m_send_lock, so a connect or disconnect never meets a send.
class OSCProcessor
{
public:
    // Told on the thread that connects (message thread) and on each thread that sends a value.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void osc_connected() {}
        virtual void osc_value_out (Parameter const&, float /*position*/) {}
    };

    // Longest address output_osc sends, in bytes; a longer one is cut.
    static constexpr int max_address_bytes = 63;

    // The hub whose registry sends every OSC value on connect; may be null.
    explicit OSCProcessor (MIDIProcessor* hub = nullptr);
    ~OSCProcessor();

    // Closes the sender and the receiver, then, when enable is set, opens both again with the
    // current settings and sends every OSC value. True when connected. A failure is written to
    // the standard error stream and leaves neither side open. The flag is not used.
    bool setup_osc (bool enable, bool = false);

    // Sends a parameter's current value as a position 0 to 1 under prefix + its OSC path; the
    // two effect-parameter paths go without an argument. The value and the flag are not used.
    void output_osc (Parameter const& parameter, int value = 0, bool = false);

    // The position output_osc sends for a value: 0 for an unset value, the minimum or an empty
    // range, else (value - min) / (max - min) limited to 0 to 1.
    static float position_of (int value, int min, int max);
    // prefix + path, cut to max_address_bytes bytes.
    static juce::String address_of (juce::String const& prefix, juce::String const& path);

    bool is_enabled() const { return m_enabled; }
    // Switching OSC on or off marks the settings changed.
    void set_enabled (bool enabled);
    bool is_connected() const { return m_connected; }
    // The UDP port OSC listens on while it is open, else 0.
    int listening_port() const { return m_input.open_port(); }
    bool is_changed() const { return m_changed; }
    void set_changed (bool changed) { m_changed = changed; }
    juce::String get_prefix() const;
    void set_prefix (juce::String prefix);
    juce::String get_ping_address() const;

    void set_observer (Observer* observer) { m_observer = observer; }

    // Sends in one datagram; false when not connected or the send failed.
    bool send (juce::OSCBundle const& bundle);
    bool send (juce::OSCMessage const& message);

    // Told when a bundle has been built, on the thread that builds it. Set on the message thread
    // while nothing sends (it is read without a lock).
    std::function<void (int messages)> status_observer;

    // The connection settings, kept with the hub's settings. Message thread only.
    juce::String host;
    int in_port = 0;
    int out_port = 0;

private:
    void disconnect_all();   // caller holds m_setup_lock
    template <typename Packet>
    bool send_packet (Packet const& packet);

    MIDIProcessor* const m_hub;   // not owned; set once
    std::atomic<bool> m_enabled { false };
    std::atomic<bool> m_connected { false };   // written under m_send_lock
    std::atomic<bool> m_changed { false };   // set when the settings are restored or OSC is switched
    std::atomic<Observer*> m_observer { nullptr };

    // Serialises setup_osc and the destructor: the receiver is opened and closed only under it.
    std::mutex m_setup_lock;
    // Received packets that read are accepted and dropped: nothing acts on them.
    OSCInput m_input;   // opened and closed under m_setup_lock

    // Guards the sender's connect, disconnect and every send, and the texts below.
    mutable std::mutex m_send_lock;
    juce::OSCSender m_sender;            // guarded by m_send_lock
    juce::String m_prefix { "/reruzov" };   // guarded by m_send_lock
    juce::String m_ping_address;         // guarded by m_send_lock
};

} // namespace kel_midi
