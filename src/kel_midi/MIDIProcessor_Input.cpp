// The hub's incoming path: gating, sysex routing, controller decoding and the values it gives
// the parameters, program changes, and the two timers.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "kel_midi/FixedMessages.h"
#include "kel_app/SafeFile.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

#include <cmath>

namespace kel_midi
{

namespace
{
    std::vector<juce::uint8> bytes_of (juce::MidiMessage const& message)
    {
        auto const* data = message.getRawData();
        return { data, data + message.getRawDataSize() };
    }

    // An incoming sysex entry of the monitor is given the bytes after F0 (it puts F0 back).
    std::vector<juce::uint8> after_f0 (std::vector<juce::uint8> const& message)
    {
        return { message.begin() + (message.empty() ? 0 : 1), message.end() };
    }
}

bool MIDIProcessor::setting_on (char const* key) const
{
    return m_app != nullptr && m_app->get_app_state().get_setting (key).toString().getIntValue() == 1;
}

void MIDIProcessor::handleIncomingMidiMessage (juce::MidiInput*, juce::MidiMessage const& message)
{
    handle_incoming (0, message);
}

void MIDIProcessor::handle_incoming (int port, juce::MidiMessage const& message)
{
    if (kel_app::AppState::m_p_instance == nullptr || ! juce::isPositiveAndBelow (port, num_ports))
        return;

    std::lock_guard<std::recursive_mutex> const lock (m_input_lock);
    auto const sysex = message.isSysEx();

    if (! active && ! use_host_midi && ! sysex)
        return;

    if (sysex && route_sysex (port, message))
        return;

    if (message.isController() && startup_complete && midi_in && (active || use_host_midi))
    {
        controller_path (port, message);
        return;
    }

    if (sysex)
    {
        sysex_path (port, message);
        return;
    }

    if (message.isProgramChange() && midi_in && active)
    {
        program_change_path (port, message);
        return;
    }

    if (message.isMidiClock())
        return;

    if (port == 2)
        output_raw_msg (0, message);
    else if (loopback && message.isController() && message.getControllerNumber() != 120)
        output_raw_msg (0, message);
}

bool MIDIProcessor::route_sysex (int port, juce::MidiMessage const& message)
{
    if (! setting_on ("enable_midi_routing") || ! startup_complete || ! midi_in || (port != 5 && port != 0))
        return false;

    if (port == 5)
    {
        add_sysex_monitor_message (false, bytes_of (message), "Forward outgoing sysex", true, -1, true);
        output_raw_msg (0, message);
    }
    else
    {
        add_sysex_monitor_message (false, bytes_of (message), "Forward incoming sysex", true, -1, true);
        output_raw_msg (6, message);
    }

    return ! setting_on ("process_midi_routing");
}

//==============================================================================
// Incoming system exclusive. MIDI input thread, under m_input_lock.

void MIDIProcessor::sysex_path (int port, juce::MidiMessage const& message)
{
    // Whatever arrives, the device is talking: the request need not go out again.
    stopTimer (retry_timer);
    {
        juce::ScopedLock const request_lock (m_request_lock);
        retry_count = 0;
    }

    if (take_identity_reply (port, message))
        return;

    if (! active)
        return;

    auto* processor = get_sysex_processor();

    if (capture_mode)
    {
        // The sysex tester has the reply; it is woken and nothing else sees the message.
        if (processor != nullptr && processor->reply_event != nullptr)
            processor->reply_event->signal();
        return;
    }

    auto const bytes = bytes_of (message);
    controller_bytes = bytes;

    if (take_tuning_dump (bytes))
        return;

    if (processor == nullptr)
    {
        add_sysex_monitor_message (true, after_f0 (bytes), "Ignored", true, -1, false);
        return;
    }

    // The image bytes of this message (no header, no F7), or nothing when it is too short to
    // hold any. Only this message's bytes may reach the saved file or the comparison.
    std::vector<juce::uint8> payload;
    auto const length = static_cast<int> (bytes.size()) - 2;

    if (auto const* layout = processor->get_buffers().get (1, 0))
    {
        auto const header = layout->get_header_length();

        if (header > 0 && header + 1 < length)
            payload.assign (bytes.begin() + header, bytes.end() - 1);
    }

    processor->last_payload = payload;

    auto const result = processor->handle_incoming_sysex (port, bytes.data() + 1, length);

    if (result.log)
    {
        if (processor->is_scanning())
            add_monitor_message ("scan: received " + juce::String (processor->get_scan_value()), true, false, false);
        else
            add_sysex_monitor_message (true, after_f0 (bytes),
                                       result.text.isNotEmpty() ? result.text
                                                                : (result.handled ? "Processed" : "Ignored"),
                                       true, result.monitor_lines, false);
    }

    if (result.handled && result.diagnostics)
        sysex_diagnostics (*processor, payload);
}

bool MIDIProcessor::take_tuning_dump (std::vector<juce::uint8> const& message)
{
    auto const& pattern = FETCH_TUNING_REPLY;

    if (message.size() < pattern.size())
        return false;

    for (size_t i = 1; i < pattern.size(); ++i)
        if (pattern[i] != 0xff && message[i] != pattern[i])
            return false;

    // A dump of any other length would have its table read from outside the message.
    if (static_cast<int> (message.size()) != tuning_dump_size)
    {
        add_sysex_monitor_message (true, after_f0 (message), "Tuning dump dropped: " + juce::String ((int) message.size())
                                                      + " bytes, not " + juce::String (tuning_dump_size), true, 1, false);
        return true;
    }

    auto const program = static_cast<int> (message[5]);

    if (program < 1 || program > tuning_bank_size)
    {
        add_sysex_monitor_message (true, after_f0 (message), "Tuning dump dropped: no table " + juce::String (program), true, 1,
                                   false);
        return true;
    }

    // Nothing holds tuning tables yet: the dump is known and let go.
    add_sysex_monitor_message (true, after_f0 (message), "Tuning dump for table " + juce::String (program) + " not kept", true,
                               1, false);
    return true;
}

void MIDIProcessor::sysex_diagnostics (Sysex_Processor& processor, std::vector<juce::uint8> const& payload)
{
    if (processor.save_fetched_payload && ! payload.empty() && m_platform != nullptr && m_platform->paths != nullptr)
    {
        auto const file = m_platform->paths->documents_folder().getChildFile ("patch_fetch.syx");

        if (kel_app::write_file_atomically (file, payload.data(), payload.size()).wasOk())
            add_monitor_message ("Written: " + file.getFullPathName(), true, false, false);
    }

    // Comparison runs while the monitor holds (it then keeps only forced entries).
    if (! monitor.hold)
        return;

    if (payload.empty())
    {
        add_monitor_message ("Sysex diff not enabled", true, false, false);
        return;
    }

    auto& previous = processor.previous_payload;
    auto& differing = processor.differing_positions;

    // Nothing to compare with yet (the first reply): no differences.
    differing.clear();
    auto const common = std::min (payload.size(), previous.size());

    for (size_t i = 0; i < common; ++i)
        if (payload[i] != previous[i])
            differing.insert (differing.end(), { payload[i], previous[i], static_cast<int> (i) });

    if (differing.empty())
        add_monitor_message ("No differences", true, true, false);

    for (size_t n = 0; n + 2 < differing.size(); n += 3)
    {
        auto const position = differing[n + 2];
        auto text = "Differed at byte " + juce::String (position);

        if (auto const name = image_position_name (processor, position); name.isNotEmpty())
            text << " (" << name << ")";

        add_monitor_message (true, { static_cast<juce::uint8> (differing[n]), static_cast<juce::uint8> (differing[n + 1]) },
                             {}, text, true, -1, true);
    }

    previous = payload;
    processor.last_payload.clear();
}

juce::String MIDIProcessor::image_position_name (Sysex_Processor& processor, int position) const
{
    auto const* layout = processor.get_buffers().get (1, 0);

    if (layout == nullptr)
        return {};

    auto const* parameter = layout->get_param_at_offset (position);

    // The second byte of a two-byte value.
    if (parameter == nullptr && position > 0)
        parameter = layout->get_param_at_offset (position - 1);

    return parameter != nullptr ? parameter->key : juce::String();
}

void MIDIProcessor::program_change_path (int, juce::MidiMessage const& message)
{
    auto const program = message.getProgramChangeNumber();
    add_monitor_message (true, bytes_of (message), {}, "Prog Change " + juce::String (program), true, -1, false);

    if (setting_on ("track_pc"))
        handle_pc (message, true);

    auto const channel = message.getChannel();
    m_listeners.call ([channel, program] (Listener& l) { l.midi_pc_received (channel, 0, program); });
}

void MIDIProcessor::controller_path (int port_index, juce::MidiMessage const& message)
{
    auto* port = get_port (port_index);
    auto const learning = port_index == 2 && port->learn_hook != nullptr;
    auto const r = process_incoming_midi (port, message, learning);

    if (! r.ok)
        return;

    if (learning && port->learn_hook (2, r.id))
    {
        port->learn_hook = nullptr;
        return;
    }

    if (r.id == -1)
    {
        if (loopback && (r.nrpn == 1 || message.getControllerNumber() != 120))
            output_raw_msg (0, message);
        return;
    }

    auto* p = r.parameter;

    if (r.component == nullptr || p == nullptr)
    {
        add_monitor_message (true, controller_bytes, p != nullptr ? p->key + " ()" : juce::String(),
                             get_callback_id_str (r.id, -1), true, -1, false);

        if (port_index == 2)
            output_raw_msg (0, message);
        return;
    }

    auto value = r.value;

    if (! process_incoming_midi_msg (message, *p, value))
    {
        sequence_complete = false;
        return;
    }

    if (port_index == 0)
    {
        if (p->nrpn_msb != -1 && p->fourteen_bit && p->fourteen_bit_enabled && r.nrpn == 0)
        {
            value *= 128;
        }
        else if (p->byte_cc_pair)
        {
            // The MSB waits for its LSB; a new MSB replaces one still waiting.
            if (r.controller < 32)
            {
                p->pending_msb = value;
                sequence_complete = false;
                return;
            }

            if (r.controller < 64 && p->pending_msb != -1)
                value = p->pending_msb.exchange (-1) * 2 + value / 64;
        }
    }
    else if (port_index == 2)
    {
        // A control surface's 7-bit or 14-bit value spread over the parameter's range.
        auto const full_scale = value > 127 ? 16383.0 : 127.0;
        auto const fraction = juce::jlimit (0.0, 1.0, value / full_scale);
        value = static_cast<int> (std::nearbyint (p->min + fraction * (p->max - p->min)));
    }

    auto const device_value = value;
    auto const lacks_range = p->midi_min == -1 || p->midi_max == -1;
    auto real_input = value + (port_index == 0 && lacks_range ? p->min : 0);
    add_monitor_message (true, controller_bytes, get_callback_id_str (r.id, message.getChannel() - 1),
                         p->key + " (C) val: " + juce::String (value) + ", real_val: "
                             + juce::String (p->get_val_from_midi (real_input, false)),
                         true, -1, false);

    p->set_awaiting_update();

    if (port_index == 0)
    {
        if (lacks_range && info_of (p->sysex_type).received_from_min)
            value += p->min;

        value = p->get_val_from_midi (value, false);
    }

    auto const changed = p->set_val (value, midi_sets_dirty.load());

    // The device's own value, at the id the outgoing path compares with, so it is not echoed.
    auto const channel = message.getChannel();
    auto const id = port_index == 0 && p->cc != -1 && r.nrpn == 0 ? cc_id (channel, p->cc)
                    : port_index == 0 && p->nrpn_msb != -1    ? nrpn_id (channel, p->nrpn_msb, p->nrpn_lsb)
                                                              : r.id;

    if (juce::isPositiveAndBelow (id, MIDIPort::table_size))
        port->last_values[(size_t) id] = (port_index == 0 ? device_value : value) & 0xffff;

    if (changed && p->radio_group && p->control != nullptr)
        p->ui_refresh = true;

    ui_needs_update = true;

    if (p->refetch)
    {
        auto const fetch_ms = m_app != nullptr ? m_app->get_app_state().get_setting ("sysex_fetch_ms") : juce::var();

        if (fetch_ms.toString().isEmpty() || fetch_ms.toString().getIntValue() != 0)
            startTimer (refetch_timer, refetch_ms);
    }
}

//==============================================================================
MIDIProcessor::Controller_Result MIDIProcessor::process_incoming_midi (MIDIPort* port, juce::MidiMessage const& message,
                                                                       bool learning)
{
    Controller_Result r;

    if (sequence_complete)
        controller_bytes.clear();

    auto const bytes = bytes_of (message);
    controller_bytes.insert (controller_bytes.end(), bytes.begin(), bytes.end());

    auto const ch = message.getChannel();
    auto const c = message.getControllerNumber();
    auto const v = message.getControllerValue();
    auto const track = setting_on ("track_pc");

    int block = ch;

    if (port->port_index == 0)
    {
        auto const slot = port->get_slot_for_channel (ch);
        block = slot >= 0 ? slot + 1 : -1;
    }

    if (block < 1)
    {
        add_monitor_message (true, controller_bytes, "CC " + juce::String (ch) + "/" + juce::String (c),
                             "MIDI Channcel not configured", true, -1, false);
        controller_bytes.clear();
        sequence_complete = false;
        return r;
    }

    auto& nrpn = m_nrpn[(size_t) port->port_index][(size_t) (ch - 1)];
    auto const block_base = (block - 1) * MIDIPort::stride;

    auto const lookup = [&] (int id, bool is_nrpn, int msb, int lsb)
    {
        r.id = id;

        if (learning)
            return;

        if (id >= 0 && port->get_ch_callback (id) != nullptr)
        {
            r.component = port->get_ch_callback (id);
            r.parameter = port->get_ch_parameter (id);
            return;
        }

        auto const k = is_nrpn ? (juce::jmax (0, msb) > nrpn_msb_max ? -1 : 128 + 128 * juce::jmax (0, msb) + lsb) : c;
        r.id = k;

        if (k >= 0 && port->get_ch_callback (k) != nullptr && port->get_ch_parameter (k) != nullptr)
        {
            r.component = port->get_ch_callback (k);
            r.parameter = port->get_ch_parameter (k);
        }
        else if (k >= 0 && k < MIDIPort::stride && port->get_any_channel_parameter (k) != nullptr)
        {
            r.parameter = port->get_any_channel_parameter (k);
            r.component = port->get_any_channel_component (k);
        }
    };

    auto const open = [&]
    {
        sequence_complete = false;
        return r;
    };

    auto const complete_nrpn = [&] (int value, int id)
    {
        r.ok = true;
        r.nrpn = 1;
        r.value = value;
        r.nrpn_msb = nrpn.msb;
        r.nrpn_lsb = nrpn.lsb;
        lookup (id, true, nrpn.msb, nrpn.lsb);
        nrpn = {};
        sequence_complete = true;
        return r;
    };

    if (c == 99)
    {
        nrpn.msb = v;
        return open();
    }

    if (c == 98)
    {
        nrpn.lsb = v;
        return open();
    }

    if (c == 6 && nrpn.msb != -1 && nrpn.lsb != -1)
    {
        nrpn.data_msb = v;

        if (nrpn.msb > nrpn_msb_max)
            return open();

        auto const id = block_base + 128 + 128 * nrpn.msb + nrpn.lsb;
        Controller_Result probe;
        auto* found = learning ? nullptr : port->get_ch_parameter (id);

        if (found == nullptr && ! learning)
        {
            auto const k = 128 + 128 * nrpn.msb + nrpn.lsb;
            found = port->get_ch_parameter (k) != nullptr ? port->get_ch_parameter (k) : port->get_any_channel_parameter (k);
        }

        if (found != nullptr && found->fourteen_bit)
            return open();

        return complete_nrpn (found != nullptr ? v : -1, id);
    }

    if (c == 38 && nrpn.msb != -1)
    {
        // A data LSB with no data MSB before it completes nothing.
        if (nrpn.data_msb == -1)
            return open();

        auto const id = nrpn.msb <= nrpn_msb_max ? block_base + 128 + 128 * nrpn.msb + nrpn.lsb : -1;
        auto const data_msb = nrpn.data_msb;
        complete_nrpn (data_msb * 128 + v, id);

        if (r.parameter != nullptr && r.parameter->fixed_data_msb != -1)
        {
            if (data_msb != r.parameter->fixed_data_msb)
            {
                r.ok = false;
                return r;
            }

            r.value = v;
        }

        return r;
    }

    if (c == 32 || c == 0)
    {
        add_monitor_message (true, bytes, {}, juce::String (c == 32 ? "Prog Change Bank LSB " : "Prog Change Bank MSB ") + juce::String (v),
                             true, -1, false);

        if (c == 32)
            handle_pc (message, track);

        return open();
    }

    r.ok = true;
    r.value = v;
    r.controller = c;
    lookup (block_base + c, false, -1, -1);
    sequence_complete = true;
    return r;
}

bool MIDIProcessor::register_update (int port_index, int index, juce::Component* control, int channel, bool paired)
{
    auto* p = m_params != nullptr ? m_params->get_param (index) : nullptr;

    if (p == nullptr || p->control != nullptr)
        return false;

    // Its controller or NRPN is shared with other values, so the device's messages on it do not
    // belong to this control alone: the control is bound, but not entered as their receiver.
    if (! p->register_midi_updates)
    {
        p->control = control;
        return true;
    }

    if (auto* port = get_port (port_index))
    {
        auto const any = p->any_channel || channel == -1;
        auto const base = any ? 0 : (channel - 1) * MIDIPort::stride;
        auto const pair = paired && p->sysex_type == SysexType::byte_split;

        auto const enter = [&] (int offset, bool check) -> bool
        {
            if (any && offset < MIDIPort::stride && ! (offset >= 128 + 128 && false))
            {
                if (check && port->get_any_channel_component (offset) != nullptr)
                    return false;

                port->set_any_channel (offset, control, p);
                return true;
            }

            auto const id = base + offset;

            if (check && port->get_ch_callback (id) != nullptr)
                return false;

            port->set_ch_callback (id, control);
            port->set_ch_parameter (id, p);
            return true;
        };

        if (p->cc != -1)
        {
            if (! enter (p->cc, true))
                return false;

            if (pair)
                enter (p->cc + 32, false);
        }

        if (p->nrpn_msb != -1 && p->nrpn_msb <= nrpn_msb_max && ! enter (128 + 128 * p->nrpn_msb + p->nrpn_lsb, true))
            return false;

        if (p->other_control != -1 && p->other_control / 128 <= nrpn_msb_max)
        {
            auto const id = base + 128 + p->other_control;

            if (port->get_ch_callback (id) != nullptr)
                return false;

            port->set_ch_callback (id, control);
            port->set_ch_parameter (id, p);
        }
    }

    p->control = control;
    return true;
}

void MIDIProcessor::restore_controller_midi_map (juce::StringArray const& entries)
{
    auto* surface = get_port (2);

    for (auto const& entry : entries)
    {
        auto const id = entry.upToFirstOccurrenceOf (":", false, false).getIntValue();
        auto const key = entry.fromFirstOccurrenceOf (":", false, false);
        auto* p = m_params != nullptr && key.isNotEmpty() ? m_params->get_param_ (key) : nullptr;

        // Ids come from a file: only those inside the table bind.
        if (p == nullptr || p->control == nullptr || ! juce::isPositiveAndBelow (id, MIDIPort::table_size))
            continue;

        surface->set_ch_callback (id, p->control);
        surface->set_ch_parameter (id, p);
    }
}

//==============================================================================
void MIDIProcessor::timerCallback (int id)
{
    if (id == retry_timer)
    {
        juce::MidiMessage request;
        {
            juce::ScopedLock const lock (m_request_lock);

            // A bounded number of resends, then the timer stops.
            if (retry_count <= 0)
            {
                stopTimer (retry_timer);
                return;
            }

            --retry_count;
            request = last_request;
        }

        if (auto* synth = get_port (0))
            synth->send (request);
    }
    else if (id == refetch_timer)
    {
        stopTimer (refetch_timer);
        fetch_full_synth_state();
    }
}

bool MIDIProcessor::take_identity_reply (int port, juce::MidiMessage const& message)
{
    if (! enquiry_pending || reply_seen)
        return false;

    auto const* data = message.getSysExData();
    std::vector<juce::uint8> const reply (data, data + message.getSysExDataSize());

    // The request coming back through a loop: keep waiting for the real answer.
    if (reply == std::vector<juce::uint8> { 0x7e, 0x7f, 0x06, 0x01 })
        return true;

    // Only an identity reply on the device's port answers; anything else takes the ordinary path.
    if (port != 0 || reply.size() < 4 || reply[0] != 0x7e || reply[2] != 0x06 || reply[3] != 0x02)
        return false;

    reply_seen = true;
    auto const elapsed = now_ms() - enquiry_time;

    if (! handle_device_enquiry_response (get_port (port), reply))
    {
        add_sysex_monitor_message (true, reply, "Enquiry: fail", true, -1, true);
        handshake_failed (port);
        return true;
    }

    add_sysex_monitor_message (true, reply, "Enquiry: pass (" + juce::String (elapsed) + ")", true, -1, true);
    device_id = reply[1];
    add_monitor_message ("Device ID: " + juce::String (reply[1]), true, true, false);
    handshake_success (port);
    return true;
}

} // namespace kel_midi
