#pragma once

#include "kel_app/MainGUI_Interface.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_app/Storage_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_gui/keyboard/Keyboard_Types.h"
#include "kel_gui/main/Focus_Owner.h"
#include "kel_gui/monitor/MIDI_Monitor_Listener.h"
#include "kel_gui/motion/Motion_Listener.h"
#include "kel_gui/motion/SynthSeq_Listener.h"
#include "kel_gui/panels/Rand_Panel_Interface.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/SubPanel.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/perform/XYPanel_Listener.h"
#include "kel_gui/presets/Favourites_Listener.h"
#include "kel_gui/presets/PresetBrowser_Listener.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/presets/Presets_UI_Options.h"
#include "kel_gui/status/StatusBar_Listener.h"
#include "kel_gui/vmod/VMacro_Listener.h"
#include "kel_gui/widgets/AlphaEffect.h"
#include "kel_gui/widgets/MyImageButton.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <vector>

namespace kel_app { class Sequencer_Interface; }

namespace kel_gui
{

class Async_Calls;
class Audition;
class Keyboard;
class CustomLayout;
class Favourites;
class MIDI_Monitor;
class MorphControls;
class Motion;
class MultiCombo;
class MultiSlider;
class MyLabel;
class PerformControls;
class PerformanceMixer;
class PerformanceView;
class PresetBrowser;
class Presets_UI;
class RandControls;
class Setup;
class StatusBar;
class SynthMain_Interface;
class SynthSeq;
class SysexTesterTask;
class TabletSetup;
class Tuning;
class VMacros;
class UIComponent_Section;
class VMods;
class XYPanel;

// The main editor window. It builds and owns every sub-view of the editor (patch bar, MIDI
// monitor, motion and sequencer editors, tuning page, randomise, morph and performance panels,
// favourites, browser and organiser, XY panel, keyboard and drum pads, the two selector bars and
// their items), decides which of them are on screen (view mode, sub mode and a few flags), lays
// them out, keeps the zoom and full screen, runs the start-up command and routes the model's
// events to its pages. A device window derives from it and supplies its pages.
//
// Built in three stages: the constructor makes every member and adds each sub-view hidden; init
// binds them to the model and the capability switches; post_create and the start-up command
// (-100) finish. Message thread only: model events from other threads arrive as posted commands
// or through the hub's flags, which the 50 ms timer reads.
class MainGUI_Base : public kel_app::MainGUI_Interface,
                     public juce::DragAndDropContainer,
                     public juce::DragAndDropTarget,
                     public UIComponent_Base,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener,
                     public juce::Timer,
                     public juce::AsyncUpdater,
                     public kel_app::Storage_Base,
                     public Selector_Base::Listener,
                     public KeyboardListener,
                     public MotionListener,
                     public SynthSeqListener,
                     public VMacroListener,
                     public kel_midi::MIDIProcessor::Listener,
                     public FavouritesListener,
                     public StatusBarListener,
                     public MIDI_MonitorListener,
                     public kel_midi::Parameters::Listener,
                     public PresetBrowserListener,
                     public UIControl::Listener,
                     public XYPanelListener,
                     public SubPanel::Listener,
                     public kel_audio_app::AudioProcessor_Base::Listener,
                     public Toolkit_Window
{
public:
    // The main page: see set_view_mode.
    enum MainViewMode
    {
        view_synth = 0,
        view_perform = 1,
        view_seq = 2,
        view_setup = 3,
        view_keys = 4,
        view_drumpad = 5,
        view_mods = 6,
        view_macros = 7,
        view_vmacros = 8,
        view_vmods = 9,
        view_user = 10,
        view_pseq = 11,
        view_motion = 12,
        view_tuning = 13,
        view_synth_seq = 14,
        view_motion_seq = 15,
        view_midi_monitor = 16,
        view_previous = 17,   // not a page: back to the previous view mode
        view_organiser = 18
    };

    // The content of the sub-panel area.
    enum SubMode
    {
        sub_unset = -1,       // never chosen: the first build picks one
        sub_hidden = 0,
        sub_settings = 1,
        sub_xy = 2,
        sub_perf = 3,
        sub_xy_perf = 4,
        sub_rand = 5,
        sub_morph = 6,
        sub_rand_morph = 7,
        sub_motion = 8,
        sub_synth_seq = 9,
        sub_faves = 10,
        sub_browse = 11,
        sub_midi_monitor = 12
    };

    // The selector items, by number; "Extra" (the combo) is item 39.
    enum Item
    {
        item_patches, item_synth, item_perform, item_user, item_vmacro, item_vmod, item_section, item_all,
        item_map, item_synth2, item_hide, item_xy, item_perf, item_xy_perf, item_rand, item_morph,
        item_rand_morph, item_faves, item_browse, item_settings, item_back, item_full, item_help, item_setup,
        item_more, item_seq, item_pseq, item_seq_auto, item_keys, item_drumpad, item_sysex, item_motion,
        item_seq2, item_audition, item_tuning, item_midi_monitor, item_sub_midi_monitor, item_macro, item_mod,
        num_items,
        item_extra = num_items
    };

    static constexpr int timer_period_ms = 50;
    static constexpr int start_delay = 20;           // ticks from start-up to the value listeners
    static constexpr int touch_sub_panel_h = 46;
    // The sub-panel's height on desktops. With the settings page in it, the panel takes the
    // height the page's rows need (its captioned port lists, channels and option toggles need
    // more than the other panels), so nothing is cut and no empty band is left under them.
    static constexpr int desktop_sub_panel_h = 200;
    static constexpr float off_colour_factor = 0.5555556f;
    static constexpr auto startup_version = "1.4.3";

    // What the device window builds and offers.
    struct Options
    {
        bool keyboard = false;          // the on-screen keyboard
        bool drum_pads = false;
        bool control_all = false;       // the "All" item may be offered
        bool midi_monitor = false;      // the MIDI monitor may be shown
        bool macro_item = false;        // the "Macro" item
        bool mod_item = false;          // the "Mod" item
        int vmacro_count = 3;           // third argument of the virtual macro and modulator editors
        int vmacro_label_adjust = -1;   // the V-Macro sections' header height adjustment (-1: theirs)
        int num_synth_instances = 1;
        int first_synth_offset = 0;     // added to synth instance numbers for their items
        KeyboardOptions keyboard_options;
        DrumpadOptions drumpad_options;
    };

    // The window takes ownership of main_selector.
    MainGUI_Base (kel_app::AudioApp_Interface* app, Selector_Base* main_selector,
                  juce::String const& version, Options const& options);
    ~MainGUI_Base() override;

    //==========================================================================================
    // Stages

    virtual void init (kel_app::Sequencer_Interface* sequencer, bool full_gui, juce::StringArray const& synth_names,
                       PatchBarOptions const& patch_bar_options);
    using UIComponent_Base::init;
    void post_create() override;
    void ui_post_create() override;
    void refresh_capabilities() override;
    virtual juce::LookAndFeel* init_laf() { return nullptr; }
    // The synth view's pages, owned by the window from here on; its row's builder asks for them
    // first in init. None here: the window shows the pages its device window lists (synth_pages)
    // or its single page.
    virtual Built_Pages create_synth_pages() { return {}; }
    // Puts the synth view's pages up once they are built, in every init: the base window shows the
    // first of the listed pages; a device window with its own view modes shows them its own way.
    virtual void adopt_synth_pages();
    // The V-Macro page over the hub's registry (none without one); its row's builder asks for it.
    virtual std::unique_ptr<VMacros> create_vmacros();
    // The V-Mod page over the hub's registry (none without one); its row's builder asks for it.
    virtual std::unique_ptr<VMods> create_vmods();
    virtual PerformanceView* create_performance_view();
    // The settings page (a plain one here; a device window makes its own kind); its row's builder
    // asks for it in the first init.
    virtual std::unique_ptr<Setup> create_settings_page();
    virtual void update_dynamic_content();
    virtual void startup_complete() {}

    //==========================================================================================
    // View model

    virtual void set_view_mode (int mode);
    virtual void set_sub_mode (int mode, bool force);
    void set_child_visibility() override;
    void show_sub_panel (bool show);
    virtual void show_patches (bool show);
    void show_setup (bool show) override;
    void show_seq (bool show) override;
    void show_synth (int n, bool = false, bool = false);
    void show_organise (bool on) override;
    void enable_browser() override;
    void set_performance (bool on) override;
    void set_view (bool) override;
    void set_synth_enabled (int n, bool on) override;
    virtual void cancel_mapping();
    virtual void set_mapping (bool, kel_app::Mapping_Interface::MappingMode) {}
    bool is_full() const override { return m_sub_panel_shown; }
    bool is_full_screen() const override { return m_full_screen; }
    bool is_patch_view() const override { return m_patch_view; }
    bool show_presets_on_status_bar() const override;
    virtual bool is_custom_view_vis() const { return false; }
    virtual bool can_change_main_mode (juce::Button*) const { return true; }
    virtual bool synth_selected (int) { return true; }
    virtual int get_selected_preset (int) const { return -1; }
    virtual void set_selected_preset (int, int) {}
    // Synth page n (-1: the current instance); none outside the page list.
    virtual SynthMain_Interface* get_synth_main (int n);
    virtual SynthMain_Interface const* get_synth_main (int n) const;
    juce::Component* get_mixer_component() override;
    juce::Component* get_keyboard_component() override;
    juce::Component* get_drumpad_component() override;
    juce::Component* get_pseq_component() override { return nullptr; }
    juce::Component* get_user_component() override;

    int get_view_mode() const { return m_view_mode; }
    int get_previous_view_mode() const { return m_previous_view_mode; }
    int get_return_view_mode() const { return m_return_view_mode; }
    int get_sub_mode() const { return m_sub_mode; }
    bool is_sub_panel_hidden() const { return m_sub_panel_hidden; }
    bool is_settings_shown() const { return m_settings_shown; }
    bool is_seq_shown() const { return m_seq_shown; }
    bool is_more_shown() const { return m_more_shown; }
    bool is_global_xy() const { return m_global_xy; }
    int get_current_synth_instance() const { return m_current_synth_instance; }

    //==========================================================================================
    // Selector bars

    void create_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first, juce::Array<MyTextButton*>& second,
                          juce::Array<MyTextButton*>& third, bool clear) override;
    // Rebuilds the main bar with empty item arrays.
    void rebuild_selector();
    virtual void start_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first,
                                 juce::Array<MyTextButton*>& second, juce::Array<MyTextButton*>& third, bool clear);
    virtual void create_custom_selector (Selector_Base&) {}
    virtual void end_selector (Selector_Base& bar);
    void resize_selector (juce::Rectangle<int> const& = {});
    virtual int get_selector_left_pos();
    virtual void set_current_selector_state();
    void selector_pressed (juce::Button* button) override;
    // The window's action for a selector press; true when the window handled it. A device
    // window's selector_pressed calls this first and acts on what it leaves unhandled.
    bool handle_selector_press (juce::Button* button);
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    bool long_press_clicked (juce::Component* component) override;
    void long_press_released (juce::Component* component) override;
    bool option_button_clicked (juce::Component*, juce::String const&) override { return false; }
    // The colouring of a selector button: on colour c, off colour c dimmed, contrasting texts.
    static void colour_selector_button (juce::TextButton& button, juce::Colour c);
    // The colour-map entry, white when the map is empty.
    juce::Colour get_map_colour (int index) const;
    void set_select_extra_items();

    MyTextButton& get_item (int item) { return *m_items[(size_t) item]; }
    // A page the window built from its view-traits row, and the main-bar item that opens it
    // (null: the mode has none).
    juce::Component* get_built_page (int mode) const;
    // Every page built from the mode's row, in the order it built them (the synth row's several).
    std::vector<juce::Component*> get_built_pages (int mode) const;
    MyTextButton* get_built_page_item (int mode) const;
    MultiCombo& get_extra_combo() { return *m_extra; }
    Selector_Base* get_main_selector() { return m_main_selector.get(); }
    Selector_Base& get_sub_panel_bar() { return m_sub_panel_bar; }
    juce::TextButton* get_expand_button() { return m_expand_button.get(); }
    juce::TextButton* get_patches_button() { return m_patches_button.get(); }
    MyImageButton& get_logo() { return m_logo; }
    std::vector<MyTextButton*> synth_buttons;   // one per synth instance; not owned

    //==========================================================================================
    // Layout, zoom and full screen

    void resized() override;
    void paint (juce::Graphics& g) override;
    // Called once, at the first paint of any window of the process, when set (the standalone's
    // start-up measurement sets it). Message thread.
    static std::function<void()> on_first_paint;
    void paintOverChildren (juce::Graphics&) override;
    // The pop-up layer stays in front of every page added after it.
    void childrenChanged() override;
    // Moves the standalone's window back inside the display after it grew.
    void keep_window_on_screen();
    // The height the standalone's window may take downwards from where it stands, inside the
    // display's user area; -1 when it is not on a desktop.
    int room_below() const;
    void lookAndFeelChanged() override;
    std::vector<std::array<int, 4>> perform_layout (int) override;
    virtual void main_gui_resized (juce::Rectangle<int> const& area) = 0;
    virtual void create_sub_panel (bool force);
    void create_flex (bool);
    void set_motion_seq_bounds (int mode, bool = false);
    void phone_mode_changed() override;
    virtual void set_mobile_layout (int) {}
    int get_main_view_left_pos (bool with_extra) override;
    virtual int get_editor_main_panel_w() const { return 800; }
    virtual int get_editor_main_panel_h() const { return 400; }
    int get_main_panel_w() const override { return get_editor_main_panel_w(); }
    int get_main_panel_h() const override;
    int get_top_line_h() const override { return 20; }
    int get_sub_panel_h() const override;
    int get_size_x() const override { return m_window_w; }
    int get_size_y() const override { return m_window_h; }
    juce::Colour get_colour (int index) const override;
    float get_global_label_font_size() const override;
    float get_global_combo_font_size() const override { return -1.0f; }
    float get_global_toggle_font_size() const override { return 15.0f; }
    float get_global_radio_font_size() const override { return -15.0f; }
    juce::Colour get_global_toggle_colour() const override;
    juce::Colour get_global_radio_colour() const override;

    void set_zoom (float zoom, Zoom how) override;
    float get_zoom() const override { return m_zoom; }
    void set_scale_factor (float scale, bool resize);
    void update_window_size() override;
    std::pair<int, int> get_window_size() const override;
    void close_modal_parts() override;
    void set_window_size (int w, int h, bool = false, bool = false);
    void show_full_screen (bool on);
    void zoom_updated (float) override;
    // Where the standalone's window stands on the screen, in the screen's pixels (whatever the
    // zoom); in full screen, where it returns to. Kept over a restart.
    juce::Point<int> window_position_on_screen() const;
    // The largest zoom, at most `zoom`, at which the window fits the work area of the display it
    // is on (the primary display before it is shown); `zoom` where nothing is known of a display.
    float zoom_that_fits (float zoom) const;
    // Both zoom bars (the status bar's, the settings page's) show the zoom.
    void show_zoom (float zoom);

    juce::Rectangle<int> get_main_view_rect() const { return m_main_view; }
    juce::Rectangle<int> get_editor_area() const { return m_editor_area; }
    juce::FlexBox const& get_sub_panel_box() const { return m_sub_panel_box; }
    juce::FlexBox const& get_stack_box() const { return m_stack_box; }

    //==========================================================================================
    // Commands and timer

    void handleCommandMessage (int command) override;
    // The start-up delay before the value listeners; the timer stops when it is over.
    void timerCallback() override;
    // What the hub marked as changed: the monitor's lines and the controls' values.
    void handleAsyncUpdate() override { take_pending_updates(); }
    void update_envelope() override;
    int get_start_delay_ticks() const { return m_start_delay_ticks; }
    void take_pending_updates();
    // The start-up command last handled (command_startup or command_plugin_restored), 0 before.
    int get_startup_command() const { return m_startup_command; }
    bool has_started() const { return m_started; }
    // Maps a host's normalised value onto min..max, halves to even; -1 when outside.
    static int host_value_offset (double normalised, int min, int max);

    //==========================================================================================
    // Window state: the zoom in the whole-application state, the global XY set and the control
    // bank in the settings file, the XY pads with each patch. Patterns come with their own pages.

    // The zoom from the state (only while a load of everything restores settings), then
    // post_create. Message thread.
    void restore (juce::XmlElement const& state) override;
    // The window keeps nothing in the state.
    void store (juce::XmlElement&) override {}
    void set_loading_pattern (bool) override {}
    void set_pattern (int, bool) override {}
    void set_pattern_bank (int, bool) override {}
    // The patch's XY pad records from and into the XY panel's patch set; save also writes the
    // motion and sequencer data; load also sets the status bar's category, genre and rating.
    // Message thread.
    void save (kel_app::Preset_Interface& patch) override;
    void load (kel_app::Preset_Interface const& patch) override;
    // The pads' patch set takes the patch's XY pad records (the pads show it unless the global
    // set is in use).
    void load_xy (kel_midi::Preset const& preset);
    // The pads' patch set differs from the one the slot the bar names keeps (the slot as it is in
    // memory): an axis's parameter, or the window of a mapped axis. Inversion is not stored and
    // does not count.
    bool kept_with_patch_differs_from_slot() override;
    // A patch is about to replace the editor's: no section stays in A/B (its copy of the old
    // patch is dropped, not pasted back) and Undo no longer steps into the old patch's values.
    // Message thread.
    void forget_previous_patch();
    kel_app::AudioApp_Interface* get_app() override { return app; }
    kel_app::PatternSeqUI_Interface* get_common_seq_ui() override { return nullptr; }
    kel_app::PatternSeqUI_Interface* get_seq_ui() override { return nullptr; }
    // The global XY set and the control bank from the settings file, and the synth buttons'
    // colours. The zoom key is read by the application (AudioApp_Base::restore_saved_zoom).
    void restore_props (juce::PropertiesFile const& props) override;
    // "zoom_" + the application type's suffix, "xy_global" and "perform_controls".
    void store_props (juce::PropertiesFile& props) override;
    void custom_button_pressed (juce::String const&, int, bool) override {}

    // MIDI monitor actions, carried out on the hub and its sysex layer. Message thread.
    // Empties the hub's monitor under its lock and scrolls the view to the end.
    void mm_clear() override;
    // Writes the monitor to "midi_mon.txt"; the hub names the file to the user.
    void mm_save() override;
    // Asks the device for its full state.
    void mm_fetch() override;
    // Starts the diagnostic control scan of scan_key; an unknown key is refused with a monitor line.
    void mm_scan() override;
    // Compares each fetched image with the previous one (the monitor then keeps only forced lines).
    void mm_diff_sysex (bool on) override;
    // Loads a sysex file as if the device had sent it; empty: "patch_fetch.syx" in the documents.
    void mm_load_sysex (juce::String const& path) override;
    // The hub also writes each fetched image to "patch_fetch.syx".
    void mm_set_save_sysex (bool on) override;
    static constexpr char const* scan_key = "/t1/lfo/int";

    // The numbered tips over the pages (MainGUI_Base_Help.cpp). One line as drawn: already
    // numbered, at its offset below the status bar, green when highlighted.
    struct HelpEntry
    {
        juce::String text;
        int x = 0;
        int y = 0;
        bool highlighted = false;
    };

    // Appends a line numbered after the last one of the process; restart numbers from 1 again.
    void add_help_text (juce::String const& text, bool restart, bool = false);
    // Shows or hides the tips: the synth page is dimmed and disabled, the selector bar disabled.
    void show_help (bool show) override;
    bool is_help_shown() const { return m_help_shown; }
    juce::Array<HelpEntry> const& get_help_entries() const { return m_help_entries; }

    // SubPanel::Listener
    void sp_show_sub_panel (bool show) override { show_sub_panel (show); }
    void sp_show_presets (bool) override;

    // juce::DragAndDropTarget: drops between sub-views come with patch browsing.
    // Drags from the patch browser or the organiser go to the window's first browser.
    bool isInterestedInDragSource (SourceDetails const& details) override;
    void itemDropped (SourceDetails const& details) override;
    // Up and down arrows nudge the slider under the pointer (hovering gives no focus); the focus
    // owner hands them here from whatever holds the keyboard focus in the window, unless a text
    // field does. Other keys are not consumed.
    bool keyPressed (juce::KeyPress const& key) override;

    virtual juce::Colour get_perform_colour (kel_midi::Parameter const*) { return juce::Colours::white; }
    virtual void can_backup (std::function<void (bool)> done) { done (false); }
    virtual void can_restore (std::function<void (bool)> done) { done (false); }
    // A backup file was replayed to the device in full; a backup dump came in whole. The generic
    // window does nothing with either.
    virtual void restore_complete (juce::uint8 const*, int) {}
    virtual void backup_complete (juce::uint8 const*, int) {}
    // The areas (x, y, width, height) the device window gives its sequencer editor and its
    // common sequencer strip.
    virtual std::array<int, 4> get_seq_dims() const = 0;
    virtual std::array<int, 4> get_common_seq_dims() const = 0;
    // The look and feel in force for the window: its own, its nearest ancestor's, or the
    // desktop's default.
    juce::LookAndFeel& get_laf() { return getLookAndFeel(); }
    // The settings page chose a device for a port; the generic window does nothing.
    virtual void select_midi (int port, juce::String const& device);

    //==========================================================================================
    // Dirty display, patch and browser events, attributes (MainGUI_Base_Patch.cpp).
    // Message thread, except pl_parameter_updated, which hands itself over.

    // The recheck: every view shows the part's one answer again (the registry's
    // part_differs_from_slot). The registry takes it into its flag, then the patch bar, then
    // (with sections) every section of every synth page and every virtual macro; with notify
    // the registry tells its listeners and the patch bar is posted a recheck when it shows
    // otherwise.
    void update_dirty_state (Dirty_Refresh what) override;
    // With notify, the patch bar is posted Presets_UI::recheck when Store shows otherwise than
    // is_patch_dirty; without, nothing is posted (a section tells the window so of its mark).
    void show_dirty_state (bool notify) override;
    // Whether the part differs from the slot the patch bar names: the registry's answer, asked
    // anew each time.
    bool is_patch_dirty();
    void clear_dirty (bool notify);
    // The part's stored values become those of the slot the patch bar names (the application
    // bank's current slot while the bar shows another bank), so that the part is changed
    // exactly when it differs from that slot. Message thread.
    void compare_part_with_slot (int part) override;
    int slot_named_by_bar (kel_app::Presets_Interface const& bank) const override;
    // Until the start-up command has reopened the slot the last run left (a standalone's window),
    // the device's patches wait, and are then loaded over that slot and compared with it.
    bool holds_fetched_patches() const override { return m_reopens_slot; }
    int get_dirty_refreshes() const { return m_dirty_refreshes; }

    void preset_changed (int kind, int index, juce::String const& name, bool) override;
    void preset_renamed (int kind, int index, juce::String const& name) override;
    void sub_preset_loaded() {}
    void pb_internal_selection (int index, bool send, bool refresh_names) override;
    bool pb_storage_selection (kel_app::BrowserDB_Interface::Entry const* entry, bool load) override;
    void pb_swap_presets (int from, int to) override;
    // The organiser's "Init …" and "Upload …": the patch bar initialises or uploads the slots
    // picked, every slot or a bank; the upload's own flag and completion are not used.
    void pb_init_preset (bool all, int bank, std::vector<int> const& slots, std::function<void()> done) override;
    void pb_upload_preset (bool all, int bank, std::vector<int> const& slots, bool, std::function<void()>) override;
    void pb_showing_organise (bool showing) override;
    void pb_patch_loaded (juce::String const& name) override;
    // The one question asked before the browser, the organiser or a favourite replaces the
    // editor's patch: the patch bar's discard-changes guard (yes at once without a bar).
    void pb_may_replace_patch (std::function<void (bool)> answer) override;
    void favourite_may_replace_patch (std::function<void (bool)> answer) override { pb_may_replace_patch (std::move (answer)); }
    void pl_parameter_updated (kel_midi::Parameter* parameter) override;
    juce::String get_section_name (int section, bool) const override;
    void add_value_listeners() override;
    void remove_value_listeners() override;
    void do_post_fetch() override;
    int get_value_listener_adds() const { return m_value_listener_adds; }

    // StatusBar::Listener and the browser's attribute notices.
    void category_updated (int category) override;
    void genre_updated (int genre) override;
    void rating_updated (int rating) override;
    void pb_category_updated (int index, int category) override;
    void pb_genre_updated (int index, int genre) override;
    void pb_rating_updated (int index, int rating) override;

    //==========================================================================================
    // Favourites (MainGUI_Base_Favourites.cpp). Message thread. A slot outside the chosen
    // list is refused and changes nothing. Stores capture, and recalls load and send, the part
    // in view; every store or clear in the application list rewrites "favourites.xml".

    void store_favourite (int slot, bool plugin, kel_midi::Preset* patch) override;
    void clear_favourite (int slot, bool plugin) override;
    void favourite_selected (int slot, bool plugin) override;
    void pb_store_favourite (int slot, bool plugin, kel_midi::Preset* patch) override;
    // After a host restored the plug-in's state: the favourites panel shows the restored lists.
    // Any thread; the panel is refilled on the message thread.
    void plugin_state_restored() override;

    //==========================================================================================
    // Motion and sequencer data between a patch and their editors (MainGUI_Base_Motion.cpp).
    // Message thread. Without the options that declare them nothing moves; only the slots both
    // sides have are copied.

    void load_motion (kel_app::Preset_Interface const& patch) override;
    void save_motion (kel_app::Preset_Interface& patch) override;
    void load_synth_seq (kel_app::Preset_Interface const& patch) override;
    void save_synth_seq (kel_app::Preset_Interface& patch) override;
    void send_motion() override { send_current_preset (false); }
    void send_synth_seq() override { send_current_preset (false); }
    // Captures the part in view into the bank's temporary patch 0 with the window's patch data
    // and sends its image to that part of the device's edit buffer; without a temporary patch
    // nothing is sent.
    void send_current_preset (bool);

    //==========================================================================================
    // Hub and keyboard events (MainGUI_Base_Hub.cpp). Message thread, except the hub's
    // notices, which may come on its threads and hand themselves over.

    void set_midi_connected (bool connected) override;
    bool is_midi_connected() const { return m_midi_connected; }
    // Any thread: the hub's monitor has new rows, or the controls have values to show; the
    // message thread takes them on its next turn (handleAsyncUpdate).
    void midi_monitor_updated() override
    {
        m_monitor_refresh_pending = true;
        triggerAsyncUpdate();
    }
    void midi_ui_needs_update() override { triggerAsyncUpdate(); }
    void midi_update_needs_send (bool needs) override;
    void midi_preset_loaded (kel_app::Preset_Interface& preset, int part, bool send) override;
    virtual int get_synth_midi_ch() { return 1; }
    virtual int get_drum_midi_ch() { return 10; }

    void note_on (int channel, int note, int velocity) override;
    void note_off (int channel, int note) override;
    void drum_on (int slot, int note, int velocity) override;
    void drum_off (int slot, int note) override;
    void cc (int controller, int value, bool drum) override;
    void pitch_bend (int channel, int value) override;
    void mod_wheel (int channel, int value) override;
    void after_touch (int channel, int value) override;
    void poly_after_touch (int channel, int note, int value) override;
    void arp_tempo (int bpm) override;
    void arp_resync (int slot, int ticks) override;
    void arp_notes (int slot, juce::Array<int> notes, juce::Array<int> velocities, int n) override;
    void arp_type (int slot, int type) override;
    void arp_rate (int slot, int rate, bool deferred) override;
    void arp_gate (int slot, int percent) override;
    void arp_swing (int slot, int percent) override;
    void arp_vel (int slot, int velocity) override;
    void arp_steps (int slot, int steps) override;
    void arp_include_boundary_notes (int slot, bool on) override;
    void arp_rhythm_skips_notes (int slot, bool on) override;
    void arp_rhythm (int slot, juce::Array<bool> pattern) override;
    void arp_reset (int slot, int steps) override;
    void arp_shift (int slot, int root, int amount, std::vector<int> scale) override;
    void repeat_resync (int slot, int ticks) override;
    void repeat_note (int slot, int note, int velocity, int delay) override;
    void repeat_rate (int slot, int rate, bool deferred) override;
    void repeat_gate (int slot, int percent) override;
    void repeat_swing (int slot, int percent) override;
    void repeat_vel (int slot, int velocity) override;
    void stop_arp() override {}

    //==========================================================================================
    // Control mapping, exclusion headers, virtual macro names (MainGUI_Base_Mapping.cpp).
    // Message thread.

    void uic_map_xy (kel_midi::Parameter const* parameter, bool global, int slot, bool axis, bool save) override;
    void uic_map_custom (kel_midi::Parameter* parameter, int control, bool save) override;
    void uic_map_macro (kel_midi::Parameter* parameter, int index, bool clear) override;
    void uic_map_mod (kel_midi::Parameter* parameter, int slot, bool clear) override;
    UIControl::MappedInfo uic_get_mapped_info (kel_midi::Parameter const* parameter) override;
    void highlight_section_labels (bool on, int mode);
    void vmacro_name_changed (int index, juce::String const& name) override;
    juce::StringArray xyp_get_rand_assignments() override;
    kel_midi::Parameter* xyp_get_rand_assignment (juce::String const& name, bool) override;

    //==========================================================================================
    // Panels and sections

    void add_panel (UIComponent_Base* panel) override;
    void remove_panel (UIComponent_Base* panel) override;
    std::vector<UIComponent_Base*> const& get_panels() const { return m_panels; }
    void add_section (UIComponent_Section* section) override { m_sections.push_back (section); }
    void remove_section (UIComponent_Section* section) override;
    void add_section_title (MyLabel* title) override { m_section_titles.push_back (title); }
    void remove_section_title (MyLabel* title) override;
    std::vector<UIComponent_Section*> const& get_sections() const { return m_sections; }
    std::vector<MyLabel*> const& get_section_titles() const { return m_section_titles; }
    void show_section_options (bool show);
    // The randomise panel, when the application offers one (it joined the window in init).
    Rand_Panel_Interface* get_rand_panel() override;
    void set_num_synth_instances (int count) { m_options.num_synth_instances = count; m_instances_set = true; }
    int get_num_synth_instances() const override;
    int get_mapping_refreshes() const { return m_mapping_refreshes; }
    // The parent of pop-up grids and section preset lists, over the whole window.
    juce::Component& get_content_component() override { return m_content; }
    int inset_left = 0, inset_right = 0;
    int side_insets() const override { return inset_left + inset_right; }
    MainGUI_Base* main_window() override { return this; }
    juce::Component& window_component() override { return *this; }
    UIControl::Listener* control_listener() override { return this; }

    //==========================================================================================
    // Sub-views

    Options const& get_options() const { return m_options; }
    Presets_UI* get_patch_bar() { return m_patch_bar.get(); }
    Setup* get_settings_page() const;
    TabletSetup* get_tablet_setup() { return m_tablet_setup.get(); }
    void set_tablet_setup (TabletSetup* page);
    // Pages every window builds in its constructor and keeps: never null.
    MIDI_Monitor& get_midi_monitor();
    // The full-screen editors' pages, which are also the sub-panel's motion and sequencer contents.
    Motion& get_motion();
    SynthSeq& get_synth_seq();
    Tuning& get_tuning_page();
    RandControls& get_rand_controls() { return *m_rand_panel; }
    MorphControls& get_morph_controls() { return *m_morph_panel; }
    PerformControls& get_perform_controls() { return *m_perform_controls; }
    Favourites& get_favourites() { return *m_favourites; }
    PresetBrowser& get_browser() { return *m_browser; }
    // The organiser page (view mode 18); none without the switch "has_patch_browse".
    PresetBrowser* get_organiser();
    // The bank's names changed: the browser's and the organiser's grids show the new ones.
    void bank_names_changed();
    XYPanel& get_xy_panel() { return *m_xy_panel; }
    MultiSlider& get_seq_sliders() { return *m_seq_sliders; }
    // The pages the window built (null: its options or its application left them out).
    Keyboard* get_keyboard() const;
    Keyboard* get_drum_pads() const;
    CustomLayout* get_user_layout() const;
    PerformanceView* get_performance_view() const;
    VMacros* get_vmacros() const;
    VMods* get_vmods() const;
    Audition* get_audition() { return m_audition.get(); }
    StatusBar* get_status_bar() { return m_status_bar; }
    MyTextButton& get_help_toggle() { return m_help_toggle; }
    juce::Label& get_info_label (int i) { return m_info_labels[(size_t) i]; }
    juce::Label& get_rand_heading() { return m_rand_heading; }
    juce::Label& get_morph_heading() { return m_morph_heading; }
    SysexTesterTask* get_sysex_tester() const { return m_sysex_tester; }
    juce::String const& get_version() const { return m_version; }
    bool is_full_gui() const { return m_full_gui; }

    std::vector<SynthMain_Interface*> synth_pages;   // not owned; empty: the single page
    int status_bar_h = 20;
    int button_bar_h = 20;
    juce::Colour background { juce::Colours::black };
    bool single_synth_item = true;
    bool synth_colour_editing = true;
    bool seq_item = false;               // the "Seq" item is offered

