#pragma once

#include "platform/MidiBackend.h"
#include "platform/SocketMidiFrames.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kel_platform
{

// The devices on the other end of UNIX sockets, for the screen tests: the harness runs emulated
// devices in its own process and names their sockets in KF_MIDI_SOCKET (absolute paths, separated
// by ':'); nothing else sets it. Each peer names its port in its first frame; after that every
// frame both ways is one MIDI message (SocketMidiFrames.h). The backend lists one input and one
// output of each connected peer's name, in the order of the sockets; it has no virtual ports. A
// frame that is not one whole message is refused with a line in the log; a broken stream ends
// that peer's connection and leaves the others.
//
// Threads:
//  - Each connection's reading thread delivers each message to its started inputs, as a MIDI
//    input thread does. It waits on its socket in bounded polls and sees the end within read_poll_ms.
//  - Sends come from any thread; each waits at most send_timeout_ms for room in the socket.
//  - The devices-changed callback is posted to the message thread when a connection ends.
//  - Listing and opening are safe from any thread.
class SocketMidiBackend : public MidiBackend
{
public:
    static constexpr int connect_timeout_ms = 5000;   // for the port's name after connecting
    static constexpr int read_poll_ms = 100;
    static constexpr int send_timeout_ms = 2000;

    // The backend the environment asks for (KF_MIDI_SOCKET names absolute paths), or null.
    static std::unique_ptr<MidiBackend> from_environment();

    explicit SocketMidiBackend (juce::StringArray const& socket_paths);
    explicit SocketMidiBackend (juce::String const& socket_path) : SocketMidiBackend (juce::StringArray { socket_path }) {}
    ~SocketMidiBackend() override;

    // Whether every socket's peer is connected.
    bool is_connected() const;
    juce::String get_unavailable_reason() const override;

    juce::Array<Device> list_inputs() override;
    juce::Array<Device> list_outputs() override;

    std::unique_ptr<Input> open_input (juce::String const& id, Input_Sink& sink) override;
    std::unique_ptr<Output> open_output (juce::String const& id) override;

    std::unique_ptr<Input> create_virtual_input (juce::String const&, Input_Sink&) override { return nullptr; }
    std::unique_ptr<Output> create_virtual_output (juce::String const&) override { return nullptr; }

    void set_devices_changed_callback (std::function<void()> callback) override;

private:
    class Connection;
    class Socket_Input;
    class Socket_Output;
    struct Callback_Box;

    // The connected peer an endpoint id names, or null.
    Connection* connection_of (juce::String const& id, juce::String const& prefix) const;

    std::shared_ptr<Callback_Box> m_callback;              // has its own lock; shared with posted calls
    std::vector<std::unique_ptr<Connection>> m_connections;   // made in the constructor, fixed after
};

} // namespace kel_platform
