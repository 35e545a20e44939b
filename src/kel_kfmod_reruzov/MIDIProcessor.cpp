/*
 * Links the device to the editor by checking its identity reply, fetching its state, following its
 * program changes and sending patches, sessions and mute levels to it. Work that starts on the
 * MIDI input thread is posted to the message thread with a weak reference, since the object may be
 * gone by then. A whole-bank upload runs on a worker that shares a stop flag and an event with the
 * destructor. Two timers complete the picture: one expires unanswered requests, the other delays
 * the fetch after a session change.
 */
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/Presets.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/Device_Pause.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Platform.h"

namespace kel_kf::Reruzov
{

using kel_midi::Sysex_Kind;

std::vector<juce::uint8> const RERUZOV_DEVICE_ENQUIRY_RESPONSE { 0x7e, 0xff, 0x06, 0x02, 0x00, 0x20, 0x29, 0x79,
                                                                 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff };
std::vector<juce::uint8> const ZEZOZI_DEVICE_ENQUIRY_RESPONSE { 0x7e, 0xff, 0x06, 0x02, 0x00, 0x20, 0x29, 0x01,
                                                                0x64, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff };

namespace
{
    using Lookup = kel_midi::Presets::Lookup;

    // An identity reply is matched whole: the same length, and the pattern's bytes.
    bool matches (std::vector<juce::uint8> const& pattern, std::vector<juce::uint8> const& reply)
    {
        return pattern.size() == reply.size() && matches_prefix (pattern, reply.data(), (int) reply.size());
    }
}

MIDIProcessor::MIDIProcessor (kel_app::AudioApp_Interface* app, kel_platform::Platform* platform, bool zezozi)
    : kel_midi::MIDIProcessor (app, platform, { 1, 2, 10, 16 }), m_zezozi (zezozi)
{
    auto* synth = get_port (kel_midi::Port_Role::synth);
    synth->identity_reply = RERUZOV_DEVICE_ENQUIRY_RESPONSE;
    synth->default_names = { "Reruzov", "Reruzov Zezozi MIDI" };
}

MIDIProcessor::~MIDIProcessor()
{
    // The host thread calls this class's overrides: it stops before any of it goes.
    stop_host_input();
    m_reply_timer.stopTimer();
    m_refetch_timer.stopTimer();
    // The flag is set before the signal, so a worker woken from its pause finds it and leaves the
    // loop. The join then waits for no more than the upload call in progress.
    m_stop_upload = true;
    m_upload_wake.signal();

    if (m_upload_thread.joinable())
        m_upload_thread.join();
}

bool MIDIProcessor::handle_device_enquiry_response (kel_midi::MIDIPort const*, std::vector<juce::uint8> const& reply)
{
    // A reply counts for the configured model alone: with m_zezozi set, a plain Reruzov reply
    // gives false, and the other way round.
    if (matches (ZEZOZI_DEVICE_ENQUIRY_RESPONSE, reply))
        return m_zezozi;

    return matches (RERUZOV_DEVICE_ENQUIRY_RESPONSE, reply) && ! m_zezozi;
}

int MIDIProcessor::get_shown_part() const
{
    auto const* controller = dynamic_cast<App const*> (get_app());
    return controller != nullptr ? controller->get_shown_part() : App::no_window;
}

MainGUI* MIDIProcessor::get_reruzov_gui() const
{
    auto* app = get_app();
    return app != nullptr ? dynamic_cast<MainGUI*> (app->get_main_gui_interface()) : nullptr;
}

Sysex_Processor* MIDIProcessor::get_reruzov_sysex() const
{
    return dynamic_cast<Sysex_Processor*> (get_sysex_processor());
}

//==============================================================================
void MIDIProcessor::fetch_full_synth_state()
{
    auto* sysex = get_reruzov_sysex();

    if (sysex == nullptr)
        return;

    // The extra commands and the settings fetch belong to the first Zezozi fetch; later calls ask
    // for the two patches alone.
    auto const first_zezozi_fetch = m_zezozi && ! m_zezozi_state_fetched.load();

    if (first_zezozi_fetch)
    {
        auto const send = [this, sysex] (Sysex_Vector const& command)
        {
            auto const message = sysex->get_sysex_cmd_msg (command, Sysex_Processor::Message_Ends::complete());
            output_sysex_msg (kel_midi::index_of (kel_midi::Port_Role::synth), message.data(), (int) message.size(), 0);
        };

        // The device needs a moment between these; the port keeps it, the caller does not wait.
        auto& synth = *get_port (kel_midi::Port_Role::synth);
        send (fill (ZEZOZI_PACKS, { { 1, 0x40 } }));
        synth.pause_output (20);
        sysex->check_sd();
        synth.pause_output (20);
        send (fill (ZEZOZI_PACKS, { { 1, 0x41 } }));
    }

    sysex->fetch_sysex_buf (kind_number (Sysex_Kind::patch), 1, kel_midi::Sysex_Processor::Fetch::single());
    sysex->fetch_sysex_buf (kind_number (Sysex_Kind::patch), 0, kel_midi::Sysex_Processor::Fetch::single());

    if (first_zezozi_fetch)
    {
        sysex->fetch_sysex_buf (kind_number (Sysex_Kind::settings), 0, kel_midi::Sysex_Processor::Fetch::single());
        m_zezozi_state_fetched = true;
    }
}

void MIDIProcessor::set_startup_complete()
{
    if (is_startup_complete())
        return;

    kel_midi::MIDIProcessor::set_startup_complete();

    if (get_osc()->is_enabled())
        send_osc (true);

    if (auto* app = get_app(); app != nullptr && app->get_app_state().get_switch ("kfcontrol"))
        triggerAsyncUpdate();
}

//==============================================================================
void MIDIProcessor::handle_pc (juce::MidiMessage const& message, bool follow)
{
    if (message.getRawDataSize() < 2 || message.isSysEx())
        return;

    // Tested before follow, so a session change is refetched even when synth programs are not
    // followed.
    if (message.getChannel() == session_channel)
    {
        schedule_session_refetch();
        return;
    }

    // A bank select on a synth channel carries no program: only program changes load a slot.
    if (follow && message.isProgramChange())
        follow_synth_program (message.getChannel(), message.getProgramChangeNumber());
}

void MIDIProcessor::schedule_session_refetch()
{
    auto* app = get_app();

    if (app == nullptr || app->get_app_state().get_setting ("track_session_change").toString().getIntValue() != 1)
        return;

    // Never wait on the MIDI input thread: the fetch follows a pause on the message thread,
    // and program changes within it make one fetch.
    juce::MessageManager::callAsync ([this, self = m_self]
    {
        if (self != nullptr)
            m_refetch_timer.startTimer (session_refetch_ms);
    });
}

void MIDIProcessor::follow_synth_program (int channel, int program)
{
    auto const part = get_shown_part();

    if (part != App::no_window && is_channel_of_part (channel, part))
        load_slot_into_part (program, part);
}

// Channels come from the port's current settings. With synth 1 on channel 1 and synth 2 on channel
// 2, a change on channel 2 is followed while part 1 is shown and ignored while part 0 is shown.
// The decision is written to the monitor in both cases.
bool MIDIProcessor::is_channel_of_part (int channel, int part)
{
    auto const synth1 = get_port (kel_midi::Port_Role::synth)->get_channel (0);
    auto const synth2 = get_port (kel_midi::Port_Role::synth)->get_channel (1);
    auto const process = (part == 0 && channel == synth1) || (part == 1 && channel == synth2);

    add_monitor_message ("handle_pc: load: 1, in_midi_ch: " + juce::String (channel) + ", synth_1: "
                             + juce::String (synth1) + ", synth_2: " + juce::String (synth2)
                             + ", process: " + juce::String (process ? 1 : 0));
    return process;
}

// The local slot is selected and loaded into the part, without sending it to the device, which
// has just loaded it itself.
void MIDIProcessor::load_slot_into_part (int program, int part)
{
    juce::MessageManager::callAsync ([this, part, program, self = m_self]
    {
        if (self == nullptr)
            return;

        // The app is looked up now and not in the MIDI callback, because this runs later on the
        // message thread; a bank of another type ends the step through the null patch below.
        auto* bank = get_app() != nullptr ? dynamic_cast<kel_midi::Presets*> (get_app()->get_presets()) : nullptr;
        auto* found = bank != nullptr ? bank->get (program, Lookup::make_current | Lookup::load_now) : nullptr;
        auto* patch = dynamic_cast<kel_midi::Preset*> (found);

        if (patch == nullptr)
            return;

        // The patch bar that shows this bank shows the new patch too: its command 3 selects and
        // loads the slot without sending it back.
        auto* window = get_reruzov_gui();
        auto* bar = window != nullptr ? window->get_patch_bar() : nullptr;

        if (bar != nullptr && bar->m_presets == bank && bar->m_synth == part)
        {
            bar->m_pending = program;
            bar->postCommandMessage (kel_gui::Presets_UI::select_pending);
            return;
        }

        // The slot is the bank's current one now: the part is compared with it.
        auto options = kel_midi::Preset::LoadGUIOptions::as_stored (part, nullptr);
        options.force = true;
        patch->load_gui (options);
    });
}

juce::int64 MIDIProcessor::clock_ms() const
{
    auto* platform = get_platform();
    // expire_handshake subtracts enquiry_time from this, so both must come from the same clock.
    return platform != nullptr && platform->clock != nullptr ? platform->clock->now_ms() : juce::Time::currentTimeMillis();
}

void MIDIProcessor::reply_timer_callback()
{
    // Expiry runs first, so that requests dropped in this round no longer keep the timer going.
    expire_handshake();
    auto* sysex = get_reruzov_sysex();

    if (sysex != nullptr)
        sysex->expire_requests();

    // Nothing waits: no wake-ups until the next handshake or request.
    if (! is_handshake_pending() && (sysex == nullptr || ! sysex->is_waiting_for_reply()))
        m_reply_timer.stopTimer();
}

void MIDIProcessor::replies_expected()
{
    // JUCE timers belong to the message thread, so a call from another thread posts itself there
    // and returns. The weak reference drops the call if the object goes first.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([self = m_self]
        {
            if (auto* hub = self.get())
                hub->replies_expected();
        });
        return;
    }

    // A running timer is left alone, as restarting it would put the next check off each time a
    // request is made.
    if (! m_reply_timer.isTimerRunning())
        m_reply_timer.startTimer (reply_check_ms);
}

