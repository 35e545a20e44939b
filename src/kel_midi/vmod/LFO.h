#pragma once

#include <juce_core/juce_core.h>

namespace kel_midi
{

// One of the application's virtual LFOs: it reports its output to the modulators that follow it.
class LFO
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void lfo_updated (int value) = 0;
    };

    explicit LFO (int index) : m_index (index) {}

    int get_index() const { return m_index; }

    // Adding twice keeps one entry; removal is safe while reporting.
    void add_listener (Listener* listener) { m_listeners.add (listener); }
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }
    bool has_listener (Listener* listener) const { return m_listeners.contains (listener); }
    int num_listeners() const { return m_listeners.size(); }

    // Reports an output value, normally -128..127, on the message thread.
    void report (int value) { m_listeners.call ([value] (Listener& l) { l.lfo_updated (value); }); }

private:
    int m_index;
    juce::ListenerList<Listener> m_listeners;
};

// One of the application's virtual envelopes.
class Env
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void env_updated (int value) = 0;
    };

    explicit Env (int index) : m_index (index) {}

    int get_index() const { return m_index; }

    void add_listener (Listener* listener) { m_listeners.add (listener); }
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }
    bool has_listener (Listener* listener) const { return m_listeners.contains (listener); }
    void report (int value) { m_listeners.call ([value] (Listener& l) { l.env_updated (value); }); }

private:
    int m_index;
    juce::ListenerList<Listener> m_listeners;
};

} // namespace kel_midi
