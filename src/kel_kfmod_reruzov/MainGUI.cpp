#include "kel_kfmod_reruzov/MainGUI.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Buffers.h"

namespace kel_kf::Reruzov
{

MainGUI::MainGUI (kel_app::AudioApp_Interface* app)
    : kel_gui::MainGUI_Base (app),
      m_session_presets (std::make_unique<Presets> ("Sessions", "Session", "Sessions", num_sessions, 2, -1))
{
    auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;
    m_session_presets->midi_proc = hub;

    auto* registry = hub != nullptr ? hub->get_params() : nullptr;
    auto const* layout = registry != nullptr ? registry->get_sysex_buffers().get (2, 0) : nullptr;

    // Each session starts at the registry's defaults, with the session image laid out; the live
    // values are not touched. The image holds the defaults where the device's sysex layer can
    // write them, zeroes otherwise.
    for (int i = 0; i < num_sessions; ++i)
    {
        auto* session = new Reruzov_Session (hub, i, "Init Session", "Session");

        if (layout != nullptr)
            session->sysex_buf.set_payload (*layout);

        if (m_session_presets->add (session, true) != -1)
            session->to_sysex();
    }
}

MainGUI::~MainGUI() = default;

int MainGUI::selected_index (int synth) const
{
    if (synth == -1)
        synth = m_current_synth;

    return synth == part_synth1 ? 0 : 1;
}

int MainGUI::get_selected_preset (int synth) const
{
    return m_selected_preset[(size_t) selected_index (synth)];
}

void MainGUI::set_selected_preset (int slot, int synth)
{
    m_selected_preset[(size_t) selected_index (synth)] = slot;
}

} // namespace kel_kf::Reruzov
