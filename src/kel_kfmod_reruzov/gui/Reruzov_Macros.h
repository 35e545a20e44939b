#pragma once

#include "kel_gui/synth/Macros.h"

#include <memory>

namespace kel_gui { class Value_Attachment; }

namespace kel_kf::Reruzov
{

class Macros;

// One destination of a Reruzov macro: destination, start, end and depth. Destination 0
// (none) disables the other three and darkens the tab; a change refreshes the mapping marks of
// the old and the new target and the macro's tab buttons. Destination changes are delivered on
// the message thread.
//
// Threads: the message thread only.
class MacroTab : public kel_gui::MacroTab
{
public:
    MacroTab (kel_gui::SynthMain_Interface* page, int instance, int macro_index, int tab_index);
    ~MacroTab() override;

    // A target is chosen: the "/dest" parameter is set and not 0.
    bool is_mapped() const;
    float get_darken() const { return darken; }

    void paintOverChildren (juce::Graphics& g) override;
    // Tabbed: the destination above start, end and depth. Combined: destination and depth,
    // then start and end.
    void resized() override;
    // The captions and slider looks of the tabbed or the combined panel.
    void set_display_type (bool tabbed);

    static constexpr float unmapped_darken = 0.5f;

private:
    // The destination is now value: the other three follow it, and the marks of the old and the
    // new target and the macro's tab buttons are refreshed.
    void dest_chosen (int value);

    int displayed_tabbed = -1;   // the look last applied: 1 tabbed, 0 combined
    kel_midi::Parameter* dest_param = nullptr;
    int last_dest = 0;
    float darken = 0.0f;
    std::unique_ptr<kel_gui::Value_Attachment> dest_attachment;   // last: it goes before what it reaches

    JUCE_DECLARE_NON_COPYABLE (MacroTab)
};

// One macro: its position and its four destinations as tabs "A" to "D" (or stacked when the
// panel is not tabbed). In single view the header adds "Mixer" (back to the grid) and a chooser
// "1" to "8". Tab buttons show the synth colour for a mapped destination, grey otherwise.
//
// Threads: the message thread only.
class Macro : public kel_gui::Macro
{
public:
    Macro (Macros& owner, kel_gui::SynthMain_Interface* page, int index);

    void show_single (bool single) override;
    void populate_custom_buttons (bool radio) override;
    void custom_button_pressed (int button, bool state) override;
    void combo_changed (int item) override;
    void lookAndFeelChanged() override;
    void resized() override;

    // Recolours the tab buttons and the chooser.
    void refresh_tab_status();
    MacroTab* tab (int t) const { return dynamic_cast<MacroTab*> (tabs[t]); }

    juce::StringArray dest_names;   // display names by destination number, for macro naming
    juce::String macro_name;        // the macro's display name, set after a patch fetch
    bool name_fixed = false;        // a fetch leaves the name alone
    bool any_dest_mapped = false;

private:
    // "Mixer" leads back to the grid, where the panel offers one.
    bool has_back_button() const;
    int first_tab_button() const;
    void colour_tab_button (kel_gui::MyTextButton& b, bool mapped);

    JUCE_DECLARE_NON_COPYABLE (Macro)
};

// The macro panel of one synth part: eight macros in a 4 x 2 grid, or one alone.
//
// Threads: the message thread only.
class Macros : public kel_gui::Macros
{
public:
    Macros (kel_gui::SynthMain_Interface& page, int instance);
    ~Macros() override;

    Macro* macro (int i) const { return dynamic_cast<Macro*> (macros[i]); }
    kel_gui::SynthMain_Interface& page;
    // False while the page shows the panel one macro at a time with no grid to go back to.
    bool grid_offered = true;

    // The macros share one preset store.
    static constexpr int preset_store = 13;

    JUCE_DECLARE_NON_COPYABLE (Macros)
};

} // namespace kel_kf::Reruzov
