#pragma once

// What the V-Mod page needs that no application of this system gives it: the switch "has_vmod"
// and the parameters under "/vmod" a..h (five each), "/vlfo" 1..4 (five) and "/venv" 1..4 (six),
// in the orders the sections expect.

#include "kel_midi/params/Parameters.h"

namespace kf_test
{

struct VMod_Test_Options
{
    // The source choices: none, the four LFOs, the four envelopes.
    static juce::StringArray source_names()
    {
        return { "None", "LFO 1", "LFO 2", "LFO 3", "LFO 4", "Env 1", "Env 2", "Env 3", "Env 4" };
    }

    // Five waveforms the engine knows and one it does not.
    static juce::StringArray lfo_types() { return { "Sine", "Saw", "Rev Saw", "Tri", "Square", "Random" }; }

    // Registers the sixteen parameter groups; they carry no sysex place, are no modulation
    // destinations themselves and keep the registry's builder context as it was.
    static void add_parameters (kel_midi::Parameters& registry)
    {
        auto const saved = registry.context;
        registry.context.sysex_part = -1;
        registry.context.sysex_index = -1;
        registry.context.channel_index = -1;
        registry.context.part = 0;

        for (int i = 0; i < 8; ++i)
        {
            auto const group = "vmod" + juce::String::charToString ((juce::juce_wchar) ('a' + i));
            registry.context.section = 1025 + i;
            add (registry, group, "source1", choice (source_names()));
            add (registry, group, "source2", choice (source_names()));
            add (registry, group, "dest", choice ({ "None" }));
            add (registry, group, "depth", range (-127, 127, 0, true));
            add (registry, group, "bypass", toggle());
        }

        for (int n = 1; n <= 4; ++n)
        {
            auto const lfo = "vlfo" + juce::String (n);
            registry.context.section = n - 1;
            add (registry, lfo, "type", choice (lfo_types()));
            add (registry, lfo, "sync", toggle());
            add (registry, lfo, "rate", range (0, 127, 64));
            add (registry, lfo, "offset", range (-64, 63, 0, true));
            add (registry, lfo, "delay", range (0, 127, 0));
        }

        for (int n = 1; n <= 4; ++n)
        {
            auto const env = "venv" + juce::String (n);
            registry.context.section = n - 1;
            add (registry, env, "attack", range (0, 127, 10));
            add (registry, env, "decay", range (0, 127, 60));
            add (registry, env, "sustain", range (0, 127, 90));
            add (registry, env, "release", range (0, 127, 40));
            add (registry, env, "loop", toggle());
            add (registry, env, "retrig", toggle());
        }

        registry.context = saved;
    }

private:
    struct Shape
    {
        kel_midi::Control_Kind kind = kel_midi::Control_Kind::rotary_knob;
        int min = 0, max = 127, def = 0;
        bool bipolar = false;
        juce::StringArray choices;
    };

    static Shape choice (juce::StringArray const& names)
    {
        return { kel_midi::Control_Kind::combo, 0, names.size() - 1, 0, false, names };
    }

    static Shape range (int min, int max, int def, bool bipolar = false)
    {
        return { kel_midi::Control_Kind::rotary_knob, min, max, def, bipolar, {} };
    }

    static Shape toggle() { return { kel_midi::Control_Kind::button, 0, 1, 0, false, { "Off", "On" } }; }

    static void add (kel_midi::Parameters& registry, juce::String const& group, juce::String const& name, Shape const& s)
    {
        kel_midi::Parameter t ("vmods/" + group + "/" + name, -1);
        t.kind = s.kind;
        t.min = s.min;
        t.max = s.max;
        t.default_val = s.def;
        t.val = s.def;
        t.stored_val = s.def;
        t.bipolar = s.bipolar;
        t.choice_names = s.choices;
        t.no_sysex = true;
        t.rand_a = false;
        t.add (registry);
    }
};

} // namespace kf_test