protected:
    // Stops the timer and leaves the controller and the hub's and registry's listener lists; a
    // device window calls it first in its destructor, before its own members go.
    void detach_from_model();
    // Deletes the part pages built from the rows, last built first; a device window whose pages
    // know it calls it in its destructor, while it is whole.
    void drop_part_pages();
    void set_status_bar (StatusBar* bar) { m_status_bar = bar; }
    // The single synth page, owned.
    void set_synth_page (std::unique_ptr<SynthMain_Interface> page);
    juce::Component* synth_component (int n) const;
    bool get_switch (char const* name) const;
    static bool global_switch (char const* name);
    // A setting of the application's state (a void var without one).
    juce::var setting (juce::String const& key) const;
    juce::var setting_or (juce::String const& key, juce::var const& fallback) const;
    void set_setting (juce::String const& key, juce::var const& value, bool save_now);
    static bool is_desktop();
    bool is_ext_app() const;
    juce::Colour option_colour() const;
    // Red, green and blue multiplied by factor and truncated; alpha kept.
    static juce::Colour dimmed (juce::Colour c, float factor);
    // The bank as the sub-panel shows it: compact faders, every control, no frame, no ranges.
    void prepare_perform_for_sub_panel();
    // Ends a Store To whose button the views just put away; after every change of visibility.
    void end_store_to_off_screen();

