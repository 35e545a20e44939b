#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/Bounded_Hold.h"
#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_app/App_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/MessageBytes.h"
#include "kel_midi/params/Host_Gesture.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"

#include <cstring>

namespace kel_audio_app
{

int AudioProcessor_Base::m_global_state_users = 0;
std::mutex AudioProcessor_Base::m_global_state_lock;

namespace
{
    bool is_plugin_build (juce::AudioProcessor const& processor)
    {
        auto const type = processor.wrapperType;
        return type == juce::AudioProcessor::wrapperType_VST || type == juce::AudioProcessor::wrapperType_VST3
               || type == juce::AudioProcessor::wrapperType_AudioUnit;
    }

    bool is_standalone (juce::AudioProcessor const& processor)
    {
        return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    }

    // A new plug-in instance starts at the values its host parameters advertise as their
    // defaults, both synth parts and the session: a host's "reset to default" and its generic
    // controls then agree with the plug-in. What the host restores comes after this.
    void start_at_defaults (AudioApp_Base& app)
    {
        if (auto* registry = dynamic_cast<kel_midi::Parameters*> (app.get_params()))
            registry->set_all_defaults();
    }

    // A host destroys the instance on a thread of its own, which on Linux is not the plug-in's
    // message thread. The model and the window belong to the message thread, so that thread is
    // held (JUCE's message manager lock) while they go. JUCE's VST3 wrapper holds it already
    // when it deletes the processor, so this only re-enters it there.
    std::unique_ptr<juce::MessageManagerLock> hold_message_thread()
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();

        if (messages == nullptr || messages->isThisTheMessageThread() || messages->currentThreadHasLockedMessageManager())
            return nullptr;

        return std::make_unique<juce::MessageManagerLock>();
    }

    // The standalone window was placed while its editor was still empty; once the main window
    // has grown it, bring it back onto the display when it no longer fits.
    void keep_on_screen (juce::Component& window)
    {
        auto const* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());

        if (display != nullptr && ! display->userArea.contains (window.getScreenBounds()))
            window.setCentrePosition (display->userArea.getCentre());
    }
}

// Reads the state copy again once what the state holds was edited, k_state_refresh_ms after the
// edit that told it: a drag, or a patch load, is read once. Told on the thread of the edit
// (state_edited hands over through the asynchronous update); the update, the timer and the read
// run on the message thread.
class AudioProcessor_Base::State_Refresh : public juce::AsyncUpdater,
                                           public kel_midi::Parameters::State_Watcher,
                                           private juce::Timer
{
public:
    explicit State_Refresh (AudioProcessor_Base& owner) : m_owner (owner) {}

    ~State_Refresh() override
    {
        cancelPendingUpdate();
        stopTimer();
    }

    void state_edited() override { triggerAsyncUpdate(); }

    void handleAsyncUpdate() override
    {
        if (! isTimerRunning())
            startTimer (k_state_refresh_ms);
    }

private:
    void timerCallback() override
    {
        stopTimer();
        m_owner.refresh_state_copy();
    }

    AudioProcessor_Base& m_owner;
};

AudioProcessor_Base::AudioProcessor_Base()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

AudioProcessor_Base::~AudioProcessor_Base()
{
    // A host may destroy the instance on its own thread: the window and its timers go with the
    // controller, so the message thread is held while they do (without bound: there is no way
    // to take a model apart without it; see docs/ARCHITECTURE.md, "Holding the message thread").
    auto const held = hold_message_thread();
    m_catch_up.cancelPendingUpdate();
    cancelPendingUpdate();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (m_app != nullptr)
    {
        m_app->stop_clock();

        // Nothing from a device or the host may reach the controller while it is taken apart.
        if (auto* hub = m_app->get_hub())
        {
            hub->stop_host_input();
            hub->close_inputs();
        }

        if (auto* hub = m_app->get_midi_proc())
            hub->send_all_notes_off (false);

        // No device or host thread sets a value any more: the watcher can go.
        if (auto* params = registry())
            params->set_state_watcher (nullptr);
    }

    m_state_refresh.reset();

    // The controller goes first: its own application state and window must not outlive
    // the process-wide state they may read.
    m_app.reset();

    if (kel_audio_app::AppState::m_p_audio_proc == this)
        kel_audio_app::AppState::m_p_audio_proc = nullptr;

    if (m_holds_global_state)
        release_global_state();
}

void AudioProcessor_Base::release_global_state()
{
    std::lock_guard<std::mutex> const lock (m_global_state_lock);

    if (--m_global_state_users == 0)
    {
        auto* global = kel_app::AppState::m_p_instance;
        kel_app::AppState::m_p_instance = nullptr;
        delete global;
    }
}

