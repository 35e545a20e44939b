#include "kel_gui/perform/PerformanceView.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

namespace
{
    constexpr int label_h = 20;
    constexpr int knob_h = 70;
    constexpr int gap = 4;
}

PerformanceView::PerformanceView (kel_app::AudioApp_Interface* application, int, XYPanel* xy, PerformControls* controls,
                                  PerformanceMixer* performance_mixer, juce::StringArray const&,
                                  juce::StringArray const&, bool, int, bool, int)
    : UIComponent_Base (application, "PerformanceView"),
      xy_panel (xy),
      perform_controls (controls),
      mixer (performance_mixer)
{
    for (int i = 0; i < num_macro_knobs; ++i)
    {
        auto const name = default_name (i);
        auto* label = macro_labels.add (new MyLabel ("Macro " + juce::String (i + 1), nullptr));
        label->setText (name, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (label);

        auto* knob = macro_knobs.add (new MySlider (name));
        knob->setRange (0.0, 127.0, 1.0);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 16);
        knob->addListener (this);
        addAndMakeVisible (knob);
    }
}

PerformanceView::~PerformanceView()
{
    for (auto* knob : macro_knobs)
        knob->removeListener (this);
}

void PerformanceView::init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub)
{
    UIComponent_Base::init (window, hub);
    set_vmacro_names();

    if (auto* h = get_hub())
        for (int i = 0; i < num_macro_knobs && i < kel_midi::MIDIProcessor::num_vmacros; ++i)
            if (auto* macro = h->get_vmacro (i))
                macro_knobs[i]->setValue (macro->pos, juce::dontSendNotification);
}

void PerformanceView::set_vmacro_names()
{
    auto* hub = get_hub();

    if (hub == nullptr)
        return;

    for (int i = 0; i < num_macro_knobs && i < kel_midi::MIDIProcessor::num_vmacros; ++i)
        if (auto* macro = hub->get_vmacro (i))
            macro_labels[i]->setText (macro->name.isNotEmpty() ? macro->name : default_name (i),
                                      juce::dontSendNotification);
}

void PerformanceView::create_selector (Selector_Base&, juce::Array<MyTextButton*>&, juce::Array<MyTextButton*>&,
                                       juce::Array<MyTextButton*>&, bool)
{
}

void PerformanceView::selector_pressed (juce::Button* button)
{
    last_pressed = button;
}

void PerformanceView::sliderValueChanged (juce::Slider* slider)
{
    auto const index = macro_knobs.indexOf (dynamic_cast<MySlider*> (slider));
    auto* hub = get_hub();

    if (index < 0 || hub == nullptr || index >= kel_midi::MIDIProcessor::num_vmacros)
        return;

    if (auto* macro = hub->get_vmacro (index))
        macro->set_pos (juce::roundToInt (slider->getValue()), true);
}

void PerformanceView::resized()
{
    auto row = getLocalBounds().reduced (gap).removeFromTop (label_h + knob_h);
    auto const w = row.getWidth() / num_macro_knobs;

    for (int i = 0; i < num_macro_knobs; ++i)
    {
        auto cell = row.removeFromLeft (w).reduced (gap / 2, 0);
        macro_labels[i]->setBounds (cell.removeFromTop (label_h));
        macro_knobs[i]->setBounds (cell);
    }
}

} // namespace kel_gui
