/*
 * Sets up the hub that ties the MIDI ports to the application, runs the device handshake and hands
 * parameter changes to the host. start_connection either counts a device as connected at once or
 * sends an enquiry whose answer is judged by handle_device_enquiry_response; handshake_success
 * then marks the port connected and posts the fetch of the device's state to the message loop.
 * Host pushes take a path of their own: they queue under a small lock and leave while the
 * parameter set's mutex is held, so a rebuild of that set cannot run at the same time. The open
 * and close calls only pick a port and pass the request on.
 */
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/ArpRepeat.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_midi
{

// The ports must exist before the control-surface filter and the channels are set, since both go
// through get_port. Each position in channels is a slot of the synth port: { 1, 10 } gives slot 0
// channel 1 and slot 1 channel 10.
MIDIProcessor::MIDIProcessor (kel_app::AudioApp_Interface* app, kel_platform::Platform* platform,
                              std::vector<int> const& channels)
    : kel_app::Storage_Base ("MIDIProcessor"),
      m_app (app),
      m_platform (platform)
{
    monitor.line_width = kel_app::AppState::is_touch() ? 20 : 40;

    if (m_app != nullptr)
    {
        // The setting is read as text, and text that is not a number counts as 0, so the monitor
        // stays hidden unless the value reads as 1.
        show_midi_monitor = m_app->get_app_state().get_setting ("show_midi_monitor").toString().getIntValue() == 1;

        auto const now = juce::Time::getCurrentTime();
        // Only an App_Base can name its platform; another kind of application gets the shorter
        // line with its version alone.
        auto const* base = dynamic_cast<kel_app::App_Base*> (m_app);
        add_monitor_message (base != nullptr ? kel_app::App_Base::format_version_line (m_app->get_app_version(), now,
                                                                                        base->get_platform(),
                                                                                        base->get_platform_version())
                                             : "Version: " + m_app->get_app_version());
        add_monitor_message ("Use MIDI ids");
        auto const& state = m_app->get_app_state();
        add_monitor_message ("Fetch interval: " + state.get_setting ("bulk_fetch_interval", juce::String ("0"))
                                 + ", upload interval: " + state.get_setting ("bulk_upload_interval", juce::String ("100")));
    }

    auto* backend = m_platform != nullptr ? m_platform->midi.get() : nullptr;

    // The loop counter becomes the port's index, and the values of Port_Role are such indices, so
    // the ports have to be made in this order.
    for (int i = 0; i < num_ports; ++i)
        ports.add (new MIDIPort (this, i, backend));

    get_port (Port_Role::control_surface)->filter_devices = false;

    // Random orders draw from a generator of their own, seeded with the time, off the message thread.
    m_arp = std::make_unique<ArpRepeat> (*this, m_platform != nullptr ? m_platform->ticks.get() : nullptr,
                                         std::make_unique<kel_platform::Seeded_Random> (now_ms()));

    for (int i = 0; i < num_lfos; ++i)
        lfos.add (new LFO (i));

    for (int i = 0; i < num_envs; ++i)
        envs.add (new Env (i));

    for (int i = 0; i < num_vmacros; ++i)
        vmacros.add (new VMacro (i));

    for (int i = 0; i < num_vmods; ++i)
        vmods.add (new VMod (this, i));

    for (size_t slot = 0; slot < channels.size(); ++slot)
        get_port (Port_Role::synth)->set_channel ((int) slot, channels[slot], true);
}

// The notes off go out before the ports are closed, and the sysex processor goes only after the
// inputs are closed, because an arriving message could still need it.
MIDIProcessor::~MIDIProcessor()
{
    m_arp->shut_down();
    stop_host_input();
    cancelPendingUpdate();
    send_all_notes_off (false);

    // No message reaches the hub once the inputs are closed.
    for (auto* port : ports)
        port->close_in (false);

    // The shared pointer is cleared before the owned object is deleted, so a later load finds null
    // and not a deleted processor.
    m_sysex_proc = nullptr;
    m_owned_sysex_proc.reset();

    // Each VMod was given a pointer to this hub, so they go while the hub's members still exist.
    vmods.clear();
    vmacros.clear();
}

// Stops input without telling the port listeners and leaves the outputs as they are. The
// destructor shuts m_arp down again, so that call has to bear being made twice.
void MIDIProcessor::close_inputs()
{
    m_arp->shut_down();

    for (auto* port : ports)
        port->stop_input();
}

void MIDIProcessor::set_sysex_processor (Sysex_Processor* processor, bool take_ownership)
{
    // The same processor needs its own branch: the resets at the end would delete the object that
    // m_sysex_proc still names when ownership is given up. Here release lets go of it without
    // deleting, and the caller has to delete it from then on.
    if (processor == m_sysex_proc.load())
    {
        // Same object: only who deletes it can change.
        if (take_ownership && m_owned_sysex_proc.get() != processor)
            m_owned_sysex_proc.reset (processor);
        else if (! take_ownership && m_owned_sysex_proc.get() == processor)
            (void) m_owned_sysex_proc.release();

        return;
    }

    // The pointer moves to the new processor before the reset deletes an owned old one. With A
    // owned, setting B without ownership leaves m_sysex_proc at B and deletes A.
    m_sysex_proc = processor;

    if (take_ownership)
        m_owned_sysex_proc.reset (processor);
    else
        m_owned_sysex_proc.reset();
}

// Falls back to the system time when the platform brings no clock. Enquiry times come from here,
// so whatever is compared with them must use the same source.
juce::int64 MIDIProcessor::now_ms() const
{
    return m_platform != nullptr && m_platform->clock != nullptr ? m_platform->clock->now_ms()
                                                                  : juce::Time::currentTimeMillis();
}

kel_app::Parameters_Interface* MIDIProcessor::get_parameters_interface()
{
    return m_params;
}

void MIDIProcessor::add_listener (Listener* listener)
{
    if (listener == nullptr)
        return;

    if (! m_listeners.contains (listener))
        m_listeners.add (listener);

    // The listener is called before add_listener returns, even when it was already registered, so
    // it must be ready for the call by then.
    listener->midi_processor_state_changed (this);
}

void MIDIProcessor::set_startup_complete()
{
    // The log's line marks the end of the instance's start-up for whoever watches from outside
    // (a host's support, a test host).
    if (! startup_complete.exchange (true))
        if (auto* app = dynamic_cast<kel_app::App_Interface*> (m_app))
            app->log_msg ("Start-up complete", false);

    // Only the log line is limited to the first call; the OSC update goes out on each call while
    // OSC is enabled.
    if (m_osc.is_enabled() && m_params != nullptr)
        m_params->send_osc_update (Parameters::Osc_Scope::all_parameters);
}

void MIDIProcessor::send_osc (bool send)
{
    if (! send)
        return;

    if (auto* bank = m_app != nullptr ? dynamic_cast<Presets*> (m_app->get_presets()) : nullptr)
        bank->send_osc (0);
}

//==============================================================================
bool MIDIProcessor::open_in (int port, int index)
{
    // A port that get_port does not find counts as a failure, not an error; the open and close
    // calls below keep the same rule.
    auto* p = get_port (port);
    return p != nullptr && p->open_in (index);
}

bool MIDIProcessor::open_in (int port, juce::String const& name, bool notify)
{
    auto* p = get_port (port);
    return p != nullptr && p->open_in (name, notify);
}

bool MIDIProcessor::open_out (int port, int index)
{
    auto* p = get_port (port);
    return p != nullptr && p->open_out (index);
}

bool MIDIProcessor::open_out (int port, juce::String const& name, bool notify)
{
    auto* p = get_port (port);
    return p != nullptr && p->open_out (name, notify);
}

bool MIDIProcessor::close_in (int port, bool forget)
{
    auto* p = get_port (port);
    return p != nullptr && p->close_in (forget);
}

bool MIDIProcessor::close_out (int port, bool forget)
{
    auto* p = get_port (port);
    return p != nullptr && p->close_out (forget);
}

// The port number is not used: each port gets the system's full list, or an empty one without a
// backend.
juce::Array<kel_platform::MidiBackend::Device> MIDIProcessor::get_raw_inputs (int)
{
    auto* backend = m_platform != nullptr ? m_platform->midi.get() : nullptr;
    return backend != nullptr ? backend->list_inputs() : juce::Array<kel_platform::MidiBackend::Device>();
}

juce::Array<kel_platform::MidiBackend::Device> MIDIProcessor::get_raw_outputs (int)
{
    auto* backend = m_platform != nullptr ? m_platform->midi.get() : nullptr;
    return backend != nullptr ? backend->list_outputs() : juce::Array<kel_platform::MidiBackend::Device>();
}

void MIDIProcessor::rescan_devices (int port_index, juce::String const& name)
{
    auto* port = get_port (port_index);

    if (port == nullptr)
        return;

    port->scanned = false;
    // A scan can move devices to other positions, so the selection is remembered by name and
    // looked up again afterwards. A device at index 2 that the new list holds at index 1 stays
    // selected, with its index corrected.
    auto const old_in = port->in_index >= 0 ? port->in_names[port->in_index] : juce::String();
    auto const old_out = port->out_index >= 0 ? port->out_names[port->out_index] : juce::String();
    MIDIPort::Scan_Options options;
    options.log = true;
    port->scan_devices (options);

    port->in_index = old_in.isEmpty() ? -1 : port->in_names.indexOf (old_in);
    port->out_index = old_out.isEmpty() ? -1 : port->out_names.indexOf (old_out);

    // The port is kept only as a pair: if either direction is gone or was never selected, both are
    // closed and both indices cleared, even when the other device is still listed.
    if (port->in_index == -1 || port->out_index == -1)
    {
        close_in (port_index, false);
        close_out (port_index, false);
        port->in_index = port->out_index = -1;
    }

    // The output is tried only once the input has opened.
    if ((! port->is_in_open() || ! port->is_out_open()) && name.isNotEmpty() && name != "[None]")
        if (open_in (port_index, name, false))
            open_out (port_index, name, false);
}

void MIDIProcessor::start_connection (MIDIPort& port)
{
    // A device that was reconnected may hold other values than those last sent to it.
    port.clear_last_values();

    // Without a reply pattern there is nothing to check an answer against, so the port counts as
    // connected without an enquiry.
    if (port.identity_reply.empty())
    {
        set_default();

        if (m_app != nullptr)
            m_app->complete_synth_setup (false);

        handshake_success (port.port_index);
        send_all_notes_off (false);
        init_synth();
        return;
    }

    add_monitor_message ("Sending handshake", Monitor_Options().forced());
    // The flags, status and time are set before the enquiry leaves, because the reply arrives on
    // the input thread and may come before output_sysex_msg returns.
    enquiry_pending = true;
    reply_seen = false;
    port.set_status (MIDIPort::HANDSHAKING);
    add_sysex_monitor_message (SYSEX_ENQUIRY, "Enquiry", Monitor_Options().forced());
    enquiry_time = now_ms();
    output_sysex_msg (port.port_index, SYSEX_ENQUIRY.data(), (int) SYSEX_ENQUIRY.size(), 0);
    replies_expected();
}

// In the pattern 0xff accepts any byte and 0xfe ends the comparison, so neither value can be
// demanded literally. With pattern 01 ff 03 fe, the reply 01 55 03 09 matches at the marker, while
// 01 55 is refused because its 2 bytes fall short of the 3 before it. Without a marker the lengths
// must be equal.
bool MIDIProcessor::handle_device_enquiry_response (MIDIPort const* port, std::vector<juce::uint8> const& reply)
{
    if (port == nullptr)
        return false;

    auto const& pattern = port->identity_reply;
    auto const end = std::find (pattern.begin(), pattern.end(), 0xfe);
    auto const end_at = static_cast<size_t> (end - pattern.begin());

    if (end == pattern.end() && reply.size() != pattern.size())
        return false;

    // A reply must reach the end marker: a truncated one is not the device's.
    if (end != pattern.end() && reply.size() < end_at)
        return false;

    for (size_t i = 0; i < std::min (reply.size(), pattern.size()); ++i)
    {
        if (pattern[i] == 0xff)
            continue;

        if (pattern[i] == 0xfe)
            return true;

        if (pattern[i] != reply[i])
            return false;
    }

    // Reached when no marker was met: the lengths were equal, or the reply stopped exactly before
    // the marker, as 01 55 03 does for 01 ff 03 fe.
    return true;
}

void MIDIProcessor::handshake_success (int port)
{
    if (kel_app::AppState::m_p_instance == nullptr)
        return;

    active = true;

    if (auto* p = get_port (port))
    {
        // Values recorded since the connection began are forgotten too, before listeners learn
        // that the port is connected.
        p->clear_last_values();
        p->set_status (MIDIPort::CONNECTED);
    }

    add_monitor_message ("Handshake succeeded", Monitor_Options().forced());

    if (m_app == nullptr || ! m_app->get_app_state().get_switch ("kfcontrol"))
        triggerAsyncUpdate();

    send_all_notes_off (false);
    init_synth();
}

void MIDIProcessor::handshake_failed (int port)
{
    if (kel_app::AppState::m_p_instance == nullptr)
        return;

    add_monitor_message ("Handshake failed", Monitor_Options().forced());

    if (auto* p = get_port (port))
        p->set_status (MIDIPort::HANDSHAKE_FAILED);
}

// This only posts the update; handleAsyncUpdate fetches only if full_fetch_pending is still set.
void MIDIProcessor::request_full_fetch()
{
    auto const* synth = get_port (Port_Role::synth);

    if (synth != nullptr && synth->status == MIDIPort::CONNECTED)
        triggerAsyncUpdate();
}

// Taking the flag with exchange means that several triggers lead to one fetch.
void MIDIProcessor::handleAsyncUpdate()
{
    // The device's whole state is fetched once per hub, after the first handshake.
    if (full_fetch_pending.exchange (false))
        fetch_full_synth_state();
}

//==============================================================================
void MIDIProcessor::queue_host_push (Parameter& parameter)
{
    m_host_pushes.add (parameter, Parameter::no_value, Host_Push::value);
}

// Holds at most one push per parameter, the latest, which keeps the place of the one it replaces:
// A=10, B=5, A=20 leaves A=20, B=5. The kind of push is replaced along with the value. The queue
// stores the parameter's address, so the parameter must outlive its push.
void MIDIProcessor::Host_Pushes::add (Parameter& parameter, int value, Host_Push how)
{
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        auto const queued = std::find_if (m_queue.begin(), m_queue.end(), [&] (Push const& push) { return push.parameter == &parameter; });

        if (queued != m_queue.end())
            *queued = { &parameter, value, how };
        else
            m_queue.push_back ({ &parameter, value, how });
    }

    triggerAsyncUpdate();
}

