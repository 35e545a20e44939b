#include "Reruzov_Bench_App.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

#include <benchmark/benchmark.h>

#include <algorithm>

// A control-bank morph sweep: the sixteen custom slots of "Perform", each mapped onto a slider
// of a page bound to a controller parameter, morphed from value bank 1 (every parameter at its
// minimum) to bank 2 (its maximum) and back, position 0 to 127; every value a slot takes goes
// through its mapped control to the connected (emulated) device. Goal: 100,000 values a second
// or better handed to the backend. Run under Xvfb (make bench does).

namespace
{

struct Perform_App : kf_bench::Reruzov_Device_Bench_App
{
    Perform_App()
    {
        page.init (nullptr, hub);
        page.setSize (800, 200);
        bank.init (nullptr, hub, 16, false, {});
        bank.setSize (800, 160);

        // Sixteen plain 7-bit controller parameters of the first part, each on its slider: the
        // window's own where it has bound one, else one of the page.
        for (auto* p : hub->get_params()->get_params())
        {
            if (mapped == 16)
                break;

            if (p == nullptr || p->cc < 0 || ! p->key.startsWith ("/s1/") || p->max - p->min < 100 || p->byte_cc_pair
                || p->fourteen_bit || p->image_only)
                continue;

            auto* control = p->control;

            if (control == nullptr)
            {
                auto* slider = sliders.add (new kel_gui::MySlider (p->key));
                page.addAndMakeVisible (slider);
                control = page.add_control_component (slider, p->key, -1) ? slider : nullptr;
            }

            if (dynamic_cast<kel_gui::XYSource_Interface*> (control) == nullptr || ! bank.map_control (mapped, control))
                continue;

            bank.m_bank_vals[(size_t) mapped] = p->min;
            bank.m_bank_vals[(size_t) (16 + mapped)] = p->max;
            ++mapped;
        }

        kf_test::pump_pending();
        dynamic_cast<kel_platform::LoopbackMidiBackend*> (hub->get_platform()->midi.get())->flush();
        device->clear_received();
    }

    // A sweep from bank 1 to bank 2 and back; the values the slots took.
    long sweep()
    {
        long changed = 0;

        for (auto [a, b] : { std::pair (0, 1), std::pair (1, 0) })
            for (int step = 0; step <= 127; ++step)
            {
                std::vector<int> before;
                for (int i = 0; i < mapped; ++i)
                    before.push_back ((int) bank.slot_slider (i)->getValue());

                bank.morph (a, b, step, 0);   // each slot's move is sent through its control at once

                for (int i = 0; i < mapped; ++i)
                    changed += (int) bank.slot_slider (i)->getValue() != before[(size_t) i] ? 1 : 0;
            }

        kf_test::pump_pending();   // what the moves posted: the controls' and the slots' notices
        return changed;
    }

    kel_gui::UIComponent_Base page { controller, "Page" };
    juce::OwnedArray<kel_gui::MySlider> sliders;
    int mapped = 0;
    kel_gui::PerformControls bank { controller, "Perform" };
};

void BM_ControlBankMorphSweep (benchmark::State& s)
{
    auto app = std::make_unique<Perform_App>();
    long values = 0;

    for (auto _ : s)
        values += app->sweep();

    auto* loopback = dynamic_cast<kel_platform::LoopbackMidiBackend*> (app->hub->get_platform()->midi.get());
    // The device hears the last values after the benchmark's clock stopped: the port's output
    // worker may still hold some.
    kf_test::pump_pending();
    kel_midi::MIDIPort::wait_for_paced_output();
    app->device->wait_for_received ([values] (auto const& got) { return (long) got.size() >= values; });
    loopback->flush();
    auto const received = (long) app->device->received().size();

    if (app->mapped < 16 || values == 0 || received == 0)
    {
        auto const why = std::to_string (app->mapped) + " slots mapped; of " + std::to_string (values)
                         + " slot values " + std::to_string (received) + " messages reached the device";
        s.SkipWithError (why.c_str());
    }

    // The hub skips a controller value equal to the last one it sent or heard; under load a few
    // such repeats can meet a sweep's turn. The untimed tests check every step reaches the device.
    s.counters["values_not_at_device"] = (double) std::max (0L, values - received);
    s.counters["values_per_second"] = benchmark::Counter ((double) values, benchmark::Counter::kIsRate);
    s.counters["values_per_sweep"] = (double) values / (double) s.iterations();
}
BENCHMARK (BM_ControlBankMorphSweep)->Unit (benchmark::kMillisecond);

} // namespace
