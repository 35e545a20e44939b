#pragma once

// Chains of actions drawn from a seed, replayed against rules that must hold after every step,
// and shrunk to their shortest failing form when a rule breaks.
//
// Threads: the test's thread only.

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace kf_test
{

template <typename Action>
struct Chain_Case
{
    char const* name;
    std::vector<Action> actions;
};

// What one replay of a chain found: the first broken rule and the step it broke at (-1: none).
struct Chain_Result
{
    int failed_step = -1;
    juce::String failure;

    bool ok() const { return failed_step == -1; }
};

// Removes what a failing chain does not need: runs of steps first, halving the run, then single
// steps, as long as the shorter chain still fails. replay starts from a fresh window each time.
// Bounded by max_replays so a slow or flaky failure cannot hold the suite.
template <typename Action>
std::vector<Action> shrink_chain (std::vector<Action> chain, Chain_Result& result,
                                  std::function<Chain_Result (std::vector<Action> const&)> const& replay,
                                  int max_replays = 200)
{
    // Steps after the failing one play no part.
    if (result.failed_step >= 0 && result.failed_step + 1 < (int) chain.size())
        chain.resize ((size_t) result.failed_step + 1);

    int replays = 0;

    for (auto run = juce::jmax (1, (int) chain.size() / 2); run >= 1; run /= 2)
    {
        for (int start = 0; start + run <= (int) chain.size() && replays < max_replays;)
        {
            auto shorter = chain;
            shorter.erase (shorter.begin() + start, shorter.begin() + start + run);
            ++replays;

            if (auto const r = replay (shorter); ! shorter.empty() && ! r.ok())
            {
                chain = shorter;
                result = r;

                if (r.failed_step + 1 < (int) chain.size())
                    chain.resize ((size_t) r.failed_step + 1);
            }
            else
            {
                start += run;
            }
        }
    }

    return chain;
}

} // namespace kf_test
