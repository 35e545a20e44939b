// The hub's outgoing path: parameter values to control changes, pairs and NRPNs, and the
// output primitives that put bytes on a port.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Presets_Interface.h"

#include <limits>

namespace kel_midi
{

namespace
{
    std::vector<juce::uint8> bytes_of (juce::MidiMessage const& message)
    {
        auto const* data = message.getRawData();
        return { data, data + message.getRawDataSize() };
    }

    juce::MidiMessage cc (int status, int controller, int value)
    {
        return juce::MidiMessage (status, controller & 0x7f, value & 0x7f);
    }

    bool has_midi_number (Parameter const& p)
    {
        return p.cc != -1 || p.nrpn_msb != -1 || p.other_control != -1;
    }
}

//==============================================================================
int MIDIProcessor::nrpn_id (int channel, int msb, int lsb)
{
    if (msb < 0 || msb > nrpn_msb_max || lsb < 0)
        return -1;

    return (juce::jmax (1, channel) - 1) * MIDIPort::stride + 128 + 128 * msb + lsb;
}

juce::String MIDIProcessor::get_callback_id_str (int id, int channel)
{
    auto const q = id / MIDIPort::stride;
    auto const r = id % MIDIPort::stride;
    auto const shown = channel != -1 ? channel + 1 : q + 1;

    if (r < 128)
        return "CC " + juce::String (shown) + "-" + juce::String (r);

    auto const k = r - 128;
    return "NRPN " + juce::String (shown) + "-" + juce::String (k / 128) + "/" + juce::String (k % 128);
}

juce::String MIDIProcessor::get_callback_id_str (juce::MidiMessage const& message)
{
    auto const* data = message.getRawData();
    auto const channel = data[0] >= 0xf0 ? 0 : (data[0] & 0x0f) + 1;
    auto const first = message.getRawDataSize() > 1 ? data[1] : 0;
    return "CC " + juce::String (channel) + "-" + juce::String (first);
}

//==============================================================================
bool MIDIProcessor::send_message (int port, juce::MidiMessage const& message)
{
    if (use_host_midi)
    {
        if (m_app != nullptr)
            m_app->add_msg_to_host_output (message);

        return true;
    }

    auto* p = get_port (port);
    return p != nullptr && p->send (message);
}

bool MIDIProcessor::output_raw_msg (int port, juce::MidiMessage const& message)
{
    if (use_host_midi)
        return send_message (port, message);

    auto* p = get_port (port);

    if (! active || p == nullptr || ! p->is_out_open())
        return false;

    return p->send (message);
}

bool MIDIProcessor::output_cc_msg (int port, juce::MidiMessage const& message, bool check_repeat, bool quiet,
                                   juce::String const& label, bool)
{
    auto* p = get_port (port);

    if (! use_host_midi && (! active || p == nullptr || ! p->is_out_open() || ! p->has_output()))
        return false;

    auto const* data = message.getRawData();
    auto const size = message.getRawDataSize();
    auto const kind = data[0] & 0xf0;
    auto const channel = (data[0] & 0x0f) + 1;
    auto const first = size > 1 ? data[1] : 0;
    auto const second = size > 2 ? data[2] : 0;

    if (kind == 0xb0)
    {
        if (check_repeat && p != nullptr && p->last_values[(size_t) cc_id (channel, first)] == second)
            return false;

        if (use_host_midi)
            return send_message (port, message);

        if (! quiet && ! (! check_repeat && first == 0x7b))
            add_monitor_message (false, bytes_of (message), get_callback_id_str (message), label + " " + juce::String (second),
                                 true, -1, false);

        return send_message (port, message);
    }

    juce::String monitor_label, text;

    switch (kind)
    {
        case 0xc0: monitor_label = "Prog Change " + juce::String (channel) + " " + juce::String (first); break;
        case 0xe0: text = label + "Pitch bend " + juce::String (channel) + " " + juce::String (second * 128 + first); break;
        case 0xa0: text = label + "PAT " + juce::String (channel) + " " + juce::String (second); break;
        case 0xd0: text = label + "PAT " + juce::String (channel) + " " + juce::String (first); break;
        default: return false;
    }

    if (! use_host_midi)
        add_monitor_message (false, bytes_of (message), monitor_label, text, true, -1, false);

    return send_message (port, message);
}

bool MIDIProcessor::output_nrpn (int port, int channel, int index, int value, bool force)
{
    auto* param = m_params != nullptr ? m_params->get_param (index) : nullptr;
    auto* p = get_port (port);

    if (param == nullptr || ! active || p == nullptr || ! p->is_out_open())
        return false;

    auto const id = nrpn_id (channel, param->nrpn_msb, param->nrpn_lsb);

    if (id >= 0 && p->last_values[(size_t) id] == value && ! force)
        return false;

    if (process_output_nrpn (port, channel, index, value))
        return true;

    auto const status = 0xb0 + (channel > 0 ? juce::jmin (channel, 16) - 1 : 0);
    std::vector<juce::MidiMessage> messages { cc (status, 0x63, param->nrpn_msb), cc (status, 0x62, param->nrpn_lsb) };

    if (param->fourteen_bit)
    {
        auto const data_msb = param->fixed_data_msb != -1 ? param->fixed_data_msb : value / 128;
        messages.push_back (cc (status, 0x06, data_msb));
        messages.push_back (cc (status, 0x26, value % 128));
    }
    else
    {
        messages.push_back (cc (status, 0x06, value));
    }

    std::vector<juce::uint8> all;

    for (auto const& m : messages)
    {
        output_cc_msg (port, m, false, true, {}, false);
        auto const bytes = bytes_of (m);
        all.insert (all.end(), bytes.begin(), bytes.end());
    }

    add_monitor_message (false, all, id >= 0 ? get_callback_id_str (id, -1) : juce::String(),
                         param->key + " " + juce::String (value), true, -1, false);

    if (id >= 0)
        p->last_values[(size_t) id] = value & 0xffff;

    return true;
}

bool MIDIProcessor::output_nrpn (int port, int channel, int lsb, int msb, int value, bool fourteen_bit, bool check_repeat)
{
    auto* p = get_port (port);

    if (lsb == -1 || msb == -1 || ! active || p == nullptr || ! p->is_out_open())
        return false;

    auto const id = nrpn_id (channel, msb, lsb);

    if (check_repeat && id >= 0 && p->last_values[(size_t) id] == value)
        return false;

    auto const status = 0xb0 + (channel > 0 ? juce::jmin (channel, 16) - 1 : 0);
    output_cc_msg (port, cc (status, 0x63, msb), false, true, {}, false);
    output_cc_msg (port, cc (status, 0x62, lsb), false, true, {}, false);

    if (fourteen_bit)
    {
        output_cc_msg (port, cc (status, 0x06, value / 128), false, true, {}, false);
        output_cc_msg (port, cc (status, 0x26, value), false, true, {}, false);
    }
    else
    {
        output_cc_msg (port, cc (status, 0x06, value), false, true, {}, false);
    }

    if (id >= 0)
        p->last_values[(size_t) id] = value & 0xffff;

    return true;
}

void MIDIProcessor::output_pc (int bank, int program, int channel, int no_resend, bool)
{
    auto* synth = get_port (0);

    if (channel == -1)
        channel = synth->get_channel (0);

    if (! active || ! synth->is_out_open())
        return;

    if (channel == -1)
        channel = midi_channel;

    auto const nibble = channel >= 1 && channel <= 16 ? channel - 1 : channel > 16 ? 15 : 0;
    output_cc_msg (0, cc (0xb0 + nibble, 0x20, bank), false, false, {}, false);
    output_cc_msg (0, juce::MidiMessage::programChange (nibble + 1, program & 0x7f), false, false, {}, false);

    if (synth->has_output() && send_state_on_pc && no_resend == 0 && m_params != nullptr)
    {
        juce::Thread::sleep (5);
        m_params->send_all (true);
    }
}

bool MIDIProcessor::set_prog_change (int channel, int program, bool no_send, bool send_pc)
{
    auto const pass_on = send_pc && ! no_send;
    auto const msb = last_host_bank_msb.load();

    if (last_host_bank_lsb != 0)
    {
        if (pass_on)
            output_pc (msb, program, channel, 0);

        return false;
    }

    // Bank selects 16 on, 32 and 33 choose a patch of the application's own lists, which the
    // device layer loads through its sysex messages; they are never passed on as bank numbers.
    auto* bank = m_app != nullptr ? m_app->get_presets() : nullptr;
    auto const banks = bank != nullptr ? bank->get_num_banks() : 1;

    if ((msb >= 16 && msb < 16 + banks) || msb == 32 || msb == 33)
        return false;

    if (pass_on)
        output_pc (msb, program, channel, 0);

    return false;
}

bool MIDIProcessor::output_note_msg (int port, juce::MidiMessage const& message, bool)
{
    auto* p = get_port (port);

    if (! use_host_midi && (! active || p == nullptr || ! p->is_out_open() || ! p->has_output()))
        return false;

    if (! message.isNoteOnOrOff())
        return false;

    auto const setting = midi_channel.load();
    auto channel = message.getChannel();

    if (setting != 255 && setting != -1)
        channel = p != nullptr && p->channel != -1 ? p->channel : setting + 1;

    if (channel < 1 || channel > 16)
        return false;

    auto const velocity = (juce::uint8) juce::jmin (127, (int) message.getVelocity());
    auto const note = message.getNoteNumber() & 0x7f;
    auto const out = message.isNoteOn() ? juce::MidiMessage::noteOn (channel, note, velocity)
                                        : juce::MidiMessage::noteOff (channel, note, velocity);
    return send_message (port, out);
}

bool MIDIProcessor::output_sysex_msg (int port, unsigned char const* data, int size, int interval, int)
{
    if (data == nullptr || size < 2 || data[0] != 0xf0 || data[size - 1] != 0xf7)
        return false;

    auto* p = get_port (port);

    if (! use_host_midi && (p == nullptr || ! p->has_output()))
        return false;

    juce::MidiMessage const message (data, size);
    send_message (port, message);

    if (interval != 0)
    {
        {
            juce::ScopedLock const lock (m_request_lock);
            last_request = message;
            retry_count = max_sysex_retries;
        }
        startTimer (retry_timer, interval);
    }

    return true;
}

void MIDIProcessor::send_all_notes_off (bool skip)
{
    if (skip)
        return;

    auto const channel = midi_channel.load();

    if (channel >= 1 && channel <= 254)
    {
        output_cc_msg (0, cc (0xb0 + juce::jmin (channel, 16) - 1, 0x7b, 0), false, false, {}, false);
        return;
    }

    for (int c = 1; c <= 16; ++c)
        output_cc_msg (0, cc (0xb0 + c - 1, 0x7b, 0), false, false, {}, false);
}

//==============================================================================
void MIDIProcessor::mark_awaiting (Parameter& p)
{
    if (p.skip_awaiting_once.exchange (false))
        return;

    p.awaiting_update = true;
    p.update_from_midi = false;

    if (p.ui_refresh_on_change)
        p.ui_refresh = true;
}

bool MIDIProcessor::output_control (int port, int channel, int index, int value, bool apply, bool mark_awaiting_flag,
                                    bool send_only, bool defer_apply, bool)
{
    auto* p = m_params != nullptr ? m_params->get_param (index) : nullptr;

    if (p == nullptr)
        return false;

    if (apply && ! send_only && ! defer_apply)
    {
        auto const skip_send = p->from_midi_echo.load();
        auto const dirty = skip_send ? midi_sets_dirty.load() : ! p->suppress_dirty.load();

        if (! p->set_val (value, dirty))
            return false;

        if (has_midi_number (*p))
            value = p->get_midi_val (p->val, false, false);
    }

    if (! active)
        return false;

    p->from_midi_echo = false;

    if (p->cc != -1 || p->nrpn_msb != -1)
    {
        if (! output_cc (port, channel, index, value, false, ! send_only))
            return false;
    }
    else
    {
        if (p->sysex_offset == -1)
            return false;

        bool handled = false;
        auto const sent = output_sysex (port, index, value, handled);

        if (handled)
            add_monitor_message (false, { 0xff }, "Sysex", p->key + " " + juce::String (value), true, -1, false);

        if (! sent)
            return false;
    }

    if (! apply && mark_awaiting_flag)
        mark_awaiting (*p);

    return true;
}

bool MIDIProcessor::output_control (Parameter& p, bool mark_awaiting_flag, bool allow_sysex, bool force, bool, bool, bool, bool)
{
    p.from_midi_echo = false;
    auto const value = p.get_midi_val (p.val, false, false);

    if (p.cc != -1 || p.nrpn_msb != -1)
    {
        auto* port = get_port (p.port_index);
        auto channel = port != nullptr ? port->get_channel (p.channel_index) : 0;

        if (! output_cc (p.port_index, channel, p.index, value, force, true))
            return false;
    }
    else if (allow_sysex && ! p.no_sysex && p.sysex_index != -1)
    {
        bool handled = false;

        if (! output_sysex (p.port_index, p.index, value, handled))
            return false;
    }

    if (mark_awaiting_flag)
        mark_awaiting (p);

    return true;
}

bool MIDIProcessor::output_cc (int port, int channel, int index, int value, bool force, bool update_value)
{
    auto* p = get_port (port);

    if (channel == -1)
    {
        if (p == nullptr)
            return false;

        channel = p->channel;
    }

    if (channel < 1 || channel > 16 || ! active || p == nullptr || ! p->is_out_open())
        return false;

    auto* param = m_params != nullptr ? m_params->get_param (index) : nullptr;

    if (param == nullptr || param->index == -1 || value < 0)
        return false;

    // Its address is shared with other values: it goes out only inside the whole image.
    if (param->image_only)
        return false;

    if (value > param->raw_limit())
        return false;

    bool result;
    auto const as_cc = param->cc != -1 && (param->nrpn_msb == -1 || ! param->fourteen_bit_enabled);

    if (! as_cc)
    {
        result = output_nrpn (port, channel, index, value, force);
    }
    else
    {
        auto const id = cc_id (channel, param->cc);

        if (p->last_values[(size_t) id] == value && ! force)
        {
            result = false;
        }
        else if (process_output_cc (port, channel, index, value))
        {
            result = true;
            p->last_values[(size_t) id] = value & 0xffff;
        }
        else
        {
            auto const status = 0xb0 + channel - 1;

            if (param->byte_cc_pair)
            {
                auto const first = cc (status, param->cc, value / 2);
                auto const second = cc (status, param->cc + 32, (value * 64) & 0x40);
                result = output_cc_msg (port, first, false, true, {}, false)
                         && output_cc_msg (port, second, false, true, {}, false);
                add_monitor_message (false,
                                     { (juce::uint8) status, (juce::uint8) param->cc, (juce::uint8) (value / 2),
                                       (juce::uint8) status, (juce::uint8) (param->cc + 32), (juce::uint8) ((value * 64) & 0x40) },
                                     get_callback_id_str (id, -1), param->key + " " + juce::String (value), true, -1, false);
            }
            else
            {
                result = output_cc_msg (port, cc (status, param->cc, value), ! force, false, param->key, false);
            }

            // Recorded only when it went out, so a failed send is tried again next time.
            if (result)
                p->last_values[(size_t) id] = value & 0xffff;
        }
    }

    if (update_value)
        param->set_val_from_midi (value, true, false);

    return result;
}

void MIDIProcessor::clear_curr_cc_val (int, Parameter& p)
{
    if ((p.cc == -1 && p.nrpn_msb == -1) || p.sysex_type == SysexType::text)
        return;

    auto* synth = get_port (0);
    auto const channel = synth->get_channel (p.channel_index);
    auto const id = p.nrpn_msb != -1 ? nrpn_id (channel, p.nrpn_msb, p.nrpn_lsb) : cc_id (channel, p.cc);

    if (juce::isPositiveAndBelow (id, MIDIPort::table_size))
        synth->last_values[(size_t) id] = -1;
}

bool MIDIProcessor::output_sysex (int, int, int, bool& handled)
{
    auto const auto_send = m_app != nullptr && m_app->get_app_state().get_setting ("auto_send").toString().getIntValue() == 1;
    m_listeners.call ([auto_send] (Listener& l) { l.midi_update_needs_send (! auto_send); });
    handled = true;
    return false;
}

} // namespace kel_midi
