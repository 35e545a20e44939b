// A page of bound knobs in a desktop window (run under Xvfb): the cost of one value from the
// device reaching the screen. One change is: the value is stored as the hub stores it, the
// registry refreshes the controls (as the window's timer does), the window paints what is
// pending. Goal: a median of 1 ms or less per change, and a page of 200 knobs costing at most
// twice a page of 20: a change repaints its own knob, not the page.
//
// Arguments: knobs on the page; skin 0..3 (the vector knob styles) or 4 (the painted image
// skin); section 1: the knobs are built by one parameter section filling the page, and a change
// also goes through the section's dirty check and its "*" title mark, as the device's values
// do (the stored values are 0, so the mark is on from the first change). "median_us" is the
// median of the changes of one run; the aggregates are over runs. "deferred" counts changes
// whose paint the window put off because the X server had not yet taken the previous picture;
// they were measured again. Between changes the message loop runs
// for two frames of the window, outside the measurement (the CPU column counts that wait; the
// time column is the measured change alone).

#include "Bench_Brief.h"
#include "platform/Platform.h"
#include "support/views/KnobPage.h"
#include "support/platform/MessagePump.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The next value for the knob: a jump, never the value it has.
int next_value (int value, int current)
{
    value = (value + 37) % 128;
    return value == current ? (value + 1) % 128 : value;
}

// One change of the knob's value, in seconds; a change whose paint was put off is made again.
double measured_change (kf_test::Knob_Page& page, int index, int& value, int& deferred)
{
    auto const& slider = page.knobs[(size_t) index]->slider;

    for (;;)
    {
        // Outside the measurement: what the last change left queued, and the X server's note
        // that it has taken the last picture, which the window has read two frames later; until
        // then it puts off its paints.
        auto const frame = page.frames;
        kf_test::pump_until ([&] { return page.frames > frame + 1; });
        value = next_value (value, (int) page.params[(size_t) index]->val);

        auto const painted = page.look.count (slider);
        auto const start = Clock::now();
        page.device_sets (index, value);
        auto const seconds = std::chrono::duration<double> (Clock::now() - start).count();

        if (page.look.count (slider) > painted)
            return seconds;

        ++deferred;
        kf_test::pump_until ([&] { return page.look.count (slider) > painted; });
    }
}

} // namespace

static void BM_DeviceValueRepaint (benchmark::State& s)
{
    auto const count = (int) s.range (0);
    kf_test::Current_Skin skin ((int) s.range (1));
    kf_test::Knob_Page_App app (kel_platform::Platform::create_desktop());
    kf_test::Knob_Grid grid;
    grid.in_section = s.range (2) != 0;
    kf_test::Knob_Page page (app, count, grid);

    if (! page.bound() || ! page.shown())
    {
        s.SkipWithError ("the page never appeared (no display?) or a knob is not bound");
        return;
    }

    std::vector<double> times;
    int index = 0, value = 0, deferred = 0;

    for (auto _ : s)
    {
        index = (index + 13) % count;
        times.push_back (measured_change (page, index, value, deferred));
        s.SetIterationTime (times.back());
    }

    std::sort (times.begin(), times.end());
    s.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2] * 1e6;
    s.counters["deferred"] = deferred;
}
// Every page size, skin and way of building in a full run; a brief run (make test) builds each
// skin's page once, the two sizes and the two ways taking turns.
static void device_value_repaint_cases (benchmark::internal::Benchmark* b)
{
    if (! kf_bench::brief())
    {
        b->ArgsProduct ({ { 20, 200 }, { 0, 1, 2, 3, 4 }, { 0, 1 } });
        return;
    }

    for (int skin = 0; skin <= 4; ++skin)
        b->Args ({ skin % 2 == 0 ? 20 : 200, skin, skin % 2 });
}
BENCHMARK (BM_DeviceValueRepaint)
    ->ArgNames ({ "knobs", "skin", "section" })
    ->Apply (device_value_repaint_cases)
    ->Iterations (kf_bench::iterations (100))
    ->Repetitions (kf_bench::repetitions (5))
    ->ReportAggregatesOnly (true)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
