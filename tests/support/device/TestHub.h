#pragma once

#include "kel_midi/MIDIProcessor.h"

namespace kf_test
{

// A MIDI hub with no device behind it, for registries and parameters under test.
class TestHub : public kel_midi::MIDIProcessor
{
public:
    explicit TestHub (kel_app::AudioApp_Interface* app = nullptr, kel_platform::Platform* platform = nullptr)
        : kel_midi::MIDIProcessor (app, platform) {}
    void fetch_full_synth_state() override {}
};

// The texts of the hub's monitor entries, oldest first.
inline juce::StringArray monitor_texts (kel_midi::MIDIProcessor const& hub)
{
    juce::StringArray texts;

    for (auto const& entry : hub.get_monitor_messages())
        texts.add (entry.text);

    return texts;
}

} // namespace kf_test
