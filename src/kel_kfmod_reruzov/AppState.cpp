#include "kel_kfmod_reruzov/AppState.h"

namespace kel_kf::Reruzov
{

AppState::AppState (juce::AudioProcessor* processor)
    : kel_audio_app::AppState (processor, "Knobforge-Reruzov", "Reruzov", "Reruzov", 0, nullptr)
{
    for (auto const* name : { "new_auto_save", "has_midi_learn", "has_vmacro" })
        set_switch (name, true);

    m_port_names = { "Reruzov", "Reruzov Zezozi MIDI" };
    m_extra_colour = juce::Colours::magenta;
    m_mapping_colour = juce::Colour (0xa08080ff);
    m_device_number = 83;
    m_device_id = 1432;
    m_version_suffix = "b";
}

} // namespace kel_kf::Reruzov
