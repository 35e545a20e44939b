/*
 * Takes datagrams from a UDP port and turns each into either a handler call or a counted drop.
 * connect binds on the caller's thread and gives the socket to a Receiver, whose own thread waits,
 * reads and calls back into handle_datagram on its owner. The handler, the log and the counters
 * are used from that thread, so disconnect ends it before they can go away.
 */
#include "kel_midi/osc/OSCInput.h"

#include <chrono>
#include <iostream>

namespace kel_midi
{

Osc_Drop_Log::Osc_Drop_Log (Clock clock, Sink sink) : m_clock (std::move (clock)), m_sink (std::move (sink))
{
    if (! m_clock)
        m_clock = [] {
            auto const since_start = std::chrono::steady_clock::now().time_since_epoch();
            return (juce::int64) std::chrono::duration_cast<std::chrono::milliseconds> (since_start).count();
        };

    if (! m_sink)
        m_sink = [] (juce::String const& line) { std::cerr << line << std::endl; };
}

void Osc_Drop_Log::dropped (Osc_Fault fault, size_t size, juce::String const& sender)
{
    ++m_unwritten;
    auto const now = m_clock();

    // The first drop is written at once, as there is no earlier line. Drops at 0, 400, 900 and
    // 1200 ms give a line for 1 packet at 0 and one for 3 packets at 1200.
    if (m_last_line && now - *m_last_line < 1000)
        return;

    m_sink ("OSC in: dropped " + juce::String (m_unwritten) + (m_unwritten == 1 ? " packet" : " packets")
            + "; the last, " + juce::String ((juce::int64) size) + " bytes"
            + (sender.isNotEmpty() ? " from " + sender : juce::String()) + ", for " + describe (fault));
    m_last_line = now;
    m_unwritten = 0;
}

//==============================================================================

// The socket and the thread that reads it.
class OSCInput::Receiver : private juce::Thread
{
public:
    Receiver (OSCInput& owner, std::unique_ptr<juce::DatagramSocket> socket)
        : juce::Thread ("OSC in"), m_owner (owner), m_socket (std::move (socket))
    {
        startThread();
    }

    // The thread sees the request within one wait; the socket closes only after it has ended,
    // so no call of the thread meets a closing socket.
    ~Receiver() override
    {
        signalThreadShouldExit();
        stopThread (10000);
    }

private:
    static constexpr int wait_ms = 20;

    void run() override
    {
        // One more byte than a packet may have, so that a larger datagram is seen as such.
        std::vector<char> buffer (max_osc_packet_bytes + 1);

        while (! threadShouldExit())
        {
            auto const ready = m_socket->waitUntilReady (true, wait_ms);

            if (ready < 0 || threadShouldExit())
                return;

            if (ready == 0)
                continue;

            juce::String sender;
            int sender_port = 0;
            // Must not block: the datagram may be gone by now, and a blocking read would keep the
            // thread from seeing an exit request.
            auto const count = m_socket->read (buffer.data(), (int) buffer.size(), false, sender, sender_port);

            if (count > 0)
                m_owner.handle_datagram (buffer.data(), (size_t) count, sender);
        }
    }

    OSCInput& m_owner;
    std::unique_ptr<juce::DatagramSocket> m_socket;
};

OSCInput::OSCInput (Handler handler, Osc_Drop_Log log) : m_handler (std::move (handler)), m_log (std::move (log))
{
}

OSCInput::~OSCInput()
{
    // The counters are declared after m_receiver and so are destroyed before it; the thread must
    // have ended by then.
    disconnect();
}

bool OSCInput::connect (int port)
{
    disconnect();
    auto socket = std::make_unique<juce::DatagramSocket> (false);

    if (! socket->bindToPort (port))
        return false;

    // Taken before the socket moves into the receiver. For port 0 it is the number the system
    // chose.
    m_open_port = socket->getBoundPort();
    m_receiver = std::make_unique<Receiver> (*this, std::move (socket));
    return true;
}

void OSCInput::disconnect()
{
    // Waits for the thread to end, so the handler must not call this or connect.
    m_receiver.reset();
    m_open_port = 0;
}

void OSCInput::handle_datagram (void const* data, size_t size, juce::String const& sender)
{
    auto packet = read_osc_packet (data, size);

    if (packet.fault != Osc_Fault::none)
    {
        ++m_dropped;
        m_log.dropped (packet.fault, size, sender);
        return;
    }

    ++m_read;

    if (m_handler)
        m_handler (*packet.content);
}

} // namespace kel_midi
