#pragma once

#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/StubSysexProcessor.h"

#include <functional>
#include <vector>

namespace kf_test
{

// The processor's Reruzov window (built when there is none yet), editing the part in the view.
inline kel_kf::Reruzov::MainGUI& show_reruzov_window (kel_audio_app::AudioProcessor_Base& processor, int part,
                                                     kel_kf::Reruzov::App::ViewMode view = kel_kf::Reruzov::App::ViewMode::synth)
{
    auto* app = processor.get_app();

    if (app->get_main_gui_interface() == nullptr)
        static_cast<kel_kf::Reruzov::App*> (app)->create_gui (true);

    auto& gui = *dynamic_cast<kel_kf::Reruzov::MainGUI*> (app->get_main_gui_interface());
    gui.set_selected_synth (part);

    if (view != gui.get_reruzov_view_mode())
        gui.set_mode (view, -1);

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

// The window's own synth and session pages step aside for a test's stand-in pages and
// controls: hidden, out of the page list and the window's section list, their controls no
// longer bound to the parameters. Message thread.
inline void release_real_pages (kel_kf::Reruzov::MainGUI& window)
{
    std::vector<juce::Component*> pages { window.get_synth_page (0), window.get_synth_page (1), window.get_session_page() };
    auto* app = window.get_app();
    auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;

    for (auto* page : pages)
    {
        if (page == nullptr)
            continue;

        page->setVisible (false);

        if (registry != nullptr)
            for (auto* p : registry->get_params())
                if (p != nullptr && p->control != nullptr && page->isParentOf (p->control))
                    hub->unregister_update (p->control);

        std::function<void (juce::Component&)> forget_sections = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* section = dynamic_cast<kel_gui::UIComponent_Section*> (child))
                    window.remove_section (section);

                forget_sections (*child);
            }
        };

        forget_sections (*page);
    }

    window.synth_pages.clear();
}

} // namespace kf_test
