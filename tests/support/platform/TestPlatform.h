#pragma once

#include "platform/LoopbackMidiBackend.h"
#include "platform/Platform.h"
#include "support/platform/FakeClock.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/FakePlatformInfo.h"
#include "support/platform/ManualTicks.h"

namespace kf_test
{

// The desktop's paths (under HOME) with a fake clock, fixed platform facts, seeded random
// numbers, fake dialogs and ticks fired by hand. The pointers stay valid while the platform lives.
struct TestPlatform
{
    std::unique_ptr<kel_platform::Platform> platform;
    FakeClock* clock = nullptr;
    FakeDialogs* dialogs = nullptr;
    FakePlatformInfo* info = nullptr;
    ManualTicks* ticks = nullptr;
    kel_platform::LoopbackMidiBackend* loopback = nullptr;
};

TestPlatform make_test_platform (juce::int64 start_ms = 0);

// The same with in-process MIDI devices (the loopback backend) in place of ALSA.
TestPlatform make_loopback_platform (juce::int64 start_ms = 0);

} // namespace kf_test
