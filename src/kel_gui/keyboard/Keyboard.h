#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/keyboard/CustomScale.h"
#include "kel_gui/keyboard/Keyboard_Types.h"
#include "kel_gui/sliders/NoteSlider.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kel_app { class AppState; }
namespace kel_platform { class Dialogs; }

namespace kel_gui
{

// The on-screen playing surface: the keyboard (mode keyboard: the two synth parts on a piano
// view or a grid of cells laid out by root, scale and octave, with chord slots) or the drum pads
// (mode drumpad: one pad per drum sound). The creator (the main window) copies an options record
// in, appends one state record per keyboard channel or per pad and implements the Listener,
// which receives every note and controller the surface plays; the window turns the calls into
// MIDI.
//
// The surface keeps the records and the settings keys of the keyboard; the controls show the
// current record. The code is spread over one file per concern: construction and settings
// (Keyboard.cpp), the tables (Keyboard_Tables.cpp), the cell layout (Keyboard_Layout.cpp), the
// control handlers (Keyboard_Controls.cpp) and the notes played (Keyboard_Play.cpp); a cell is a
// Keyboard::Pad (KeyboardPad.h).
//
// Threads: the message thread only, the 10 ms shared-velocity timer included.
class Keyboard : public UIComponent_Base,
                 public juce::MidiKeyboardState::Listener,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public SelectionComponent::Listener,
                 public juce::Timer,
                 public CustomScale::Listener
{
public:
    enum class Mode : int
    {
        keyboard = 1,
        drumpad = 2
    };

    // The view modes of the "ViewMode" combo; the index is stored in "keyboard_view_mode".
    enum class View : int
    {
        standard = 0,
        iso = 1,
        piano = 2,
        root = 3
    };

    // Ranges of the per-channel settings and the record defaults that replace a stored value
    // outside them.
    static constexpr int num_roots = 12;             // roots 0..11
    static constexpr int num_scales = 20;            // scales 0..19; 19 is the custom scale
    static constexpr int chromatic_scale = 0;
    static constexpr int custom_scale = 19;
    static constexpr int max_octaves = 10;           // octave selector entries 0..9 at most
    static constexpr int default_root = Keyboard_Defaults::root;
    static constexpr int default_scale = Keyboard_Defaults::scale;
    static constexpr int default_octave = Keyboard_Defaults::octave;
    static constexpr int num_pads = 64;
    static constexpr int cell_columns = 8;
    static constexpr int cell_rows = 8;
    static constexpr int num_chord_slots = 8;
    static constexpr int shared_velocity_ms = 10;    // pads struck within this share one velocity

    // Cell colours.
    static constexpr juce::uint32 scale_cell_colour = 0xff606060;
    static constexpr juce::uint32 black_key_colour = 0xff555555;
    static constexpr float off_factor = 0.625f;          // a cell's background while not held
    static constexpr float pad_off_factor = 0.5555556f;  // a drum pad's background while not held
    static constexpr float channel_cell_factor = 0.71428573f;

    class Pad;

    // What the surface plays, its options and a keyboard channel's record
    // (Keyboard_Types.h, which the window includes without the surface).
    using Listener = KeyboardListener;
    using KeyboardOptions = kel_gui::KeyboardOptions;
    using DrumpadOptions = kel_gui::DrumpadOptions;
    using KeyboardChannelState = kel_gui::KeyboardChannelState;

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

    // One chord slot: a chord type, its inversion, its offsets and the offsets one press plays
    // (the lowest `inversion` offsets raised by an octave).
    struct Chord
    {
        // A type outside the chord table has no offsets; an inversion outside 1..3 raises none.
        static Chord make (int type, int inversion);

        int type = 0;
        int inversion = 0;
        std::vector<int> intervals;
        std::vector<int> voiced;
    };

    // The colours of one cell: background and text while held ("on") and otherwise ("off").
    struct CellColours
    {
        juce::Colour on, off;
    };

    // The value when it lies in range, else the record default (root, scale) or the nearest
    // octave. The settings may hold anything.
    static int checked_root (int root);
    static int checked_scale (int scale);
    static int checked_octave (int octave);
    // The names of the scales, in index order (num_scales of them).
    static juce::StringArray const& scale_names();
    // The label of a note on a cell: its name, a line break and its octave (-2 for 0..11);
    // an empty name for a negative note.
    static juce::String get_note_name (int note);
    // White text on a dark background, black on a light one.
    static juce::Colour text_colour_for (juce::Colour background);
    // Red, green and blue multiplied by factor and truncated, alpha kept.
    static juce::Colour scaled_colour (juce::Colour colour, float factor);

    // listener may be null (nothing is told). app may be null: the surface then finds it
    // through its parent panel, and else uses the process-wide state for its settings.
    Keyboard (Listener* listener, Mode mode, kel_app::AudioApp_Interface* app = nullptr);
    ~Keyboard() override;

    // Refills the cells for the current mode, view and channel; relayout lays the surface out
    // afterwards, as does a change of the cells' column count.
    void populate_cells (bool relayout);
    // Re-reads what the surface may offer: the "Arp" toggle stays disabled, as this
    // application offers no on-screen arpeggiator. The argument is not read.
    void refresh_capabilities (bool initial);
    // Gives the channel selector the channel records' names; with store it also writes them,
    // joined with ",", to the setting "keyboard_channel_names" and saves the settings.
    void update_channel_names (bool store);
    // Sizes the octave selector for count entries and selects selected (-1: the current
    // channel's octave), or the nearest entry.
    void set_num_octaves (int count, int selected);
    // Pulses the cells that play one of notes and stops the others.
    void show_arp_pads (juce::Array<int> const& notes, juce::Array<int> const& velocities);
    // Shows the current channel record on the controls, without notification.
    void show_current_channel();

    // Notes of the current channel, with the chord of the current chord slot.
    void send_note_on (int note, int velocity);
    void send_note_off (int note);
    // The same on the channel record at index channel_index.
    void send_note_on (int channel_index, int note, int velocity);
    void send_note_off (int channel_index, int note);
    // Every held note of the current channel ends, in ascending order ("Send Off"); the cells
    // leave their held look.
    void release_all_notes();
    // Hands the notes of the cells in the arpeggio (and their velocities while "Vel Sens" is on)
    // to the listener and keeps them in the current record; with velocities_only the notes stay
    // as they are. An empty note list ends every held note of the channel. The bool is not read.
    void generate_arp (bool velocities_only, bool = false);
    // The current channel's name in the selector shows "[" name "]" while its held arpeggio
    // runs. The bool is not read.
    void update_arp_running_state (bool = false);
    // The current pad's label shows "[" name "]" while its latched repeat runs. The bool is not
    // read.
    void update_repeat_running_state (bool = false);

    // The current channel record, or null when there is none.
    KeyboardChannelState* get_current_channel_state();
    // The settings store this surface reads and writes; null when there is none.
    kel_app::AppState* get_app_state();
    // The "Vel Sens" and "Fixed" toggles and the "Vel" slider's value.
    bool velocity_sensitive() const { return vel_sens_button.getToggleState(); }
    bool fixed_velocity() const { return fixed_vel_button.getToggleState(); }
    int fixed_velocity_value() const { return (int) vel_slider.getValue(); }
    // The notes of one octave of the current scale (custom scales from the store); empty for
    // "Chromatic" and for a custom scale the store does not hold or that has no notes.
    std::vector<int> current_scale_notes() const;
    // The channel colour of the record (its own colour, or its synth part's palette entry).
    juce::Colour channel_base_colour (KeyboardChannelState const& state);
    // The custom scale the cells play while the scale is "Custom" (the editor's choice).
    int custom_scale_index = 0;

    // juce::Component
    void resized() override;
    void visibilityChanged() override;

    // juce::MidiKeyboardState::Listener: the piano view plays the current channel.
    void handleNoteOn (juce::MidiKeyboardState*, int midi_channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midi_channel, int note, float velocity) override;

    // Controls
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void sliderValueChanged (juce::Slider* slider) override;
    // The shared-velocity window closes.
    void timerCallback() override;

    // SelectionComponent::Listener: the channel, octave and chord grids.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component* grid, int index, juce::String const& text) override;

    Listener* listener = nullptr;                    // not owned
    Mode const mode;
    bool const is_drumpad;

    KeyboardOptions keyboard_options;
    DrumpadOptions drumpad_options;
    std::vector<KeyboardChannelState> channel_states;  // one per keyboard channel
    std::vector<DrumpadState> drumpad_states;          // one per pad
    std::vector<Chord> chords;                       // the chord slots
    int current_channel = 0;                         // index into channel_states
    int current_pad = 0;                             // index into drumpad_states
    int current_chord = -1;                          // chord slot in use; -1 single notes
    bool chord_slot_down = false;                    // a chord slot's cell is held
    int num_octaves = -1;                            // entries of the octave selector
    int show_cells = 1;                              // 0 while the piano view shows
    int cell_layout = 0;                             // view mode minus one: 0 Iso, 1 Piano, 2 Root
    bool chords_enabled = true;                      // follows "Chords"
    bool arp_on = false;                             // follows "Arp", which stays off here
    bool hold_on = false;                            // "Hold" is down
    bool select_held = false;                        // "Select" is down
    bool after_touch_held = false;                   // "After Touch" is down
    int shared_velocity = -1;                        // velocity of the open window's first press
    bool shared_velocity_pending = false;            // a shared-velocity window is open

    // The cell grid as last laid out.
    std::array<int, num_pads> cell_notes;            // MIDI note per cell, -1 blank
    int visible_columns = cell_columns;              // cell columns shown per keyboard row
    int grid_columns = 0, grid_rows = 0;             // the drum-pad grid

    juce::MidiKeyboardState keyboard_state;
    // The piano view exists only while the keyboard is visible: it polls its state 20 times a
    // second, which a hidden keyboard (and the drum pads) must not cost.
    std::unique_ptr<juce::MidiKeyboardComponent> piano_view;

    SelectionComponent channel_selector { "Channels" };
    SelectionComponent octave_selector { "Octave" };
    SelectionComponent chord_selector { "Chord" };
    MultiCombo view_mode_combo { "ViewMode" };
    MultiCombo root_combo { "Root" };
    MultiCombo scale_combo { "Scale" };
    MultiCombo arp_shift_combo { "ArpShift" };
    MySlider vel_slider { "Vel" };
    MySlider key_width_slider { "KeyWidth" };
    MyToggleButton chords_toggle { "Chords" };
    MyToggleButton arp_toggle { "Arp" };
    MyToggleButton link_toggle { "Link" };
    MyToggleButton link_quant_toggle { "Quant" };
    MyToggleButton include_boundary_toggle { "Include Boundary Notes" };
    MyToggleButton skip_rhythm_toggle { "Skip Rhythm Notes" };
    MyTextButton hold_button { "Hold" };
    MyTextButton send_off_button { "Send Off" };
    MyTextButton after_touch_button { "After Touch" };
    MyTextButton vel_sens_button { "Vel Sens" };
    MyTextButton fixed_vel_button { "Fixed", "F" };  // the drum-pad creator renames it "Fixed Vel"

    // The 64 cells, "Pad0" ... "Pad63": index 8 × row + column on the keyboard (row 0 at the
    // top), row × grid_columns + column on the drum pads.
    juce::OwnedArray<Pad> pads;
    // One per pad, "PadSlider0" ...: the velocity of the pad's note in the arpeggio, shown over
    // the pad's right edge while "Hold" and "Vel Sens" are on.
    juce::OwnedArray<MySlider> pad_sliders;

    //==========================================================================
    // Performance controls beyond notes and cells (Keyboard_Handlers.cpp, Keyboard_Grids.cpp):
    // bend, modulation and after-touch, the arpeggiator and note-repeat controls (built and
    // wired; this application never switches the arpeggiator on and places no repeat control),
    // the chord latch, the chord-type and inversion choosers, the channel configuration window
    // and the custom scale editor, enabled exactly while the scale is "Custom".
    MySlider bend_slider { "Bend" };                 // -8192..8191, sent as 0..16383
    MySlider mod_slider { "Mod" };                   // -64..63, sent as 0..127
    MySlider at_slider { "AT" };
    MySlider arp_len_slider { "Arp Len" };
    MySlider gate_slider { "Gate" };
    MySlider octaves_slider { "Octaves" };
    MySlider tempo_slider { "Tempo" };
    MySlider swing_slider { "Swing" };
    MySlider octave_slider { "Octave" };
    MyTextButton send_button { "Send" };
    MyTextButton stop_button { "Stop" };
    MyTextButton rand_button { "Rand" };
    MyTextButton iso_button { "Iso" };
    MyTextButton auto_button { "Auto", "A" };        // "Bend" springs back while on
    MyTextButton config_button { "Config" };
    MyTextButton latch_button { "Latch" };           // keeps the chord (keyboard) or the repeat (pads)
    MyTextButton conf_button { "Conf" };             // a chord click chooses the slot's chord type
    MyTextButton shift_up_button { "+" };
    MyTextButton shift_down_button { "-" };
    MyTextButton octave_up_button { "+12" };
    MyTextButton octave_down_button { "-12" };
    MyTextButton select_button { "Select" };
    MultiCombo arp_type_combo { "ArpType" };
    MultiCombo arp_rate_combo { "ArpRate" };
    MultiCombo arp_reset_combo { "ArpReset" };
    SelectionComponent chord_config_selector { "ChordConfig" };
    SelectionComponent chord_inv_selector { "ChordInv" };
    SelectionComponent repeat_selector { "Repeat" };
    std::unique_ptr<CustomScale> custom_scale_editor;
    juce::OwnedArray<NoteSlider> note_sliders;       // "Note 1" ... "Note 16"
    juce::OwnedArray<MyToggleButton> rhythm_buttons; // the 16 arpeggio rhythm steps

    void sliderDragEnded (juce::Slider* slider) override;
    // Opens the configuration window of the current channel.
    bool long_press_clicked (juce::Component*) override;
    // CustomScale::Listener: the cells follow the editor's scale.
    void custom_scale_changed (int index) override;
    void custom_scale_editing (bool editing) override;
    void custom_scale_update (int index, std::vector<int> const& notes) override;
    void custom_scale_removed (int index) override;

private:
    // Runs change on the grid without telling its listener: filling or selecting from here is
    // no pick of the user's.
    static void quietly (SelectionComponent& grid, std::function<void()> const& change);
    void build_controls();
    void build_keyboard_controls();
    void restore_keyboard_settings();
    void restore_chords();
    void set_setting (juce::String const& key, juce::var const& value);
    juce::var get_setting (juce::String const& key);
    juce::String channel_key (juce::String const& prefix);

    // Layout (Keyboard_Layout.cpp)
    void populate_drum_pads();
    void populate_keyboard_cells();
    void fill_piano_cells (int octave, juce::Colour channel_colour);
    void fill_scale_cells (int root, int octave, juce::Colour channel_colour);
    void set_blank_cell (int index);
    void set_cell (int index, int note, juce::String const& text, CellColours colours);
    juce::Colour palette_colour (int index);
    void layout_keyboard (juce::Rectangle<int> area);
    void layout_drum_pads (juce::Rectangle<int> area);
    void layout_cells (juce::Rectangle<int> area, int columns, int rows, int hidden_top_rows);
    void layout_standard_controls (juce::Rectangle<int> area);
    void layout_cell_controls (juce::Rectangle<int> area);
    void layout_repeat_controls (juce::Rectangle<int> area);
    // The boxes of the arpeggiator's column; they live while the column is laid out.
    struct Arp_Column
    {
        juce::FlexBox column, type_rate, links, shift, octave, sliders, steps;
        std::array<juce::FlexBox, 2> step_rows;
    };
    void fill_arp_column (Arp_Column& arp);
    void fill_slider_row (juce::FlexBox& row, std::array<juce::FlexBox, 2>& parts);
    void style_sliders (bool lying);
    // The drum pads place their note-repeat column (a product option).
    bool repeat_column_offered() const;
    void set_control_visibility();
    int hidden_top_rows() const;

    // Controls (Keyboard_Controls.cpp)
    void view_mode_changed (int index);
    void hold_changed (bool down);
    void after_touch_changed (bool down);
    void select_channel (int index);
    void select_octave (int index);

    // Performance controls (Keyboard_Handlers.cpp, Keyboard_Grids.cpp). The *_clicked, *_changed
    // and *_moved hooks run first in the common handlers and return true when they handled the
    // control in full.
    void build_performance_controls();
    std::array<MyTextButton*, 13> performance_buttons();
    void restore_performance_settings();
    void refresh_rate_lists (bool select_default);
    bool performance_button_clicked (juce::Button* button);
    bool performance_combo_changed (juce::ComboBox* combo);
    bool performance_slider_moved (juce::Slider* slider);
    bool performance_grid_clicked (juce::Component* grid, int index);
    void show_performance_controls (KeyboardChannelState const& state);
    void set_arp (bool on);
    void rhythm_changed (KeyboardChannelState* state);
    void set_chord_latch (bool on);
    void set_repeat_latch (bool on);
    void shift_arp (int amount);
    void save_arp_pads();
    void chord_clicked (int slot);
    void chord_released (int slot);
    void open_chord_type_chooser (int slot);
    void close_chord_type_chooser();
    void choose_chord_type (int type);
    void choose_inversion (int inversion);
    void choose_repeat_rate (int index);
    kel_platform::Dialogs* get_dialogs();

    JUCE_DECLARE_NON_COPYABLE (Keyboard)
};

class Toolkit_Window;

// The pages of the view-traits rows "keys" and "drumpad" (Keyboard_Page.cpp); null when the
// window's options leave them out.
std::unique_ptr<juce::Component> build_keys_page (Toolkit_Window& window);
std::unique_ptr<juce::Component> build_drumpad_page (Toolkit_Window& window);

} // namespace kel_gui
