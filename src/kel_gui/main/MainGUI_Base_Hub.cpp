// The window's side of the MIDI hub and the on-screen keyboard: the connection tint of the logo,
// the patch bar's "Send" colour, patches chosen by program change, the keyboard's notes and
// controllers (one three-byte message each, to port 0) and the arpeggiator and note-repeat
// settings, which the hub's engine checks and applies.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/panels/Async_Calls.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/widgets/Logo.h"
#include "kel_midi/ArpRepeat.h"
#include "kel_midi/Presets.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <vector>

namespace kel_gui
{

namespace
{
    constexpr int note_on_type = 0x90;
    constexpr int poly_pressure_type = 0xa0;
    constexpr int controller_type = 0xb0;
    constexpr int pitch_bend_type = 0xe0;
    constexpr int mod_wheel_controller = 11;
    constexpr int aftertouch_controller = 80;

    // The status byte of a message type on a channel: channels below 1 become channel 1, above
    // 16 channel 16.
    int status_byte (int type, int channel)
    {
        return type | (juce::jlimit (1, 16, channel) - 1);
    }

    // A note's velocity byte: the argument's low eight bits, at most 127.
    int velocity_byte (int velocity)
    {
        return juce::jmin (127, velocity & 0xff);
    }

    // The engine limits a rate or tempo outside its table to the nearest end; a keyboard that
    // offers something else has a fault, and the window refuses it rather than play it.
    bool is_rate (int rate) { return juce::isPositiveAndBelow (rate, kel_midi::ArpRepeat::num_rates); }
    bool is_tempo (int bpm) { return bpm >= 1 && bpm <= kel_midi::ArpRepeat::max_bpm; }

    kel_midi::ArpRepeat::Apply apply_of (bool deferred)
    {
        return deferred ? kel_midi::ArpRepeat::Apply::deferred : kel_midi::ArpRepeat::Apply::now;
    }

