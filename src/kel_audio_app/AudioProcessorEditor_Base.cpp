#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/MainGUI_Interface.h"

namespace kel_audio_app
{

AudioProcessorEditor_Base::AudioProcessorEditor_Base (AudioProcessor_Base& owner)
    : juce::AudioProcessorEditor (owner), m_processor (&owner)
{
    setName ("KFMain");
    // It paints all of itself, so what lies under it is not painted first.
    setOpaque (true);

    if (kel_app::AppState::is_plugin())
        m_layout_probe = kel_platform::LayoutProbe::from_environment();
}

AudioProcessorEditor_Base::~AudioProcessorEditor_Base()
{
    stopTimer();
    m_layout_probe = nullptr;
}

void AudioProcessorEditor_Base::timerCallback()
{
    stopTimer();

    if (m_main_gui == nullptr || m_base_width <= 0)
        return;

    auto const zoom = juce::jmax (m_min_zoom, getWidth() / (double) m_base_width);
    m_main_gui->set_zoom ((float) zoom, kel_app::MainGUI_Interface::Zoom::skip_when_full);
}

} // namespace kel_audio_app
