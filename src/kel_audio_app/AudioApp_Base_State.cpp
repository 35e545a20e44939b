#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/SettingsText.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"

namespace kel_audio_app
{

void AudioApp_Base::restore (juce::XmlElement const&)
{
}

void AudioApp_Base::store (juce::XmlElement&)
{
}

void AudioApp_Base::store_current_state (juce::XmlElement& element)
{
    auto* hub = get_hub();

    if (m_presets == nullptr || hub == nullptr)
        return;

    auto* port = hub->get_port (kel_midi::Port_Role::synth);
    auto* per_instance = element.createNewChildElement ("per_instance");
    per_instance->setAttribute ("plugin_instance", m_plugin_instance);
    per_instance->setAttribute ("midi_in_0", port->get_in_name());
    per_instance->setAttribute ("midi_out_0", port->get_out_name());
    per_instance->setAttribute ("midi_ch_0", port->get_channel (0));
}

bool AudioApp_Base::restore_current_state (juce::XmlElement const& element, Restore)
{
    auto const* per_instance = kel_app::find_child_ignoring_case (element, "per_instance");

    if (per_instance == nullptr)
        return true;

    // Only what the element holds changes: a state without a port keeps the saved one.
    for (auto const* key : { "midi_in_0", "midi_out_0" })
        if (per_instance->hasAttribute (key))
            m_app_state->set_setting (key, per_instance->getStringAttribute (key), true);

    // A channel is 1 to 16; anything else would leave the part sending nothing.
    if (auto const channel = kel_app::SettingsText::parse_int_in_range (per_instance->getStringAttribute ("midi_ch_0"), 1, 16))
    {
        m_app_state->set_setting ("midi_ch_0", *channel, true);

        if (auto* hub = get_hub())
            hub->get_port (kel_midi::Port_Role::synth)->set_channel (0, *channel);
    }

    return true;
}

void AudioApp_Base::load_plugin_state()
{
}

} // namespace kel_audio_app
