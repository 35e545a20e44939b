#pragma once

#include "platform/Platform.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakePlatformInfo.h"

namespace kf_test
{

// The desktop's paths (under HOME) with a fake clock, fixed platform facts, seeded random
// numbers and fake dialogs. The pointers stay valid while the platform lives.
struct TestPlatform
{
    std::unique_ptr<kel_platform::Platform> platform;
    FakeClock* clock = nullptr;
    FakeDialogs* dialogs = nullptr;
    FakePlatformInfo* info = nullptr;
};

TestPlatform make_test_platform (juce::int64 start_ms = 0);

} // namespace kf_test
