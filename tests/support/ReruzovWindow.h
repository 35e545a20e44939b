#pragma once

#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_midi/params/Parameters.h"
#include "support/StubSysexProcessor.h"

namespace kf_test
{

// The processor's Reruzov window (built when there is none yet), showing the part in the view.
inline kel_kf::Reruzov::MainGUI& show_reruzov_window (kel_audio_app::AudioProcessor_Base& processor, int part,
                                                     int view_mode = 0)
{
    auto* app = processor.get_app();

    if (app->get_main_gui_interface() == nullptr)
        static_cast<kel_kf::Reruzov::App*> (app)->create_gui (true);

    auto& gui = *dynamic_cast<kel_kf::Reruzov::MainGUI*> (app->get_main_gui_interface());
    gui.set_current_synth (part);
    gui.get_selector()->set_view_mode (view_mode);
    return gui;
}

// Replaces the hub's sysex layer with one that keeps what it is asked to send.
inline SendingSysexProcessor& install_sending_sysex_layer (kel_midi::MIDIProcessor& hub, kel_midi::Parameters& registry)
{
    auto* layer = new SendingSysexProcessor (&hub);
    hub.set_sysex_processor (layer, true);
    layer->take_layouts (registry);
    return *layer;
}

} // namespace kf_test
