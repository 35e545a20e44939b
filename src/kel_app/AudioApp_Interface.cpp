/*
 * Looks up one sequencer lane; a negative or too large index asserts in debug builds and gives a
 * default lane.
 */
#include "kel_app/AudioApp_Interface.h"

namespace kel_app
{

AudioApp_Interface::Options::SynthSeq::Lane AudioApp_Interface::Options::SynthSeq::get_lane (int index) const
{
    if (juce::isPositiveAndBelow (index, (int) lanes.size()))
        return lanes[(size_t) index];

    jassertfalse;
    return {};
}

} // namespace kel_app