void MIDIProcessor::expire_handshake()
{
    auto* synth = get_port (kel_midi::Port_Role::synth);

    // A port that has connected or already failed is left as it is. The comparison is strict, so
    // the handshake expires as soon as the elapsed time equals handshake_timeout_ms.
    if (synth == nullptr || ! is_handshake_pending() || synth->status != kel_midi::MIDIPort::HANDSHAKING
        || clock_ms() - enquiry_time < handshake_timeout_ms)
        return;

    // The port shows the failure; a reply that still comes connects it as before.
    add_monitor_message ("Handshake: no identity reply from the device within " + juce::String (handshake_timeout_ms)
                             + " ms",
                         kel_midi::Monitor_Options().forced());
    handshake_failed (synth->port_index);
}

void MIDIProcessor::session_refetch_timer_callback()
{
    // JUCE timers repeat until stopped; this makes it fire once per scheduled fetch.
    m_refetch_timer.stopTimer();
    fetch_full_synth_state();
}

// Routes a program change by the last bank number: 16 takes a slot of the bank in use, 32 and 33
// take favourites, and other numbers go to the base class. Channels count from 1 and parts from 0,
// so bank 16, program 5 on channel 2 sends slot 5 to part 1 and reports part 1 to the listeners.
// True is also returned where nothing is sent.
bool MIDIProcessor::set_prog_change (int channel, int program, kel_midi::Send_Flags flags)
{
    // Programs 64 and up end here whatever the bank, before the base class could see them.
    if (program > 63)
        return true;

    auto* app = get_app();
    auto* sysex = get_reruzov_sysex();
    auto const bank_number = last_host_bank_lsb.load();

    if (app == nullptr || sysex == nullptr)
        return kel_midi::MIDIProcessor::set_prog_change (channel, program, flags);

    auto const tell = [this, channel] (kel_app::Preset_Interface& patch)
    {
        call_listeners ([&] (Listener& l) { l.midi_preset_loaded (patch, channel - 1, false); });
    };

    if (bank_number == 16)
    {
        auto* patch = dynamic_cast<kel_midi::Preset*> (app->get_presets_in_use()->get (program, Lookup::load_now));

        if (patch == nullptr)
            return true;

        if (channel == 1 || channel == 2)
        {
            sysex->send_sysex_buf (kind_number (Sysex_Kind::patch), channel - 1, patch->sysex_buf.get_image(), -1);
        }
        else if (channel == session_channel && program <= 31)
        {
            send_session_from_window (program);
        }

        tell (*patch);
        return true;
    }

    if (bank_number == 32 || bank_number == 33)
    {
        auto* list = bank_number == 32 ? app->get_favourites() : app->get_plugin_favourites();
        auto* found = list != nullptr ? list->get (program, Lookup::load_now) : nullptr;
        auto* patch = dynamic_cast<kel_midi::Preset*> (found);

        if (patch == nullptr || (channel != 1 && channel != 2))
            return true;

        patch->to_sysex();
        sysex->send_sysex_buf (kind_number (Sysex_Kind::patch), channel - 1, patch->sysex_buf.get_image(), -1);
        sysex->send_sysex_buf (kind_number (Sysex_Kind::patch), channel - 1, patch->sysex_buf.get_image(), -1);
        tell (*patch);
        return true;
    }

    return kel_midi::MIDIProcessor::set_prog_change (channel, program, kel_midi::Send_Flags::pass_on);
}

