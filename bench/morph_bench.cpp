#include "Bench_Device.h"
#include "Reruzov_Bench_App.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"

#include <benchmark/benchmark.h>

// A morph sweep: the morph position stepped from 0 to 127 between two patches that differ in
// every value of the first part, each changed value sent through the loopback backend to a
// connected (emulated) device. Goal: 100,000 values a second or better handed to the backend.

namespace
{

struct Morph_App : kf_bench::Reruzov_Bench_App
{
    Morph_App()
    {
        hub = dynamic_cast<kel_midi::MIDIProcessor*> (controller->get_midi_proc());
        device = kf_bench::attach_emulated_device (*hub);

        auto* bank = dynamic_cast<kel_midi::Presets*> (controller->get_presets());
        first = dynamic_cast<kel_midi::Preset*> (bank->get (0, kel_midi::Presets::Lookup::load_now));
        second = dynamic_cast<kel_midi::Preset*> (bank->get (1, kel_midi::Presets::Lookup::load_now));

        for (auto* p : hub->get_params()->get_params())
            if (p != nullptr && p->key.startsWith ("/s1/") && p->max > p->min && ! p->image_only)
            {
                first->set_val (p->key, p->min, false);
                second->set_val (p->key, p->max, false);
            }

        first->to_sysex();
        second->to_sysex();
        device->clear_received();
    }

    // One sweep from the first patch to the second and back to the start; the values changed.
    long sweep()
    {
        auto& registry = *hub->get_params();
        kel_midi::Parameters::Morph_Options how;
        how.send = true;
        long changed = 0;

        for (int step = 0; step <= 127; ++step)
        {
            how.position = (float) step;
            changed += registry.morph (*first, *second, how);
        }

        registry.end_morph();
        how.position = 0.0f;
        changed += registry.morph (*first, *second, how);
        return changed;
    }

    kel_midi::MIDIProcessor* hub = nullptr;
    std::unique_ptr<kf_test::EmulatedDevice> device;
    kel_midi::Preset* first = nullptr;
    kel_midi::Preset* second = nullptr;
};

void BM_MorphSweep (benchmark::State& s)
{
    Morph_App app;
    long values = 0;

    for (auto _ : s)
        values += app.sweep();

    auto* loopback = dynamic_cast<kel_platform::LoopbackMidiBackend*> (app.hub->get_platform()->midi.get());
    loopback->flush();

    auto const received = (long) app.device->received().size();

    if (values == 0 || received < values)
    {
        auto const why = "of " + std::to_string (values) + " changed values " + std::to_string (received)
                         + " messages reached the device";
        s.SkipWithError (why.c_str());
    }

    s.counters["values_per_second"] = benchmark::Counter ((double) values, benchmark::Counter::kIsRate);
    s.counters["values_per_sweep"] = (double) values / (double) s.iterations();
}
BENCHMARK (BM_MorphSweep)->Unit (benchmark::kMillisecond);

} // namespace
