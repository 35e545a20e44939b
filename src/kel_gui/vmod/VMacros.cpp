#include "kel_gui/vmod/VMacros.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

namespace
{
    constexpr int gap = 4;
    constexpr int max_macro_h = 140;
}

VMacros::VMacros (kel_app::AudioApp_Interface* application, kel_midi::Parameters& params, int, int, float)
    : UIComponent_Base (application, "VMacros"), registry (params)
{
    for (int i = 0; i < num_macros; ++i)
        addAndMakeVisible (macros.add (new VMacro (application, i)));
}

VMacros::~VMacros() = default;

void VMacros::init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub)
{
    UIComponent_Base::init (window, hub);

    if (auto* h = get_hub())
        for (int i = 0; i < num_macros && i < kel_midi::MIDIProcessor::num_vmacros; ++i)
            if (auto* macro = h->get_vmacro (i))
            {
                if (macro->name.isNotEmpty())
                    macros[i]->set_macro_name (macro->name);

                macros[i]->pos_slider.setValue (macro->pos, juce::dontSendNotification);
            }
}

void VMacros::show_single (bool one)
{
    single = one;
    resized();
}

bool VMacros::is_component_dirty (bool) const
{
    for (auto* m : macros)
        if (m->is_dirty())
            return true;

    return false;
}

void VMacros::resized()
{
    auto area = getLocalBounds().reduced (gap);
    area.setHeight (juce::jmin (area.getHeight(), max_macro_h));
    auto const shown_index = juce::jlimit (0, num_macros - 1, single_index);
    auto const count = single ? 1 : num_macros;
    auto const w = area.getWidth() / count;

    for (int i = 0; i < num_macros; ++i)
    {
        auto const shown = ! single || i == shown_index;
        macros[i]->setVisible (shown);

        if (shown)
            macros[i]->setBounds (area.removeFromLeft (w).reduced (gap / 2, 0));
    }
}

} // namespace kel_gui
