/*
 * Turns a click, a choice or an edited OSC field into a stored setting, a hub value or an
 * immediate action, and later puts the stored state back into the controls. A click passes along a
 * chain of handlers until one claims it by returning true, while a selector's change is sorted by
 * which control it came from. Read-back starts when the hub reports its state: a stored key is
 * generally preferred to the hub's value and set without notification, so that no handler runs and
 * saves it again. A few values are set with notification instead, which sends them through the
 * same handlers as a click.
 */
#include "kel_gui/setup/Setup.h"
#include "kel_app/AppState.h"
#include "kel_app/App_Interface.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/FileIO.h"

// What the settings page's toggles, buttons, selectors and OSC fields do, and the read-back of
// the stored state into them. Message thread.

namespace kel_gui
{

namespace
{
    using Auto_Save = kel_app::AudioApp_Interface::Auto_Save;

    // No notification means that buttonClicked does not run, so nothing is stored, saved or passed
    // to the hub.
    void set_quietly (juce::ToggleButton& t, bool on) { t.setToggleState (on, juce::dontSendNotification); }

    // The leading decimal number of a text; none when it has none.
    std::optional<int> leading_number (juce::String const& text)
    {
        // "9000 udp" gives 9000, while "-5", "abc" and an empty text give none. The optional keeps
        // a typed 0 apart from a text without a number.
        auto const digits = text.trimStart().initialSectionContainingOnly ("0123456789");
        return digits.isEmpty() ? std::nullopt : std::optional<int> (digits.getIntValue());
    }
}

//==============================================================================
// Toggles and buttons

void Setup::buttonClicked (juce::Button* button)
{
    // The results are not used here; several handlers below read midi_proc directly instead of
    // calling get_hub().
    window();
    get_hub();
    auto const on = button->getToggleState();

    // The first handler that returns true ends the chain, so each must claim its own buttons even
    // when it can do nothing for them at the moment.
    if (handle_setting_toggle (button, on) || handle_hub_toggle (button, on) || handle_display_toggle (button, on)
        || handle_window_toggle (button, on))
        return;

    handle_action_button (button);
}

// Toggles that are settings of the application, stored at once.
bool Setup::handle_setting_toggle (juce::Button* button, bool on)
{
    // Pairs a toggle with the key it is stored under. A new row also needs its read-back, in
    // setting_toggles() or read_back_toggles(), or the page will not show the stored value.
    struct Row { juce::Button* toggle; char const* key; };
    Row const rows[] = {
        { &load_at_startup_toggle, "plugin_load_at_startup" }, { &auto_upload_toggle, "auto_upload" },
        { &auto_send_toggle, "auto_send" }, { &writes_auto_save_toggle, "plugin_writes_auto_save" },
        { &track_pc_toggle, "track_pc" }, { &track_pc_refresh_toggle, "track_pc_refresh" },
    };

    for (auto const& row : rows)
        if (button == row.toggle)
        {
            store_setting (row.key, on);

            // The hub follows "Track Prog Change" too; the read-back prefers the stored key.
            if (button == &track_pc_toggle && midi_proc != nullptr)
                midi_proc->track_pc = on;

            return true;
        }

    return false;
}

// Toggles whose value lives in the hub (or its OSC endpoint).
bool Setup::handle_hub_toggle (juce::Button* button, bool on)
{
    auto* hub = midi_proc;

    // Without a hub these toggles are still claimed, so the click does not travel on to the other
    // handlers. The list must name the same toggles as the branches below.
    if (hub == nullptr)
        return button == &send_state_on_pc_toggle || button == &send_pc_on_load_toggle || button == &midi_thru_toggle
               || button == &midi_in_toggle || button == &osc_enable_toggle || button == &local_off_toggle
               || button == &pattern_play_toggle || button == &midi_sets_dirty_toggle
               || button == &load_session_at_startup_toggle;

    if (button == &send_state_on_pc_toggle)
        hub->send_state_on_pc = on;
    else if (button == &send_pc_on_load_toggle)
        hub->send_pc_on_load = on;
    else if (button == &midi_thru_toggle)
    {
        // Thru and pattern play exclude each other, and the other one is cleared first so that the
        // hub does not hold both as on. The toggle is cleared quietly: a notification would run
        // the pattern branch, which would switch this toggle off again while the hub still went on
        // to store it as on.
        set_quietly (pattern_play_toggle, false);
        hub->pattern_play = false;
        hub->midi_thru = on;
        auto_save();
    }
    else if (button == &pattern_play_toggle)
    {
        set_quietly (midi_thru_toggle, false);
        hub->midi_thru = false;
        hub->pattern_play = on;
    }
    else if (button == &midi_in_toggle)
    {
        hub->midi_in = on;
        auto_save();
    }
    else if (button == &local_off_toggle)
    {
        hub->local_off = on;

        // Local off requires MIDI in. The notification runs the MIDI-in branch above, which sets
        // the hub's value and saves; if the toggle is already on, nothing is sent. It is then
        // locked for as long as local off stays on, and turning local off again unlocks it but
        // leaves it on.
        if (on)
            midi_in_toggle.setToggleState (true, juce::sendNotificationSync);

        midi_in_toggle.setEnabled (! on);
    }
    else if (button == &osc_enable_toggle)
    {
        // The order matters: the enabled flag, then the set-up, then the label, which shows the
        // port that is listening after the set-up.
        hub->get_osc()->set_enabled (on);
        hub->get_osc()->setup_osc (on);
        show_osc_listening();
        auto_save();
    }
    else if (button == &midi_sets_dirty_toggle)
    {
        hub->midi_sets_dirty = on;
        auto_save();
    }
    else if (button == &load_session_at_startup_toggle)
    {
        // Session 0 is the value for on, so off needs a number outside the sessions, -1.
        hub->session_number = on ? 0 : -1;
        auto_save();
    }
    else
        return false;

    return true;
}

// The value displays and the settings that change how controls behave.
bool Setup::handle_display_toggle (juce::Button* button, bool on)
{
    // The two confirm toggles are claimed at the end of this method with nothing done, which is
    // enough to stop the chain in buttonClicked.
    auto* hub = midi_proc;

    if (button == &show_vals_toggle || button == &show_val_toggle || button == &show_vals_above_toggle)
    {
        // show_vals and show_val exclude each other, and show_vals_above is independent of both.
        // Turning one off does not turn the other on.
        if (on && button == &show_vals_toggle)
            set_quietly (show_val_toggle, false);
        else if (on && button == &show_val_toggle)
            set_quietly (show_vals_toggle, false);

        // The clicked value, and the one its exclusion turned off.
        if (hub != nullptr)
        {
            if (button == &show_vals_toggle)
                hub->show_vals = on;
            else if (button == &show_val_toggle)
                hub->show_val = on;
            else
                hub->show_vals_above = on;

            if (on && button == &show_vals_toggle)
                hub->show_val = false;
            else if (on && button == &show_val_toggle)
                hub->show_vals = false;
        }

        // Reads the toggles, not the hub, so it has to come after the exclusion above has settled
        // them.
        update_value_display();
        auto_save();
    }
    else if (button == &fine_control_toggle)
        set_fine_control (on);
    else if (button == &show_all_midi_toggle)
        toggle_show_all_midi (on);
    else if (button == &use_host_midi_toggle)
        set_host_midi (on);
    else if (button == &param_show_dirty_toggle)
    {
        store_setting ("param_show_dirty", on);

        if (auto* registry = get_registry())
            registry->refresh_dirty();
    }
    else if (button == &show_midi_monitor_toggle)
    {
        store_setting ("show_midi_monitor", on);
        show_midi_monitor_toggle.setColour (juce::ToggleButton::textColourId, on ? juce::Colours::red : juce::Colours::white);

        if (auto* d = dialogs())
            d->show_info ("MIDI Monitor", "Please restart the application.");
    }
    else
        return button == &confirm_unmap_toggle || button == &confirm_init_rand_toggle;

    return true;
}

// Toggles that change the main window or the form factor.
bool Setup::handle_window_toggle (juce::Button* button, bool on)
{
    // The window may be missing. The setting is stored all the same, and only the immediate change
    // on screen is skipped.
    auto* w = window();

    if (button == &show_env_toggle || button == &show_env_controls_toggle)
    {
        store_setting (button == &show_env_toggle ? "show_env" : "show_env_controls", on);

        if (w != nullptr)
            w->update_envelope();
    }
    else if (button == &desktop_touch_toggle)
    {
        store_setting ("desktop_touch", on);

        if (w != nullptr)
            w->rebuild_selector();
    }
    else if (button == &phone_mode_toggle)
    {
        // Phone and tablet cannot both be on: turning the phone on clears the tablet, while
        // turning it off does not bring the tablet back. Both flags are settled before the save
        // and before create_flex. The port lists read m_phone as well, so their next refill uses
        // 10 rows instead of 5.
        kel_app::AppState::m_phone = on;

        if (on)
            kel_app::AppState::m_tablet = false;

        auto_save();

        if (w != nullptr)
            w->create_flex (true);
    }
    else if (button == &show_macro_mod_map_toggle)
    {
        store_setting ("show_macro_mod_map", on);

        if (w != nullptr)
            w->repaint();
    }
    else if (button == &combine_macros_toggle)
    {
        store_setting ("combine_macros", on);

        if (w != nullptr)
            w->repaint();
    }
    else
        return false;

    return true;
}

bool Setup::handle_action_button (juce::Button* button)
{
    if (button == &rescan_button)
    {
        // The rescan comes first because the lists and the "no port" report both read the devices
        // it leaves behind. Without a hub they work from the devices already known.
        if (auto* hub = get_hub())
            hub->rescan_devices (synth_port, {});

        get_midi_outputs();
        get_midi_inputs();
        report_no_ports();
    }
    else if (button == &load_all_button)
        ask_load_all();
    else if (button == &save_all_button)
    {
        if (auto* a = get_app())
            kel_midi::FileIO::save_all ("xml", *a, true, true);
    }
    else if (button == &user_guide_button)
        launch_user_guide();
    else if (button == &osc_button)
    {
        // The OSC fields with lamps 4 and 5 trade places with the three MIDI toggles: while one
        // group is visible the other is hidden. The layout is run last, when every visibility has
        // changed.
        osc_shown = osc_button.getToggleState();

        for (auto* e : { &osc_host_editor, &osc_out_port_editor, &osc_in_port_editor })
            e->setVisible (osc_shown);

        activity_indicators[4].setVisible (osc_shown);
        activity_indicators[5].setVisible (osc_shown);

        for (auto* t : { &midi_in_toggle, &midi_thru_toggle, &midi_sets_dirty_toggle })
            t->setVisible (! osc_shown);

        // Renews the copy of the lamps' visibility that flash() reads from other threads;
        // setVisible() alone would leave it out of date.
        lamp_visibility_changed();
        resized();
    }
    else if (button == &save_defaults_button)
    {
        if (auto* a = get_app())
            a->do_auto_save_new (-1, Auto_Save::slot_files_anyway);
    }
    else if (button == &check_updates_button)
    {
        using Update_Check = kel_app::AudioApp_Interface::Update_Check;

        // Shift is read at the moment of the click and adds the download offer to an ordinary
        // manual check.
        if (auto* a = get_app())
            a->check_for_update (juce::ModifierKeys::currentModifiers.isShiftDown()
                                     ? Update_Check::manual | Update_Check::offer_download
                                     : Update_Check::manual);
    }
    else if (button == &dump_params_button)
    {
        if (auto* registry = get_registry())
            for (auto* p : registry->get_params())
                p->dump();
    }
    else
        return false;

    return true;
}

void Setup::update_value_display()
{
    auto* registry = get_registry();

    if (registry == nullptr)
        return;

    // The registry gets the three flags before the loop, so that each text box is updated under
    // the new settings. Parameters without a control and the two kinds of choice knob are left
    // out.
    registry->show_vals = show_vals_toggle.getToggleState();
    registry->show_val = show_val_toggle.getToggleState();
    registry->show_vals_above = show_vals_above_toggle.getToggleState();

    for (auto* p : registry->get_params())
        if (p->control != nullptr && p->kind != kel_midi::Control_Kind::fine_choice_knob
            && p->kind != kel_midi::Control_Kind::choice_knob)
            registry->update_text_box (*p);
}

void Setup::set_fine_control (bool on)
{
    auto* registry = get_registry();

    if (registry == nullptr)
        return;

    // Reaches the sliders attached at the time of the call; a parameter with no control, or with
    // one that is not a slider, fails the cast and is passed over. Nothing is stored here.
    for (auto* p : registry->get_params())
        if (auto* slider = dynamic_cast<juce::Slider*> (p->control))
        {
            slider->setVelocityBasedMode (on);

            // In JUCE's order these are the sensitivity, the threshold, the offset and the
            // permission to swap modes by key. While one of the listed modifier keys is held, a
            // drag uses the other mode.
            if (on)
                slider->setVelocityModeParameters (10.0, 1, 0.0, true,
                                                   (juce::ModifierKeys::Flags) (juce::ModifierKeys::ctrlModifier
                                                                                | juce::ModifierKeys::altModifier
                                                                                | juce::ModifierKeys::commandModifier));
        }
}

// Host MIDI on: the host's connection replaces the ports, so their controls are disabled.
void Setup::set_host_midi (bool on)
{
    store_setting ("use_host_midi", on);

    for (auto* c : port_controls())
        c->setEnabled (! on);

    if (midi_proc != nullptr)
        midi_proc->use_host_midi = on;
}

void Setup::toggle_show_all_midi (bool on)
{
    // The SafePointer becomes null when the page is deleted, so the step does nothing if the page
    // has gone by the time it runs.
    auto apply = [self = juce::Component::SafePointer<Setup> (this), on]
    {
        if (self == nullptr)
            return;

        // The toggle and the filter are opposites: showing all means not filtering. The list is
        // refilled after the change because it is built from the port's devices.
        if (auto* synth = self->port (synth_port))
            synth->set_filter_devices (! on);

        self->get_midi_outputs();
        self->auto_save();
    };

    if (on)
        if (auto* d = dialogs())
            d->show_info ("Show All MIDI", "This is provided for using Knobforge through MIDI hubs.\n\n"
                                           "For direct connection please leave this disabled.");

    apply();
}

void Setup::ask_load_all()
{
    auto* d = dialogs();

    if (d == nullptr)
        return;

    d->ask_ok_cancel ("Load All", "Proceeding will cause all settings and presets to be overwritten. Do you wish to continue?",
                      "Ok", "Cancel", [self = juce::Component::SafePointer<Setup> (this)] (bool ok)
    {
        // The answer arrives through a callback, by which time the page may be closed. Without the
        // page there is no application pointer, and nothing is loaded.
        auto* a = self != nullptr ? self->get_app() : nullptr;

        if (! ok || a == nullptr)
            return;

        kel_midi::FileIO::load_all ("xml", *a, true, true, [a, self] (bool loaded)
        {
            if (! loaded)
                return;

            // The save needs only the application, so it happens even if the page was closed
            // during the load; the read-back touches the page's controls and needs the page. A
            // failed load does neither.
            a->do_auto_save_new (-1, Auto_Save::whole_state_when_disabled);

            if (self != nullptr)
                self->read_back_settings();
        });
    });
}

//==============================================================================
// Selectors

void Setup::comboBoxChanged (juce::ComboBox* combo)
{
    window();
    auto* hub = get_hub();
    // Selector ids start at 1 and grid positions at 0, so a selector with nothing chosen, id 0,
    // gives -1. The tenth entry has id 10 and index 9, which the channel branches turn back into
    // channel 10.
    auto const index = combo->getSelectedId() - 1;

    // The port lists go by the entry's text, so the index is not passed on for them.
    if (combo == &synth_midi_combo)
        return combo_port_chosen (synth_port, synth_midi_combo, false);

    if (combo == &control_surface_combo)
        return combo_port_chosen (control_port, control_surface_combo, true);

    for (int part = 0; part < (int) channel_combos.size(); ++part)
        if (combo == channel_combos[(size_t) part].get())
        {
            // Each selector stands for one part, and its place in channel_combos is the part's
            // number. The channel handed to the port counts from 1.
            if (auto* synth = port (synth_port); synth != nullptr && index >= 0)
                synth->set_channel (part, index + 1, true);

            return auto_save();
        }

    if (combo == &midi_ch_combo)
    {
        if (auto* synth = port (synth_port); synth != nullptr && index >= 0)
            synth->channel = index + 1;

        auto_save();
    }
    else if (combo == &remote_mode_combo)
        remote_mode_chosen (index);
    else if (combo == &dc_mode_combo && hub != nullptr)
    {
        // The new mode is in the hub before the registry is told to update its double-click
        // handling.
        hub->dc_mode = index;

        if (auto* registry = get_registry())
            registry->update_doubleclick();

        auto_save();
    }
    else if (combo == &skin_combo)
        skin_chosen (index);
    else if (combo == &mode_combo)
        mode_chosen (combo->getText());
}

// A port list's choice: the entry's position in the port's current device list, found by its
// text (the list may be older than the device list, and the control-surface list leaves out
// inputs open elsewhere).
void Setup::combo_port_chosen (int port_index, MultiCombo& combo, bool input_only)
{
    auto const text = combo.getText();
    auto const position = find_device_position (port_index, text, input_only);
    auto changed = false;

    // The chosen name has left the device list: both lists are refilled, which also puts the real
    // state back on show, and nothing is opened or saved.
    if (position < 0)
    {
        get_midi_outputs();
        get_midi_inputs();
        return;
    }

    // A failed opening and a device that was already open both stop here, so the window is told
    // and the state saved only for a real change. The call stands first because it sets changed.
    if (! select_midi (port_index, position, text, input_only, changed) || ! changed)
        return;

    if (auto* w = window())
        w->select_midi (port_index, text);

    auto_save();
}

void Setup::remote_mode_chosen (int index)
{
    auto* hub = get_hub();

    if (hub == nullptr)
        return;

    // The mode is stored in the hub before the loop below hands the parameters over.
    hub->remote_mode = index;
    auto* registry = get_registry();

    // A plug-in hands every published parameter to the host.
    if (index == 2 && kel_app::AppState::is_plugin() && registry != nullptr)
        for (auto* p : registry->get_params())
            if (p->host_index >= 0)
                registry->update_host (*p, p->value_or_default(), false);

    auto_save();
}

void Setup::skin_chosen (int index)
{
    auto* a = get_app();
    // The skin read back at start is already the window's: nothing to restyle.
    auto const changed = kel_app::AppState::m_current_skin.m_id != index;

    // The comparison above has to come before this assignment; afterwards it would compare the new
    // skin with itself and the window would not be restyled.
    if (auto* skins = dynamic_cast<kel_app::App_Interface*> (a))
        kel_app::AppState::m_current_skin = skins->get_skin (index);

    if (auto* w = window(); w != nullptr && changed)
    {
        w->sendLookAndFeelChange();
        w->repaint();
    }

    if (auto* hub = get_hub())
        hub->skin = index;

    auto_save();
}

void Setup::mode_chosen (juce::String const& text)
{
    // The mode is stored as the entry's text, not as its position. The running application is left
    // as it is, which is why the message asks for a restart or a reload.
    if (auto* a = get_app())
        a->set_startup_property ("startup", text, true);

    if (auto* d = dialogs())
        d->show_info ("Operation Mode", juce::String ("Please ")
                                            + (kel_app::AppState::is_plugin() ? "reload plugin" : "restart") + ".");
}

//==============================================================================
// OSC fields

void Setup::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Return and loss of focus both commit, so a single edit may arrive twice; the second pass
    // writes the same value again.
    commit_osc_field (editor);
}

