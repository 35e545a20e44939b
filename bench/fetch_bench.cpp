#include "Bench_Brief.h"
#include "Reruzov_Bench_App.h"
#include "kel_gui/presets/BulkPresetTask.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/Presets.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace juce
{
// The platform's dispatch step of JUCE's message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// A bulk fetch of the 64 patches from the tests' emulated Reruzov, which answers at once: the
// patch bar's "Fetch All" job run as the bar runs it (on the platform's task thread, behind its
// progress window). What it takes is the editor's own cost per patch: requests, the wait for
// each answer, the packets' assembly and the patch's store into the bank, beyond the 10 ms the
// device is given after each slot's program change. "wire_ms" is the time the same bytes, both
// ways, would take on a MIDI cable (31,250 baud, 10 bits a byte); "overhead_pct" the fetch's own
// time as a share of it. Goal: under 1%. Run under Xvfb.

namespace
{

constexpr double cable_bytes_per_ms = 3.125;
constexpr int patches = 64;
constexpr double device_pause_ms = 10.0;   // after each slot's program change

struct Fetch_App : kf_bench::Reruzov_Device_Bench_App
{
    Fetch_App()
    {
        bank = dynamic_cast<kel_midi::Presets*> (controller->get_presets());
        bar = std::make_unique<kel_gui::Presets_UI> (controller, bank->get_max_size());
        bar->init (bank->get_max_size(), bank->get_num_banks(), bank->get_num_write_banks());
        bar->set_presets (nullptr, false, bank, 0, {}, {});

        for (int s = 0; s < patches; ++s)
            device->set_slot_patch (s, kf_test::EmulatedDevice::patch_image ("Device " + juce::String (s), s + 1));
    }

    // The job "Fetch All" runs once confirmed; true when every patch came.
    bool fetch_all()
    {
        auto const job = bar->fetch_job (false);

        if (job.count != patches)
            return false;   // a bank of another size: the figures would not compare

        auto done = false, ok = false;
        auto task = std::make_shared<kel_gui::BulkPresetTask> (*bar, job, [&] (bool task_ok, kel_gui::BulkPresetTask const&) {
            ok = task_ok;
            done = true;
        });
        task->launch (*hub->get_platform()->dialogs, {});

        // The message loop as the application runs it: asleep until something is posted (the
        // tests' pump naps a millisecond when idle, which would count as the fetch's own time).
        while (! done)
            juce::dispatchNextMessageOnSystemQueue (false);

        return ok;
    }

    // The bytes both ways since the last clear, as the cable would carry them.
    double wire_ms (long sent_before) const
    {
        double bytes = (double) (device->sent_bytes.load() - sent_before);

        for (auto const& r : device->received())
            bytes += r.message.getRawDataSize();

        return bytes / cable_bytes_per_ms;
    }

    kel_midi::Presets* bank = nullptr;
    std::unique_ptr<kel_gui::Presets_UI> bar;
};

} // namespace

static void BM_FetchAllFromAnInstantDevice (benchmark::State& s)
{
    Fetch_App app;
    double fetch_ms = 0, wire_ms = 0;

    for (auto _ : s)
    {
        app.device->clear_received();
        auto const sent_before = app.device->sent_bytes.load();
        auto const start = std::chrono::steady_clock::now();

        if (! app.fetch_all())
        {
            s.SkipWithError ("the fetch did not complete");
            return;
        }

        auto const seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        s.SetIterationTime (seconds);
        fetch_ms += seconds * 1000.0;
        wire_ms += app.wire_ms (sent_before);
    }

    auto const runs = (double) s.iterations();
    auto const overhead_ms = fetch_ms / runs - patches * device_pause_ms;
    s.counters["per_patch_ms"] = fetch_ms / runs / patches;
    s.counters["overhead_ms"] = overhead_ms;
    s.counters["wire_ms"] = wire_ms / runs;
    s.counters["overhead_pct"] = 100.0 * overhead_ms / (wire_ms / runs);
}
BENCHMARK (BM_FetchAllFromAnInstantDevice)->Iterations (kf_bench::iterations (5))->UseManualTime()->Unit (benchmark::kMillisecond);
