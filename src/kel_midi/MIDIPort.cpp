#include "kel_midi/MIDIPort.h"

namespace kel_midi
{

MIDIPort::MIDIPort (int index) : m_index (index)
{
    for (auto& channel : m_channels)
        channel = 0;
}

int MIDIPort::get_channel (int part) const
{
    return juce::isPositiveAndBelow (part, max_parts) ? m_channels[(size_t) part].load() + 1 : 1;
}

void MIDIPort::set_channel (int part, int channel)
{
    if (juce::isPositiveAndBelow (part, max_parts) && channel >= 1 && channel <= 16)
        m_channels[(size_t) part] = channel - 1;
}

juce::String MIDIPort::get_out_name() const
{
    juce::ScopedLock const lock (m_output_lock);
    return m_output != nullptr ? m_output->device().name : juce::String ("[None]");
}

void MIDIPort::attach_output (std::unique_ptr<kel_platform::MidiBackend::Output> output)
{
    juce::ScopedLock const lock (m_output_lock);
    m_output = std::move (output);
}

void MIDIPort::detach_output()
{
    std::unique_ptr<kel_platform::MidiBackend::Output> old;
    {
        juce::ScopedLock const lock (m_output_lock);
        old = std::move (m_output);
    }
}

bool MIDIPort::has_output() const
{
    juce::ScopedLock const lock (m_output_lock);
    return m_output != nullptr;
}

bool MIDIPort::send (juce::MidiMessage const& message)
{
    juce::ScopedLock const lock (m_output_lock);

    if (m_output == nullptr)
        return false;

    m_output->send (message);
    return true;
}

} // namespace kel_midi
