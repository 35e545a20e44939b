#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace kel_midi
{

// One of the application's virtual LFOs: it reports its output to the modulators that follow it.
// Its waveform is one of the shared tables, chosen by its type; its offset shifts the output.
//
// Threads: type, offset and the waveform are written and read on the message thread (the
// editor's value callbacks post there); the listener list is touched on the message thread.
class LFO
{
public:
    // The waveform a type selects.
    enum class Wave : int { sine = 0, saw = 1, rev_saw = 2, triangle = 3, square = 4 };

    static constexpr int buf_size = 128;
    using Buffer = std::array<int, buf_size>;

    // One cycle of each waveform, values -128..127, shared by every LFO.
    static Buffer const m_buf_sin;
    static Buffer const m_buf_saw;
    static Buffer const m_buf_rev_saw;
    static Buffer const m_buf_tri;
    static Buffer const m_buf_square;

    // The table of a type: 0 sine, 1 saw, 2 reverse saw, 3 triangle, 4 square; none otherwise.
    static Buffer const* buffer_for_type (int type);

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void lfo_updated (int value) = 0;
    };

    explicit LFO (int index) : m_index (index) {}

    int get_index() const { return m_index; }

    // Keeps the type and takes its waveform (none for a type outside the table).
    void set_type (int new_type)
    {
        type = new_type;
        buf = buffer_for_type (new_type);
    }

    // Adding twice keeps one entry; removal is safe while reporting.
    void add_listener (Listener* listener) { m_listeners.add (listener); }
    void remove_listener (Listener* listener) { m_listeners.remove (listener); }
    bool has_listener (Listener* listener) const { return m_listeners.contains (listener); }
    int num_listeners() const { return m_listeners.size(); }

    // Reports an output value, normally -128..127, on the message thread.
    void report (int value) { m_listeners.call ([value] (Listener& l) { l.lfo_updated (value); }); }

    int type = 0;
    int offset = 0;
    Buffer const* buf = nullptr;   // not owned: one of the shared tables, or none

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
