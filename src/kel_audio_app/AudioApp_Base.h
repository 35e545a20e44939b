#pragma once

#include "kel_app/App_Base.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/Skin.h"
#include "kel_app/UpdateCheck.h"
#include "kel_audio_app/AppState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <mutex>

namespace kel_midi { class Preset; class Presets; class MIDIProcessor; class Parameter; class Parameters; class UserLayout; }

namespace kel_audio_app
{

class AudioProcessor_Base;
class BrowserDB;
class Port_Status_Relay;

// The application controller: owns every model object, runs the model's start-up and hands the
// model to the rest of the application through AudioApp_Interface. Device controllers derive
// from it and supply the device's set-up.
//
// Threads: built, used and destroyed on the message thread, except the 62 ms clock (its own
// thread) and the host-output queue (any thread, through the processor's lock).
class AudioApp_Base : public kel_app::App_Base,
                      public kel_app::AudioApp_Interface,
                      public juce::HighResolutionTimer,
                      public kel_app::Storage_Base,
                      public juce::AsyncUpdater
{
public:
    // What restore_current_state takes from a host's saved state besides the instance's ports;
    // combine with |. patches: the saved patches, loaded and sent to the device; fetch_after:
    // the device's images of the restored patches are fetched back once they are sent; sound:
    // the saved patches go back into the parameters (and the host's) even when they are not
    // sent, so the project sounds as it was saved.
    enum class Restore : unsigned
    {
        ports_only = 0,
        patches = 1,
        fetch_after = 2,
        sound = 4
    };

    // What a controller is made of. The controller owns the bank, the state and the platform
    // from then on; the processor (may be null) is not owned.
    struct Parts
    {
        AudioProcessor_Base* processor = nullptr;
        juce::String version;
        kel_midi::Presets* presets = nullptr;
        AppState* app_state = nullptr;
        std::unique_ptr<kel_platform::Platform> platform;
    };

    explicit AudioApp_Base (Parts parts);
    ~AudioApp_Base() override;

    // Builds the model: start-up files and log, settings, then the device's set-up. A plug-in
    // built without its message thread (AudioProcessor_Base::is_start_up_pending) leaves the
    // process's start-up bounds to choose_startup_bounds on the message thread.
    void init (bool primary);

    // Sets AppState::m_startup_bounds, read by every window of the process, from the form
    // factor or the display. The message thread, or a thread holding it.
    void choose_startup_bounds();

    // The 62 ms clock of the standalone application. Its thread calls a virtual operation, so
    // it runs only while the whole controller exists: started once the controller is built,
    // stopped before any part of it is destroyed.
    void start_clock();
    void stop_clock();

    // App_Interface
    void add_skin (kel_app::Skin const& skin) override;
    kel_app::Skin get_skin (int id) const override;
    kel_app::AppState& get_app_state() override { return *m_app_state; }
    kel_app::AppState const& get_app_state() const override { return *m_app_state; }
    juce::var get_setting (juce::String const& key, bool flag) const override;
    juce::var get_setting_with_default (juce::String const& key, juce::var default_value, bool) const override;
    juce::var get_setting (juce::String const& key, juce::var default_value) const override;
    juce::String get_setting (juce::String const& key, juce::String default_value, bool flag) const override;
    bool get_switch (juce::String const& name) const override;
    bool has_plugin_loaded_state() const override { return m_has_plugin_loaded_state; }
    juce::String get_startup_property (juce::String const& key, juce::String const& default_value) override;
    void set_startup_property (juce::String const& key, juce::String const& value, bool save_now) override;
    void set_startup_property (juce::String const& key, int value, bool save_now) override;

    // AudioApp_Interface
    void clearParameters() override {}
    void updateHostDisplay() override;
    void addParameter (juce::AudioProcessorParameter* parameter) override;
    juce::Array<juce::AudioProcessorParameter*> const& getParameters() const override;
    int get_num_parameters() const override;
    bool host_update (kel_app::Parameter_Interface&, double) override { return false; }
    // A hub made while the processor's start-up waits for the message thread keeps its host pushes
    // from the message loop (MIDIProcessor::hold_host_pushes) until the start-up makes them.
    void set_midi_proc (kel_app::MIDIProcessor_Interface* midi_proc) override;
    void add_msg_to_host_output (juce::MidiMessage const& message) override;
    int get_plugin_instance() const override { return m_plugin_instance; }
    kel_app::MIDIProcessor_Interface* get_midi_proc() override { return m_midi_proc; }
    kel_app::MIDIProcessor_Interface const* get_midi_proc() const override { return m_midi_proc; }
    kel_app::MainGUI_Interface* get_main_gui_interface() override { return m_main_gui; }
    kel_app::Presets_Interface* get_presets() override;
    kel_app::Presets_Interface const* get_presets() const override;
    kel_app::Presets_Interface* get_presets_in_use() override { return get_presets(); }
    kel_app::Presets_Interface const* get_presets_in_use() const override { return get_presets(); }
    kel_app::Presets_Interface* get_favourites() override;
    kel_app::Presets_Interface* get_plugin_favourites() override;
    kel_app::Parameters_Interface* get_params() override { return m_params; }
    kel_app::Parameters_Interface const* get_params() const override { return m_params; }
    kel_app::Sequencer_Interface* get_seq() override { return nullptr; }
    kel_app::PatternSequencer_Interface* get_pseq() override { return nullptr; }
    juce::String get_storage_root() const override { return m_storage_root; }
    Start_Warning take_storage_warning() override { return std::exchange (m_storage_warning, {}); }
    int get_current_preset() const override;
    void set_current_preset (int index) override;
    juce::AudioProcessorEditor* getActiveEditor() const override;
    void set_main_gui (kel_app::MainGUI_Interface* main_gui) override { m_main_gui = main_gui; }
    // The update check; off (nothing requested) while no update address is set. Message thread.
    void check_for_update (Update_Check how) override;
    // How the update check reads SHIFT and quits, and its time limits; before the first check.
    void set_update_hooks (kel_app::Update_Checker::Hooks hooks, kel_app::Update_Checker::Limits limits);
    kel_app::Update_Checker* get_update_checker() const { return m_update_checker.get(); }
    int get_int_update_ver() const override { return m_update_version_number; }
    juce::String get_update_ver() const override { return m_update_version; }
    void set_capabilities() override {}
    void show_kfcontrol_menu() override;
    void update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh what) override;
    bool has_completed_init() const override { return m_completed_init; }
    bool is_ext_app() const override { return m_is_ext_app; }
    Options const& get_options() const override { return m_options; }
    void gui_creation_completed() override {}
    void complete_init() override;
    // Null unless the switch "has_patch_browse" is on.
    kel_app::BrowserDB_Interface* get_browser_db (bool) override;
    kel_app::BrowserDB_Interface const* get_browser_db (bool) const override;
    kel_app::Presets_Interface* get_browser_presets() override { return get_presets_in_use(); }
    kel_app::Presets_Interface const* get_browser_presets() const override { return get_presets_in_use(); }
    juce::StringArray get_rand_assignments() const override { return {}; }
    int get_rand_assignment (juce::String const&, bool) const override { return 0; }
    juce::String get_cmd_or_ctrl() const override;
    juce::String get_app_version() const override;