void MIDIProcessor::Host_Pushes::handleAsyncUpdate()
{
    // While held, the pushes stay queued and no new update is posted from here.
    if (m_held)
        return;

    auto* params = m_hub.get_params();

    if (params == nullptr)
        return;

    // While the host's thread rebuilds the parameter set (and the host map with it), nothing is
    // pushed from it: the pushes wait for a later turn of the message loop.
    std::unique_lock<std::mutex> const rebuild (params->m_mutex, std::try_to_lock);

    if (! rebuild.owns_lock())
    {
        triggerAsyncUpdate();
        return;
    }

    push_queued();
}

// Pushes before returning, even while m_held is set. Unlike the posted update it waits for the
// parameter set's mutex, so the caller must not hold that mutex already.
void MIDIProcessor::Host_Pushes::apply_now()
{
    cancelPendingUpdate();
    auto* params = m_hub.get_params();

    if (params == nullptr)
        return;

    std::lock_guard<std::mutex> const rebuild (params->m_mutex);
    push_queued();
}

// The caller must hold the parameter set's mutex.
void MIDIProcessor::Host_Pushes::push_queued()
{
    std::vector<Push> pushes;

    {
        std::lock_guard<std::mutex> const lock (m_lock);
        // Swapping the queue out keeps m_lock free during the calls to the host, so a push added
        // meanwhile neither blocks nor disturbs the loop; it waits for the next round.
        pushes.swap (m_queue);
    }

    auto* params = m_hub.get_params();

    if (params == nullptr)
        return;

    for (auto const& push : pushes)
    {
        switch (push.how)
        {
            case Host_Push::value:    params->update_host (*push.parameter, push.value, false); break;
            case Host_Push::forced:   params->update_host (*push.parameter, push.value, true); break;
            case Host_Push::restored: params->hand_to_host (*push.parameter, push.value); break;
        }
    }
}

} // namespace kel_midi
