#pragma once

#include "kel_kfmod_reruzov/MIDIProcessor.h"

#include <atomic>

namespace kf_test
{

// The Reruzov hub, counting what it hands to the device layer: full fetches and program changes.
struct CountingHub : kel_kf::Reruzov::MIDIProcessor
{
    using kel_kf::Reruzov::MIDIProcessor::MIDIProcessor;
    void fetch_full_synth_state() override { ++fetches; }
    void handle_pc (juce::MidiMessage const&, bool) override { ++pc_handled; }

    std::atomic<int> fetches { 0 };
    std::atomic<int> pc_handled { 0 };
};

} // namespace kf_test
