#include "kel_midi/params/Parameters.h"

#include <benchmark/benchmark.h>

// The MIDI hub converts every value it sends or receives, and a checked set runs for every
// control movement; these must stay cheap.

namespace
{

using kel_midi::Parameter;

class Counting_Listener : public kel_midi::Parameters::Listener
{
public:
    void pl_parameter_updated (Parameter*) override { ++calls; }
    long calls = 0;
};

// One registry with a parameter of each kind, built once; the benchmarks only read it or
// alternate a value, so every run sees the same state.
struct Bench_Set
{
    Bench_Set()
    {
        registry.add_listener (&listener);

        Parameter t ("synth/filter/cutoff", 0);
        t.add (registry);
        followed = registry.get_params().back();
        followed->set_value_updated_callback ([this] (int v) { callback_sum += v; return true; }, false);
        followed->set_value_updated_callback ([this] (int v) { callback_sum -= v / 2; return true; }, false);

        Parameter plain_t ("synth/osc/level", 1);
        plain_t.add (registry);

        Parameter ranged_t ("synth/osc/detune", 2);
        ranged_t.min = -50;
        ranged_t.max = 50;
        ranged_t.midi_min = 0;
        ranged_t.midi_max = 127;
        ranged_t.add (registry);

        Parameter table_t ("synth/osc/wave", 3);
        table_t.value_table = { 0, 16, 32, 48, 64, 80, 96, 112 };
        table_t.max = 7;
        table_t.add (registry);

        auto const& params = registry.get_params();
        converted[0] = params[1];
        converted[1] = params[2];
        converted[2] = params[3];
    }

    kel_midi::Parameters registry;
    Counting_Listener listener;
    Parameter* followed = nullptr;
    Parameter* converted[3] = {};
    long callback_sum = 0;
};

Bench_Set& bench_set()
{
    static Bench_Set set;
    return set;
}

char const* const kind_names[] = { "plain", "midi_range", "value_table" };

} // namespace

// A checked set that changes the value: two value callbacks and one registry listener run.
// Argument 1 also asks the registry to recompute its dirty state.
static void BM_CheckedSet (benchmark::State& state)
{
    auto& set = bench_set();
    auto* p = set.followed;
    auto const how = kel_midi::notify_dirty_if (state.range (0) != 0);
    int value = 10;

    for (auto _ : state)
    {
        value = value == 10 ? 20 : 10;
        benchmark::DoNotOptimize (p->set_val (value, how));
    }

    benchmark::DoNotOptimize (set.callback_sum);
    benchmark::DoNotOptimize (set.listener.calls);
}
BENCHMARK (BM_CheckedSet)->ArgName ("notify_dirty")->Arg (0)->Arg (1);

static void BM_GetValFromMidi (benchmark::State& state)
{
    auto const* p = bench_set().converted[state.range (0)];
    state.SetLabel (kind_names[state.range (0)]);
    int midi = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (p->get_val_from_midi (midi));
        midi = (midi + 1) & 127;
    }
}
BENCHMARK (BM_GetValFromMidi)->Arg (0)->Arg (1)->Arg (2);

static void BM_GetMidiVal (benchmark::State& state)
{
    auto const* p = bench_set().converted[state.range (0)];
    state.SetLabel (kind_names[state.range (0)]);
    auto const low = p->min;
    auto const span = p->max - p->min + 1;
    int step = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (p->get_midi_val (low + step));
        step = step + 1 == span ? 0 : step + 1;
    }
}
BENCHMARK (BM_GetMidiVal)->Arg (0)->Arg (1)->Arg (2);
