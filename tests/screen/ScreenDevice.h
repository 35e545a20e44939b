#pragma once

// The emulated device of a screen test: a Reruzov or Reruzov Zezozi on a loopback backend in the
// test's process, reached by the application through the bridge on a UNIX socket of its own
// (support/device/SocketBridge.h, the application's SocketMidiBackend). Beside it, when asked
// for, a controller: a second device on a socket of its own that sends what the test tells it to
// and records what the application sends it.
//
// Threads: made and ended on the test's thread; the device and the bridges run threads of their own.

#include "screen/ScreenSession.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/SocketBridge.h"

#include <condition_variable>

namespace kf_screen
{

// A hardware controller on the application's MIDI (Options::control_surface).
//
// Threads: send and the readers from any thread; the record is filled on the sending thread of
// the application's side (the bridge's), under m_lock.
class Control_Surface
{
public:
    static constexpr char const* port_name = "KF Controller";

    explicit Control_Surface (kel_platform::LoopbackMidiBackend& backend);
    ~Control_Surface();

    // Sends these bytes (one whole message) to the application, as the controller's knob does.
    void send (kf_test::EmulatedDevice::Bytes const& bytes);
    // Every message the application sent the controller, in order.
    std::vector<kf_test::EmulatedDevice::Bytes> received();
    juce::String environment_path() const { return bridge.socket_file().getFullPathName(); }

private:
    kel_platform::LoopbackMidiBackend::Loopback_Device& m_port;
    std::mutex m_lock;   // guards m_received
    std::vector<kf_test::EmulatedDevice::Bytes> m_received;

public:
    kf_test::Socket_Bridge bridge;   // declared last: the application connects once the rest exists
};

struct Device_Rig
{
    Device_Rig (Device_Model model, bool control_surface);

    // The application's environment line that makes it connect to the device and the controller.
    juce::String environment() const;

    // Members end in the reverse order: the controller, the bridge, then the device, then the backend.
    kel_platform::LoopbackMidiBackend backend;
    kf_test::EmulatedDevice device;
    kf_test::Socket_Bridge bridge;
    std::unique_ptr<Control_Surface> surface;
};

} // namespace kf_screen
