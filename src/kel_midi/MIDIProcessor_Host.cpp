// MIDI from the plug-in host: queued by the audio thread, handled on the hub's host thread.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/MessageBytes.h"

namespace kel_midi
{

namespace
{
    bool is_truncated (juce::MidiMessage const& message)
    {
        auto const status = message.getRawData()[0];
        return status <= 0xef && message.getRawDataSize() < juce::MidiMessage::getMessageLengthFromFirstByte (status);
    }

    // A channel message re-addressed to a channel 1..16; 0 keeps the host's channel.
    juce::MidiMessage on_channel (juce::MidiMessage const& message, int channel)
    {
        auto const* in = message.getRawData();
        auto const status = channel > 0 ? (in[0] & 0xf0) | (channel - 1) : in[0];

        return juce::MidiMessage::getMessageLengthFromFirstByte (in[0]) == 3 ? juce::MidiMessage (status, in[1], in[2])
                                                                              : juce::MidiMessage (status, in[1]);
    }
}

void MIDIProcessor::Host_Input_Thread::run()
{
    // Asleep until the audio thread queued something (or the thread is asked to stop).
    for (;;)
    {
        m_hub.m_host_wake.wait();

        if (threadShouldExit())
            return;

        ++m_hub.m_host_wakeups;
        m_hub.process_host_midi();
    }
}

void MIDIProcessor::queue_host_midi (juce::MidiBuffer const& midi)
{
    if (! midi_thru)
        return;

    for (auto const event : midi)
        m_host_in.push (event.data, event.numBytes);

    // Also when nothing fitted: the host thread reports what was dropped.
    if (! midi.isEmpty())
        m_host_wake.notify();
}

void MIDIProcessor::start_host_input()
{
    if (! m_host_thread.isThreadRunning())
        m_host_thread.startThread();
}

void MIDIProcessor::stop_host_input()
{
    m_host_thread.signalThreadShouldExit();
    m_host_wake.notify();
    m_host_thread.stopThread (2000);
}

void MIDIProcessor::process_host_midi()
{
    std::lock_guard<std::mutex> const lock (m_host_in_lock);

    m_host_in.pop_all ([this] (juce::uint8 const* data, int size)
    {
        handle_host_message (juce::MidiMessage (data, size));
    });

    if (auto const dropped = m_host_in.take_dropped(); dropped > 0)
        add_monitor_message ("Host MIDI: " + juce::String (dropped) + " messages dropped (queue full)");
}

void MIDIProcessor::handle_host_message (juce::MidiMessage const& original)
{
    if (is_truncated (original))
        return;

    auto const synth = index_of (Port_Role::synth);
    auto const status = original.getRawData()[0];
    // Host channel messages go to the device on the synth port's channel.
    auto const message = status <= 0xef ? on_channel (original, get_port (Port_Role::synth)->get_channel (0)) : original;
    auto const* data = message.getRawData();
    auto const kind = status & 0xf0;

    if (kind == 0x80 || kind == 0x90)
    {
        auto const on = kind == 0x90 && data[2] > 0;
        auto const text = "Host: Note " + juce::String (on ? "on" : "off") + " " + juce::String (data[1]) + " "
                          + juce::String (data[2]);
        add_monitor_message (bytes_of (message), {}, text);
        output_note_msg (synth, message);
    }
    else if (kind == 0xa0 || kind == 0xd0 || kind == 0xe0)
    {
        output_cc_msg (synth, message, Send_Flags::check_repeat, "Host: ");
    }
    else if (kind == 0xb0)
    {
        take_host_controller (message);
    }
    else if (kind == 0xc0)
    {
        set_prog_change ((data[0] & 0x0f) + 1, data[1], Send_Flags::pass_on);
    }
    else if (status == 0xf8)
    {
        output_raw_msg (synth, message);
    }
}

// A controller from the host counts as the device's with use_host_midi; otherwise bank selects are
// kept for the next program change and the rest goes to the device.
void MIDIProcessor::take_host_controller (juce::MidiMessage const& message)
{
    auto const* data = message.getRawData();

    if (use_host_midi)
        handleIncomingMidiMessage (nullptr, message);
    else if (data[1] == 0)
        last_host_bank_msb = data[2];
    else if (data[1] == 32)
        last_host_bank_lsb = data[2];
    else
        output_cc_msg (index_of (Port_Role::synth), message, Send_Flags::check_repeat);
}

} // namespace kel_midi
