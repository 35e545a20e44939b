#pragma once

#include "support/platform/MessagePump.h"

#include <juce_osc/juce_osc.h>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kf_test
{

// One OSC message as the peer saw it: its address, its float arguments (-1 stands for an
// argument that is not a float32) and every argument as text.
struct Osc_Received
{
    juce::String address;
    std::vector<float> args;
    juce::StringArray words;

    static Osc_Received of (juce::OSCMessage const& message)
    {
        Osc_Received r { message.getAddressPattern().toString(), {}, {} };
        for (auto const& a : message)
        {
            r.args.push_back (a.isFloat32() ? a.getFloat32() : -1.0f);
            r.words.add (a.isFloat32() ? juce::String (a.getFloat32()) : a.isInt32() ? juce::String (a.getInt32())
                                       : a.isString() ? a.getString() : juce::String ("?"));
        }
        return r;
    }
};

// The far end of an OSC link on the loopback interface, on a port it finds free. Delivery runs
// through the message loop, so the test thread reads what arrived after pumping.
class Osc_Peer : juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
{
public:
    Osc_Peer()
    {
        // A port the system hands out is in use by no one else, even by another test process.
        m_receiver.addListener (this);
        if (m_socket.bindToPort (0) && m_receiver.connectToSocket (m_socket))
            port = m_socket.getBoundPort();
    }

    ~Osc_Peer() override
    {
        m_receiver.disconnect();
        m_receiver.removeListener (this);
    }

    // Waits until n messages sent on their own have arrived.
    bool wait_messages (size_t n) { return pump_until ([&] { return messages.size() >= n; }); }
    bool wait_bundles (size_t n) { return pump_until ([&] { return bundles.size() >= n; }); }

    int port = 0;
    std::vector<Osc_Received> messages;             // sent on their own
    std::vector<std::vector<Osc_Received>> bundles; // each bundle's messages

private:
    void oscMessageReceived (juce::OSCMessage const& message) override { messages.push_back (Osc_Received::of (message)); }

    void oscBundleReceived (juce::OSCBundle const& bundle) override
    {
        std::vector<Osc_Received> got;
        for (auto const& element : bundle)
            if (element.isMessage())
                got.push_back (Osc_Received::of (element.getMessage()));
        bundles.push_back (std::move (got));
    }

    juce::DatagramSocket m_socket;   // outlives the receiver, which only borrows it
    juce::OSCReceiver m_receiver;
};

// A UDP port that nothing is bound to at the time of the call.
inline int free_udp_port()
{
    juce::DatagramSocket probe;
    return probe.bindToPort (0) ? probe.getBoundPort() : 0;
}

// Points the application's OSC output at the peer on the loopback interface, with a free port to
// listen on, and switches it on: true when it connected.
template <typename Osc>
bool connect_to_peer (Osc& osc, Osc_Peer const& peer)
{
    osc.host = "127.0.0.1";
    osc.out_port = peer.port;
    osc.in_port = free_udp_port();
    osc.set_enabled (true);
    return osc.setup_osc (true);
}

// A UDP port held the way another program holds it: without address re-use, so that no other
// socket can bind it while it is held. (JUCE's own sockets all allow re-use, and would share.)
class Udp_Port_Holder
{
public:
    explicit Udp_Port_Holder (int port)
    {
        m_fd = ::socket (AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_ANY);
        address.sin_port = htons ((uint16_t) port);
        bound = m_fd >= 0 && ::bind (m_fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~Udp_Port_Holder()
    {
        if (m_fd >= 0)
            ::close (m_fd);
    }

    Udp_Port_Holder (Udp_Port_Holder const&) = delete;
    Udp_Port_Holder& operator= (Udp_Port_Holder const&) = delete;

    bool bound = false;

private:
    int m_fd = -1;
};

// True when a socket without address re-use can bind the port, that is nothing holds it.
inline bool udp_port_is_free (int port) { return Udp_Port_Holder (port).bound; }

} // namespace kf_test
