/*
 * Makes the settings page, places it hidden in the desktop window and fills it from the hub, the
 * stored settings and the page's own options. Placing and filling both look the page up and do
 * nothing when there is none, so it has to be built before either runs. On touch layouts the page
 * inside the touch settings page is the one that gets filled.
 */
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/setup/Setup.h"
#include "kel_gui/setup/TabletSetup.h"
#include "kel_midi/MIDIProcessor.h"

// The window's preparation of its settings page at start-up, and its reaction to a port that
// the page chose. Message thread.

namespace kel_gui
{

void MainGUI_Base::select_midi (int, juce::String const&) {}

// May return null when neither kind of page has been built, so the caller has to check.
Setup* MainGUI_Base::page_to_prepare() const
{
    if (kel_app::AppState::is_touch() && m_tablet_setup != nullptr)
        return m_tablet_setup->get_setup();

    return get_settings_page();
}

std::unique_ptr<Setup> MainGUI_Base::create_settings_page()
{
    return std::make_unique<Setup> (app);
}

void MainGUI_Base::adopt_settings_page (bool full_gui)
{
    auto* page = get_settings_page();

    if (page == nullptr || ! full_gui || ! is_desktop() || ! get_switch ("has_setup"))
        return;

    // Under the expand button and the bars, which are made after the page's place.
    auto const under = m_expand_button != nullptr ? getIndexOfChildComponent (m_expand_button.get()) : -1;
    // Taking the button's index puts the page directly beneath it: with the button at 3, the page
    // becomes 3 and the button 4. An index of -1 puts the page in front. It is added without being
    // shown; the view's visibility pass decides that later.
    addChildComponent (*page, under);
    page->version_label.setText (settings_about_text(), juce::dontSendNotification);
}

juce::String MainGUI_Base::settings_about_text() const
{
    // Without an application the name and years stay empty and only the version is filled in.
    auto const* state = app != nullptr ? &app->get_app_state() : nullptr;
    auto const name = state != nullptr ? state->get_app_name() : juce::String();
    auto const years = state != nullptr ? state->get_about_years() : juce::String();
    return name + " " + m_version + "  (c) " + years + " Tarnwick";
}

void MainGUI_Base::prepare_settings_page (juce::StringArray const& synth_names)
{
    auto* page = page_to_prepare();

    if (page == nullptr || ! get_switch ("has_setup"))
        return;

    // Emptied first, so that preparing the page again does not list each name twice.
    page->synth_names.clear();

    for (auto const& name : synth_names)
        page->synth_names.push_back (name.toStdString());

    page->init (this, hub());
    page->setup_flex (true);
    page->get_midi_outputs();

    if (get_switch ("has_midi_learn"))
        page->get_midi_inputs();

    if (get_switch ("has_host_midi"))
        page->use_host_midi_toggle.setVisible (true);

    if (m_hub != nullptr)
    {
        // Set silently, so that showing the hub's current mode does not count as the user choosing
        // it.
        page->remote_mode_combo.select_grid_index (m_hub->remote_mode.load(), juce::dontSendNotification);

        for (auto const index : { Setup::synth_port, Setup::control_port })
            if (auto* port = m_hub->get_port (index))
            {
                port->add_listener (page);
                port->add_traffic_listener (page);
            }

        // The hub reads its state back into the page as it joins, once the window's creation
        // has finished (the read-back may run the display toggles' handlers).
        juce::MessageManager::callAsync ([hub = m_hub, safe = juce::Component::SafePointer<Setup> (page)]
        {
            // The call runs later from the message queue; if the page has been deleted by then,
            // the safe pointer is null and nothing is added.
            if (safe != nullptr)
                hub->add_listener (safe.getComponent());
        });
    }

    // Toggles from the settings, where the capabilities allow them.
    auto const upload = page->options.show_auto_upload && m_patch_bar_options.has_upload;
    auto const send = page->options.show_auto_send && m_patch_bar_options.has_send;

    struct Row { juce::ToggleButton& toggle; char const* key; bool allowed; };

    for (auto const& row : { Row { page->show_env_toggle, "show_env", get_switch ("has_envelope") },
                             Row { page->show_macro_mod_map_toggle, "show_macro_mod_map", get_switch ("has_extended_macro_mod_map") },
                             Row { page->combine_macros_toggle, "combine_macros", get_switch ("has_combine_macros") },
                             Row { page->desktop_touch_toggle, "desktop_touch", true },
                             Row { page->auto_upload_toggle, "auto_upload", upload },
                             Row { page->auto_send_toggle, "auto_send", send } })
    {
        // A row that is skipped keeps the state and visibility it had; nothing here hides it.
        // Without an application that holds for each row, even the one that is always allowed.
        if (! row.allowed || app == nullptr)
            continue;

        row.toggle.setToggleState ((bool) app->get_app_state().get_setting (row.key), juce::dontSendNotification);
        row.toggle.setVisible (true);
    }

    // The operation mode from the start-up property.
    auto const& modes = page->options.operation_modes;

    if (! modes.isEmpty() && app != nullptr)
    {
        auto const mode = app->get_startup_property ("startup", {});
        auto index = modes.indexOf (mode);

        // A start-up mode missing from the list gives -1: "zezozi" then selects entry 1, any other
        // text entry 0. A listed mode keeps its own position, so the third entry gives 2.
        if (index < 0)
            index = mode == "zezozi" ? 1 : 0;

        page->mode_combo.select_grid_index (index, juce::dontSendNotification);
    }

    // The toggles' visibility may have changed since the first call.
    page->setup_flex (true);
}

} // namespace kel_gui
