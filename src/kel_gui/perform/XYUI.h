#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameter.h"

#include <array>
#include <optional>
#include <vector>

namespace kel_gui
{

class XYPanel;
class XYUI;

// The part of a parameter's range that one pad axis covers, in percent of that range.
struct XY_Window
{
    int min = 0;
    int max = 100;

    bool operator== (XY_Window const& o) const { return min == o.min && max == o.max; }
};

// The square surface of one XY strip. Each axis drives one control of another page through the
// control's XYSource_Interface: a drag sets the controls as if the user moved them (so their
// values reach the device), and a control changed any other way moves the puck. Each axis also
// owns an axis parameter ("/xy" + pad + "/x" and "/y"), bound to a hidden slider ("AutoX",
// "AutoY"), which a plug-in host sees. Moves go to the OSC remote as "/reruzov/xy". A drag on the
// pad is one host gesture of each driven parameter and of each axis parameter, from the press to
// the release, in every remote mode; at a drag's end (of the pad or of a mapped control) the axis
// takes, in the host too, the value its control ends at, a host automation's that overrode the
// drag included.
//
// Coordinates: m_pos is the puck's top-left corner under the pointer, 0..m_travel on each axis;
// the top of the pad is the upper end of the Y window. Nothing is driven before the strip's
// layout has given the pad a travel. What the pad goes back to (Auto's home, Snap's snapshot) is
// kept as the axes' values, not as a place on the pad: the pad shows in places of other sizes
// (the performance page, the main window's strip), and goes back to the same values in each.
//
// Threads: the message thread only.
class XYPad : public UIComponent_Base, public juce::ComboBox::Listener, public juce::Button::Listener, public XY_Follower
{
public:
    enum Menu_Id
    {
        clear_x = 1,
        clear_y = 2,
        clear_both = 3,
        invert_x = 4,
        invert_y = 5,
        random_x_any = 6,
        random_y_any = 7,
        random_both_any = 8,
        random_x = 20,
        random_y = 50,
        random_both = 80,
        assign_x = 1000,
        assign_y = 10000
    };

    XYPad();
    ~XYPad() override;

    // Binds axis Y (else X) to source, or clears it (null): the panel calls it with the mapped
    // parameter's range and value (-1: the puck stays); quiet: no dirty mark. A plug-in's host
    // hears the axis parameter take the control's value, inside a gesture, in the remote modes
    // that publish the axis, unless the host set that value itself.
    void set_control (bool axis_y, XYSource_Interface* source, juce::String const& name, int min, int max, int value,
                      juce::Colour colour, bool quiet);
    // A value an axis's control had, kept to go back to.
    struct Kept_Value
    {
        kel_midi::Parameter const* param = nullptr;   // the axis's parameter then; null: none kept
        int value = 0;
    };
    using Kept_Values = std::array<Kept_Value, 2>;   // X, then Y

    // A pointer position in pad coordinates: drives the mapped controls (Shift: X only, Command:
    // Y only), sends OSC and moves the puck.
    void process_mouse (int x, int y);
    // The values the mapped axes' controls have now.
    Kept_Values kept_values();
    // Each mapped axis the modifiers let move (as process_mouse) goes back to its kept value: its
    // control takes the value and the puck follows. An axis whose kept value is of another
    // parameter, or none, goes to its lower end (the pad's left or bottom edge) with to_edges,
    // else stays.
    void return_to (Kept_Values const& kept, bool to_edges);
    // The model changed a source's value: the puck follows.
    void update_param (XYSource_Interface const* source, int value) override;
    // A mapped control reported a new value: the puck follows, and in remote mode 1 a plug-in's
    // host hears the axis move, except when the host moved the control itself.
    void control_moved (kel_midi::Parameter* p, int value, bool axis_y, bool = false);
    // A plug-in host moved an axis parameter: the axis's control takes the value.
    void host_automate_update (kel_midi::Parameter* p, int value, bool axis_y);

