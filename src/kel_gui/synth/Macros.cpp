/*
 * Arranges a synth part's macros and their destination tabs in two views. The panel owns the
 * macros and each macro owns its tabs; show_single carries a change of view down from panel to
 * macro to tab, and each level then lays itself out. In single view the panel shows the macro at
 * its selected index, and in either view a macro shows the tab at its own selected index. Dirty
 * checks go the same way down, from the panel through the macros to their tabs.
 */
#include "kel_gui/synth/Macros.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/synth/Panel_Grid.h"

namespace kel_gui
{

//==============================================================================================
// MacroTab

MacroTab::MacroTab (SynthMain_Interface* page, juce::String const& path_prefix, juce::String const& section_name, int index_of_section,
                    Options const& section_options)
    : UIComponent_Section (page, path_prefix, section_name, index_of_section, section_options)
{
    // The tab shares its macro's section number: its menu (Init, Reset, randomise) acts on its
    // own destination's keys alone.
    key_filter = get_prefix() + "/";
}

MacroTab::~MacroTab() = default;

void MacroTab::show_single (bool single)
{
    // An unchanged view needs no new layout. The flag is set before resized runs, so an override
    // can already read the new view.
    if (single == single_view)
        return;

    single_view = single;
    resized();
}

void MacroTab::resized()
{
    // Destination choice above; start, end and depth below, twice as high.
    if (num_controls() == 4)
        simple_layout (juce::FlexBox::Direction::row, { { 1.0f }, { 1.0f, 1.0f, 1.0f } }, { 1.0f, 2.0f }, {}, {}, {});
    else
        UIComponent_Section::resized();
}

//==============================================================================================
// Macro

Macro::Macro (Macros& panel, int macro_index, SynthMain_Interface* page, juce::String const& path_prefix,
              juce::String const& section_name, int index_of_section, Options const& section_options)
    : UIComponent_Section (page, path_prefix, section_name, index_of_section, section_options), owner (panel), index (macro_index),
      instance (panel.instance)
{
    // The macro's menu and presets act on its position and its destinations: the keys under its
    // path, never another value the registry files under the same section number (the last
    // macro's number also holds the patch's name, category and genre).
    key_filter = get_prefix() + "/";
}

Macro::~Macro()
{
    // Deletes the tabs while the macro they are children of is still whole.
    tabs.clear();
}

MacroTab* Macro::add_tab (std::unique_ptr<MacroTab> tab)
{
    if (tab == nullptr)
        return nullptr;

    tab->macro_index = index;
    // Read before the add, so it equals the position the tab is about to get. The array takes
    // ownership; the returned pointer is only borrowed.
    tab->tab_index = tabs.size();
    auto* added = tabs.add (tab.release());
    addChildComponent (added);
    apply_tab_visibility();
    return added;
}

int Macro::get_tab_count() const
{
    // With num_dests 4, one tab group means 4 tabs, while num_tabs 2 means 2 tabs of 4
    // destinations each.
    return num_tabs == 1 ? num_dests : num_tabs;
}

int Macro::tab_of_dest (int dest) const
{
    // Must come before the division, which rounds towards zero: -1 / 4 is 0 and would name the
    // first tab.
    if (dest < 0)
        return -1;

    // Grouped destinations: num_dests of them share a tab.
    auto const t = num_tabs >= 2 ? (num_dests > 0 ? dest / num_dests : -1) : dest;
    // Checked against the tabs actually added. With 2 tabs of 4, destination 5 is in tab 1 and
    // destination 8 would be in tab 2, so it gives -1.
    return juce::isPositiveAndBelow (t, tabs.size()) ? t : -1;
}

bool Macro::show_dest (int dest)
{
    // A -1 from tab_of_dest is refused by show_tab, which leaves the selection alone.
    return show_tab (tab_of_dest (dest));
}

bool Macro::show_tab (int t)
{
    if (! juce::isPositiveAndBelow (t, tabs.size()))
        return false;

    selected_tab = t;
    apply_tab_visibility();
    return true;
}

void Macro::apply_tab_visibility()
{
    // A selected_tab outside the array hides all the tabs.
    for (int i = 0; i < tabs.size(); ++i)
        tabs[i]->setVisible (i == selected_tab);
}

void Macro::show_single (bool single)
{
    single_view = single;

    for (auto* tab : tabs)
        tab->show_single (single);

    // The position control stands beside the tab in single view and lies below it in multi.
    if (auto* pos = dynamic_cast<LabelSlider*> (num_controls() > 0 ? get_control (0) : nullptr))
        pos->slider.setSliderStyle (single ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);

    resized();
}

void Macro::update_dirty_state (bool check, bool from_tab)
{
    UIComponent_Section::update_dirty_state (check, false);

    if (! from_tab)
        for (auto* tab : tabs)
            tab->update_dirty_state (check, false);
}

bool Macro::is_macro_dirty() const
{
    // The macro's own parameters come first, and the search ends at the first difference found.
    if (is_dirty (true))
        return true;

    for (auto* tab : tabs)
        if (tab->is_dirty (true))
            return true;

    return false;
}

void Macro::resized()
{
    // Each removeFrom call below cuts its strip off content, so the tab area must be worked out
    // after the position control's box.
    auto content = draw_label();
    auto* pos = num_controls() > 0 ? get_control (0) : nullptr;
    juce::Rectangle<int> box;

    if (single_view)
        box = content.removeFromLeft (content.getWidth() / 9).reduced (gap, 0).withTrimmedBottom (gap);
    else
        box = content.removeFromBottom (juce::jmin (control_box_h, content.getHeight() / 2));

    if (pos != nullptr)
        pos->setBounds (box);

    auto const tab_area = content.reduced (gap, 0).withTrimmedBottom (gap);

    // Hidden tabs get the same bounds, so choosing another tab needs only a change of visibility.
    for (auto* tab : tabs)
        tab->setBounds (tab_area);

    // A new size keeps the chosen tab on show.
    apply_tab_visibility();
}

//==============================================================================================
// Macros

Macros::Macros (kel_app::AudioApp_Interface* application, int panel_instance)
    : UIComponent_Base (application, "Macros"), instance (panel_instance)
{
}

Macros::~Macros()
{
    // Last first, as they were built.
    while (! macros.isEmpty())
        macros.removeLast();
}

Macro* Macros::add_macro (std::unique_ptr<Macro> macro)
{
    // A macro refers to its owner for life, so one built for another panel cannot be adopted. A
    // refused macro is destroyed with the argument.
    if (macro == nullptr || &macro->owner != this)
        return nullptr;

    auto* added = macros.add (macro.release());
    // Bounds are not set here, and the macro is made visible in either view; the next resized or
    // show_single puts both right.
    addAndMakeVisible (added);
    return added;
}

void Macros::show_single (bool single)
{
    single_view = single;

    if (single)
    {
        for (int i = 0; i < macros.size(); ++i)
            macros[i]->setVisible (i == selected);

        // The array gives null for an index out of range. Only the selected macro is switched to
        // single view, so after a change of selected this method has to be called again; resized
        // alone moves the macro but does not switch its view.
        if (auto* shown = macros[selected])
        {
            shown->show_single (true);
            shown->setBounds (getLocalBounds());
        }

        return;
    }

    // Goes through all the macros, since several may have been switched to single view one after
    // another.
    for (auto* macro : macros)
    {
        macro->show_single (false);
        macro->setVisible (true);
    }

    // Runs last, because it hides again the macros whose grid cell is empty.
    resized();
}

bool Macros::is_component_dirty (bool) const
{
    for (auto* macro : macros)
        if (macro->is_macro_dirty())
            return true;

    return false;
}

std::vector<UIComponent_Section*> Macros::sections() const
{
    // The pointers are borrowed and hold only as long as the panel keeps its macros.
    return { macros.begin(), macros.end() };
}

void Macros::resized()
{
    if (single_view)
    {
        for (int i = 0; i < macros.size(); ++i)
            macros[i]->setVisible (i == selected);

        if (auto* shown = macros[selected])
            shown->setBounds (getLocalBounds());

        return;
    }

    for (int i = 0; i < macros.size(); ++i)
    {
        // Macro i takes cell i, so the order of add_macro calls decides the places.
        auto const cell = grid_cell (getLocalBounds(), columns, rows, margin, Grid_Margin::trailing, i);
        macros[i]->setVisible (! cell.isEmpty());
        macros[i]->setBounds (cell);
    }
}

} // namespace kel_gui
