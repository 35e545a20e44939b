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
    };

    AudioProcessor_Base();
    ~AudioProcessor_Base() override;

    // Builds the whole model (desktop); tablet and phone defer it to the asynchronous update.
    // Before a host has it: the host parameters hold their values, and no push is left queued.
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

    std::atomic<int> m_current_program { 0 };

    // Number of processors sharing the process-wide application state.
    static int m_global_state_users;

protected:
    // The process-wide application state is created by the first processor and deleted by the
    // last one; make is called only when none exists.
    void acquire_global_state (std::function<kel_app::AppState*()> const& make);
    void set_app (std::unique_ptr<AudioApp_Base> app);

private:
    std::atomic<bool> m_has_loaded_state { false };
    bool m_holds_global_state = false;
    std::mutex m_host_output_write_lock;   // serialises the writers of m_host_output
    kel_midi::MIDI_Fifo m_host_output;     // read by the audio thread alone
    std::unique_ptr<AudioApp_Base> m_app;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor_Base)
};

} // namespace kel_audio_app
