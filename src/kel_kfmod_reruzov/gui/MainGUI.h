#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/setup/Setup.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/Presets.h"

#include <array>
#include <memory>

namespace kel_kf::Reruzov
{

class MainGUI;
class MIDIProcessor;
class PerfMixer;
class StatusBar;
class SynthMain;
class Session;

// The selector bar of the Reruzov window: the generic bar over a transparent background, with
// the window's part and view buttons. Message thread only.
class Selector : public kel_gui::Selector_Base
{
public:
    Selector() : kel_gui::Selector_Base (juce::Colours::transparentBlack) {}

    // The generic layout, then the view buttons' enablement.
    void resized() override;
    // With "show_full_synth" the page shows sections, macros and mods at once: the Synth view is
    // forced and the view buttons are disabled; otherwise they are enabled.
    void show_buttons();

    MainGUI* reruzov_gui = nullptr;              // set when the pages are built
    MIDIProcessor* midi_processor = nullptr;     // null until then, or without a Reruzov hub
};

// The Reruzov's main window: two synth pages and the session page over the generic window, the
// part buttons ("Synth 1", "Synth 2", "Session") and view buttons ("Synth", "Macro", "Mod") of
// the selector bar, the status bar with the compact patch bar and the patch information, the
// synth colours and the bank of 32 sessions. Message thread only.
class MainGUI : public kel_gui::MainGUI_Base
{
public:
    using ViewMode = App::ViewMode;

    // The part the window shows: synth 1 or 2, the session view, or (5) the drum parts.
    static constexpr int part_synth1 = 0;
    static constexpr int part_synth2 = 1;
    static constexpr int part_session = -1;
    static constexpr int part_drums = 5;

    // The device keeps 32 sessions; the window's session bank has one slot for each.
    static constexpr int num_sessions = 32;
    // The colour selector of a synth colour: 600 x 400, 400 x 250 on phones.
    static constexpr int colour_selector_w = 600, colour_selector_h = 400;
    static constexpr int phone_colour_selector_w = 400, phone_colour_selector_h = 250;
    // The "XY" item while it shows the global set, and while it shows the patch's.
    static constexpr juce::uint32 global_xy_colour = 0xffff00ff;
    static constexpr juce::uint32 patch_xy_colour = 0xff0000ff;

    explicit MainGUI (kel_app::AudioApp_Interface* app);
    ~MainGUI() override;

    // What the Reruzov window builds: keyboard and drum pads, "All", the MIDI monitor, two
    // keyboard channels and four drum pads.
    static Options reruzov_options();
    static kel_gui::Setup::Options setup_options (kel_app::AudioApp_Interface* app);
    // The drum pads play on the hub's drum channel ("Drums Ch" on the settings page, read at
    // start-up); 10 without a Reruzov hub.
    int get_drum_midi_ch() override;

    // The generic second stage, then the 32 sessions at "Init Session".
    void init (kel_app::Sequencer_Interface* sequencer, bool full_gui, juce::StringArray const& synth_names,
               kel_gui::PatchBarOptions const& patch_bar_options) override;
    using kel_gui::MainGUI_Base::init;

    // ---- Persistence (MainGUI_State.cpp)
    // The sessions in an element of their own ("Sessions"), and during a save-all the synth
    // colours ("colour_s1", "colour_s2").
    void store (juce::XmlElement& state) override;
    // The synth colours when both attributes are there (not right after restore_props), then
    // the sessions, and session 0 into the session page. Sessions come from the "Sessions"
    // element, or, in a state saved before it existed, from the "Patch" elements beside the
    // patches that carry a patch-load mode; a state that held sessions is written into the
    // sessions file, failures reported.
    void restore (juce::XmlElement const& state) override;
    // Whether a state holds sessions, in either layout.
    bool holds_sessions (juce::XmlElement const& state) const;
    // The part buttons take the colour map's synth colours; the next restore keeps them.
    void restore_props (juce::PropertiesFile const& props) override;
    void lookAndFeelChanged() override;
    // The sessions kept between runs: "sessions.xml" in the storage folder, written whole (a
    // temporary file renamed over it) whenever a session changes, read at start-up.
    juce::File get_sessions_file() const;
    juce::Result save_sessions();
    juce::Result load_sessions();
    // The synth colour rule of the part buttons: on colour c, off colour c dimmed, contrasting
    // texts; c also becomes the button's base colour.
    void colour_part_buttons();

