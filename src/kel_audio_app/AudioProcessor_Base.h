#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kel_audio_app
{

// The processor a host or the standalone wrapper loads. It makes no sound: the audio
// output is always cleared.
class AudioProcessor_Base : public juce::AudioProcessor
{
public:
    AudioProcessor_Base();

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    bool isBusesLayoutSupported (BusesLayout const& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    juce::String const getName() const override { return "Knobforge-Reruzov"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    juce::String const getProgramName (int) override { return {}; }
    void changeProgramName (int, juce::String const&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (void const*, int) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor_Base)
};

} // namespace kel_audio_app
