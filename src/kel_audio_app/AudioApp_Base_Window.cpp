/*
 * Brings up the application window and what depends on it, and can be run again when the window
 * already exists. The entry point fills the hub's tuning bank first, then builds the window only
 * if there is none, and stops with false if that cannot be done. After that it places the window
 * in the host's editor, selects the patch image, opens the extra MIDI ports and posts a start
 * command to the window. Zoom, properties and display options come from the settings file, the hub
 * or the process-wide state, and the steps that depend on the hub or the parameter registry are
 * skipped when it is absent.
 */
#include "kel_app/SettingsText.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Tuning.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/SystemTypeface.h"

#include <cmath>

namespace kel_audio_app
{

using kel_midi::Sysex_Kind;

namespace
{
    bool is_plugin()
    {
        return kel_app::AppState::is_plugin();
    }

    // A process-wide setting read as a bool; false without a process-wide state.
    bool global_flag (char const* key)
    {
        auto const* global = kel_app::AppState::m_p_instance;
        return global != nullptr && static_cast<bool> (global->get_setting (key));
    }

    // Whether the registry's text boxes follow the display options: bound, of the patch, and not
    // a choice knob (those show their choice instead).
    bool shows_text_box (kel_midi::Parameter const& p)
    {
        return p.control != nullptr && ! p.application_level && ! kel_midi::is_choice_knob (p.kind);
    }
}

juce::String const AudioApp_Base::routing_in_name ("knobforgeroutein");
juce::String const AudioApp_Base::routing_out_name ("knobforgerouteout");

bool AudioApp_Base::post_create (juce::AudioProcessorEditor* editor, bool show)
{
    // Taken before make_window() can set m_main_gui; read later, it would be true on a first start
    // too and a plugin would get the restored command instead of the startup one.
    auto const existed = m_main_gui != nullptr;
    make_tuning_bank();

    if (! existed && ! make_window())
        return false;

    auto* component = dynamic_cast<juce::Component*> (m_main_gui);
    place_window (component, editor, show);
    m_completed_init = true;
    select_patch_image();
    open_window_ports();

    // Posted, not called: the window handles the command from the message loop, after this
    // function has returned.
    if (component != nullptr)
        component->postCommandMessage (is_plugin() && existed ? kel_app::MainGUI_Interface::command_plugin_restored
                                                              : kel_app::MainGUI_Interface::command_startup);

    return true;
}

void AudioApp_Base::make_tuning_bank()
{
    auto* hub = dynamic_cast<kel_midi::MIDIProcessor*> (m_midi_proc);

    // An existing bank is kept, so a second post_create() does not replace tunings already held by
    // the hub.
    if (hub == nullptr || hub->tunings != nullptr)
        return;

    // A negative row count becomes 0, which leaves a bank with only its temporary tuning. With 2
    // rows, the loop below adds index 0 as "Init Table 1" and index 1 as "Init Table 2".
    auto const count = juce::jmax (0, m_options.tuning_rows);
    auto bank = std::make_unique<kel_midi::Presets> (kel_midi::Presets::Names { "TuningTables", "Tuning", "Tunings" },
                                                     count, 1, -1);
    bank->set_temp_preset (0, new kel_midi::Tuning (*m_app_state, hub, -1, "Temp Tuning"));

    for (int j = 0; j < count; ++j)
        bank->add (new kel_midi::Tuning (*m_app_state, hub, j, "Init Table " + juce::String (j + 1)), false);

    // The hub takes ownership only once the bank is filled; until then hub->tunings is still null,
    // also while the Tuning objects are being constructed.
    hub->tunings = std::move (bank);
}

bool AudioApp_Base::make_window()
{
    auto const* registry = dynamic_cast<kel_midi::Parameters const*> (m_params);
    auto const no_params = registry == nullptr || registry->get_params().empty();

    // Checked before anything is built, so a failure here leaves m_main_gui null and a later
    // post_create() can try again.
    if (m_gui_needs_params && ! m_is_ext_app && no_params)
        return false;

    {
        // The window is built under JUCE's own look, as it always has been (some controls keep
        // colours they take from it then), but measures its texts with the system typefaces of
        // the application's look, which load several times faster than JUCE's.
        kel_platform::Scoped_Typeface_Look const typefaces;
        // Creation runs in two passes, true then false. The saved zoom goes in between, because it
        // needs the window object from the first pass and has to be stored before the second.
        create_gui (true);

        if (m_main_gui == nullptr)
            return false;

        restore_saved_zoom();
        create_gui (false);
    }

    // Set after the typeface scope has closed, so construction is over before the application's
    // own look is applied. A null look leaves the window with the one it has.
    if (auto* component = dynamic_cast<juce::Component*> (m_main_gui))
        if (auto* laf = init_laf())
            component->setLookAndFeel (laf);

    auto* file = m_app_state->get_settings_file();

    if (! m_is_ext_app)
    {
        // The saved properties go in before the window's own post_create(), which can then rely on
        // them.
        if (file != nullptr)
            m_main_gui->restore_props (*file);

        m_main_gui->post_create();
    }

    show_connection_state();
    apply_display_options();
    return true;
}

// Holding Shift while the window is being built skips the saved zoom, a way back to the default
// size. The caller must have checked m_main_gui, which is used here without a test.
void AudioApp_Base::restore_saved_zoom()
{
    auto const* file = m_app_state->get_settings_file();
    auto const key = "zoom_" + kel_app::AppState::get_apptype_suffix();

    // A control-surface build keeps no zoom of its own: the key is neither read nor written.
    if (m_is_ext_app || m_app_state->get_switch ("kfcontrol") || juce::ModifierKeys::currentModifiers.isShiftDown()
        || file == nullptr || ! file->containsKey (key))
        return;

    // A factor that is not a positive number (a damaged file) leaves the default zoom.
    auto const zoom = kel_app::SettingsText::leading_double (file->getValue (key)).value_or (0.0);

    // Text without a number has become 0.0 and is dropped here with negative values. The finite
    // test is needed as well, because NaN <= 0.0 is false and would pass.
    if (! std::isfinite (zoom) || zoom <= 0.0)
        return;

    // Stored only: the window applies it when it starts.
    m_main_gui->set_zoom ((float) zoom, kel_app::MainGUI_Interface::Zoom::store_only);
}

void AudioApp_Base::show_connection_state()
{
    auto* hub = get_hub();
    auto* synth = hub != nullptr ? hub->get_port (kel_midi::Port_Role::synth) : nullptr;

    if (synth == nullptr)
    {
        m_main_gui->set_midi_connected (false);
        return;
    }

    m_main_gui->set_midi_connected (synth->status == kel_midi::MIDIPort::CONNECTED);
    synth->notify_status();
}

void AudioApp_Base::apply_display_options()
{
    auto* registry = dynamic_cast<kel_midi::Parameters*> (m_params);
    auto const* hub = get_hub();

    if (registry == nullptr)
        return;

    // On touch builds the three flags come from the process-wide settings, elsewhere from the hub.
    // Without a hub the registry keeps its present flags, but the text boxes are still refreshed
    // below.
    if (kel_app::AppState::is_touch())
    {
        registry->show_vals = global_flag ("show_vals");
        registry->show_val = global_flag ("show_val");
        registry->show_vals_above = global_flag ("show_vals_above");
    }
    else if (hub != nullptr)
    {
        registry->show_vals = hub->is_show_vals();
        registry->show_val = hub->is_show_val();
        registry->show_vals_above = hub->is_show_vals_above();
    }

    for (auto* p : registry->get_params())
        if (shows_text_box (*p))
            registry->update_text_box (*p);
}

void AudioApp_Base::place_window (juce::Component* component, juce::AudioProcessorEditor* editor, bool show)
{
    if (component == nullptr)
        return;

    // With show false the visibility is left as it is, not turned off; an editor still makes the
    // window visible when it adds it.
    if (show)
        component->setVisible (true);

    if (editor != nullptr)
        editor->addAndMakeVisible (component);
}

void AudioApp_Base::select_patch_image()
{
    auto* hub = get_hub();

    if (m_is_ext_app || hub == nullptr)
        return;

    auto const* layer = hub->get_sysex_processor();

    if (layer != nullptr && layer->get_buffers().get (Sysex_Kind::patch, 0) != nullptr)
        hub->set_current_sysex_buf (Sysex_Kind::patch, 0);

    if (auto* registry = dynamic_cast<kel_midi::Parameters*> (m_params))
        registry->update_doubleclick();
}

void AudioApp_Base::open_window_ports()
{
    auto* hub = get_hub();
    auto const* file = m_app_state->get_settings_file();

    if (hub == nullptr)
        return;

    auto const second_in = file != nullptr ? file->getValue ("midi_in_2") : juce::String();

    // A missing device is reported by the port itself; start-up goes on.
    if (second_in.isNotEmpty() && second_in != "[None]")
        hub->open_in (kel_midi::index_of (kel_midi::Port_Role::control_surface), second_in, true);

    if (static_cast<bool> (get_setting ("enable_midi_routing", false)))
        open_routing_ports (*hub);

    // With no file or an empty value the hub receives an empty map. Empty entries are dropped, so
    // "a,,b" gives two entries.
    juce::StringArray map;
    map.addTokens (file != nullptr ? file->getValue ("midi_map_2") : juce::String(), ",", {});
    map.removeEmptyStrings();
    hub->restore_controller_midi_map (map);
}

void AudioApp_Base::open_routing_ports (kel_midi::MIDIProcessor& hub)
{
    // The routing ports are this application's own: a DAW connects to them by these names.
    auto* in = hub.get_port (kel_midi::Port_Role::routing_in);
    auto* out = hub.get_port (kel_midi::Port_Role::routing_out);

    if (in != nullptr)
    {
        // The same name is used for matching and for opening, and replaces any earlier match list,
        // so the port accepts the virtual device created here.
        in->match_names = { routing_in_name };
        in->exclude_names.clear();
        in->open_virtual_in (routing_in_name);
    }

    if (out != nullptr)
    {
        out->match_names = { routing_out_name };
        out->exclude_names.clear();
        out->open_virtual_out (routing_out_name);
    }
}

// The first rule that applies decides: on touch the "testflight" switch alone, then a beta always
// shows the monitor, and only then does the saved setting count, if the caller allows it.
bool AudioApp_Base::show_midi_monitor (bool use_setting) const
{
    if (kel_app::AppState::is_touch())
        return kel_app::AppState::m_p_instance != nullptr && kel_app::AppState::m_p_instance->get_switch ("testflight");

    if (m_app_state->is_beta())
        return true;

    return use_setting && static_cast<bool> (get_setting ("show_midi_monitor", false));
}

} // namespace kel_audio_app
