#pragma once

// What the window needs of the playing surface without the surface itself: the calls the surface
// makes, its options and a keyboard channel's record. Keyboard.h names them as its own.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace kel_gui
{

// A keyboard channel's record starts at these.
struct Keyboard_Defaults
{
    static constexpr int root = 0;
    static constexpr int scale = 1;      // "Major"
    static constexpr int octave = 2;
};

// What the surface plays. Every operation has an empty default body, so a receiver
// overrides only what it handles. `slot` is the channel of the channel record or the part
// of the pad that played.
class KeyboardListener
{
public:
    virtual ~KeyboardListener() = default;
    virtual void note_on (int /*slot*/, int /*note*/, int /*velocity*/) {}
    virtual void note_off (int /*slot*/, int /*note*/) {}
    virtual void drum_on (int /*slot*/, int /*note*/, int /*velocity*/) {}
    virtual void drum_off (int /*slot*/, int /*note*/) {}
    virtual void cc (int /*controller*/, int /*value*/, bool /*drum*/) {}
    virtual void pitch_bend (int /*slot*/, int /*value*/) {}
    virtual void mod_wheel (int /*slot*/, int /*value*/) {}
    virtual void after_touch (int /*slot*/, int /*value*/) {}
    virtual void poly_after_touch (int /*slot*/, int /*note*/, int /*value*/) {}
    virtual void arp_tempo (int /*bpm*/) {}
    virtual void arp_resync (int /*slot*/, int /*ticks*/) {}
    virtual void arp_notes (int /*slot*/, juce::Array<int> /*notes*/, juce::Array<int> /*velocities*/, int /*n*/) {}
    virtual void arp_type (int /*slot*/, int /*type*/) {}
    virtual void arp_rate (int /*slot*/, int /*rate*/, bool /*deferred*/) {}
    virtual void arp_gate (int /*slot*/, int /*percent*/) {}
    virtual void arp_swing (int /*slot*/, int /*percent*/) {}
    virtual void arp_vel (int /*slot*/, int /*velocity*/) {}
    virtual void arp_steps (int /*slot*/, int /*steps*/) {}
    virtual void arp_include_boundary_notes (int /*slot*/, bool) {}
    virtual void arp_rhythm_skips_notes (int /*slot*/, bool) {}
    virtual void arp_rhythm (int /*slot*/, juce::Array<bool> /*pattern*/) {}
    virtual void arp_reset (int /*slot*/, int /*steps*/) {}
    virtual void arp_shift (int /*slot*/, int, int, std::vector<int>) {}
    virtual void repeat_resync (int /*slot*/, int /*ticks*/) {}
    virtual void repeat_note (int /*slot*/, int /*note*/, int /*velocity*/, int /*delay*/) {}
    virtual void repeat_rate (int /*slot*/, int /*rate*/, bool /*deferred*/) {}
    virtual void repeat_gate (int /*slot*/, int /*percent*/) {}
    virtual void repeat_swing (int /*slot*/, int /*percent*/) {}
    virtual void repeat_vel (int /*slot*/, int /*velocity*/) {}
    virtual void stop_arp() {}
};

// The keyboard's channels, copied in by the creator.
struct KeyboardOptions
{
    juce::Array<int> channels { 1 };             // channel number per keyboard channel
    juce::StringArray channel_names { "Synth 1" };
    juce::Array<int> synth_instances { 0 };      // part per channel; empty: not tied to parts
    juce::Array<int> channel_colours;            // ARGB per channel, used when synth_instances is empty
    bool show_mod = true;                        // "Mod" slider shown
    bool show_bend = true;                       // "Bend" slider shown
    bool show_after_touch = false;               // "AT" slider shown
    bool pad_after_touch = false;                // "After Touch" takes the place of "Send Off"
};

// The drum pads, copied in by the creator; pad_notes gives the number of pads.
struct DrumpadOptions
{
    juce::Array<int> pad_parts;                  // part per pad; empty: no part, no name
    juce::Array<int> pad_notes;                  // MIDI note per pad
    juce::StringArray pad_names;                 // the pad labels
    juce::StringArray pad_short_names;
    juce::Array<int> pad_groups;                 // palette index per pad; empty: pad_colours
    juce::Array<int> pad_colours;                // ARGB per pad
    bool show_gate = false;                      // "Gate" slider in the drum-pad layout
};

// One keyboard channel.
struct KeyboardChannelState
{
    KeyboardChannelState() { note_chord.fill (-1); arp_rhythm.fill (true); }

    int channel = 0;                             // passed to the Listener as the slot
    int synth_instance = -1;                     // synth part the channel plays; -1: none
    juce::Colour colour { 0 };                   // colour in the channel selector
    juce::String name;                           // name in the channel selector
    int octave = Keyboard_Defaults::octave;                 // entry of the octave selector
    int root = Keyboard_Defaults::root;                     // 0..11, C..B
    int scale = Keyboard_Defaults::scale;                   // index into scale_names()
    int velocity = 100;                          // fixed note velocity
    bool fixed_velocity = false;                 // notes use velocity, not the touch
    std::array<bool, 128> held_notes {};         // per MIDI note: held or latched
    std::array<int, 128> note_chord;             // chord slot per sounding note; -1 none
    // Per played note: the chord notes its press sent, which its release ends.
    std::array<std::vector<int>, 128> chord_notes;
    int arp_type = 0;
    int arp_rate = 3;
    int arp_velocity = 0;
    int arp_octaves = 0;
    int arp_gate = 80;                           // percent
    int arp_swing = 50;                          // percent, 50 straight
    bool hold = false;                           // "Hold" down or latched for this channel
    bool link_quant = true;                      // link quantise ("Quant")
    juce::Array<int> arp_notes;
    juce::Array<int> arp_velocities;
    std::array<bool, 16> arp_rhythm;             // all on
    juce::Array<int> arp_pads;                   // cells in the arpeggio when the channel was left
};

} // namespace kel_gui
