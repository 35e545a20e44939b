#pragma once

#include "platform/MidiBackend.h"

#include <array>
#include <atomic>
#include <memory>

namespace kel_midi
{

// One logical port of the hub: the device input and output it is connected to and the
// MIDI channel of each part it serves.
class MIDIPort
{
public:
    enum MIDIStatus { connected = 0, in_failed = 1, out_failed = 2, closed = 3 };

    static constexpr int max_parts = 16;

    explicit MIDIPort (int index);

    int get_index() const { return m_index; }

    // 1 to 16.
    int get_channel (int part = 0) const;
    // Channels outside 1 to 16 and parts outside the table are ignored.
    void set_channel (int part, int channel);

    // Names of the devices in use, "[None]" when none is open. No input is opened yet.
    juce::String get_in_name() const { return "[None]"; }
    juce::String get_out_name() const;

    void attach_output (std::unique_ptr<kel_platform::MidiBackend::Output> output);
    void detach_output();
    bool has_output() const;
    // Sends on the attached output; false when none is attached. Callable from any thread.
    bool send (juce::MidiMessage const& message);

    std::atomic<int> status { closed };

private:
    int const m_index;
    std::array<std::atomic<int>, max_parts> m_channels;   // 0-based

    juce::CriticalSection mutable m_output_lock;
    std::unique_ptr<kel_platform::MidiBackend::Output> m_output;   // guarded by m_output_lock
};

} // namespace kel_midi
