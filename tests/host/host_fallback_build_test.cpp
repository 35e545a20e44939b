// A host's call that cannot have the plug-in's message thread within its bound: how the hold
// gives up, and what a build that goes on beside the busy message thread leaves of the process's
// shared state to it.

#include "kel_app/AppState.h"
#include "kel_audio_app/Bounded_Hold.h"
#include "support/device/ProcessorFixture.h"
#include "support/platform/Deadline.h"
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

//==============================================================================
class FallbackBuildTest : public kf_test::ProcessorTest
{
protected:
    // What the windows, the file choosers and the skin choice of a running instance read of the
    // process's shared state, read over and over.
    struct Shared_View
    {
        juce::Rectangle<int> startup_bounds;
        bool xml_check_was_off = false;
        int skin_id = -1;

        void read (kel_audio_app::AudioProcessor_Base& running)
        {
            startup_bounds = kel_app::AppState::m_startup_bounds;
            xml_check_was_off = xml_check_was_off || ! static_cast<bool> (kel_app::AppState::m_p_instance->xml_ext_check);
            skin_id = running.get_app()->get_skin (0).m_id;
        }
    };

    // The message thread in a long job that reads the shared state over and over, while the
    // host's thread builds `building`: the message thread is not had within the bound, and the
    // build goes on beside it. Gives what the job read.
    static Shared_View build_beside_a_long_job (kel_audio_app::AudioProcessor_Base& building,
                                                kel_audio_app::AudioProcessor_Base& running)
    {
        std::atomic<bool> built { false };
        std::thread host ([&] {
            building.init();
            built = true;
        });

        Shared_View seen;
        kf_test::must_return_within (std::chrono::seconds (300), "the build beside the message thread's long job", [&] {
            while (! built.load())
                seen.read (running);
        });

        host.join();
        return seen;
    }
};

// A second instance built by a host while the message thread is busy: the build goes on beside
// it and changes nothing the running instance reads unguarded (the thread sanitizer's build
// reports such a write). The start-up bounds, which the windows read, are chosen once the message
// thread is free; the file choosers' check of ".xml" names stays on throughout.
TEST_F (FallbackBuildTest, ASecondInstanceBuiltBesideABusyMessageThreadLeavesTheSharedStateToIt)
{
    auto& first = make_processor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (first.has_started());
    auto const first_bounds = kel_app::AppState::m_startup_bounds;

    auto& second = make_processor (juce::AudioProcessor::wrapperType_VST3, false);
    m_info->area = { 0, 0, 1000, 700 };
    ASSERT_NE (m_info->area.withTrimmedBottom (25), first_bounds);

    auto const seen = build_beside_a_long_job (second, first);
    ASSERT_TRUE (second.is_start_up_pending()) << "the build had the message thread";
    EXPECT_EQ (seen.startup_bounds.toString(), first_bounds.toString());
    EXPECT_EQ (kel_app::AppState::m_startup_bounds.toString(), first_bounds.toString()) << "changed under the running instance's windows";
    EXPECT_FALSE (seen.xml_check_was_off) << "the running instance's file choosers took any name as XML";
    EXPECT_EQ (seen.skin_id, 0) << "the process's skins went";

    ASSERT_TRUE (kf_test::pump_until ([&] { return second.has_started(); }));
    EXPECT_EQ (kel_app::AppState::m_startup_bounds.toString(), "0 0 1000 675") << "not chosen on the message thread";
    EXPECT_TRUE (static_cast<bool> (kel_app::AppState::m_p_instance->xml_ext_check));
}

} // namespace