    // Whether the patch is still held by the bank that owned it when the hub named it: a slot
    // or one of the bank's edit buffers. Message thread.
    bool still_in_bank (kel_midi::Presets* bank, kel_midi::Preset const* patch, int index)
    {
        if (bank == nullptr)
            return false;

        return bank->get (index, kel_midi::Presets::Lookup::in_memory) == patch
               || bank->get_temp_preset (0) == patch || bank->get_temp_preset (1) == patch;
    }
}

//==============================================================================================
// Connection

// The logo shows the connection: red at half opacity over it while the device is not connected
// (screenshot runs always show the connected look).
void MainGUI_Base::set_midi_connected (bool connected)
{
    m_midi_connected = connected;
    auto const shown = connected || get_switch ("do_screenshots");
    auto const overlay = shown ? juce::Colours::transparentBlack : juce::Colour (0x80ff0000);
    auto const& image = logo_image();
    m_logo.setImages (false, true, true, image, 1.0f, overlay, image, 1.0f, overlay, image, 1.0f, overlay);
    m_logo.repaint();
}

//==============================================================================================
// Hub notices

// The hub calls this from the thread that changed a whole-patch parameter (the MIDI input
// thread for the device's controllers); the patch bar is touched on the message thread only.
void MainGUI_Base::midi_update_needs_send (bool needs)
{
    m_calls->run_or_post ([this, needs] { show_needs_send (needs); });
}

void MainGUI_Base::show_needs_send (bool needs)
{
    if (m_patch_bar != nullptr)
        m_patch_bar->show_needs_send (needs);
}

// The hub calls this after a program change picked a patch, on the MIDI input or host thread.
// The patch is named by its bank and slot for the hand-over: on the message thread it loads only
// when the bank still holds that very patch, so a bank reloaded in between loses nothing and
// loads nothing stale.
void MainGUI_Base::midi_preset_loaded (kel_app::Preset_Interface& preset, int part, bool send)
{
    auto* patch = dynamic_cast<kel_midi::Preset*> (&preset);

    if (patch == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        load_program_change (*patch, part, send);
        return;
    }

    auto* bank = patch->owner;
    auto const index = patch->index;

    m_calls->post ([this, patch, bank, index, part, send]
    {
        if (still_in_bank (bank, patch, index))
            load_program_change (*patch, part, send);
    });
}

bool MainGUI_Base::is_existing_part (int part)
{
    return juce::isPositiveAndBelow (part, get_num_synth_instances());
}

// Loads the patch into the part's parameters as the stored reference (the patch shows clean);
// with send its image is rebuilt and sent to the same part of the device's edit buffer. A part
// the window has no page for (the session channel's 15, say) is refused.
void MainGUI_Base::load_program_change (kel_midi::Preset& patch, int part, bool send)
{
    if (! is_existing_part (part))
        return;

    forget_previous_patch();
    kel_midi::Preset::LoadGUIOptions options;
    options.part = part;
    options.listener = this;
    options.set_stored = true;
    patch.load_gui (options);

    if (send)
        send_to_part (patch, part);
}

void MainGUI_Base::send_to_part (kel_midi::Preset& patch, int part)
{
    auto* h = hub();

    if (h == nullptr)
        return;

    patch.to_sysex();
    auto const* image = patch.sysex_buf.get_image();

    if (image == nullptr)
        return;

    // The device layer's send_synth goes to the hub's own part; the sysex layer reaches the
    // part given.
    if (auto* sysex = h->get_sysex_processor())
        sysex->send_sysex_buf (patch.sysex_buf.get_type(), part, image, -1);
    else
        h->send_synth (image);
}

//==============================================================================================
// Keyboard notes and controllers

int MainGUI_Base::slot_channel (int slot)
{
    auto* h = hub();
    auto* synth = h != nullptr ? h->get_port (kel_midi::Port_Role::synth) : nullptr;

    if (synth == nullptr)
        return -1;

    auto const channel = synth->get_channel (slot);
    return channel >= 1 ? channel : 0;
}

// The keyboard names its parts by channel number, 1 for the first part (as the arpeggiator's
// records are numbered); the port's table counts slots from 0.
int MainGUI_Base::keyboard_channel (int channel)
{
    return slot_channel (channel - 1);
}

int MainGUI_Base::drum_channel (int slot)
{
    auto const channel = slot == -1 ? -1 : slot_channel (slot);
    return channel == -1 ? get_drum_midi_ch() : channel;
}

// Notes keep the channel chosen here: the hub's port channel would put every keyboard part on
// slot 0's channel.
void MainGUI_Base::send_keyboard_note (int channel, int note, int velocity)
{
    if (auto* h = hub())
        h->output_note_msg (kel_midi::index_of (kel_midi::Port_Role::synth),
                            juce::MidiMessage (status_byte (note_on_type, channel), note & 0x7f, velocity_byte (velocity)),
                            kel_midi::Note_Channel::own);
}

void MainGUI_Base::send_keyboard_controller (int type, int channel, int first, int second)
{
    if (auto* h = hub())
        h->output_cc_msg (kel_midi::index_of (kel_midi::Port_Role::synth),
                          juce::MidiMessage (status_byte (type, channel), first & 0x7f, second & 0x7f));
}

void MainGUI_Base::note_on (int channel, int note, int velocity)
{
    send_keyboard_note (keyboard_channel (channel), note, velocity);
}

void MainGUI_Base::note_off (int channel, int note)
{
    send_keyboard_note (keyboard_channel (channel), note, 0);
}

void MainGUI_Base::drum_on (int slot, int note, int velocity)
{
    send_keyboard_note (drum_channel (slot), note, velocity);
}

void MainGUI_Base::drum_off (int slot, int note)
{
    send_keyboard_note (drum_channel (slot), note, 0);
}

void MainGUI_Base::cc (int controller, int value, bool drum)
{
    send_keyboard_controller (controller_type, drum ? get_drum_midi_ch() : get_synth_midi_ch(), controller, value);
}

void MainGUI_Base::pitch_bend (int channel, int value)
{
    send_keyboard_controller (pitch_bend_type, keyboard_channel (channel), value, value >> 7);
}

// The mod wheel travels as controller 11, aftertouch as controller 80: the device listens to
// those, not to controller 1 or channel pressure.
void MainGUI_Base::mod_wheel (int channel, int value)
{
    send_keyboard_controller (controller_type, keyboard_channel (channel), mod_wheel_controller, value);
}

void MainGUI_Base::after_touch (int channel, int value)
{
    send_keyboard_controller (controller_type, keyboard_channel (channel), aftertouch_controller, value);
}

void MainGUI_Base::poly_after_touch (int channel, int note, int value)
{
    send_keyboard_controller (poly_pressure_type, keyboard_channel (channel), note, value);
}

//==============================================================================================
// Arpeggiator and note repeat: the engine refuses keyboard slots outside 1..16 (and a repeat
// slot whose channel has no record) and checks the values, so the window converts the
// arguments and refuses only rates and tempos outside the engine's tables.

kel_midi::ArpRepeat* MainGUI_Base::keyboard_arp()
{
    auto* h = hub();
    return h != nullptr ? &h->get_arp() : nullptr;
}

void MainGUI_Base::arp_tempo (int bpm)
{
    if (auto* arp = keyboard_arp(); arp != nullptr && is_tempo (bpm))
        arp->arp_tempo (bpm);
}

void MainGUI_Base::arp_resync (int slot, int ticks)
{
    if (auto* arp = keyboard_arp())
        arp->arp_resync (slot, ticks);
}

void MainGUI_Base::arp_notes (int slot, juce::Array<int> notes, juce::Array<int> velocities, int n)
{
    if (auto* arp = keyboard_arp())
        arp->arp_notes (slot, std::vector<int> (notes.begin(), notes.end()),
                        std::vector<int> (velocities.begin(), velocities.end()), n);
}

void MainGUI_Base::arp_type (int slot, int type)
{
    if (auto* arp = keyboard_arp())
        arp->arp_type (slot, type);
}

void MainGUI_Base::arp_rate (int slot, int rate, bool deferred)
{
    if (auto* arp = keyboard_arp(); arp != nullptr && is_rate (rate))
        arp->arp_rate (slot, rate, apply_of (deferred));
}

void MainGUI_Base::arp_gate (int slot, int percent)
{
    if (auto* arp = keyboard_arp())
        arp->arp_gate (slot, percent);
}

void MainGUI_Base::arp_swing (int slot, int percent)
{
    if (auto* arp = keyboard_arp())
        arp->arp_swing (slot, percent);
}

void MainGUI_Base::arp_vel (int slot, int velocity)
{
    if (auto* arp = keyboard_arp())
        arp->arp_vel (slot, velocity);
}

void MainGUI_Base::arp_steps (int slot, int steps)
{
    if (auto* arp = keyboard_arp())
        arp->arp_steps (slot, steps);
}

void MainGUI_Base::arp_include_boundary_notes (int slot, bool on)
{
    if (auto* arp = keyboard_arp())
        arp->arp_include_boundary_notes (slot, on);
}

void MainGUI_Base::arp_rhythm_skips_notes (int slot, bool on)
{
    if (auto* arp = keyboard_arp())
        arp->arp_rhythm_skips_notes (slot, on);
}

void MainGUI_Base::arp_rhythm (int slot, juce::Array<bool> pattern)
{
    if (auto* arp = keyboard_arp())
        arp->arp_rhythm (slot, std::vector<bool> (pattern.begin(), pattern.end()));
}

void MainGUI_Base::arp_reset (int slot, int steps)
{
    if (auto* arp = keyboard_arp())
        arp->arp_reset (slot, steps);
}

void MainGUI_Base::arp_shift (int slot, int root, int amount, std::vector<int> scale)
{
    if (auto* arp = keyboard_arp())
        arp->arp_shift (slot, root, amount, scale);
}

void MainGUI_Base::repeat_resync (int slot, int ticks)
{
    if (auto* arp = keyboard_arp())
        arp->repeat_resync (slot, ticks);
}

void MainGUI_Base::repeat_note (int slot, int note, int velocity, int delay)
{
    if (auto* arp = keyboard_arp())
        arp->repeat_note (slot, note, velocity, delay);
}

void MainGUI_Base::repeat_rate (int slot, int rate, bool deferred)
{
    if (auto* arp = keyboard_arp(); arp != nullptr && is_rate (rate))
        arp->repeat_rate (slot, rate, apply_of (deferred));
}

void MainGUI_Base::repeat_gate (int slot, int percent)
{
    if (auto* arp = keyboard_arp())
        arp->repeat_gate (slot, percent);
}

void MainGUI_Base::repeat_swing (int slot, int percent)
{
    if (auto* arp = keyboard_arp())
        arp->repeat_swing (slot, percent);
}

void MainGUI_Base::repeat_vel (int slot, int velocity)
{
    if (auto* arp = keyboard_arp())
        arp->repeat_vel (slot, velocity);
}

} // namespace kel_gui
