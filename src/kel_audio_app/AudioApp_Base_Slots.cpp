#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_audio_app
{

void AudioApp_Base::complete_synth_setup (bool force)
{
    std::lock_guard<std::mutex> const lock (m_setup_mutex);

    if (m_synth_setup_done && ! force)
        return;

    m_synth_setup_done = true;
    setup_data_access();

    if (auto* hub = get_hub(); hub != nullptr && hub->get_params() != nullptr && ! is_ext_app())
        hub->get_params()->init_parameters();

    init_presets (false);
    data_init_completed();

    // The window is built on the message thread once the model is complete.
    if (m_processor != nullptr)
        m_processor->triggerAsyncUpdate();
}

void AudioApp_Base::init_presets (bool)
{
}

void AudioApp_Base::data_init_completed()
{
}

void AudioApp_Base::load_presets_in_bg (bool)
{
}

bool AudioApp_Base::do_auto_save (Auto_Save)
{
    return false;
}

bool AudioApp_Base::do_auto_save_new (int, Auto_Save)
{
    return false;
}

bool AudioApp_Base::do_seq_auto_save (bool)
{
    return false;
}

} // namespace kel_audio_app
