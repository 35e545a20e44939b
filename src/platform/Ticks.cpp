#include "platform/Ticks.h"

#include <juce_core/juce_core.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kel_platform
{
namespace
{

using Steady = std::chrono::steady_clock;

// The real tick: a thread that waits for each deadline of an absolute grid and calls on_tick.
//
// Threads: the flags and the period are guarded by m_state_lock; the tick thread waits on m_wake
// for its next deadline or for a stop. Starts and stops from outside the tick thread are
// serialised by m_control_lock, which is never taken on the tick thread.
class Thread_Ticks final : public Tick_Source, private juce::Thread
{
public:
    Thread_Ticks() : juce::Thread ("Arp ticks") {}

    ~Thread_Ticks() override { stop(); }

    void start (int period_ms) override
    {
        auto const period = std::chrono::milliseconds (std::max (1, period_ms));

        if (is_tick_thread())
        {
            std::lock_guard<std::mutex> const state (m_state_lock);
            m_period = period;
            m_running = ! m_stopping;   // an outside stop waiting for this thread wins
            return;
        }

        std::lock_guard<std::mutex> const control (m_control_lock);

        if (resume_live_thread (period))
            return;

        waitForThreadToExit (-1);   // a thread that has decided to end may still be on its way out
        launch (period);
    }

    void stop() override
    {
        if (is_tick_thread())
        {
            std::lock_guard<std::mutex> const state (m_state_lock);
            m_running = false;      // the loop ends once this tick returns
            return;
        }

        std::lock_guard<std::mutex> const control (m_control_lock);

        {
            std::lock_guard<std::mutex> const state (m_state_lock);
            m_running = false;
            m_stopping = true;
        }

        m_wake.notify_all();
        waitForThreadToExit (-1);

        std::lock_guard<std::mutex> const state (m_state_lock);
        m_stopping = false;
    }

    bool is_running() const override
    {
        std::lock_guard<std::mutex> const state (m_state_lock);
        return m_running;
    }

private:
    bool is_tick_thread() const { return juce::Thread::getCurrentThreadId() == getThreadId(); }

    // A thread still in its loop (stopped from inside a tick, not yet out) carries on.
    bool resume_live_thread (std::chrono::milliseconds period)
    {
        std::lock_guard<std::mutex> const state (m_state_lock);

        if (! m_thread_live)
            return false;

        m_period = period;
        m_running = true;
        return true;
    }

    void launch (std::chrono::milliseconds period)
    {
        {
            std::lock_guard<std::mutex> const state (m_state_lock);
            m_period = period;
            m_running = true;
            m_thread_live = true;
        }

        // Real-time scheduling where the system grants it, else the highest ordinary priority.
        juce::Thread::RealtimeOptions options;
        options.priority = 8;

        if (startRealtimeThread (options) || startThread (juce::Thread::Priority::highest))
            return;

        std::lock_guard<std::mutex> const state (m_state_lock);
        m_running = false;
        m_thread_live = false;
    }

    void run() override
    {
        auto deadline = Steady::now();

        while (wait_for_next (deadline))
        {
            if (on_tick)
                on_tick();

            if (Steady::now() - deadline > std::chrono::milliseconds (Thread_Tick_Factory::max_lag_ms))
                deadline = Steady::now();   // suspended: a new grid rather than a second of ticks at once
        }
    }

    // Moves the deadline on by one period and waits for it; false, and the thread marked as
    // ending, once the ticks are to stop.
    bool wait_for_next (Steady::time_point& deadline)
    {
        std::unique_lock<std::mutex> state (m_state_lock);
        deadline += m_period;
        m_wake.wait_until (state, deadline, [this] { return ! m_running || m_stopping; });

        if (m_running && ! m_stopping)
            return true;

        m_thread_live = false;
        return false;
    }

    std::mutex m_control_lock;
    mutable std::mutex m_state_lock;
    std::condition_variable m_wake;                     // waited on under m_state_lock
    std::chrono::milliseconds m_period { 1 };           // guarded by m_state_lock
    bool m_running = false;                             // guarded by m_state_lock
    bool m_stopping = false;                            // guarded by m_state_lock: an outside stop waits
    bool m_thread_live = false;                         // guarded by m_state_lock: the loop still runs
};

} // namespace

std::unique_ptr<Tick_Source> Thread_Tick_Factory::make()
{
    return std::make_unique<Thread_Ticks>();
}

std::unique_ptr<Tick_Source> make_tick_source (Tick_Factory* factory)
{
    if (factory != nullptr)
        return factory->make();

    return Thread_Tick_Factory().make();
}

} // namespace kel_platform
