// The hub's outgoing path: parameter values to control changes, pairs and NRPNs, and the
// output primitives that put bytes on a port.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/MessageBytes.h"
#include "kel_midi/params/Parameters.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Presets_Interface.h"

#include <limits>

namespace kel_midi
{

namespace
{
    juce::MidiMessage cc (int status, int controller, int value)
    {
        // Controller and value are cut to seven bits, so a caller may pass a wider number and get
        // its low part: 300 goes out as 44.
        return juce::MidiMessage (status, controller & 0x7f, value & 0x7f);
    }

    bool has_midi_number (Parameter const& p)
    {
        // Includes other_control, although the send paths here choose between control change, NRPN
        // and sysex without looking at it.
        return p.cc != -1 || p.nrpn_msb != -1 || p.other_control != -1;
    }

    // A value that went out as MIDI is mirrored over OSC while OSC is connected.
    void mirror_osc (OSCProcessor& osc, Parameter const& p, int value)
    {
        if (osc.is_connected() && p.osc_address.isNotEmpty())
            osc.output_osc (p, value);
    }
}

//==============================================================================
int MIDIProcessor::nrpn_id (int channel, int msb, int lsb)
{
    // Returns -1 for an address that has no slot; callers then skip the last_values table.
    if (msb < 0 || msb > nrpn_msb_max || lsb < 0)
        return -1;

    // Each channel owns a block of stride slots, with its 128 controllers first and the NRPNs
    // after them. Channel 2, msb 1, lsb 5 gives stride + 128 + 128 + 5 = stride + 261. A channel
    // below 1 counts as 1.
    return (juce::jmax (1, channel) - 1) * MIDIPort::stride + 128 + 128 * msb + lsb;
}

// Undoes the slot numbering of nrpn_id(): stride + 261 splits into block 1 and remainder 261, then
// 261 - 128 = 133 reads as "NRPN 2-1/5". A channel passed in counts from 0 and replaces the one
// found in the id.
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
    // System messages from 0xf0 up carry no channel in their low bits, so they are shown with 0.
    auto const channel = data[0] >= 0xf0 ? 0 : (data[0] & 0x0f) + 1;
    auto const first = message.getRawDataSize() > 1 ? data[1] : 0;
    return "CC " + juce::String (channel) + "-" + juce::String (first);
}

//==============================================================================
bool MIDIProcessor::send_message (int port, juce::MidiMessage const& message)
{
    // In host mode the port number plays no part and the result is true even without an
    // application to take the message.
    if (use_host_midi)
    {
        if (m_app != nullptr)
            m_app->add_msg_to_host_output (message);

        return true;
    }

    auto* p = get_port (port);
    return p != nullptr && p->send (message);
}

// Sends a message as it is, with no log entry and no comparison with the last value. The active
// and open tests apply only outside host mode.
bool MIDIProcessor::output_raw_msg (int port, juce::MidiMessage const& message)
{
    if (use_host_midi)
        return send_message (port, message);

    auto* p = get_port (port);

    if (! active || p == nullptr || ! p->is_out_open())
        return false;

    return p->send (message);
}

