#include "Reruzov_Bench_App.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Codec.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "support/device/StubSysexProcessor.h"
#include "kel_midi/MIDIProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every fetched, loaded or sent patch goes through one of these conversions; a whole 340-byte
// patch with about a hundred parameters should take well under 50 microseconds either way.

namespace
{

using kel_midi::Parameter;
using kel_midi::Set;
using Bytes = std::vector<juce::uint8>;

// A hub with no device behind it.
struct Bench_Hub : kel_midi::MIDIProcessor
{
    Bench_Hub() : kel_midi::MIDIProcessor (nullptr) {}
    void fetch_full_synth_state() override {}
};

using Bench_Processor = kf_test::StubSysexProcessor;

// A patch layout like the device's: the name, then 100 parameters of the codes it uses, and two
// images whose every value differs, so each load changes every parameter.
struct Patch_Set
{
    Patch_Set()
    {
        registry.get_sysex_buffers().add (1, 0, "Patch1", kel_midi::Sysex_Buffer::Layout::of (9, 340).name_at (0, 16));
        registry.context.sysex_part = 1;
        registry.context.sysex_index = 0;

        Parameter name_t ("synth/patch/name", 0);
        name_t.sysex_offset = 0;
        name_t.sysex_type = kel_midi::SysexType::name;
        name_t.add (registry);

        int offset = 16;

        for (int i = 0; i < 100; ++i)
        {
            Parameter t ("synth/p" + juce::String (i / 10) + "/v" + juce::String (i), i + 1);
            t.sysex_offset = offset;

            switch (i % 4)
            {
                case 0: t.sysex_type = kel_midi::SysexType::fourteen_bit; t.max = 16383; offset += 2; break;
                case 1: t.sysex_type = kel_midi::SysexType::signed_byte; t.min = -64; t.max = 63; offset += 1; break;
                case 2: t.sysex_type = kel_midi::SysexType::byte; t.bit_first = 0; t.bit_last = 3; t.max = 15; break;
                default: t.sysex_type = kel_midi::SysexType::byte; t.bit_first = 4; t.bit_last = 6; t.max = 7; offset += 1; break;
            }

            t.add (registry);
        }

        processor.take_layouts (registry);

        for (auto* p : registry.get_params())
        {
            if (p->sysex_type == kel_midi::SysexType::name)
            {
                p->set_val (juce::String ("Bench Patch"), Set::no_dirty_notice);
                continue;
            }

            p->set_val (p->min + 1);
        }

        processor.store_sysex_buffer_from_gui (&registry, nullptr);

        auto const* own = processor.get_buffer (1, 0).get_image();
        first.assign (own, own + 340);

        for (auto* p : registry.get_params())
            if (p->sysex_type != kel_midi::SysexType::name)
                p->set_val (p->min + 2);

        processor.store_sysex_buffer_from_gui (&registry, nullptr);
        second.assign (own, own + 340);
    }

    juce::ScopedJuceInitialiser_GUI juce_init;
    Bench_Hub hub;
    kel_midi::Parameters registry { &hub };
    Bench_Processor processor { &hub };
    Bytes first, second;
};

Patch_Set& patch_set()
{
    static Patch_Set set;
    return set;
}

void BM_ImageToRegistry (benchmark::State& state)
{
    auto& set = patch_set();
    bool flip = false;

    for (auto _ : state)
    {
        auto const& image = flip ? set.first : set.second;
        flip = ! flip;
        benchmark::DoNotOptimize (set.processor.load_sysex_buffer_to_gui (&set.registry, image.data()));
    }
}
BENCHMARK (BM_ImageToRegistry)->Unit (benchmark::kMicrosecond);

void BM_RegistryToImage (benchmark::State& state)
{
    auto& set = patch_set();
    Bytes image (340, 0);

    for (auto _ : state)
    {
        // From a zeroed image every value is written.
        std::fill (image.begin(), image.end(), juce::uint8 { 0 });
        benchmark::DoNotOptimize (set.processor.store_sysex_buffer_from_gui (&set.registry, image.data()));
    }
}
BENCHMARK (BM_RegistryToImage)->Unit (benchmark::kMicrosecond);

// Goal: either direction on the device's own layout in 5 µs (median, on a loaded machine); the
// generic 100-value layout above is the floor.
constexpr double goal_reruzov_us = 5.0;

// The device's own layout: the Reruzov application's registry and sysex layer (in a temporary
// HOME, with no device), synth 1's patch, and two images whose every placed value differs.
struct Reruzov_Set : kf_bench::Reruzov_Bench_App
{
    Reruzov_Set()
    {
        hub = controller->get_hub();
        registry = hub->get_params();
        hub->set_current_sysex_buf (1, 0);

        first = image_with_values (1);
        second = image_with_values (2);
    }

    Bytes image_with_values (int step)
    {
        for (auto* p : registry->get_params())
        {
            if (p->sysex_part != 1 || p->sysex_index != 0 || p->sysex_offset < 0)
                continue;

            if (p->sysex_type == kel_midi::SysexType::name)
                p->set_val (juce::String ("Bench ") + juce::String (step), Set::no_dirty_notice);
            else
                p->set_val (juce::jmin (p->max.load(), p->min + step), Set::no_dirty_notice);
        }

        Bytes image (340, 0);
        registry->to_sysex (image.data());
        return image;
    }

    kel_midi::MIDIProcessor* hub = nullptr;
    kel_midi::Parameters* registry = nullptr;
    Bytes first, second;
};

Reruzov_Set& reruzov_set()
{
    static auto* set = new Reruzov_Set();
    return *set;
}

void BM_ReruzovImageToRegistry (benchmark::State& state)
{
    auto& set = reruzov_set();
    bool flip = false;

    int count = 0;

    for (auto _ : state)
    {
        auto const& image = flip ? set.first : set.second;
        flip = ! flip;
        benchmark::DoNotOptimize (count = set.registry->from_sysex (image.data()));
    }

    state.counters["values"] = count;
    state.counters["goal_us"] = goal_reruzov_us;
}
BENCHMARK (BM_ReruzovImageToRegistry)->Unit (benchmark::kMicrosecond);

void BM_ReruzovRegistryToImage (benchmark::State& state)
{
    auto& set = reruzov_set();
    Bytes image (340, 0);

    int count = 0;

    for (auto _ : state)
    {
        std::fill (image.begin(), image.end(), juce::uint8 { 0 });
        benchmark::DoNotOptimize (count = set.registry->to_sysex (image.data()));
    }

    state.counters["values"] = count;
    state.counters["goal_us"] = goal_reruzov_us;
}
BENCHMARK (BM_ReruzovRegistryToImage)->Unit (benchmark::kMicrosecond);

void BM_Unpack7Bit (benchmark::State& state)
{
    Bytes packed (389, 0x55);
    for (size_t i = 0; i < packed.size(); i += 8)
        packed[i] = 0x2a;

    for (auto _ : state)
        benchmark::DoNotOptimize (kel_midi::Sysex_Codec::convert_7bit_to_8bit (packed.data(), kel_midi::Sysex_Codec::Packed_Region::of (0, 389, 389),
                                                                              kel_midi::Sysex_Codec::Bit_Order::msb_first));
}
BENCHMARK (BM_Unpack7Bit)->Unit (benchmark::kMicrosecond);

} // namespace
