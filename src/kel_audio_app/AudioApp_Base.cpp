/*
 * Builds, runs and tears down the application's model, and passes calls from the rest of the
 * program on to the settings, the banks, the processor or the platform. The constructor takes over
 * the parts and settles the process-wide form-factor flags; init then attaches the settings file
 * before the device's set-up runs, because that set-up works from the settings. The destructor
 * goes the other way: callbacks stop, the window goes, then the model it observes. The processor
 * and the window may both be absent, so calls that need one check for null and fall back to a
 * neutral result. The skins and the instance counters are shared by the controllers of the
 * process, the skins under a lock.
 */
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/BrowserDB.h"
#include "kel_midi/patches/UserLayout.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/SettingsText.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/XmlText.h"
#include "kel_app/Parameters_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"

namespace kel_audio_app
{

std::atomic<int> AudioApp_Base::m_plugin_instance_count { 0 };
std::atomic<int> AudioApp_Base::m_live_controllers { 0 };
std::vector<kel_app::Skin> AudioApp_Base::m_skins;
std::mutex AudioApp_Base::m_skins_lock;

// The platform is moved into the base first, so the body reaches it through get_platform_layers
// and no longer through parts. The raw bank and state pointers go into owning members here, and
// the caller must not delete them afterwards.
AudioApp_Base::AudioApp_Base (Parts parts)
    : kel_app::App_Base (std::move (parts.platform)),
      kel_app::Storage_Base ("App_Base"),
      m_processor (parts.processor),
      m_version (std::move (parts.version)),
      m_app_state (parts.app_state),
      m_presets (parts.presets)
{
    using kel_app::AppState;

    // These registrations are not tied to one controller object, so the destructor hands the same
    // pointers back to be cleared while the platform that owns them still exists.
    kel_midi::FileIO::set_dialogs (get_platform_layers().dialogs.get());
    kel_app::set_failed_save_report (&kel_midi::FileIO::show_alert);
    kel_midi::FileIO::set_paths (get_platform_layers().paths.get());

    if (m_processor != nullptr)
    {
        // Exactly one of the four flags becomes true for a listed wrapper type and all four become
        // false for another type. Without a processor they keep the values they had.
        auto const type = m_processor->wrapperType;
        AppState::m_standalone = type == juce::AudioProcessor::wrapperType_Standalone;
        AppState::m_vst = type == juce::AudioProcessor::wrapperType_VST;
        AppState::m_vst3 = type == juce::AudioProcessor::wrapperType_VST3;
        AppState::m_au = type == juce::AudioProcessor::wrapperType_AudioUnit;
    }

    m_auto_save_enabled = true;

    // The switches come from the process-wide state, which may not exist yet. The first one that
    // is on wins, and each branch sets both flags so that tablet and phone are never left on
    // together.
    if (auto const* global = AppState::m_p_instance)
    {
        if (global->get_switch ("ipad_sim"))             { AppState::m_tablet = true;  AppState::m_phone = false; }
        else if (global->get_switch ("iphone_sim"))      { AppState::m_phone = true;   AppState::m_tablet = false; }
        else if (global->get_switch ("android_pad_sim")) { AppState::m_tablet = true;  AppState::m_phone = false; }
        else if (global->get_switch ("android_phone_sim")) { AppState::m_phone = true; AppState::m_tablet = false; }

        // This runs after the simulation switches so that it also applies to a simulated tablet.
        // With "ipad_sim" and "phone_mode" both on, the tablet flag is first set, then swapped for
        // the phone flag, and m_tablet_as_phone keeps the fact that the device is really a tablet.
        if (AppState::m_tablet && static_cast<bool> (global->get_setting ("phone_mode")))
        {
            AppState::m_tablet = false;
            AppState::m_phone = true;
            AppState::m_tablet_as_phone = true;
        }
    }

    // The instance number comes from a count that is not lowered on destruction, so the first
    // controller gets 1 and a later one does not reuse a number. The live count beside it does
    // fall, and tells the destructor when the last controller goes.
    m_plugin_instance = ++m_plugin_instance_count;
    ++m_live_controllers;

    kel_midi::Presets::Names const favourites { "Favourites", "Favourite", "Favourites" };
    m_favourites = std::make_unique<kel_midi::Presets> (favourites, 16, 1, 0);
    m_plugin_favourites = std::make_unique<kel_midi::Presets> (favourites, 16, 1, 0);

    // One page in the touch layouts and in an external application's instance, six otherwise.
    auto const pages = AppState::is_touch() || m_is_ext_app ? 1 : 6;
    m_user_layout = std::make_unique<kel_midi::UserLayout> (*m_app_state, pages);
}

AudioApp_Base::~AudioApp_Base()
{
    // Clocks and pending callbacks first, so nothing runs against a half-deleted model;
    // then the window, which observes the model; then the model itself.
    stop_clock();
    cancelPendingUpdate();
    m_update_checker.reset();   // cancels a check in flight; does not wait for its answer
    kel_midi::FileIO::clear_dialogs (get_platform_layers().dialogs.get());
    kel_midi::FileIO::clear_paths (get_platform_layers().paths.get());

    delete_main_gui();
    release_laf();
    // A running scan reads with patches of the bank: it stops before the model goes.
    m_browser_db.reset();

    delete m_midi_proc;
    m_midi_proc = nullptr;
    delete m_params;
    m_params = nullptr;
    m_presets.reset();
    m_favourites.reset();
    m_plugin_favourites.reset();
    m_user_layout.reset();
    m_app_state.reset();

    // Another instance of the process still draws with the skins.
    if (--m_live_controllers == 0)
    {
        std::lock_guard<std::mutex> const lock (m_skins_lock);
        m_skins.clear();
    }

    m_restored_state.reset();
}

void AudioApp_Base::start_clock()
{
    // The clock only drives a step sequencer; an application without one keeps no timer thread
    // waking for nothing.
    if (m_processor != nullptr && m_processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone
        && m_app_state->get_switch ("has_seq"))
        startTimer (62);
}

void AudioApp_Base::stop_clock()
{
    // Stopping a high-resolution timer from another thread waits for a callback in progress, so
    // once this returns the clock thread no longer calls into the controller.
    stopTimer();
}

void AudioApp_Base::delete_main_gui()
{
    // The member is cleared before the delete, so anything the window's destructor calls back,
    // such as update_dirty_state, finds no window instead of one half destroyed.
    auto* gui = m_main_gui;
    m_main_gui = nullptr;
    delete gui;
}

void AudioApp_Base::init (bool primary)
{
    // Read from the process-wide state, not from this controller's own, and taken as off while
    // that state does not exist.
    auto const kfcontrol = kel_app::AppState::m_p_instance != nullptr
                           && kel_app::AppState::m_p_instance->get_switch ("kfcontrol");

    // Only a non-primary controller under "kfcontrol" skips the start-up file and the log; a
    // primary one always sets them up.
    if (! (kfcontrol && ! primary))
    {
        // The log lives there; without it the first run's lines would be lost.
        m_platform->paths->tarnwick_folder().createDirectory();
        configure_startup_properties (get_properties_file_name (true));
        log_version (get_app_version());
    }

    if (! primary)
    {
        // A non-primary controller stops here: it gets its patch slots, but no settings file, no
        // start-up bounds and no device set-up from this call.
        data_init_completed();
        return;
    }

    m_startup_mode = get_startup_property ("startup", {});

    // Beside the message thread the bounds would change under the windows that read them.
    if (m_processor == nullptr || ! m_processor->is_start_up_pending())
        choose_startup_bounds();

    auto const options = make_properties_options (get_properties_file_name (false), ".properties", *m_platform->paths);

    // When the check fails, m_settings_file stays null and the start-up goes on with the state as
    // it is, so users of get_settings_file must expect null.
    if (check_properties_file (options))
    {
        m_settings_file = std::make_unique<kel_app::Settings_File> (options);
        m_app_state->load_settings (m_settings_file.get());
    }

    // The derived controller's hook runs once the settings are loaded and before the set-up that
    // builds parameters, slots and window.
    init_app (true);
    complete_synth_setup (false);
}

void AudioApp_Base::choose_startup_bounds()
{
    using kel_app::AppState;
    // A reference to the process-wide value, so each assignment below takes effect at once. On a
    // real tablet or phone no branch applies and the earlier bounds stay.
    auto& bounds = AppState::m_startup_bounds;

    if (get_switch ("ipad_sim"))
        bounds = { 0, 0, 1024, 768 };
    else if (get_switch ("iphone_sim"))
        bounds = { 0, 0, 568, 320 };
    else if (get_switch ("android_pad_sim"))
        bounds = { 0, 0, 900, 500 };
    else if (get_switch ("android_phone_sim"))
        bounds = { 0, 0, 900, 495 };
    else if (! AppState::m_tablet && ! AppState::m_phone)
        bounds = m_platform->info->user_area().withTrimmedBottom (25);
}

void AudioApp_Base::complete_init()
{
    // The update is triggered on the processor, not on this object's own AsyncUpdater, whose
    // handler tells the hub's listeners of a changed state.
    if (m_processor != nullptr)
        m_processor->triggerAsyncUpdate();
}

void AudioApp_Base::show_kfcontrol_menu()
{
    complete_init();
}

void AudioApp_Base::hiResTimerCallback()
{
    // Drives the step sequencer, which this application does not have.
}

void AudioApp_Base::set_midi_proc (kel_app::MIDIProcessor_Interface* midi_proc)
{
    // Stored first, because get_hub looks at this member.
    m_midi_proc = midi_proc;

    if (auto* hub = get_hub(); hub != nullptr && m_processor != nullptr && m_processor->is_start_up_pending())
        hub->hold_host_pushes (true);
}

kel_midi::MIDIProcessor* AudioApp_Base::get_hub() const
{
    // Null both when no MIDI processor is set and when the one set is of another implementation;
    // callers must check.
    return dynamic_cast<kel_midi::MIDIProcessor*> (m_midi_proc);
}

void AudioApp_Base::add_skin (kel_app::Skin const& skin)
{
    std::lock_guard<std::mutex> const lock (m_skins_lock);
    m_skins.push_back (skin);
}

kel_app::Skin AudioApp_Base::get_skin (int id) const
{
    // The skin is returned as a copy made under the lock, so it stays valid if the list is changed
    // or emptied afterwards. With duplicate ids the one added first is found, and an unknown id
    // gives a default-made skin.
    std::lock_guard<std::mutex> const lock (m_skins_lock);

    for (auto const& skin : m_skins)
        if (skin.m_id == id)
            return skin;

    return {};
}

juce::var AudioApp_Base::get_setting (juce::String const& key, bool flag) const
{
    return m_app_state->get_setting (key, flag);
}

juce::var AudioApp_Base::get_setting_with_default (juce::String const& key, juce::var default_value, bool) const
{
    // The default is handed on as text, so a default of 5 goes in as "5".
    return m_app_state->get_setting (key, default_value.toString());
}

juce::var AudioApp_Base::get_setting (juce::String const& key, juce::var default_value) const
{
    // The default comes back unchanged, with its own type, and only when the key is not stored; a
    // stored empty value still counts as stored.
    return m_app_state->has_setting (key) ? m_app_state->get_setting (key) : default_value;
}

juce::String AudioApp_Base::get_setting (juce::String const& key, juce::String default_value, bool flag) const
{
    return m_app_state->get_setting (key, default_value, flag);
}

bool AudioApp_Base::get_switch (juce::String const& name) const
{
    return m_app_state->get_switch (name);
}

juce::String AudioApp_Base::get_startup_property (juce::String const& key, juce::String const& default_value)
{
    // The qualified name calls the base version; an unqualified call would be this override again
    // and recurse without end.
    return App_Base::get_startup_property (key, default_value);
}

void AudioApp_Base::set_startup_property (juce::String const& key, juce::String const& value, bool)
{
    App_Base::set_startup_property (key, value, true);
}

void AudioApp_Base::set_startup_property (juce::String const& key, int value, bool)
{
    App_Base::set_startup_property (key, juce::String (value), true);
}

void AudioApp_Base::updateHostDisplay()
{
    if (m_processor != nullptr)
        m_processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true)
                                                                             .withProgramChanged (true)
                                                                             .withLatencyChanged (true));
}

