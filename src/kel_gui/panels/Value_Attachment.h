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
// thread (the MIDI input thread, the host's, a worker) goes into the parameter's registry's update
// queue, an AsyncUpdater, and is applied when the registry delivers it on the message thread. The
// setting thread touches no component and makes no weak reference, SafePointer or command message.
// With Queued_Values::every_value (the default) every value arrives, in the order the values were
// set: for views that drive an engine with each one. With latest_value a value still waiting in
// the queue is replaced by the newer one: for views that only show the last.
//
// Source::value follows the parameter's value. Source::posted follows nothing: the view hears
// only what post hands over, through the same queue (a state of the parameter's that travels
// apart from its value, such as its dirty mark), so it keeps its place among the parameter's
// updates.
//
// Without a registry (a parameter that was never added to one) nothing carries values from other
// threads: only those set on the message thread reach the view. A null parameter binds nothing.
//
// Threads: made and destroyed on the message thread. The destructor waits for a value callback in
// progress on another thread; once it returns apply is never called again. post from any thread,
// while the attachment lives.
class Value_Attachment : private kel_midi::UIListener
{
public:
    using Apply = std::function<void (int value)>;

    enum class Source { value, posted };

    // Whether the constructor applies the value the parameter holds (Source::value only).
    enum class Initial { none, current_value };

    // Built like a sentence: Options::applying_current().latest_only()
    struct Options
    {
        Source source = Source::value;
        Initial initial = Initial::none;
        kel_midi::Queued_Values queued = kel_midi::Queued_Values::every_value;

        static Options applying_current() { Options o; o.initial = Initial::current_value; return o; }
        static Options posted_only() { Options o; o.source = Source::posted; return o; }
        Options latest_only() const { auto o = *this; o.queued = kel_midi::Queued_Values::latest_value; return o; }
    };

    // Follows the value; nothing is applied until it changes; every value arrives.
    Value_Attachment (kel_midi::Parameter* parameter, Apply apply);
    Value_Attachment (kel_midi::Parameter* parameter, Apply apply, Options options);
    ~Value_Attachment() override;

    // Hands the view a value as if the parameter had sent it: applied at once on the message
    // thread, else queued behind the parameter's updates. Any thread.
    void post (int value);

    kel_midi::Parameter* get_parameter() const noexcept { return m_parameter; }

    Value_Attachment (Value_Attachment const&) = delete;
    Value_Attachment& operator= (Value_Attachment const&) = delete;

private:
    void parameter_updated (kel_midi::Parameter const&, int value) override;

    kel_midi::Parameter* const m_parameter;
    Apply const m_apply;
    kel_midi::Queued_Values const m_queued;
    long long m_token = 0;   // the value callback's token (juce::int64); 0: none registered
    std::atomic<bool> m_queued_posts { false };   // post queued a value; set on any thread
};

} // namespace kel_gui