void AudioProcessor_Base::acquire_global_state (std::function<kel_app::AppState*()> const& make)
{
    jassert (! m_holds_global_state);
    std::lock_guard<std::mutex> const lock (m_global_state_lock);

    if (kel_app::AppState::m_p_instance == nullptr)
    {
        kel_app::AppState::m_p_instance = make();
        m_global_state_users = 0;
    }

    ++m_global_state_users;
    m_holds_global_state = true;
}

void AudioProcessor_Base::set_app (std::unique_ptr<AudioApp_Base> app)
{
    m_app = std::move (app);

    if (m_app != nullptr)
        m_app->start_clock();
}

void AudioProcessor_Base::init()
{
    if (m_app == nullptr)
        return;

    // A host may make the instance on a thread of its own (on Linux the plug-in's message thread
    // is not the host's). The model is built and its values reach the host parameters on that
    // thread, with the message thread held: then the building thread is the one that talks to
    // the host, and nothing is left to the message loop. The hold is bounded: the message
    // thread may be inside a call the host serves on this very thread.
    auto const hold = is_plugin_build (*this) ? std::make_unique<Bounded_Hold> (k_message_thread_bound_ms) : nullptr;

    if (hold != nullptr && ! hold->may_touch_model())
    {
        build_without_message_thread();
        return;
    }

    {
        kel_midi::Host_Gesture::Start_Up const start_up;

        m_app->init (true);

        // The processor goes to its host next. The values it starts at reach the host parameters
        // now, at once and in no gesture (Host_Gesture::Start_Up), while nothing listens to them;
        // the host reads them as it sets the instance up. Left to the message loop, they would be
        // announced later, inside gestures, while the host is still building its tables for the
        // instance.
        if (is_plugin_build (*this))
            start_at_defaults (*m_app);

        if (auto* hub = m_app->get_hub())
            hub->apply_host_pushes();
    }

    m_start_up = Start_Up::done;

    if (is_plugin_build (*this))
    {
        watch_state();
        read_state_into_copy();
    }

    m_listeners.call ([] (Listener& l) { l.plugin_started(); });
}

void AudioProcessor_Base::watch_state()
{
    auto* params = registry();

    if (params == nullptr || m_state_refresh != nullptr)
        return;

    m_state_refresh = std::make_unique<State_Refresh> (*this);
    params->set_state_watcher (m_state_refresh.get());
}

// The message thread is busy in a call the host serves on the building thread. The model is
// built here all the same (it is this instance's own, and nothing else reads it yet), but what
// reaches the host waits: the start-up's pushes stay queued, held from the message loop, and the
// window's build waits too. What the build shares with the process's other instances is guarded
// (the skins, the process-wide state's count, the file choosers' check) or left to the message
// thread (the start-up bounds). Once the message thread is free it chooses the bounds and makes
// the pushes in no gesture (finish_start_up).
void AudioProcessor_Base::build_without_message_thread()
{
    m_start_up = Start_Up::pending;

    if (auto* hub = m_app->get_hub())
        hub->hold_host_pushes (true);

    m_app->init (true);
    start_at_defaults (*m_app);

    if (auto* hub = m_app->get_hub())
        hub->hold_host_pushes (true);

    // What a host's save gets until the message thread is free.
    watch_state();
    read_state_into_copy();

    m_catch_up.triggerAsyncUpdate();
}

void AudioProcessor_Base::finish_start_up()
{
    if (m_start_up.load() != Start_Up::pending)
        return;

    m_app->choose_startup_bounds();

    {
        kel_midi::Host_Gesture::Start_Up const start_up;

        if (auto* hub = m_app->get_hub())
        {
            hub->hold_host_pushes (false);
            hub->apply_host_pushes();
        }
    }

    m_start_up = Start_Up::done;

    if (std::exchange (m_window_waits, false))
        triggerAsyncUpdate();

    m_listeners.call ([] (Listener& l) { l.plugin_started(); });
}

void AudioProcessor_Base::catch_up()
{
    if (m_app == nullptr)
        return;

    finish_start_up();

    std::unique_ptr<juce::XmlElement> restore;
    {
        std::lock_guard<std::mutex> const lock (m_state_lock);
        restore = std::move (m_pending_restore);
    }

    if (restore == nullptr)
        return;

    restore_state (*restore);
    // The copy, the restored text until now, is read from the restored model: edits count from it.
    read_state_into_copy();
}

juce::String AudioProcessor_Base::current_state_text()
{
    juce::XmlElement root (m_app->get_app_state().get_app_name());
    m_app->store_current_state (root);
    return root.toString();
}

