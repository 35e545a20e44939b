/*
 * Carries MIDI over UNIX sockets, with one Connection per socket path that owns the descriptor and
 * the reading thread. Construction connects and waits for the peer's name; only then does the
 * thread start, cut the byte stream into frames, check them and hand them to the started sinks.
 * Opened inputs and outputs are thin handles that refer to their Connection, so they must be gone
 * before the backend is. A lost peer keeps its place in the list with its flag cleared, so the ids
 * of the others stay the same.
 */
#include "platform/SocketMidiBackend.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kel_platform
{

namespace
{
    juce::String const input_prefix = "socket-in-";
    juce::String const output_prefix = "socket-out-";
}

// Held by shared pointer, so a call already posted to the message thread can still read it after
// the backend is destroyed.
struct SocketMidiBackend::Callback_Box
{
    std::mutex lock;   // guards callback
    std::function<void()> callback;
};

// One peer on one socket: its port's name, its reading thread and the inputs started on it.
class SocketMidiBackend::Connection
{
public:
    Connection (juce::String const& socket_path, int index, std::shared_ptr<Callback_Box> callback);
    ~Connection();

    bool connected() const { return m_connected; }
    juce::String const& name() const { return m_name; }
    juce::String const& failure() const { return m_failure; }
    // The id is the prefix and the socket's position in the list: the second path gives
    // "socket-in-1" and "socket-out-1".
    juce::String input_id() const { return input_prefix + juce::String (m_index); }
    juce::String output_id() const { return output_prefix + juce::String (m_index); }

    void send (juce::MidiMessage const& message);
    void start_sink (Input_Sink* sink);
    void stop_sink (Input_Sink* sink);

private:
    bool connect_to (juce::String const& socket_path);
    bool read_name (int timeout_ms);
    void read_loop();
    void deliver (std::vector<std::uint8_t> const& frame);
    void disconnect (juce::String const& why);

    int const m_index;
    std::shared_ptr<Callback_Box> const m_callback;
    int m_fd = -1;                              // set before the thread starts, closed after it ends
    juce::String m_name;                        // set before the thread starts
    Midi_Frame_Reader m_reader;                 // reading thread only (the constructor before it)
    // Cleared by the reading thread when the stream ends; other threads read it to list, open and
    // send.
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_stopping { false };
    juce::String m_failure;                     // set before the thread starts

    std::mutex m_sink_lock;                     // guards m_sinks; held while a message is delivered
    std::vector<Input_Sink*> m_sinks;

    std::mutex m_send_lock;                     // serialises sends; held while a frame is written

    std::thread m_thread;                       // declared last: started when the rest exists
};

// Opening delivers nothing until start() adds the sink to the connection. It owns neither the
// connection nor the sink, and both must outlive it, since its destructor still calls stop() on
// them.
class SocketMidiBackend::Socket_Input : public MidiBackend::Input
{
public:
    Socket_Input (Connection& connection, Input_Sink& sink) : m_connection (connection), m_sink (sink) {}
    ~Socket_Input() override { stop(); }

    Device device() const override { return { m_connection.name(), m_connection.input_id() }; }
    void start() override { m_connection.start_sink (&m_sink); }
    void stop() override { m_connection.stop_sink (&m_sink); }

private:
    Connection& m_connection;
    Input_Sink& m_sink;
};

// Stays usable as an object after its peer has gone: the connection then drops what is sent.
class SocketMidiBackend::Socket_Output : public MidiBackend::Output
{
public:
    explicit Socket_Output (Connection& connection) : m_connection (connection) {}

    Device device() const override { return { m_connection.name(), m_connection.output_id() }; }
    void send (juce::MidiMessage const& message) override { m_connection.send (message); }

private:
    Connection& m_connection;
};

std::unique_ptr<MidiBackend> SocketMidiBackend::from_environment()
{
    // Empty parts are dropped, so "/a::/b" gives two paths and ":" gives none.
    juce::StringArray paths;
    paths.addTokens (juce::SystemStats::getEnvironmentVariable ("KF_MIDI_SOCKET", {}), ":", {});
    paths.removeEmptyStrings();

    if (paths.isEmpty())
        return nullptr;

    // One relative path turns down the whole list, not just that entry.
    for (auto const& path : paths)
        if (! juce::File::isAbsolutePath (path))
            return nullptr;

    return std::make_unique<SocketMidiBackend> (paths);
}

SocketMidiBackend::SocketMidiBackend (juce::StringArray const& socket_paths)
    : m_callback (std::make_shared<Callback_Box>())
{
    // Sockets are connected one after another, and each may wait connect_timeout_ms for its name:
    // three silent peers hold the caller for about 15 s. A failed one is kept too, so that
    // position and id agree.
    for (int i = 0; i < socket_paths.size(); ++i)
        m_connections.push_back (std::make_unique<Connection> (socket_paths[i], i, m_callback));
}

// Each connection's thread ends within one poll.
SocketMidiBackend::~SocketMidiBackend() = default;

SocketMidiBackend::Connection::Connection (juce::String const& socket_path, int index,
                                           std::shared_ptr<Callback_Box> callback)
    : m_index (index), m_callback (std::move (callback))
{
    if (connect_to (socket_path) && read_name (connect_timeout_ms))
    {
        // Set before the thread starts: if the peer leaves at once, the thread's own false must
        // come last, or the connection would look alive for good.
        m_connected = true;
        m_thread = std::thread ([this] { read_loop(); });
    }
    else
    {
        juce::Logger::writeToLog ("MIDI socket " + socket_path + ": " + m_failure);
    }
}

SocketMidiBackend::Connection::~Connection()
{
    // Flag, join, close, in that order: the descriptor must stay open while the thread can still
    // poll or read it. The join also waits for a delivery in progress, so a sink that blocks holds
    // this up.
    m_stopping = true;

    // The thread sees the flag within one poll.
    if (m_thread.joinable())
        m_thread.join();

    if (m_fd >= 0)
        ::close (m_fd);
}

bool SocketMidiBackend::Connection::connect_to (juce::String const& socket_path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto const path = socket_path.toStdString();

    // A path of exactly the array's size is refused as well, because one byte must stay zero to
    // end it; the zeroed address supplies that byte.
    if (path.size() >= sizeof (address.sun_path))
    {
        m_failure = "the socket's path is too long";
        return false;
    }

    std::copy (path.begin(), path.end(), address.sun_path);
    // Non-blocking, so that reads and writes return at once and the waiting is done in poll with a
    // time limit.
    m_fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (m_fd < 0 || ::connect (m_fd, reinterpret_cast<sockaddr const*> (&address), sizeof (address)) != 0)
    {
        m_failure = "cannot connect (" + juce::String (std::strerror (errno)) + ")";
        return false;
    }

    return true;
}

// Feeds the reader until the first frame is complete or the time is up. A refused name also ends
// the loop, but leaves m_name empty, and that makes the result false with m_failure already set.
bool SocketMidiBackend::Connection::read_name (int timeout_ms)
{
    // One deadline for the whole name, so a peer that trickles bytes cannot extend it.
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    bool named = false;

    while (! named)
    {
        auto const now = juce::Time::getMillisecondCounter();

        if (now >= end)
        {
            m_failure = "the peer never named its port";
            return false;
        }

        // The poll's result is not needed: after a timeout or an interruption the read below finds
        // nothing and the loop checks the deadline again.
        pollfd p { m_fd, POLLIN, 0 };
        ::poll (&p, 1, (int) (end - now));
        std::uint8_t byte = 0;
        // One byte at a time: what follows the name stays in the socket for the reading thread.
        auto const got = ::recv (m_fd, &byte, 1, 0);

        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            m_failure = "the peer closed the connection";
            return false;
        }

        if (got < 0)
            continue;

        // The frame completes on its last byte, so a three-byte name takes seven reads, four of
        // them for the length. The reader's buffer is then empty, and the reading thread starts on
        // a frame boundary.
        auto const fed = m_reader.feed (&byte, 1, [this, &named] (std::vector<std::uint8_t> const& frame) {
            auto const checked = midi_frames::check_name (frame.data(), frame.size());
            if (checked.wasOk())
                m_name = juce::String::fromUTF8 (reinterpret_cast<char const*> (frame.data()), (int) frame.size());
            else
                m_failure = "refused " + checked.getErrorMessage();
            named = true;
        });

        if (! fed)
        {
            m_failure = "refused " + m_reader.fault();
            return false;
        }
    }

    return m_name.isNotEmpty();
}

