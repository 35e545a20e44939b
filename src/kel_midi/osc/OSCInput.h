#pragma once

#include "kel_midi/osc/OSCPacket.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kel_midi
{

// Counts the packets the OSC in port drops and writes at most one line a second about them:
// the drop that finds a second passed since the last line writes how many were dropped since,
// and why and from where the last one was.
//
// Threads: dropped runs on the receiver's thread only; the clock and the sink are called there.
class Osc_Drop_Log
{
public:
    using Clock = std::function<juce::int64()>;             // milliseconds, never going back
    using Sink = std::function<void (juce::String const&)>;

    // Defaults: a steady millisecond clock, and the standard error stream.
    explicit Osc_Drop_Log (Clock clock = {}, Sink sink = {});

    void dropped (Osc_Fault fault, size_t size, juce::String const& sender);

private:
    Clock m_clock;
    Sink m_sink;
    std::optional<juce::int64> m_last_line;   // when the last line was written
    int m_unwritten = 0;                      // drops since then
};

// The OSC in port: a UDP socket bound on every interface, and a thread that reads each datagram
// with read_osc_packet. A packet that reads goes to the handler; one that does not is dropped
// (Osc_Drop_Log). No datagram reaches JUCE's OSC reader.
//
// Threads: connect, disconnect and the destructor belong to one thread at a time (the OSC
// processor calls them under its set-up lock). The handler and the drop log run on the
// receiver's thread. The counters may be read on any thread.
class OSCInput
{
public:
    using Handler = std::function<void (juce::OSCBundle::Element const&)>;

    explicit OSCInput (Handler handler, Osc_Drop_Log log = Osc_Drop_Log());
    ~OSCInput();

    // Closes any open port, then binds port and starts the thread; false when it cannot bind.
    bool connect (int port);
    // Stops the thread and frees the port.
    void disconnect();
    // The bound port while open, else 0.
    int open_port() const { return m_open_port; }

    // One datagram as the thread takes it; also the fuzz target's way in.
    void handle_datagram (void const* data, size_t size, juce::String const& sender = {});

    int packets_read() const { return m_read; }
    int packets_dropped() const { return m_dropped; }

private:
    class Receiver;

    Handler const m_handler;
    Osc_Drop_Log m_log;
    std::unique_ptr<Receiver> m_receiver;
    std::atomic<int> m_open_port { 0 };
    std::atomic<int> m_read { 0 }, m_dropped { 0 };
};

} // namespace kel_midi
