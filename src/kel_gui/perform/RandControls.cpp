#include "kel_gui/perform/RandControls.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_gui
{

namespace
{
    constexpr int gap = 4;
}

RandControls::RandControls (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "RandControls")
{
    amount_slider.setRange (0.0, 100.0, 1.0);
    amount_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    amount_slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);
    amount_slider.setValue (default_amount, juce::dontSendNotification);

    exclude_toggle.addListener (this);
    rand_button.addListener (this);

    for (juce::Component* c : { (juce::Component*) &exclude_toggle, (juce::Component*) &rand_button,
                                (juce::Component*) &mode_combo, (juce::Component*) &amount_slider })
        addAndMakeVisible (c);
}

RandControls::~RandControls()
{
    exclude_toggle.removeListener (this);
    rand_button.removeListener (this);
}

void RandControls::init (bool)
{
    mode_combo.clear (juce::dontSendNotification);
    mode_combo.addItemList (mode_names(), 1);
    mode_combo.setSelectedItemIndex (0, juce::dontSendNotification);
    amount_slider.setValue (default_amount, juce::dontSendNotification);
}

int RandControls::get_mode() const
{
    return juce::jmax (0, mode_combo.getSelectedItemIndex());
}

int RandControls::get_amount() const
{
    return juce::roundToInt (amount_slider.getValue());
}

void RandControls::do_rand (int section, juce::String const& filter, bool all, bool update)
{
    auto* hub = midi_hub != nullptr ? midi_hub : get_hub();
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;

    if (registry == nullptr)
        return;

    kel_midi::Parameters::Rand_Args args;
    args.mode = get_mode();
    args.a = get_amount();
    args.dials_only = ! all;

    kel_midi::Parameters::Rand_Options how;
    how.section = section;
    how.name_filter = filter;
    how.send = true;
    how.update = update;
    how.undo = true;
    registry->rand (args, how);
}

void RandControls::buttonClicked (juce::Button* button)
{
    if (button == &rand_button)
    {
        do_rand (kel_midi::Parameters::all_sections, {}, false, true);
    }
    else if (button == &exclude_toggle)
    {
        auto const on = exclude_toggle.getToggleState();

        if (auto* window = main_gui != nullptr ? main_gui : findParentComponentOfClass<MainGUI_Base>())
            window->highlight_section_labels (on, kel_app::Mapping_Interface::MAPPING_EXCLUDE_RAND);

        listeners.call ([on] (Listener& l) { l.exclude_rand (on); });
    }
}

void RandControls::resized()
{
    juce::FlexBox row;
    row.alignItems = juce::FlexBox::AlignItems::center;
    auto const item = [] (juce::Component& c, float w) {
        return juce::FlexItem (c).withFlex (w).withHeight (28.0f).withMargin (juce::FlexItem::Margin (0, gap, 0, 0));
    };
    row.items.add (item (exclude_toggle, 1.2f));
    row.items.add (item (mode_combo, 1.0f));
    row.items.add (item (amount_slider, 1.6f));
    row.items.add (item (rand_button, 0.6f));
    row.performLayout (getLocalBounds().reduced (gap));
}

} // namespace kel_gui
