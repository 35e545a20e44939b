#pragma once

#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

#include <functional>
#include <tuple>

namespace kf_test
{

// A small device layout for sysex tests: Patch1 (340 bytes after a 9-byte header, the name in
// bytes 0..15) and an 80-byte Session layout with nothing placed, and the parameters every image
// test places in Patch1.
struct SysexLayouts
{
    static kel_midi::Parameter* declare (kel_midi::Parameters& registry, juce::String const& path, int at, int type,
                                         std::function<void (kel_midi::Parameter&)> const& setup = {})
    {
        kel_midi::Parameter t (path, 0);
        t.sysex_offset = at;
        t.sysex_type = kel_midi::from_code (type);

        if (setup)
            setup (t);

        t.add (registry);
        return registry.get_params().back();
    }

    explicit SysexLayouts (kel_midi::Parameters& registry)
    {
        auto& layouts = registry.get_sysex_buffers();
        layouts.add (1, 0, "Patch1", kel_midi::Sysex_Buffer::Layout::of (9, 340).name_at (0, 16));
        layouts.add (2, 0, "Session", kel_midi::Sysex_Buffer::Layout::of (0, 80));

        registry.context.sysex_part = 1;
        registry.context.sysex_index = 0;

        name = declare (registry, "synth/patch/name", 0, 6);
        cutoff = declare (registry, "synth/filter/cutoff", 16, 1);
        tune = declare (registry, "synth/osc/tune", 17, 11, [] (kel_midi::Parameter& t) { t.max = 16383; });
        mode = declare (registry, "synth/osc/mode", 19, 1, [] (kel_midi::Parameter& t)
        {
            t.bit_first = 4;
            t.bit_last = 5;
            t.max = 3;
        });
        wave = declare (registry, "synth/osc/wave", 19, 1, [] (kel_midi::Parameter& t)
        {
            t.bit_first = 0;
            t.bit_last = 3;
            t.max = 15;
        });
    }

    // For std::tie into a fixture's own pointers.
    auto placed() const { return std::make_tuple (name, cutoff, tune, mode, wave); }

    kel_midi::Parameter *name, *cutoff, *tune, *mode, *wave;
};

} // namespace kf_test
