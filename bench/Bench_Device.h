#pragma once

#include "kel_midi/MIDIPort.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "platform/LoopbackMidiBackend.h"
#include "support/EmulatedDevice.h"
#include "support/MessagePump.h"

#include <memory>

namespace kf_bench
{

// The tests' emulated Reruzov on the hub's loopback backend, appearing after start-up as the
// tests' device does: the synth port looks again, connects, and the device answers the start-up.
inline std::unique_ptr<kf_test::EmulatedDevice> attach_emulated_device (kel_midi::MIDIProcessor& hub)
{
    auto& loopback = *dynamic_cast<kel_platform::LoopbackMidiBackend*> (hub.get_platform()->midi.get());
    auto device = std::make_unique<kf_test::EmulatedDevice> (loopback, kf_test::EmulatedDevice::Mode::reruzov);

    auto& port = *hub.get_port (0);
    auto const name = kf_test::EmulatedDevice::port_name (kf_test::EmulatedDevice::Mode::reruzov);
    port.match_names = { name };
    kel_midi::MIDIPort::Scan_Options rescan;
    rescan.force = true;
    port.scan_devices (rescan);
    port.open_in (name, false);
    port.open_out (name, false);
    kf_test::pump_until ([&port] { return port.status.load() == kel_midi::MIDIPort::CONNECTED; }, 10000);
    auto* layer = dynamic_cast<kel_kf::Reruzov::Sysex_Processor*> (hub.get_sysex_processor());
    kf_test::pump_until ([layer] { return layer != nullptr && layer->is_startup_done(); }, 20000);
    loopback.flush();
    kf_test::pump_pending();
    return device;
}

} // namespace kf_bench
