#pragma once

namespace kel_midi
{

class Parameter;
class Parameters;

// One change gesture of a parameter's host parameter, open for as long as the object lives, in
// the manner of juce::ParameterAttachment: the constructor begins the host's gesture, the
// destructor ends it. A drag on a bound slider holds one from its start to its end, the XY pad
// one per axis from the press to the release, and Parameters::update_host one around a single
// value, so a host in Touch or Write records each as one pass.
//
// Gestures nest: the parameter counts the open ones (Parameter::host_gestures), and only the
// first begins the host's gesture and only the last ends it, so a value pushed inside a drag
// adds no gesture of its own. A parameter the host does not follow (no host parameter, one the
// processor does not hold, or one the registry does not push: Parameters::takes_pushes) gets a
// gesture that does nothing.
//
// Threads: made and destroyed on one thread, the one that pushes the parameter's values (the
// message thread; the host's thread on the performance controls' remote path). The count and
// the own-value mark on the parameter are atomic, so holders on two threads never both begin
// nor both end the host's gesture. The parameter outlives the gesture: the registry keeps every
// parameter until it goes, and the panels and the bridge that hold gestures go first.
class Host_Gesture
{
public:
    Host_Gesture (Parameters const& registry, Parameter& p);
    ~Host_Gesture();

    Host_Gesture (Host_Gesture const&) = delete;
    Host_Gesture& operator= (Host_Gesture const&) = delete;

    // The parameter whose gesture this is.
    Parameter& get_parameter() const { return m_p; }

    // Sets p's host parameter to fraction as a value of ours, inside whatever gesture of ours is
    // open on it (none for a value the host is only told, as a restored state's), and tells the
    // host's listeners. The host's answer comes back on this thread before the call returns and
    // is known there as ours (Parameter::host_value_ours). False, and nothing set, while another
    // value of ours is on its way to the same parameter: the answer to one starts no other.
    static bool send (Parameter& p, float fraction);

private:
    Parameter& m_p;
    bool m_counted = false;   // this gesture is one of the parameter's open ones
};

} // namespace kel_midi
