/*
 * Runs the Reruzov part of the settings page on top of the generic one: it sets up the option
 * toggles, lays them out in rows and keeps them in step with the device hub and the stored
 * settings. A click arrives in buttonClicked, which writes to the hub, the settings or the main
 * window and lays the window out again when a view changes. The other way round,
 * midi_processor_state_changed and read_back_settings carry hub and stored values into the
 * toggles. A toggle they change with notification passes through buttonClicked just as a click
 * does.
 */
#include "kel_kfmod_reruzov/gui/Reruzov_Setup.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"

namespace kel_kf::Reruzov
{

namespace
{
    // Synchronous, so buttonClicked and its writes to the hub are done before setToggleState
    // returns.
    juce::NotificationType notification (bool notify) { return notify ? juce::sendNotificationSync : juce::dontSendNotification; }
}

kel_gui::Setup::Options Reruzov_Setup::reruzov_options (bool zezozi)
{
    Options o;
    o.has_channel_selectors = true;
    o.channel_selectors_enabled = ! zezozi;
    o.show_track_pc = true;
    o.show_track_pc_refresh = false;
    o.show_load_at_startup = true;
    o.show_auto_upload = true;
    o.show_auto_send = false;
    o.num_channel_selectors = 3;
    o.channel_selector_labels = { "Synth 1 Ch", "Synth 2 Ch", "Drums Ch" };
    o.operation_modes = { "Reruzov", "Zezozi" };
    // In the order of the labels above; build_channel_selectors falls back to the same 1, 2 and 10
    // when there is no hub.
    o.default_channels = { 1, 2, 10 };
    return o;
}

Reruzov_Setup::Reruzov_Setup (kel_app::AudioApp_Interface* application, Options page_options)
    : kel_gui::Setup (application, std::move (page_options))
{
    for (auto* t : { &ignore_session_patch_toggle, &track_session_change_toggle, &show_macro_bar_toggle })
        get_rows().addAndMakeVisible (t);

    // Off a tablet the toggle is still a child, but hidden: it keeps taking its state from the hub
    // and its part in the exclusion of the two views.
    if (kel_app::AppState::m_tablet)
        get_rows().addAndMakeVisible (macro_mod_on_synth_toggle);
    else
        get_rows().addChildComponent (macro_mod_on_synth_toggle);

    // Only a tablet keeps the long label.
    if (! kel_app::AppState::m_tablet)
        macro_mod_on_synth_toggle.setButtonText ("Show 1 Macro/Mod");

    get_rows().addAndMakeVisible (multi_macro_mod_toggle);

    for (auto* t : { &macro_mod_on_synth_toggle, &multi_macro_mod_toggle, &ignore_session_patch_toggle,
                     &track_session_change_toggle, &show_macro_bar_toggle })
    {
        t->setColour (juce::ToggleButton::textColourId, juce::Colours::white);

        if (kel_app::AppState::is_touch() && t != &multi_macro_mod_toggle)
            t->getProperties().set ("font_size", 20);

        t->addListener (this);
    }

    if (has_switch ("has_configurable_midi_ch"))
        build_channel_selectors();

    auto* s = state();
    // The listeners are already registered, so a notification here would run buttonClicked, which
    // stores the value again and lays out the window from within the constructor. Without
    // application state, tracking starts off and the macro bar on.
    track_session_change_toggle.setToggleState (s != nullptr && (bool) s->get_setting ("track_session_change"),
                                                juce::dontSendNotification);
    show_macro_bar_toggle.setToggleState (s == nullptr || (bool) s->get_setting_with_default ("show_macro_bar", true),
                                          juce::dontSendNotification);
}

Reruzov_Setup::~Reruzov_Setup()
{
    // The combos are registered only when the channel switch is on; removing a listener that was
    // not added does nothing, so no test is needed.
    for (auto* c : { &synth1_ch_combo, &synth2_ch_combo, &drums_ch_combo })
        c->removeListener (this);
}

MIDIProcessor* Reruzov_Setup::device_hub()
{
    // Null when there is no hub or it is of another type, so callers test the result.
    return dynamic_cast<MIDIProcessor*> (get_hub());
}

// The channels stored for the next start, 1 to 16 in a 4 × 4 grid.
void Reruzov_Setup::build_channel_selectors()
{
    auto* hub = device_hub();
    struct Selector { kel_gui::MultiCombo& combo; char const* caption; int channel; };

    for (auto const& sel : { Selector { synth1_ch_combo, "Synth 1 Ch", hub != nullptr ? hub->synth1_channel.load() : 1 },
                             Selector { synth2_ch_combo, "Synth 2 Ch", hub != nullptr ? hub->synth2_channel.load() : 2 },
                             Selector { drums_ch_combo, "Drums Ch", hub != nullptr ? hub->drum_channel.load() : 10 } })
    {
        add_caption (sel.combo, sel.caption, 120, 20);
        kel_gui::SelectionComponent::Options grid;
        grid.font_size = 20;
        sel.combo.init (4, 4, grid, 16);
        // Grid cells count from 0 and channels from 1: channel 10 selects cell 9. The listener is
        // added after this, so filling the page neither stores a channel nor shows the restart
        // message.
        sel.combo.select_grid_index (sel.channel - 1, juce::dontSendNotification);
        sel.combo.addListener (this);
        get_rows().addAndMakeVisible (sel.combo);
    }
}

// The argument is ignored and the generic page is always given true. Its call comes first, and the
// rows below are then appended to options_column.
void Reruzov_Setup::setup_flex (bool)
{
    kel_gui::Setup::setup_flex (true);
    auto const h = (float) row_height();
    auto* column = &options_column;

    auto const add_row = [this, column, h] (std::vector<juce::Component*> const& toggles)
    {
        auto* row = new_row();

        for (auto* t : toggles)
            row->items.add (juce::FlexItem (*t).withFlex (1.0f, 1.0f));

        // The wrapping column is as wide as its widest row: a touch row asks for room enough
        // for its captions at the touch font size.
        auto const min_w = kel_app::AppState::is_touch() ? 170.0f * (float) toggles.size() : 100.0f;
        // The row keeps its height, neither growing nor shrinking. On touch, two toggles ask for
        // 340 pixels and one for 170; elsewhere each row asks for 100.
        column->items.add (juce::FlexItem (*row).withFlex (0.0f, 0.0f).withHeight (h).withMinWidth (min_w));
    };

    auto const on_synth_shown = kel_app::AppState::m_tablet && ! kel_app::AppState::m_phone;

    if (kel_app::AppState::is_touch())
    {
        add_row ({ &ignore_session_patch_toggle });

        // Where "Show Macro/Mod on Synth" is hidden it takes no room from its neighbour.
        if (on_synth_shown)
            add_row ({ &track_session_change_toggle, &macro_mod_on_synth_toggle });
        else
            add_row ({ &track_session_change_toggle });
    }
    else
    {
        add_row ({ &ignore_session_patch_toggle, &show_macro_bar_toggle });
        add_row ({ &track_session_change_toggle, &multi_macro_mod_toggle });
        // The MIDI monitor is offered on the desktop only: its toggle is the way to it (the
        // selector shows it after a restart).
        add_row ({ &show_midi_monitor_toggle });
    }

    macro_mod_on_synth_toggle.setVisible (on_synth_shown);
    show_midi_monitor_toggle.setVisible (! kel_app::AppState::is_touch());
    resized();
}

// Only ever turns a view on. With notification, macro_view_toggled then turns the other view off
// and updates the hub; without it, just this toggle changes.
void Reruzov_Setup::read_back_view (juce::ToggleButton& toggle, bool notify)
{
    if (! toggle.getToggleState())
        toggle.setToggleState (true, notification (notify));
}

void Reruzov_Setup::midi_processor_state_changed (kel_midi::MIDIProcessor* hub)
{
    kel_gui::Setup::midi_processor_state_changed (hub);
    auto* device = dynamic_cast<MIDIProcessor*> (hub);

    if (device == nullptr)
        return;

    auto* a = get_app();
    auto const notify = ! has_switch ("kfcontrol") || (a != nullptr && a->has_completed_init());

    // When the hub has both flags set, show_macro_mod is the one followed here.
    if (device->show_macro_mod)
        read_back_view (macro_mod_on_synth_toggle, notify);
    else if (device->show_full_synth)
        read_back_view (multi_macro_mod_toggle, notify);

    auto* s = state();
    // A stored setting takes precedence over the hub's flag. It is read as text and then as a
    // number, so "1" gives on, while "0" or empty text gives off.
    auto const ignore = s != nullptr && stored ("ignore_session_patch")
                            ? s->get_setting ("ignore_session_patch").toString().getIntValue() != 0
                            : device->ignore_session_patch.load();
    ignore_session_patch_toggle.setToggleState (ignore, juce::dontSendNotification);
}

// Each hub flag is loaded just before its toggle is set, not both beforehand: changing the first
// toggle can run macro_view_toggled, which may clear the second flag on the way.
void Reruzov_Setup::read_back_settings()
{
    kel_gui::Setup::read_back_settings();
    auto* s = state();
    auto* device = device_hub();

    // The macro/mod views as the hub loaded them, either way: a view loaded off goes off.
    if (device != nullptr)
        for (auto* t : { &macro_mod_on_synth_toggle, &multi_macro_mod_toggle })
            t->setToggleState ((t == &macro_mod_on_synth_toggle ? device->show_macro_mod : device->show_full_synth).load(),
                               juce::sendNotificationSync);

    if (s == nullptr)
        return;

    // The page's own settings, with the defaults a start gives them; the macro bar's window follows.
    track_session_change_toggle.setToggleState ((bool) s->get_setting_with_default ("track_session_change", false),
                                                juce::dontSendNotification);
    // The notification takes the value to the main window's flag through buttonClicked. If the
    // toggle already has this state, nothing is sent.
    show_macro_bar_toggle.setToggleState ((bool) s->get_setting_with_default ("show_macro_bar", true), juce::sendNotificationSync);
}

void Reruzov_Setup::buttonClicked (juce::Button* button)
{
    kel_gui::Setup::buttonClicked (button);
    auto const on = button->getToggleState();
    auto* hub = device_hub();

    if (button == &macro_mod_on_synth_toggle || button == &multi_macro_mod_toggle)
        macro_view_toggled (*static_cast<juce::ToggleButton*> (button), on);
    else if (button == &phone_mode_toggle)
    {
        // Phone mode excludes this view; the notification also clears the hub's show_macro_mod.
        // Turning phone mode off does not bring the view back.
        if (on)
            macro_mod_on_synth_toggle.setToggleState (false, juce::sendNotificationSync);
    }
    else if (button == &ignore_session_patch_toggle)
    {
        if (hub != nullptr)
            hub->ignore_session_patch = on;

        auto_save();
    }
    else if (button == &track_session_change_toggle)
        store_setting ("track_session_change", on);
    else if (button == &show_macro_bar_toggle)
    {
        store_setting ("show_macro_bar", on);

        // Set before relayout_window, since the synth pages read this flag while they are laid
        // out.
        if (auto* w = dynamic_cast<MainGUI*> (window()))
            w->show_macro_bar = on;

        relayout_window();
    }
}

// The two macro/mod views exclude each other; each choice is kept by the hub and saved.
void Reruzov_Setup::macro_view_toggled (juce::ToggleButton& toggle, bool on)
{
    auto* hub = device_hub();
    auto& other = &toggle == &macro_mod_on_synth_toggle ? multi_macro_mod_toggle : macro_mod_on_synth_toggle;

    // If the other view was on, this re-enters the method with on false, which clears that view's
    // hub flag and goes no deeper. By the time this call sets its own flag and lays out the
    // window, the two flags no longer conflict. Both views may be off together.
    if (on)
        other.setToggleState (false, juce::sendNotificationSync);

    if (hub != nullptr)
        (&toggle == &macro_mod_on_synth_toggle ? hub->show_macro_mod : hub->show_full_synth) = on;

    relayout_window();
    auto_save();
}

// The synth pages and the selector bar follow the window's own layout pass. The page showing
// everything at once is taller: the window takes the height of the view now chosen.
void Reruzov_Setup::relayout_window()
{
    if (auto* w = window())
    {
        w->set_child_visibility();
        w->rebuild_selector();

        // A full-screen window keeps its size, but its contents are still laid out by resized
        // below.
        if (! w->is_full_screen())
            w->update_window_size();

        w->resized();
    }
}

void Reruzov_Setup::comboBoxChanged (juce::ComboBox* combo)
{
    struct Channel { juce::ComboBox* combo; char const* key; };

    for (auto const& c : { Channel { &synth1_ch_combo, "midi_ch_synth1" }, Channel { &synth2_ch_combo, "midi_ch_synth2" },
                           Channel { &drums_ch_combo, "midi_ch_drums" } })
        if (combo == c.combo)
        {
            // Just the setting changes; the hub's channel stays as it is, hence the message.
            // Without dialogs the choice is stored silently.
            store_setting (c.key, combo->getSelectedId());

            if (auto* d = dialogs())
                d->show_info ("Set MIDI Channel", "Please restart in order to pick up this change.");
        }

    // Runs for every combo, so the generic page also handles those not matched above.
    kel_gui::Setup::comboBoxChanged (combo);
}

} // namespace kel_kf::Reruzov
