#include "kel_gui/perform/MorphControls.h"
#include "kel_gui/main/MainGUI_Base.h"

namespace kel_gui
{

namespace
{
    constexpr int gap = 4;
}

MorphControls::MorphControls (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "MorphControls")
{
    morph_slider.setRange (0.0, 127.0, 1.0);
    morph_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    morph_slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);

    exclude_toggle.addListener (this);
    addAndMakeVisible (exclude_toggle);
    addAndMakeVisible (morph_slider);
}

MorphControls::~MorphControls()
{
    exclude_toggle.removeListener (this);
}

void MorphControls::buttonClicked (juce::Button* button)
{
    if (button != &exclude_toggle)
        return;

    auto const on = exclude_toggle.getToggleState();

    if (auto* window = main_gui != nullptr ? main_gui : findParentComponentOfClass<MainGUI_Base>())
        window->highlight_section_labels (on, kel_app::Mapping_Interface::MAPPING_EXCLUDE_MORPH);

    listeners.call ([on] (Listener& l) { l.exclude_morph (on); });
}

void MorphControls::resized()
{
    juce::FlexBox row;
    row.alignItems = juce::FlexBox::AlignItems::center;
    row.items.add (juce::FlexItem (exclude_toggle).withFlex (1.0f).withHeight (28.0f));
    row.items.add (juce::FlexItem (morph_slider).withFlex (2.0f).withHeight (28.0f).withMargin (juce::FlexItem::Margin (0, 0, 0, gap)));
    row.performLayout (getLocalBounds().reduced (gap));
}

} // namespace kel_gui
