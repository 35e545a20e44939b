#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace kel_gui
{

// Runs on the message thread the calls a view is handed from other threads, in the order they
// were handed over: the hand-over for reports that are not a parameter's value (a port's status,
// a patch the hub loaded, a dirty check). A parameter's value reaches a view through
// Value_Attachment instead.
//
// The owner holds it as a member and hands it calls that capture the owner. The handing thread
// only queues the call and triggers an AsyncUpdater: it touches no component and makes no weak
// reference, SafePointer or command message. The destructor drops the calls still waiting, so
// none reaches an owner that is gone.
//
// Threads: made and destroyed on the message thread. post and run_or_post from any thread while
// the owner lives (the owner stops the reports of other threads before it goes). The calls run
// on the message thread; a call does not destroy the owner. m_lock guards the waiting calls.
class Async_Calls : private juce::AsyncUpdater
{
public:
    using Call = std::function<void()>;

    Async_Calls() = default;
    ~Async_Calls() override;

    // Queued for the message thread's next turn, after those queued before.
    void post (Call call);
    // At once on the message thread, else posted.
    void run_or_post (Call call);

    Async_Calls (Async_Calls const&) = delete;
    Async_Calls& operator= (Async_Calls const&) = delete;

private:
    void handleAsyncUpdate() override;

    juce::CriticalSection m_lock;
    std::vector<Call> m_calls;   // guarded by m_lock
};

} // namespace kel_gui
