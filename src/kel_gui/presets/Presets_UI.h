#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/presets/BulkPresetTask.h"
#include "kel_gui/presets/PresetViewer.h"
#include "kel_gui/presets/Presets_UI_Options.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kel_midi { class Presets; }
namespace kel_platform { class Dialogs; }

namespace kel_gui
{

class Async_Calls;
class BulkPresetTask;

// Set when the patch view is entered from the selector bar; stays set once a bar was bound.
extern bool presets_use_tablet_browser;

// The patch bar: the strip through which the user picks, loads, sends and (later) stores,
// fetches and uploads the patches of one bank. The main window owns one on the heap for synth
// patches and sessions; the tuning page owns another one for tuning tables. A bar is bound to a
// bank for one view with set_presets; it loads a slot into the live parameters through the
// patch's own load_gui and sends it with the hub's send_synth.
//
// A pick in the patch or bank combo, "+" and "-" load the slot into the editor and send it to
// the device; every operation that replaces the editor's patch first asks the discard-changes
// guard (can_change_preset). Store, Store To, the file buttons and the device transfers
// (fetch, upload, initialise, singly or as a bulk task behind a progress window) are the bar's
// own; the dialogs they open are the platform's Dialogs, so tests answer them from a script.
//
// Threads: the message thread only, except m_pending (atomic: the device's program change sets
// it), and sl_set_preset_name and pl_show_dirty, which hand their work to the message thread
// (m_calls, in the order it came).
class Presets_UI : public UIComponent_Base,
                   public juce::ComboBox::Listener,
                   public juce::Button::Listener,
                   public kel_midi::Parameters::Listener,
                   public kel_midi::Sysex_Processor::Listener
{
public:
    // The guard's types and the options record are declared in Presets_UI_Options.h, which
    // the window and the application include instead of this header.
    using Continuation = PatchBarContinuation;
    using Guard = PatchBarGuard;
    using Options = PatchBarOptions;
    // The window's audition dialog: (bank, bar, selected slot, first slot shown, path or title).
    using Browse_Callback = std::function<void (kel_midi::Presets* bank, Presets_UI* bar, int selected,
                                                int current, juce::String const& path)>;

    // Colours of Store and Save Bank while the patch is modified (command 5) and clean (6), and
    // of Send while a whole-patch send is pending and once the device is in step.
    static constexpr juce::uint32 modified_colour = 0xff8b0000;   // dark red
    static constexpr juce::uint32 clean_colour = 0xff555555;      // dark grey
    // Desktop background of a button that has a SHIFT or CMD text.
    static constexpr juce::uint32 modifier_button_colour = 0xff404050;
    // In the patch view the window keeps its logo and buttons over the bar's left edge: the
    // bar's controls start where the window's pages do (Presets_UI_Metrics::default_patch_view_inset
    // without a window). Row heights and widths: Presets_UI_Metrics.
    int patch_view_inset() const;

    // One control of a layout row: it grows by grow shares between min_w (raised to what its
    // text needs) and max_w (0: no limit).
    struct Row
    {
        juce::Component* c;
        float grow;
        int min_w;
        int max_w = 0;
    };

    // viewer_slots: slots of the patch viewer grid (-1 when the application has no bank).
    Presets_UI (kel_app::AudioApp_Interface* app, int viewer_slots);
    ~Presets_UI() override;

    using UIComponent_Base::init;
    // Records the bank geometry and adds the bar's controls. The flag is not read.
    void init (int max_size, int num_banks, int num_write_banks, bool = false);
    // Bank mode and the bank words of the Init, Fetch and Upload tooltips. The flag is not read.
    void set_use_banks (bool use_banks, bool = false);
    // Full form or the compact form shown in the status bar; relayout calls resized.
    void set_minimal (bool minimal, bool relayout);
    // Binds the bar to a bank for one view; the last flag is not read. Binding the bank that is
    // bound already only takes the options and the synth index.
    void set_presets (kel_midi::Preset::Listener* listener, bool notify, kel_midi::Presets* presets, int synth,
                      Options const& options, bool = false);
    // Fills the patch combo with the names of the bank shown in the bank combo and the bank
    // combo with the bank names. The flag is not read.
    void set_preset_names (bool = true);
    // A slot of the bar's bank was renamed elsewhere (the organiser, the audition panel): the
    // lists show the new name and, when it is the current slot, so do the bar and the editor's
    // patch, whose name Store writes. Message thread.
    void slot_renamed (int slot, juce::String const& name);
    // Loads slot index (-1: the remembered one) into the live parameters through the patch's
    // load_gui and, with send, sends its image to the device. The two flags are not read.
    // Returns false when there is no bank, the slot is out of range or the patch is missing.
    bool load_preset (int index, bool send, bool = false, bool = false);
    // The bar edits the synth part's patch (the same bank): it names the patch that part holds.
    void edit_part (int synth);
    // The slot the bar edits is kept in the settings, so that a start opens the slot the last
    // run left (and the device, which kept that patch, agrees with it).
    static constexpr char const* current_slot_setting = "current_patch";
    void remember_current_slot();
    int remembered_slot();
    // Sends the current patch's image to the device (false: no bank, patch or hub).
    bool send_current();
    // The discard-changes guard: k(true) at once with the setting "ignore_discard_changes", in
    // perf mode, while Store To waits for its target or while the editor is clean; the installed
    // guard decides when there is one; otherwise a box asks. A request made while a guard box
    // is open (for any bar) is dropped: k is never called.
    void can_change_preset (Continuation k);
    // Guarded next and previous patch, across bank ends (wrapping around).
    void inc_preset (bool = false);
    void dec_preset (bool = false);
    // Selects entry index of the patch combo without notification (-1: leave it).
    void set_current_preset (int index, bool = false, bool = false);
    // The rename prompt: done(name) after "Ok"; nothing after "Cancel".
    void get_preset_name (juce::String const& title, int max_length, std::function<void (juce::String const&)> done);
    // Whether a discard-changes box is open for any bar.
    static bool is_guard_open() { return s_guard_open; }
    // Asks can_change_preset, then opens the audition through browse_for_presets when allowed.
    void show_audition();
    void audition_continuation (bool ok);
    // Keeps the name of the patch now in the editor; from another thread through the message
    // thread.
    void sl_set_preset_name (juce::String const& name) override;

    //==========================================================================
    // Storing (Presets_UI_Store.cpp)

    // Stores the editor into slot (-1: the current one) under name, writes the slot's file and,
    // with the setting "auto_upload", uploads the stored slot. False when nothing was stored.
    bool store_preset (juce::String const& name, int slot);
    // Asks for a name ("Store <patch word>"), then stores into slot (-1: the current one).
    void store_preset (int slot);
    // Stores the editor into target under the current patch's name; target becomes current.
    bool store_to (int target);
    // Store To from the upload combos: with banks a confirmation, without them a pick of the
    // target in the patch combo.
    void process_store_to();
    // The target picked while Store To waits, in the patch combo or the patch grid: stored into
    // at once, or under a name asked for first when SHIFT was held at Store To.
    void store_to_picked (int target);
    // Ends a Store To: the toggle goes off and the mode ends; the patch list and grid show the
    // current slot again (a pick of a Store To that stored nothing leaves no trace).
    void end_store_to();
    bool is_storing_to() const { return m_store_to_pending; }
    // Store To waits only while its button shows: a Store To whose button, or a parent of it up
    // to top, is hidden ends (its button goes off).
    void end_store_to_off_screen (juce::Component const& top);
    // The slot the upload combos name, or -1 when they name none inside the bank.
    int upload_target() const;

    //==========================================================================
    // Device transfers (Presets_UI_Transfer.cpp)

    // Fetch the current slot (both false), every slot, or the bank of the bank combo.
    void fetch_patch (bool all, bool bank);
    // The transfer a confirmed fetch of every slot, or of the bank combo's bank, runs.
    BulkPresetTask::Job fetch_job (bool bank);
    // Upload the editor to the "UploadPreset" slot (all false, bank -1, no slots), or every
    // slot, a bank, or the listed slots.
    void upload_patch (bool all, int bank, int dest_bank, std::vector<int> slots);
    void upload_single (int slot, bool burn);
    void upload_multiple (int bank, int dest_bank, std::vector<int> slots, bool burn);
    // Initialise the current slot, every slot, a bank or the listed slots; done after a
    // successful bulk initialise.
    void init_patch (bool all, int bank, std::vector<int> slots, std::function<void()> done);
    void init_single_patch (int value, int slot);
    // Replays a file of sysex messages to the device, 100 ms apart.
    void restore_backup();

    // How long a bulk step waits for the device's reply; tests shorten it.
    int reply_timeout_ms = 5000;
    // The bulk task that runs now (null when none); message thread.
    BulkPresetTask* get_bulk_task() const { return m_bulk_task.get(); }

    //==========================================================================
    // File buttons (Presets_UI_Files.cpp)

    void load_bank_pressed (bool shift, bool cmd);
    void save_bank_pressed (bool shift, bool cmd);
    void load_patch_pressed (bool shift);
    void save_patch_pressed (bool shift);
    void load_sysex_patch_pressed();
    void save_sysex_patch_pressed();
    void load_sysex_bank_pressed (bool folder);
    void save_sysex_bank_pressed (bool folder);
    bool long_press_clicked (juce::Component* c) override;

    // The first slot of the bank shown in the bank combo (0 without bank mode).
    int get_bank_offset() const;
    bool is_expanded() const { return m_expanded; }
    // Where the patch grid goes in the patch view (empty otherwise): under the row of controls,
    // right of the inset.
    juce::Rectangle<int> get_viewer_area() const;
    // What Store and Store To show: changes (red) or none (grey).
    bool is_dirty() const { return m_dirty; }
    // While set, the patch names are taken without reading the slot files: the main window
    // sets it while it has not been painted, clears it after its first paint and then has the
    // names reloaded, so the slot files are not read before the window shows.
    bool names_wait_for_window = false;
    // Colours Send dark red while a whole-patch change waits to be sent, dark grey once the
    // device is in step, and remembers which; a state equal to the remembered one changes nothing.
    void show_needs_send (bool needs);
    bool needs_send() const { return m_needs_send; }

    // UIComponent_Base
    std::vector<std::array<int, 4>> perform_layout (int mode) override;
    void setup_flex (bool) override;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;
    // A bar put away ends a Store To that waits.
    void visibilityChanged() override;
    // The bar's commands: take_pending, select_pending and send_pending do nothing with no
    // pending slot and clear it.
    enum Command : int
    {
        load_current = 0,      // load the current slot
        reload_names = 1,
        take_pending = 2,      // the pending slot becomes the current one
        select_pending = 3,    // select and load the pending slot
        send_pending = 4,      // load and send the pending slot
        mark_modified = 5,     // the tuning bar: show changes; the main bar: as recheck
        mark_clean = 6,        // the tuning bar: show none; the main bar: as recheck
        show_extra_row = 7,
        recheck = 8            // the main bar: show what the registry's part_differs_from_slot says
    };
    void handleCommandMessage (int command) override;

    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;

    // The registry's dirty notices (any thread; handed to the message thread): the changed
    // parameter's section refreshes its mark, and the main bar posts itself a recheck when it
    // shows otherwise than the notice says.
    void pl_show_dirty (bool dirty, kel_app::Parameter_Interface* changed) override;
    // The marks of the sections that hold the changed parameter (none for null).
    void refresh_section_marks (kel_midi::Parameter* changed);

    // Written by the window.
    bool main_bar = false;      // the main window's own bar (the tuning page's bar keeps it clear)
    bool patch_view = false;    // the expanded patch view is shown in the window
    Browse_Callback browse_for_presets;     // the window's audition dialog
    std::function<void (bool expanded)> on_expand_changed;   // the expand arrow was clicked

    // State (see the class comment).
    kel_midi::Preset::Listener* m_listener = nullptr;
    kel_midi::Parameters* m_registry = nullptr;   // whose dirty notices the bar hears; message thread
    kel_midi::Sysex_Processor* m_sysex_layer = nullptr;   // whose names the main bar hears; message thread
    Guard m_can_change;                     // replaces the discard-changes box when set
    Options m_options;
    kel_midi::Presets* m_presets = nullptr;
    kel_midi::Presets* m_bound = nullptr;   // the bank of the last whole binding
    PresetViewer m_viewer;
    kel_midi::Presets* m_main_presets = nullptr;
    juce::OwnedArray<juce::Button> m_extra_buttons;
    int m_bank_count = 1;                   // banks in the bound geometry
    int m_write_bank_count = -1;
    bool m_use_banks = true;                // bank mode
    int m_slots_per_bank = -1;              // patches per bank
    juce::String m_current_name;
    bool m_expanded = false;                // the expand arrow is on
    bool m_minimal = false;                 // compact form
    bool m_dirty = false;                   // Store shows changes (commands 5, 6 and 8)
    bool m_needs_send = false;              // Send shows a pending whole-patch send
    bool m_store_to_pending = false;        // Store To waits for its target to be picked
    bool m_store_to_rename = false;         // ... and asks for a name first
    bool m_loading = false;                 // inside load_preset
    bool m_extra_row_shown = false;
    // The layout perform_layout was last given: the one without transfers leaves out every
    // button that talks to the device or writes its sysex files.
    enum class Layout_Mode : int { standard = 0, without_transfers = 3 };
    Layout_Mode m_layout_mode = Layout_Mode::standard;
    bool shows_transfers() const { return m_layout_mode != Layout_Mode::without_transfers; }
    int m_current = -1;                     // the remembered slot (last loaded)
    std::atomic<int> m_pending { -1 };      // slot for commands 2 to 4; any thread
    int m_sysex_cat = -1;
    int m_synth = -1;
    bool m_names_flag = true;
    int m_current_bank = 0;                 // bank shown in the bank combo

    // Controls; every button's component name is its text.
    MultiCombo m_patch_combo { "PresetNames" };
    MyTextButton m_store { "Store" };
    MyTextButton m_store_to { "Store To" };
    MyTextButton m_load_bank { "Load Bank" };
    MyTextButton m_save_bank { "Save Bank" };
    MyTextButton m_load_sysex_patch { "Load Sysex Patch" };
    MyTextButton m_save_sysex_patch { "Save Sysex Patch" };
    MyTextButton m_load { "Load" };
    MyTextButton m_save { "Save" };
    MyTextButton m_init { "Init" };
    MyTextButton m_fetch { "Fetch" };
    MyTextButton m_extract_sounds { "Extract Sounds" };
    MyTextButton m_extract_pattern { "Extract Pattern" };
    MyTextButton m_next { "+" };
    MyTextButton m_prev { "-" };
    MyTextButton m_upload { "Upload" };
    MyTextButton m_send { "Send" };
    MyTextButton m_load_sysex_bank { "Load Sysex Bank" };
    MyTextButton m_save_sysex_bank { "Save Sysex Bank" };
    MyTextButton m_audition { "Audition" };
    MyTextButton m_upload_all { "Upload All" };
    MyTextButton m_fetch_all { "Fetch All" };
    MyTextButton m_init_all { "Init All" };
    juce::Label m_patch_num { "Patch Num", "0" };
    MyTextButton m_tablet { "Tablet" };
    // The compact bar's expand arrow: its glyph ("left_arrow" or "right_arrow") shows under any
    // look, not only the editor's own.
    class Expand_Arrow : public juce::TextButton
    {
    public:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };
    Expand_Arrow m_expand;
    MyTextButton m_reload { "Reload" };
    MyTextButton m_backup { "Backup" };
    MyTextButton m_restore { "Restore" };
    MultiCombo m_banks_combo { "PresetBanks" };
    MultiCombo m_upload_patch_combo { "UploadPreset" };
    MultiCombo m_upload_bank_combo { "UploadBank" };

private:
    // Every button of the bar, in z-order.
    std::vector<juce::Button*> all_buttons();
    // The rows of controls of the current form, top to bottom.
    std::vector<std::vector<Row>> layout_rows();
    void layout_touch_patch_view();
    // Places the controls of the current form and shows those placed.
    void lay_out_controls();
    // The compact bar's expand arrow: expanded shows the rest of the bar's controls.
    void set_expanded (bool expanded);
    void set_shift_text (MyTextButton& button, juce::String const& text);
    void set_cmd_text (MyTextButton& button, juce::String const& text);
    void fill_upload_combos();
    void show_current_in_combos();
    // The upload slot and bank name the current slot: after a load or a store into another slot,
    // Upload writes the slot the bar shows unless the user picks another.
    void upload_follows_current();
    // The steps of a patch load after its values are in.
    void refresh_after_load();
    void reload_pressed();
    void reload_slots();   // reload_pressed's work once the guard said yes
    void send_editor();
    void extract_sounds_pressed (bool all);
    void extract_pattern_pressed();
    // Colours Store and Store To and remembers what they show.
    void show_modified (bool modified);
    // The main bar's Store shows the part's own answer (the tuning bar's shows what it is told).
    bool shows_part() const;
    // The registry's part_differs_from_slot.
    bool part_changed();
    void select_from_patch_combo();
    // Loads the pick of the shown bank's entry once the hub lets it (the guard has been asked).
    void load_picked (int within);
    void ask_hub_to_load (std::function<void (Presets_UI&, bool)> decide);
    // Hears the dirty notices of the application's registry (once per registry).
    void listen_to_registry();
    void bind_guards();
    void apply_touch_rules();
    void feed_rand_and_morph (kel_midi::Presets const& presets);
    void fetch_tuning();
    void upload_tuning();
    MainGUI_Base* window();
    bool shows_store_to() const;
    void host_popup (MultiCombo& combo);
    void load_custom_attributes (kel_midi::Presets& presets);
    kel_platform::Dialogs* dialogs();
    // The patch at slot of the bound bank, loaded; null when there is none.
    kel_midi::Preset* patch_at (int slot);
    // The bank's word for one patch ("Patch") and for many ("Patches"), and the synth's name.
    juce::String patch_word() const;
    juce::String plural_word() const;
    juce::String synth_name();
    // Whether the device can be reached; otherwise says so in an alert titled title ("nothing
    // can be " + done_word).
    bool reaches_device (juce::String const& title, juce::String const& done_word);
    // A pick in the patch or bank combo, once the hub allowed a load.
    void patch_picked (int within);
    void bank_picked (int bank);
    void patch_renamed_in_combo (juce::String const& text);
    // The name parameters of the part the bar edits; the editor's patch takes the name, as the
    // stored one; the name the editor's patch has.
    std::vector<kel_midi::Parameter*> editor_name_params();
    void name_editor_patch (juce::String const& name);
    juce::String editor_patch_name();
    // The window and the application follow a new current slot of the application's bank.
    void sync_current_patch();
    void step_preset (int step);
    // The combos show the current slot (its bank page first).
    void select_current_in_combos();
    // After a store under a name asked for: target becomes the current slot.
    void take_named_store (int target, juce::String const& name);
    void refresh_after_store();
    void finish_fetch (bool ok, int done_steps, int steps, bool bank);
    void finish_init (bool ok, std::function<void()> const& done);
    void start_task (std::shared_ptr<BulkPresetTask> task);
    // Writes what a store or rename of the slot changed: the bank's own file when it keeps one (the
    // sessions), else the slot's file. Fails, after the alert, when the file could not be written.
    // A bar bound to another bank than these writes as before and never fails.
    juce::Result auto_save_slot (int slot);
    // A store whose file could not be written leaves the slot as it was (data and name): the
    // editor keeps the edit, and the marks and Store's colour show it against the slot again.
    // The editor's patch name as its name parameters hold it: shown and stored.
    struct Editor_Name
    {
        juce::String text, stored;
    };
    std::optional<Editor_Name> editor_name();
    void set_editor_name (Editor_Name const& name);
    // editor_name_before: what the editor's name was before the store named it (SHIFT-Store).
    void undo_failed_store (kel_midi::Preset& patch, kel_midi::Preset::PresetData const& before,
                            juce::String const& name_before, std::optional<Editor_Name> const& editor_name_before = {});
    // A patch read from a file into the editor and the device's edit buffer.
    void take_loaded_patch (kel_midi::Preset& scratch);
    // After a patch's values went into the part: the window takes what the patch keeps of its
    // own (the V-Macro page its destinations and their ranges, the XY pads' mapping).
    void hand_to_window (kel_midi::Preset const& patch);
    // After a store into another slot, which the bar now names: the window rechecks "changed".
    void compare_with_stored_slot();
    kel_midi::Preset* scratch_patch() const;

    std::shared_ptr<BulkPresetTask> m_bulk_task;   // message thread
    std::vector<juce::uint8> m_restore_data;             // the bytes of a running restore
    // One guard box for every bar; message thread.
    static bool s_guard_open;

    bool controls_added = false;
    // What other threads hand over; last, so none is left to reach the bar as it goes.
    std::unique_ptr<Async_Calls> const m_calls;

    JUCE_DECLARE_NON_COPYABLE (Presets_UI)
};

} // namespace kel_gui
