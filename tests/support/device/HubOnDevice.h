#pragma once

#include "kel_midi/MIDIPort.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/LoopbackMidiBackend.h"
#include "support/device/EmulatedDevice.h"

#include <gtest/gtest.h>

namespace kf_test
{

// Waits until the device has answered everything and every message is delivered.
inline void settle (EmulatedDevice& device, kel_platform::LoopbackMidiBackend& backend)
{
    ASSERT_TRUE (kel_midi::MIDIPort::wait_for_paced_output());
    ASSERT_TRUE (device.wait_idle());
    ASSERT_TRUE (backend.flush());
}

// Opens the hub's synth port on the emulated device and lets the handshake make the hub live;
// the device's record of what it received starts empty afterwards.
inline void connect_synth_port (kel_midi::MIDIProcessor& hub, EmulatedDevice& device,
                                kel_platform::LoopbackMidiBackend& backend)
{
    auto& synth = *hub.get_port (0);
    synth.match_names = { "Reruzov" };
    ASSERT_TRUE (synth.open_in ("Reruzov", false));
    ASSERT_TRUE (synth.open_out ("Reruzov", false));
    settle (device, backend);
    ASSERT_EQ (synth.status.load(), kel_midi::MIDIPort::CONNECTED);
    hub.startup_complete = true;
    device.clear_received();
}

} // namespace kf_test
