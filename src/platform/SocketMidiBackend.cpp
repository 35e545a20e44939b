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
    juce::String const input_id = "socket-in";
    juce::String const output_id = "socket-out";
}

struct SocketMidiBackend::Callback_Box
{
    std::mutex lock;   // guards callback
    std::function<void()> callback;
};

class SocketMidiBackend::Socket_Input : public MidiBackend::Input
{
public:
    Socket_Input (SocketMidiBackend& backend, Input_Sink& sink) : m_backend (backend), m_sink (sink) {}
    ~Socket_Input() override { stop(); }

    Device device() const override { return { m_backend.m_name, input_id }; }
    void start() override { m_backend.start_sink (&m_sink); }
    void stop() override { m_backend.stop_sink (&m_sink); }

private:
    SocketMidiBackend& m_backend;
    Input_Sink& m_sink;
};

class SocketMidiBackend::Socket_Output : public MidiBackend::Output
{
public:
    explicit Socket_Output (SocketMidiBackend& backend) : m_backend (backend) {}

    Device device() const override { return { m_backend.m_name, output_id }; }
    void send (juce::MidiMessage const& message) override { m_backend.send (message); }

private:
    SocketMidiBackend& m_backend;
};

std::unique_ptr<MidiBackend> SocketMidiBackend::from_environment()
{
    auto const path = juce::SystemStats::getEnvironmentVariable ("KF_MIDI_SOCKET", {});

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;

    return std::make_unique<SocketMidiBackend> (path);
}

SocketMidiBackend::SocketMidiBackend (juce::String const& socket_path)
    : m_callback (std::make_shared<Callback_Box>())
{
    if (connect_to (socket_path) && read_name (connect_timeout_ms))
    {
        m_connected = true;
        m_thread = std::thread ([this] { read_loop(); });
    }
    else
    {
        juce::Logger::writeToLog ("MIDI socket " + socket_path + ": " + m_failure);
    }
}

SocketMidiBackend::~SocketMidiBackend()
{
    m_stopping = true;

    // The thread sees the flag within one poll.
    if (m_thread.joinable())
        m_thread.join();

    if (m_fd >= 0)
        ::close (m_fd);
}

bool SocketMidiBackend::connect_to (juce::String const& socket_path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto const path = socket_path.toStdString();

    if (path.size() >= sizeof (address.sun_path))
    {
        m_failure = "the socket's path is too long";
        return false;
    }

    std::copy (path.begin(), path.end(), address.sun_path);
    m_fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (m_fd < 0 || ::connect (m_fd, reinterpret_cast<sockaddr const*> (&address), sizeof (address)) != 0)
    {
        m_failure = "cannot connect (" + juce::String (std::strerror (errno)) + ")";
        return false;
    }

    return true;
}

bool SocketMidiBackend::read_name (int timeout_ms)
{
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

void SocketMidiBackend::read_loop()
{
    std::uint8_t bytes[4096];

    while (! m_stopping)
    {
        pollfd p { m_fd, POLLIN, 0 };

        if (::poll (&p, 1, read_poll_ms) <= 0)
            continue;

        auto const got = ::recv (m_fd, bytes, sizeof (bytes), 0);

        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;

        if (got <= 0)
            return disconnect ("the peer closed the connection");

        if (! m_reader.feed (bytes, (size_t) got, [this] (std::vector<std::uint8_t> const& frame) { deliver (frame); }))
            return disconnect ("refused " + m_reader.fault() + "; the stream cannot be read on");
    }
}

void SocketMidiBackend::deliver (std::vector<std::uint8_t> const& frame)
{
    auto const checked = midi_frames::check_message (frame.data(), frame.size());

    if (checked.failed())
    {
        juce::Logger::writeToLog ("MIDI socket: refused " + checked.getErrorMessage());
        return;
    }

    juce::MidiMessage const message (frame.data(), (int) frame.size(), juce::Time::getMillisecondCounterHiRes() * 0.001);
    std::lock_guard<std::mutex> lock (m_sink_lock);

    for (auto* sink : m_sinks)
        sink->handle_incoming (message);
}

void SocketMidiBackend::send (juce::MidiMessage const& message)
{
    if (! m_connected)
        return;

    auto const* data = message.getRawData();
    auto const frame = midi_frames::frame_of (data, (size_t) message.getRawDataSize());
    std::lock_guard<std::mutex> lock (m_send_lock);

    if (! midi_frames::write_frame (m_fd, frame, send_timeout_ms))
    {
        juce::Logger::writeToLog ("MIDI socket: a message could not be sent");
        // A frame cut halfway leaves the stream unreadable: the connection ends.
        ::shutdown (m_fd, SHUT_RDWR);
    }
}

void SocketMidiBackend::disconnect (juce::String const& why)
{
    juce::Logger::writeToLog ("MIDI socket: " + why);
    m_connected = false;

    auto box = m_callback;
    juce::MessageManager::callAsync ([box] {
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lock (box->lock);
            callback = box->callback;
        }
        if (callback)
            callback();
    });
}

void SocketMidiBackend::start_sink (Input_Sink* sink)
{
    std::lock_guard<std::mutex> lock (m_sink_lock);

    if (std::find (m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back (sink);
}

void SocketMidiBackend::stop_sink (Input_Sink* sink)
{
    std::lock_guard<std::mutex> lock (m_sink_lock);
    m_sinks.erase (std::remove (m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

juce::String SocketMidiBackend::get_unavailable_reason() const
{
    return m_connected ? juce::String() : "the MIDI socket is not connected: " + m_failure;
}

juce::Array<MidiBackend::Device> SocketMidiBackend::list_inputs()
{
    return m_connected ? juce::Array<Device> { Device { m_name, input_id } } : juce::Array<Device>();
}

juce::Array<MidiBackend::Device> SocketMidiBackend::list_outputs()
{
    return m_connected ? juce::Array<Device> { Device { m_name, output_id } } : juce::Array<Device>();
}

std::unique_ptr<MidiBackend::Input> SocketMidiBackend::open_input (juce::String const& id, Input_Sink& sink)
{
    return m_connected && id == input_id ? std::make_unique<Socket_Input> (*this, sink) : nullptr;
}

std::unique_ptr<MidiBackend::Output> SocketMidiBackend::open_output (juce::String const& id)
{
    return m_connected && id == output_id ? std::make_unique<Socket_Output> (*this) : nullptr;
}

void SocketMidiBackend::set_devices_changed_callback (std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock (m_callback->lock);
    m_callback->callback = std::move (callback);
}

} // namespace kel_platform
