#include "kel_gui/tuning/Tuning.h"

namespace kel_gui
{

Tuning::Tuning (kel_app::AudioApp_Interface* application, kel_midi::TuningData::Listener* listener)
    : UIComponent_Paged (application, "Tuning"), tuning_listener (listener)
{
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setFont (juce::Font (20.0f));
    addAndMakeVisible (caption);
}

Tuning::~Tuning() = default;

void Tuning::resized()
{
    auto area = getLocalBounds();

    if (num_pages >= 2)
        set_page_buttons_bounds (area.removeFromBottom (30));

    caption.setBounds (area.removeFromTop (40));
}

} // namespace kel_gui
