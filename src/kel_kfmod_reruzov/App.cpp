#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/MainGUI.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_midi/Presets.h"

namespace kel_kf::Reruzov
{

App::App (kel_audio_app::AudioProcessor_Base* processor, juce::String version, kel_midi::Presets* presets,
          kel_audio_app::AppState* app_state, std::unique_ptr<kel_platform::Platform> platform)
    : kel_audio_app::AudioApp_Base (processor, std::move (version), presets, app_state, std::move (platform))
{
    m_options.is_device_app = true;
}

App::~App()
{
    stop_clock();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (auto* hub = get_midi_proc())
        hub->send_all_notes_off (false);
}

void App::init_app (bool)
{
    auto const mode = get_startup_mode();
    m_zezozi = mode.isNotEmpty() && mode != "reruzov" && mode != "Reruzov";
    auto* hub = new MIDIProcessor (this, &get_platform_layers(), m_zezozi);
    set_midi_proc (hub);
    m_version = get_app_version();

    // The registry, laid out over the device's patch and session images.
    auto* registry = new Parameters (hub);
    m_params = registry;
    hub->set_params (registry);
    Parameters::add_images (registry->get_sysex_buffers());
    registry->init_parameters();
    registry->process_macro_mod_dests (1);
    registry->process_macro_mod_dests (2);

    // The bank reaches the window and the registry through the hub when it reloads both parts.
    if (m_presets != nullptr)
        m_presets->midi_proc = hub;

    if (m_zezozi && m_presets != nullptr)
    {
        if (get_switch ("zezozi_has_banks"))
            m_presets->set_num (2048, 16, -1);
        else
            m_presets->set_num (128, 1, -1);
    }
}

void App::create_gui (bool first)
{
    if (first && get_main_gui_interface() == nullptr)
        set_main_gui (new MainGUI (this));
}

bool App::post_create (juce::AudioProcessorEditor* editor, bool show)
{
    // Reports whether a window exists, so callers never size an editor around nothing.
    return kel_audio_app::AudioApp_Base::post_create (editor, show);
}

} // namespace kel_kf::Reruzov