// The session channel takes a session from the window's session bank, never a patch image read
// as a session. The bank belongs to the window, so the message thread reads it.
void MIDIProcessor::send_session_from_window (int program)
{
    juce::MessageManager::callAsync ([this, program, self = m_self]
    {
        // Each pointer depends on the one before, so a vanished object, window or sysex processor
        // all end in the one test below.
        auto* gui = self != nullptr ? get_reruzov_gui() : nullptr;
        auto* sysex = gui != nullptr ? get_reruzov_sysex() : nullptr;

        if (sysex == nullptr)
            return;

        auto* session = dynamic_cast<kel_midi::Preset*> (gui->get_session_bank().get (program, Lookup::load_now));

        // An image of another length than 80 bytes is not sent as a session.
        if (session != nullptr && session->sysex_buf.get_image_length() == 80)
            sysex->send_sysex_buf (kind_number (Sysex_Kind::session), 0, session->sysex_buf.get_image(), -1);
    });
}

//==============================================================================
int MIDIProcessor::get_part_index() const
{
    // Kinds other than 1 use index 0. For kind 1 the window decides: synth 2 shown gives 1,
    // another part gives 0.
    if (get_current_part() != 1)
        return 0;

    return get_shown_part() == MainGUI::part_synth2 ? 1 : 0;
}