void Setup::textEditorFocusLost (juce::TextEditor& editor)
{
    commit_osc_field (editor);
}

void Setup::commit_osc_field (juce::TextEditor& editor)
{
    auto* hub = get_hub();

    if (hub == nullptr)
        return;

    auto& osc = *hub->get_osc();

    // The prefix is handed over directly and ends here; the set-up and the save below are for the
    // host and the two ports.
    if (osc_prefix_editor.holds (editor))
        return osc.set_prefix (editor.getText());

    // Points at the number that the edited field stands for and stays null for the host field,
    // which is handled first, or for an unknown editor, which is ignored. Typing "9001 udp" writes
    // 9001 through it.
    auto* port = osc_out_port_editor.holds (editor) ? &osc.out_port : osc_in_port_editor.holds (editor) ? &osc.in_port : nullptr;

    if (osc_host_editor.holds (editor))
        osc.host = editor.getText();
    else if (port == nullptr)
        return;
    else if (auto const typed = leading_number (editor.getText()))
        *port = *typed;
    else
    {
        // A text that is not a number sets nothing: the field shows the port in use again.
        editor.setText (juce::String (*port), false);
        // Leaving here skips the set-up, so a mistyped port does not disturb a running connection.
        return;
    }

    // New settings take effect at once while OSC is on; while it is off no port opens.
    osc.setup_osc (osc.is_enabled());
    // Comes after the set-up, because the port being listened on may just have changed.
    show_osc_listening();
    auto_save();
}

