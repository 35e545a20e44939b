// The MIDI socket the screen tests reach their emulated device through: the application's
// backend and the test's bridge, messages both ways as exact bytes, and frames that are not one
// whole message refused on either side without harm.

#include "platform/SocketMidiBackend.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/SocketBridge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using kf_test::EmulatedDevice;
using kf_test::operator+;
using Bytes = std::vector<juce::uint8>;
namespace frames = kel_platform::midi_frames;

// What one opened input received; waits are bounded.
struct Recording_Sink : kel_platform::MidiBackend::Input_Sink
{
    // Keeps the bytes rather than the message, so that tests compare exactly what arrived. The
    // lock is needed because delivery can run while the test thread is waiting or reading.
    void handle_incoming (juce::MidiMessage const& message) override
    {
        std::lock_guard<std::mutex> lock (m_lock);
        m_got.push_back (EmulatedDevice::bytes_of (message));
        m_changed.notify_all();
    }

    // Waits until at least n messages have come since the last clear. Messages that arrived before
    // the call count too, so there is no race between sending and waiting; false means the time
    // ran out.
    bool wait_for (size_t n, int timeout_ms = 5000)
    {
        std::unique_lock<std::mutex> lock (m_lock);
        return m_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&] { return m_got.size() >= n; });
    }

    // Starts the count again, so that the next wait_for (1) needs a new message.
    void clear()
    {
        std::lock_guard<std::mutex> lock (m_lock);
        m_got.clear();
    }

    // Returns a copy made under the lock, which the caller can compare while more messages arrive.
    std::vector<Bytes> got()
    {
        std::lock_guard<std::mutex> lock (m_lock);
        return m_got;
    }

private:
    std::mutex m_lock;   // guards m_got
    std::condition_variable m_changed;
    std::vector<Bytes> m_got;
};

// Picks a free name without creating the file, since bind fails on a path that already exists. The
// short directory helps the path fit into the small fixed array of a Unix socket address.
juce::File socket_file()
{
    return juce::File ("/tmp").getNonexistentChildFile ("kf_midi_test_", ".sock", false);
}

Bytes frame (Bytes const& b) { return frames::frame_of (b.data(), b.size()); }

// Writes the bytes as given and adds no frame, so a test can join several frames into one write or
// send a broken stream.
bool write_raw (int fd, Bytes const& bytes) { return frames::write_frame (fd, bytes, 2000); }

// A peer of the application's backend that the test scripts byte by byte.
struct Raw_Server
{
    // Listens from construction on, so a backend that connects before accept_and_name is called
    // waits in the queue instead of being turned away.
    Raw_Server() : file (socket_file())
    {
        // Zeroed first, so the path copied in below, which comes without a terminator, still ends
        // in a null byte.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        auto const path = file.getFullPathName().toStdString();
        std::copy (path.begin(), path.end(), address.sun_path);
        listen_fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind (listen_fd, reinterpret_cast<sockaddr const*> (&address), sizeof (address));
        ::listen (listen_fd, 1);
    }

    ~Raw_Server()
    {
        if (client >= 0)
            ::close (client);
        ::close (listen_fd);
        // Closing a Unix socket leaves its file behind, so it is removed here.
        file.deleteFile();
    }

