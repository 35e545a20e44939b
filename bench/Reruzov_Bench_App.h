#pragma once

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/LoopbackMidiBackend.h"
#include "platform/Platform.h"
#include "support/device/EmulatedDevice.h"
#include "support/platform/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace kf_bench
{

// The Reruzov application as the user starts it, in a temporary HOME, with in-process MIDI
// devices and no device attached. Threads: the message thread (the benchmark's).
struct Reruzov_Bench_App
{
    // As the standalone, or as a plug-in (wrapper), which a host then runs.
    explicit Reruzov_Bench_App (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
    {
        home.getFile().createDirectory();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        auto platform = kel_platform::Platform::create_desktop();
        platform->midi = std::make_unique<kel_platform::LoopbackMidiBackend>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        processor = std::make_unique<kel_kf::Reruzov::AudioProcessor> (std::move (platform));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->init();
        controller = dynamic_cast<kel_audio_app::AudioApp_Base*> (processor->get_app());
    }

    ~Reruzov_Bench_App() { home.getFile().deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::TemporaryFile home;
    std::unique_ptr<kel_kf::Reruzov::AudioProcessor> processor;
    kel_audio_app::AudioApp_Base* controller = nullptr;
};

// The application with the tests' emulated Reruzov connected after start-up (as a musician plugs
// it in), its start-up fetch done and nothing received yet.
struct Reruzov_Device_Bench_App : Reruzov_Bench_App
{
    explicit Reruzov_Device_Bench_App (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
        : Reruzov_Bench_App (wrapper)
    {
        hub = dynamic_cast<kel_midi::MIDIProcessor*> (controller->get_midi_proc());
        loopback = dynamic_cast<kel_platform::LoopbackMidiBackend*> (hub->get_platform()->midi.get());
        device = std::make_unique<kf_test::EmulatedDevice> (*loopback, kf_test::EmulatedDevice::Mode::reruzov);

        // The device appears after start-up, as the tests' device does: the port looks again.
        auto& port = *hub->get_port (0);
        auto const name = kf_test::EmulatedDevice::port_name (kf_test::EmulatedDevice::Mode::reruzov);
        port.match_names = { name };
        kel_midi::MIDIPort::Scan_Options rescan;
        rescan.force = true;
        port.scan_devices (rescan);
        port.open_in (name, false);
        port.open_out (name, false);
        kf_test::pump_until ([&port] { return port.status.load() == kel_midi::MIDIPort::CONNECTED; }, 10000);
        auto* layer = dynamic_cast<kel_kf::Reruzov::Sysex_Processor*> (hub->get_sysex_processor());
        kf_test::pump_until ([layer] { return layer != nullptr && layer->is_startup_done(); }, 20000);
        loopback->flush();
        kf_test::pump_pending();
    }

    kel_midi::MIDIProcessor* hub = nullptr;
    kel_platform::LoopbackMidiBackend* loopback = nullptr;
    std::unique_ptr<kf_test::EmulatedDevice> device;
};

} // namespace kf_bench
