#include "kel_kfmod_reruzov/Presets.h"
#include "kel_kfmod_reruzov/Reruzov_Session.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"

namespace kel_kf::Reruzov
{

bool Presets::holds (juce::XmlElement const& patch) const
{
    auto const session_bank = get_sysex_cat() == kel_midi::kind_number (kel_midi::Sysex_Kind::session);
    return patch.hasAttribute (Reruzov_Session::mode_attribute) == session_bank;
}

bool Presets::reload (bool load)
{
    if (! load)
        return false;

    auto* app = midi_proc != nullptr ? midi_proc->get_app() : nullptr;
    auto* gui = app != nullptr ? dynamic_cast<MainGUI*> (app->get_main_gui_interface()) : nullptr;
    auto* registry = app != nullptr ? dynamic_cast<kel_midi::Parameters*> (app->get_params()) : nullptr;

    // The window knows the selected slots, the sessions and the part in view.
    if (gui == nullptr || registry == nullptr)
        return false;

    auto const slot_1 = juce::jmax (0, gui->get_selected_preset (MainGUI::part_synth1));
    auto const slot_2 = juce::jmax (0, gui->get_selected_preset (MainGUI::part_synth2));
    auto& sessions = gui->get_session_bank();
    auto const session_slot = sessions.get_current();

    // The registry sends a synth patch to the part in view, so each part is put in view for its
    // send. The slots are fetched with lazy loading: a slot whose file has not been read yet
    // would otherwise go out as the empty patch it still is.
    auto const shown = gui->get_selected_synth();

    gui->set_selected_synth (MainGUI::part_synth1);

    if (auto* patch = get (slot_1, Lookup::load_now))
        registry->load (*patch, 1, MainGUI::part_synth1, true);

    gui->set_selected_synth (MainGUI::part_synth2);

    if (auto* patch = get (slot_2, Lookup::load_now))
        registry->load (*patch, 1, MainGUI::part_synth2, true);

    if (auto* session = sessions.get (session_slot, Lookup::load_now))
        registry->load (*session, 2, 0, true);

    gui->set_selected_synth (shown);
    return true;
}

} // namespace kel_kf::Reruzov