    // The right-click menu and its actions by id (0 and unknown ids do nothing).
    juce::PopupMenu build_menu();
    void handle_menu (int id);
    void show_rhm();

    // The share 0..1 of value in an axis window of p's range (value no_value: p's own value).
    static float fraction (kel_midi::Parameter const& p, int value, XY_Window w);
    // The value a share 0..1 of the window gives in p's range (nearest, halves to even).
    static int value_at (kel_midi::Parameter const& p, XY_Window w, float f);

    // The registry parameter of a mapped control (the control or its parent is bound).
    kel_midi::Parameter* param_of (XYSource_Interface const* source);
    // The axis parameter, bound to the hidden slider of that axis (null before init).
    kel_midi::Parameter* axis_param (bool axis_y);
    int pad_index() const;
    bool is_mapped() const { return m_x_alive != nullptr && m_y_alive != nullptr; }
    // What the pad shows while an axis is unassigned: the missing axes and how to assign them.
    juce::String hint();
    // Lays the square out: size and travels; a changed size rescales the puck.
    void set_size (int size);

    // juce::Component
    void mouseEnter (juce::MouseEvent const&) override {}
    void mouseDown (juce::MouseEvent const& e) override;
    void mouseDrag (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const& e) override;
    void mouseDoubleClick (juce::MouseEvent const&) override {}
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    // Listeners of the mapped controls and the hidden sliders.
    void sliderValueChanged (juce::Slider* slider) override;
    // A drag on a mapped control's slider is one pass of the axis parameter too: its host
    // gesture is open from the drag's start to its end.
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    bool long_press_clicked (juce::Component* c) override;
    bool option_button_clicked (juce::Component*, juce::String const&) override { return false; }

    XYUI* m_strip = nullptr;                  // not owned; set by the panel's init
    kel_midi::MIDIProcessor* m_midi = nullptr;
    juce::String m_x_label, m_y_label;
    juce::Colour m_x_colour { juce::Colours::white }, m_y_colour { juce::Colours::white };
    juce::Colour m_puck_colour { juce::Colours::white };
    bool m_x_echo = false, m_y_echo = false;  // the next control_moved of that axis is our own push
    juce::Point<int> m_pos;
    int m_x_travel = 127, m_y_travel = 127;
    XY_Window m_x_window, m_y_window;
    int m_size = 148;
    int m_travel = 0;
    bool m_x_inverted = false, m_y_inverted = false;
    XYSource_Interface* m_x_source = nullptr;  // not owned; null: axis unmapped
    XYSource_Interface* m_y_source = nullptr;
    kel_midi::Parameter* m_x_param = nullptr;  // set and cleared by the panel
    kel_midi::Parameter* m_y_param = nullptr;
    bool m_reset_mode = false;
    bool m_press_taken = false;   // the press of the gesture going on reached the pad's mouseDown
    Kept_Values m_reset_vals;     // where a release in reset mode returns to; none: the lower-left corner
    MySlider m_x_auto { "AutoX" };
    MySlider m_y_auto { "AutoY" };

private:
    // The title tells the captions drawn on the pad.
    void show_captions_in_title();
    void begin_host_gestures();
    void end_host_gestures();
    // Ends every host gesture of the axis: its mapping goes (release) or its control is
    // deleted mid-drag (a page rebuilt).
    void end_axis_gestures (bool axis_y);
    // Watches the axis's control (and the slider in it) for its going while a gesture of the
    // axis is open; stops watching once none is.
    void watch_gesture_causes (bool axis_y);
    void drop_gesture_watch_if_done();
    void componentBeingDeleted (juce::Component& component) override;

