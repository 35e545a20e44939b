#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/perform/PerformanceView_Metrics.h"
#include "kel_gui/widgets/TouchSelectButton.h"

#include <functional>

namespace kel_midi { class MIDIProcessor; }

namespace kel_gui
{

class MainGUI_Base;
class XYPanel;
class PerformanceMixer;

// The performance page: one screen for playing a patch. It lays out, in the window's main area,
// one knob row ("Macro", "Mod", "V-Macro" or "V-Mod"), the window's control bank and its XY panel,
// or the mixer alone, as the page's layout asks, with the page's morph panel at the left when it
// is switched on. The bank, the XY panel, the mixer, the morph panel and the keyed knob rows are
// children of the window; the page only places them and decides which are shown. Every knob
// row is bound to its parameters' controls: the V-Macro row to "/vm" + n + "/pos", the V-Mod
// row to "/vmod" + a..h + "/depth".
//
// The page adds its items to the window's selector bar: "Mixer", "All" (layout), "Sliders" (knob
// row), "Morph" (the morph panel: the bank moves between two of its value banks), "Range" (each
// mapped bank slot and pad axis shows its window to edit), "Banks" (the bank's bank bar),
// "Select" (pick which slots the bank and rows show), "XY Global" (the pads' global
// assignments), "Snap" (snapshot of every control shown, restored when it goes off) and "Auto"
// (controls spring back on release; Shift-click takes the current values as home). Snap and
// Auto are never on together.
//
// Touch layouts: "Select" holds select mode while the finger is down, a long press on "Auto"
// takes the home values, and "XY Patch" lists the patch bank's first 64 slots: a choice gives
// the pads that patch's assignments.
//
// Threads: the message thread only.
class PerformanceView : public UIComponent_Base,
                        public Morph_Callback,
                        public SelectionComponent::Listener,
                        public Selector_Base::Listener
{
public:
    static constexpr int num_vmacro_knobs = 8;
    // The application option value that reads 1 while "Select" is held.
    static constexpr char const* select_option = "selector_select";

    enum class Layout { all = 0, slider = 1, xy = 2, mixer = 3 };
    enum class KnobRow { macro = 0, mod = 1, vmacro = 2, vmod = 3 };

    // The panels are not owned. A knob row whose key list is empty (or whose flag is off) is
    // not made. The colour indexes count into the application's colour list (past its end:
    // white).
    PerformanceView (kel_app::AudioApp_Interface* app, int row_height, XYPanel* xy_panel, PerformControls* controls,
                     PerformanceMixer* mixer, juce::StringArray const& macro_keys, juce::StringArray const& mod_keys,
                     bool has_vmacro_row, int vmacro_colour, bool has_vmod_row, int vmod_colour);
    ~PerformanceView() override;

    // Makes the knob rows and the morph panel (hidden children of the window) and shows the
    // virtual macros' names.
    void init (Toolkit_Window* window, kel_midi::MIDIProcessor* hub) override;

    // Copies the hub's eight virtual macro names onto the V-Macro row; an unnamed macro shows
    // its default name (no hub or no row: nothing changes).
    virtual void set_vmacro_names();
    // "V-Macro " and the macro's number.
    static juce::String default_name (int index) { return "V-Macro " + juce::String (index + 1); }

    // Selector_Base::Listener: the page's own column of the bar.
    void create_selector (Selector_Base& bar, juce::Array<MyTextButton*>& first, juce::Array<MyTextButton*>& second,
                          juce::Array<MyTextButton*>& third, bool) override;
    void selector_pressed (juce::Button* button) override;

    // The most height the page gives its row of knobs.
    virtual int get_perf_controls_height() const { return PerformanceView_Metrics::controls_h; }
    // The band left free at the top of the page (and the mixer strips' caption height).
    int get_row_height() const { return row_height; }
    void set_layout (Layout layout);
    void set_knob_row (KnobRow row);
    Layout get_layout() const { return layout; }
    KnobRow get_knob_row() const { return knob_row; }
    // The rows that exist, in the order Macro, Mod, V-Macro, V-Mod.
    juce::StringArray const& get_row_names() const { return row_names; }
    PerformControls* row (KnobRow r);

    // On: every control shown remembers its value. Off: each gets back what it remembered and
    // sends it; with nothing remembered nothing moves.
    virtual void snapshot_mode (bool on);
    // Controls return to their home value on release.
    virtual void reset_mode (bool on);
    // The current values become the home values.
    virtual void set_reset_vals();

    // Morph_Callback: the panel named "Perform" moves the bank between the value banks picked
    // in its two lists; other names are not the page's.
    bool morph (juce::String const& name, int position, int noise) override;
    // Morph_Callback: the bank's exclusion buttons.
    void show_exclude (bool on) override;
    void show_morph (bool on);
    // Each mapped, shown bank slot and each mapped pad axis shows its window's slider; off asks
    // the application to save the edited windows.
    void show_ranges (bool on);

    // Touch_Base::Listener: a long press on "Auto" takes the home values.
    bool long_press_clicked (juce::Component* component) override;
    // SelectionComponent::Listener: a choice in the "XY Patch" list (index -1: none).
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }

