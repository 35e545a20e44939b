#pragma once

#include "kel_gui/labelled/LabeledControl.h"
#include "kel_gui/sliders/MySlider.h"

namespace kel_gui
{

// A slider bound to a parameter, with its caption: the control the section builder makes for
// most parameters. The model reaches the slider through it.
//
// Threads: the message thread; ci_set_dirty from any thread.
class LabelSlider : public LabeledControl,
                    public UIControl,
                    public XYSource_Interface,
                    public kel_midi::Parameter::Control_Interface
{
public:
    LabelSlider (juce::String const& name, bool bipolar, kel_midi::Parameter* parameter);

    void set_has_label (bool show, Pos pos, int width, int height, int font_size, int colour_index,
                        juce::String const& name) override;
    juce::Component* get_control() override { return &slider; }

    void ci_show_step_auto (bool) override {}
    void ci_set_value (int value) override { slider.setValue (value, juce::sendNotificationAsync); }
    void ci_update_xy (Control_Interface* other, int value) override { slider.ci_update_xy (other, value); }
    bool ci_can_map() override { return slider.can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;
    void ci_set_double_click (bool enabled, double value) override { slider.ci_set_double_click (enabled, value); }
    void ci_update_mapping_status() override { request_mapping_refresh(); }
    void ci_set_dirty (bool dirty) override { set_dirty (dirty); }
    juce::Component* ci_get_real_control() override { return &slider; }
    int get_min() const override { return (int) slider.getMinimum(); }
    int get_max() const override { return (int) slider.getMaximum(); }

    // XYSource_Interface
    void set_value (int value) override { slider.setValue (value, juce::sendNotificationAsync); }

    MySlider slider;

protected:
    UIControl* mapping_side() override { return this; }
};

} // namespace kel_gui