void Setup::show_osc_listening()
{
    auto* osc = midi_proc != nullptr ? midi_proc->get_osc() : nullptr;
    // No endpoint counts as port 0, which hides the label. It is also hidden on touch layouts and
    // without the "has_osc" switch, and its text is emptied whenever it is hidden.
    auto const port = osc != nullptr ? osc->listening_port() : 0;
    auto const touch = kel_app::AppState::is_touch();
    auto const shown = port > 0 && has_switch ("has_osc") && ! touch;

    osc_listening_label.setText (shown ? "Listening on UDP " + juce::String (port) + ", whole local network" : juce::String(),
                                 juce::dontSendNotification);
    osc_listening_label.setVisible (shown);
}

//==============================================================================
// Read-back

void Setup::midi_processor_state_changed (kel_midi::MIDIProcessor* hub)
{
    if (hub == nullptr)
        return;

    // The page adopts the first hub that reports and keeps it; the values below are still read
    // from the hub that was passed in.
    if (midi_proc == nullptr)
        midi_proc = hub;

    read_back_toggles (*hub);
    read_back_combos (*hub);

    if (has_switch ("has_midi_learn"))
        get_midi_inputs();
}

void Setup::read_back_toggles (kel_midi::MIDIProcessor& hub)
{
    auto* s = state();
    // A setting is read as text and then as a number: "1" is on, while "0", an empty text and a
    // word such as "true" are off.
    auto const bool_of = [s] (char const* key) { return s != nullptr && s->get_setting (key).toString().getIntValue() != 0; };
    auto const choose = [&] (char const* key, bool hub_value) { return stored (key) ? bool_of (key) : hub_value; };

    set_quietly (midi_thru_toggle, choose ("midi_thru", hub.midi_thru));
    set_quietly (midi_in_toggle, choose ("midi_in", hub.midi_in));
    set_quietly (midi_sets_dirty_toggle, choose ("midi_sets_dirty", hub.midi_sets_dirty));

    // The displays: a stored key is set quietly, the hub's value with notification.
    struct Display { juce::ToggleButton& t; char const* key; bool hub_value; };

    // With notification the display handler runs, so the exclusion applies and the order counts.
    // The hub's values are taken before the loop: if show_vals and show_val are both on there and
    // neither is stored, show_vals is switched on first, then show_val comes last and switches it
    // off again.
    for (auto const& d : { Display { show_vals_toggle, "show_vals", hub.is_show_vals() },
                           Display { show_vals_above_toggle, "show_vals_above", hub.is_show_vals_above() },
                           Display { show_val_toggle, "show_val", hub.is_show_val() } })
    {
        // "show_vals_above" always reads as off when stored.
        auto const key_value = juce::String (d.key) == "show_vals_above" ? false : bool_of (d.key);

        if (stored (d.key))
            set_quietly (d.t, key_value);
        else
            d.t.setToggleState (d.hub_value, juce::sendNotificationSync);
    }

    read_back_midi_ch (hub);
    set_quietly (track_pc_toggle, choose ("track_pc", hub.track_pc));
    set_quietly (osc_enable_toggle, hub.get_osc() != nullptr && hub.get_osc()->is_enabled());
    show_osc_listening();

    // The toggle is the inverse of the port's filter, as in toggle_show_all_midi().
    if (auto* synth = hub.get_port (synth_port))
        set_quietly (show_all_midi_toggle, ! synth->filter_devices);

    // These three go by the setting alone; there is no hub value to fall back on.
    set_quietly (track_pc_refresh_toggle, bool_of ("track_pc_refresh"));
    set_quietly (load_at_startup_toggle, bool_of ("plugin_load_at_startup"));
    set_quietly (writes_auto_save_toggle, bool_of ("plugin_writes_auto_save"));
    read_back_setting_toggles();
}

