#include "kel_gui/vmod/VMacro.h"

namespace kel_gui
{

namespace
{
    constexpr int label_h = 22;
    constexpr int gap = 2;
}

VMacro::VMacro (kel_app::AudioApp_Interface* application, int macro_index)
    : UIComponent_Base (application, "VMacro" + juce::String (macro_index + 1)), index (macro_index)
{
    name_label.setText ("V-Macro " + juce::String (macro_index + 1), juce::dontSendNotification);
    name_label.setEditable (false, true, false);
    name_label.setJustificationType (juce::Justification::centred);
    name_label.setColour (juce::Label::textColourId, juce::Colours::white);
    name_label.addListener (this);

    pos_slider.setRange (0.0, 127.0, 1.0);
    pos_slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    pos_slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 16);

    addAndMakeVisible (name_label);
    addAndMakeVisible (pos_slider);
}

VMacro::~VMacro()
{
    name_label.removeListener (this);
}

void VMacro::set_macro_name (juce::String const& name)
{
    name_label.setText (name, juce::dontSendNotification);
}

void VMacro::refresh_midi_mapped_status()
{
    pos_slider.repaint();
}

void VMacro::update_dirty_state (bool is_dirty, bool)
{
    if (dirty == is_dirty)
        return;

    dirty = is_dirty;
    repaint();
}

void VMacro::labelTextChanged (juce::Label* label)
{
    if (label != &name_label)
        return;

    auto const name = name_label.getText();
    listeners.call ([this, &name] (Listener& l) { l.vmacro_name_changed (index, name); });
}

void VMacro::resized()
{
    auto area = getLocalBounds().reduced (gap);
    name_label.setBounds (area.removeFromTop (label_h));
    pos_slider.setBounds (area);
}

} // namespace kel_gui
