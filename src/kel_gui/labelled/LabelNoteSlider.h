/*
 * Splits the model's calls between two receivers: values, XY updates, double-click settings and
 * range queries go to the inner slider, while repaints, dirty marks and mapping refreshes stay
 * with the wrapper.
 */
#pragma once

#include "kel_gui/labelled/LabeledControl.h"
#include "kel_gui/sliders/NoteSlider.h"

namespace kel_gui
{

// A note slider (its value shown as a note name) with its caption, bound to a parameter.
//
// Threads: the message thread; ci_set_dirty from any thread.
class LabelNoteSlider : public LabeledControl, public UIControl, public kel_midi::Parameter::Control_Interface
{
public:
    LabelNoteSlider (juce::String const& name, int octave_offset);

    void set_has_label (bool show, Pos pos, int width, int height, int font_size, int colour_index,
                        juce::String const& name) override;
    juce::Component* get_control() override { return &note_slider; }

    void ci_show_step_auto (bool) override {}
    // With an asynchronous notification the slider takes the value at once, but its listeners run
    // later from the message loop, after this call has returned.
    void ci_set_value (int value) override { note_slider.setValue (value, juce::sendNotificationAsync); }
    void ci_update_xy (Control_Interface* other, int value) override { note_slider.ci_update_xy (other, value); }
    bool ci_can_map() override { return note_slider.can_map; }
    void ci_repaint() override { repaint(); }
    void ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected) override;
    void ci_set_double_click (bool enabled, double value) override { note_slider.ci_set_double_click (enabled, value); }
    void ci_update_mapping_status() override { request_mapping_refresh(); }
    void ci_set_dirty (bool dirty) override { set_dirty (dirty); }
    juce::Component* ci_get_real_control() override { return &note_slider; }
    // The cast drops any fraction of the slider's double range.
    int get_min() const override { return (int) note_slider.getMinimum(); }
    int get_max() const override { return (int) note_slider.getMaximum(); }

    NoteSlider note_slider;

protected:
    // The wrapper is its own UIControl, so the base's marker painting and delayed refresh work on
    // this object's state.
    UIControl* mapping_side() override { return this; }
};

} // namespace kel_gui