juce::String AudioProcessor_Base::read_state_into_copy()
{
    auto* params = registry();

    // The mark is taken before the model is read: an edit in between is in the text, and the
    // copy counts as behind until it is read again, never the other way round.
    if (params != nullptr)
        params->take_state_edits();

    State_Copy copy;
    copy.mark = params != nullptr ? params->state_mark() : 0;
    copy.time_ms = now_ms();
    copy.text = current_state_text();

    std::lock_guard<std::mutex> const lock (m_state_lock);
    m_state_copy = copy;
    return copy.text;
}

void AudioProcessor_Base::refresh_state_copy()
{
    auto* params = registry();

    if (params == nullptr || m_state_refresh == nullptr || ! has_started() || state_copy().restore_waits)
        return;

    params->take_state_edits();

    if (params->state_mark() != state_copy().mark)
        read_state_into_copy();
}

AudioProcessor_Base::State_Copy AudioProcessor_Base::state_copy()
{
    std::lock_guard<std::mutex> const lock (m_state_lock);
    auto copy = m_state_copy;
    copy.restore_waits = m_pending_restore != nullptr;
    return copy;
}

bool AudioProcessor_Base::is_behind (State_Copy const& copy) const
{
    auto const* params = registry();
    return ! copy.restore_waits && params != nullptr && params->state_mark() != copy.mark;
}

bool AudioProcessor_Base::is_state_copy_current()
{
    return ! is_behind (state_copy());
}

void AudioProcessor_Base::tell_save_from_behind_copy (State_Copy const& copy)
{
    auto const text = "Host save: the message thread was busy, so the host got the state as it was at "
                      + kel_app::App_Base::format_log_time (juce::Time (copy.time_ms))
                      + "; edits made since then are not in the saved state";
    m_app->log_msg (text);

    if (auto* hub = m_app->get_hub())
        hub->add_monitor_message (text, kel_midi::Monitor_Options().forced());
}

kel_midi::Parameters* AudioProcessor_Base::registry() const
{
    return m_app != nullptr ? dynamic_cast<kel_midi::Parameters*> (m_app->get_params()) : nullptr;
}

juce::int64 AudioProcessor_Base::now_ms() const
{
    return m_app->get_platform_layers().clock->now_ms();
}

bool AudioProcessor_Base::isBusesLayoutSupported (BusesLayout const& layouts) const
{
    auto const out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

juce::String const AudioProcessor_Base::getProgramName (int index)
{
    if (m_app != nullptr)
        if (auto* bank = m_app->get_presets())
            if (juce::isPositiveAndBelow (index, bank->size()))
                if (auto* patch = bank->get (index, kel_app::Presets_Interface::Lookup::load_now))
                    return patch->get_name (kel_app::Preset_Interface::Name::plain);

    return "N/A";
}

void AudioProcessor_Base::changeProgramName (int index, juce::String const& name)
{
    if (m_app != nullptr)
        if (auto* bank = m_app->get_presets())
            if (juce::isPositiveAndBelow (index, bank->size()))
                if (auto* patch = bank->get (index, kel_app::Presets_Interface::Lookup::load_now))
                    patch->set_name (name, kel_app::Preset_Interface::Rename::name_only);
}

juce::AudioProcessorEditor* AudioProcessor_Base::createEditor()
{
    auto* editor = new AudioProcessorEditor_Base (*this);

    if (kel_app::AppState::is_touch())
    {
        editor->setSize (1024, 768);
        triggerAsyncUpdate();
    }
    else if (is_plugin_build (*this) && m_app != nullptr)
    {
        if (m_app->post_create (editor, false) && m_app->get_main_gui_interface() != nullptr)
        {
            auto* gui = m_app->get_main_gui_interface();
            editor->m_main_gui = gui;
            gui->set_view (true);
            gui->update_window_size();
            auto const [width, height] = gui->get_window_size();
            editor->m_base_width = width;
            editor->m_base_height = height;

            if (auto* component = dynamic_cast<juce::Component*> (gui))
                component->setSize (width, height);

            editor->setSize (width, height);
        }
        else
        {
            editor->setSize (1, 1);
            editor->getTopLevelComponent()->setVisible (false);
        }
    }
    else
    {
        editor->setSize (1, 1);
    }

    return editor;
}

void AudioProcessor_Base::handleAsyncUpdate()
{
    if (m_app == nullptr)
        return;

    // The window is built once the start-up has reached the host (finish_start_up asks again).
    if (m_start_up.load() == Start_Up::pending)
    {
        m_window_waits = true;
        return;
    }

    AudioProcessorEditor_Base* editor = nullptr;
    {
        juce::ScopedLock const lock (getCallbackLock());
        editor = dynamic_cast<AudioProcessorEditor_Base*> (getActiveEditor());
    }

    if (kel_app::AppState::is_touch())
        m_app->init (false);

    m_app->post_create (editor, true);

    auto* gui = m_app->get_main_gui_interface();

    if (kel_app::AppState::is_touch())
    {
        if (gui != nullptr)
            gui->show_setup (false);
        return;
    }

    if (editor == nullptr)
        return;

    if (editor->m_main_gui == nullptr)
        editor->m_main_gui = gui;

    if (editor->m_main_gui != nullptr)
        editor->m_main_gui->set_view (true);

    if (auto* window = editor->getTopLevelComponent())
    {
        if (is_standalone (*this))
            keep_on_screen (*window);

        window->setVisible (true);
    }
}

void AudioProcessor_Base::prepareToPlay (double, int)
{
    if (auto* hub = m_app != nullptr ? m_app->get_hub() : nullptr)
        hub->start_host_input();
}

// Runs on the host's audio thread: no lock, no allocation, no wait. Host MIDI is only queued for
// the hub's host thread, and what the hub queued for the host is handed back.
void AudioProcessor_Base::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    auto* hub = m_app != nullptr ? m_app->get_hub() : nullptr;

    if (hub == nullptr)
        return;

    if (! midi.isEmpty())
        hub->queue_host_midi (midi);

    m_host_output.pop_all ([&midi] (juce::uint8 const* data, int size) { midi.addEvent (data, size, 0); });
}

