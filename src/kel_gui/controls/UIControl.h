#pragma once

#include "kel_app/Mapping_Interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace kel_app { class AudioApp_Interface; class AppState; }
namespace kel_midi { class MIDIProcessor; class Parameter; }

namespace kel_gui
{

class UIComponent_Section;
class XYSource_Interface;

// The XY pad that uses a control, as the control reaches it.
//
// Threads: the message thread.
class XY_Follower
{
public:
    // The model changed the source's value: the pad's puck follows.
    virtual void update_param (XYSource_Interface const* source, int value) = 0;

protected:
    ~XY_Follower() = default;
};

// How an XY pad drives a control: which kind of control the source belongs to, the control,
// and the pad that uses it. Each control sets its own value the way its kind asks.
//
// Threads: the message thread.
class XYSource_Interface
{
public:
    enum class Kind
    {
        none = 0,
        slider = 1,
        combo = 2,
        toggle_button = 3,
        text_button = 4,
        radio = 5,
        label_slider = 6,
        label_multi_combo = 8
    };

    XYSource_Interface (Kind kind, juce::Component* control) : xy_kind (kind), xy_control (control) {}
    virtual ~XYSource_Interface() = default;

    // Sets the control to v as a drag of the pad does: sliders and combos notify
    // asynchronously, buttons toggle, a radio group lights button v.
    virtual void set_value (int) {}

    Kind const xy_kind;
    juce::Component* const xy_control;
    XY_Follower* xy_pad = nullptr;   // the pad that uses this source, while one does

    // A bound control reports a model change: the pad that uses it (when it is a source and one
    // does) follows.
    static void follow (XYSource_Interface const* source, int value)
    {
        if (source != nullptr && source->xy_pad != nullptr)
            source->xy_pad->update_param (source, value);
    }
};

// The mapping side of every parameter-bound control: its parameter, its state in the mapping
// modes (where picks go while the user assigns controls), the macro and mod indicators, and the
// right-click mapping menu. The menu only offers choices; its listener (the main window) carries
// them out, except MIDI learn, which acts on the hub's control-surface port.
//
// Threads: the message thread.
class UIControl
{
public:
    using MappingMode = kel_app::Mapping_Interface::MappingMode;

    // What the main window tells the menu about the current mappings. The XY and custom lists
    // have their fixed sizes; the macro and mod entries are read only as far as all four of
    // their lists reach.
    struct MappedInfo
    {
        struct Entries
        {
            juce::StringArray names, descriptions;
            std::vector<kel_midi::Parameter const*> params;
            std::vector<bool> ticked;

            int size() const;
        };

        std::array<kel_midi::Parameter const*, 8> global_xy {};   // pad 1 X, pad 1 Y, ... pad 4 Y
        std::array<kel_midi::Parameter const*, 8> xy {};
        std::array<kel_midi::Parameter const*, 16> custom {};
        Entries macros, mods;
    };

    // Carries out the choices of the mapping menu; the main window implements it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void uic_map_xy (kel_midi::Parameter const* parameter, bool global, int pad, bool y_axis, bool) = 0;
        virtual void uic_map_custom (kel_midi::Parameter* parameter, int slot, bool) = 0;
        virtual void uic_reset (kel_midi::Parameter*, bool) {}
        virtual void uic_map_macro (kel_midi::Parameter* parameter, int entry, bool unmap) = 0;
        virtual void uic_map_mod (kel_midi::Parameter* parameter, int entry, bool unmap) = 0;
        virtual MappedInfo uic_get_mapped_info (kel_midi::Parameter const* parameter) = 0;
    };

    // Item ids of the mapping menu.
    enum Menu_Id : int
    {
        id_global_xy = 16,
        id_xy = 32,
        id_custom = 48,
        id_unmap_global_xy = 128,
        id_unmap_xy = 144,
        id_unmap_custom = 160,
        id_midi_learn = 1000,
        id_midi_unlearn = 1001,
        id_macro = 1024,
        id_unmap_macro = 2048,
        id_mod = 3072,
        id_unmap_mod = 4096
    };

    static constexpr juce::uint32 mapping_on_colour = 0xa08080ff;
    static constexpr juce::uint32 mapping_off_colour = 0xb0404040;

    UIControl() = default;
    virtual ~UIControl();

    virtual void set_mapping_target (kel_app::Mapping_Interface* target, MappingMode mode, bool selected);
    virtual void set_mapping_target_selected (bool selected) { mapping_target_selected = selected; }
    virtual void set_param (kel_midi::Parameter* p) { parameter = p; }
    virtual int get_min() const { return -1; }
    virtual int get_max() const { return -1; }

    // The control as a component (every control is one).
    juce::Component* as_component() { return dynamic_cast<juce::Component*> (this); }
    // The application, cached once found through the parent or the grandparent.
    kel_app::AudioApp_Interface* get_app();
    kel_midi::MIDIProcessor* get_hub();

    // Whether a press is a request for the mapping menu: the switch "has_control_rhm" is on and,
    // on a tablet or phone, the option button "select_map" is held, or on desktop the right
    // button is down.
    bool is_mapping_request (juce::ModifierKeys mods);

    // The mapping menu of the control's parameter; empty without a parameter or a listener.
    // learned_slot is the control-surface slot learned for the control, or -1.
    juce::PopupMenu build_map_menu (int& learned_slot);
    // Builds the menu and shows it; the choice goes to handle_map_choice. A control the input
    // gate refuses (disabled, or blocked by a modal part) shows none.
    void show_map_rhm();
    void handle_map_choice (int id, int learned_slot);

    // Recomputes the macro and mod indicators; repaint: the control's top-left corner.
    void update_mapping_status (bool repaint);

    kel_app::AudioApp_Interface* application = nullptr;
    UIComponent_Section* section = nullptr;
    kel_midi::Parameter* parameter = nullptr;
    juce::String control_name;
    juce::String short_text;
    juce::String option_name;                 // what a Shift-press reports to the long-press listener
    bool keep_enabled_look = false;
    bool macro_indicator = false;
    bool mod_indicator = false;
    Listener* listener = nullptr;
    kel_app::Mapping_Interface* mapping_target = nullptr;
    MappingMode mapping_mode = kel_app::Mapping_Interface::MAPPING_NONE;
    bool mapping_target_selected = false;
    std::function<void()> right_click_callback;
    juce::Colour mapping_colour_on { mapping_on_colour };
    juce::Colour mapping_colour_off { mapping_off_colour };
    bool can_map = true;

protected:
    // Which modes show the off colour while the control is not selected: the two exclusion
    // modes alone, or those and the selection mode.
    enum class Overlay_Modes
    {
        exclusion,
        exclusion_and_selection
    };

    // The overlay colour of the mapping modes: the on colour, or the off colour while not
    // selected in the modes given.
    juce::Colour mapping_overlay_colour (Overlay_Modes modes = Overlay_Modes::exclusion_and_selection) const;
    // Fills the area with the overlay of the active mapping (none in the XY mode).
    void paint_mapping_overlay (juce::Graphics& g, juce::Rectangle<float> area, Overlay_Modes modes) const;
    bool is_selection_mode (Overlay_Modes modes = Overlay_Modes::exclusion_and_selection) const;

private:
    void start_midi_learn();
    void remove_midi_learn (int slot);
    void add_xy_menus (juce::PopupMenu& menu, juce::PopupMenu& unmap, MappedInfo const& info) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UIControl)
};

} // namespace kel_gui