bool MIDIProcessor::sync_synth (bool)
{
    if (auto* sysex = get_reruzov_sysex())
        sysex->fetch_sysex_buf (get_current_part(), get_part_index(), kel_midi::Sysex_Processor::Fetch::single());

    return true;
}

bool MIDIProcessor::send_synth (juce::uint8 const* image)
{
    if (auto* sysex = get_reruzov_sysex())
        sysex->send_sysex_buf (get_current_part(), get_part_index(), image, -1);

    return true;
}

bool MIDIProcessor::upload_synth (int slot, Upload_Image image)
{
    auto* sysex = get_reruzov_sysex();

    if (sysex == nullptr)
        return true;

    auto const type = get_current_part();
    auto const part = get_part_index();

    // A slot of -1 stands for the whole bank; other values upload one patch on the caller's
    // thread.
    if (slot != -1)
    {
        sysex->upload_sysex_buf (type, part, kel_midi::Sysex_Processor::Upload::current_patch_to (slot).using_edit_image (image == Upload_Image::edit_buffer));
        return true;
    }

    // The whole bank takes seconds: it goes on a worker, one patch at a time with the device's
    // pause between them, and never blocks the caller.
    if (m_uploading.exchange (true))
        return true;

    // A finished worker stays joinable, and assigning over a joinable std::thread ends the
    // program. The wait is short, because m_uploading was already false and clearing it is the
    // worker's last step.
    if (m_upload_thread.joinable())
        m_upload_thread.join();

    auto* bank = get_app() != nullptr ? dynamic_cast<kel_midi::Presets*> (get_app()->get_presets()) : nullptr;
    // Counted here, so the worker does not touch the bank pointer and works through the slots that
    // existed at the start; without a bank the loop does nothing.
    auto const count = bank != nullptr ? bank->size() : 0;
    // Both are reset before the thread starts; a flag left set would end the new upload at its
    // first check.
    m_stop_upload = false;
    m_upload_wake.reset();

    m_upload_thread = std::thread ([this, sysex, type, part, count]
    {
        for (int s = 0; s < count && ! m_stop_upload; ++s)
        {
            sysex->upload_sysex_buf (type, part, kel_midi::Sysex_Processor::Upload::bank_slot (s));

            kel_midi::device_pause (upload_pause_ms.load(), &m_upload_wake);
        }

        m_uploading = false;
    });

    return true;
}

