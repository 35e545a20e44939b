/*
 * Lays out a set of slots either as a grid or with one slot filling the panel. add_slot fills the
 * array, show_single switches the view, and resized repeats the same placement at each new size,
 * so both read the shared single_view and selected. Nothing here writes selected: the caller sets
 * it, then calls show_single to have the new choice shown.
 */
#include "kel_gui/synth/Mods.h"
#include "kel_gui/synth/Panel_Grid.h"
#include "kel_gui/synth/SynthMain_Interface.h"

namespace kel_gui
{

//==============================================================================================
// Mod

Mod::Mod (Mods& panel, int slot_index, SynthMain_Interface* page_of_slot, juce::String const& path_prefix,
          juce::String const& section_name, int index_of_section, Options const& section_options)
    : UIComponent_Section (page_of_slot, path_prefix, section_name, index_of_section, section_options), owner (panel), index (slot_index)
{
}

Mod::~Mod() = default;

void Mod::show_single (bool single)
{
    single_view = single;
    resized();
}

//==============================================================================================
// Mods

Mods::Mods (SynthMain_Interface& synth_page) : UIComponent_Base (synth_page.get_app(), "Mods"), page (synth_page)
{
    set_synth_instance (synth_page.get_instance (false), true);
}

Mods::~Mods()
{
    // Last first, as they were built.
    while (! slots.isEmpty())
        slots.removeLast();
}

Mod* Mods::add_slot (std::unique_ptr<Mod> slot)
{
    // A refused slot still belongs to the unique_ptr and is destroyed on return.
    if (slot == nullptr || &slot->owner != this)
        return nullptr;

    auto* added = slots.add (slot.release());
    addAndMakeVisible (added);
    return added;
}

void Mods::show_single (bool single)
{
    single_view = single;

    if (single)
    {
        for (int i = 0; i < slots.size(); ++i)
            slots[i]->setVisible (i == selected);

        // Indexing the array outside its range gives null, so a bad selected leaves every slot
        // hidden.
        if (auto* shown = slots[selected])
        {
            shown->setBounds (getLocalBounds());
            shown->show_single (true);
        }

        return;
    }

    for (auto* slot : slots)
    {
        slot->setVisible (true);
        slot->show_single (false);
    }

    // Slots that single view hid or stretched get their grid cells back here.
    resized();
}

bool Mods::is_component_dirty (bool) const
{
    for (auto* slot : slots)
        if (slot->is_dirty (true))
            return true;

    return false;
}

std::vector<UIComponent_Section*> Mods::sections() const
{
    return { slots.begin(), slots.end() };
}

void Mods::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void Mods::resized()
{
    if (single_view)
    {
        for (int i = 0; i < slots.size(); ++i)
            slots[i]->setVisible (i == selected);

        if (auto* shown = slots[selected])
            shown->setBounds (getLocalBounds());

        return;
    }

    for (int i = 0; i < slots.size(); ++i)
    {
        // The margin is added before dividing: a panel 1000 wide has columns of 1005 / 5 = 201, so
        // cell 0 spans 0 to 196 and cell 1 starts at 201. In a 5 x 4 grid slot 20 gets an empty
        // cell and is hidden.
        auto const cell = grid_cell (getLocalBounds(), columns, rows, margin, Grid_Margin::between, i);
        slots[i]->setVisible (! cell.isEmpty());
        slots[i]->setBounds (cell);
    }
}

} // namespace kel_gui
