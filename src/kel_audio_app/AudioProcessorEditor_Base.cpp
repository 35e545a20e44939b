#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/MainGUI_Interface.h"
#include "platform/Platform.h"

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
    close_boxes();
    m_layout_probe = nullptr;
}

void AudioProcessorEditor_Base::close_boxes()
{
    // The pop-up menus stand on the desktop and name no owner; only this plug-in's own code
    // shows menus through this copy of JUCE.
    juce::PopupMenu::dismissAllActiveMenus();
    // Nothing of the editor is dragged any more: the auto-repeat a press started (a combo's)
    // stops, so its timer does not outlive the plug-in's last editor.
    juce::Desktop::getInstance().beginDragAutoRepeat (0);

    // The instance's dialogs, and what their answers open (a cancelled task's report).
    if (auto* app = m_processor != nullptr ? m_processor->get_app() : nullptr)
        if (auto* dialogs = app->get_platform_layers().dialogs.get())
            dialogs->dismiss_with_follow_ups();

    // The window's own modal parts: everything modal inside the editor is inside the window.
    if (m_main_gui != nullptr)
        m_main_gui->close_modal_parts();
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