void MIDIProcessor::wait_for_upload()
{
    // Waits for the remaining slots as well, since no stop is requested; the thread is then no
    // longer joinable, and a later upload skips its own join.
    if (m_upload_thread.joinable())
        m_upload_thread.join();
}

//==============================================================================
void MIDIProcessor::set_mute (int part, bool mute)
{
    auto* registry = get_params();

    if (registry == nullptr || part < 0 || part > 5)
        return;

    // Parts 0 and 1 are the synths and 2 to 5 the drums 1 to 4: part 1 gives "/ss/mixer/synth2",
    // part 3 gives "/ss/drum2/level".
    auto const key = part <= 1 ? "/ss/mixer/synth" + juce::String (part + 1) : "/ss/drum" + juce::String (part - 1) + "/level";
    auto* p = registry->get_param_ (key);

    if (p == nullptr)
        return;

    auto v = p->value_or_default();

    // The session's levels go on the session channel, the drums' on the drum channel, wherever
    // the device's settings have put them.
    auto const channel = get_port (kel_midi::Port_Role::synth)->get_channel (part <= 1 ? 3 : 2);
    // A stored value of 0 is unmuted to 100, because sending 0 again would leave the part silent;
    // another value goes out through get_midi_val.
    auto const level = mute ? 0 : (v == 0 ? 100 : p->get_midi_val (v));
    auto const synth = kel_midi::index_of (kel_midi::Port_Role::synth);
    // Muting leaves out update_value, so the stored level survives and the next unmute can bring
    // it back.
    output_cc ({ synth, channel, p->index }, level, mute ? kel_midi::Send_Flags::none : kel_midi::Send_Flags::update_value);
}

//==============================================================================
void MIDIProcessor::store (juce::PropertiesFile& file)
{
    kel_midi::MIDIProcessor::store (file);
    // JUCE writes a bool as "1" or "0", which matches the comparison with 1 in restore.
    file.setValue ("show_macro_mod", show_macro_mod.load());
    file.setValue ("show_full_synth", show_full_synth.load());
}

void MIDIProcessor::restore (juce::PropertiesFile const& constFile)
{
    kel_midi::MIDIProcessor::restore (constFile);
    auto& file = const_cast<juce::PropertiesFile&> (constFile);

    show_macro_mod = file.getValue ("show_macro_mod").getIntValue() == 1;

    // On a tablet the stored choice is ignored and the current one stays.
    if (! kel_app::AppState::m_tablet)
        show_full_synth = file.getValue ("show_full_synth").getIntValue() == 1;

    auto const channel = [&file] (char const* key, int fallback)
    {
        auto const value = file.containsKey (key) ? file.getValue (key).getIntValue() : fallback;
        // Channels 1 to 16 pass. A stored 0 or 17, or text that is not a number, gives the
        // fallback, as value - 1 then lies outside 0 to 15.
        return juce::isPositiveAndBelow (value - 1, 16) ? value : fallback;
    };

    synth1_channel = channel ("midi_ch_synth1", 1);
    synth2_channel = channel ("midi_ch_synth2", 2);
    drum_channel = channel ("midi_ch_drums", 10);
    // Listeners hear of the change last, when the switches and channels are all in place.
    call_listeners ([this] (Listener& l) { l.midi_processor_state_changed (this); });
}

void MIDIProcessor::store (juce::XmlElement& element)
{
    kel_midi::MIDIProcessor::store (element);

    // The base class has written its part by now; this flag governs just the two view switches.
    if (! store_settings)
        return;

    element.setAttribute ("show_macro_mod", show_macro_mod.load() ? 1 : 0);
    element.setAttribute ("show_full_synth", show_full_synth.load() ? 1 : 0);
}

void MIDIProcessor::restore (juce::XmlElement const& element)
{
    kel_midi::MIDIProcessor::restore (element);

    if (! restore_settings)
        return;

    // A missing attribute reads as an empty string and so turns the switch off.
    show_macro_mod = element.getStringAttribute ("show_macro_mod") == "1";

    if (! kel_app::AppState::m_tablet)
        show_full_synth = element.getStringAttribute ("show_full_synth") == "1";

    call_listeners ([this] (Listener& l) { l.midi_processor_state_changed (this); });
}

} // namespace kel_kf::Reruzov
