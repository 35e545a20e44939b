#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/status/StatusBar.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MIDIProcessor_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/setup/Setup.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <cmath>
#include <utility>

// Command messages and the window's timer. Everything here runs on the message thread: the
// commands are posted to the window's component and the timer is a juce::Timer.

namespace kel_gui
{

namespace
{
    using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;

    constexpr auto basic_operation_text =
        "1. To return to the synth selection screen, short-press on the icon in the top left corner of the screen."
        "\n\n2. To enter setup for this synth, long-press on the icon.";

    // x to the nearest integer, halves to the even neighbour (63.5 -> 64, 62.5 -> 62).
    double round_half_even (double x)
    {
        auto const lower = std::floor (x);
        auto const fraction = x - lower;

        if (fraction > 0.5)
            return lower + 1.0;

        if (fraction < 0.5)
            return lower;

        return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;
    }

    // A start reopens the slot in every part of the editor, not only in the one the bar edits:
    // each other part that no patch reached yet (a device that answered first filled it) takes
    // the slot as its stored patch, unsent, so that every part shows the patch the bar names.
    // The parts are those the device has a patch image for in the bank's kind. The device's
    // patches come over them when they come.
    void fill_other_parts (Presets_UI& bar, kel_midi::MIDIProcessor& hub, int slot)
    {
        constexpr int max_parts = 16;   // no device has more parts of one patch kind
        auto* bank = bar.m_presets;
        auto* params = hub.get_params();
        auto* layer = hub.get_sysex_processor();

        if (bank == nullptr || params == nullptr || layer == nullptr || bar.m_options.tuning_tables)
            return;

        auto* patch = dynamic_cast<kel_midi::Preset*> (bank->get (slot, kel_app::Presets_Interface::Lookup::load_now));
        auto const edited = juce::jmax (0, bar.m_synth);
        auto const has_part = [&] (int part) { return layer->get_buffers().get (bank->get_sysex_cat(), part) != nullptr; };

        for (int part = 0; patch != nullptr && part < max_parts && has_part (part); ++part)
            if (part != edited && ! params->is_part_loaded (part))
                patch->load_gui (kel_midi::Preset::LoadGUIOptions::as_stored (part, nullptr));
    }