void AudioProcessor_Base::add_host_output (juce::MidiMessage const& message)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> const lock (m_host_output_write_lock);
        queued = m_host_output.push (message);
    }

    if (! queued && m_app != nullptr)
        if (auto* hub = m_app->get_hub())
            hub->add_monitor_message ("Host output full: message dropped");
}

// A host's save, on whatever thread the host calls it. With the message thread held (within the
// bound), the state is read from the model, after whatever the message thread still had to do;
// otherwise it is the state copy, as the last read left it (a save, the build, a restore, or the
// refresh after edits), and a copy that misses edits says so.
void AudioProcessor_Base::getStateInformation (juce::MemoryBlock& block)
{
    if (is_standalone (*this) || m_app == nullptr)
        return;

    juce::String text;

    if (is_plugin_build (*this))
    {
        Bounded_Hold const hold (k_message_thread_bound_ms);

        if (hold.may_touch_model())
        {
            catch_up();
            text = read_state_into_copy();
        }
        else
        {
            auto const copy = state_copy();
            text = copy.text;

            if (is_behind (copy))
            {
                tell_save_from_behind_copy (copy);

                // Read again as soon as the message thread is free.
                if (m_state_refresh != nullptr)
                    m_state_refresh->triggerAsyncUpdate();
            }
        }
    }
    else
    {
        text = juce::XmlElement (m_app->get_app_state().get_app_name()).toString();
    }

    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A host's restore. The state is checked on the calling thread; with the message thread held
// (within the bound) it is restored at once, otherwise the message thread restores it as soon as
// it is free, and until then the restored state is what a save gives back, whole: a host that
// saves right after restoring keeps the musician's patch.
void AudioProcessor_Base::setStateInformation (void const* data, int size)
{
    if (is_standalone (*this) || m_app == nullptr || data == nullptr || size <= 0)
        return;

    auto const* bytes = static_cast<char const*> (data);

    if (bytes[0] != '<')
        return;

    auto const* end = static_cast<char const*> (std::memchr (bytes, 0, (size_t) size));
    auto const length = end != nullptr ? (size_t) (end - bytes) : (size_t) size;
    std::unique_ptr<juce::XmlElement> root;

    if (kel_app::parse_xml (bytes, length, root).failed()
        || ! root->getTagName().equalsIgnoreCase (m_app->get_app_state().get_app_name()))
        return;

    if (is_plugin_build (*this))
    {
        Bounded_Hold const hold (k_message_thread_bound_ms);

        if (hold.may_touch_model())
        {
            catch_up();
            restore_state (*root);
            read_state_into_copy();
        }
        else
        {
            State_Copy restored;
            restored.text = juce::String::fromUTF8 (bytes, (int) length);
            restored.time_ms = now_ms();

            {
                std::lock_guard<std::mutex> const lock (m_state_lock);
                m_state_copy = restored;
                m_pending_restore = std::move (root);
            }

            m_catch_up.triggerAsyncUpdate();
        }
    }

    m_has_loaded_state = true;
}

void AudioProcessor_Base::restore_state (juce::XmlElement const& root)
{
    using Restore = AudioApp_Base::Restore;
    auto const load_patch = static_cast<bool> (m_app->get_app_state().get_setting ("plugin_load_at_startup"));
    auto const patches = load_patch ? Restore::patches : Restore::ports_only;
    m_app->restore_current_state (root, patches | Restore::fetch_after | Restore::sound);
    m_listeners.call ([] (Listener& l) { l.plugin_state_restored(); });
}

} // namespace kel_audio_app
