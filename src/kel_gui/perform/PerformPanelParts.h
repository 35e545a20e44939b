#pragma once

#include "kel_app/Mapping_Interface.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_midi { class Preset; }

namespace kel_gui
{

class MainGUI_Base;
class UIComponent_Base;

// What the randomise and morph panels share: sliders with their value box on the left, and the
// grid lists of the bank's patch names that drop down over the main window.
//
// Threads: the message thread only.
namespace perform_panel
{
    struct Slider_Setup
    {
        juce::String tooltip;
        double low = 0.0, high = 100.0, value = 0.0;
        bool bipolar = false;       // drawn from the centre; a double or an Alt click returns to 0
        bool value_box = true;      // an editable box on the left, 30 by 20
    };

    void set_up_slider (MySlider& slider, Slider_Setup const& setup);
    // The grid of a list drops down over the window's content, or over the panel without a
    // window; it goes to the front of its host.
    void attach_popup (MultiCombo& combo, juce::Component& panel, MainGUI_Base* window);
    // Both lists get the names in 8 columns (4 for names on touch layouts) and as many rows as
    // they need up to 12 (at least one), in cells as wide as the widest name; the first selects
    // the first name, the second the second (the first when there is only one), without notice.
    // Without names both are emptied.
    void fill_patch_lists (MultiCombo& first, MultiCombo& second, juce::StringArray const& names);
    // Whether a picked patch's image is rendered from its values first.
    enum class Image { as_is, rendered };
    // The patch of the bank bound to the window's patch bar at the list's selection (read from
    // its file on first use). Null without a selection, a window or a bank, or when the bank
    // has no such slot (a stale list).
    kel_midi::Preset* picked_patch (MultiCombo const& combo, MainGUI_Base* window, Image image);
    // Puts the registry into the picking of the exclusion mode (randomise or morph) or out of
    // it, sets the application state's flag and colours the section headers by the mode's mask
    // (or gives them their colours back); going off saves the mode's exclusions and both
    // section masks.
    void switch_exclusion (UIComponent_Base& panel, MainGUI_Base* window, kel_app::Mapping_Interface::MappingMode mode, bool on);
    // White text on the dark panel.
    void set_up_toggle (juce::ToggleButton& toggle, juce::String const& text, juce::String const& tooltip);
}

} // namespace kel_gui
