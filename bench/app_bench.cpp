#include "kel_audio_app/AppState.h"

#include <benchmark/benchmark.h>

// Panels read settings and switches on every refresh; these lookups must stay cheap.

static kel_audio_app::AppState& bench_state()
{
    static kel_audio_app::AppState state (nullptr, "Knobforge-Reruzov", "Reruzov", "Reruzov", 0, nullptr);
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