bool MIDIProcessor::output_cc_msg (int port, juce::MidiMessage const& message, Send_Flags flags, juce::String const& label)
{
    auto* p = get_port (port);

    // Host mode goes on without a port, so p may still be null below this test.
    if (! use_host_midi && (! active || p == nullptr || ! p->is_out_open() || ! p->has_output()))
        return false;

    auto const* data = message.getRawData();
    auto const size = message.getRawDataSize();
    auto const kind = data[0] & 0xf0;
    auto const channel = (data[0] & 0x0f) + 1;
    auto const first = size > 1 ? data[1] : 0;
    auto const second = size > 2 ? data[2] : 0;
    auto const check_repeat = has_flag (flags, Send_Flags::check_repeat);

    if (kind == 0xb0)
    {
        // The table is only read here. The callers that know the full value write it, because a
        // single message may be just one part of an NRPN or a pair.
        if (check_repeat && p != nullptr && p->last_values[(size_t) cc_id (channel, first)] == second)
            return false;

        if (use_host_midi)
            return send_message (port, message);

        // All notes off goes unlogged unless it was checked against the last value.
        if (! has_flag (flags, Send_Flags::quiet) && ! (! check_repeat && first == 0x7b))
            add_monitor_message (bytes_of (message), get_callback_id_str (message), label + " " + juce::String (second));

        return send_message (port, message);
    }

    juce::String monitor_label, text;

    switch (kind)
    {
        case 0xc0: monitor_label = "Prog Change " + juce::String (channel) + " " + juce::String (first); break;
        // Pitch bend is a 14-bit value with its low seven bits first: data bytes 0 and 64 give 64
        // * 128 + 0 = 8192, the centre.
        case 0xe0: text = label + "Pitch bend " + juce::String (channel) + " " + juce::String (second * 128 + first); break;
        // Key pressure names the note in its first data byte and the pressure in the second;
        // channel pressure has only the one byte.
        case 0xa0: text = label + "PAT " + juce::String (channel) + " " + juce::String (second); break;
        case 0xd0: text = label + "PAT " + juce::String (channel) + " " + juce::String (first); break;
        // Notes and system messages are refused here; output_note_msg() and output_sysex_msg()
        // handle those.
        default: return false;
    }

    if (! use_host_midi)
        add_monitor_message (bytes_of (message), monitor_label, text);

    return send_message (port, message);
}

// Sends a parameter's value as one NRPN group. A value equal to the last one sent is held back and
// gives false, unless force is set.
bool MIDIProcessor::output_nrpn (Control_Address const& address, int value, Send_Flags flags)
{
    auto* param = m_params != nullptr ? m_params->get_param (address.index) : nullptr;
    auto* p = get_port (address.port);

    if (param == nullptr || ! active || p == nullptr || ! p->is_out_open())
        return false;

    auto const id = nrpn_id (address.channel, param->nrpn_msb, param->nrpn_lsb);

    if (id >= 0 && p->last_values[(size_t) id] == value && ! has_flag (flags, Send_Flags::force))
        return false;

    // When this call takes the value over, nothing more is sent or logged here and last_values
    // stays as it was.
    if (process_output_nrpn (address.port, address.channel, address.index, value))
        return true;

    // Channels count from 1 and are held to 16: channel 3 gives 0xb2, anything above 16 gives
    // 0xbf, and 0 or less gives 0xb0.
    auto const status = 0xb0 + (address.channel > 0 ? juce::jmin (address.channel, 16) - 1 : 0);
    // The two number messages must come before the data entry, since the receiver applies the data
    // to the parameter selected last.
    std::vector<juce::MidiMessage> messages { cc (status, 0x63, param->nrpn_msb), cc (status, 0x62, param->nrpn_lsb) };

    if (param->fourteen_bit)
    {
        // A 14-bit value is split by 128: 300 goes out as 2 and 44. A fixed data msb takes the
        // place of the upper part, and the lower part is still taken from the value.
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
        // The parts go out quietly and their bytes are gathered, so the monitor shows one entry
        // for the whole group.
        output_cc_msg (address.port, m, Send_Flags::quiet);
        auto const bytes = bytes_of (m);
        all.insert (all.end(), bytes.begin(), bytes.end());
    }

    add_monitor_message (all, id >= 0 ? get_callback_id_str (id, -1) : juce::String(), param->key + " " + juce::String (value));

    if (id >= 0)
        p->last_values[(size_t) id] = value & 0xffff;

    return true;
}