    // The mapped controls, while they exist.
    juce::Component::SafePointer<juce::Component> m_x_alive, m_y_alive;
    // The host gestures a drag holds open: the driven parameters (x, y), then the axis
    // parameters that mirror them (x, y).
    std::array<std::optional<kel_midi::Host_Gesture>, 4> m_host_gestures;
    // The axis parameters' gestures (x, y) a drag on a mapped control's slider holds open.
    std::array<std::optional<kel_midi::Host_Gesture>, 2> m_control_drag_gestures;
    // Per axis, the components whose going ends the axis's gestures, and all those watched.
    std::array<std::vector<juce::Component*>, 2> m_gesture_causes;
    std::vector<juce::Component::SafePointer<juce::Component>> m_gesture_watched;

    struct Pointer_Axis
    {
        int coord;   // clamped pointer coordinate
        float f;     // share of the pad (1 - share for Y), the inversion applied
    };

    Pointer_Axis pointer_axis (int c, bool axis_y) const;
    // Whether the modifiers held let the pointer move the axis (Shift: X only, Command: Y only).
    bool moves (bool axis_y);
    // The axis follows the pointer's coordinate on it, when the puck is not there already.
    void point_axis (bool axis_y, int c);
    void drive_axis (bool axis_y, float f);
    // The axis's control takes the value; the puck follows.
    void drive_axis_to (bool axis_y, int value);
    void apply_value (XYSource_Interface& source, kel_midi::Parameter& p, bool axis_y, int value);
    void push_value (XYSource_Interface& source, int value);
    void push_to_host (kel_midi::Parameter& p, int value, bool axis_y);
    void tell_host_mapped (bool axis_y);
    void settle_axis_in_host (bool axis_y);
    int coord_for (float f, bool axis_y) const;
    void source_changed (bool axis_y, int value);
    void listen (XYSource_Interface* source, bool on);
    void release (bool axis_y);
    void send_osc (juce::OSCMessage const& message);
    void send_val (bool axis_y, float f);
    void handle_random (int id);
    juce::PopupMenu random_menu() const;
    juce::Component* real_control (XYSource_Interface const* source) const;
    XY_Window const& window (bool axis_y) const { return axis_y ? m_y_window : m_x_window; }
    XYSource_Interface*& source_ref (bool axis_y) { return axis_y ? m_y_source : m_x_source; }

    JUCE_DECLARE_NON_COPYABLE (XYPad)
};

// One of the four strips of the XY panel: the pad, the "Map X" and "Map Y" toggles (pick mode;
// Shift unmaps, Command inverts, Shift+Command assigns at random), captions of the mapped names
// (touch devices) and the "Range X" and "Range Y" two-value sliders that set the axis windows.
//
// Threads: the message thread only.
class XYUI : public UIComponent_Base, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    static constexpr char const* none_text = "[None]";

    XYUI();
    ~XYUI() override;

    // The name list becomes "[None]" followed by names.
    void set_mappable_params (juce::StringArray const& names);
    // Shows the mapped name of an axis (empty: "[None]") and keeps its id.
    void show_mapping (bool axis_y, int id, juce::String const& name);

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void resized() override;
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider* slider) override;
    bool long_press_clicked (juce::Component* c) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button* button) override;

    XYPanel* m_panel = nullptr;   // not owned
    int m_index = -1;
    std::optional<XYPad::Kept_Values> m_snapshot;   // what Snap off returns the pad to
    int m_x_id = -1, m_y_id = -1;
    bool m_x_inverted = false, m_y_inverted = false;
    bool m_show_map = false;
    bool m_range_edit = false;
    juce::Slider m_range_x { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Slider m_range_y { juce::Slider::TwoValueVertical, juce::Slider::NoTextBox };
    juce::StringArray m_names { none_text };
    XYPad m_pad;
    MyTextButton m_map_x { "Map X" };
    MyTextButton m_map_y { "Map Y" };
    juce::Label m_x_caption { "XLabel", none_text };
    juce::Label m_y_caption { "YLabel", none_text };

private:
    void map_clicked (bool axis_y, MyTextButton& button);
    void layout_pad();

    JUCE_DECLARE_NON_COPYABLE (XYUI)
};

} // namespace kel_gui