    // ---- Initial MIDI ports (AudioApp_Base_Ports.cpp)
    // Chooses port 0's device (saved name, default name, the device's names) and opens it; true
    // when both directions opened. The flags are not consulted.
    virtual bool open_initial_midi (bool, bool, bool, bool);

    // ---- Data access, skins and look (AudioApp_Base_Data.cpp)
    void setup_data_access() override;
    // The hub's settings (and the window's, once it exists) from the settings file, when the
    // hub has stored them there. Once per controller: the device's set-up calls it before the
    // first port opens, so the port the user chose is the one tried.
    void restore_hub_settings();
    // The saved skin (the hub's) among the process's skins, else the first.
    kel_app::Skin saved_skin (std::vector<kel_app::Skin> const& skins) const;
    // The look-and-feel of the window (create_laf's, for the hub's skin), configured with the
    // application's colours and made the default one unless the process-wide switch
    // "kfcontrol" is on. The controller owns it; null when create_laf makes none.
    juce::LookAndFeel* init_laf();
    virtual juce::LookAndFeel* create_laf (int skin);
    // Gives the look the application's colours, by the framework's colour ids.
    static void apply_laf_colours (juce::LookAndFeel& look);
    // Stops the owned look-and-feel being the default one, then deletes it. The destructor
    // calls it once the window is gone.
    void release_laf();