// Sends a ready-made NRPN. Unlike the parameter form it repeats an equal value unless check_repeat
// asks otherwise, and it adds no monitor entry.
bool MIDIProcessor::output_nrpn (int port, Nrpn_Message const& nrpn, Send_Flags flags)
{
    auto* p = get_port (port);

    if (nrpn.lsb == -1 || nrpn.msb == -1 || ! active || p == nullptr || ! p->is_out_open())
        return false;

    auto const id = nrpn_id (nrpn.channel, nrpn.msb, nrpn.lsb);

    if (has_flag (flags, Send_Flags::check_repeat) && id >= 0 && p->last_values[(size_t) id] == nrpn.value)
        return false;

    auto const status = 0xb0 + (nrpn.channel > 0 ? juce::jmin (nrpn.channel, 16) - 1 : 0);
    output_cc_msg (port, cc (status, 0x63, nrpn.msb), Send_Flags::quiet);
    output_cc_msg (port, cc (status, 0x62, nrpn.lsb), Send_Flags::quiet);

    if (nrpn.fourteen_bit)
    {
        output_cc_msg (port, cc (status, 0x06, nrpn.value / 128), Send_Flags::quiet);
        // The whole value is passed and cc() keeps its low seven bits, so 300 gives 44 here after
        // 2 above.
        output_cc_msg (port, cc (status, 0x26, nrpn.value), Send_Flags::quiet);
    }
    else
    {
        output_cc_msg (port, cc (status, 0x06, nrpn.value), Send_Flags::quiet);
    }

    if (id >= 0)
        p->last_values[(size_t) id] = nrpn.value & 0xffff;

    return true;
}

void MIDIProcessor::pause_after_bulk_value (Parameter const& parameter)
{
    // The delay is read once, so the value tested is the value used; zero or less means no pause.
    if (auto const delay = bulk_send_delay.load(); delay > 0)
        if (auto* port = get_port (parameter.port_index))
            port->pause_output (delay);
}

void MIDIProcessor::output_pc (int bank, int program, int channel, Send_Flags flags)
{
    auto* synth = get_port (Port_Role::synth);

    // A channel of -1 is looked up on the synth port first, and in the general MIDI channel
    // setting only if the port has none either.
    if (channel == -1)
        channel = synth->get_channel (0);

    if (! active || ! synth->is_out_open())
        return;

    if (channel == -1)
        channel = midi_channel;

    // Status bytes count channels from 0: channel 3 becomes 2, anything above 16 becomes 15, and
    // anything below 1 becomes 0.
    auto const nibble = channel >= 1 && channel <= 16 ? channel - 1 : channel > 16 ? 15 : 0;
    auto const port = index_of (Port_Role::synth);
    // The bank select has to precede the program change, which picks a program from the bank
    // already selected.
    output_cc_msg (port, cc (0xb0 + nibble, 0x20, bank));
    output_cc_msg (port, juce::MidiMessage::programChange (nibble + 1, program & 0x7f));

    // The program change makes the device load a patch of its own, so the parameters are sent
    // after it unless the caller wants the device's state kept. The pause comes first, so that it
    // precedes them.
    if (synth->has_output() && send_state_on_pc && ! has_flag (flags, Send_Flags::keep_device_state) && m_params != nullptr)
    {
        synth->pause_output (5);
        m_params->send_all();
    }
}

bool MIDIProcessor::set_prog_change (int channel, int program, Send_Flags flags)
{
    auto const pass_on = has_flag (flags, Send_Flags::pass_on);
    auto const msb = last_host_bank_msb.load();

    // With a non-zero bank LSB the application's own lists are not considered, and the change is
    // passed on if asked.
    if (last_host_bank_lsb != 0)
    {
        if (pass_on)
            output_pc (msb, program, channel);

        return false;
    }

    // Bank selects 16 on, 32 and 33 choose a patch of the application's own lists, which the
    // device layer loads through its sysex messages; they are never passed on as bank numbers.
    auto* bank = m_app != nullptr ? m_app->get_presets() : nullptr;
    auto const banks = bank != nullptr ? bank->get_num_banks() : 1;

    // With 4 banks the numbers 16 to 19 are the application's. Without a presets object one bank
    // is assumed, leaving just 16.
    if ((msb >= 16 && msb < 16 + banks) || msb == 32 || msb == 33)
        return false;

    if (pass_on)
        output_pc (msb, program, channel);

    return false;
}

