#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <memory>
#include <vector>

namespace kel_app { class AppState; }

namespace kel_gui
{

// The on-screen playing surface: a piano keyboard (mode keyboard) or a grid of drum pads
// (mode drumpad). The creator (the main window) copies an options record in, appends one state
// record per keyboard channel or per pad and implements the Listener, which receives every note
// and controller the surface plays. The surface keeps the records; the window turns the calls
// into MIDI.
//
// This class holds what the window touches: the records, the channel selector, the "Link",
// "Quant", "Hold", "Send Off" and "Fixed" controls, the piano view and the pad cells. The
// piano view plays notes of the current channel through the Listener; pads show their names
// and pulses. Scales, chords, the arpeggiator and note repeat are not built here yet.
//
// Threads: the message thread only.
class Keyboard : public UIComponent_Base,
                 public juce::MidiKeyboardState::Listener,
                 public juce::Button::Listener,
                 public SelectionComponent::Listener
{
public:
    enum class Mode : int
    {
        keyboard = 1,
        drumpad = 2
    };

    // Ranges of the per-channel settings and the record defaults that replace a stored value
    // outside them.
    static constexpr int num_roots = 12;             // roots 0..11
    static constexpr int num_scales = 20;            // scales 0..19; 19 is the custom scale
    static constexpr int custom_scale = 19;
    static constexpr int max_octaves = 10;           // octave selector entries 0..9 at most
    static constexpr int default_root = 0;
    static constexpr int default_scale = 1;          // "Major"
    static constexpr int default_octave = 2;
    static constexpr int num_pads = 64;

    // What the surface plays. Every operation has an empty default body, so a receiver
    // overrides only what it handles. `slot` is the channel of the channel record or the part
    // of the pad that played.
    class Listener
    {
    public:
        virtual ~Listener() = default;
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
        juce::StringArray pad_names;                 // used when pad_parts is not empty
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
        int octave = default_octave;                 // entry of the octave selector
        int root = default_root;                     // 0..11, C..B
        int scale = default_scale;                   // index into scale_names()
        int velocity = 100;                          // fixed note velocity
        bool fixed_velocity = false;                 // notes use velocity, not the touch
        std::array<bool, 128> held_notes {};         // per MIDI note: held or latched
        std::array<int, 128> note_chord;             // chord slot per sounding note; -1 none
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

    // One drum pad.
    struct DrumpadState
    {
        juce::String name;                           // pad label
        int part = -1;                               // passed to drum_on/drum_off; -1: the window's drum channel
        int note = 0;                                // MIDI note
        int repeat_velocity = 100;
        int repeat_gate = 80;                        // percent
        int repeat_swing = 50;                       // percent
        bool fixed_velocity = false;
        int repeat_rate = 0;                         // 0: no repeat
        bool repeat_running = false;
        bool repeat_latched = false;
        bool link_quant = true;                      // link quantise ("Quant")
    };

    // The value when it lies in range, else the record default. The settings may hold anything.
    static int checked_root (int root);
    static int checked_scale (int scale);
    static int checked_octave (int octave);
    // The names of the scales, in index order (num_scales of them).
    static juce::StringArray const& scale_names();

    // listener may be null (nothing is told). app may be null: the surface then finds it
    // through its parent panel, and else uses the process-wide state for its settings.
    Keyboard (Listener* listener, Mode mode, kel_app::AudioApp_Interface* app = nullptr);
    ~Keyboard() override;

    // Refills the pad cells from the pad records (drum pads) or shows the piano view
    // (keyboard); relayout lays the surface out afterwards.
    void populate_cells (bool relayout);
    // Re-reads what the surface may offer: the "Arp" toggle stays disabled, as this
    // application offers no on-screen arpeggiator. The argument is not read.
    void refresh_capabilities (bool initial);
    // Gives the channel selector the channel records' names; with store it also writes them,
    // joined with ",", to the setting "keyboard_channel_names" and saves the settings.
    void update_channel_names (bool store);
    // Pulses the cells that play one of notes in the current channel's colour and stops the
    // others. The velocities are not shown yet.
    void show_arp_pads (juce::Array<int> const& notes, juce::Array<int> const& velocities);

    // The current channel record, or null when there is none.
    KeyboardChannelState* get_current_channel_state();
    // The settings store this surface reads and writes; null when there is none.
    kel_app::AppState* get_app_state();

    // juce::Component
    void resized() override;
    void visibilityChanged() override;

    // juce::MidiKeyboardState::Listener: the piano view plays the current channel.
    void handleNoteOn (juce::MidiKeyboardState*, int midi_channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midi_channel, int note, float velocity) override;

    // juce::Button::Listener: pads play their note; "Quant" sets the current record's flag.
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;

    // SelectionComponent::Listener: the channel selector picks the current channel.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}

    Listener* listener = nullptr;                    // not owned
    Mode const mode;
    bool const is_drumpad;

    KeyboardOptions keyboard_options;
    DrumpadOptions drumpad_options;
    std::vector<KeyboardChannelState> channel_states;  // one per keyboard channel
    std::vector<DrumpadState> drumpad_states;          // one per pad
    int current_channel = 0;                         // index into channel_states
    int current_pad = 0;                             // index into drumpad_states

    juce::MidiKeyboardState keyboard_state;
    // The piano view exists only while the keyboard is visible: it polls its state 20 times a
    // second, which a hidden keyboard (and the drum pads) must not cost.
    std::unique_ptr<juce::MidiKeyboardComponent> piano_view;

    SelectionComponent channel_selector { "Channels" };
    MyToggleButton chords_toggle { "Chords" };
    MyToggleButton arp_toggle { "Arp" };
    MyToggleButton link_toggle { "Link" };
    MyToggleButton link_quant_toggle { "Quant" };
    MyToggleButton include_boundary_toggle { "Include Boundary Notes" };
    MyToggleButton skip_rhythm_toggle { "Skip Rhythm Notes" };
    MyTextButton hold_button { "Hold" };
    MyTextButton send_off_button { "Send Off" };
    MyTextButton fixed_vel_button { "Fixed", "F" };  // the drum-pad creator renames it "Fixed Vel"

    // The 64 cells, "Pad0" ... "Pad63"; the drum pads show one per pad record.
    juce::OwnedArray<MyTextButton> pads;

private:
    void build_controls();
    void layout_controls (juce::Rectangle<int> area);
    void layout_pads (juce::Rectangle<int> area);
    int shown_pad_count() const;
    int pad_index (juce::Button const* button) const;
    void play_pad (int index, bool down);
    void show_current_channel();
    void show_current_pad_pulse (bool on);

    std::array<int, num_pads> cell_notes;            // MIDI note per cell, -1 none

    JUCE_DECLARE_NON_COPYABLE (Keyboard)
};

} // namespace kel_gui
