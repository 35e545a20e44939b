#pragma once

#include "platform/Ticks.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace kf_test
{

// Tick sources that never tick by themselves: the test fires them by hand, on its own thread.
// Counts the starts and stops the sources were asked for and keeps the last period asked.
// The factory outlives every source it made.
class ManualTicks : public kel_platform::Tick_Factory
{
public:
    std::unique_ptr<kel_platform::Tick_Source> make() override { return std::make_unique<Source> (*this); }

    // Calls on_tick of every running source n times; a source stopped inside a tick gets no more.
    void fire (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            for (auto* source : std::vector<Source*> (m_sources))
                if (source->running && source->on_tick)
                {
                    ++fired;
                    source->on_tick();
                }
    }

    bool any_running() const
    {
        return std::any_of (m_sources.begin(), m_sources.end(), [] (Source const* s) { return s->running; });
    }

    std::atomic<int> starts { 0 };
    std::atomic<int> stops { 0 };
    std::atomic<int> period_ms { 0 };   // the last period asked for
    std::atomic<int> fired { 0 };       // ticks delivered

private:
    class Source : public kel_platform::Tick_Source
    {
    public:
        explicit Source (ManualTicks& owner) : m_owner (owner) { m_owner.m_sources.push_back (this); }

        ~Source() override
        {
            auto& list = m_owner.m_sources;
            list.erase (std::remove (list.begin(), list.end(), this), list.end());
        }

        void start (int period) override
        {
            ++m_owner.starts;
            m_owner.period_ms = period;
            running = true;
        }

        void stop() override
        {
            ++m_owner.stops;
            running = false;
        }

        bool is_running() const override { return running; }

        bool running = false;

    private:
        ManualTicks& m_owner;
    };

    std::vector<Source*> m_sources;   // the test's thread only
};

} // namespace kf_test
