#include "kel_gui/labelled/LabelSlider.h"

namespace kel_gui
{

LabelSlider::LabelSlider (juce::String const& name, bool bipolar, kel_midi::Parameter* p)
    : Slider_Wrapper (name, p), XYSource_Interface (Kind::label_slider, this)
{
    parameter = p;
    slider.bipolar = bipolar;
    slider.parameter = p;   // taken as it is; the colours follow when it is bound
    slider.owner_wrapper = this;
}

} // namespace kel_gui
