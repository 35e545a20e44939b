#pragma once

#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/vmod/Envs.h"
#include "kel_gui/vmod/LFOs.h"
#include "kel_gui/vmod/VMod.h"

namespace kel_midi { class Parameters; }

namespace kel_gui
{

// The V-Mod page: the eight virtual modulator sections in two rows of four, the strip of the
// four LFOs and the strip of the four envelopes under them. The window builds it only with the
// switch "has_vmod", over the parameters "/vmod" a..h, "/vlfo" 1..4 and "/venv" 1..4.
//
// Threads: the message thread only; what reaches the sections from other threads arrives through
// their value attachments.
class VMods : public UIComponent_Base
{
public:
    static constexpr int num_mods = 8;
    static constexpr int gap = 5;

    // The int after the colour index and the ratio are not used (the ratio goes to the LFO
    // strip, which does not use it either).
    VMods (kel_app::AudioApp_Interface* app, kel_midi::Parameters& registry, int colour_index, int, float ratio);
    ~VMods() override;

    // Black.
    void paint (juce::Graphics& g) override;
    // Modulators 1-4 and 5-8 (5 pixels below the first row), then the LFOs and the envelopes
    // (each 0.75 of a modulator row).
    void resized() override;
    // Whether any modulator, LFO or envelope section is dirty.
    bool is_component_dirty (bool) const override;

    kel_midi::Parameters& registry;
    int const colour_index;
    // The destinations offered: entry 0 "None" and no parameter, then the registry's list.
    juce::StringArray dest_names;
    juce::Array<kel_midi::Parameter*> dest_params;
    LFOs lfos;
    Envs envs;
    juce::OwnedArray<VMod> vmods;

private:
    JUCE_DECLARE_NON_COPYABLE (VMods)
};

class Toolkit_Window;

// The page of the "V-Mod" item, with the switch "has_vmod": the window's create_vmods (which a
// device window may override) makes it; none without the switch or a registry.
std::unique_ptr<juce::Component> build_vmods_page (Toolkit_Window& window);

} // namespace kel_gui