void SocketMidiBackend::Connection::read_loop()
{
    std::uint8_t bytes[4096];

    while (! m_stopping)
    {
        pollfd p { m_fd, POLLIN, 0 };

        // A timeout is the usual case here; it leads back to the check of m_stopping.
        if (::poll (&p, 1, read_poll_ms) <= 0)
            continue;

        // A read may end in the middle of a frame or hold several; the reader keeps the unfinished
        // rest for the next round.
        auto const got = ::recv (m_fd, bytes, sizeof (bytes), 0);

        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;

        if (got <= 0)
            return disconnect ("the peer closed the connection");

        if (! m_reader.feed (bytes, (size_t) got, [this] (std::vector<std::uint8_t> const& frame) { deliver (frame); }))
            return disconnect ("refused " + m_reader.fault() + "; the stream cannot be read on");
    }
}

void SocketMidiBackend::Connection::deliver (std::vector<std::uint8_t> const& frame)
{
    auto const checked = midi_frames::check_message (frame.data(), frame.size());

    // The length was sound, so the next frame can still be found: only this message is dropped and
    // the connection goes on.
    if (checked.failed())
    {
        juce::Logger::writeToLog ("MIDI socket: refused " + checked.getErrorMessage());
        return;
    }

    // Stamped on arrival, in seconds: 2500 ms becomes 2.5.
    juce::MidiMessage const message (frame.data(), (int) frame.size(), juce::Time::getMillisecondCounterHiRes() * 0.001);
    // Held across the calls, so that once stop_sink returns its sink is not called again. A sink
    // must therefore not start or stop an input of this connection from handle_incoming: the mutex
    // is not recursive.
    std::lock_guard<std::mutex> lock (m_sink_lock);

    for (auto* sink : m_sinks)
        sink->handle_incoming (message);
}

