#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/controls/Touch_Base.h"
#include "kel_gui/controls/UIControl.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <array>
#include <utility>
#include <vector>

namespace kel_gui
{

// The square area of one XY pad: a puck at a position 0..1 on each axis. Dragging moves the
// puck and drives the controls of the two axes (their XY sources); a value that changed
// elsewhere moves the puck back through update_param.
//
// Threads: the message thread only.
class XYPad : public juce::Component
{
public:
    enum ColourIds
    {
        padBackgroundColourId = 0x4b31000,
        padOutlineColourId = 0x4b31001,
        puckColourId = 0x4b31002
    };

    // The source that one axis drives, and the value range it covers.
    struct Axis
    {
        XYSource_Interface* source = nullptr;   // not owned; null: the axis drives nothing
        int min = 0;
        int max = 127;
    };

    XYPad();
    ~XYPad() override;

    // Sets the source of an axis (false: X, true: Y); the pad registers itself with it.
    void set_axis (bool axis, Axis const& a);
    Axis const& get_axis (bool axis) const { return axis ? y_axis : x_axis; }

    // When source is one of the pad's axes, moves the puck to value's place in that axis's range.
    void update_param (XYSource_Interface const* source, int value);

    // Puck position, each coordinate clamped to 0..1 (y 1 is the top).
    void set_puck (juce::Point<float> position);
    juce::Point<float> get_puck() const { return puck; }

    // Moves the puck to the pixel position and sets both axes' controls to the matching values.
    void process_mouse (int x, int y);

    // The axis value for a puck coordinate 0..1.
    static int value_for (Axis const& a, float position);

    // juce::Component
    void paint (juce::Graphics& g) override;
    void mouseDown (juce::MouseEvent const& e) override { process_mouse (e.x, e.y); }
    void mouseDrag (juce::MouseEvent const& e) override { process_mouse (e.x, e.y); }

private:
    void release_axis (Axis& a);

    Axis x_axis, y_axis;
    juce::Point<float> puck { 0.5f, 0.5f };

    JUCE_DECLARE_NON_COPYABLE (XYPad)
};

// One XY pad with its mapping controls: the square pad area, the axis choice lists, the "Map X"
// and "Map Y" toggles and the "Range X" and "Range Y" buttons. The toggles only change state yet
// (the window switches them off when a mapping ends); the range buttons open nothing yet.
// show_controls and show_range take effect at the next resized.
//
// Threads: the message thread only.
class XYUI : public UIComponent_Base
{
public:
    static constexpr char const* none_choice = "[None]";

    explicit XYUI (kel_app::AudioApp_Interface* app = nullptr, int pad_index = 0);
    ~XYUI() override;

    // The axis choice lists become "[None]" followed by the names; the shown mappings stay
    // selected when their names are still listed.
    void set_mappable_params (juce::StringArray const& names);
    juce::StringArray const& get_axis_choices() const { return axis_choices; }

    // Shows the mapping name of an axis (false: X, true: Y) in its choice list; an empty or
    // unlisted name shows "[None]".
    void set_mapping (bool axis, juce::String const& mapping_name);
    // The mapping name shown on an axis (empty for none).
    juce::String get_mapping (bool axis) const;

    // The pad's buttons report long presses to the listener (null: none).
    void set_long_press_listener (Touch_Base::Listener* listener);

    // juce::Component: the square pad area with the shown controls under it (a tall pad) or
    // beside it (a wide one).
    void resized() override;

    int index;                                   // 0..3 in the XY panel
    bool show_controls = false;                  // shows the axis lists and map buttons
    bool show_range = true;                      // shows "Range X" and "Range Y"
    int x_param_id = -1;                         // parameter id on the X axis (-1: none)
    int y_param_id = -1;                         // parameter id on the Y axis (-1: none)
    Touch_Base::Listener* long_press_listener = nullptr;   // not owned

    XYPad pad;
    MultiCombo x_combo { "X" };
    MultiCombo y_combo { "Y" };
    MyTextButton map_x { "Map X" };
    MyTextButton map_y { "Map Y" };
    MyTextButton range_x { "Range X" };
    MyTextButton range_y { "Range Y" };

private:
    using Rows = std::vector<std::pair<juce::Component*, juce::Component*>>;

    void layout_below (juce::Rectangle<int> area, Rows const& rows);
    void layout_beside (juce::Rectangle<int> area, Rows const& rows);
    void fill_combo (MultiCombo& combo);
    MultiCombo& combo_for (bool axis) { return axis ? y_combo : x_combo; }
    MultiCombo const& combo_for (bool axis) const { return axis ? y_combo : x_combo; }

    juce::StringArray axis_choices { none_choice };

    JUCE_DECLARE_NON_COPYABLE (XYUI)
};

} // namespace kel_gui