    // Accepts once the backend connects (it does so in its constructor), then names the port.
    void accept_and_name (juce::String const& name)
    {
        pollfd p { listen_fd, POLLIN, 0 };
        // Bounds the wait: without a connection the test fails after five seconds instead of
        // hanging in accept.
        ASSERT_GT (::poll (&p, 1, 5000), 0);
        client = ::accept4 (listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // The port's name travels as the first frame on the connection, framed just like the MIDI
        // messages that follow it.
        auto const n = name.toStdString();
        ASSERT_TRUE (write_raw (client, frame (Bytes (n.begin(), n.end()))));
    }

    juce::File file;
    int listen_fd = -1;
    // Stays -1 until a connection is accepted. A test that closes it early must set it back to -1,
    // or the destructor would close the descriptor a second time.
    int client = -1;
};

TEST (SocketMidiBackend, reaches_the_emulated_device_through_the_bridge)
{
    kel_platform::LoopbackMidiBackend loopback;
    EmulatedDevice device (loopback, EmulatedDevice::Mode::reruzov);
    kf_test::Socket_Bridge bridge (loopback, device.port(), socket_file());
    // The backend connects in its constructor, so the bridge has to be listening before the next
    // step.
    ASSERT_TRUE (bridge.listening());

    kel_platform::SocketMidiBackend app (bridge.socket_file().getFullPathName());
    ASSERT_TRUE (app.is_connected()) << app.get_unavailable_reason();
    ASSERT_EQ (app.list_inputs().size(), 1);
    EXPECT_EQ (app.list_inputs()[0].name, "Reruzov");
    EXPECT_EQ (app.list_outputs()[0].name, "Reruzov");

    Recording_Sink sink;
    auto input = app.open_input (app.list_inputs()[0].id, sink);
    auto output = app.open_output (app.list_outputs()[0].id);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    // Started before anything is sent, so that no reply can be missed.
    input->start();

    // An empty reply means that none is waited for, as with the controller.
    struct Case { char const* name; Bytes sent; Bytes reply; };
    auto const header = EmulatedDevice::header (EmulatedDevice::Mode::reruzov);
    std::vector<Case> const cases {
        { "identity", EmulatedDevice::identity_request(), EmulatedDevice::identity_reply (EmulatedDevice::Mode::reruzov) },
        { "fetch synth 1", header + Bytes { 0x40, 0x00, 0xF7 },
          EmulatedDevice::patch_dump (EmulatedDevice::Mode::reruzov, 0, EmulatedDevice::default_patch()) },
        { "a controller", { 0xB0, 74, 100 }, {} },
    };

    // The sink is not cleared between cases, so this is a running total: the identity case waits
    // for one message and the fetch case for two.
    size_t replies = 0;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied for each case, so that entry 0 below is the message just sent and not an earlier
        // one.
        device.clear_received();
        output->send (EmulatedDevice::to_message (c.sent));
        ASSERT_TRUE (device.wait_for_received ([] (auto const& log) { return ! log.empty(); }));
        EXPECT_EQ (EmulatedDevice::bytes_of (device.received()[0].message), c.sent);

        if (! c.reply.empty())
        {
            ASSERT_TRUE (sink.wait_for (++replies));
            EXPECT_EQ (sink.got().back(), c.reply);
        }
    }

    EXPECT_EQ (bridge.connections(), 1);
    EXPECT_EQ (bridge.refused(), 0);
}

// Frames from the device's side that are not one whole message are refused; the stream reads on.
// A length no frame may have ends the connection: the device is gone, nothing crashes.
TEST (SocketMidiBackend, refuses_garbage_from_the_device)
{
    Raw_Server server;
    std::unique_ptr<kel_platform::SocketMidiBackend> app;
    // Runs on a second thread so that this one can accept the connection and send the name
    // meanwhile. app must not be read before the join, which also makes the thread's write to it
    // visible here.
    std::thread connecting ([&] { app = std::make_unique<kel_platform::SocketMidiBackend> (server.file.getFullPathName()); });
    server.accept_and_name ("Reruzov");
    connecting.join();
    ASSERT_TRUE (app->is_connected());

    Recording_Sink sink;
    auto input = app->open_input (app->list_inputs()[0].id, sink);
    input->start();

    struct Case { char const* name; Bytes bytes; };
    // Each entry is correctly framed; only its content is wrong. A note on needs three bytes and
    // gets two, a controller needs three and gets four, and 0x90 is a status byte where sysex
    // allows data below 0x80.
    std::vector<Case> const garbage {
        { "status inside sysex", { 0xF0, 0x00, 0x90, 0x01, 0xF7 } },
        { "sysex without its end", { 0xF0, 0x00, 0x20 } },
        { "data byte first", { 0x40, 0x40 } },
        { "note on cut short", { 0x90, 60 } },
        { "controller too long", { 0xB0, 74, 1, 2 } },
        { "lone F7", { 0xF7 } },
    };
    Bytes const good { 0xB0, 74, 33 };

    for (auto const& g : garbage)
    {
        SCOPED_TRACE (g.name);
        // Both frames go out in one write with the bad one first. Once the good message has
        // arrived the bad one has been dealt with, so a single entry in the sink proves that it
        // was dropped.
        ASSERT_TRUE (write_raw (server.client, frame (g.bytes) + frame (good)));
        ASSERT_TRUE (sink.wait_for (1));
        EXPECT_EQ (sink.got(), std::vector<Bytes> { good }) << "only the whole message came through";
        EXPECT_TRUE (app->is_connected());
        sink.clear();
    }

    // Written without frame(), so that 0xFF bytes stand where a length belongs. The controller
    // bytes behind them must not reach the sink, which is checked last.
    ASSERT_TRUE (write_raw (server.client, { 0xFF, 0xFF, 0xFF, 0xFF, 0xB0, 74, 1 }));
    auto const end = juce::Time::getMillisecondCounter() + 5000;
    // The loss is noticed some time after the write, so the state is polled for up to five
    // seconds.
    while (app->is_connected() && juce::Time::getMillisecondCounter() < end)
        std::this_thread::yield();
    EXPECT_FALSE (app->is_connected()) << "a broken stream ends the connection";
    EXPECT_TRUE (app->list_inputs().isEmpty());
    EXPECT_TRUE (sink.got().empty());
}