    // Decides what is shown (show_xy, show_controls, show_mixer, the row) and applies it.
    void set_child_visibility() override;

    // juce::Component: the rows, the bank, the XY panel or the mixer in the page's area.
    void resized() override;
    // The page lies over the window's panels it places: it draws nothing of its own.
    void paint (juce::Graphics&) override {}

    bool active = false;          // the page is the window's current view
    bool show_xy = true;          // the XY panel is shown while the page is active
    bool show_controls = true;    // the control bank is shown while the page is active
    bool show_mixer = false;

    XYPanel* xy_panel;                      // not owned
    PerformControls* perform_controls;      // not owned
    PerformanceMixer* mixer;                // not owned

    MyTextButton mixer_button { "Mixer" }, all_button { "All" }, sliders_button { "Sliders" }, morph_button { "Morph" },
        range_button { "Range" }, banks_button { "Banks" }, select_button { "Select" }, xy_global_button { "XY Global" }, snap_button { "Snap" }, auto_button { "Auto" };
    MorphControls m_morph;   // the page's morph panel, a child of the window
    static constexpr int num_xy_patches = 64;
    std::unique_ptr<TouchSelectButton> xy_patch;   // "XY Patch": tablets and phones only

protected:
    int const row_height;
    PerformControls macro_row, mod_row, vmacro_row, vmod_row;

private:
    bool row_exists (KnobRow r) const;
    juce::Rectangle<int> top_band_removed() const;
    void place_knob_row (juce::Rectangle<int> area);
    void prepare_bank_and_xy();
    void changed_layout();
    void make_xy_patch_button();
    void select_pressed (bool on);
    // A row of eight knobs on the virtual macros or modulators, in one colour.
    struct V_Row
    {
        bool bipolar;
        int colour;
        std::function<juce::String (int)> key, label;
    };
    void init_v_row (PerformControls& knobs, V_Row const& v, MainGUI_Base* window, kel_midi::MIDIProcessor* hub);
    void set_up_morph_panel (MainGUI_Base* window);
    juce::Rectangle<int> place_morph_panel (juce::Rectangle<int> area);
    // The rows that exist, in the order Macro, Mod, V-Macro, V-Mod.
    juce::Array<PerformControls*> knob_rows();

    juce::StringArray macro_keys, mod_keys;
    bool has_vmacro, has_vmod;
    int vmacro_colour, vmod_colour;
    bool m_show_morph = false;
    Layout layout = Layout::all;
    Layout saved_layout = Layout::all;
    KnobRow knob_row = KnobRow::macro;
    juce::StringArray row_names;

    JUCE_DECLARE_NON_COPYABLE (PerformanceView)
};

// The page of the "Perform" item, with the switch "has_perf": the window's
// create_performance_view (which a device window overrides) makes it. The window binds it (init)
// once every late page is built: its knob rows go on the window over it and share the positions
// of the V-Macro page's macros. None without the switch or when the window makes none.
std::unique_ptr<juce::Component> build_perform_page (Toolkit_Window& window);

} // namespace kel_gui
