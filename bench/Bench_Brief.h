#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// A size of a full run (files, entries), a hundredth of it (at least one) in a brief run.
inline int64_t size (int64_t full) { return brief() ? std::max<int64_t> (1, full / 100) : full; }

// A time a full run measures for, a tenth of a second at most in a brief run.
inline std::chrono::milliseconds duration (std::chrono::milliseconds full)
{
    return brief() ? std::min (full, std::chrono::milliseconds (100)) : full;
}

} // namespace kf_bench
