#include "Reruzov_Bench_App.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_midi/params/Parameters.h"

#include <benchmark/benchmark.h>

// An XY drag in the window (run under Xvfb): 1,000 pointer steps over the first pad, with the
// synth page's cutoff on X and resonance on Y, each changed value going through the page's
// control to a connected (emulated) device. Goal: 100,000 values a second or better handed to
// the backend. A step that lands on the value already held sends nothing; "values_per_drag"
// counts what reached the device.

namespace
{

struct XY_App : kf_bench::Reruzov_Device_Bench_App
{
    XY_App()
    {
        window = dynamic_cast<kel_gui::MainGUI_Base*> (controller->get_main_gui_interface());
        auto& registry = *hub->get_params();
        auto* cutoff = registry.get_param_ ("/s1/filter/cutoff");
        auto* res = registry.get_param_ ("/s1/filter/res");
        window->uic_map_xy (cutoff, false, 0, false, false);
        window->uic_map_xy (res, false, 0, true, false);
        auto& strip = *window->get_xy_panel().m_strips[0];
        strip.setBounds (0, 0, 165, 250);
        pad = &strip.m_pad;
        loopback->flush();
        device->clear_received();
    }

    // 1,000 steps: diagonals back and forth over the pad, both values changing on most steps.
    void drag()
    {
        auto const t = pad->m_travel;

        for (int step = 0; step < 1000; ++step)
        {
            auto const x = step % (2 * t);
            auto const along = x <= t ? x : 2 * t - x;
            pad->process_mouse (along, t - along);
        }
    }

    kel_gui::MainGUI_Base* window = nullptr;
    kel_gui::XYPad* pad = nullptr;
};

void BM_XYDrag (benchmark::State& s)
{
    XY_App app;

    if (app.window == nullptr || ! app.pad->is_mapped() || app.pad->m_travel <= 0)
    {
        s.SkipWithError ("no window, or the pad is not mapped and laid out");
        return;
    }

    long values = 0;

    for (auto _ : s)
    {
        app.drag();

        // Outside the measurement: what reached the device (the tests check that none is lost).
        s.PauseTiming();
        app.loopback->flush();
        values += (long) app.device->received().size();
        app.device->clear_received();
        s.ResumeTiming();
    }

    if (values == 0)
        s.SkipWithError ("nothing reached the device");

    s.counters["values_per_second"] = benchmark::Counter ((double) values, benchmark::Counter::kIsRate);
    s.counters["values_per_drag"] = (double) values / (double) s.iterations();
}
BENCHMARK (BM_XYDrag)->Unit (benchmark::kMillisecond);

} // namespace
