/*
 * Carries MIDI between a UNIX socket and a loopback device, for one client at a time. The bridge's
 * thread accepts a client, sends it the port name and passes its checked frames to the device.
 * Replies come the other way through handle_incoming on another thread; the two share m_client_fd,
 * which is -1 while no client is being served.
 */
#include "support/device/SocketBridge.h"

#include <cerrno>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kf_test
{

Socket_Bridge::Socket_Bridge (kel_platform::LoopbackMidiBackend& backend,
                              kel_platform::LoopbackMidiBackend::Loopback_Device& device, juce::File socket_file)
    : m_name (device.name()), m_socket_file (std::move (socket_file))
{
    m_input = backend.open_input (device.input_id(), *this);
    m_output = backend.open_output (device.output_id());

    if (m_input != nullptr)
        m_input->start();

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto const path = m_socket_file.getFullPathName().toStdString();

    // The path must leave room for a closing zero, which the zero-filled address supplies: with a
    // 108-byte sun_path, 107 characters fit and 108 do not. On this return m_listen_fd stays -1,
    // so listening() is false.
    if (path.size() >= sizeof (address.sun_path) || m_output == nullptr)
        return;

    std::copy (path.begin(), path.end(), address.sun_path);
    // bind fails on a path that already exists, such as a socket file left by an earlier run.
    m_socket_file.deleteFile();
    auto const fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (fd < 0 || ::bind (fd, reinterpret_cast<sockaddr const*> (&address), sizeof (address)) != 0 || ::listen (fd, 2) != 0)
    {
        if (fd >= 0)
            ::close (fd);
        return;
    }

    m_listen_fd = fd;
    // Started after m_listen_fd is set, because run() polls that descriptor without a lock.
    m_thread = std::thread ([this] { run(); });
}

Socket_Bridge::~Socket_Bridge()
{
    m_stopping = true;

    if (m_thread.joinable())
        m_thread.join();   // within poll_ms: the thread waits in nothing longer

    if (m_input != nullptr)
        m_input->stop();   // no reply is written from here on

    if (m_listen_fd >= 0)
        ::close (m_listen_fd);

    m_socket_file.deleteFile();
}

void Socket_Bridge::run()
{
    while (! m_stopping)
    {
        pollfd p { m_listen_fd, POLLIN, 0 };

        if (::poll (&p, 1, poll_ms) <= 0)
            continue;

        auto const fd = ::accept4 (m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

        if (fd < 0)
            continue;

        auto const name = m_name.toStdString();
        auto const hello = kel_platform::midi_frames::frame_of (reinterpret_cast<std::uint8_t const*> (name.data()), name.size());

        // The name goes out before serve() publishes the descriptor, so no device reply can
        // precede it on the stream.
        if (kel_platform::midi_frames::write_frame (fd, hello, send_timeout_ms))
        {
            ++m_connections;
            serve (fd);
        }

        std::lock_guard<std::mutex> lock (m_client_lock);
        // Cleared under the lock before the close, so a reply can't be written to a closed
        // descriptor or to one whose number has been reused.
        m_client_fd = -1;
        ::close (fd);
    }
}

void Socket_Bridge::serve (int fd)
{
    {
        std::lock_guard<std::mutex> lock (m_client_lock);
        m_client_fd = fd;
    }

    // Lives as long as the connection: a frame may arrive split over several reads, and a new
    // client starts with an empty reader.
    kel_platform::Midi_Frame_Reader reader;
    std::uint8_t bytes[4096];

    while (! m_stopping)
    {
        pollfd p { fd, POLLIN, 0 };

        if (::poll (&p, 1, poll_ms) <= 0)
            continue;

        auto const got = ::recv (fd, bytes, sizeof (bytes), 0);

        // The socket doesn't block, so these errors mean only that nothing could be read this
        // time; the connection goes on.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;

        if (got <= 0)
            return;   // the application went

        auto const fed = reader.feed (bytes, (size_t) got, [this] (std::vector<std::uint8_t> const& frame) {
            auto const checked = kel_platform::midi_frames::check_message (frame.data(), frame.size());

            // A refused message is dropped alone and later frames still pass, whereas a fault in
            // the framing, below, ends the connection.
            if (checked.failed())
            {
                ++m_refused;
                std::cerr << "MIDI bridge: refused " << checked.getErrorMessage() << std::endl;
                return;
            }

            m_output->send (juce::MidiMessage (frame.data(), (int) frame.size()));
        });

        if (! fed)
        {
            ++m_refused;
            std::cerr << "MIDI bridge: refused " << reader.fault() << "; the connection ends" << std::endl;
            return;
        }
    }
}

void Socket_Bridge::handle_incoming (juce::MidiMessage const& message)
{
    auto const frame = kel_platform::midi_frames::frame_of (message.getRawData(), (size_t) message.getRawDataSize());
    // Held through the write, so run() can't close the descriptor midway; a slow client can
    // therefore delay that close by up to send_timeout_ms. Without a client the reply is dropped.
    std::lock_guard<std::mutex> lock (m_client_lock);

    if (m_client_fd >= 0 && ! kel_platform::midi_frames::write_frame (m_client_fd, frame, send_timeout_ms))
        std::cerr << "MIDI bridge: a reply could not be written" << std::endl;
}

} // namespace kf_test
