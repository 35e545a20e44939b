/*
 * Sets up a captioned note slider and hands a mapping target to both parts: the wrapper's own
 * UIControl side and the slider inside it.
 */
#include "kel_gui/labelled/LabelNoteSlider.h"

namespace kel_gui
{

LabelNoteSlider::LabelNoteSlider (juce::String const& name, int octave_offset)
    : LabeledControl (nullptr, name), note_slider (name, octave_offset)
{
    addAndMakeVisible (note_slider);
}

void LabelNoteSlider::set_has_label (bool show, Pos pos, int width, int height, int font_size, int colour_index,
                                     juce::String const& name)
{
    LabeledControl::set_has_label (show, pos, width, height, font_size, colour_index, name);

    // Has to follow the base call, which sets vertical_text from the position alone; a vertical
    // bar's caption is turned even with Pos::above.
    if (note_slider.getSliderStyle() == juce::Slider::LinearBarVertical)
        caption.vertical_text = 1;
}

void LabelNoteSlider::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    auto const m = static_cast<kel_app::Mapping_Interface::MappingMode> (mode);
    UIControl::set_mapping_target (target, m, selected);
    note_slider.set_mapping_target (target, m, selected);
}

} // namespace kel_gui
