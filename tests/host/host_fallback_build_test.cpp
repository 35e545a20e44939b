// A host's call that cannot have the plug-in's message thread within its bound: how the hold
// gives up, and what a build that goes on beside the busy message thread leaves of the process's
// shared state to it.

#include "kel_app/AppState.h"
#include "kel_audio_app/Bounded_Hold.h"
#include "support/platform/MessagePump.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace
{

using kel_audio_app::Bounded_Hold;
using Result = Bounded_Hold::Result;

// A hold taken on a thread of its own, as a host's thread takes it; the message thread runs its
// loop meanwhile. Gives how the hold ended and whether it let the thread touch the model.
struct Hold_End
{
    Result result = Result::not_needed;
    bool may_touch_model = true;
};

Hold_End hold_from_another_thread (Bounded_Hold::Options const& options)
{
    Hold_End end;
    std::atomic<bool> done { false };

    std::thread host ([&] {
        Bounded_Hold const hold (options);
        end = { hold.result(), hold.may_touch_model() };
        done = true;
    });

    EXPECT_TRUE (kf_test::pump_until ([&] { return done.load(); }));
    host.join();
    return end;
}

Bounded_Hold::Start_Watchdog const k_no_thread_to_be_had = [] (std::function<void()>) -> std::thread {
    throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again), "no thread");
};

// The message thread free: the hold is granted. No thread for the watchdog: the hold gives up at
// once, without waiting unwatched and without ending the process.
TEST (BoundedHoldTest, IsGrantedByAFreeMessageThreadAndGivesUpWithoutAWatchdog)
{
    struct Case
    {
        char const* what;
        Bounded_Hold::Start_Watchdog start_watchdog;
        Result result;
        bool may_touch_model;
    };

    Case const cases[] = {
        { "the message thread free", Bounded_Hold::Options().start_watchdog, Result::held, true },
        { "no thread for the watchdog", k_no_thread_to_be_had, Result::no_watchdog, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bounded_Hold::Options options;
        options.start_watchdog = c.start_watchdog;
        auto const end = hold_from_another_thread (options);
        EXPECT_EQ (end.result, c.result);
        EXPECT_EQ (end.may_touch_model, c.may_touch_model);
    }
}

// Once a quit is under way JUCE posts nothing more, so the lock's message never reaches the
// message thread: the hold gives up at once instead of asking again until its bound has passed.
// In a process of its own, since a quit cannot be taken back.
TEST (BoundedHoldTest, GivesUpAtOnceWhenAQuitIsUnderWay)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            auto result = Result::held;
            std::thread host ([&result] { result = Bounded_Hold (Bounded_Hold::Options()).result(); });
            host.join();
            std::_Exit (static_cast<int> (result));
        },
        ::testing::ExitedWithCode (static_cast<int> (Result::not_posted)), "");
}

} // namespace
