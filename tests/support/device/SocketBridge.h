#pragma once

#include "platform/LoopbackMidiBackend.h"
#include "platform/SocketMidiFrames.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace kf_test
{

// The test's end of the application's MIDI socket (kel_platform::SocketMidiBackend): it listens
// on a UNIX socket, names the device's port to each application that connects, hands every
// message the application sends to the device's port on the loopback backend and sends the
// device's replies back. One application at a time; after it goes (a restart) the next one
// connects. A frame from the application that is not one whole message is refused with a line
// on stderr; a broken stream ends that connection.
//
// Threads:
//  - The bridge's thread accepts, reads and hands on; every wait of it is a poll of at most
//    poll_ms, so it sees the end within that bound and the destructor's join is bounded.
//  - Replies are written on the backend's delivery thread, each waiting at most send_timeout_ms.
//  - The constructor and destructor run on the test's thread.
class Socket_Bridge : private kel_platform::MidiBackend::Input_Sink
{
public:
    static constexpr int poll_ms = 50;
    static constexpr int send_timeout_ms = 2000;

    // Opens the application's endpoints of the device on the backend; the device (and the
    // backend) outlive the bridge.
    Socket_Bridge (kel_platform::LoopbackMidiBackend& backend,
                   kel_platform::LoopbackMidiBackend::Loopback_Device& device, juce::File socket_file);
    ~Socket_Bridge() override;

    bool listening() const { return m_listen_fd >= 0; }
    juce::File const& socket_file() const { return m_socket_file; }
    // The application's environment line that makes it connect here.
    juce::String environment() const { return "KF_MIDI_SOCKET=" + m_socket_file.getFullPathName(); }
    // Connections accepted so far.
    int connections() const { return m_connections; }
    // Frames from the application refused so far.
    int refused() const { return m_refused; }

private:
    void run();
    void serve (int fd);
    void handle_incoming (juce::MidiMessage const& message) override;   // the device's replies

    juce::String const m_name;
    juce::File const m_socket_file;
    std::unique_ptr<kel_platform::MidiBackend::Input> m_input;     // the device's replies
    std::unique_ptr<kel_platform::MidiBackend::Output> m_output;   // to the device
    int m_listen_fd = -1;

    std::mutex m_client_lock;   // guards m_client_fd; held while a reply is written
    int m_client_fd = -1;

    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_connections { 0 };
    std::atomic<int> m_refused { 0 };
    std::thread m_thread;       // declared last: started when the rest exists
};

} // namespace kf_test
