#include "kel_gui/labelled/LabelSlider.h"

namespace kel_gui
{

LabelSlider::LabelSlider (juce::String const& name, bool bipolar, kel_midi::Parameter* p)
    : LabeledControl (nullptr, name), XYSource_Interface (Kind::label_slider, this), slider (name)
{
    parameter = p;
    slider.bipolar = bipolar;
    slider.parameter = p;   // taken as it is; the colours follow when it is bound
    slider.owner_wrapper = this;
    addAndMakeVisible (slider);
}

void LabelSlider::set_has_label (bool show, Pos pos, int width, int height, int font_size, int colour_index,
                                 juce::String const& name)
{
    LabeledControl::set_has_label (show, pos, width, height, font_size, colour_index, name);

    if (slider.getSliderStyle() == juce::Slider::LinearBarVertical)
        caption.vertical_text = 1;
}

void LabelSlider::ci_set_mapping_target (kel_app::Mapping_Interface* target, int mode, bool selected)
{
    auto const m = static_cast<kel_app::Mapping_Interface::MappingMode> (mode);
    UIControl::set_mapping_target (target, m, selected);
    slider.set_mapping_target (target, m, selected);
    slider.repaint();
}

} // namespace kel_gui
