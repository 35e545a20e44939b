#include "kel_audio_app/AudioProcessor_Base.h"

namespace kel_audio_app
{

namespace
{
    // Placeholder view until the main window exists.
    class Empty_Editor : public juce::AudioProcessorEditor
    {
    public:
        explicit Empty_Editor (juce::AudioProcessor& processor) : juce::AudioProcessorEditor (processor)
        {
            setSize (960, 640);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1e2228));
            g.setColour (juce::Colours::white);
            g.setFont (24.0f);
            g.drawText ("Knobforge-Reruzov", getLocalBounds(), juce::Justification::centred);
        }
    };
}

AudioProcessor_Base::AudioProcessor_Base()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

bool AudioProcessor_Base::isBusesLayoutSupported (BusesLayout const& layouts) const
{
    auto const out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void AudioProcessor_Base::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

juce::AudioProcessorEditor* AudioProcessor_Base::createEditor()
{
    return new Empty_Editor (*this);
}

} // namespace kel_audio_app
