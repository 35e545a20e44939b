#pragma once

namespace kel_midi
{

class Parameter;
class Parameters;

// One change gesture of a parameter's host parameter, open for as long as the object lives, in
// the manner of juce::ParameterAttachment: the constructor begins the host's gesture, the
// destructor ends it. A drag on a bound slider holds one from its start to its end, and one of
// each performance control that mirrors its parameter (an XY pad's axis, a custom control); the
// XY pad one per driven parameter and one per axis parameter from the press to the release, in
// every remote mode; a new mapping one around the value it tells; and Parameters::update_host
// one around a single value. So a host in Touch or Write records each as one pass.
//
// Gestures nest: the parameter counts the open ones (Parameter::host_gestures), and only the
// first begins the host's gesture and only the last ends it, so a value pushed inside a drag
// adds no gesture of its own. A parameter the host does not follow (no host parameter, one the
// processor does not hold, or one that in the current remote mode hears nothing of the gesture's
// kind: Parameters::takes_pushes, Parameters::follows_in_host) gets a gesture that does nothing.
//
// Start-up: the thread that builds a plug-in instance (AudioProcessor_Base::init, on whatever
// thread the host makes it, holding the message thread when it is not that thread) makes the
// start-up pushes itself, at once, before the host has the instance: the values the host reads
// as it sets the instance up. They are values the host is only told, in no gesture: while a
// Start_Up lives on a thread, the gestures made there do nothing. The build waits for the
// message thread only AudioProcessor_Base::k_message_thread_bound_ms (that thread may be inside
// a call the host serves on the building thread); not granted, the pushes stay queued and the
// message thread makes them once it is free, under a Start_Up of its own, in no gesture either.
// A host's state save and restore take the message thread with the same bound. The destructor
// alone has no path without the message thread; JUCE's VST3 wrapper holds that thread already
// when it deletes the processor, and nothing of ours holds a lock across a call into the host
// that an instance's build or teardown waits for (each registry has its own rebuild lock). See
// docs/ARCHITECTURE.md, "Holding the message thread".
//
// Threads: only one thread talks to the host about gestures and values: the message thread, or
// a thread that holds its lock (a host's state restore and the plug-in's build do). There the
// gestures begin and end and every value is sent, one after another, so the host hears every
// begin with its end and every value inside a gesture of ours. A gesture made on any other
// thread does nothing, and send refuses there: other threads hand their pushes over
// (Parameters::update_host queues them on the hub, which pushes them on the message thread,
// inside whatever gesture is open then, or one of their own). The parameter outlives the
// gesture: the registry keeps every parameter until it goes, and the panels and the bridge that
// hold gestures go first.
class Host_Gesture
{
public:
    // What the gesture's parameter does in the host: takes our pushes; or, a performance
    // control (an XY pad's axis, a custom control), follows another parameter in the remote modes
    // that publish it (1 mirrors, 2 pushes: Parameters::follows_in_host); or, a custom control,
    // takes the value a new mapping gives it, in every remote mode.
    enum class Kind
    {
        push,
        mirror,
        mapping
    };

    // The building of a plug-in instance on this thread: from construction to destruction, the
    // gestures made on this thread do nothing, so that the start-up pushes reach the host as
    // values only. The building thread only.
    class Start_Up
    {
    public:
        Start_Up();
        ~Start_Up();

        Start_Up (Start_Up const&) = delete;
        Start_Up& operator= (Start_Up const&) = delete;

        // Whether the calling thread is building an instance.
        static bool on_this_thread();
    };

    Host_Gesture (Parameters const& registry, Parameter& p, Kind kind = Kind::push);
    ~Host_Gesture();

    Host_Gesture (Host_Gesture const&) = delete;
    Host_Gesture& operator= (Host_Gesture const&) = delete;

    // The parameter whose gesture this is.
    Parameter& get_parameter() const { return m_p; }

    // Whether the calling thread is the one that talks to the host: the message thread, or one
    // holding its lock.
    static bool may_talk_to_host();

    // Sets p's host parameter to fraction as a value of ours, inside whatever gesture of ours is
    // open on it (none for a value the host is only told, as a restored state's), and tells the
    // host's listeners. The host's answer comes back on this thread before the call returns and
    // is known there as ours (Parameter::host_sender). False, and nothing set, off the thread
    // that talks to the host, or from inside the answer to another value of ours on its way to
    // the same parameter: the answer to one starts no other.
    static bool send (Parameter& p, float fraction);

private:
    Parameter& m_p;
    bool m_counted = false;   // this gesture is one of the parameter's open ones
};

} // namespace kel_midi
