// The libFuzzer entry of one target executable; KF_FUZZ_TARGET names the target.

#include "fuzz/targets.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    kf_fuzz::Target const& this_target()
    {
        static auto const* target = kf_fuzz::find_target (KF_FUZZ_TARGET);

        if (target == nullptr)
        {
            std::fprintf (stderr, "no fuzz target named %s\n", KF_FUZZ_TARGET);
            std::abort();
        }

        return *target;
    }
}

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (uint8_t const* data, size_t size);

// The application most targets share is built on their first input, which takes seconds on a
// loaded machine: it is built here, before libFuzzer times any input, so the first one is not
// reported as a hang.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static uint8_t const nothing = 0;
    this_target().entry (&nothing, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (uint8_t const* data, size_t size)
{
    return this_target().entry (data, size);
}
