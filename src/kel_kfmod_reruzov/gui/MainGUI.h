#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_kfmod_reruzov/Presets.h"

#include <array>
#include <memory>

namespace kel_kf::Reruzov
{

class SynthMain;
class Session;

// The selector bar of the Reruzov window; it also keeps which view of the synth pages is
// shown. Message thread only.
class Selector : public kel_gui::Selector_Base
{
public:
    static constexpr int view_macro = 1;
    static constexpr int view_mod = 2;
    static constexpr juce::uint32 background = 0xff181818;

    Selector() : kel_gui::Selector_Base (juce::Colour (background)) {}

    int get_view_mode() const { return m_view_mode; }
    void set_view_mode (int mode) { m_view_mode = mode; }

private:
    int m_view_mode = 0;
};

// The window's patch bar as the status bar holds it: in its compact form whenever the status bar
// shows it (sub-panel closed, or a sub-panel content that leaves the patches to the status bar).
class Status_Patch_Bar : public kel_gui::StatusBar::Patch_Bar
{
public:
    explicit Status_Patch_Bar (kel_gui::Presets_UI& bar) : m_bar (bar) {}

    juce::Component& get_component() override { return m_bar; }
    bool is_expanded() const override { return m_bar.is_expanded(); }

    void set_minimal (bool shown, bool minimal) override
    {
        if (shown)
            m_bar.set_minimal (minimal, true);
    }

private:
    kel_gui::Presets_UI& m_bar;
};

// The Reruzov's main window. Message thread only.
class MainGUI : public kel_gui::MainGUI_Base
{
public:
    // The part the window shows: synth 1 or 2, the session view, or (5) the drum parts.
    static constexpr int part_synth1 = 0;
    static constexpr int part_synth2 = 1;
    static constexpr int part_session = -1;
    static constexpr int part_drums = 5;

    // Width of the compact patch bar at the start of the status bar.
    static constexpr int status_patch_bar_w = 350;

    // The device keeps 32 sessions; the window's session bank has one slot for each.
    static constexpr int num_sessions = 32;

    explicit MainGUI (kel_app::AudioApp_Interface* app);
    ~MainGUI() override;

    // What the Reruzov window builds: keyboard and drum pads, "All", the MIDI monitor, two
    // keyboard channels and four drum pads.
    static Options reruzov_options();
    static kel_gui::Setup::Options setup_options (kel_app::AudioApp_Interface* app);

    // The page area holds the synth page of the part in view (the session page in the session
    // view).
    void main_gui_resized (juce::Rectangle<int> const& area) override;

    // ---- Pages (MainGUI_Pages.cpp)
    // Builds both synth pages and takes the setting "show_macro_bar" (default true).
    std::vector<int> create_synth_main (bool) override;
    // Synth -1: the part in view (synth 2's page while the session is shown); any other
    // synth than 0: synth 2's page; 0: synth 1's page, or synth 2's when there is none.
    kel_gui::SynthMain_Interface* get_synth_main (int synth) override;
    kel_gui::SynthMain_Interface const* get_synth_main (int synth) const override;
    SynthMain* get_synth_page (int synth) const { return synth == 0 ? synth_page_1.get() : synth_page_2.get(); }
    Session* get_session_page() const { return session_page.get(); }
    // Shows the view (0 synth, 1 macro, 2 mod, 3 session) of synth part synth (-1: the part
    // in view; ignored in the session view).
    void set_mode (int mode, int synth);
    void set_child_visibility() override;
    // The page area: 1500 wide; 625 high with the macro bar, 550 without, 760 when the synth
    // page shows sections, macros and mods together (not in the session view).
    int get_editor_main_panel_w() const override { return 1500; }
    int get_editor_main_panel_h() const override;
    // The patch of a synth part arrived: each of its macros is named after its destinations.
    void name_macros (int synth);

    // ---- The part and view buttons
    void create_selector (kel_gui::Selector_Base& bar, juce::Array<kel_gui::MyTextButton*>& first,
                          juce::Array<kel_gui::MyTextButton*>& second, juce::Array<kel_gui::MyTextButton*>& third,
                          bool clear) override;
    void create_custom_selector (kel_gui::Selector_Base& bar) override;
    void selector_pressed (juce::Button* button) override;

    kel_gui::MyTextButton synth1_button { "Synth 1" };
    kel_gui::MyTextButton synth2_button { "Synth 2" };
    kel_gui::MyTextButton session_button { "Session" };
    kel_gui::MyTextButton synth_button { "Synth" };
    kel_gui::MyTextButton macro_button { "Macro" };
    kel_gui::MyTextButton mod_button { "Mod" };
    // The setting "show_macro_bar"; the settings page keeps it up to date.
    bool show_macro_bar = true;

    // Until the device pages set their own look, sections keep their own caption, combo and
    // toggle sizes and colours.
    float get_global_label_font_size() const override { return -1.0f; }
    float get_global_combo_font_size() const override { return -1.0f; }
    float get_global_toggle_font_size() const override { return -1.0f; }
    juce::Colour get_global_toggle_colour() const override { return juce::Colours::transparentBlack; }
    juce::Colour get_global_radio_colour() const override { return juce::Colours::transparentBlack; }

    // In the "Reruzov" operation mode a device chosen for the synth port counts as connected at
    // once (the hub's handshake success for port 0); "[None]" and other ports change nothing.
    void select_midi (int port, juce::String const& device) override;

    int get_current_synth() const { return m_current_synth; }
    // Also tells the controller, where the hub and the registry read it.
    void set_current_synth (int part);

    // A loaded or changed patch refreshes the whole dirty display (every section), then the
    // page of the part in view shows the name; a rename goes to that page alone.
    void preset_changed (int bank, int index, juce::String const& name, bool) override;
    void preset_renamed (int bank, int index, juce::String const& name) override;

    Selector* get_selector() { return static_cast<Selector*> (get_main_selector()); }
    kel_gui::StatusBar& get_status_bar_component() { return *m_status_bar; }

    // The patch slot last selected for a synth part (-1 when none). Synth -1 means the part in
    // view; any synth other than 0 addresses synth 2.
    int get_selected_preset (int synth) const override;
    void set_selected_preset (int slot, int synth) override;

    // The sessions: "Init Session" in every slot until they are restored or edited.
    Presets& get_session_bank() { return *m_session_presets; }

private:
    int selected_index (int synth) const;
    void tell_controller (int part);

    bool press_part_or_view (juce::Button* button);
    void show_part_and_view (int mode);
    void show_pages();

    int m_current_synth = part_synth1;
    std::unique_ptr<SynthMain> synth_page_1, synth_page_2;
    std::unique_ptr<Session> session_page;
    Status_Patch_Bar m_status_patch_bar;
    std::unique_ptr<kel_gui::StatusBar> m_status_bar;
    std::array<int, 2> m_selected_preset { { -1, -1 } };
    std::unique_ptr<Presets> m_session_presets;
};

} // namespace kel_kf::Reruzov
