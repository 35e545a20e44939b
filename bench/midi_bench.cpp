/*
 * Times a MIDI hub in both directions against an in-memory loopback device. Each benchmark builds
 * its own rig, whose constructor wires backend, hub, registry and one parameter together. Outgoing
 * values are counted by the device's receiver, incoming ones by the parameter's value callback,
 * and a count that differs from the expected one marks the run as an error.
 */
#include "kel_app/AppState.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "platform/LoopbackMidiBackend.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

struct Bench_Hub : kel_midi::MIDIProcessor
{
    using kel_midi::MIDIProcessor::MIDIProcessor;
    // Does nothing, so a state fetch asked of this hub adds no traffic to the counts.
    void fetch_full_synth_state() override {}
};

// A hub connected to a loopback device, with one controller parameter bound to a control.
struct Rig
{
    Rig()
    {
        kel_app::AppState::m_p_instance = &state;
        auto loopback = std::make_unique<kel_platform::LoopbackMidiBackend>();
        // The raw pointer is taken before the move, which leaves the local pointer null.
        backend = loopback.get();
        platform.midi = std::move (loopback);
        device = &backend->add_device ("Reruzov");
        device->set_receiver ([this] (juce::MidiMessage const&) { ++received; });

        hub = std::make_unique<Bench_Hub> (nullptr, &platform, std::vector<int> { 1 });
        hub->set_params (&registry);
        registry.set_midi_proc (hub.get());

        kel_midi::Parameter t ("synth/filter/cutoff", 0);
        t.cc = 74;
        t.channel_index = 0;
        t.add (registry);
        // The registered parameter is read back from the registry because t ends with this
        // constructor.
        param = registry.get_params().back();
        param->set_value_updated_callback ([this] (int) { ++applied; return true; }, false);

        hub->get_port (0)->filter_devices = false;
        hub->get_port (0)->open_in ("Reruzov", false);
        hub->get_port (0)->open_out ("Reruzov", false);
        hub->active = true;
        hub->startup_complete = true;
        hub->register_update ({ 0, 1, param->index }, &control);
    }

    ~Rig()
    {
        // Members are destroyed in reverse order, so without this reset the control and the
        // counters would go before the hub that refers to them.
        hub.reset();
        kel_app::AppState::m_p_instance = nullptr;
    }

    juce::ScopedJuceInitialiser_GUI juce_init;
    kel_app::AppState state { "Knobforge-Reruzov", "Reruzov", "Reruzov" };
    kel_platform::Platform platform;
    kel_platform::LoopbackMidiBackend* backend = nullptr;
    kel_platform::LoopbackMidiBackend::Loopback_Device* device = nullptr;
    kel_midi::Parameters registry;
    std::unique_ptr<Bench_Hub> hub;
    kel_midi::Parameter* param = nullptr;
    juce::Component control;
    std::atomic<long> received { 0 }, applied { 0 };
};

// A control moved: the value applied to its parameter and its bytes handed to the backend.
void BM_ControlToBackend (benchmark::State& s)
{
    Rig rig;
    rig.received = 0;   // what the connection itself sent
    int value = 0;

    for (auto _ : s)
    {
        // Runs 1, 2 ... 127, 0, so neighbouring values differ and the hub has no repeat to skip.
        value = (value + 1) % 128;
        benchmark::DoNotOptimize (rig.hub->output_control ({ 0, 1, rig.param->index }, value, kel_midi::Send_Flags::apply));
    }

    if (rig.received.load() != (long) s.iterations())
        s.SkipWithError ("a value did not reach the backend");
}
BENCHMARK (BM_ControlToBackend);

// A flood of controller changes from the device, decoded and applied without loss.
void BM_IncomingControllerFlood (benchmark::State& s)
{
    Rig rig;
    constexpr int messages = 10000;
    std::vector<juce::MidiMessage> flood;

    // Channel 1 here is channel index 0 in the rig. The values alternate even across passes: the
    // last message carries 20, the next pass starts with 10.
    for (int i = 0; i < messages; ++i)
        flood.push_back (juce::MidiMessage::controllerEvent (1, 74, (i % 2 == 0) ? 10 : 20));

    for (auto _ : s)
    {
        rig.applied = 0;

        for (auto const& m : flood)
            rig.hub->handle_incoming (0, m);

        if (rig.applied.load() != messages)
            s.SkipWithError ("a controller change was lost");
    }

    // Reports the rate in messages: 3 passes count as 30,000 items.
    s.SetItemsProcessed (s.iterations() * messages);
}
BENCHMARK (BM_IncomingControllerFlood)->Unit (benchmark::kMillisecond);

} // namespace
