/*
 * Opens and closes an OSC sender and receiver and turns parameter values into OSC messages.
 * setup_osc closes both sides, opens them again if asked, and then has the hub's registry send its
 * values. output_osc scales a value with position_of, builds its address with address_of and
 * passes the message to send_packet, which sends only while m_connected is set. Where both locks
 * are needed, m_setup_lock is taken before m_send_lock; the reverse order could deadlock.
 */
#include "kel_midi/osc/OSCProcessor.h"

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"

#include <iostream>

namespace kel_midi
{

OSCProcessor::OSCProcessor (MIDIProcessor* hub)
    : m_hub (hub), m_input ([] (juce::OSCBundle::Element const&) {})
{
}

OSCProcessor::~OSCProcessor()
{
    std::lock_guard<std::mutex> const setup (m_setup_lock);
    disconnect_all();
}

void OSCProcessor::disconnect_all()
{
    {
        // The flag falls under the same lock that closes the sender, so send_packet never finds it
        // set on a closed one. Senders do not wait for the receiver to stop.
        std::lock_guard<std::mutex> const send (m_send_lock);
        m_connected = false;
        m_sender.disconnect();
    }

    // Stops the receiver's thread and frees the in port.
    m_input.disconnect();
}

bool OSCProcessor::setup_osc (bool enable, bool)
{
    bool connected = false;

    {
        std::lock_guard<std::mutex> const setup (m_setup_lock);

        // Both sides are closed whatever the last set-up left open.
        disconnect_all();

        if (enable)
        {
            bool out_open = false;
            {
                std::lock_guard<std::mutex> const send (m_send_lock);
                out_open = m_sender.connect (host, out_port);
            }

            if (! out_open)
                std::cerr << "Cannot open outbound OSC: " << host << ":" << out_port << std::endl;

            auto const in_open = m_input.connect (in_port);

            if (! in_open)
                std::cerr << "Cannot open inbound OSC: " << in_port << std::endl;

            connected = out_open && in_open;

            // A half-open connection is closed again: the in port is never left bound.
            if (! connected)
                disconnect_all();
        }

        std::lock_guard<std::mutex> const send (m_send_lock);
        // A later set_prefix leaves the ping address as it is until setup_osc runs again, with or
        // without enable.
        m_ping_address = m_prefix + "/ping";
        m_connected = connected;
    }

    // Both locks are free again here. std::mutex is not recursive, so a value sent from these
    // calls under m_send_lock would block on itself in send_packet.
    if (connected)
    {
        if (auto* observer = m_observer.load())
            observer->osc_connected();

        if (auto* params = m_hub != nullptr ? m_hub->get_params() : nullptr)
            params->send_osc_update (Parameters::Osc_Scope::all_parameters);
    }

    return connected;
}

float OSCProcessor::position_of (int value, int min, int max)
{
    if (value == Parameter::no_value || value == min || max == min)
        return 0.0f;

    // Doubles keep the subtraction from overflowing int. A reversed range works too: value 32, min
    // 127, max 0 gives -95 / -127, about 0.75.
    return static_cast<float> (juce::jlimit (0.0, 1.0, (value - static_cast<double> (min)) / (max - static_cast<double> (min))));
}

juce::String OSCProcessor::address_of (juce::String const& prefix, juce::String const& path)
{
    auto const full = prefix + path;

    if (full.getNumBytesAsUTF8() <= (size_t) max_address_bytes)
        return full;

    // Cut at a character boundary, never inside a multi-byte character.
    auto const start = full.toUTF8();
    auto end = start;

    // The text is over the limit, so the loop breaks before the terminator. With 62 bytes taken, a
    // two-byte character would end at 64, past 63, so the result stays at 62 bytes.
    for (;;)
    {
        auto next = end;
        next.getAndAdvance();

        if (next.getAddress() - start.getAddress() > max_address_bytes)
            break;

        end = next;
    }

    return juce::String (start, end);
}

void OSCProcessor::output_osc (Parameter const& parameter, int, bool)
{
    if (! m_enabled || ! parameter.osc_active)
        return;

    auto const position = position_of (parameter.val, parameter.min, parameter.max);

    // An address OSC refuses (a bad prefix or path) skips this value only.
    try
    {
        juce::OSCMessage message { juce::OSCAddressPattern (address_of (get_prefix(), parameter.osc_address)) };

        if (parameter.osc_address == "fx1_param" || parameter.osc_address == "fx2_param")
        {
            send (message);
            return;
        }

        if (auto* observer = m_observer.load())
            observer->osc_value_out (parameter, position);

        message.addFloat32 (position);
        send (message);
    }
    catch (juce::OSCFormatError const&)
    {
    }
}

juce::String OSCProcessor::get_prefix() const
{
    std::lock_guard<std::mutex> const lock (m_send_lock);
    return m_prefix;
}

void OSCProcessor::set_prefix (juce::String prefix)
{
    std::lock_guard<std::mutex> const lock (m_send_lock);
    m_prefix = std::move (prefix);
}

juce::String OSCProcessor::get_ping_address() const
{
    std::lock_guard<std::mutex> const lock (m_send_lock);
    return m_ping_address;
}

void OSCProcessor::set_enabled (bool enabled)
{
    // exchange returns the old value in the same atomic step, so setting the state it already has
    // leaves m_changed alone.
    if (m_enabled.exchange (enabled) != enabled)
        m_changed = true;
}

template <typename Packet>
bool OSCProcessor::send_packet (Packet const& packet)
{
    std::lock_guard<std::mutex> const lock (m_send_lock);
    return m_connected && m_sender.send (packet);
}

bool OSCProcessor::send (juce::OSCBundle const& bundle) { return send_packet (bundle); }
bool OSCProcessor::send (juce::OSCMessage const& message) { return send_packet (message); }

} // namespace kel_midi
