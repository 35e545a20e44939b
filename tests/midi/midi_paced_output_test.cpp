#include "kel_midi/Paced_Output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// What the output put on the wire, in order, with when.
struct Wire
{
    std::mutex lock;
    std::vector<int> notes;
    std::vector<Clock::time_point> times;

    kel_midi::Paced_Output::Sender sender()
    {
        return [this] (juce::MidiMessage const& m)
        {
            std::lock_guard<std::mutex> const held (lock);
            notes.push_back (m.getNoteNumber());
            times.push_back (Clock::now());
            return true;
        };
    }

    std::vector<int> sent()
    {
        std::lock_guard<std::mutex> const held (lock);
        return notes;
    }
};

juce::MidiMessage note (int n) { return juce::MidiMessage::noteOn (1, n, (juce::uint8) 100); }

// Until this output has nothing queued (the count of busy outputs is the whole process's, and
// other tests' outputs may still be winding down); false after five seconds.
bool settles (kel_midi::Paced_Output const& out)
{
    auto const limit = Clock::now() + std::chrono::seconds (5);

    while (out.is_pacing())
    {
        if (Clock::now() > limit)
            return false;

        std::this_thread::yield();
    }

    return true;
}

// Many rounds of message, pause, message, as a bulk fetch sends them: the worker kept between
// rounds keeps every message in order and every gap at least the pause.
TEST (PacedOutputTest, RoundsAfterRoundsKeepTheirOrderAndGaps)
{
    Wire wire;
    kel_midi::Paced_Output out (wire.sender());
    std::vector<int> expected;

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        out.send (note (2 * round), true);
        out.pause (2);
        out.send (note (2 * round + 1), true);
        expected.insert (expected.end(), { 2 * round, 2 * round + 1 });
        ASSERT_TRUE (settles (out));
    }

    EXPECT_EQ (wire.sent(), expected);

    for (size_t i = 1; i < wire.times.size(); i += 2)
        EXPECT_GE (wire.times[i] - wire.times[i - 1], std::chrono::milliseconds (2)) << i;
}

// Clearing during a pause drops what waits behind it and lets the output send directly again;
// destroying the output during a pause returns without waiting the pause out.
TEST (PacedOutputTest, ClearAndDestructionEndAPauseEarly)
{
    Wire wire;
    auto out = std::make_unique<kel_midi::Paced_Output> (wire.sender());
    out->pause (10000);
    out->send (note (1), true);
    EXPECT_TRUE (out->is_pacing());
    out->clear();
    ASSERT_TRUE (settles (*out));
    out->send (note (2), true);
    EXPECT_EQ (wire.sent(), std::vector<int> { 2 });

    out->pause (10000);
    out->send (note (3), true);
    auto const start = Clock::now();
    out.reset();
    EXPECT_LT (Clock::now() - start, std::chrono::seconds (5));
    EXPECT_EQ (wire.sent(), std::vector<int> { 2 });
}

// An output destroyed while its pacing thread is still starting, or paused again and destroyed
// while its last run is being taken off the busy count, leaves nothing counted as busy: the tests
// that wait for every output to be done would otherwise wait on it for ever.
TEST (PacedOutputTest, DestroyedAsItsThreadStartsItLeavesNoOutputBusy)
{
    Wire wire;

    for (int round = 0; round < 200; ++round)
    {
        kel_midi::Paced_Output out (wire.sender());
        out.pause (10000);
    }

    EXPECT_TRUE (kel_midi::Paced_Output::wait_for_all (0));

    for (int round = 0; round < 200; ++round)
    {
        kel_midi::Paced_Output out (wire.sender());
        out.pause (1);

        while (out.is_pacing())
            std::this_thread::yield();

        out.pause (10000);
    }

    EXPECT_TRUE (kel_midi::Paced_Output::wait_for_all (0));
}

} // namespace