    // ---- Synth set-up and patch slots (AudioApp_Base_Slots.cpp)
    // Once per controller (again with force), under m_setup_mutex: data access, the parameter
    // set with the user's exclusions, the patch slots, the previous run's data, the favourites;
    // then the window is built on the message thread.
    void complete_synth_setup (bool force) override;
    // Fresh edit buffers ("Temp Patch 1" and "2"), one "Init P<n>" patch per slot and, on the
    // first start, their slot files; then the "<Empty>" favourites. Message thread.
    void init_presets (bool reset) override;
    // Once: the patch slots from their slot files or from "auto_save.xml". Message thread.
    void data_init_completed() override;
    void load_presets_in_bg (bool enable_browser) override;
    // Nothing is written before the hub's start-up has completed (false then).
    bool do_auto_save (Auto_Save) override;
    // Any thread (the bulk transfer's worker among others): each slot is copied under the
    // bank's lock and written atomically; slot -1 writes every slot.
    bool do_auto_save_new (int slot, Auto_Save) override;
    // The same work; a slot file that could not be written is shown in an alert (one alert for
    // the failures of one turn of the message loop) and named in the failure.
    juce::Result save_slot_files (int slot, Auto_Save) override;
    // Any thread; the record is written in the slot folder.
    std::unique_ptr<kel_app::Slot_Journal::Record> record_slot_change (juce::String const& action, std::vector<int> const& slots) override;
    std::vector<std::pair<juce::String, juce::String>> take_start_notices() override;
    bool do_seq_auto_save (bool) override;
    // The device's patch factory: a patch for a slot, named; with reset the registry goes to
    // its defaults too. The caller owns it. None here.
    virtual kel_midi::Preset* create_new_preset (int slot, juce::String const& name, bool reset);
    // The same for a run of new patches: a patch for a slot, named, holding what like holds (a
    // patch create_new_preset made in the same run, so of the same layout and defaults). A
    // device that can copy one does so: making each anew looks up every parameter's key again.
    // Here: made anew.
    virtual kel_midi::Preset* create_new_preset_like (kel_midi::Preset const& like, int slot, juce::String const& name);

    // ---- Whole-application and plug-in state (AudioApp_Base_State.cpp)
    // The whole state: "General" (with the settings file's "Properties" while the hub's
    // store_settings / restore_settings is set), the bank's patches unless an external
    // application, then the window's elements. Tags are read ignoring case.
    void restore (juce::XmlElement const&) override;
    void store (juce::XmlElement&) override;
    // The host's state of the instance: "current_state" (the edit buffer, its name and the
    // current program; a kept state that still waits for its load, as it came), "per_instance"
    // (port 0's devices and channel) and "favourites".
    virtual void store_current_state (juce::XmlElement& element);
    // Whether store_current_state writes the parameter's value (or its text, for a name): its
    // edits are the state's, and a save answered from the state copy tells when one came after
    // the copy. Every parameter here, as the edit buffer's values may be any of them. Any thread.
    virtual bool state_holds (kel_midi::Parameter const&) const { return true; }
    // Ports and channel change only as far as "per_instance" holds valid ones; with patches the
    // "current_state" is kept and loaded (load_plugin_state). Hub listeners then hear
    // midi_processor_state_changed, the most recently added first. Always true.
    virtual bool restore_current_state (juce::XmlElement const& element, Restore what);
    // Once per controller: the kept "current_state" goes into edit buffer 0, to the device and
    // into the registry as current and stored values. Waits (does nothing) while there is no
    // kept state, no patch image layout 1/0 or no edit buffer.
    virtual void load_plugin_state();

