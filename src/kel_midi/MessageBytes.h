#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace kel_midi
{

// A message's bytes as they go on the wire (a sysex message with its F0 and F7).
inline std::vector<juce::uint8> bytes_of (juce::MidiMessage const& message)
{
    auto const* data = message.getRawData();
    return { data, data + message.getRawDataSize() };
}

} // namespace kel_midi
