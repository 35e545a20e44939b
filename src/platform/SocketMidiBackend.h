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

// One device on the other end of a UNIX socket, for the screen tests: the harness runs an
// emulated device in its own process and names its socket in KF_MIDI_SOCKET; nothing else sets
// it. The peer names the port in its first frame; after that every frame both ways is one MIDI
// message (SocketMidiFrames.h). The backend lists one input and one output of that name while
// the connection lasts; it has no virtual ports. A frame that is not one whole message is
// refused with a line in the log; a broken stream ends the connection.
//
// Threads:
//  - The reading thread delivers each message to the started inputs, as a MIDI input thread does.
//    It waits on the socket in bounded polls and sees the end within read_poll_ms.
//  - Sends come from any thread; each waits at most send_timeout_ms for room in the socket.
//  - The devices-changed callback is posted to the message thread when the connection ends.
//  - Listing and opening are safe from any thread.
class SocketMidiBackend : public MidiBackend
{
public:
    static constexpr int connect_timeout_ms = 5000;   // for the port's name after connecting
    static constexpr int read_poll_ms = 100;
    static constexpr int send_timeout_ms = 2000;

    // The backend the environment asks for (KF_MIDI_SOCKET names an absolute path), or null.
    static std::unique_ptr<MidiBackend> from_environment();

    explicit SocketMidiBackend (juce::String const& socket_path);
    ~SocketMidiBackend() override;

    bool is_connected() const { return m_connected; }
    juce::String get_unavailable_reason() const override;

    juce::Array<Device> list_inputs() override;
    juce::Array<Device> list_outputs() override;

    std::unique_ptr<Input> open_input (juce::String const& id, Input_Sink& sink) override;
    std::unique_ptr<Output> open_output (juce::String const& id) override;

    std::unique_ptr<Input> create_virtual_input (juce::String const&, Input_Sink&) override { return nullptr; }
    std::unique_ptr<Output> create_virtual_output (juce::String const&) override { return nullptr; }

    void set_devices_changed_callback (std::function<void()> callback) override;

private:
    class Socket_Input;
    class Socket_Output;
    struct Callback_Box;

    bool connect_to (juce::String const& socket_path);
    bool read_name (int timeout_ms);
    void read_loop();
    void deliver (std::vector<std::uint8_t> const& frame);
    void send (juce::MidiMessage const& message);
    void disconnect (juce::String const& why);
    void start_sink (Input_Sink* sink);
    void stop_sink (Input_Sink* sink);

    int m_fd = -1;                              // set before the thread starts, closed after it ends
    juce::String m_name;                        // set before the thread starts
    Midi_Frame_Reader m_reader;                 // reading thread only (the constructor before it)
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_stopping { false };
    juce::String m_failure;                     // set before the thread starts

    std::mutex m_sink_lock;                     // guards m_sinks; held while a message is delivered
    std::vector<Input_Sink*> m_sinks;

    std::mutex m_send_lock;                     // serialises sends; held while a frame is written

    std::shared_ptr<Callback_Box> m_callback;   // has its own lock; shared with posted calls

    std::thread m_thread;                       // declared last: started when the rest exists
};

} // namespace kel_platform
