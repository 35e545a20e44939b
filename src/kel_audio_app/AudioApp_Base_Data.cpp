#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_audio_app
{

void AudioApp_Base::setup_data_access()
{
    restore_hub_settings();
}

void AudioApp_Base::restore_hub_settings()
{
    if (m_hub_settings_restored || is_ext_app())
        return;

    auto* hub = get_hub();
    auto* file = m_app_state->get_settings_file();

    // The hub writes "midi_sets_dirty" with its settings: without it the file holds none of them.
    if (hub == nullptr || file == nullptr || ! file->containsKey ("midi_sets_dirty")
        || file->getIntValue ("midi_sets_dirty") == -1)
        return;

    m_hub_settings_restored = true;
    hub->restore (*file);

    if (m_main_gui != nullptr)
        m_main_gui->restore_props (*file);
}

juce::LookAndFeel* AudioApp_Base::init_laf()
{
    return nullptr;
}

juce::LookAndFeel* AudioApp_Base::create_laf (int)
{
    return nullptr;
}

} // namespace kel_audio_app
