#include "Reruzov_Bench_App.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "support/EmulatedDevice.h"
#include "support/MessagePump.h"

#include <benchmark/benchmark.h>

// A control-bank morph sweep: the sixteen custom slots of "Perform", each mapped onto a slider
// of a page bound to a controller parameter, morphed from value bank 1 (every parameter at its
// minimum) to bank 2 (its maximum) and back, position 0 to 127; every value a slot takes goes
// through its mapped control to the connected (emulated) device. Goal: 100,000 values a second
// or better handed to the backend. Run under Xvfb (make bench does).

namespace
{

struct Perform_App : kf_bench::Reruzov_Bench_App
{
    Perform_App()
    {
        hub = dynamic_cast<kel_midi::MIDIProcessor*> (controller->get_midi_proc());
        auto& loopback = *dynamic_cast<kel_platform::LoopbackMidiBackend*> (hub->get_platform()->midi.get());
        device = std::make_unique<kf_test::EmulatedDevice> (loopback, kf_test::EmulatedDevice::Mode::reruzov);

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
        loopback.flush();
        kf_test::pump_pending();

        page.init (nullptr, hub);
        page.setSize (800, 200);
        bank.init (nullptr, hub, 16, false, {});
        bank.setSize (800, 160);

        // Sixteen plain 7-bit controller parameters of the first part, each on a slider of the page.
        for (auto* p : hub->get_params()->get_params())
        {
            if (sliders.size() == 16)
                break;

            if (p == nullptr || p->cc < 0 || ! p->key.startsWith ("/s1/") || p->max - p->min < 100 || p->byte_cc_pair
                || p->fourteen_bit || p->image_only)
                continue;

            auto* slider = sliders.add (new kel_gui::MySlider (p->key));
            page.addAndMakeVisible (slider);

            if (! page.add_control_component (slider, p->key, -1) || ! bank.map_control (sliders.size() - 1, slider))
            {
                sliders.removeLast();
                continue;
            }

            auto const slot = sliders.size() - 1;
            bank.m_bank_vals[(size_t) slot] = p->min;
            bank.m_bank_vals[(size_t) (16 + slot)] = p->max;
        }

        kf_test::pump_pending();
        loopback.flush();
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
                for (int i = 0; i < sliders.size(); ++i)
                    before.push_back ((int) bank.slot_slider (i)->getValue());

                bank.morph (a, b, step, 0);
                kf_test::pump_pending();   // the slots' moves, each sent through its control

                for (int i = 0; i < sliders.size(); ++i)
                    changed += (int) bank.slot_slider (i)->getValue() != before[(size_t) i] ? 1 : 0;
            }

        return changed;
    }

    kel_midi::MIDIProcessor* hub = nullptr;
    std::unique_ptr<kf_test::EmulatedDevice> device;
    kel_gui::UIComponent_Base page { nullptr, "Page" };
    juce::OwnedArray<kel_gui::MySlider> sliders;
    kel_gui::PerformControls bank { nullptr, "Perform" };
};

void BM_ControlBankMorphSweep (benchmark::State& s)
{
    auto app = std::make_unique<Perform_App>();
    long values = 0;

    for (auto _ : s)
        values += app->sweep();

    auto* loopback = dynamic_cast<kel_platform::LoopbackMidiBackend*> (app->hub->get_platform()->midi.get());
    loopback->flush();
    auto const received = (long) app->device->received().size();

    if (app->sliders.size() < 16 || values == 0 || received < values)
    {
        auto const why = std::to_string (app->sliders.size()) + " slots mapped; of " + std::to_string (values)
                         + " slot values " + std::to_string (received) + " messages reached the device";
        s.SkipWithError (why.c_str());
    }

    s.counters["values_per_second"] = benchmark::Counter ((double) values, benchmark::Counter::kIsRate);
    s.counters["values_per_sweep"] = (double) values / (double) s.iterations();
}
BENCHMARK (BM_ControlBankMorphSweep)->Unit (benchmark::kMillisecond);

} // namespace
