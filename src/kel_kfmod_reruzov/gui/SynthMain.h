#pragma once

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/synth/SynthMain_Base.h"
#include "kel_kfmod_reruzov/gui/MacroBar.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Macros.h"
#include "kel_kfmod_reruzov/gui/Reruzov_Mods.h"
#include "kel_kfmod_reruzov/gui/Sections_Synth.h"

#include <array>

namespace kel_kf::Reruzov
{

class MainGUI;
class MIDIProcessor;

// The editor page of one synth part: its thirteen sections, its patch name, category and genre,
// its macro and mod panels and the macro bar. Which of them show follows the view (synth,
// macro, mod, session), the form factor and the settings "show_full_synth" and
// "show_macro_mod"; the macro bar also "show_macro_bar".
//
// Threads: the message thread only.
class SynthMain : public kel_gui::SynthMain_Base, public juce::TextEditor::Listener
{
public:
    enum View : int { view_synth = 0, view_macro = 1, view_mod = 2, view_session = 3 };

    static constexpr juce::uint32 synth1_page_colour = 0xfff000f0;
    static constexpr juce::uint32 synth2_page_colour = 0xff00e000;

    SynthMain (MainGUI& window, int synth, juce::Colour colour);
    ~SynthMain() override;

    // Binds the page to synth part synth (0 or 1): patch name, category, genre and the
    // instance of the panels and the part's own sections.
    void set_synth (int synth);
    // The window's view of the page.
    void set_mode (int mode);
    void set_lfo_in_view (int lfo);
    void set_env_in_view (int env);
    void set_mobile_layout (int layout) override;
    int get_mobile_layout() override { return mobile_layout; }

    juce::Colour get_colour() const override;
    // The name and the 1-based slot number, unnotified.
    void preset_changed (int bank, int index, juce::String const& name, bool quiet) override;
    void preset_renamed (int bank, int index, juce::String const& name) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void ui_post_create() override;
    void lookAndFeelChanged() override;
    void update_envelope() override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override { textEditorFocusLost (editor); }

    // ---- Layout (SynthMain_Layout.cpp)
    void set_child_visibility() override;
    void resized() override;
    void perform_desktop_layout (juce::Rectangle<int> area) override;
    void perform_tablet_layout (juce::Rectangle<int> area) override;
    void perform_phone_layout (juce::Rectangle<int> area, int page) override;
    void perform_full_layout (juce::Rectangle<int> area);
    void set_macro_bounds (bool single) override;
    void set_mod_bounds (bool single) override;
    std::vector<std::pair<int, int>> get_size (int target) override;
    // The macro area (x, y, width, height): on tablets the whole macro view, or in the other
    // views the corner the macros take; elsewhere the window's main panel.
    std::array<int, 4> get_macro_dims() const;

    Macros* macros() const { return static_cast<Macros*> (macro_panel.get()); }
    Mods* mods() const { return static_cast<Mods*> (mod_panel.get()); }
    MainGUI& window() const { return reruzov_window; }
    bool macro_bar_shown() const;

    int synth_index;
    juce::Colour page_colour;
    int view_mode = view_synth;
    int mobile_layout = 0;
    int lfo_in_view = 0;
    int env_in_view = 0;
    Osc osc1, osc2;
    Env amp_env, filter_env, env3;
    LFO lfo1, lfo2;
    Filter filter;
    Dist dist;
    Chorus chorus;
    EQ eq;
    Mixer mixer;
    Voice voice;
    juce::Label value_label { "value" };
    kel_gui::MultiCombo category_combo { "Category" };
    kel_gui::MultiCombo genre_combo { "Genre" };
    juce::Label name_label;
    juce::Label format_label;
    juce::Label slot_label;
    juce::TextButton macro_mod_button { "Macro " };
    MacroBar macro_bar;

private:
    MIDIProcessor const* device_hub() const;
    bool full() const;
    bool show_macro_mod() const;
    bool overlay() const;
    void offer_panel_grids();
    void show_panels (bool grid_offered, bool single_macro_view, bool single_mod_view);
    void host_combos();
    void apply_pair_visibility (kel_gui::UIComponent_Section& first, kel_gui::UIComponent_Section& second, int in_view,
                                int layout_for_pair);
    std::vector<kel_gui::UIComponent_Section*> all_own_sections();

    MainGUI& reruzov_window;

    JUCE_DECLARE_NON_COPYABLE (SynthMain)
};

} // namespace kel_kf::Reruzov
