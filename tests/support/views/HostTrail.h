#pragma once

// What a host hears of one host parameter, and a musician's drag of a slider: the tests of the
// host's gestures read the one while they make the other.

#include "support/platform/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kf_test
{

// What a host hears of one host parameter from the plug-in: 'b' and 'e' for its gestures, 'v'
// for a value.
class Host_Trail : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int, float) override { trail += "v"; }
    void parameterGestureChanged (int, bool starting) override { trail += starting ? "b" : "e"; }

    juce::String trail;
};

// The passes a trail holds: each run of values counts as one ("bvvve" reads "bve").
inline juce::String passes (juce::String trail)
{
    while (trail.contains ("vv"))
        trail = trail.replace ("vv", "v");

    return trail;
}

inline juce::MouseEvent mouse_on (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
{
    auto const now = juce::Time::getCurrentTime();
    auto const p = at.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                             true);
}

// A musician's drag of a slider from its centre, by per_step at each of steps moves, to the
// release; the message loop runs between the moves, as it does between a musician's.
inline void drag_slider (juce::Slider& slider, int steps, juce::Point<int> per_step)
{
    auto const left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto const centre = slider.getLocalBounds().getCentre();
    slider.mouseDown (mouse_on (slider, centre, left));

    for (int step = 1; step <= steps; ++step)
    {
        slider.mouseDrag (mouse_on (slider, centre + per_step * step, left));
        pump_pending();
    }

    slider.mouseUp (mouse_on (slider, centre + per_step * steps, {}));
}

} // namespace kf_test