private:
    // Construction steps.
    void build_favourites();
    void build_items();
    void wire_listeners();
    void configure_items();
    void finish_construction();
    // init steps.
    void link_exclusion_panels();
    void init_logo_and_info (bool phone);
    void init_patch_bar();
    // The audition panel, hidden until the patch bar's Audition opens it.
    void build_audition();
    void init_selector_bars (bool full_gui);
    void make_expand_button();
    void init_patches_button();
    void place_expand_button();
    void show_first_patch (kel_midi::Preset& patch);
    // The favourites panel's application list, and in plug-in builds its plug-in list.
    void refill_favourites();
    void save_xy (kel_midi::Preset& preset) const;
    // The processor behind the controller, when there is one.
    static kel_audio_app::AudioProcessor_Base* processor_of (kel_app::AudioApp_Interface* application);
    void init_editors();
    void rebuild_mappable_lists();
    void init_xy_panel (int main_panel_h);
    void set_info_texts();
    void apply_simulated_form_factor();
    // ---- View and selector helpers (MainGUI_Base_View.cpp, MainGUI_Base_Selector.cpp) ----
    void set_sub_panel_visibility (bool touch);
    void set_page_visibility (bool touch);
    void apply_exclusion (int mode);
    void show_setup_touch (bool show);
    void show_setup_desktop (bool show);
    void fill_selector_for_setup (bool show);
    void show_vmod_notice();
    void start_sysex_tester();
    void toggle_global_xy (juce::Button* item);
    bool handle_page_item (int item, bool on);
    // Opens or leaves the mode as its row's View_Open says; the same return as handle_page_item.
    bool open_page (int mode, bool on, juce::Button& item);
    // When the rows' builders run: in the constructor, first thing in init (the part pages:
    // View_Part::part_pages), or later in init (View_Part::built_in_init).
    enum class Page_Stage { constructor, parts, init };
    void build_pages (Page_Stage stage);
    bool stage_built (Page_Stage stage) const { return m_built_stages.count (stage) != 0; }
    void add_built_page (int mode, std::unique_ptr<juce::Component> page);
    void add_built_page_items (juce::FlexBox& box, bool page);
    void place_built_pages();
    bool handle_sub_panel_item (int item, bool on);
    void back_pressed();
    int item_of (juce::Button const* button) const;
    void add_sub_panel_items (juce::FlexBox& box);
    void open_colour_picker (int index, juce::Rectangle<int> size);
    int num_synth_pages() const;
    void set_instance_prefix (kel_midi::Parameters& registry, int n) const;
    bool touch_interface() const;
    bool has_motion() const;
    bool has_synth_seq() const;
    bool has_midi_monitor() const;
    void empty_bar (Selector_Base& bar);
    void add_page_items (juce::FlexBox& box, juce::Array<MyTextButton*>& first, juce::Array<MyTextButton*>& second);
    void add_mapping_items (juce::FlexBox& box);
    void set_motion_options();
    void hand_bar_to_page (Selector_Base& bar);
    void save_return_and_switch (int mode, bool on, bool back_item);
    void choose_sub_mode (juce::Button* button, int item);
    void on_logo_clicked();
    void on_help_toggle_clicked();
    juce::Component* extra_popup_parent();
    // ---- end of view and selector helpers ----
    // ---- Layout and command helpers (MainGUI_Base_Layout.cpp, MainGUI_Base_Commands.cpp) ----
    void add_sub_panel_item (juce::Component& c, float grow, float max_w, juce::FlexItem::Margin margin = {});
    void add_sub_panel_bank (float max_w, juce::FlexItem::Margin margin = {});
    void prepare_xy_for_sub_panel();
    void fill_sub_panel_box (bool touch);
    void fill_stack_box();
    void layout_touch_sub_panel();
    void layout_desktop_sub_panel();
    // The sub modes in which the status bar, not the sub-panel, holds the patch bar.
    static bool presets_on_status_bar_in (int sub_mode);
    juce::Rectangle<int> main_view_area (bool& touch_sub_open);
    // Whether the page of the mode leaves the sub-panel room under it (those that fill the
    // window do not), and whether the open sub-panel shows under the page now.
    static bool sub_panel_room (int mode);
    bool sub_panel_under_page() const;
    void place_full_pages (juce::Rectangle<int> const& area);
    void place_status_bar (juce::Rectangle<int>& area, bool touch_sub_open);
    void place_selector_buttons();
    int selector_indent (bool with_extra) const;
    // The processor's active editor, else the window's parent (null: neither).
    juce::Component* editor_component() const;
    void enter_full_screen (juce::Component& top);
    void leave_full_screen (juce::Component& top);
    // Commands.
    void run_startup();
    void show_basic_operation();
    void show_startup_help();
    // The controller's warning that its storage is elsewhere this time, over the shown window.
    void show_storage_warning();
    // The tips init registers, numbered without gaps for the lines this window leaves out.
    void register_help_texts();
    void show_update_notice();
    void refresh_mapping_marks();
    void run_plugin_restored();
    void apply_host_values();
    int select_current_patch();
    void show_patch_name (int index);
    // ---- end of layout and command helpers ----
    // ---- Patch helpers (MainGUI_Base_Patch.cpp) ----
    kel_midi::Parameters* registry();
    // The bank the editor uses, and its current patch (null: none).
    kel_midi::Presets* bank_in_use();
    kel_app::Preset_Interface* current_patch();
    // The synth pages the dirty refresh visits: the page list, else the single page.
    std::vector<SynthMain_Interface*> dirty_pages() const;
    void refresh_page (SynthMain_Interface& page, bool sections);
    // Each virtual macro shows its marks again: its name's (the registry's
    // vmacro_name_differs_from_slot) and its values'.
    void refresh_vmacro_marks();
    // The sysex category the patch bar's bank loads (-1 without a bar).
    int patch_bar_category() const;
    // Index -1, or the patch bar's remembered slot: the patch on screen.
    bool is_patch_on_screen (int index) const;
    UIComponent_Section* find_section (int number) const;
    void set_value_listeners (bool add);
    void show_entry_attributes (kel_app::BrowserDB_Interface::Entry const& entry,
                                kel_app::BrowserDB_Interface const& db);
    void attribute_updated (kel_app::BrowserDB_Interface::CustomAttrib which, int value);
    // Selects the combo's item at index without notification; false (nothing changed) when the
    // index is outside the list.
    static bool select_item (juce::ComboBox& combo, int index);
    // The window's own weak handle, for work it defers on the message thread. Message thread.
    juce::Component::SafePointer<MainGUI_Base> m_self { this };
    // ---- end of patch helpers ----
    // ---- Hub helpers (MainGUI_Base_Hub.cpp) ----
    // Keyboard slot's channel from port 0's channel table: 1..16, 0 when the slot holds none,
    // -1 without a hub or synth port.
    int slot_channel (int slot);
    // The channel of the keyboard's part numbered channel (1: slot 0), as slot_channel.
    int keyboard_channel (int channel);
    // The drum pads' channel: the drum channel for slot -1 or without a synth port, else the
    // slot channel.
    int drum_channel (int slot);
    // One note-on (velocity 0: the note's end) to port 0 on the channel given.
    void send_keyboard_note (int channel, int note, int velocity);
    // One controller-type message (type | channel, first, second) to port 0.
    void send_keyboard_controller (int type, int channel, int first, int second);
    kel_midi::ArpRepeat* keyboard_arp();
    // Message-thread halves of the hub's notices.
    void show_needs_send (bool needs);
    void load_program_change (kel_midi::Preset& patch, int part, bool send);
    bool is_existing_part (int part);
    // Rebuilds the patch's image and sends it to that part of the device's edit buffer.
    void send_to_part (kel_midi::Preset& patch, int part);
    // ---- end of hub helpers ----
    // ---- Mapping helpers (MainGUI_Base_Mapping.cpp) ----
    // Each refuses an index outside its pads, controls or slots and then changes nothing.
    juce::Result map_xy_slot (kel_midi::Parameter const* parameter, bool global, int slot, bool axis);
    juce::Result map_macro_slot (kel_midi::Parameter* parameter, int index, bool clear);
    juce::Result map_mod_slot (kel_midi::Parameter* parameter, int slot, bool clear);
    // Sets a macro or mod slot parameter as a mapping does: value (notifying), refresh marks,
    // a plug-in's host (one gesture), the device, the user-interface update. False when the
    // value was refused or held already.
    bool set_slot_param (kel_midi::Parameter& slot, int value);
    // After a macro or mod mapping: touch layouts leave "Map"; the parameter's control redraws.
    void finish_slot_mapping (kel_midi::Parameter& parameter);
    void auto_save_mapping();
    void fill_perform_entries (UIControl::MappedInfo& info, kel_midi::Parameters const& registry) const;
    void fill_macro_entries (UIControl::MappedInfo& info, kel_midi::Parameters const& registry,
                             kel_midi::Parameter const& parameter) const;
    void fill_mod_entries (UIControl::MappedInfo& info, kel_midi::Parameters const& registry,
                           kel_midi::Parameter const& parameter) const;
    static bool section_excluded (std::vector<bool> const& mask, int section);
    // ---- end of mapping helpers ----
    // ---- Favourites helpers (MainGUI_Base_Favourites.cpp) ----
    kel_midi::Presets* favourites_list (bool plugin) const;
    // The slot's patch, or null (logged) when the list has no such slot.
    kel_midi::Preset* favourite_slot (int slot, bool plugin, bool make_current);
    void save_favourites_file();
    // ---- end of favourites helpers ----
    // ---- Settings page helpers (MainGUI_Base_Setup.cpp) ----
    // Prepares the settings page at start-up (with "has_setup"): synth names, layout, port lists,
    // the page as listener of the hub and of ports 0 and 2, toggles from the settings, remote
    // and operation modes.
    void prepare_settings_page (juce::StringArray const& synth_names);
    // A full desktop window with "has_setup" holds the settings page as a hidden child (under the
    // expand button and the bars), with the about line on it; elsewhere the window does not hold
    // it (touch layouts: the touch page wraps it).
    void adopt_settings_page (bool full_gui);
    // The about line: application name, version and the maker's notice with the year range.
    juce::String settings_about_text() const;
    // The page the preparation works on: the desktop page, or the one the touch page holds.
    Setup* page_to_prepare() const;
    // ---- end of settings page helpers ----
    kel_midi::MIDIProcessor* hub();

    juce::Component m_content;
    MyImageButton m_logo { "Logo" };
    std::vector<MyLabel*> m_section_titles;           // not owned
    std::vector<UIComponent_Base*> m_panels;          // not owned
    std::vector<UIComponent_Section*> m_sections;     // not owned
    Options m_options;
    // The pages this header only names are held on the heap; the constructor makes each at its
    // place in the list below, so they are built (and go) in the order they are declared.
    AlphaEffect m_help_effect;
    juce::Array<HelpEntry> m_help_entries;   // registered once, by init
    int m_help_font_size = 20;
    bool m_full_screen = false;
    std::atomic<bool> m_monitor_refresh_pending { false };   // set on the hub's threads
    juce::Rectangle<int> m_saved_bounds;   // the window's before full screen, in screen pixels
    std::unique_ptr<Presets_UI> m_patch_bar;
    StatusBar* m_status_bar = nullptr;                // not owned
    juce::String m_version;
    std::unique_ptr<Selector_Base> m_main_selector;
    Selector_Base m_sub_panel_bar { juce::Colours::transparentBlack };
    std::unique_ptr<RandControls> m_rand_panel;
    std::unique_ptr<MorphControls> m_morph_panel;
    std::unique_ptr<PerformControls> m_perform_controls;
    std::unique_ptr<Favourites> m_favourites;
    std::unique_ptr<PresetBrowser> m_browser;     // "Browser"
    std::unique_ptr<PerformanceMixer> m_performance_mixer;
    bool m_full_gui = false;
    bool m_sub_panel_hidden = true;
    bool m_sub_panel_shown = false;
    bool m_help_shown = false;
    bool m_settings_shown = false;
    bool m_patch_view = false;
    bool m_seq_shown = false;
    bool m_more_shown = false;
    bool m_global_xy = false;
    bool m_phone_layout = false;
    bool m_browser_enabled = false;
    bool m_instances_set = false;
    float m_base_scale = 1.0f;
    float m_zoom = 1.0f;
    float m_saved_zoom = 1.0f;
    int m_start_delay_ticks = 0;
    int m_current_synth_instance = 0;
    int m_view_mode = view_synth;
    int m_previous_view_mode = view_synth;
    int m_return_view_mode = view_synth;
    int m_sub_mode = sub_unset;
    MyTextButton m_help_toggle { "Don't show Help at startup" };
    juce::Rectangle<int> m_editor_area;
    juce::Rectangle<int> m_main_view;
    int m_window_w = 0, m_window_h = 0;
    std::unique_ptr<MultiSlider> m_seq_sliders;
    std::unique_ptr<XYPanel> m_xy_panel;
    std::unique_ptr<juce::TextButton> m_expand_button;
    std::unique_ptr<juce::TextButton> m_patches_button;
    std::array<std::unique_ptr<MyTextButton>, num_items> m_items;
    // The pages built from their view-traits rows, by mode, and the items that open them.
    struct Built_Page
    {
        int mode;
        std::unique_ptr<juce::Component> page;
        std::unique_ptr<MyTextButton> own_item;   // the item the row's label brings
        MyTextButton* item;                       // the item that opens it (null: none)
    };
    std::vector<Built_Page> m_built_pages;
    void show_built_page (Built_Page const& built, int mode, bool stood_in_for);
    void show_settings_page (juce::Component& page, int mode);
    bool is_page_listener (Selector_Base::Listener const* listener) const;
    std::set<Page_Stage> m_built_stages;   // the stages whose rows' builders have run
    std::unique_ptr<MultiCombo> m_extra;          // "Extra"
    std::unique_ptr<SynthMain_Interface> m_synth_page;
    std::unique_ptr<Audition> m_audition;
    std::unique_ptr<TabletSetup> m_tablet_setup;
    SysexTesterTask* m_sysex_tester = nullptr;       // deletes itself
    juce::FlexBox m_sub_panel_box;
    juce::FlexBox m_stack_box;
    std::array<juce::Label, 5> m_info_labels;
    juce::Label m_rand_heading { "Randomise", "Randomise" };
    juce::Label m_morph_heading { "Morph", "Morph" };

    PatchBarOptions m_patch_bar_options;
    juce::LookAndFeel* m_laf = nullptr;               // not owned
    kel_midi::MIDIProcessor* m_hub = nullptr;         // cached; not owned
    bool m_midi_connected = false;
    bool m_started = false;
    int m_startup_command = 0;
    bool m_reopens_slot = false;   // the start-up command has yet to reopen the last run's slot
    int m_dirty_refreshes = 0;
    int m_mapping_refreshes = 0;
    int m_value_listener_adds = 0;
    // Brings Up and Down to keyPressed from whatever holds the focus, unless a text field does.
    Focus_Owner m_focus_owner { *this };
    // The hub's and the registry's notices from other threads, handed over in the order they
    // came; last, so none is left to reach the window as it goes.
    std::unique_ptr<Async_Calls> const m_calls;

    JUCE_DECLARE_NON_COPYABLE (MainGUI_Base)
};

// The synth view's row builder: the device window's synth pages (create_synth_pages).
Built_Pages build_synth_pages (Toolkit_Window& window);

} // namespace kel_gui
