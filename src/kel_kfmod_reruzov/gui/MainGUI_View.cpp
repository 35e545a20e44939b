// The Reruzov view inside the window's synth-page view: which part is edited (synth 1, synth 2
// or the session) and how a synth page shows (sections, macros or mod matrix at full size).

#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_kfmod_reruzov/gui/SessionMain.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/sysex/Sysex_Processor.h"

namespace kel_kf::Reruzov
{

using kel_midi::Sysex_Kind;

kel_gui::Presets_UI::Options MainGUI::patch_bar_options (bool session) const
{
    auto const* controller = dynamic_cast<App const*> (app);
    auto options = controller != nullptr ? controller->patch_bar_options() : kel_gui::Presets_UI::Options();

    if (session)
        options.has_fetch = options.has_upload = options.has_sysex = options.has_audition = false;

    return options;
}

void MainGUI::select_mode (ViewMode mode, int synth)
{
    auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;
    auto* bar = get_patch_bar();

    if (mode != ViewMode::session)
    {
        // The view buttons choose how the synth shows.
        auto const shown = macro_button.getToggleState() ? ViewMode::macro
                           : mod_button.getToggleState() ? ViewMode::mod
                                                         : ViewMode::synth;
        set_mode (shown, synth);
        bind_patches (synth == -1 && hub != nullptr ? hub->get_current_instance() : synth);
        (synth != 0 ? synth2_button : synth1_button).setToggleState (true, juce::dontSendNotification);
    }
    else
    {
        if (get_view_mode() != view_synth)
            MainGUI_Base::set_view_mode (view_synth);

        set_mode (ViewMode::session, -1);

        if (hub != nullptr)
            hub->set_current_sysex_buf (kind_number (Sysex_Kind::session), 0);

        if (bar != nullptr)
            bar->set_presets (session_page, false, session_presets.get(), 0, patch_bar_options (true));

        // The page edits the session the bar names from the first showing on: its lists store
        // into it, and a Store writes them with its values.
        auto const current = bar != nullptr ? bar->m_current : session_presets->get_current();

        if (auto* shown = session_presets->get (current, kel_app::Presets_Interface::Lookup::load);
            shown != nullptr && session_page != nullptr && session_page->get_current_session_index() != current)
            session_page->preset_changed (kind_number (Sysex_Kind::session), current,
                                          shown->get_name (kel_app::Preset_Interface::Name::plain), true);

        session_button.setToggleState (true, juce::dontSendNotification);
    }

    if (is_full_screen())
        resized();
    else
        update_window_size();
}

// The patch bar edits the patches of the synth, and the hub's current image is that synth's.
void MainGUI::bind_patches (int synth)
{
    auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;

    if (hub != nullptr)
        hub->set_current_sysex_buf (kind_number (Sysex_Kind::patch), synth);

    if (auto* bar = get_patch_bar(); bar != nullptr && app != nullptr)
        bar->set_presets (this, false, dynamic_cast<kel_midi::Presets*> (app->get_presets()), synth,
                          patch_bar_options (false));
}

void MainGUI::set_mode (ViewMode mode, int synth)
{
    if (kel_gui::view_has (get_view_mode(), kel_gui::View_Part::vpage))
        return;

    if (selected_synth != part_session)
        prev_selected_synth = selected_synth;

    if (mode == ViewMode::session)
    {
        // The session has no synth: one given is only remembered for the way back, and nothing
        // is fetched while the session shows.
        if (synth != -1)
            prev_selected_synth = synth;

        set_selected_synth (part_session);
    }
    else
    {
        if (synth == -1 && selected_synth == part_session)
            synth = prev_selected_synth;

        if (synth != -1 && synth != selected_synth)
        {
            set_selected_synth (synth);
            fetch_selected_patch();
        }

        if (selected_synth == part_synth1 || selected_synth == part_synth2)
        {
            // The hub edits the part before its page shows: the switch's recheck compares the
            // part shown, not the one left.
            auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;

            if (hub != nullptr && selected_synth != get_current_synth_instance())
                hub->set_current_sysex_buf (kind_number (Sysex_Kind::patch), selected_synth);

            show_synth (selected_synth);
        }
    }

    if (mode == ViewMode::macro)
        refresh_perf_macro_names();

    for (auto* page : { synth_page_1, synth_page_2 })
        if (page != nullptr)
            page->set_mode ((int) mode);

    prev_view_mode = view_mode;
    view_mode = mode;
    set_sub_mode (get_sub_mode(), false);
    set_child_visibility();
    // A touch window keeps its size on a view change, so no layout pass renames the button.
    refresh_patches_button();
}

// The device's current patch of the selected synth replaces the editor's; the reply is applied
// by the device layer when it comes.
void MainGUI::fetch_selected_patch()
{
    auto* hub = app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (app->get_midi_proc()) : nullptr;

    if (auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr)
        sysex->fetch_sysex_buf (kind_number (Sysex_Kind::patch), selected_synth, kel_midi::Sysex_Processor::Fetch::single());
}

void MainGUI::set_view_mode (int mode)
{
    MainGUI_Base::set_view_mode (mode);

    if (kel_gui::view_has (mode, kel_gui::View_Part::keeps_device_view))
    {
        set_child_visibility();
        return;
    }

    // Back from another page shows the Reruzov view as it was; the session keeps its synth
    // remembered.
    auto const synth = view_mode == ViewMode::session ? prev_selected_synth : selected_synth;
    set_mode (view_mode, synth);
    size_bank_for_view();

    if (mode == view_perform)
    {
        refresh_perf_macro_names();

        if (auto* page = get_performance_view())
            page->resized();
    }
}

} // namespace kel_kf::Reruzov