// The toggles that are settings of the application only (no hub value), with the state a
// setting never stored reads as.
std::vector<Setup::Setting_Toggle> Setup::setting_toggles()
{
    // The rows refer to the page's own toggles, so the list must not outlive the page. The first
    // three read as on when they were never stored, the others as off. The keys must match those
    // the click handlers store under.
    return { { show_env_toggle, "show_env", true },
             { show_env_controls_toggle, "show_env_controls", true },
             { show_macro_mod_map_toggle, "show_macro_mod_map", true },
             { combine_macros_toggle, "combine_macros", false },
             { desktop_touch_toggle, "desktop_touch", false },
             { auto_upload_toggle, "auto_upload", false },
             { auto_send_toggle, "auto_send", false },
             { param_show_dirty_toggle, "param_show_dirty", false } };
}

void Setup::read_back_setting_toggles()
{
    auto* s = state();

    if (s == nullptr)
        return;

    // Set quietly, so the window changes that a click would cause do not happen here;
    // read_back_settings() makes them itself. Without an application state the toggles keep what
    // they show.
    for (auto const& row : setting_toggles())
        set_quietly (row.toggle, (bool) s->get_setting_with_default (row.key, row.fallback));

    // The monitor's toggle shows the setting the start read (red while on).
    auto const monitor = (bool) s->get_setting_with_default ("show_midi_monitor", false);
    set_quietly (show_midi_monitor_toggle, monitor);
    show_midi_monitor_toggle.setColour (juce::ToggleButton::textColourId, monitor ? juce::Colours::red : juce::Colours::white);
}