void SocketMidiBackend::Connection::send (juce::MidiMessage const& message)
{
    if (! m_connected)
        return;

    auto const* data = message.getRawData();
    // Built before the lock is taken, which then covers only the writing.
    auto const frame = midi_frames::frame_of (data, (size_t) message.getRawDataSize());
    std::lock_guard<std::mutex> lock (m_send_lock);

    if (! midi_frames::write_frame (m_fd, frame, send_timeout_ms))
    {
        juce::Logger::writeToLog ("MIDI socket: a message could not be sent");
        // A frame cut halfway leaves the stream unreadable: the connection ends.
        ::shutdown (m_fd, SHUT_RDWR);
    }
}

// Runs on the reading thread as its last step. The descriptor stays open until the destructor, so
// a send that has already passed its check cannot reach a reused number.
void SocketMidiBackend::Connection::disconnect (juce::String const& why)
{
    juce::Logger::writeToLog ("MIDI socket: " + why);
    // Cleared before the call is posted, so a callback that lists the devices no longer finds this
    // peer.
    m_connected = false;

    auto box = m_callback;
    juce::MessageManager::callAsync ([box] {
        std::function<void()> callback;
        {
            // Read when the call runs, not when it is posted, so a callback replaced or emptied
            // meanwhile counts. The copy lets it run without the lock, and it may then set a new
            // callback itself.
            std::lock_guard<std::mutex> lock (box->lock);
            callback = box->callback;
        }
        if (callback)
            callback();
    });
}

void SocketMidiBackend::Connection::start_sink (Input_Sink* sink)
{
    std::lock_guard<std::mutex> lock (m_sink_lock);

    // Starting twice adds the sink once, so a message is not delivered to it twice.
    if (std::find (m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back (sink);
}

void SocketMidiBackend::Connection::stop_sink (Input_Sink* sink)
{
    std::lock_guard<std::mutex> lock (m_sink_lock);
    m_sinks.erase (std::remove (m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

bool SocketMidiBackend::is_connected() const
{
    // all_of is true for an empty list, hence the separate check.
    return ! m_connections.empty()
        && std::all_of (m_connections.begin(), m_connections.end(), [] (auto const& c) { return c->connected(); });
}

// Usable while any peer is connected; else every socket's failure, in order.
juce::String SocketMidiBackend::get_unavailable_reason() const
{
    juce::StringArray failures;

    for (auto const& c : m_connections)
    {
        if (c->connected())
            return {};
        failures.add (c->failure());
    }

    return "the MIDI socket is not connected: " + failures.joinIntoString ("; ");
}

juce::Array<MidiBackend::Device> SocketMidiBackend::list_inputs()
{
    juce::Array<Device> devices;

    for (auto const& c : m_connections)
        if (c->connected())
            devices.add ({ c->name(), c->input_id() });

    return devices;
}

juce::Array<MidiBackend::Device> SocketMidiBackend::list_outputs()
{
    juce::Array<Device> devices;

    for (auto const& c : m_connections)
        if (c->connected())
            devices.add ({ c->name(), c->output_id() });

    return devices;
}

// Accepts the exact prefix followed by digits only: with two sockets "socket-in-1" finds the
// second, while "socket-in-2" and "socket-in-x" give null.
SocketMidiBackend::Connection* SocketMidiBackend::connection_of (juce::String const& id, juce::String const& prefix) const
{
    if (! id.startsWith (prefix) || ! id.substring (prefix.length()).containsOnly ("0123456789"))
        return nullptr;

    auto const index = id.substring (prefix.length()).getIntValue();

    // The bare prefix passes the digit test and would read as 0, the first socket, so its length
    // is checked here.
    if (id.length() == prefix.length() || index >= (int) m_connections.size() || ! m_connections[(size_t) index]->connected())
        return nullptr;

    return m_connections[(size_t) index].get();
}

std::unique_ptr<MidiBackend::Input> SocketMidiBackend::open_input (juce::String const& id, Input_Sink& sink)
{
    auto* c = connection_of (id, input_prefix);
    return c != nullptr ? std::make_unique<Socket_Input> (*c, sink) : nullptr;
}

std::unique_ptr<MidiBackend::Output> SocketMidiBackend::open_output (juce::String const& id)
{
    auto* c = connection_of (id, output_prefix);
    return c != nullptr ? std::make_unique<Socket_Output> (*c) : nullptr;
}

void SocketMidiBackend::set_devices_changed_callback (std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock (m_callback->lock);
    m_callback->callback = std::move (callback);
}

} // namespace kel_platform