    // ---- Window (AudioApp_Base_Window.cpp)
    // Builds the window once (none without parameters, unless the window needs none), places it
    // into the editor, opens the second input and the routing ports and posts the window's
    // start-up command: -106 to a plug-in's window that already existed, else -100. A later
    // call (the plug-in's editor opened again) places the same window and opens the ports again.
    bool post_create (juce::AudioProcessorEditor* editor, bool show) override;
    bool show_midi_monitor (bool use_setting) const override;
    // The routing ports' names, under which a DAW finds this application's own ports.
    static juce::String const routing_in_name, routing_out_name;
    // The controller's own operations
    virtual void init_app (bool) {}
    virtual void create_gui (bool first) = 0;
    virtual void storage_root_set() {}
    virtual juce::String get_properties_file_name (bool) const { return m_app_state->get_app_name(); }
    void hiResTimerCallback() override;
    // A host that restores its state on a thread of its own: the hub's listeners (the settings
    // pages among them) hear of it on the message thread.
    void handleAsyncUpdate() override { tell_hub_state_changed(); }

    kel_midi::MIDIProcessor* get_hub() const;
    // The user's control pages and snapshots; their pages exist once the layout page built them.
    kel_midi::UserLayout& get_user_layout() { return *m_user_layout; }
    AudioProcessor_Base* get_processor() const { return m_processor; }
    juce::String const& get_startup_mode() const { return m_startup_mode; }
    // Null until the start-up attached the settings file.
    juce::PropertiesFile* get_settings_file() { return m_settings_file.get(); }

    static std::atomic<int> m_plugin_instance_count;
    // Shared by every controller of the process (two plug-in instances in one host): made by the
    // first controller's build, which a host may run beside the message thread; emptied when the
    // last controller goes. Guarded by m_skins_lock, held only to read or swap it.
    static std::vector<kel_app::Skin> m_skins;
    static std::mutex m_skins_lock;
    // Counted up where the host constructs a controller and down where it destroys one.
    static std::atomic<int> m_live_controllers;

protected:
    juce::String m_storage_root;
    int m_plugin_instance = -1;
    bool m_synth_setup_done = false;
    std::atomic<int> m_clock_ticks { -1 };
    std::mutex m_setup_mutex;
    AudioProcessor_Base* m_processor;   // not owned
    juce::String m_version;
    Options m_options;
    kel_app::MainGUI_Interface* m_main_gui = nullptr;          // owned
    kel_app::MIDIProcessor_Interface* m_midi_proc = nullptr;   // owned
    std::unique_ptr<AppState> m_app_state;
    kel_app::Parameters_Interface* m_params = nullptr;         // owned
    std::unique_ptr<kel_midi::Presets> m_presets;
    std::unique_ptr<kel_midi::Presets> m_favourites;
    std::unique_ptr<kel_midi::Presets> m_plugin_favourites;
    std::unique_ptr<kel_midi::UserLayout> m_user_layout;
    // Host parameters made while there is no processor to own them.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> m_unhosted_parameters;
    bool m_auto_save_enabled = true;
    bool m_is_ext_app = false;
    bool m_has_plugin_loaded_state = false;
    std::unique_ptr<juce::XmlElement> m_restored_state;
    std::unique_ptr<kel_app::Settings_File> m_settings_file;
    bool m_completed_init = false;
    int m_update_version_number = 0;
    juce::String m_update_version;
    kel_app::Update_Checker::Hooks m_update_hooks;
    kel_app::Update_Checker::Limits m_update_limits;
    juce::String m_startup_mode;

