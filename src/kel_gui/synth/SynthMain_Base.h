#pragma once

#include "kel_app/Preset_Interface.h"
#include "kel_gui/panels/UIComponent_Paged.h"
#include "kel_gui/synth/Macros.h"
#include "kel_gui/synth/Mods.h"
#include "kel_gui/synth/SynthMain_Interface.h"
#include "kel_gui/widgets/Text_Field.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kel_gui
{

class MainGUI_Base;
class UIComponent_Section;

// The editor page of one synth part: a paged panel holding the part's parameter sections, an
// editable patch name, and two optional overlays, the macro panel and the modulation-slot
// panel, each either filling the page or showing one macro or slot. The device page derives
// from it: it builds the sections (its children, listed in `sections`), creates the panels and
// supplies the layouts (perform_*_layout, set_macro_bounds, set_mod_bounds). The window lists
// the page among its synth pages and reaches it through SynthMain_Interface.
//
// The four show operations alone change the overlay flags. Leaving a full overlay gives back
// the children it hid.
//
// Threads: the message thread only.
class SynthMain_Base : public UIComponent_Paged,
                       public SynthMain_Interface,
                       public juce::ComboBox::Listener,
                       public kel_app::Preset_Interface::Listener
{
public:
    // instance: the synth part the page shows, as the deriving page counts it.
    SynthMain_Base (MainGUI_Base& window, int instance, juce::String const& name = "SynthMain");
    ~SynthMain_Base() override;

    // ---- Paged panel
    // Any page change refreshes the child visibility.
    void set_page (int) override { set_child_visibility(); }

    // ---- The synth part and the application
    // -1 when single_check is set and the window has one synth instance, else the page's.
    int get_instance (bool single_check) override;
    // The synth instances of the window's options.
    int get_num_instances() override;
    kel_app::AudioApp_Interface* get_app() override;
    virtual kel_app::AudioApp_Interface const* get_app() const;
    // The colour-map entry at the page's instance; transparent black outside the map.
    juce::Colour get_colour() const override;
    bool is_visible() const override { return isVisible(); }
    bool is_full_screen() const override;
    void post_command_message (int command) override { postCommandMessage (command); }
    void set_enabled (bool on) override { setEnabled (on); }

    // ---- Dirty state
    // Whether a section of the page is dirty; deep: also a changed macro or mod panel.
    bool is_dirty (bool deep) const override;
    // The window shows the patch's dirty state (is_page_dirty follows the sections by itself).
    void refresh_dirty (bool notify) override;
    // The page's sections, then the macro panel's, then the mod panel's.
    std::vector<UIComponent_Section*> all_sections() const override;
    void clear_dirty (bool) override {}
    void update_dirty_against_preset (bool) override {}

    // ---- The patch: the name editor and the status bar label show the name, unnotified.
    void preset_changed (int bank, int index, juce::String const& name, bool) override;
    void preset_renamed (int bank, int index, juce::String const& name) override;

    // ---- Overlays
    void show_macros (bool on) override;
    void show_mods (bool on) override;
    // Index and tab outside the macro panel (a macro it lacks, a destination the macro lacks)
    // are refused: nothing changes.
    void show_single_macro (bool single, int index, int tab) override;
    // An index outside the mod panel's slots is refused: nothing changes. The second argument
    // is not read.
    void show_single_mod (bool single, int, int index) override;
    void set_child_visibility() override;

    // ---- Layout
    void paint (juce::Graphics& g) override;
    // Nothing at zero size; places the panels, then, with "new_synthmain_resize" on, lays the
    // page out for the form factor.
    void resized() override;
    void parentSizeChanged() override { resized(); }
    void setup_flex (bool) override { resized(); }
    // Every section marked as an envelope section lays itself out again.
    void update_envelope() override;

    // ---- What the deriving page supplies; nothing here.
    void handleCommandMessage (int) override {}
    void selected() override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void custom_button_pressed (int, bool) override { set_child_visibility(); }
    void custom_button_pressed (juce::String const&, int, bool) override {}
    void update_dynamic_content() override {}
    void mod_depth_changed (int, int) override {}
    bool long_press_clicked (juce::Component*) override { return false; }
    void long_press_released (juce::Component*) override {}
    bool option_button_clicked (juce::Component*, juce::String const&) override { return false; }
    virtual void perform_desktop_layout (juce::Rectangle<int>) {}
    virtual void perform_tablet_layout (juce::Rectangle<int>) {}
    virtual void perform_phone_layout (juce::Rectangle<int>, int) {}
    virtual void set_macro_bounds (bool) {}
    virtual void set_mod_bounds (bool) {}

    bool is_macros_full() const { return macros_full; }
    bool is_mods_full() const { return mods_full; }
    bool is_single_macro() const { return single_macro; }
    bool is_single_mod() const { return single_mod; }
    // Whether one of the page's own sections shows itself changed, asked anew.
    bool is_page_dirty() const;

    MainGUI_Base& main_window;
    int instance;
    Text_Field patch_name { "PatchName" };
    std::vector<UIComponent_Section*> sections;          // not owned: the page's children
    std::vector<UIComponent_Section*> envelope_sections; // not owned: those update_envelope re-lays
    std::unique_ptr<Macros> macro_panel;
    std::unique_ptr<Mods> mod_panel;
    bool both_singles = false;   // single macro and single mod at once; no page sets it

protected:
    bool macros_full = false;
    bool mods_full = false;
    bool single_macro = false;
    bool single_mod = false;

private:
    bool layout_switch_on() const;
    bool macro_request_valid (int index, int tab) const;
    // The panel of a slot shown alone (null: none) comes in front of the page's other children.
    static void bring_single_to_front (juce::Component* panel);
    // Hides every child but the two panels, remembering those it hid.
    void hide_children_for_overlay();
    void restore_children();

    std::vector<juce::Component::SafePointer<juce::Component>> hidden_by_overlay;

    JUCE_DECLARE_NON_COPYABLE (SynthMain_Base)
};

} // namespace kel_gui
