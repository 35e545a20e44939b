// The hub's incoming path: gating, sysex routing, controller decoding and the values it gives
// the parameters, program changes, and the two timers.

#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/MessageBytes.h"
#include "kel_app/SafeFile.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

#include <cmath>

namespace kel_midi
{

namespace
{
    // An incoming sysex entry of the monitor is given the bytes after F0 (it puts F0 back).
    std::vector<juce::uint8> after_f0 (std::vector<juce::uint8> const& message)
    {
        return { message.begin() + (message.empty() ? 0 : 1), message.end() };
    }

    // The image bytes of a whole sysex message (no header, no F7), or nothing when it is too
    // short to hold any. Only this message's bytes may reach the saved file or the comparison.
    std::vector<juce::uint8> image_payload (Sysex_Processor& processor, std::vector<juce::uint8> const& message)
    {
        auto const* layout = processor.get_buffers().get (Sysex_Kind::patch, 0);
        auto const header = layout != nullptr ? layout->get_header_length() : 0;
        auto const length = static_cast<int> (message.size()) - 2;

        if (header > 0 && header + 1 < length)
            return { message.begin() + header, message.end() - 1 };

        return {};
    }

    // The monitor's entry for a message the sysex processor asked to log.
    void log_sysex_result (MIDIProcessor& hub, Sysex_Processor& processor, std::vector<juce::uint8> const& message,
                           Sysex_Processor::Incoming_Result const& result)
    {
        if (processor.is_scanning())
        {
            hub.add_monitor_message ("scan: received " + juce::String (processor.get_scan_value()));
            return;
        }

        auto const label = result.text.isNotEmpty() ? result.text : (result.handled ? "Processed" : "Ignored");
        hub.add_sysex_monitor_message (after_f0 (message), label, Monitor_Options::received().with_lines (result.monitor_lines));
    }

    // The sysex tester has the reply: it is woken and nothing else sees the message.
    // The table of a whole tuning dump, its index the 0-based table number. The name is read as
    // Latin-1 up to a zero byte, without trailing spaces; fine = (yy * 128 + zz) / 64.
    TuningData::TuningTable decode_tuning_dump (std::vector<juce::uint8> const& dump)
    {
        using TuningData::TuningTable;
        TuningTable table (nullptr, dump[5] - 1);
        juce::String name;

        for (int i = 0; i < TuningTable::name_bytes && dump[(size_t) (6 + i)] != 0; ++i)
            name << juce::String::charToString ((juce::juce_wchar) dump[(size_t) (6 + i)]);

        table.name = name.trimCharactersAtEnd (" ");

        for (int n = 0; n < TuningTable::num_notes; ++n)
        {
            auto const* entry = dump.data() + 22 + 3 * n;
            table.entries[(size_t) n].target_note = juce::jmin ((int) entry[0], TuningTable::num_notes - 1);
            table.entries[(size_t) n].fine = juce::jmin ((entry[1] * 128 + entry[2]) / 64, TuningTable::max_fine);
        }

        return table;
    }

