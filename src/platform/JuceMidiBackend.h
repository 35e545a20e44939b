#pragma once

#include "platform/MidiBackend.h"

#include <juce_events/juce_events.h>

namespace kel_platform
{

// The machine's MIDI devices through JUCE, which on Linux means the ALSA sequencer.
//
// Threads: lists, opening, closing and the device poll belong to the message thread (JUCE's
// ALSA client is a process-wide object without a lock of its own). Sends come from any thread.
//
// Without a usable sequencer the backend is unavailable: lists are empty, nothing opens and
// JUCE's ALSA code is never entered, so it neither asserts nor prints errors on every poll.
class JuceMidiBackend : public MidiBackend, private juce::Timer
{
public:
    static constexpr int poll_interval_ms = 1000;

    JuceMidiBackend();
    ~JuceMidiBackend() override;

    bool is_available() const;
    // Why the backend is unavailable; empty when it is available.
    juce::String get_unavailable_reason() const override;

    // The name the application matches, from an ALSA port name as JUCE or ALSA tools show it.
    static juce::String normalise_name (juce::String const& alsa_name);

    juce::Array<Device> list_inputs() override;
    juce::Array<Device> list_outputs() override;

    std::unique_ptr<Input> open_input (juce::String const& id, Input_Sink& sink) override;
    std::unique_ptr<Output> open_output (juce::String const& id) override;

    std::unique_ptr<Input> create_virtual_input (juce::String const& name, Input_Sink& sink) override;
    std::unique_ptr<Output> create_virtual_output (juce::String const& name) override;

    // Polls the lists every poll_interval_ms while a callback is set.
    void set_devices_changed_callback (std::function<void()> callback) override;

    // One poll: rescans and calls the callback when the lists changed since the last poll.
    // The timer calls this; tests may call it directly.
    void poll_devices();

private:
    struct Snapshot
    {
        juce::Array<Device> inputs, outputs;
        bool operator== (Snapshot const& other) const;
    };

    void timerCallback() override { poll_devices(); }
    Snapshot scan();

    std::function<void()> m_devices_changed;   // message thread only
    Snapshot m_last_seen;                      // message thread only
};

} // namespace kel_platform