// The bridge refuses what the application could not have sent, and hands on what follows.
TEST (SocketMidiBackend, the_bridge_refuses_garbage_from_the_application)
{
    kel_platform::LoopbackMidiBackend loopback;
    EmulatedDevice device (loopback, EmulatedDevice::Mode::reruzov);
    kf_test::Socket_Bridge bridge (loopback, device.port(), socket_file());

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto const path = bridge.socket_file().getFullPathName().toStdString();
    std::copy (path.begin(), path.end(), address.sun_path);
    // A bare socket plays the application here, so that frames which are not whole messages can be
    // put on the wire.
    auto const fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_EQ (::connect (fd, reinterpret_cast<sockaddr const*> (&address), sizeof (address)), 0);

    Bytes const good { 0xB0, 74, 12 };
    // The first frame has a status byte, 0x80, inside its sysex and the second is a lone data
    // byte. The good one comes last, so both refusals have been counted by the time the device has
    // it.
    ASSERT_TRUE (write_raw (fd, frame ({ 0xF0, 0x01, 0x80, 0xF7 }) + frame ({ 0x30 }) + frame (good)));
    ASSERT_TRUE (device.wait_for_received ([] (auto const& log) { return ! log.empty(); }));
    EXPECT_EQ (EmulatedDevice::bytes_of (device.received()[0].message), good);
    EXPECT_EQ (device.received().size(), 1u);
    EXPECT_EQ (bridge.refused(), 2);
    ::close (fd);
}

// The next frame the peer reads from the backend, within a bound; empty when none came.
Bytes read_frame (int fd, int timeout_ms = 5000)
{
    // The reader lives for this one call and would lose anything read ahead. Bytes are therefore
    // taken one at a time, which leaves a following frame in the socket for the next call.
    kel_platform::Midi_Frame_Reader reader;
    Bytes got;
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    while (got.empty() && juce::Time::getMillisecondCounter() < end)
    {
        pollfd p { fd, POLLIN, 0 };
        // Short waits let the loop check its deadline, so a call may overrun its limit by up to
        // about 100 ms.
        if (::poll (&p, 1, 100) <= 0)
            continue;
        std::uint8_t byte = 0;
        if (::recv (fd, &byte, 1, 0) == 1)
            reader.feed (&byte, 1, [&got] (std::vector<std::uint8_t> const& f) { got = f; });
    }

    return got;
}

