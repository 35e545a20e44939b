#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace kf_bench
{

// A brief run (KF_BENCH_BRIEF set, as make test runs every benchmark): each benchmark runs once
// or for a moment, to show that it still builds and runs; its figures mean nothing then.
inline bool brief()
{
    static bool const set = std::getenv ("KF_BENCH_BRIEF") != nullptr;
    return set;
}

// A fixed count of iterations or repetitions, one in a brief run.
inline benchmark::IterationCount iterations (benchmark::IterationCount count) { return brief() ? 1 : count; }
inline int repetitions (int count) { return brief() ? 1 : count; }

} // namespace kf_bench
