#include "Bench_Brief.h"
#include "kel_midi/ArpRepeat.h"
#include "kel_midi/MIDIProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

// How closely the arpeggiator's note-ons follow the tempo grid when it runs on its real 1 ms tick
// source. Each case plays for a few seconds; the note-ons are stamped where the hub would hand
// them to the backend. Goals: p99 deviation within 1 ms, drift at the end within one tick.

namespace
{

using Steady = std::chrono::steady_clock;

constexpr double steps_per_beat[] { 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24 };
// A brief run (make test) plays each case for a moment.
auto const time_per_case = kf_bench::duration (std::chrono::seconds (4));
constexpr double goal_us = 1000.0;

// A hub that stamps every note-on at the point where it would go to the backend.
class Stamping_Hub : public kel_midi::MIDIProcessor
{
public:
    static constexpr size_t capacity = 4096;

    Stamping_Hub() : kel_midi::MIDIProcessor (nullptr) { m_stamps.resize (capacity); }

    void fetch_full_synth_state() override {}

    bool output_note_msg (int, juce::MidiMessage const& message, kel_midi::Note_Channel) override
    {
        auto const now = Steady::now();

        if (message.isNoteOn())
            if (auto const i = m_count++; i < capacity)
                m_stamps[i] = now;

        return true;
    }

    // Read once the engine is stopped.
    std::vector<Steady::time_point> stamps() const
    {
        return { m_stamps.begin(), m_stamps.begin() + (long) std::min (capacity, m_count.load()) };
    }

private:
    std::vector<Steady::time_point> m_stamps;   // slot i written once, by the tick thread
    std::atomic<size_t> m_count { 0 };
};

double percentile (std::vector<double> sorted, double fraction)
{
    if (sorted.empty())
        return 0;

    std::sort (sorted.begin(), sorted.end());
    auto const index = (size_t) std::ceil (fraction * (double) sorted.size()) - 1;
    return sorted[std::min (index, sorted.size() - 1)];
}

void arp_grid (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
    auto const bpm = (int) state.range (0);
    auto const rate = (int) state.range (1);
    auto const period_us = 60e6 / bpm / steps_per_beat[rate];
    std::vector<double> deviations;

    for (auto _ : state)
    {
        Stamping_Hub hub;
        kel_midi::ArpRepeat arp (hub, nullptr, std::make_unique<kel_platform::Seeded_Random> (1));
        arp.arp_tempo (bpm);
        arp.arp_rate (1, rate, kel_midi::ArpRepeat::Apply::now);
        arp.arp_notes (1, { 60, 64, 67 }, {}, 0);
        std::this_thread::sleep_for (time_per_case);
        arp.arp_notes (1, {}, {}, 0);

        auto const stamps = hub.stamps();
        deviations.clear();

        for (size_t k = 0; k < stamps.size(); ++k)
        {
            auto const elapsed_us = std::chrono::duration<double, std::micro> (stamps[k] - stamps.front()).count();
            deviations.push_back (elapsed_us - (double) k * period_us);
        }
    }

    std::vector<double> sizes, step_errors;
    int stalls = 0;

    for (size_t k = 0; k < deviations.size(); ++k)
    {
        sizes.push_back (std::abs (deviations[k]));

        if (k == 0)
            continue;

        // How far one step's length is off the period, whatever happened before it. More than
        // 50 ms: the thread was held up and started a new grid.
        step_errors.push_back (std::abs (deviations[k] - deviations[k - 1]));
        stalls += step_errors.back() > 50000.0 ? 1 : 0;
    }

    auto const drift = deviations.empty() ? 0.0 : deviations.back();
    auto const p99 = percentile (sizes, 0.99);
    state.counters["steps"] = (double) deviations.size();
    state.counters["median_us"] = percentile (sizes, 0.5);
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = percentile (sizes, 1.0);
    state.counters["drift_us"] = drift;
    state.counters["stalls"] = stalls;
    state.counters["step_median_us"] = percentile (step_errors, 0.5);
    state.counters["p99_goal_met"] = p99 <= goal_us ? 1 : 0;
    state.counters["drift_goal_met"] = std::abs (drift) <= goal_us ? 1 : 0;
}

// What the system itself gives: a thread that sleeps until each deadline of a 1 ms grid. Its
// wake-up lateness bounds what any 1 ms tick can reach on this machine.
void os_wakeup_baseline (benchmark::State& state)
{
    std::vector<double> lateness;

    for (auto _ : state)
    {
        lateness.clear();
        auto deadline = Steady::now();
        auto const end = deadline + time_per_case;

        while (deadline < end)
        {
            deadline += std::chrono::milliseconds (1);
            std::this_thread::sleep_until (deadline);
            lateness.push_back (std::chrono::duration<double, std::micro> (Steady::now() - deadline).count());
        }
    }

    state.counters["median_us"] = percentile (lateness, 0.5);
    state.counters["p99_us"] = percentile (lateness, 0.99);
    state.counters["max_us"] = percentile (lateness, 1.0);
    state.counters["over_50ms"] = (double) std::count_if (lateness.begin(), lateness.end(), [] (double us) { return us > 50000.0; });
}

} // namespace

// 120 BPM at four steps a beat: 125 ms. 90 BPM at sixteen steps a beat: 41 ms and 666 µs.
BENCHMARK (os_wakeup_baseline)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (arp_grid)->Args ({ 120, 7 })->Args ({ 90, 11 })->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
