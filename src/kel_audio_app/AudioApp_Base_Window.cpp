#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_audio_app
{

bool AudioApp_Base::post_create (juce::AudioProcessorEditor* editor, bool show)
{
    auto const existed = m_main_gui != nullptr;

    if (! existed)
    {
        create_gui (true);
        create_gui (false);

        if (m_main_gui != nullptr)
        {
            if (auto* hub = get_hub())
                m_main_gui->set_midi_connected (hub->get_port (kel_midi::Port_Role::synth)->status == kel_midi::MIDIPort::CONNECTED);

            m_main_gui->post_create();
        }
    }

    auto* component = dynamic_cast<juce::Component*> (m_main_gui);

    if (component == nullptr)
        return false;

    if (editor != nullptr)
    {
        if (show)
            component->setVisible (true);

        editor->addAndMakeVisible (component);
    }

    m_completed_init = true;

    auto const plugin = kel_app::AppState::m_vst || kel_app::AppState::m_vst3 || kel_app::AppState::m_au;
    component->postCommandMessage (plugin && existed ? -106 : -100);
    return true;
}

bool AudioApp_Base::show_midi_monitor (bool use_setting) const
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        return kel_app::AppState::m_p_instance != nullptr && kel_app::AppState::m_p_instance->get_switch ("testflight");

    return use_setting && static_cast<bool> (get_setting ("show_midi_monitor", false));
}

} // namespace kel_audio_app
