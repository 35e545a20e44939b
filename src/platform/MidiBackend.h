#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <memory>

namespace kel_platform
{

// Access to the machine's MIDI devices. The hub opens ports through this and nothing else,
// so tests can attach in-process devices instead of hardware.
class MidiBackend
{
public:
    struct Device
    {
        juce::String name;  // normalised name, as the application matches it
        juce::String id;    // backend identifier used to open the device
    };

    // Receives every message of one opened input, on the backend's input thread.
    class Input_Sink
    {
    public:
        virtual ~Input_Sink() = default;
        virtual void handle_incoming (juce::MidiMessage const& message) = 0;
    };

    class Input
    {
    public:
        virtual ~Input() = default;
        virtual Device device() const = 0;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    class Output
    {
    public:
        virtual ~Output() = default;
        virtual Device device() const = 0;
        // Safe from any thread: sends to one output are serialised.
        virtual void send (juce::MidiMessage const& message) = 0;
    };

    virtual ~MidiBackend() = default;

    // Why no device can be listed or opened at all (no MIDI system on this machine, no
    // permission); empty when the backend works.
    virtual juce::String get_unavailable_reason() const { return {}; }

    virtual juce::Array<Device> list_inputs() = 0;
    virtual juce::Array<Device> list_outputs() = 0;

    // Null when the device cannot be opened.
    virtual std::unique_ptr<Input> open_input (juce::String const& id, Input_Sink& sink) = 0;
    virtual std::unique_ptr<Output> open_output (juce::String const& id) = 0;

    // Ports that other programs (a DAW) connect to.
    virtual std::unique_ptr<Input> create_virtual_input (juce::String const& name, Input_Sink& sink) = 0;
    virtual std::unique_ptr<Output> create_virtual_output (juce::String const& name) = 0;

    // Called on the message thread when devices appear or disappear.
    virtual void set_devices_changed_callback (std::function<void()> callback) = 0;
};

} // namespace kel_platform