void AudioApp_Base::addParameter (juce::AudioProcessorParameter* parameter)
{
    // Without a processor the controller keeps it, so the parameter bound to it stays valid.
    if (m_processor != nullptr)
        m_processor->addParameter (parameter);
    else
        m_unhosted_parameters.emplace_back (parameter);
}

juce::Array<juce::AudioProcessorParameter*> const& AudioApp_Base::getParameters() const
{
    // Static, because the function returns a reference that must outlive the call.
    static juce::Array<juce::AudioProcessorParameter*> const none;
    return m_processor != nullptr ? m_processor->getParameters() : none;
}

int AudioApp_Base::get_num_parameters() const
{
    return getParameters().size();
}

void AudioApp_Base::add_msg_to_host_output (juce::MidiMessage const& message)
{
    // Debug builds stop here without a processor; release builds drop the message.
    jassert (m_processor != nullptr);

    if (m_processor != nullptr)
        m_processor->add_host_output (message);
}

kel_app::Presets_Interface* AudioApp_Base::get_presets() { return m_presets.get(); }
kel_app::Presets_Interface const* AudioApp_Base::get_presets() const { return m_presets.get(); }
kel_app::Presets_Interface* AudioApp_Base::get_favourites() { return m_favourites.get(); }
kel_app::Presets_Interface* AudioApp_Base::get_plugin_favourites() { return m_plugin_favourites.get(); }

