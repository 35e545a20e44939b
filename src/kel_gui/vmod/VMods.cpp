#include "kel_gui/vmod/VMods.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"

namespace kel_gui
{

namespace
{
    constexpr int row_h = 24;
    constexpr int gap = 4;
}

VMods::VMods (kel_app::AudioApp_Interface* application, kel_midi::Parameters& params, int, int, float)
    : UIComponent_Base (application, "VMods"), registry (params)
{
    for (int i = 0; i < num_mods; ++i)
    {
        auto* row = rows.add (new MyLabel ("V-Mod " + juce::String (i + 1), nullptr));
        row->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (row);
    }

    refresh_rows();
}

VMods::~VMods() = default;

void VMods::init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub)
{
    UIComponent_Base::init (window, hub);
    refresh_rows();
}

void VMods::refresh_rows()
{
    auto* hub = get_hub();

    for (int i = 0; i < num_mods; ++i)
    {
        auto text = "V-Mod " + juce::String (i + 1);
        auto const* mod = hub != nullptr && i < kel_midi::MIDIProcessor::num_vmods ? hub->get_vmod (i) : nullptr;

        if (mod != nullptr && mod->dest != nullptr)
            text << ": " << mod->dest->key;

        rows[i]->setText (text, juce::dontSendNotification);
    }
}

void VMods::resized()
{
    auto area = getLocalBounds().reduced (gap);

    for (auto* row : rows)
        row->setBounds (area.removeFromTop (row_h));
}

} // namespace kel_gui
