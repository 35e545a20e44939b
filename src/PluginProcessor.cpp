#include "kel_audio_app/AudioProcessor_Base.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kel_audio_app::AudioProcessor_Base();
}