bool MIDIProcessor::output_note_msg (int port, juce::MidiMessage const& message, Note_Channel which)
{
    auto* p = get_port (port);

    if (! use_host_midi && (! active || p == nullptr || ! p->is_out_open() || ! p->has_output()))
        return false;

    if (! message.isNoteOnOrOff())
        return false;

    auto const setting = midi_channel.load();
    auto channel = message.getChannel();

    // The values 255 and -1 leave the note on its own channel. Otherwise the port's channel goes
    // before the general setting.
    if (which == Note_Channel::port && setting != 255 && setting != -1)
        channel = p != nullptr && p->channel != -1 ? p->channel : setting + 1;

    if (channel < 1 || channel > 16)
        return false;

    auto const velocity = (juce::uint8) juce::jmin (127, (int) message.getVelocity());
    auto const note = message.getNoteNumber() & 0x7f;
    // The note is rebuilt with the chosen channel. JUCE does not count a note-on of velocity 0 as
    // a note-on, so that one leaves as a note-off.
    auto const out = message.isNoteOn() ? juce::MidiMessage::noteOn (channel, note, velocity)
                                        : juce::MidiMessage::noteOff (channel, note, velocity);
    return send_message (port, out);
}

bool MIDIProcessor::output_sysex_msg (int port, unsigned char const* data, int size, int interval)
{
    // Only a complete sysex message is accepted, from its 0xf0 start to its 0xf7 end.
    if (data == nullptr || size < 2 || data[0] != 0xf0 || data[size - 1] != 0xf7)
        return false;

    auto* p = get_port (port);

    if (! use_host_midi && (p == nullptr || ! p->has_output()))
        return false;

    juce::MidiMessage const message (data, size);

    // The resends are armed before the request goes out: a reply that comes at once (on the
    // MIDI input thread) then finds them and stops them, instead of being followed by a resend.
    if (interval != 0)
    {
        {
            // The request and its retry count change together under the lock, which is released
            // before the timer starts.
            juce::ScopedLock const lock (m_request_lock);
            last_request = message;
            retry_count = max_sysex_retries;
        }
        startTimer (retry_timer, interval);
    }

    send_message (port, message);
    // True means the message was well formed and handed on; the result of the send itself is not
    // reported.
    return true;
}

void MIDIProcessor::send_all_notes_off (bool skip)
{
    if (skip)
        return;

    auto const channel = midi_channel.load();

    // A single channel gets one message, with numbers from 17 to 254 held to 16. Every other
    // setting falls through to all sixteen channels.
    if (channel >= 1 && channel <= 254)
    {
        output_cc_msg (index_of (Port_Role::synth), cc (0xb0 + juce::jmin (channel, 16) - 1, 0x7b, 0));
        return;
    }

    for (int c = 1; c <= 16; ++c)
        output_cc_msg (index_of (Port_Role::synth), cc (0xb0 + c - 1, 0x7b, 0));
}

//==============================================================================
void MIDIProcessor::mark_awaiting (Parameter& p)
{
    // The exchange uses the skip up, so it spares the parameter one marking and the next call
    // marks it again.
    if (p.skip_awaiting_once.exchange (false))
        return;

    p.awaiting_update = true;
    p.update_from_midi = false;

    if (p.ui_refresh_on_change)
        p.ui_refresh = true;
}

