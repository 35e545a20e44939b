// The libFuzzer entry of one target executable; KF_FUZZ_TARGET names the target.

#include "fuzz/targets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (uint8_t const* data, size_t size)
{
    static auto const* target = kf_fuzz::find_target (KF_FUZZ_TARGET);

    if (target == nullptr)
    {
        std::fprintf (stderr, "no fuzz target named %s\n", KF_FUZZ_TARGET);
        std::abort();
    }

    return target->entry (data, size);
}
