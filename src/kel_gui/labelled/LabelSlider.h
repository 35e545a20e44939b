#pragma once

#include "kel_gui/labelled/LabeledControl.h"
#include "kel_gui/sliders/NoteSlider.h"

#include <utility>

namespace kel_gui
{

// A slider of type S with its caption, bound to a parameter: the model reaches the slider
// through the wrapper. The slider is made with the wrapper's name and the further arguments; the
// parameter (may be null) is the one whose dirty marks the caption shows.
//
// Threads: the message thread; ci_set_dirty from any thread.
template <typename S>
class Slider_Wrapper : public LabeledControl, public UIControl, public kel_midi::Parameter::Control_Interface
{
public:
    template <typename... Args>
    Slider_Wrapper (juce::String const& name, kel_midi::Parameter* p, Args&&... args)
        : LabeledControl (nullptr, name, p), inner (name, std::forward<Args> (args)...)
    {
        addAndMakeVisible (inner);
    }

    // A vertical bar's caption is always drawn turned, wherever it is placed.
    void set_has_label (bool show, Pos pos, int width, int height, int font_size, int colour_index,
                        juce::String const& name) override
    {
        LabeledControl::set_has_label (show, pos, width, height, font_size, colour_index, name);

        if (inner.getSliderStyle() == juce::Slider::LinearBarVertical)
            caption.vertical_text = 1;
    }

    juce::Component* get_control() override { return &inner; }

    void ci_set_value (int value) override { inner.ci_set_value (value); }
    void ci_update_xy (Control_Interface* other, int value) override { inner.ci_update_xy (other, value); }
    bool ci_can_map() override { return inner.can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_double_click (bool enabled, double value) override { inner.ci_set_double_click (enabled, value); }
    void ci_update_mapping_status() override { request_mapping_refresh(); }
    void ci_set_dirty (bool dirty) override { set_dirty (dirty); }
    juce::Component* ci_get_real_control() override { return &inner; }
    int get_min() const override { return (int) inner.getMinimum(); }
    int get_max() const override { return (int) inner.getMaximum(); }

    // The wrapper's mapping side and the slider's both take the mapping.
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override
    {
        auto const m = static_cast<kel_app::Mapping_Interface::MappingMode> (mode);
        UIControl::set_mapping_target (target, m, selected);
        inner.set_mapping_target (target, m, selected);
        inner.repaint();
    }

protected:
    UIControl* mapping_side() override { return this; }

    S inner;
};

// The control a section makes for most parameters.
class LabelSlider : public Slider_Wrapper<MySlider>, public XYSource_Interface
{
public:
    LabelSlider (juce::String const& name, bool bipolar, kel_midi::Parameter* parameter);

    // XYSource_Interface
    void set_value (int value) override { slider.setValue (value, juce::sendNotificationAsync); }

    MySlider& slider = inner;
};

// A note slider (its value shown as a note name) with its caption; the parameter, when given,
// is the one whose dirty marks the caption shows.
class LabelNoteSlider : public Slider_Wrapper<NoteSlider>
{
public:
    LabelNoteSlider (juce::String const& name, int octave_offset, kel_midi::Parameter* p = nullptr)
        : Slider_Wrapper (name, p, octave_offset) {}

    NoteSlider& note_slider = inner;
};

} // namespace kel_gui