    // ---- Pages (MainGUI_Pages.cpp)
    // Builds both synth pages, the session page and the mixer that shares its values, for the
    // window to own, and takes the setting "show_macro_bar" (default true).
    kel_gui::Built_Pages create_synth_pages() override;
    // The pages show as the window's part and view mode say.
    void adopt_synth_pages() override { set_child_visibility(); }
    // Synth -1: the selected synth (synth 2's page while the session is shown); any other
    // synth than 0: synth 2's page; 0: synth 1's page, or synth 2's when there is none.
    kel_gui::SynthMain_Interface* get_synth_main (int synth) override;
    kel_gui::SynthMain_Interface const* get_synth_main (int synth) const override;
    SynthMain* get_synth_page (int synth) const { return synth == 0 ? synth_page_1 : synth_page_2; }
    Session* get_session_page() const { return session_page; }
    PerfMixer* get_perf_mixer() const { return perf_mixer; }
    // The performance page over the window's XY panel, control bank and the Reruzov mixer,
    // whose strips it binds to the session page.
    kel_gui::PerformanceView* create_performance_view() override;
    // The Reruzov settings page with both operation modes; on touch layouts wrapped in the touch
    // page, which starts the bootloader transfers.
    std::unique_ptr<kel_gui::Setup> create_settings_page() override;
    // A synth part's parameter takes its page's colour; every other parameter 0xffa0a0ff.
    juce::Colour get_perform_colour (kel_midi::Parameter const* parameter) override;
    // The patch of a synth part arrived: each of its macros is named after its destinations.
    void name_macros (int synth);
    // The performance page's Macro row takes the synth pages' macro names (a patch load reaches
    // it through the page's set_vmacro_names).
    void refresh_perf_macro_names();

    // ---- View modes (MainGUI_View.cpp)
    // Shows a synth (the view the view buttons choose) or the session, binds the patch bar to
    // the patches or the sessions and lays the window out.
    void select_mode (ViewMode mode, int synth);
    // Switches the Reruzov view; a synth other than the selected one is selected and its patch
    // fetched. In the session view a synth is only remembered for the way back. Nothing
    // changes while the V-Macro or V-Mod page shows.
    void set_mode (ViewMode mode, int synth);
    void set_view_mode (int mode) override;
    ViewMode get_reruzov_view_mode() const { return view_mode; }
    ViewMode get_prev_view_mode() const { return prev_view_mode; }
    int get_prev_selected_synth() const { return prev_selected_synth; }
    // The patch-bar options of the synth view and of the session view (no fetch, upload,
    // sysex files or audition).
    kel_gui::PatchBarOptions patch_bar_options (bool session) const;

    // ---- Layout (MainGUI_Layout.cpp)
    std::vector<std::array<int, 4>> perform_layout (int flag) override;
    // The page area holds the synth pages and the session page; the status bar follows them.
    void main_gui_resized (juce::Rectangle<int> const& area) override;
    void set_child_visibility() override;
    // Enabled in the Synth and Session views; on touch layouts it reads "Sessions", "Seqs" or
    // "Patches" after what it opens.
    void refresh_patches_button();
    void layout_perform_parts();
    void size_bank_for_view();
    // The desktop settings page (on touch layouts the one the touch settings page holds).
    kel_gui::Setup* settings_page_shown_in_sub_panel();
    void hide_settings_under_perform();
    void set_mobile_layout (int layout) override;
    void set_view (bool) override;
    void create_sub_panel (bool force) override;
    // The page area: 1500 wide; 625 high with the macro bar, 550 without, 760 when the synth
    // page shows sections, macros and mods together (not in the Perform, organiser or session
    // view).
    int get_editor_main_panel_w() const override { return 1500; }
    int get_editor_main_panel_h() const override;
    // The sequencer editor's and the common strip's areas (x, y, width, height).
    std::array<int, 4> get_seq_dims() const override;
    std::array<int, 4> get_common_seq_dims() const override;

    // ---- The selector bar (MainGUI_Selector.cpp)
    void create_selector (kel_gui::Selector_Base& bar, juce::Array<kel_gui::MyTextButton*>& first,
                          juce::Array<kel_gui::MyTextButton*>& second, juce::Array<kel_gui::MyTextButton*>& third,
                          bool clear) override;
    void create_custom_selector (kel_gui::Selector_Base& bar) override;
    void set_current_selector_state() override;
    void selector_pressed (juce::Button* button) override;
    bool long_press_clicked (juce::Component* component) override;
    // A control picked for an XY pad axis is the pads' to take: the window answers it as
    // handled and leaves every other pick to its target.
    bool control_selected (juce::Component*, MappingMode mode, int, int) override { return mode == MAPPING_XY; }
    void comboBoxChanged (juce::ComboBox* combo) override;
    // The window's command 0 rebuilds the bar and lays the window out; the others are the
    // generic window's.
    void handleCommandMessage (int command) override;
    // Enables the view buttons exactly in a synth view, without "show_full_synth", outside the
    // V-Macro and V-Mod pages.
    void refresh_view_buttons();
    bool is_global_xy_in_use() const { return use_global_xy; }