    void wake_sysex_tester (Sysex_Processor* processor)
    {
        if (processor != nullptr)
            processor->signal_reply();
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

    // A sysex holds at least its F0 and F7; a stray F0 on the wire arrives as a message of one
    // byte, which is neither forwarded nor handed to any layer below.
    if (sysex && message.getRawDataSize() < 2)
    {
        add_monitor_message (bytes_of (message), {}, "Sysex too short: ignored", Monitor_Options::received());
        return;
    }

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

    if (! message.isMidiClock())
        pass_through (port, message);
}

void MIDIProcessor::pass_through (int port, juce::MidiMessage const& message)
{
    auto const synth = index_of (Port_Role::synth);

    if (is_role (port, Port_Role::control_surface))
        output_raw_msg (synth, message);
    else if (loopback && message.isController() && message.getControllerNumber() != 120)
        output_raw_msg (synth, message);
}

bool MIDIProcessor::route_sysex (int port, juce::MidiMessage const& message)
{
    auto const from_daw = is_role (port, Port_Role::routing_in);

    if (! setting_on ("enable_midi_routing") || ! startup_complete || ! midi_in
        || ! (from_daw || is_role (port, Port_Role::synth)))
        return false;

    auto const forced = Monitor_Options().forced();

    if (from_daw)
    {
        add_sysex_monitor_message (bytes_of (message), "Forward outgoing sysex", forced);
        output_raw_msg (index_of (Port_Role::synth), message);
    }
    else
    {
        add_sysex_monitor_message (bytes_of (message), "Forward incoming sysex", forced);
        output_raw_msg (index_of (Port_Role::routing_out), message);
    }

    return ! setting_on ("process_midi_routing");
}

//==============================================================================
// Incoming system exclusive. MIDI input thread, under m_input_lock.

void MIDIProcessor::sysex_path (int port, juce::MidiMessage const& message)
{
    // Whatever arrives, the device is talking: the request need not go out again.
    stop_request_retries();

    if (take_identity_reply (port, message) || ! active)
        return;

    auto* processor = get_sysex_processor();

    if (capture_mode)
    {
        ++captured_replies;
        wake_sysex_tester (processor);
        return;
    }

    auto const bytes = bytes_of (message);
    controller_bytes = bytes;

    if (take_tuning_dump (bytes))
        return;

    if (processor == nullptr)
        add_sysex_monitor_message (after_f0 (bytes), "Ignored", Monitor_Options::received());
    else
        hand_to_sysex_processor (*processor, port, bytes);
}

void MIDIProcessor::stop_request_retries()
{
    stopTimer (retry_timer);
    juce::ScopedLock const request_lock (m_request_lock);
    retry_count = 0;
}

void MIDIProcessor::hand_to_sysex_processor (Sysex_Processor& processor, int port, std::vector<juce::uint8> const& message)
{
    auto const payload = image_payload (processor, message);
    processor.last_payload = payload;

    auto const length = static_cast<int> (message.size()) - 2;
    auto const result = processor.handle_incoming_sysex (port, message.data() + 1, length);

    if (result.log)
        log_sysex_result (*this, processor, message, result);

    if (result.handled && result.diagnostics)
        sysex_diagnostics (processor, payload);
}

bool MIDIProcessor::take_tuning_dump (std::vector<juce::uint8> const& message)
{
    auto const& pattern = FETCH_TUNING_REPLY;

    if (message.size() < pattern.size())
        return false;

    for (size_t i = 1; i < pattern.size(); ++i)
        if (pattern[i] != 0xff && message[i] != pattern[i])
            return false;

    auto const dropped = [this, &message] (juce::String const& why)
    {
        add_sysex_monitor_message (after_f0 (message), "Tuning dump dropped: " + why, Monitor_Options::received().with_lines (1));
        return true;
    };

    // A dump of any other length would have its table read from outside the message.
    if (static_cast<int> (message.size()) != TuningData::TuningTable::dump_size)
        return dropped (juce::String ((int) message.size()) + " bytes, not " + juce::String (TuningData::TuningTable::dump_size));

    if (message[5] < 1)
        return dropped ("no table 0");

    // The bank belongs to the message thread: the table travels there as a copy.
    m_tuning_dumps.add (decode_tuning_dump (message));
    return true;
}

void MIDIProcessor::sysex_diagnostics (Sysex_Processor& processor, std::vector<juce::uint8> const& payload)
{
    if (processor.save_fetched_payload && ! payload.empty() && m_platform != nullptr && m_platform->paths != nullptr)
    {
        auto const file = m_platform->paths->documents_folder().getChildFile ("patch_fetch.syx");

        if (kel_app::write_file_atomically (file, payload.data(), payload.size()).wasOk())
            add_monitor_message ("Written: " + file.getFullPathName());
    }

    // Comparison runs while the monitor holds (it then keeps only forced entries).
    if (! monitor.hold)
        return;

    if (payload.empty())
    {
        add_monitor_message ("Sysex diff not enabled");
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
        add_monitor_message ("No differences", Monitor_Options().forced());

    for (size_t n = 0; n + 2 < differing.size(); n += 3)
    {
        auto const position = differing[n + 2];
        auto text = "Differed at byte " + juce::String (position);

        if (auto const name = image_position_name (processor, position); name.isNotEmpty())
            text << " (" << name << ")";

        add_monitor_message ({ static_cast<juce::uint8> (differing[n]), static_cast<juce::uint8> (differing[n + 1]) }, {},
                             text, Monitor_Options::received().forced());
    }

    previous = payload;
    processor.last_payload.clear();
}

juce::String MIDIProcessor::image_position_name (Sysex_Processor& processor, int position) const
{
    auto const* layout = processor.get_buffers().get (Sysex_Kind::patch, 0);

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
    add_monitor_message (bytes_of (message), {}, "Prog Change " + juce::String (program), Monitor_Options::received());

    if (setting_on ("track_pc"))
        handle_pc (message, true);

    auto const channel = message.getChannel();
    m_listeners.call ([channel, program] (Listener& l) { l.midi_pc_received (channel, 0, program); });
}

//==============================================================================
// Incoming controllers. MIDI input thread, under m_input_lock. The input thread decides from
// the ports' registrations and the parameters' values alone: it never reads a control.

void MIDIProcessor::controller_path (int port_index, juce::MidiMessage const& message)
{
    auto* port = get_port (port_index);
    auto const learning = port->has_role (Port_Role::control_surface) && port->learn.is_armed();
    auto const r = process_incoming_midi (port, message, learning);

    if (! r.ok)
        return;

    if (learning && port->learn.take (r.id))
        return;

    if (! controller_reaches_parameter (port_index, message, r))
        return;

    auto value = r.value;
    auto& p = *r.parameter;
    auto const waiting = ! process_incoming_midi_msg (message, p, value)
                         || (port->has_role (Port_Role::synth)
                             && ! join_device_value (assembler_for (*port, message.getChannel()), p, r, value));

    if (waiting)
    {
        sequence_complete = false;
        return;
    }

    if (port->has_role (Port_Role::control_surface))
        value = surface_value (p, value);

    apply_controller_value (*port, message, r, value);
}

bool MIDIProcessor::controller_reaches_parameter (int port, juce::MidiMessage const& message, Controller_Result const& r)
{
    auto const synth = index_of (Port_Role::synth);

    if (r.id == -1)
    {
        if (loopback && (r.nrpn || message.getControllerNumber() != 120))
            output_raw_msg (synth, message);
        return false;
    }

    auto* p = r.parameter;

    if (r.bound && p != nullptr)
        return true;

    add_monitor_message (controller_bytes, p != nullptr ? p->key + " ()" : juce::String(), get_callback_id_str (r.id, -1),
                         Monitor_Options::received());

    if (is_role (port, Port_Role::control_surface))
        output_raw_msg (synth, message);

    return false;
}

bool MIDIProcessor::join_device_value (Nrpn_Assembler& assembler, Parameter const& p, Controller_Result const& r, int& value)
{
    if (p.nrpn_msb != -1 && p.fourteen_bit && p.fourteen_bit_enabled && ! r.nrpn)
    {
        value *= 128;
        return true;
    }

    if (! p.byte_cc_pair)
        return true;

    // The MSB waits for its LSB; a new MSB replaces one still waiting.
    if (r.controller < 32)
    {
        assembler.hold_pair_msb (r.controller, value);
        return false;
    }

    if (auto const joined = assembler.join_pair_lsb (r.controller, value); joined != -1)
        value = joined;

    return true;
}

int MIDIProcessor::surface_value (Parameter const& p, int value)
{
    // A control surface's 7-bit or 14-bit value spread over the parameter's range.
    auto const full_scale = value > 127 ? 16383.0 : 127.0;
    auto const fraction = juce::jlimit (0.0, 1.0, value / full_scale);
    return static_cast<int> (std::nearbyint (p.min + fraction * (p.max - p.min)));
}

void MIDIProcessor::apply_controller_value (MIDIPort& port, juce::MidiMessage const& message, Controller_Result const& r,
                                            int value)
{
    auto& p = *r.parameter;
    auto const from_device = port.has_role (Port_Role::synth);
    auto const lacks_range = p.midi_min == -1 || p.midi_max == -1;
    auto const real_input = value + (from_device && lacks_range ? p.min : 0);
    add_monitor_message (controller_bytes, get_callback_id_str (r.id, message.getChannel() - 1),
                         p.key + " (C) val: " + juce::String (value) + ", real_val: "
                             + juce::String (p.get_val_from_midi (real_input)),
                         Monitor_Options::received());

    p.set_awaiting_update();
    auto const received = value;

    if (from_device)
    {
        if (lacks_range && info_of (p.sysex_type).received_from_min)
            value += p.min;

        value = p.get_val_from_midi (value);
    }

    auto const changed = p.set_val (value, notify_dirty_if (midi_sets_dirty.load()));
    // Raised again now that the value is in: a refresh that took the flag between the two read
    // the old value, and the next one shows this.
    p.awaiting_update = true;
    record_received_value (port, message, r, from_device ? received : value);

    // The host hears it too; what it sends back within the echo window is not sent again.
    if (changed && kel_app::AppState::is_plugin() && p.host_index != -1)
    {
        p.last_midi_time = now_ms();
        p.from_midi_echo = true;
        queue_host_push (p);
    }

    // A control surface's knob plays the device: the value it gave goes to the synth as the
    // parameter's own controller (the synth's echo is the device's own and is not sent back).
    if (changed && port.has_role (Port_Role::control_surface))
        output_control (p, Send_Flags::none);

    // The control is bound (the registration says so): its radio group refreshes.
    if (changed && p.radio_group && r.bound)
        p.ui_refresh = true;

    set_ui_needs_update (true);

    if (p.refetch)
        start_refetch();
}

void MIDIProcessor::record_received_value (MIDIPort& port, juce::MidiMessage const& message, Controller_Result const& r,
                                           int value)
{
    // The device's own value, at the id the outgoing path compares with, so it is not echoed.
    // Surfaces record the value they give the parameter, at the id they sent.
    auto const& p = *r.parameter;
    auto const from_device = port.has_role (Port_Role::synth);
    auto const channel = message.getChannel();
    auto const id = from_device && p.cc != -1 && ! r.nrpn ? cc_id (channel, p.cc)
                    : from_device && p.nrpn_msb != -1      ? nrpn_id (channel, p.nrpn_msb, p.nrpn_lsb)
                                                           : r.id;

    if (juce::isPositiveAndBelow (id, MIDIPort::table_size))
        port.last_values[(size_t) id] = value & 0xffff;
}

void MIDIProcessor::start_refetch()
{
    auto const fetch_ms = m_app != nullptr ? m_app->get_app_state().get_setting ("sysex_fetch_ms") : juce::var();

    if (fetch_ms.toString().isEmpty() || fetch_ms.toString().getIntValue() != 0)
        startTimer (refetch_timer, refetch_ms);
}

//==============================================================================
MIDIProcessor::Controller_Result MIDIProcessor::process_incoming_midi (MIDIPort* port, juce::MidiMessage const& message,
                                                                       bool learning)
{
    log_controller_bytes (message);
    auto const channel = message.getChannel();
    auto const block = channel_block (*port, channel);

    if (block < 1)
        return take_unconfigured_channel (message);

    auto const controller = message.getControllerNumber();

    if (controller == 0 || controller == 32)
        return take_bank_select (message);

    auto const block_base = (block - 1) * MIDIPort::stride;
    auto const step = assembler_for (*port, channel).take (controller, message.getControllerValue(), [&] (int msb, int lsb)
    {
        return waits_for_data_lsb (*port, block_base, msb, lsb, learning);
    });

    switch (step.kind)
    {
        case Nrpn_Assembler::Step::Kind::controller: return take_controller (*port, step, block_base, learning);
        case Nrpn_Assembler::Step::Kind::nrpn:       return take_nrpn (*port, step, block_base, learning);
        case Nrpn_Assembler::Step::Kind::pending:    break;
    }

    return open_sequence();
}

void MIDIProcessor::log_controller_bytes (juce::MidiMessage const& message)
{
    if (sequence_complete)
        controller_bytes.clear();

    auto const bytes = bytes_of (message);
    controller_bytes.insert (controller_bytes.end(), bytes.begin(), bytes.end());
}

int MIDIProcessor::channel_block (MIDIPort const& port, int channel) const
{
    // The device's channels are its parts' slots; other ports use the channel itself.
    if (! port.has_role (Port_Role::synth))
        return channel;

    auto const slot = port.get_slot_for_channel (channel);
    return slot >= 0 ? slot + 1 : -1;
}

Nrpn_Assembler& MIDIProcessor::assembler_for (MIDIPort const& port, int channel)
{
    return m_assemblers[(size_t) port.port_index][(size_t) juce::jlimit (0, 15, channel - 1)];
}

MIDIProcessor::Controller_Result MIDIProcessor::open_sequence()
{
    sequence_complete = false;
    return {};
}

MIDIProcessor::Controller_Result MIDIProcessor::take_unconfigured_channel (juce::MidiMessage const& message)
{
    add_monitor_message (controller_bytes,
                         "CC " + juce::String (message.getChannel()) + "/" + juce::String (message.getControllerNumber()),
                         "MIDI Channcel not configured", Monitor_Options::received());
    controller_bytes.clear();
    return open_sequence();
}

MIDIProcessor::Controller_Result MIDIProcessor::take_bank_select (juce::MidiMessage const& message)
{
    auto const lsb = message.getControllerNumber() == 32;
    add_monitor_message (bytes_of (message), {},
                         juce::String (lsb ? "Prog Change Bank LSB " : "Prog Change Bank MSB ")
                             + juce::String (message.getControllerValue()),
                         Monitor_Options::received());

    if (lsb)
        handle_pc (message, setting_on ("track_pc"));

    return open_sequence();
}

MIDIProcessor::Controller_Result MIDIProcessor::take_controller (MIDIPort const& port, Nrpn_Assembler::Step const& step,
                                                                 int block_base, bool learning)
{
    Controller_Result r;
    r.ok = true;
    r.value = step.value;
    r.controller = step.controller;
    r.id = block_base + step.controller;

    if (! learning)
        look_up (port, r, step.controller);

    sequence_complete = true;
    return r;
}

MIDIProcessor::Controller_Result MIDIProcessor::take_nrpn (MIDIPort const& port, Nrpn_Assembler::Step const& step,
                                                           int block_base, bool learning)
{
    Controller_Result r;
    r.ok = true;
    r.nrpn = true;
    r.value = step.value;
    r.nrpn_msb = step.nrpn_msb;
    r.nrpn_lsb = step.nrpn_lsb;

    auto const in_table = step.nrpn_msb <= nrpn_msb_max;
    auto const offset = 128 + 128 * step.nrpn_msb + step.nrpn_lsb;
    r.id = in_table ? block_base + offset : -1;

    if (! learning)
        look_up (port, r, in_table ? offset : -1);

    sequence_complete = true;

    // A 7-bit value means nothing for a number no parameter takes.
    if (step.value_msb == -1)
    {
        if (learning || nrpn_parameter (port, block_base, step.nrpn_msb, step.nrpn_lsb) == nullptr)
            r.value = -1;

        return r;
    }

    // A parameter whose device always sends one data MSB takes only the LSB, and only with it.
    if (r.parameter != nullptr && r.parameter->fixed_data_msb != -1)
    {
        if (step.value_msb != r.parameter->fixed_data_msb)
            r.ok = false;
        else
            r.value = step.value - step.value_msb * 128;
    }

    return r;
}

bool MIDIProcessor::waits_for_data_lsb (MIDIPort const& port, int block_base, int msb, int lsb, bool learning) const
{
    if (msb > nrpn_msb_max)
        return true;

    auto const* found = learning ? nullptr : nrpn_parameter (port, block_base, msb, lsb);
    return found != nullptr && found->fourteen_bit;
}

Parameter* MIDIProcessor::nrpn_parameter (MIDIPort const& port, int block_base, int msb, int lsb) const
{
    auto const offset = 128 + 128 * msb + lsb;

    if (auto* found = port.get_ch_parameter (block_base + offset))
        return found;

    if (auto* found = port.get_ch_parameter (offset))
        return found;

    return port.get_any_channel_parameter (offset);
}

void MIDIProcessor::look_up (MIDIPort const& port, Controller_Result& r, int fallback) const
{
    if (r.id >= 0)
    {
        if (auto const own = port.get_registration (r.id); own.bound)
        {
            r.parameter = own.parameter;
            r.bound = true;
            return;
        }
    }

    // Not registered on its channel's block: the first block's id, then every channel's.
    r.id = fallback;

    if (fallback < 0)
        return;

    if (auto const first = port.get_registration (fallback); first.bound && first.parameter != nullptr)
    {
        r.parameter = first.parameter;
        r.bound = true;
    }
    else if (auto const any = port.get_any_channel_registration (fallback); any.parameter != nullptr)
    {
        r.parameter = any.parameter;
        r.bound = any.bound;
    }
}

//==============================================================================
bool MIDIProcessor::register_update (Control_Address const& address, juce::Component* control, Binding binding)
{
    auto* p = m_params != nullptr ? m_params->get_param (address.index) : nullptr;

    if (p == nullptr || p->control != nullptr)
        return false;

    // Its controller or NRPN is shared with other values, so the device's messages on it do not
    // belong to this control alone: the control is bound, but not entered as their receiver.
    if (p->register_midi_updates && ! enter_binding (*p, address, control, binding))
        return false;

    p->control = control;
    return true;
}

void MIDIProcessor::unregister_update (juce::Component* control)
{
    if (control == nullptr)
        return;

    if (m_params != nullptr)
        for (auto* p : m_params->get_params())
            if (p != nullptr && p->control == control)
                p->control = nullptr;

    for (auto* port : ports)
        port->forget_control (control);
}

bool MIDIProcessor::enter_binding (Parameter& p, Control_Address const& address, juce::Component* control, Binding binding)
{
    auto* port = get_port (address.port);

    if (port == nullptr)
        return true;

    auto const any = p.any_channel || address.channel == -1;
    auto const base = any ? 0 : (address.channel - 1) * MIDIPort::stride;

    auto const enter_on_channel = [&] (int id, bool check)
    {
        if (check && port->get_registration (id).bound)
            return false;

        port->set_ch_callback (id, control);
        port->set_ch_parameter (id, &p);
        return true;
    };

    auto const enter = [&] (int offset, bool check)
    {
        if (! any || offset >= MIDIPort::stride)
            return enter_on_channel (base + offset, check);

        if (check && port->get_any_channel_registration (offset).bound)
            return false;

        port->set_any_channel (offset, control, &p);
        return true;
    };

    if (p.cc != -1)
    {
        if (! enter (p.cc, true))
            return false;

        if (binding == Binding::with_pair_lsb && p.sysex_type == SysexType::byte_split)
            enter (p.cc + 32, false);
    }

    if (p.nrpn_msb != -1 && p.nrpn_msb <= nrpn_msb_max && ! enter (128 + 128 * p.nrpn_msb + p.nrpn_lsb, true))
        return false;

    auto const other_in_table = p.other_control != -1 && p.other_control / 128 <= nrpn_msb_max;
    return ! other_in_table || enter_on_channel (base + 128 + p.other_control, true);
}

void MIDIProcessor::restore_controller_midi_map (juce::StringArray const& entries)
{
    auto* surface = get_port (Port_Role::control_surface);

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

        if (auto* synth = get_port (Port_Role::synth))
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

    if (message.getSysExDataSize() <= 0)
        return false;

    auto const* data = message.getSysExData();
    std::vector<juce::uint8> const reply (data, data + message.getSysExDataSize());

    // The request coming back through a loop: keep waiting for the real answer.
    if (reply == std::vector<juce::uint8> { 0x7e, 0x7f, 0x06, 0x01 })
        return true;

    // Only an identity reply on the device's port answers; anything else takes the ordinary path.
    if (! is_role (port, Port_Role::synth) || reply.size() < 4 || reply[0] != 0x7e || reply[2] != 0x06 || reply[3] != 0x02)
        return false;

    reply_seen = true;
    auto const elapsed = now_ms() - enquiry_time;

    if (! handle_device_enquiry_response (get_port (port), reply))
    {
        add_sysex_monitor_message (reply, "Enquiry: fail", Monitor_Options::received().forced());
        handshake_failed (port);
        return true;
    }

    add_sysex_monitor_message (reply, "Enquiry: pass (" + juce::String (elapsed) + ")", Monitor_Options::received().forced());
    device_id = reply[1];
    add_monitor_message ("Device ID: " + juce::String (reply[1]), Monitor_Options().forced());
    handshake_success (port);
    return true;
}

} // namespace kel_midi
