#pragma once

#include "kel_app/Mapping_Interface.h"
#include "kel_gui/controls/Touch_Base.h"
#include "kel_midi/params/Host_Gesture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kel_app { class AudioApp_Interface; }
namespace kel_midi { class MIDIProcessor; class Parameter; class Parameters; }

namespace kel_gui
{

class MainGUI_Base;
class Toolkit_Window;

// A labelled wrapper (a caption around one control): it is bound through the control inside it.
class Control_Wrapper
{
public:
    virtual ~Control_Wrapper() = default;
    virtual juce::Component* get_control() = 0;
};

// The base of every panel: it finds the application, the main window and the MIDI hub through
// the component tree, binds the controls it hosts to parameters (a moved control reaches the
// device and the parameter; a device value moves the control through the hub), forwards
// initialisation to its child panels, owns its flex boxes and paints the dark background.
//
// Threads: the message thread. Every bound control is unbound from the hub when it goes, so
// the hub never refreshes a deleted control.
class UIComponent_Base : public juce::Component,
                         public juce::Slider::Listener,
                         public kel_app::Mapping_Interface,
                         public Touch_Base::Listener,
                         public juce::ChangeListener,
                         public juce::ComponentListener
{
public:
    using Colour_Callback = std::function<void (int index, juce::Colour colour)>;

    // The two integers are not read.
    UIComponent_Base (kel_app::AudioApp_Interface* app, juce::String const& name, int = 0, int = 0);
    ~UIComponent_Base() override;

    // juce::Component
    void visibilityChanged() override {}
    void parentHierarchyChanged() override {}
    void paint (juce::Graphics& g) override;
    void resized() override { perform_flex_layout(); }

    virtual void init (Toolkit_Window* window, kel_midi::MIDIProcessor* hub);
    virtual void set_synth_instance (int instance, bool recurse);
    virtual void ui_post_create();
    virtual void set_midi_ch (int channel) { midi_ch = channel; }
    // Binds a control to the parameter with that canonical key (port -1: the panel's port).
    virtual bool add_control_component (juce::Component* component, juce::String const& key, int port, int = 0);
    // Binds a control to the parameter at that registry index; false when the component is
    // bound already, the index names no parameter or the hub refuses the control.
    virtual bool add_control_component (juce::Component* component, int index, int, int port);
    void sliderValueChanged (juce::Slider* slider) override { slider_moved (slider); }
    // A drag on a bound slider holds a Host_Gesture of its parameter from start to end (plug-in
    // builds), so the host records the drag as one pass. Overrides call these first.
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    virtual void set_child_visibility() {}
    virtual void set_child_enablement() {}
    virtual std::vector<std::array<int, 4>> perform_layout (int) { return { { 0, 0, 0, 0 } }; }
    virtual std::vector<std::pair<int, int>> get_size (int) { return { { 0, 0 } }; }
    virtual void set_visibility() {}
    bool control_selected (juce::Component*, MappingMode, int, int) override { return false; }
    bool long_press_clicked (juce::Component*) override { return false; }
    void long_press_released (juce::Component*) override {}
    bool option_button_clicked (juce::Component*, juce::String const&) override { return false; }
    virtual int get_midi_ch (kel_midi::Parameter&) { return -1; }
    virtual void perform_flex_layout();
    virtual void setup_flex (bool) { resized(); }
    // A user edit went out; sections track their dirty state here.
    virtual int control_changed (int, int) { return 0; }
    virtual bool is_component_dirty (bool) const;
    virtual void clear_component_dirty() {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    // A bound control going ends the drag's host gesture of its parameter with it.
    void componentBeingDeleted (juce::Component& component) override;
    // Whether the page listens to the component for its own reasons (a bound control or the
    // control inside one): a derived page that listens to it too leaves that listening in place.
    bool binds (juce::Component const* component) const;
    virtual void post_fetch() {}
    virtual void clear_flex();
    virtual void setup_controls() {}
    virtual void do_control_all (kel_midi::Parameter const*, int) {}

    kel_app::AudioApp_Interface* get_app (bool = false);
    kel_midi::MIDIProcessor* get_hub();
    kel_midi::Parameters* get_registry();
    MainGUI_Base* get_main_gui() const { return main_gui; }
    Toolkit_Window* get_toolkit_window() const { return toolkit_window; }

    // Makes the child visible, adds it and lists it among the child panels (null: nothing).
    void add_component (UIComponent_Base* child, bool = true);
    std::vector<UIComponent_Base*> const& get_child_panels() const { return child_panels; }

    int find_control_component (juce::Component* component) const;
    // The user moved a bound control to value: sent to the device and set on the parameter.
    void control_moved (int index, int value, bool clear_received);
    void slider_moved (juce::Slider* slider);
    // A model echo on control index: clears the parameter's device-refresh mark, sends nothing.
    void absorb_echo (int index);
    void label_changed (juce::Label* label);

    // -1: a new box the panel owns; another index: that box, made when missing.
    juce::FlexBox* get_new_flex_box (int index);
    static void clear_flex (juce::FlexBox& box);

    // A colour picker for the colour-map entry index (or the two callbacks); empty bounds give
    // the default size. Refused while one is open.
    void show_colour_selector (juce::Colour colour, int index, juce::Rectangle<int> bounds,
                               Colour_Callback on_change, Colour_Callback on_close);
    juce::Component* get_colour_selector() const { return colour_selector; }

    int synth_instance = -1;
    int midi_ch = -1;
    int midi_port = 0;
    int flex_margin_y = 2;
    int flex_margin_x = 0;
    int border_y = 1;
    int border_x = 1;
    juce::FlexBox flex_box;

protected:
    // The main window (null: none found yet). Both handles name the same window and are set
    // together, by set_window: the toolkit's code reaches it as toolkit_window, the pages as
    // main_gui.
    void set_window (Toolkit_Window* window);

    kel_app::AudioApp_Interface* app = nullptr;
    MainGUI_Base* main_gui = nullptr;
    Toolkit_Window* toolkit_window = nullptr;
    kel_midi::MIDIProcessor* midi_proc = nullptr;

private:
    void wire_control (juce::Component* key, kel_midi::Parameter& p);
    bool register_with_hub (juce::Component* component, kel_midi::Parameter& p, int port);
    void apply_seq_auto_rule (juce::Component* key, kel_midi::Parameter& p);
    void unbind (juce::Component* component);
    void stop_listening (juce::Component* key);
    void close_colour_selector();

    std::optional<kel_midi::Host_Gesture> host_gesture;   // the one a drag on a bound slider holds open

    juce::Component* colour_selector = nullptr;
    Colour_Callback on_colour_change;
    Colour_Callback on_colour_close;
    int colour_index = -1;
    juce::Colour colour { 0 };
    std::map<juce::Component*, int> control_map;        // key control -> parameter index
    std::map<juce::Component*, juce::Component*> bound; // registered component -> its key
    std::vector<UIComponent_Base*> child_panels;        // not owned
    juce::OwnedArray<juce::FlexBox> flex_boxes;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UIComponent_Base)
    JUCE_DECLARE_NON_COPYABLE (UIComponent_Base)
};

} // namespace kel_gui