// After a Load All: the hub took its values from the loaded settings and read them back into the
// page (midi_processor_state_changed); the page now shows the loaded settings of its own and the
// window takes them as after a click: the envelope, the selector, the dirty marks, the values.
void Setup::read_back_settings()
{
    read_back_setting_toggles();

    if (auto* w = window())
    {
        // The toggles were set without running their click handlers, so their effects on the
        // window are applied here, once for all of them.
        w->update_envelope();
        w->rebuild_selector();
        w->repaint();
    }

    if (auto* registry = get_registry())
        registry->refresh_dirty();

    // Stored display values are also read back quietly and do not reach the registry that way;
    // this call passes on what the toggles now show and updates the text boxes.
    update_value_display();
}

void Setup::read_back_combos (kel_midi::MIDIProcessor& hub)
{
    auto* s = state();

    struct Mode { MultiCombo& combo; char const* key; int hub_value; };

    // A stored mode is shown quietly, while the hub's value goes through the selector's handler.
    // In a plug-in, a remote mode of 2 that comes from the hub therefore also hands the published
    // parameters to the host.
    for (auto const& m : { Mode { dc_mode_combo, "dc_mode", hub.dc_mode.load() },
                           Mode { remote_mode_combo, "remote_mode", hub.remote_mode.load() } })
    {
        if (stored (m.key) && s != nullptr)
            m.combo.select_grid_index (s->get_setting (m.key).toString().getIntValue(), juce::dontSendNotification);
        else
            m.combo.select_grid_index (m.hub_value, juce::sendNotification);
    }

    // The skin is applied again: its handler runs.
    skin_combo.select_grid_index (hub.skin.load(), juce::sendNotification);
}

void Setup::read_back_midi_ch (kel_midi::MIDIProcessor& hub)
{
    auto* s = state();
    auto* synth = hub.get_port (synth_port);

    // When there are selectors for each part and their channels are stored, the single selector is
    // left alone. The two keys differ by one letter: "midi_chs_0" belongs to the parts and
    // "midi_ch_0" to the single channel.
    if (! channel_combos.empty() && stored ("midi_chs_0"))
        return;

    // The stored channel counts from 1 and the grid from 0, so "10" selects index 9. For the
    // port's own channel below, jmax lifts a 0 to 1 first, so the index does not fall under 0.
    if (stored ("midi_ch_0") && s != nullptr)
        midi_ch_combo.select_grid_index (s->get_setting ("midi_ch_0").toString().getIntValue() - 1, juce::dontSendNotification);
    else if (options.has_channel_selectors && synth != nullptr)
        midi_ch_combo.select_grid_index (juce::jmax (1, synth->channel) - 1, juce::dontSendNotification);
}

} // namespace kel_gui
