#pragma once

#include "kel_midi/MIDI_Fifo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <vector>

namespace kel_app { class AppState; }
namespace kel_midi { class Parameters; }

namespace kel_audio_app
{

class AudioApp_Base;

// The processor a host or the standalone wrapper loads. It makes no sound: the audio output
// is cleared. It owns the application controller, hands host MIDI to the MIDI hub, gives the
// host the MIDI the hub queues for it, and keeps the plug-in state in plug-in builds.
class AudioProcessor_Base : public juce::AudioProcessor, public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void plugin_state_restored() = 0;
        // The instance's start-up has ended: its model is built and the host has its start-up
        // values. The message thread, or the building thread while it holds it.
        virtual void plugin_started() {}
    };

    // How long a host's thread waits for the plug-in's message thread (init, getStateInformation,
    // setStateInformation) before it goes on without it.
    static constexpr int k_message_thread_bound_ms = 2000;

    // How long after an edit of what the state holds the message thread reads the state copy
    // again: the edits of a drag, or of a whole patch, make one read.
    static constexpr int k_state_refresh_ms = 250;

    AudioProcessor_Base();
    ~AudioProcessor_Base() override;

    // Builds the whole model (desktop); tablet and phone defer it to the asynchronous update.
    // A plug-in built off its message thread takes that thread within k_message_thread_bound_ms;
    // held, the build ends with the host parameters at their start-up values and no push left
    // queued. Not granted (the message thread is inside a call the host serves on the very
    // thread that builds), the model is built without it and the start-up pushes wait for the
    // message thread, where they go out in no gesture (has_started() turns true then).
    virtual void init();
    void handleAsyncUpdate() override;
    virtual void set_capabilities() {}
    virtual void init_app (bool) {}

    // Starts the hub's host thread, which handles the MIDI that processBlock queues.
    void prepareToPlay (double, int) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (BusesLayout const& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    juce::String const getName() const override { return "Knobforge-Reruzov"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return m_current_program; }
    void setCurrentProgram (int) override {}
    juce::String const getProgramName (int index) override;
    void changeProgramName (int index, juce::String const& name) override;

    void getStateInformation (juce::MemoryBlock& block) override;
    void setStateInformation (void const* data, int size) override;

    // Queues a message for the host; callable from any thread but the audio thread. Drained by
    // processBlock without a lock. A message that does not fit is dropped and reported.
    void add_host_output (juce::MidiMessage const& message);

    void add_listener (Listener* listener) { m_listeners.add (listener); }
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }

    AudioApp_Base* get_app() const { return m_app.get(); }
    bool has_loaded_state() const { return m_has_loaded_state; }

    // Whether the instance's start-up has ended: its model built and its start-up values with
    // the host (Listener::plugin_started tells it on the message thread). Any thread.
    bool has_started() const { return m_start_up.load() == Start_Up::done; }

    // Whether the build went on without the message thread and its start-up still waits for it.
    bool is_start_up_pending() const { return m_start_up.load() == Start_Up::pending; }

    // Whether a save answered from the state copy would hold every edit: nothing the state holds
    // changed since the copy was read, or the copy is a restored state the message thread has
    // still to restore. Plug-in builds; any thread.
    bool is_state_copy_current();

    std::atomic<int> m_current_program { 0 };

    // Number of processors sharing the process-wide application state. Guarded, with the making
    // and the deletion of that state (kel_app::AppState::m_p_instance), by m_global_state_lock: a
    // host constructs an instance on a thread of its own and may destroy another meanwhile.
    static int m_global_state_users;
    static std::mutex m_global_state_lock;

protected:
    // The process-wide application state is created by the first processor and deleted by the
    // last one; make is called only when none exists.
    void acquire_global_state (std::function<kel_app::AppState*()> const& make);
    void set_app (std::unique_ptr<AudioApp_Base> app);

private:
    // How far the instance's build has come: not built; built without the message thread, its
    // message-thread part still queued; or done.
    enum class Start_Up
    {
        not_built,
        pending,
        done
    };

    // What a host's call left for the message thread when it could not take it, run there as
    // soon as the thread is free: the start-up's pushes, then a restored state.
    // triggerAsyncUpdate from any thread; the callback on the message thread.
    class Catch_Up : public juce::AsyncUpdater
    {
    public:
        explicit Catch_Up (AudioProcessor_Base& owner) : m_owner (owner) {}
        ~Catch_Up() override { cancelPendingUpdate(); }

        // Then the state copy takes the edits made while the message thread was away.
        void handleAsyncUpdate() override
        {
            m_owner.catch_up();
            m_owner.refresh_state_copy();
        }

    private:
        AudioProcessor_Base& m_owner;
    };

    class State_Refresh;

    // The plug-in's state as it was last read: its text, the wall-clock time of the read and the
    // registry's state mark then (Parameters::state_mark); and whether it is a restored state
    // the message thread has still to restore (then it is the state the instance is to have).
    struct State_Copy
    {
        juce::String text;
        juce::int64 time_ms = 0;
        juce::uint64 mark = 0;
        bool restore_waits = false;
    };

    // Runs what waits for the message thread: the start-up's pushes, then a restored state. The
    // message thread, or a thread holding it.
    void catch_up();
    void build_without_message_thread();
    // The last processor to let the process-wide application state go deletes it.
    void release_global_state();
    void finish_start_up();
    void restore_state (juce::XmlElement const& root);
    juce::String current_state_text();
    // Makes the watcher of the registry's state edits (plug-in builds, once the model is built).
    void watch_state();
    // Reads the state from the model into the copy and returns it; the registry's edits count
    // from here. The message thread, or a thread holding it (or building the model).
    juce::String read_state_into_copy();
    // After edits of what the state holds: reads the copy again unless the state mark shows it
    // holds them already. Nothing while the start-up or a restore waits for the message thread
    // (catch_up reads it then). Message thread.
    void refresh_state_copy();
    State_Copy state_copy();
    bool is_behind (State_Copy const& copy) const;
    // A save answered from a copy that misses edits says so, in the log and the MIDI monitor,
    // with the time of the copy. Any thread.
    void tell_save_from_behind_copy (State_Copy const& copy);
    kel_midi::Parameters* registry() const;
    juce::int64 now_ms() const;

    std::atomic<bool> m_has_loaded_state { false };
    std::atomic<Start_Up> m_start_up { Start_Up::not_built };
    bool m_window_waits = false;              // the window's build waits for the start-up; message thread

    // The plug-in's state as it was last read (by a host's save, the build, a restore, or the
    // refresh that follows edits of what it holds): what a save gets while the message thread is
    // busy. And a restore the message thread still has to do. Both guarded by m_state_lock, held
    // only to copy or swap them, never while the model is read.
    std::mutex m_state_lock;
    State_Copy m_state_copy;
    std::unique_ptr<juce::XmlElement> m_pending_restore;
    // The watcher of the registry's state edits (plug-in builds): made by the build, on the thread
    // that builds, before a host may save; asked for a read by a save on the host's thread; let go
    // by the destructor once no other thread sets a value.
    std::unique_ptr<State_Refresh> m_state_refresh;

    Catch_Up m_catch_up { *this };
    bool m_holds_global_state = false;
    std::mutex m_host_output_write_lock;   // serialises the writers of m_host_output
    kel_midi::MIDI_Fifo m_host_output;     // read by the audio thread alone
    std::unique_ptr<AudioApp_Base> m_app;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor_Base)
};

} // namespace kel_audio_app
