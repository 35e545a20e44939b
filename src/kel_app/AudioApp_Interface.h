#pragma once

#include "kel_app/Flags.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/SlotJournal.h"
#include "kel_app/Storage_Interface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace kel_app
{

class AppState;
class BrowserDB_Interface;
class MainGUI_Interface;
class MIDIProcessor_Interface;
class Parameter_Interface;
class Parameters_Interface;
class PatternSequencer_Interface;
class Presets_Interface;
class Sequencer_Interface;

// The application controller as every subsystem reaches it.
class AudioApp_Interface : public Storage_Interface
{
public:
    // Optional features of the application. A block with a count is active only when the
    // count is above 0; this application leaves every field at its start value except
    // is_device_app.
    struct Options
    {
        // The synth step sequencer.
        struct SynthSeq
        {
            // Which datum of a step a lane edits.
            enum LaneData : int
            {
                LANE_NOTE = 0,
                LANE_VELOCITY = 1,
                LANE_GATE = 2,
                LANE_STEP_FLAG = 3,
                LANE_TRIGGER = 4
            };

            // (step, value, component) -> (use the result, value)
            using ValueHook = std::function<std::pair<bool, int> (int, int, juce::Component*)>;

            struct Lane
            {
                int kind = 0;               // 0 on/off cells, 2 note sliders, 3 bars
                LaneData lane_data = LANE_NOTE;
                juce::String name;
                juce::int64 settings = 0;
                ValueHook value_fn;
                ValueHook value_hook;
            };

            // A copy of lane `index`; an empty lane when there is no such lane.
            Lane get_lane (int index) const;

            int zezozi = 0;                 // number of tracks; 0: no synth sequencer, patches carry no sequence
            int steps = 0;
            int note_min = 0;
            int note_max = 127;
            int note_slider_option = 0;
            int bpm_min = 20;
            int bpm_max = 240;
            float tempo_interval = 1.0f;
            int swing_min = 50;
            int swing_max = 75;
            juce::StringArray res_names;      // items of the resolution choice
            bool has_step_on = false;
            bool has_step_active = false;
            bool has_bpm = false;
            bool has_swing = false;
            bool has_gate = false;
            bool has_res = false;
            std::vector<Lane> lanes;
        };

        bool has_tuning = false;
        int tuning_rows = 0;                // rows the tuning table editor builds
        std::array<int, 3> tuning_row_values { -2, 0, 0 };

        int motion_slots = 0;               // 0: the application keeps no motion data
        int motion_steps = 0;
        int motion_max = 127;
        int motion_banks = 4;
        int motion_sub_steps = 4;           // values per step
        bool motion_lane_enables = false;   // the main window's four motion controls
        bool motion_step_enables = false;
        bool motion_global_enables = false;
        bool motion_smooth = false;
        bool motion_editor_flag = true;
        int motion_type = 0;
        std::array<juce::Colour, 3> motion_colours { juce::Colours::black,   // background
                                                     juce::Colours::white,   // bar
                                                     juce::Colours::red };   // marker
        bool motion_editor_option = true;
        juce::StringArray motion_names;     // labels of the motion selector

        SynthSeq synth_seq;

        bool is_device_app = false;         // set by the device controller
    };

    // How an auto-save runs; combine with |. none saves the patches: each slot's file, or the
    // whole state when slot files are off. settings_only saves only the settings file (with the
    // hub's and the window's settings). whole_state_when_disabled: while automatic saving is
    // disabled, a slot save writes the whole state instead, unless slot_files_anyway is set.
    // do_auto_save reads settings_only; do_auto_save_new reads them all.
    enum class Auto_Save : unsigned
    {
        none = 0,
        settings_only = 1,
        whole_state_when_disabled = 2,
        slot_files_anyway = 4
    };

    // What starts an update check; combine with |. automatic: the check after start-up; manual:
    // the user asked; offer_download: no request, the download is offered at once.
    enum class Update_Check : unsigned
    {
        automatic = 0,
        manual = 1,
        offer_download = 2
    };

    // A warning the window shows at its start; an empty title: none.
    struct Start_Warning
    {
        juce::String title;
        juce::String text;
    };

    ~AudioApp_Interface() override = default;

    virtual void clearParameters() = 0;
    virtual void updateHostDisplay() = 0;
    virtual void addParameter (juce::AudioProcessorParameter* parameter) = 0;
    virtual juce::Array<juce::AudioProcessorParameter*> const& getParameters() const = 0;
    virtual int get_num_parameters() const = 0;
    virtual bool host_update (Parameter_Interface& parameter, double normalised_value) = 0;
    virtual void set_midi_proc (MIDIProcessor_Interface* midi_proc) = 0;
    virtual void add_msg_to_host_output (juce::MidiMessage const& message) = 0;
    virtual int get_plugin_instance() const = 0;
    virtual MIDIProcessor_Interface* get_midi_proc() = 0;
    virtual MIDIProcessor_Interface const* get_midi_proc() const = 0;
    virtual MainGUI_Interface* get_main_gui_interface() = 0;
    virtual Presets_Interface* get_presets() = 0;
    virtual Presets_Interface const* get_presets() const = 0;
    virtual Presets_Interface* get_presets_in_use() = 0;
    virtual Presets_Interface const* get_presets_in_use() const = 0;
    virtual Presets_Interface* get_favourites() = 0;
    virtual Presets_Interface* get_plugin_favourites() = 0;
    virtual Parameters_Interface* get_params() = 0;
    virtual Parameters_Interface const* get_params() const = 0;
    virtual Sequencer_Interface* get_seq() = 0;
    virtual PatternSequencer_Interface* get_pseq() = 0;
    virtual AppState& get_app_state() = 0;
    virtual AppState const& get_app_state() const = 0;
    virtual bool do_auto_save (Auto_Save how) = 0;
    // slot -1: every slot.
    virtual bool do_auto_save_new (int slot, Auto_Save how) = 0;
    // do_auto_save_new for a caller that must know whether its slots reached their files: it
    // fails naming each file that could not be written and why (the musician has been told
    // already). A save with nothing to do (start-up not complete, saving suppressed) succeeds.
    virtual juce::Result save_slot_files (int slot, Auto_Save how)
    {
        do_auto_save_new (slot, how);
        return juce::Result::ok();
    }
    // A change about to rewrite several slots' files (action: what the musician did, as the
    // start after a kill names it): the record of what those files hold now, which goes with the
    // returned object. Null when no slot files are kept. A record that failed (result()) means
    // the change must not go on: a kill in its middle could lose a patch.
    virtual std::unique_ptr<Slot_Journal::Record> record_slot_change (juce::String const& action, std::vector<int> const& slots)
    {
        juce::ignoreUnused (action, slots);
        return {};
    }
    // What the start found that the window says once it shows (each a title and a text), taken
    // once. Message thread.
    virtual std::vector<std::pair<juce::String, juce::String>> take_start_notices() { return {}; }
    virtual bool do_seq_auto_save (bool) = 0;
    virtual juce::String get_storage_root() const = 0;
    // Where the storage is this time, when it cannot be where it usually is (its documents
    // folder is missing). Given once: the window that starts first shows it. Message thread.
    virtual Start_Warning take_storage_warning() { return {}; }
    virtual int get_current_preset() const = 0;
    virtual void set_current_preset (int index) = 0;
    virtual juce::AudioProcessorEditor* getActiveEditor() const = 0;
    virtual void set_main_gui (MainGUI_Interface* main_gui) = 0;
    virtual void check_for_update (Update_Check how) = 0;
    virtual int get_int_update_ver() const = 0;
    virtual juce::String get_update_ver() const = 0;
    virtual juce::String get_startup_property (juce::String const& key, juce::String const& default_value) = 0;
    virtual void set_startup_property (juce::String const& key, juce::String const& value, bool save_now) = 0;
    virtual void set_startup_property (juce::String const& key, int value, bool save_now) = 0;
    virtual void set_capabilities() = 0;
    virtual void show_kfcontrol_menu() = 0;
    // Passes the refresh on to the main window, when there is one.
    virtual void update_dirty_state (MainGUI_Interface::Dirty_Refresh what) = 0;
    virtual bool has_completed_init() const = 0;
    virtual bool is_ext_app() const = 0;
    virtual void init_presets (bool reset) = 0;
    virtual Options const& get_options() const = 0;
    virtual void setup_data_access() = 0;
    virtual void data_init_completed() = 0;
    virtual void gui_creation_completed() = 0;
    virtual bool post_create (juce::AudioProcessorEditor* editor, bool) = 0;
    virtual void complete_init() = 0;
    virtual void complete_synth_setup (bool force) = 0;
    virtual BrowserDB_Interface* get_browser_db (bool) = 0;
    virtual BrowserDB_Interface const* get_browser_db (bool) const = 0;
    virtual Presets_Interface* get_browser_presets() = 0;
    virtual Presets_Interface const* get_browser_presets() const = 0;
    virtual juce::StringArray get_rand_assignments() const = 0;
    virtual int get_rand_assignment (juce::String const& name, bool first) const = 0;
    virtual juce::String get_cmd_or_ctrl() const = 0;
    virtual bool show_midi_monitor (bool use_setting) const = 0;
    virtual bool has_plugin_loaded_state() const = 0;
    virtual juce::String get_app_version() const = 0;
    virtual void load_presets_in_bg (bool enable_browser) = 0;
};

KEL_APP_FLAGS (AudioApp_Interface::Auto_Save)
KEL_APP_FLAGS (AudioApp_Interface::Update_Check)

} // namespace kel_app
