/*
 * Queues calls under a lock and runs them in batches from the async update; one update may serve
 * several posts.
 */
#include "kel_gui/panels/Async_Calls.h"

namespace kel_gui
{

Async_Calls::~Async_Calls()
{
    cancelPendingUpdate();
    juce::ScopedLock const lock (m_lock);
    m_calls.clear();
}

void Async_Calls::post (Call call)
{
    {
        juce::ScopedLock const lock (m_lock);
        m_calls.push_back (std::move (call));
    }

    triggerAsyncUpdate();
}

void Async_Calls::run_or_post (Call call)
{
    // Runs ahead of calls still waiting in the queue.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return call();

    post (std::move (call));
}

void Async_Calls::handleAsyncUpdate()
{
    std::vector<Call> calls;
    {
        juce::ScopedLock const lock (m_lock);
        // Emptying the queue first lets a call post again without deadlock; that one waits for the
        // next update.
        calls.swap (m_calls);
    }

    for (auto const& call : calls)
        call();
}

} // namespace kel_gui
