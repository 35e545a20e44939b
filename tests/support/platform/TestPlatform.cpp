/*
 * Builds a platform out of fakes and hands back both the platform, which owns them, and plain
 * pointers through which a test drives them. The loopback variant runs the same build and then
 * adds an in-process MIDI backend.
 */
#include "support/platform/TestPlatform.h"

namespace kf_test
{

TestPlatform make_test_platform (juce::int64 start_ms)
{
    TestPlatform result;
    result.platform = std::make_unique<kel_platform::Platform>();

    auto clock = std::make_unique<FakeClock> (start_ms);
    auto dialogs = std::make_unique<FakeDialogs>();
    auto info = std::make_unique<FakePlatformInfo>();
    auto ticks = std::make_unique<ManualTicks>();
    // Taken before the moves below, which leave these unique_ptrs null.
    result.clock = clock.get();
    result.dialogs = dialogs.get();
    result.info = info.get();
    result.ticks = ticks.get();

    result.platform->paths = std::make_unique<kel_platform::XdgPaths>();
    result.platform->clock = std::move (clock);
    // The fixed seed gives the same sequence of numbers on every run.
    result.platform->random = std::make_unique<kel_platform::Seeded_Random> (1);
    result.platform->info = std::move (info);
    result.platform->dialogs = std::move (dialogs);
    result.platform->ticks = std::move (ticks);
    return result;
}

TestPlatform make_loopback_platform (juce::int64 start_ms)
{
    auto result = make_test_platform (start_ms);
    auto backend = std::make_unique<kel_platform::LoopbackMidiBackend>();
    result.loopback = backend.get();
    result.platform->midi = std::move (backend);
    return result;
}

} // namespace kf_test
