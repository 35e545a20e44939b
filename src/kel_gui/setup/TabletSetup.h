#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/setup/Setup.h"

#include <memory>
#include <vector>

namespace kel_gui
{

class MainGUI_Base;

// What the device window configures on the touch settings page beyond the wrapped page.
// A plain value.
// The channel selectors and operation modes come from the wrapped page's options.
struct TabletSetup_Options
{
    juce::StringArray layout_names;        // cells of "Layouts"; the position is the layout index
    juce::String help_text;                // empty: the built-in long-press help
};

// The touch settings page: it wraps the desktop settings page on tablet and phone layouts and
// adds touch-sized controls: "Load All" and "Save All", the "Layouts" selector of the synth
// pages (tablets with "has_custom_layouts"), the operation "Mode" and the MIDI channel combos
// (as the wrapped page's options ask for them), a
// column of extra controls a device page fills, and the long-press help (tablets). The page
// keeps no settings: channels and mode are read back from the hub and the start-up properties
// on every layout pass.
//
// The selector buttons "General", "Load/Save", "Clear" and "Exit" are made but shown nowhere;
// a selector that forwards them reaches selector_pressed. The "Control All" grid is not built:
// the hub keeps no control-all selection and no application raises the count that shows it.
//
// Threads: the message thread only.
class TabletSetup : public UIComponent_Base,
                    public Selector_Base::Listener,
                    public SelectionComponent::Listener,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener
{
public:
    using Touch_Options = TabletSetup_Options;

    // Used when the device window gives no help text.
    static juce::String const default_help_text;

    // Owns the page (null: none).
    TabletSetup (kel_app::AudioApp_Interface* app, std::unique_ptr<Setup> page, Touch_Options const& options = {});
    // Shows a page owned elsewhere (the main window); the page must outlive this one. owner is
    // the main window (null: the application's window, looked up when needed).
    TabletSetup (kel_app::AudioApp_Interface* app, Setup& page, Touch_Options const& options = {},
                 MainGUI_Base* owner = nullptr);
    ~TabletSetup() override;

    virtual Setup* get_setup() const { return setup; }
    // A device page's hook around whole-state load and save; does nothing here.
    virtual void load_save_all (bool) {}
    // The press of a selector button this page made: true when it was one it handles.
    virtual bool handle_selector_press (juce::Button* button);

    // Selector_Base::Listener: the page puts nothing into a selector.
    void selector_pressed (juce::Button* button) override { handle_selector_press (button); }
    void create_selector (Selector_Base&, juce::Array<MyTextButton*>&, juce::Array<MyTextButton*>&,
                          juce::Array<MyTextButton*>&, bool) override {}

    // juce::Button::Listener: "Load All" and "Save All".
    void buttonClicked (juce::Button* button) override;
    // juce::ComboBox::Listener: "MIDI Ch", "Mode" and the extra channel combos.
    void comboBoxChanged (juce::ComboBox* combo) override;

    // SelectionComponent::Listener: "Layouts".
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }

    void resized() override;

    // Reads back the channel combos from port 0 and "Mode" from the start-up property
    // "startup", without notification.
    void read_back();
    // The mode index the start-up property names: an exact entry of the modes, else the second
    // for "zezozi", else the first.
    static int mode_index (juce::StringArray const& modes, juce::String const& startup);

    // Adds a control to the control list (shown between the channel combos and the help).
    void add_to_control_list (juce::Component& control);
    std::vector<juce::Component*> const& get_control_list() const { return control_list; }

    Touch_Options const& get_touch_options() const { return touch_options; }
    juce::OwnedArray<MultiCombo> const& get_channel_combos() const { return channel_combos; }

    MyTextButton load_all_button { "Load All" };
    MyTextButton save_all_button { "Save All" };
    MyTextButton general_button { "General" };
    MyTextButton load_save_button { "Load/Save" };
    MyTextButton clear_button { "Clear" };
    MyTextButton exit_button { "Exit" };
    SelectionComponent layouts { "Layouts" };
    juce::Label view_modes_label { "View Modes", "View Modes" };
    MultiCombo midi_ch_combo { "MIDI Ch" };
    MultiCombo mode_combo { "Mode" };
    juce::Label help_caption { "Long Press Operations", "Long Press Operations" };
    juce::Label help_label { "Long Press Help", {} };

protected:
    // The main window: the owner given at construction, else the application's.
    MainGUI_Base* window() const;
    // Whole-state load (load) or save, by the window's settings page: on touch layouts the one
    // the window's touch page wraps, on desktops the window's own (without a window: the
    // page wrapped here).
    void load_or_save_all (bool load);
    Setup::Options const* page_options() const { return setup != nullptr ? &setup->options : nullptr; }

private:
    void build();
    void build_channel_combos();
    bool shows_layouts() const;
    void set_port_channel (int slot, int channel);
    void save_settings();
    juce::FlexItem control_list_item();

    std::unique_ptr<Setup> owned;
    Setup* setup = nullptr;
    MainGUI_Base* const owner;
    Touch_Options const touch_options;
    juce::OwnedArray<MultiCombo> channel_combos;
    std::vector<juce::Component*> control_list;   // not owned
    juce::FlexBox control_box;

    JUCE_DECLARE_NON_COPYABLE (TabletSetup)
};

} // namespace kel_gui