// Carries a control's new value to the parameter, the host, the device and OSC, in that order. A
// false result may still leave the value applied, for instance when the hub is not active.
bool MIDIProcessor::output_control (Control_Address const& address, int value, Send_Flags flags)
{
    auto* p = m_params != nullptr ? m_params->get_param (address.index) : nullptr;

    if (p == nullptr)
        return false;

    auto const apply = has_flag (flags, Send_Flags::apply);
    auto const send_only = has_flag (flags, Send_Flags::send_only);
    auto const applied = apply && ! send_only && ! has_flag (flags, Send_Flags::defer_apply);

    if (applied)
    {
        // Read before the flag is reset further down. A value that came in by MIDI marks the patch
        // as changed only if midi_sets_dirty says so; others do unless the parameter suppresses
        // it.
        auto const skip_send = p->from_midi_echo.load();
        auto const dirty = skip_send ? midi_sets_dirty.load() : ! p->suppress_dirty.load();

        if (! p->set_val (value, notify_dirty_if (dirty)))
            return false;

        // The host is told before the active test, so it follows even when nothing can go to the
        // device.
        follow_in_host (*p);

        // The value to send is taken again from what the parameter now holds, in its MIDI
        // encoding. A parameter without a MIDI number keeps the value as passed.
        if (has_midi_number (*p))
            value = p->get_midi_val (p->val);
    }

    if (! active)
        return false;

    // An applied value is written once: what goes out is not read back into it, which would
    // move it again wherever the device's encoding rounds.
    p->from_midi_echo = false;
    // Only a value not yet applied carries update_value, which lets output_cc() store it in the
    // parameter.
    auto const sent = p->cc != -1 || p->nrpn_msb != -1
                          ? output_cc (address, value, send_only || applied ? Send_Flags::none : Send_Flags::update_value)
                          : send_sysex_value (*p, address, value);

    if (! sent)
        return false;

    // The control that sent the value has taken the parameter over: its level mark goes.
    if (! send_only && p->level_mark.load())
        p->level_mark = false;

    mirror_osc (m_osc, *p, value);

    if (! apply && has_flag (flags, Send_Flags::mark_awaiting))
        mark_awaiting (*p);

    return true;
}

void MIDIProcessor::follow_in_host (Parameter& p)
{
    if (! kel_app::AppState::is_plugin() || m_params == nullptr || p.host_param == nullptr)
        return;

    // Off the message thread the registry only queues the push for it.
    m_params->update_host (p, Parameter::no_value, false);
}

bool MIDIProcessor::send_sysex_value (Parameter& p, Control_Address const& address, int value)
{
    if (p.sysex_offset == -1)
        return false;

    bool handled = false;
    auto const sent = output_sysex (address.port, address.index, value, handled);

    // The log entry depends on handled and not on sent, so a value can be logged and still be
    // reported as unsent.
    if (handled)
        add_monitor_message ({ 0xff }, "Sysex", p.key + " " + juce::String (value));

    return sent;
}

// Sends the value the parameter already holds. A parameter that takes neither branch sends nothing
// to the device, yet is still mirrored over OSC and gives true.
bool MIDIProcessor::output_control (Parameter& p, Send_Flags flags)
{
    p.from_midi_echo = false;
    auto const value = p.get_midi_val (p.val);

    if (p.cc != -1 || p.nrpn_msb != -1)
    {
        auto* port = get_port (p.port_index);
        // A missing port gives channel 0, which output_cc() refuses.
        auto const channel = port != nullptr ? port->get_channel (p.channel_index) : 0;
        auto const force = has_flag (flags, Send_Flags::force) ? Send_Flags::force : Send_Flags::none;

        if (! output_cc ({ p.port_index, channel, p.index }, value, force | Send_Flags::update_value))
            return false;
    }
    else if (has_flag (flags, Send_Flags::allow_sysex) && ! p.no_sysex && p.sysex_index != -1)
    {
        bool handled = false;

        if (! output_sysex (p.port_index, p.index, value, handled))
            return false;
    }

    mirror_osc (m_osc, p, value);

    if (has_flag (flags, Send_Flags::mark_awaiting))
        mark_awaiting (p);

    return true;
}

