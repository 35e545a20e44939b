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

    // Seeded from KF_RANDOM_SEED when it is set to a number (the screen tests fix their draws so),
    // else from the clock.
    static std::unique_ptr<Seeded_Random> from_environment()
    {
        auto const given = juce::SystemStats::getEnvironmentVariable ("KF_RANDOM_SEED", {}).trim();

        if (given.isNotEmpty() && given.containsOnly ("-0123456789"))
            return std::make_unique<Seeded_Random> (given.getLargeIntValue());

        return std::make_unique<Seeded_Random>();
    }

    void seed (juce::int64 seed_value) override { m_random.setSeed (seed_value); }
    int next_int (int max_exclusive) override { return max_exclusive > 0 ? m_random.nextInt (max_exclusive) : 0; }

private:
    juce::Random m_random;
};

} // namespace kel_platform