    void select_item_of (juce::ComboBox& combo, int index)
    {
        // getItemId gives 0 (no selection) for an index without an item.
        combo.setSelectedId (combo.getItemId (index), juce::dontSendNotification);
    }
}

//==============================================================================================
// Commands

void MainGUI_Base::handleCommandMessage (int command)
{
    switch (command)
    {
        case command_startup:
            m_startup_command = command;
            run_startup();
            break;
        case command_fetch_complete:
            update_dirty_state (Dirty_Refresh::sections | Dirty_Refresh::notify);
            break;
        case command_zoom:
            // The zoom stays 1.0 while full screen.
            if (m_full_screen || m_status_bar == nullptr)
                break;
            set_zoom ((float) m_status_bar->get_zoom_slider().getValue(), Zoom::resize);
            if (app != nullptr)
                app->do_auto_save (Auto_Save::settings_only | Auto_Save::whole_state_when_disabled);
            break;
        case command_dynamic_content:
            update_dynamic_content();
            break;
        case command_monitor_refresh:
        {
            // The monitor's news become rows, and the newest row comes into view.
            auto& monitor = get_midi_monitor();
            monitor.refresh();
            monitor.get_rows().resized();
            monitor.get_viewport().setViewPosition (0, monitor.get_rows().get_total_height());
            break;
        }
        case command_preset_names:
            if (m_patch_bar != nullptr)
                m_patch_bar->set_preset_names (true);
            break;
        case command_plugin_restored:
            m_startup_command = command;
            run_plugin_restored();
            break;
        case command_mapping_changed:
            ++m_mapping_refreshes;
            repaint();
            update_envelope();
            break;
        default:
            // command_browser and numbers that are not the window's own.
            break;
    }
}

void MainGUI_Base::update_envelope()
{
    for (auto* page : synth_pages)
        if (page != nullptr)
            page->update_envelope();
}

int MainGUI_Base::host_value_offset (double normalised, int min, int max)
{
    if (! std::isfinite (normalised) || max < min)
        return -1;

    auto const span = (double) max - (double) min;
    auto const d = round_half_even (normalised * span);

    if (d < 0.0 || d > span)
        return -1;

    return (int) d;
}

//==============================================================================================
// Start-up (-100)

void MainGUI_Base::run_startup()
{
    update_window_size();

    // The slot the last run left (the bank's first at a first start) fills the editor, every
    // part of it; the device's patches come over it and are compared with it: those that came
    // before the start waited for it (holds_fetched_patches) and are loaded now, the others
    // when they come. So the order of the device's answer and the window's start changes
    // nothing. A plug-in's parameters already hold its sound (the defaults it started at, then
    // what the host restored, in whatever order the host did it): its window shows them and
    // loads nothing.
    if (m_patch_bar != nullptr && ! kel_app::AppState::is_plugin())
    {
        auto const slot = m_patch_bar->remembered_slot();

        if (hub() != nullptr)
            fill_other_parts (*m_patch_bar, *m_hub, slot);

        m_patch_bar->load_preset (slot, false, true, false);
    }

    if (std::exchange (m_reopens_slot, false))
        if (auto* layer = hub() != nullptr ? m_hub->get_sysex_processor() : nullptr)
            layer->load_held_fetches();

    if (is_desktop() && get_switch ("has_setup"))
    {
        if (auto* page = get_settings_page())
            page->zoom_slider.setValue (m_zoom, juce::dontSendNotification);

        if (m_status_bar != nullptr)
            m_status_bar->get_zoom_slider().setValue (m_zoom, juce::dontSendNotification);

        set_zoom (m_zoom, Zoom::resize);
    }

    // The application state's switch is the process's: the window's app holds that state.
    if (get_switch ("kfcontrol"))
    {
        show_basic_operation();
    }
    else
    {
        show_startup_help();
        setVisible (true);

        if (kel_app::AppState::is_plugin())
            show_patch_name (select_current_patch());
    }

    // What the start kept of writes that a kill or a crash cut short, said once the window shows.
    if (app != nullptr)
        for (auto const& [title, text] : app->take_start_notices())
            kel_midi::FileIO::show_info (title, text);

    show_storage_warning();

    // The device's state is fetched once per hub, by the first successful handshake; a
    // device already connected and not yet fetched is fetched now. A port whose handshake
    // failed gets no requests.
    if (auto* h = hub())
    {
        h->request_full_fetch();
        h->set_startup_complete();
    }

    m_started = true;

    for (auto* section : std::vector<UIComponent_Section*> (m_sections))
        section->populate_custom_buttons (true);

    refresh_mapping_marks();
    m_start_delay_ticks = start_delay;
    startTimer (timer_period_ms);

    if (kel_app::AppState::m_standalone && (bool) setting ("full_screen"))
        show_full_screen (true);

    if (! (bool) setting ("default_skin_set"))
    {
        set_setting ("skin", 4, false);
        set_setting ("default_skin_set", true, true);
    }

    if (is_desktop())
        show_update_notice();

    if (kel_app::AppState::is_plugin())
        set_child_visibility();

    startup_complete();
}

// Shown once: the setting is stored before the box opens, so a crash while it is open does not
// bring it back.
void MainGUI_Base::show_basic_operation()
{
    if ((bool) setting ("kfcontrol_basicopshown"))
        return;

    set_setting ("kfcontrol_basicopshown", true, true);

    if (auto* dialogs = dialogs_of (app))
        dialogs->show_info ("Basic Operation", basic_operation_text);
}

// The alert returns at once: a plug-in's start in its host goes on while it is open.
void MainGUI_Base::show_storage_warning()
{
    if (app == nullptr)
        return;

    if (auto const warning = app->take_storage_warning(); warning.title.isNotEmpty())
        if (auto* dialogs = dialogs_of (app))
            dialogs->show_warning (warning.title, warning.text);
}

// The help opens unless the user turned it off for this version.
void MainGUI_Base::show_startup_help()
{
    auto const skip = (bool) setting ("skip_help_at_startup");
    auto const last_version = setting ("last_version_run").toString();

    if (skip && last_version == startup_version)
        return;

    if (m_status_bar != nullptr)
        m_status_bar->get_help_button().setToggleState (true, juce::sendNotification);

    set_setting ("last_version_run", startup_version, true);
}

// The automatic check; the settings page marks an available update and the status bar shows
// it unless the user skipped that version.
void MainGUI_Base::show_update_notice()
{
    if (app == nullptr)
        return;

    app->check_for_update (kel_app::AudioApp_Interface::Update_Check::automatic);
    auto const version = app->get_update_ver();

    if (auto* page = get_settings_page(); version.isNotEmpty() && page != nullptr)
    {
        auto& button = page->check_updates_button;
        button.setButtonText ("Update: " + version);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    }

    if ((int) setting ("skip_download") != app->get_int_update_ver() && m_status_bar != nullptr)
        m_status_bar->set_update_version (version);
}

void MainGUI_Base::refresh_mapping_marks()
{
    if (auto* vmacros = get_vmacros())
        for (auto* macro : vmacros->vmacros)
            macro->refresh_midi_mapped_status();

    if (auto* view = get_performance_view(); view != nullptr && view->perform_controls != nullptr)
        view->perform_controls->refresh_midi_mapped_status();
}

//==============================================================================================
// Plug-in hand-over (-106)

void MainGUI_Base::run_plugin_restored()
{
    apply_host_values();
    select_current_patch();

    if (app != nullptr)
        if (auto* shell = dynamic_cast<kel_audio_app::AudioProcessorEditor_Base*> (app->getActiveEditor()))
            shell->m_main_gui = this;

    // A window that was never sized takes the size of its view.
    if (m_window_w == 0 && m_window_h == 0)
        update_window_size();
    else
        set_window_size (m_window_w, m_window_h);

    set_zoom (m_zoom, Zoom::resize);
    set_child_visibility();
}

// Every host-automated parameter takes the host's value; the controls catch up on the next tick.
void MainGUI_Base::apply_host_values()
{
    auto* registry = hub() != nullptr ? m_hub->get_params() : nullptr;

    if (registry == nullptr)
        return;

    for (auto* p : registry->get_params())
    {
        if (p == nullptr || p->host_param == nullptr)
            continue;

        auto const d = host_value_offset (p->host_param->getValue(), p->min, p->max);

        if (d >= 0 && p->min + d != p->val)
            p->set_val (p->min + d);

        p->mark_refresh_pending();
    }

    m_hub->set_ui_needs_update (true);
}

// The patch bar's combos show the controller's current patch (the bar's own when it has none);
// returns that patch's index (-1: none).
int MainGUI_Base::select_current_patch()
{
    if (m_patch_bar == nullptr)
        return -1;

    auto& bar = *m_patch_bar;
    auto index = app != nullptr ? app->get_current_preset() : -1;

    if (index == -1)
        index = bar.m_current;

    auto slot = index;

    if (bar.m_use_banks && bar.m_slots_per_bank > 0 && index >= 0)
    {
        auto const bank = index / bar.m_slots_per_bank;
        slot = index % bar.m_slots_per_bank;

        if (bank != bar.m_current_bank)
        {
            bar.m_current_bank = bank;
            select_item_of (bar.m_banks_combo, bank);
            bar.set_preset_names (true);
        }
    }

    select_item_of (bar.m_patch_combo, slot);
    return index;
}

// The status bar's patch label shows the name of patch index of the bank in use.
void MainGUI_Base::show_patch_name (int index)
{
    auto* bank = app != nullptr ? app->get_presets_in_use() : nullptr;

    if (m_status_bar == nullptr || bank == nullptr || ! juce::isPositiveAndBelow (index, bank->size()))
        return;

    if (auto const* patch = bank->get (index, false))
        m_status_bar->get_name_label().setText (patch->get_name (kel_app::Preset_Interface::Name::plain),
                                                juce::dontSendNotification);
}

//==============================================================================================
// Timer

void MainGUI_Base::timerCallback()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    take_pending_updates();

    if (m_start_delay_ticks > 0 && --m_start_delay_ticks == 0)
        add_value_listeners();

    // Nothing else wakes the window: the hub's changes arrive as asynchronous updates.
    if (m_start_delay_ticks == 0)
        stopTimer();
}

void MainGUI_Base::take_pending_updates()
{
    // The hub sets the flag from its threads on every monitored message; the view is read here,
    // on the message thread, and the flag is consumed whether or not the monitor is on screen.
    if (m_monitor_refresh_pending.exchange (false)
        && (m_view_mode == view_midi_monitor || m_sub_mode == sub_midi_monitor))
        postCommandMessage (command_monitor_refresh);

    // The flag is taken before the refresh: a value that arrives while the controls are being
    // refreshed sets it again and is shown on the next turn.
    if (auto* h = hub(); h != nullptr && h->ui_needs_update.exchange (false))
        if (auto* registry = h->get_params())
            registry->update_ui (true);
}

} // namespace kel_gui
