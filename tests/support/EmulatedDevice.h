#pragma once

#include "platform/LoopbackMidiBackend.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kf_test
{

// An in-process Reruzov or Reruzov Zezozi on a loopback backend. It records everything the
// application sends and answers from its own thread, as the hardware does.
//
// Destroy it before the backend; it unplugs its ports on the way out.
class EmulatedDevice
{
public:
    enum class Mode { reruzov, zezozi };

    struct Received
    {
        double time_ms;               // juce::Time::getMillisecondCounterHiRes() on arrival
        juce::MidiMessage message;
    };

    using Bytes = std::vector<juce::uint8>;

    // Identity reply fields: the maker's id, the family of each model, the member and a firmware version
    static constexpr juce::uint8 manufacturer[3] = { 0x00, 0x20, 0x29 };
    static constexpr juce::uint8 family_reruzov[2] = { 0x79, 0x00 };
    static constexpr juce::uint8 family_zezozi[2] = { 0x01, 0x64 };
    static constexpr juce::uint8 model[2] = { 0x00, 0x00 };
    static constexpr juce::uint8 version[4] = { 0x01, 0x04, 0x03, 0x00 };

    // The port name the mode publishes, for both directions.
    static juce::String port_name (Mode mode);
    // F0 7E <device id> 06 01 F7
    static Bytes identity_request (juce::uint8 device_id = 0x7F);
    // F0 7E <device id> 06 02 <manufacturer> <family> <model> <version> F7
    static Bytes identity_reply (Mode mode, juce::uint8 device_id = 0x7F);
    static juce::MidiMessage to_message (Bytes const& bytes);
    static Bytes bytes_of (juce::MidiMessage const& message);

    EmulatedDevice (kel_platform::LoopbackMidiBackend& backend, Mode mode);
    ~EmulatedDevice();

    Mode mode() const { return m_mode; }
    kel_platform::LoopbackMidiBackend::Loopback_Device& port() { return m_port; }

    // Fault switches; any thread.
    std::atomic<bool> silent { false };           // never replies
    std::atomic<bool> echo_requests { false };    // sends each request back instead of replying
    std::atomic<bool> short_reply { false };      // a truncated identity reply: F0 7E <id> 06 02 00 F7
    std::atomic<int> reply_delay_ms { 0 };        // waits this long on its own thread before replying

    // Everything received so far, in order.
    // Sends the bytes to the application from the device's thread, unasked (a dump the device
    // pushes, or a reply scripted by a test). Goes through the fault switches like any reply.
    void send_unsolicited (Bytes const& bytes);

    std::vector<Received> received() const;
    void clear_received();
    // Waits until the log satisfies the predicate; false on time-out.
    bool wait_for_received (std::function<bool (std::vector<Received> const&)> const& predicate, int timeout_ms = 2000);
    // Waits until every received message has been handled and its reply, if any, sent.
    bool wait_idle (int timeout_ms = 2000);

private:
    void receive (juce::MidiMessage const& message);   // on the application's sending thread
    void run();
    void handle (juce::MidiMessage const& message);    // on the device thread
    void reply (Bytes const& bytes);

    kel_platform::LoopbackMidiBackend& m_backend;
    Mode const m_mode;
    kel_platform::LoopbackMidiBackend::Loopback_Device& m_port;

    mutable std::mutex m_log_lock;                    // guards m_log
    std::condition_variable m_log_changed;
    std::vector<Received> m_log;

    std::mutex m_work_lock;                           // guards m_work, m_busy, m_stopping
    std::condition_variable m_work_changed;
    struct Work
    {
        juce::MidiMessage message;
        bool unsolicited = false;   // sent as it is, not handled as a request
    };
    std::deque<Work> m_work;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;                             // declared last: started when the rest exists
};

} // namespace kf_test