    kel_gui::MyTextButton synth1_button { "Synth 1" };
    kel_gui::MyTextButton synth2_button { "Synth 2" };
    kel_gui::MyTextButton session_button { "Session" };
    kel_gui::MyTextButton synth_button { "Synth" };
    kel_gui::MyTextButton macro_button { "Macro" };
    kel_gui::MyTextButton mod_button { "Mod" };
    // Replaces the view buttons on phones.
    kel_gui::MultiCombo submode_combo { "Submode" };
    // The setting "show_macro_bar"; the settings page keeps it up to date.
    bool show_macro_bar = true;

    float get_global_label_font_size() const override { return 14.0f; }
    float get_global_combo_font_size() const override { return kel_app::AppState::m_tablet ? 20.0f : 16.0f; }
    float get_global_toggle_font_size() const override { return -1.0f; }
    juce::Colour get_global_toggle_colour() const override { return juce::Colours::transparentBlack; }
    juce::Colour get_global_radio_colour() const override { return juce::Colours::transparentBlack; }

    // In the "Reruzov" operation mode a device chosen for the synth port counts as connected at
    // once (the hub's handshake success for port 0); "[None]" and other ports change nothing.
    void select_midi (int port, juce::String const& device) override;

    // The edited synth (0 or 1), -1 while the session is shown.
    int get_selected_synth() const { return selected_synth; }
    // Sets the edited part without any switch of view (the device layer loads a part with its
    // part selected for the load); also tells the controller, where the hub and the registry
    // read it.
    void set_selected_synth (int part);

    // A loaded or changed patch refreshes the whole dirty display (every section), then the
    // page of the selected synth shows the name; a rename goes to that page alone.
    void preset_changed (int bank, int index, juce::String const& name, bool) override;
    // What a store writes beside the values: the generic window's for a patch; for a session,
    // the patch-load mode, the programs and the patch images of the session the page edits
    // (Store To writes them into another session).
    void save (kel_app::Preset_Interface& patch) override;
    // The generic recheck; with sections, the session page's sections take their marks too (a
    // session Store takes them away).
    void update_dirty_state (Dirty_Refresh what) override;
    void preset_renamed (int bank, int index, juce::String const& name) override;

    Selector* get_selector() { return dynamic_cast<Selector*> (get_main_selector()); }
    StatusBar& get_status_bar_component() { return *status_bar; }

    // The patch slot last selected for a synth part (-1 when none). Synth -1 means the
    // selected synth; any synth other than 0 addresses synth 2.
    int get_selected_preset (int synth) const override;
    void set_selected_preset (int slot, int synth) override;

    // The sessions: "Init Session" in every slot until they are restored or edited.
    Presets& get_session_bank() { return *session_presets; }

private:
    int selected_index (int synth) const;
    void tell_controller (int part);
    // Construction steps.
    void build_sessions();
    void build_status_bar();
    void build_view_buttons();
    // Selector presses (MainGUI_Selector.cpp).
    bool press_reruzov_button (juce::Button* button, int generic_mode);
    void press_part (int synth, int generic_mode);
    void press_session();
    void part_confirmed (int synth, bool ok);
    void press_view (ViewMode mode, int generic_mode);
    void press_back();
    bool press_sub_panel_item (juce::Button* button);
    void open_colour_selector (int index);
    void toggle_global_xy();
    void bind_patches (int synth);
    void fetch_selected_patch();
    // The patch bar's guard (the question whether the edited patch may be left).
    void ask_can_change (std::function<void (bool)> answer);
    // The part button of the selected part on, without notification.
    void show_selected_part();

    // The synth view's pages; the window owns them (its synth row built them).
    SynthMain* synth_page_1 = nullptr;
    SynthMain* synth_page_2 = nullptr;
    Session* session_page = nullptr;
    PerfMixer* perf_mixer = nullptr;
    std::unique_ptr<StatusBar> status_bar;
    bool use_global_xy = false;
    std::array<int, 2> selected_preset { { -1, -1 } };
    ViewMode view_mode = ViewMode::synth;
    ViewMode prev_view_mode = ViewMode::synth;
    int selected_synth = part_synth1;
    int prev_selected_synth = part_synth1;
    bool colours_from_props = false;
    std::unique_ptr<Presets> session_presets;
};

} // namespace kel_kf::Reruzov
