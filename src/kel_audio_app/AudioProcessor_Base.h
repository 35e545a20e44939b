#pragma once

#include "kel_midi/MIDI_Fifo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <vector>

namespace kel_app { class AppState; }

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

    std::atomic<int> m_current_program { 0 };

    // Number of processors sharing the process-wide application state.
    static int m_global_state_users;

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

        void handleAsyncUpdate() override { m_owner.catch_up(); }

    private:
        AudioProcessor_Base& m_owner;
    };

    // Runs what waits for the message thread: the start-up's pushes, then a restored state. The
    // message thread, or a thread holding it.
    void catch_up();
    void build_without_message_thread();
    void finish_start_up();
    void restore_state (juce::XmlElement const& root);
    juce::String current_state_text();
    void set_state_copy (juce::String const& text);

    std::atomic<bool> m_has_loaded_state { false };
    std::atomic<Start_Up> m_start_up { Start_Up::not_built };
    bool m_window_waits = false;              // the window's build waits for the start-up; message thread

    // The plug-in's state as a host's save last got it (or as the build or a restore left it):
    // what a save gets while the message thread is busy. It is read only when a host asks for it
    // or hands one over: a read of the model has effects of its own (the open editor's values are
    // written into the edit buffer), so it is not read behind the musician's back. And a restore
    // the message thread still has to do. Both guarded by m_state_lock, held only to copy or swap
    // them, never while the model is read.
    std::mutex m_state_lock;
    juce::String m_state_copy;
    std::unique_ptr<juce::XmlElement> m_pending_restore;

    Catch_Up m_catch_up { *this };
    bool m_holds_global_state = false;
    std::mutex m_host_output_write_lock;   // serialises the writers of m_host_output
    kel_midi::MIDI_Fifo m_host_output;     // read by the audio thread alone
    std::unique_ptr<AudioApp_Base> m_app;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor_Base)
};

} // namespace kel_audio_app