// Two sockets are two devices, each listed by its own name, each input hearing only its own
// peer and each output reaching only its own; one peer going leaves the other working.
TEST (SocketMidiBackend, two_peers_are_two_devices)
{
    Raw_Server synth, surface;
    std::unique_ptr<kel_platform::SocketMidiBackend> app;
    // One backend takes both paths. The second connection can wait in its server's queue while the
    // first is being accepted and named.
    std::thread connecting ([&] {
        app = std::make_unique<kel_platform::SocketMidiBackend> (
            juce::StringArray { synth.file.getFullPathName(), surface.file.getFullPathName() });
    });
    synth.accept_and_name ("Reruzov");
    surface.accept_and_name ("Control Surface");
    connecting.join();
    ASSERT_TRUE (app->is_connected()) << app->get_unavailable_reason();

    // Copies of the lists, kept on purpose past the point where the surface goes away: its old id
    // is tried again at the end.
    auto const inputs = app->list_inputs();
    auto const outputs = app->list_outputs();
    ASSERT_EQ (inputs.size(), 2);
    ASSERT_EQ (outputs.size(), 2);
    EXPECT_EQ (inputs[0].name, "Reruzov");
    EXPECT_EQ (inputs[1].name, "Control Surface");
    EXPECT_EQ (outputs[0].name, "Reruzov");
    EXPECT_EQ (outputs[1].name, "Control Surface");
    EXPECT_NE (inputs[0].id, inputs[1].id);

    // The sink is declared before the input that delivers into it, so the input is destroyed
    // first. It holds a mutex and cannot be moved, which is why the array below is filled in
    // place.
    struct Peer { Raw_Server& server; Recording_Sink sink; std::unique_ptr<kel_platform::MidiBackend::Input> in;
                  std::unique_ptr<kel_platform::MidiBackend::Output> out; Bytes cc; };
    // The two messages differ in channel, controller and value, so one that reached the wrong peer
    // would be recognised.
    Peer peers[2] { { synth, {}, nullptr, nullptr, { 0xB0, 71, 5 } }, { surface, {}, nullptr, nullptr, { 0xB3, 20, 99 } } };

    for (int i = 0; i < 2; ++i)
    {
        peers[i].in = app->open_input (inputs[i].id, peers[i].sink);
        peers[i].out = app->open_output (outputs[i].id);
        ASSERT_NE (peers[i].in, nullptr);
        ASSERT_NE (peers[i].out, nullptr);
        peers[i].in->start();
    }

    for (auto& p : peers)
    {
        SCOPED_TRACE (p.cc[0]);
        // Twice: the first message's delivery has ended by the time the second one arrives.
        ASSERT_TRUE (write_raw (p.server.client, frame (p.cc) + frame (p.cc)));
        ASSERT_TRUE (p.sink.wait_for (2));
        p.out->send (EmulatedDevice::to_message (p.cc));
        EXPECT_EQ (read_frame (p.server.client), p.cc) << "the output reaches its own peer";
    }

    // Checked after both peers have sent, so that a message leaking from the second to the first
    // would be seen as well.
    for (auto& p : peers)
        EXPECT_EQ (p.sink.got(), (std::vector<Bytes> { p.cc, p.cc })) << "each input hears only its own peer";
    // The synth's own message was read in the loop above, so any further frame here would be one
    // meant for the surface. The short limit is spent in full when the test passes.
    EXPECT_EQ (read_frame (synth.client, 300), Bytes {}) << "the synth's peer got only its own message";

    ::close (surface.client);
    // Keeps the destructor from closing the same descriptor again.
    surface.client = -1;
    auto const end = juce::Time::getMillisecondCounter() + 5000;
    while (app->list_inputs().size() != 1 && juce::Time::getMillisecondCounter() < end)
        std::this_thread::yield();
    ASSERT_EQ (app->list_inputs().size(), 1) << "the surface's peer is gone";
    EXPECT_EQ (app->list_inputs()[0].name, "Reruzov");
    // With one of two peers gone the backend no longer counts as connected, yet it gives no reason
    // for being unavailable, because the other still works.
    EXPECT_FALSE (app->is_connected());
    EXPECT_EQ (app->get_unavailable_reason(), juce::String()) << "the synth's peer is still there";
    // The id of the lost device gives null and does not fall back to the device that is left.
    EXPECT_EQ (app->open_input (inputs[1].id, peers[1].sink), nullptr);

    // Two earlier messages are still in the sink and would satisfy the wait at once.
    peers[0].sink.clear();
    ASSERT_TRUE (write_raw (synth.client, frame (peers[0].cc)));
    ASSERT_TRUE (peers[0].sink.wait_for (1));
    EXPECT_EQ (peers[0].sink.got(), std::vector<Bytes> { peers[0].cc });
}

// Without a peer the backend is unavailable at once and says why; nothing waits for it.
TEST (SocketMidiBackend, without_a_peer_lists_nothing)
{
    // The path is only a free name with no socket behind it, so connecting fails inside the
    // constructor.
    kel_platform::SocketMidiBackend app (socket_file().getFullPathName());
    EXPECT_FALSE (app.is_connected());
    EXPECT_TRUE (app.list_inputs().isEmpty());
    EXPECT_TRUE (app.get_unavailable_reason().contains ("cannot connect"));
}

} // namespace
