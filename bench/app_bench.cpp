#include "kel_audio_app/AppState.h"

#include <benchmark/benchmark.h>

// Panels read settings and switches on every refresh; these lookups must stay cheap.

static kel_audio_app::AppState& bench_state()
{
    static kel_audio_app::AppState state (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
    static bool filled = [] {
        for (int i = 0; i < 400; ++i)
            state.set_setting ("key_" + juce::String (i), i);
        return true;
    }();
    juce::ignoreUnused (filled);
    return state;
}

static void BM_GetSetting (benchmark::State& s)
{
    auto& state = bench_state();
    juce::String const key ("key_399");

    for (auto _ : s)
        benchmark::DoNotOptimize (state.get_setting (key, juce::String ("0")));
}
BENCHMARK (BM_GetSetting);

static void BM_GetSwitch (benchmark::State& s)
{
    auto& state = bench_state();
    juce::String const name ("has_control_rhm");

    for (auto _ : s)
        benchmark::DoNotOptimize (state.get_switch (name));
}
BENCHMARK (BM_GetSwitch);

//==============================================================================
// The host's audio thread: one block of 512 samples carrying 64 host events (notes,
// controllers, program changes and sysex). The block must only queue them: no lock, no
// sleep, no device traffic. "worst_us" is the slowest block seen; "blocks_over_20us" counts the
// blocks the scheduler or an interrupt slowed (run with a real-time priority, as a host's audio
// thread has: chrt -f 80).

#include "kel_audio_app/AudioApp_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/LoopbackMidiBackend.h"
#include "platform/Platform.h"

#include <chrono>
#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

// The processor builds its files under HOME: a fresh folder keeps the bench from touching the
// user's own.
void use_temporary_home()
{
    static juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
}

std::unique_ptr<kel_platform::Platform> bench_platform()
{
    auto platform = kel_platform::Platform::create_desktop();
    platform->midi = std::make_unique<kel_platform::LoopbackMidiBackend>();
    return platform;
}

juce::MidiBuffer host_events()
{
    juce::MidiBuffer midi;
    juce::uint8 const sysex[] = { 0x00, 0x20, 0x29, 0x01, 0x11, 0x01, 0x00, 0x00 };

    for (int i = 0; i < 64; ++i)
    {
        auto const at = i * 8;
        switch (i % 8)
        {
            case 0: midi.addEvent (juce::MidiMessage::programChange (1 + i % 2, i % 64), at); break;
            case 1: midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), at); break;
            case 2: midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, i), at); break;
            case 3: midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i), at); break;
            default: midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i, (juce::uint8) 90), at); break;
        }
    }

    return midi;
}

} // namespace

static void BM_ProcessBlockWithHostMidi (benchmark::State& s)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
    use_temporary_home();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    kel_kf::Reruzov::AudioProcessor processor (bench_platform());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.init();
    processor.prepareToPlay (48000.0, 512);

    auto* hub = processor.get_app()->get_hub();
    hub->midi_thru = true;

    auto const events = host_events();
    juce::AudioBuffer<float> audio (2, 512);
    double worst_us = 0.0;
    int over_20us = 0;

    // A host runs blocks before the first one that counts: the rings and buffers are touched once.
    for (int i = 0; i < 100; ++i)
    {
        auto midi = events;
        processor.processBlock (audio, midi);
    }

    for (auto _ : s)
    {
        auto midi = events;
        auto const start = std::chrono::steady_clock::now();
        processor.processBlock (audio, midi);
        auto const took = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        worst_us = std::max (worst_us, took);
        over_20us += took > 20.0 ? 1 : 0;
        benchmark::DoNotOptimize (midi.getNumEvents());
    }

    s.counters["worst_us"] = worst_us;
    s.counters["blocks_over_20us"] = over_20us;
    processor.releaseResources();
}
BENCHMARK (BM_ProcessBlockWithHostMidi)->Iterations (20000);
