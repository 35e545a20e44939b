#pragma once

#include "kel_midi/MIDIProcessor.h"

namespace kel_kf::Reruzov
{

// The Reruzov's MIDI hub.
class MIDIProcessor : public kel_midi::MIDIProcessor
{
public:
    using kel_midi::MIDIProcessor::MIDIProcessor;

    // Fetching the device's patches and session needs its sysex messages, which this hub
    // does not speak yet: nothing is requested.
    void fetch_full_synth_state() override {}
};

} // namespace kel_kf::Reruzov
