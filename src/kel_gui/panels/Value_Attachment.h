#pragma once

#include "kel_midi/params/UIListener.h"

#include <atomic>
#include <functional>

namespace kel_gui
{

// Binds a view to one parameter, as JUCE's ParameterAttachment binds a control to a plug-in
// parameter: the constructor binds, the destructor unbinds and drops what is still on its way,
// and the view's apply function runs on the message thread only.
//
// A value set on the message thread is applied at once, inside the set. A value set on any other
// thread (the MIDI input thread, the host's, a worker) travels through the parameter's registry's
// update queue, an AsyncUpdater, and is applied when the registry delivers it on the message
// thread. The setting thread touches no component and makes no weak reference, SafePointer or
// command message. With Queued_Values::every_value (the default) every value arrives, in the
// order the values were set: for views that drive an engine with each one. With latest_value the
// attachment keeps the newest value in an atomic and queues one delivery while none is waiting,
// as JUCE's attachment does: for views that only show the last. Either way a value costs
// constant time on the setting thread.
//
// Without a registry (a parameter that was never added to one) nothing carries values from other
// threads: only those set on the message thread reach the view. A null parameter binds nothing.
//
// Threads: made and destroyed on the message thread. The destructor waits for a value callback in
// progress on another thread; once it returns apply is never called again.
class Value_Attachment : private kel_midi::UIListener
{
public:
    using Apply = std::function<void (int value)>;

    // Whether the constructor applies the value the parameter holds.
    enum class Initial { none, current_value };

    // Built like a sentence: Options::applying_current().latest_only()
    struct Options
    {
        Initial initial = Initial::none;
        kel_midi::Queued_Values queued = kel_midi::Queued_Values::every_value;

        static Options applying_current() { Options o; o.initial = Initial::current_value; return o; }
        Options latest_only() const { auto o = *this; o.queued = kel_midi::Queued_Values::latest_value; return o; }
    };

    // Follows the value; nothing is applied until it changes; every value arrives.
    Value_Attachment (kel_midi::Parameter* parameter, Apply apply);
    Value_Attachment (kel_midi::Parameter* parameter, Apply apply, Options options);
    ~Value_Attachment() override;

    kel_midi::Parameter* get_parameter() const noexcept { return m_parameter; }

    Value_Attachment (Value_Attachment const&) = delete;
    Value_Attachment& operator= (Value_Attachment const&) = delete;

protected:
    // What the attachment hears: the parameter's value, or only what hand_over is given.
    enum class Source { value, posted };
    Value_Attachment (kel_midi::Parameter* parameter, Apply apply, Options options, Source source);

    // Applied at once on the message thread, else queued as the options say. Any thread.
    void hand_over (int value);

private:
    void parameter_updated (kel_midi::Parameter const&, int value) override;

    kel_midi::Parameter* const m_parameter;
    Apply const m_apply;
    kel_midi::Queued_Values const m_queued;
    long long m_token = 0;                      // the value callback's token (juce::int64); 0: none
    std::atomic<bool> m_queued_any { false };   // something went into the registry's queue
    std::atomic<int> m_latest { 0 };            // latest_value: the newest value set elsewhere
    std::atomic<bool> m_delivery_waiting { false };   // latest_value: a delivery is queued
};

// A view's mailbox for a state of a parameter's that travels apart from its value (its dirty
// mark): a value posted on the message thread is shown at once, one posted on any other thread
// takes its place among the parameter's own updates, so it keeps their order. It follows nothing
// by itself. The hand-over of values, where Async_Calls is the hand-over of calls.
//
// Threads: made and destroyed on the message thread; post from any thread while it lives.
class Value_Mailbox : private Value_Attachment
{
public:
    using Value_Attachment::Apply;

    // latest_value (the default): only the newest of the values still waiting is shown.
    Value_Mailbox (kel_midi::Parameter* parameter, Apply apply,
                   kel_midi::Queued_Values queued = kel_midi::Queued_Values::latest_value);

    void post (int value) { hand_over (value); }
    using Value_Attachment::get_parameter;
};

} // namespace kel_gui
