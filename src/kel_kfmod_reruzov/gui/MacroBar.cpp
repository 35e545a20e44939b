/*
 * Builds a row of knobs, ties them to other sliders and paints the strip behind them. The
 * constructor fills two arrays through add_knob, which gives each knob the same rotary style and
 * range. Nothing is linked until bind is called for a knob; from then on the two sliders work on
 * one shared value.
 */
#include "kel_kfmod_reruzov/gui/MacroBar.h"

namespace kel_kf::Reruzov
{

MacroBar::MacroBar (kel_gui::SynthMain_Interface& synth_page)
    : kel_gui::UIComponent_Base (synth_page.get_app(), "MacroBar"), page (synth_page)
{
    for (int i = 0; i < num_knobs; ++i)
    {
        // Component names count from 0 and captions from 1: i = 0 gives "Macro0" with the caption
        // "Macro 1".
        add_knob (macro_knobs, "Macro" + juce::String (i), "Macro " + juce::String (i + 1), page.get_colour());
        add_knob (vmacro_knobs, "VMacro" + juce::String (i), "VMacro " + juce::String (i + 1), juce::Colours::white);
    }
}

MacroBar::~MacroBar()
{
    while (! vmacro_knobs.isEmpty())
        vmacro_knobs.removeLast();

    while (! macro_knobs.isEmpty())
        macro_knobs.removeLast();
}

void MacroBar::add_knob (juce::OwnedArray<kel_gui::LabelSlider>& knobs, juce::String const& name, juce::String const& caption,
                         juce::Colour fill)
{
    // The caption takes the component's name when it is made; the component then gets its own.
    auto* knob = knobs.add (new kel_gui::LabelSlider (caption, false, nullptr));
    auto& s = knob->slider;
    s.set_style (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox, true, 80, 20);
    s.setRange (0.0, 127.0, 1.0);
    s.setColour (juce::Slider::rotarySliderFillColourId, fill);
    knob->set_has_label (true, kel_gui::LabeledControl::Pos::above, -1, -1, -1, -1, caption);
    knob->setName (name);
    addAndMakeVisible (knob);
}

void MacroBar::bind (kel_gui::LabelSlider& knob, juce::Slider* control, juce::String const& tooltip)
{
    if (control == nullptr)
        return;

    // The position is copied silently first; referTo then joins both values, so a later move of
    // either slider reaches the other.
    knob.slider.setValue (control->getValue(), juce::dontSendNotification);
    knob.slider.getValueObject().referTo (control->getValueObject());
    knob.slider.setTooltip (tooltip);
}

void MacroBar::paint (juce::Graphics& g)
{
    auto const w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (top_colour), w / 2, 0.0f, juce::Colour (bottom_colour), w / 2, h, false));
    g.fillAll();
    g.setColour (page.get_colour());
    g.drawRect (getLocalBounds(), 1);
}

void MacroBar::lookAndFeelChanged()
{
    UIComponent_Base::lookAndFeelChanged();

    // Only the macro knobs follow the page's colour; the V-Macro knobs keep the white they were
    // built with.
    for (auto* knob : macro_knobs)
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, page.get_colour());

    repaint();
}

void MacroBar::resized()
{
    juce::FlexBox row;

    // A basis of 0 with equal growth gives all knobs the same width: a bar 1602 wide leaves 1600
    // inside the border, 100 for each of sixteen.
    for (auto* knobs : { &macro_knobs, &vmacro_knobs })
        for (auto* knob : *knobs)
            row.items.add (juce::FlexItem (*knob).withFlex (1.0f, 1.0f, 0.0f));

    row.performLayout (getLocalBounds().reduced (1).toFloat());
}

} // namespace kel_kf::Reruzov
