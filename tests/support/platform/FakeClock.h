#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace kf_test
{

// A clock that moves only when told to. What waits on it (an emulated device sitting out a
// delay) hears of each move.
//
// Threads: any. m_listeners_lock guards the listeners and is held while they are called, so a
// listener that forget() returned for is never called again.
class FakeClock : public kel_platform::Clock
{
public:
    explicit FakeClock (juce::int64 start_ms = 0) : m_now (start_ms) {}

    juce::int64 now_ms() const override { return m_now.load(); }

    void set (juce::int64 ms)
    {
        m_now = ms;
        moved();
    }

    void set (juce::Time const& time) { set (time.toMilliseconds()); }

    void advance (juce::int64 ms)
    {
        m_now += ms;
        moved();
    }

    // Calls the function after each move, on the thread that moved the clock; the function
    // must not move the clock. Returns the id forget() takes.
    int on_move (std::function<void()> function)
    {
        std::lock_guard<std::mutex> const lock (m_listeners_lock);
        m_listeners[++m_last_id] = std::move (function);
        return m_last_id;
    }

    void forget (int id)
    {
        std::lock_guard<std::mutex> const lock (m_listeners_lock);
        m_listeners.erase (id);
    }

private:
    void moved()
    {
        std::lock_guard<std::mutex> const lock (m_listeners_lock);

        for (auto const& [id, listener] : m_listeners)
            listener();
    }

    std::atomic<juce::int64> m_now;
    std::mutex m_listeners_lock;
    std::map<int, std::function<void()>> m_listeners;   // m_listeners_lock
    int m_last_id = 0;                                   // m_listeners_lock
};

} // namespace kf_test
