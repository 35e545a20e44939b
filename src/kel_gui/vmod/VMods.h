#pragma once

#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"

namespace kel_midi { class MIDIProcessor; class Parameters; }

namespace kel_gui
{

class MainGUI_Base;

// The virtual modulator editor: one row per hub modulator with its name and its destination.
// Choosing sources, destinations and depths belongs to the full editor; this one shows them.
//
// Threads: the message thread only.
class VMods : public UIComponent_Base
{
public:
    static constexpr int num_mods = 8;

    // The two numbers and the ratio are kept for the full editor and not read yet.
    VMods (kel_app::AudioApp_Interface* app, kel_midi::Parameters& registry, int, int, float);
    ~VMods() override;

    // Keeps the window and hub and fills the rows from the hub's modulators.
    void init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub) override;
    // The row texts from the hub's modulators: "V-Mod n" and the destination's key.
    void refresh_rows();

    // Nothing on this page can change yet: false.
    bool is_component_dirty (bool) const override { return false; }

    // juce::Component: the rows in a column.
    void resized() override;

    kel_midi::Parameters& registry;
    juce::OwnedArray<MyLabel> rows;

private:
    JUCE_DECLARE_NON_COPYABLE (VMods)
};

} // namespace kel_gui
