#pragma once

#include "platform/Clock.h"

#include <atomic>

namespace kf_test
{

// A clock that moves only when told to.
class FakeClock : public kel_platform::Clock
{
public:
    explicit FakeClock (juce::int64 start_ms = 0) : m_now (start_ms) {}

    juce::int64 now_ms() const override { return m_now.load(); }

    void set (juce::int64 ms) { m_now = ms; }
    void set (juce::Time const& time) { m_now = time.toMilliseconds(); }
    void advance (juce::int64 ms) { m_now += ms; }

private:
    std::atomic<juce::int64> m_now;
};

} // namespace kf_test
