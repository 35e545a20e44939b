#pragma once

#include "platform/Clock.h"

#include <deque>
#include <vector>

namespace kf_test
{

// A random source that hands out the draws a test scripts (each reduced below the maximum
// asked for; the fallback once the script runs out), and records the maximum of every draw.
class ScriptedRandom : public kel_platform::Random_Source
{
public:
    void seed (juce::int64) override {}

    int next_int (int max_exclusive) override
    {
        asked.push_back (max_exclusive);

        if (max_exclusive <= 0)
            return 0;

        if (draws.empty())
            return fallback % max_exclusive;

        auto const value = draws.front();
        draws.pop_front();
        return value % max_exclusive;
    }

    void script (std::initializer_list<int> values) { draws.insert (draws.end(), values.begin(), values.end()); }

    std::deque<int> draws;
    int fallback = 0;       // every draw once the script has run out
    std::vector<int> asked;
};

} // namespace kf_test