bool MIDIProcessor::output_cc (Control_Address const& address, int value, Send_Flags flags)
{
    auto* p = get_port (address.port);
    auto channel = address.channel;

    if (channel == -1 && p != nullptr)
        channel = p->channel;

    if (channel < 1 || channel > 16 || ! active || p == nullptr || ! p->is_out_open())
        return false;

    auto* param = m_params != nullptr ? m_params->get_param (address.index) : nullptr;

    // Its address is shared with other values: it goes out only inside the whole image.
    if (param == nullptr || param->index == -1 || value < 0 || param->image_only || value > param->raw_limit())
        return false;

    // A parameter with both numbers goes out as a control change until its 14-bit form is enabled;
    // with only one number, that one is used.
    auto const as_cc = param->cc != -1 && (param->nrpn_msb == -1 || ! param->fourteen_bit_enabled);
    Control_Address const on_channel { address.port, channel, address.index };
    auto const force = has_flag (flags, Send_Flags::force) ? Send_Flags::force : Send_Flags::none;
    auto const result = as_cc ? send_cc_value (*p, *param, on_channel, value, force) : output_nrpn (on_channel, value, force);

    // Runs whatever the result, so the parameter takes the value even when a repeat was held back.
    if (has_flag (flags, Send_Flags::update_value))
        param->set_val_from_midi (value, Set::notify_dirty);

    return result;
}

bool MIDIProcessor::send_cc_value (MIDIPort& port, Parameter& param, Control_Address const& address, int value, Send_Flags flags)
{
    auto const force = has_flag (flags, Send_Flags::force);
    auto const id = cc_id (address.channel, param.cc);

    if (port.last_values[(size_t) id] == value && ! force)
        return false;

    // A value taken over here counts as sent: it is recorded, and no control change follows.
    if (process_output_cc (address.port, address.channel, address.index, value))
    {
        port.last_values[(size_t) id] = value & 0xffff;
        return true;
    }

    auto const status = 0xb0 + address.channel - 1;
    bool result;

    if (param.byte_cc_pair)
    {
        // An 8-bit value is spread over two controllers: the upper seven bits on cc, the lowest
        // bit as 0x40 on cc + 32. So 201 gives 100 and 64, and 200 gives 100 and 0.
        auto const first = cc (status, param.cc, value / 2);
        auto const second = cc (status, param.cc + 32, (value * 64) & 0x40);
        // The second half goes out only if the first did, and the pair counts as sent only when
        // both were.
        result = output_cc_msg (address.port, first, Send_Flags::quiet) && output_cc_msg (address.port, second, Send_Flags::quiet);
        auto bytes = bytes_of (first);
        auto const lsb = bytes_of (second);
        bytes.insert (bytes.end(), lsb.begin(), lsb.end());
        add_monitor_message (bytes, get_callback_id_str (id, -1), param.key + " " + juce::String (value));
    }
    else
    {
        // A forced send must also drop check_repeat, or output_cc_msg() would stop the equal value
        // after all.
        result = output_cc_msg (address.port, cc (status, param.cc, value), force ? Send_Flags::none : Send_Flags::check_repeat,
                                param.key);
    }

    // Recorded only when it went out, so a failed send is tried again next time.
    if (result)
        port.last_values[(size_t) id] = value & 0xffff;

    return result;
}

// Forgets the last value sent. Outgoing values are never negative, so -1 matches none of them and
// the next send goes through even if the value is unchanged.
void MIDIProcessor::clear_curr_cc_val (Parameter& p)
{
    if ((p.cc == -1 && p.nrpn_msb == -1) || p.sysex_type == SysexType::text)
        return;

    auto* synth = get_port (Port_Role::synth);
    auto const channel = synth->get_channel (p.channel_index);
    auto const id = p.nrpn_msb != -1 ? nrpn_id (channel, p.nrpn_msb, p.nrpn_lsb) : cc_id (channel, p.cc);

    // The range test also catches the -1 that nrpn_id() gives for an address without a slot.
    if (juce::isPositiveAndBelow (id, MIDIPort::table_size))
        synth->last_values[(size_t) id] = -1;
}

// Puts no bytes on a port. It tells the listeners whether a send is still needed, which is the
// case unless auto_send is 1, and sets handled while returning false. In output_control() that
// ends the call before the OSC mirror.
bool MIDIProcessor::output_sysex (int, int, int, bool& handled)
{
    auto const auto_send = m_app != nullptr && m_app->get_app_state().get_setting ("auto_send").toString().getIntValue() == 1;
    m_listeners.call ([auto_send] (Listener& l) { l.midi_update_needs_send (! auto_send); });
    handled = true;
    return false;
}

} // namespace kel_midi
