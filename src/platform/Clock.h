#pragma once

#include <juce_core/juce_core.h>

namespace kel_platform
{

// Wall-clock time. Injected so that time stamps and time-outs can be driven by tests.
class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01 UTC.
    virtual juce::int64 now_ms() const = 0;

    juce::Time now() const { return juce::Time (now_ms()); }
};

class SystemClock : public Clock
{
public:
    juce::int64 now_ms() const override { return juce::Time::currentTimeMillis(); }
};

// Pseudo-random numbers for randomise and random picks; seedable so results repeat in tests.
class Random_Source
{
public:
    virtual ~Random_Source() = default;

    virtual void seed (juce::int64 seed_value) = 0;
    // A value in [0, max_exclusive); 0 when max_exclusive is not positive.
    virtual int next_int (int max_exclusive) = 0;
};

class Seeded_Random : public Random_Source
{
public:
    explicit Seeded_Random (juce::int64 seed_value = juce::Time::currentTimeMillis() % 1000000) : m_random (seed_value) {}

    void seed (juce::int64 seed_value) override { m_random.setSeed (seed_value); }
    int next_int (int max_exclusive) override { return max_exclusive > 0 ? m_random.nextInt (max_exclusive) : 0; }

private:
    juce::Random m_random;
};

} // namespace kel_platform
