#pragma once

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/section/UIComponent_Section.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kel_gui
{

class Mods;

// One slot of the modulation matrix: a parameter section (sources, depth, destination). This
// generic slot records the multi or single view and keeps the section's own layout; the device
// slots fill in their layout, chooser and activity test.
//
// Threads: the message thread only.
class Mod : public UIComponent_Section
{
public:
    Mod (Mods& owner, int index, SynthMain_Interface* page, juce::String const& prefix, juce::String const& name,
         int index_of_section, Options const& section_options = {});
    ~Mod() override;

    // The slot's part of the panel's view switch: records the view and lays the slot out again.
    virtual void show_single (bool single);

    Mods& owner;
    int index;
    bool single_view = false;

    JUCE_DECLARE_NON_COPYABLE (Mod)
};

// The modulation-slot panel of a synth page: the slots of one synth part in a grid (multi view)
// or the selected slot alone filling the panel (single view), on black. This generic panel keeps
// the slots the page hands it and lays them out; the device panel builds its twenty slots. The
// panel owns its slots.
//
// Threads: the message thread only.
class Mods : public UIComponent_Base
{
public:
    explicit Mods (SynthMain_Interface& page);
    ~Mods() override;

    // Takes the slot as a visible child (null, or a slot of another panel: nothing).
    Mod* add_slot (std::unique_ptr<Mod> slot);

    // Multi view: every slot in the grid. Single view: the selected slot alone over the whole
    // panel (a selected index outside the slots shows none).
    virtual void show_single (bool single);

    // Whether any slot has a parameter away from its stored value.
    bool is_component_dirty (bool) const override;
    // The sections the dirty refresh visits: the slots.
    std::vector<UIComponent_Section*> sections() const;

    void paint (juce::Graphics& g) override;
    // The grid in multi view, the selected slot over the panel in single view.
    void resized() override;

    SynthMain_Interface& page;
    juce::OwnedArray<Mod> slots;
    bool single_view = false;
    int selected = 0;
    int columns = 5;
    int rows = 4;
    int margin = 5;   // between neighbouring slots

    JUCE_DECLARE_NON_COPYABLE (Mods)
};

} // namespace kel_gui