int AudioApp_Base::get_current_preset() const
{
    return m_processor != nullptr ? m_processor->m_current_program.load() : 0;
}

void AudioApp_Base::set_current_preset (int index)
{
    // The index is stored without a range check, so the caller must pass a valid slot. Without a
    // processor it is dropped and get_current_preset goes on returning 0.
    if (m_processor != nullptr)
        m_processor->m_current_program = index;
}

// The framework guards its editor pointer with a lock of its own, which it holds while it
// builds the editor (and with it this application's window). Taking the callback lock first
// here would take the two in the opposite order and could deadlock a state restore on the
// host's thread against an editor being opened; the editor lock alone is enough.
juce::AudioProcessorEditor* AudioApp_Base::getActiveEditor() const
{
    return m_processor != nullptr ? m_processor->getActiveEditor() : nullptr;
}

void AudioApp_Base::update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh what)
{
    if (m_main_gui != nullptr)
        m_main_gui->update_dirty_state (what);
}

juce::String AudioApp_Base::get_cmd_or_ctrl() const
{
    return m_platform->info->command_key_name();
}

void AudioApp_Base::check_for_update (Update_Check how)
{
    // The checker is made on the first call and kept, so the settings, hooks and limits are those
    // of that moment. Hooks set later do not reach a checker that already exists.
    if (m_update_checker == nullptr)
        m_update_checker = std::make_unique<kel_app::Update_Checker> (*m_platform, *m_app_state,
                                                                      kel_app::Update_Settings::from (*m_app_state),
                                                                      m_update_hooks, m_update_limits);
    m_update_checker->check (how);
}

void AudioApp_Base::set_update_hooks (kel_app::Update_Checker::Hooks hooks, kel_app::Update_Checker::Limits limits)
{
    m_update_hooks = std::move (hooks);
    m_update_limits = limits;
}

juce::String AudioApp_Base::get_app_version() const
{
    juce::String const version ("1.4.3");

    if (get_switch ("do_screenshots"))
        return version;

    // Touch builds show the bare number unless the process-wide "testflight" switch is on. With a
    // suffix of "b2", a desktop build gives "1.4.3b2" and a touch build without the switch
    // "1.4.3".
    if (kel_app::AppState::is_touch()
        && ! (kel_app::AppState::m_p_instance != nullptr && kel_app::AppState::m_p_instance->get_switch ("testflight")))
        return version;

    return version + m_app_state->m_version_suffix;
}

} // namespace kel_audio_app
