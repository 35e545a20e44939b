#pragma once

// The emulated device of a screen test: a Reruzov or Reruzov Zezozi on a loopback backend in the
// test's process, reached by the application through the bridge on a UNIX socket of its own
// (support/device/SocketBridge.h, the application's SocketMidiBackend).
//
// Threads: made and ended on the test's thread; the device and the bridge run threads of their own.

#include "screen/ScreenSession.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/SocketBridge.h"

namespace kf_screen
{

struct Device_Rig
{
    explicit Device_Rig (Device_Model model);

    // Members end in the reverse order: the bridge, then the device, then the backend.
    kel_platform::LoopbackMidiBackend backend;
    kf_test::EmulatedDevice device;
    kf_test::Socket_Bridge bridge;
};

} // namespace kf_screen
