#pragma once

#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/synth/SynthMain_Interface.h"

namespace kel_kf::Reruzov
{

// A strip of sixteen knobs on a synth page: the part's eight macros and the eight V-Macros.
// Each knob shares its value with the position control of its macro or V-Macro once the page
// binds it; the bar itself sends nothing, the bound control does.
//
// Threads: the message thread only.
class MacroBar : public kel_gui::UIComponent_Base
{
public:
    static constexpr int num_knobs = 8;
    static constexpr juce::uint32 top_colour = 0xff202020;
    static constexpr juce::uint32 bottom_colour = 0xff101010;

    explicit MacroBar (kel_gui::SynthMain_Interface& page);
    ~MacroBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The part's colour changed (a colour picked for it): the macro knobs take it.
    void lookAndFeelChanged() override;

    // The knob shares the control's value and takes the tooltip (a null control: nothing).
    static void bind (kel_gui::LabelSlider& knob, juce::Slider* control, juce::String const& tooltip);

    kel_gui::SynthMain_Interface& page;
    juce::OwnedArray<kel_gui::LabelSlider> macro_knobs;
    juce::OwnedArray<kel_gui::LabelSlider> vmacro_knobs;

private:
    void add_knob (juce::OwnedArray<kel_gui::LabelSlider>& knobs, juce::String const& name, juce::String const& caption,
                   juce::Colour fill);

    JUCE_DECLARE_NON_COPYABLE (MacroBar)
};

} // namespace kel_kf::Reruzov
