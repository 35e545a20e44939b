#pragma once

#include "kel_app/Sequencer_Interface.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/SynthSeqData.h"
#include "kel_midi/Presets.h"

namespace kf_fuzz
{

// The bank "DozezarEzuvaze" with one patch (slot 4, "Seed Lead") that owns motion data (16
// steps, 4 slots, 4 values per step) and sequence data (4 tracks of 16 steps). The Reruzov
// application's own patches carry neither, so the readers of their files need this one.
//
// Threads: the message thread only.
struct Step_World
{
    Step_World();

    kel_midi::Presets bank { { "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1 };
    kel_midi::Preset* patch = nullptr;      // owned by the bank
};

// Sequencer engines that keep their state in the sequence and motion data.
struct Seq_Engine : kel_app::Sequencer_Interface
{
    void store (juce::XmlElement& element) override { data.store (element); }
    void restore (juce::XmlElement const& element) override { data.restore (element); }
    kel_midi::SynthSeqData data { 4, 16 };
};

struct Pattern_Engine : kel_app::PatternSequencer_Interface
{
    void store (juce::XmlElement& element) override { data.store (element); }
    void restore (juce::XmlElement const& element) override { data.restore (element); }
    kel_midi::MotionData data { motion_description(), {} };

    static kel_midi::MotionData::Description motion_description()
    {
        kel_midi::MotionData::Description d;
        d.lanes = 1;
        d.steps = 16;
        return d;
    }
};

inline Step_World::Step_World()
{
    patch = new kel_midi::Preset (nullptr, 4, "Seed Lead", "Reruzov Patch");
    bank.add (patch, false);
    patch->motion = std::make_unique<kel_midi::MotionData> (Pattern_Engine::motion_description(), juce::StringArray {});
    patch->seq = std::make_unique<kel_midi::SynthSeqData> (4, 16);
}

} // namespace kf_fuzz