    // ---- Members of the start-up sections, each kept beside its own file's others.
    // Initial MIDI ports (AudioApp_Base_Ports.cpp): keeps the window's connection display on
    // port 0's status whenever it changes.
    std::shared_ptr<Port_Status_Relay> m_port_status_relay;   // shared: the type is private to its file
    // Data access (AudioApp_Base_Data.cpp)
    bool m_data_access_set_up = false;
    bool m_hub_settings_restored = false;
    std::unique_ptr<juce::LookAndFeel> m_look_and_feel;
    std::unique_ptr<BrowserDB> m_browser_db;
    // Set with the storage root when its documents folder stands in for a missing one, until
    // the window takes it. Message thread.
    Start_Warning m_storage_warning;
    void note_missing_documents (kel_platform::Documents_Choice const& documents);
    // The "_section:" keys of the settings file into the application state's section stores.
    // The settings file's keys and values, in its order; empty without a file.
    juce::StringPairArray settings_snapshot() const;
    void read_section_presets();
    void read_section_key (juce::String const& key, juce::String const& text);
    // "midi_chs_0": the synth port's part channels, "1;;10" style.
    void read_synth_channels();
    // The four drawn skins and the image skin "Zuvazared/".
    std::vector<kel_app::Skin> make_default_skins();
    // The process's first controller makes the skins and picks the current one (the saved one);
    // a later one (another plug-in instance) keeps what the process shows.
    void set_up_skins();
    void add_skin_images (kel_app::Skin& skin);
    // Whole-application and plug-in state (AudioApp_Base_State.cpp)
    void store_settings_into (juce::XmlElement& general) const;
    void restore_settings_from (juce::XmlElement const& general);
    // The parts of store_current_state; a device controller that keeps its patches its own way
    // writes its elements and then the instance's.
    void store_edit_buffer_state (juce::XmlElement& element);
    void store_instance_state (juce::XmlElement& element);
    void store_favourites_state (juce::XmlElement& element);
    void restore_instance_state (juce::XmlElement const& per_instance);
    void tell_hub_state_changed();
    // "current_preset" when it names a slot of the bank, else -1.
    int restored_preset_number (juce::XmlElement const& state) const;
    // Patch slots (AudioApp_Base_Slots.cpp)
    bool m_data_init_done = false;
    juce::File get_slot_folder() const;          // storage root / "patches"; none without a root
    void rebuild_parameter_set (kel_midi::Parameters& registry);
    void fill_slots (kel_midi::Presets& bank, bool reset);
    void write_slot_files (kel_midi::Presets& bank);
    void fill_favourites (kel_midi::Presets* favourites, bool reset);
    void load_slot_files (kel_midi::Presets& bank, juce::File const& folder);
    void load_favourites_file();
    // At start, before any slot is written: what killed writes left (records of unfinished
    // changes, temporary files) is kept and said.
    void keep_what_stopped_writes_left();
    void add_start_notice (juce::String const& title, juce::String const& text);
    std::mutex m_start_notices_lock;
    std::vector<std::pair<juce::String, juce::String>> m_start_notices;   // guarded by m_start_notices_lock
    bool auto_save_suppressed() const;
    // What a slot save did; failure holds the files that could not be written, with their reasons.
    enum class Slot_Save { written, nothing_to_do, failed };
    Slot_Save save_slots (int slot, Auto_Save how, juce::String& failure);
    // Collects write failures from any thread and shows them in one alert on the message thread.
    // The alert's call holds it weakly: a controller gone before the call shows nothing.
    struct Write_Failures
    {
        std::mutex lock;
        juce::StringArray waiting;          // guarded by lock; not yet shown
    };
    std::shared_ptr<Write_Failures> m_write_failures = std::make_shared<Write_Failures>();
    void report_write_failure (juce::String const& text);
    // Window (AudioApp_Base_Window.cpp)
    bool m_gui_needs_params = true;

    // Steps of post_create, in the order it runs them. Message thread.
    bool make_window();
    void restore_saved_zoom();
    // Gives the hub its bank of tuning tables when it has none: "Temp Tuning" as the edit buffer
    // and one table per tuning row.
    void make_tuning_bank();
    // The window shows port 0's state; port 0's listeners hear it again.
    void show_connection_state();
    void apply_display_options();
    void place_window (juce::Component* component, juce::AudioProcessorEditor* editor, bool show);
    void select_patch_image();
    void open_window_ports();
    void open_routing_ports (kel_midi::MIDIProcessor& hub);

private:
    void delete_main_gui();

    // Last member: destroyed (its requests cancelled) before anything it uses.
    std::unique_ptr<kel_app::Update_Checker> m_update_checker;

    JUCE_DECLARE_NON_COPYABLE (AudioApp_Base)
};

KEL_APP_FLAGS (AudioApp_Base::Restore)

} // namespace kel_audio_app
