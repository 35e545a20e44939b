#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_midi
{

namespace
{
    // The monitor keeps the most recent messages only.
    constexpr size_t max_monitor_messages = 2000;

    std::vector<juce::uint8> bytes_of (juce::MidiMessage const& message)
    {
        auto const* data = message.getRawData();
        return { data, data + message.getRawDataSize() };
    }
}

MIDIProcessor::MIDIProcessor (kel_app::AudioApp_Interface* app) : m_app (app)
{
    for (int i = 0; i < num_ports; ++i)
        ports.add (new MIDIPort (i));

    for (int i = 0; i < num_lfos; ++i)
        lfos.add (new LFO (i));

    for (int i = 0; i < num_envs; ++i)
        envs.add (new Env (i));

    for (int i = 0; i < num_vmacros; ++i)
        vmacros.add (new VMacro (i));

    for (int i = 0; i < num_vmods; ++i)
        vmods.add (new VMod (this, i));
}

MIDIProcessor::~MIDIProcessor()
{
    vmods.clear();
    vmacros.clear();
}

kel_app::Parameters_Interface* MIDIProcessor::get_parameters_interface()
{
    return m_params;
}

bool MIDIProcessor::output_control (int, int, int, int, bool, bool, bool, bool, bool)
{
    // Parameter values reach the device through the device hub's output path.
    return false;
}

bool MIDIProcessor::output_control (Parameter&, bool, bool, bool, bool, bool, bool, bool)
{
    return false;
}

void MIDIProcessor::clear_curr_cc_val (int, Parameter&) {}

bool MIDIProcessor::output_raw_msg (int port, juce::MidiMessage const& message)
{
    return juce::isPositiveAndBelow (port, num_ports) && ports[port]->send (message);
}

bool MIDIProcessor::output_note_msg (int port, juce::MidiMessage const& message, bool)
{
    return output_raw_msg (port, message);
}

bool MIDIProcessor::output_cc_msg (int port, juce::MidiMessage const& message, bool, bool,
                                   juce::String const& monitor_prefix, bool)
{
    auto const sent = output_raw_msg (port, message);
    add_monitor_message (false, bytes_of (message), {}, monitor_prefix + message.getDescription(), true, port, false);
    return sent;
}

bool MIDIProcessor::output_sysex_msg (int port, unsigned char const* data, int size, int, int)
{
    if (data == nullptr || size < 2 || data[0] != 0xf0 || data[size - 1] != 0xf7)
        return false;

    return output_raw_msg (port, juce::MidiMessage (data, size));
}

void MIDIProcessor::set_prog_change (int channel, int program, bool, bool)
{
    if (channel < 1 || channel > 16 || ! juce::isPositiveAndBelow (program, 128))
        return;

    output_raw_msg (0, juce::MidiMessage::programChange (channel, program));
}

void MIDIProcessor::send_all_notes_off (bool)
{
    auto* synth = ports[0];
    juce::SortedSet<int> channels;

    for (int part = 0; part < 3; ++part)
        channels.add (synth->get_channel (part));

    for (auto channel : channels)
        synth->send (juce::MidiMessage::allNotesOff (channel));
}

void MIDIProcessor::handleIncomingMidiMessage (juce::MidiInput*, juce::MidiMessage const& message)
{
    add_monitor_message (true, bytes_of (message), {}, message.getDescription(), true, 0, false);
}

void MIDIProcessor::add_monitor_message (juce::String const& text, bool, bool, bool)
{
    add_monitor_message (false, {}, {}, text, true, -1, false);
}

void MIDIProcessor::add_monitor_message (bool incoming, std::vector<juce::uint8> const& bytes, juce::String const& label,
                                         juce::String const& text, bool, int port, bool force)
{
    if (! force && ! show_midi_monitor)
        return;

    juce::ScopedLock const lock (m_monitor_lock);

    if (m_monitor.size() >= max_monitor_messages)
        m_monitor.erase (m_monitor.begin(), m_monitor.begin() + (long) (max_monitor_messages / 4));

    m_monitor.push_back ({ incoming, bytes, label, text, port });
}

std::vector<MIDIProcessor::Monitor_Message> MIDIProcessor::get_monitor_messages() const
{
    juce::ScopedLock const lock (m_monitor_lock);
    return m_monitor;
}

} // namespace kel_midi
