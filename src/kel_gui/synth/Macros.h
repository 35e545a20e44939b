#pragma once

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/section/UIComponent_Section.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kel_gui
{

class Macros;

// One destination of a macro: a parameter section (destination choice, start, end, depth). This
// generic tab places a four-control tab in two rows (the destination above, the other three
// below) and leaves any other tab to the section's own layout; the device tabs fill in their
// looks.
//
// Threads: the message thread only.
class MacroTab : public UIComponent_Section
{
public:
    MacroTab (SynthMain_Interface* page, juce::String const& path_prefix, juce::String const& section_name, int index_of_section,
              Options const& section_options = {});
    ~MacroTab() override;

    // Records the view; the tab lays itself out again when it changed.
    virtual void show_single (bool single);

    void resized() override;

    bool single_view = false;
    int macro_index = -1;   // set by the macro that takes the tab
    int tab_index = -1;

    JUCE_DECLARE_NON_COPYABLE (MacroTab)
};

// One macro of the macro panel: a parameter section holding the macro's position control (its
// first control) and its destination tabs, one shown at a time. The destinations come in
// num_tabs tabs of num_dests destinations when num_tabs is 2 or more; otherwise each of the
// num_dests destinations is a tab of its own. This generic macro keeps the tabs, the chosen tab
// and the multi or single view and lays out the position control beside (single view) or below
// (multi view) the chosen tab; the device macros fill in their header buttons, chooser and
// colours.
//
// Threads: the message thread only.
class Macro : public UIComponent_Section
{
public:
    Macro (Macros& owner, int index, SynthMain_Interface* page, juce::String const& prefix, juce::String const& name,
           int index_of_section, Options const& section_options = {});
    ~Macro() override;

    // Takes the tab as a child (null: nothing); only the chosen tab is visible.
    MacroTab* add_tab (std::unique_ptr<MacroTab> tab);

    // The tabs the destinations are grouped in: num_tabs, or num_dests when num_tabs is 1.
    int get_tab_count() const;
    // The tab that holds destination dest; -1 when the macro has no such tab.
    int tab_of_dest (int dest) const;
    // Shows the tab holding destination dest and hides the others; false, and nothing changed,
    // when the macro has no such tab.
    bool show_dest (int dest);
    // Shows tab t alone; false, and nothing changed, when t is not one of the tabs.
    bool show_tab (int t);

    // The macro's part of the panel's view switch: the view is recorded, passed to each tab,
    // and the macro is laid out again.
    virtual void show_single (bool single);

    // The section's own refresh, then, unless the call came from a tab, each tab's.
    void update_dirty_state (bool check, bool from_tab) override;
    // Whether the macro or any of its tabs has a parameter away from its stored value.
    bool is_macro_dirty() const;

    void resized() override;

    Macros& owner;
    juce::OwnedArray<MacroTab> tabs;
    int index;
    int instance = -1;
    int selected_tab = 0;
    int num_dests = 4;   // destinations per tab group
    int num_tabs = 1;    // 1: a tab per destination
    bool single_view = false;

    static constexpr int control_box_h = 30;
    static constexpr int gap = 5;

private:
    void apply_tab_visibility();

    JUCE_DECLARE_NON_COPYABLE (Macro)
};

// The macro panel of a synth page: the macros of one synth part in a grid (multi view), or the
// selected macro alone filling the panel (single view). This generic panel keeps the macros the
// page hands it and lays them out; the device panel builds its eight macros with their tabs.
// The panel owns its macros; a macro owns its tabs.
//
// Threads: the message thread only.
class Macros : public UIComponent_Base
{
public:
    Macros (kel_app::AudioApp_Interface* app, int instance);
    ~Macros() override;

    // Takes the macro as a visible child (null, or a macro of another panel: nothing).
    Macro* add_macro (std::unique_ptr<Macro> macro);

    // Multi view: every macro in the grid. Single view: the selected macro alone over the
    // whole panel (a selected index outside the macros shows none).
    void show_single (bool single);

    // Whether any macro, or any tab of one, has a parameter away from its stored value.
    bool is_component_dirty (bool) const override;
    // The sections the dirty refresh visits: the macros (each refreshes its own tabs).
    std::vector<UIComponent_Section*> sections() const;

    // The grid in multi view, the selected macro over the panel in single view.
    void resized() override;

    juce::OwnedArray<Macro> macros;
    bool single_view = false;
    bool tabbed = true;
    int selected = 0;
    int instance;
    int columns = 4;
    int rows = 2;
    int margin = 5;   // right of and below every macro in the grid

    JUCE_DECLARE_NON_COPYABLE (Macros)
};

} // namespace kel_gui
