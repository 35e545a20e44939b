/*
 * Checks the ways a parameter's value can change and who hears of it: a checked integer set, a
 * fraction, a text, a raw store and a value received as MIDI. The fixture registers one parameter
 * with a maximum of 100 in a registry that is also its own listener, so one set can be compared
 * across callbacks, owner notifications and listener calls. The threaded tests set values away
 * from the message thread; panel updates then wait in a queue until the test pumps it.
 */
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{

using kel_midi::Parameter;
using kel_midi::Set;

// A registry that counts the dirty notifications and listener calls it gets.
class Counting_Registry : public kel_midi::Parameters, public kel_midi::Parameters::Listener
{
public:
    using kel_midi::Parameters::Parameters;

    // Counts and ignores its arguments, so the dirty flag that the tests read on the parameter
    // cannot come from here.
    bool update_dirty_state (bool, kel_app::Parameter_Interface*) override { ++dirty_notifications; return true; }
    void pl_parameter_updated (Parameter* p) override { updated.push_back (p); }

    int dirty_notifications = 0;
    std::vector<Parameter*> updated;
};

class Recording_Listener : public kel_midi::UIListener
{
public:
    void parameter_updated (Parameter const& p, int value) override
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        got.emplace_back (p.key, value);
    }

    std::vector<std::pair<juce::String, int>> got;
};

class SetterTest : public ::testing::Test
{
protected:
    SetterTest()
    {
        // Without this the updated list would stay empty, and the checks that expect it empty
        // would prove nothing.
        m_registry.add_listener (&m_registry);
        Parameter t ("synth/filter/cutoff", 0);
        t.max = 100;
        t.add (m_registry);
        // The template t dies with this constructor, so the tests hold the pointer that the
        // registry keeps.
        m_param = m_registry.get_params().back();
    }

    // Records the values each of two callbacks sees, in call order.
    void follow()
    {
        // The differing results matter: a's true does not keep b from running, and b's false does
        // not unregister it, since both run again on the next set. The final false skips the
        // immediate call, so m_calls starts empty.
        m_param->set_value_updated_callback ([this] (int v) { m_calls.add ("a" + juce::String (v)); return true; }, false);
        m_param->set_value_updated_callback ([this] (int v) { m_calls.add ("b" + juce::String (v)); return false; }, false);
    }

    kf_test::TestHub m_hub;
    // Takes the hub's address, so it must stay declared after m_hub: members are built in order
    // and destroyed in reverse.
    Counting_Registry m_registry { &m_hub };
    Parameter* m_param = nullptr;
    juce::StringArray m_calls;
};

TEST_F (SetterTest, CheckedSetNotifiesInOrderOrRefuses)
{
    follow();

    EXPECT_TRUE (m_param->set_val (40, Set::notify_dirty));
    EXPECT_EQ (m_calls, juce::StringArray ({ "a40", "b40" }));
    EXPECT_EQ (m_registry.dirty_notifications, 1);
    EXPECT_EQ (m_registry.updated, std::vector<Parameter*> { m_param });
    EXPECT_TRUE (m_param->dirty);

    // Unchanged or out of range: nothing runs.
    for (int refused : { 40, -1, 101 })
        EXPECT_FALSE (m_param->set_val (refused, Set::notify_dirty)) << refused;
    EXPECT_EQ (m_calls.size(), 2);
    EXPECT_EQ (m_registry.dirty_notifications, 1);

    // Without the dirty flag the owner is not told, the rest still runs.
    EXPECT_TRUE (m_param->set_val (0, Set::no_dirty_notice));
    EXPECT_EQ (m_registry.dirty_notifications, 1);
    EXPECT_EQ (m_calls.size(), 4);
    EXPECT_FALSE (m_param->dirty);   // back at the stored value
}

TEST_F (SetterTest, FractionAndTextSetters)
{
    follow();

    // The argument's type picks the overload: a double is a fraction of the range, so 0.5 of 100
    // stores 50, while an int is the value itself.
    EXPECT_TRUE (m_param->set_val (0.5, Set::notify_dirty));     // 50
    EXPECT_FALSE (m_param->set_val (0.5, Set::notify_dirty));    // unchanged
    EXPECT_FALSE (m_param->set_val (-0.1, Set::notify_dirty));   // negative
    EXPECT_FALSE (m_param->set_val (1.5, Set::notify_dirty));    // above the range
    EXPECT_EQ (m_param->val.load(), 50);
    EXPECT_EQ (m_calls, juce::StringArray ({ "a50", "b50" }));
    EXPECT_TRUE (m_registry.updated.empty());       // registry listeners only hear checked sets

    m_calls.clear();
    m_param->stored_text = "Init";
    EXPECT_TRUE (m_param->set_val (juce::String ("Bass"), Set::notify_dirty));
    EXPECT_TRUE (m_param->dirty);
    EXPECT_FALSE (m_param->set_val (juce::String ("Bass"), Set::notify_dirty));
    EXPECT_TRUE (m_param->set_val (juce::String ("Init"), Set::no_dirty_notice));
    EXPECT_FALSE (m_param->dirty);
    // A text has no number to pass, so callbacks get -1. The two accepted texts give two calls
    // each; the repeated "Bass" adds none.
    EXPECT_EQ (m_calls, juce::StringArray ({ "a-1", "b-1", "a-1", "b-1" }));
}

TEST_F (SetterTest, RawStoreOnlyStores)
{
    follow();
    m_param->stored_val = 7;

    // The overload without a Set argument returns the value it replaced: 0 here, then 500 below.
    // It still compares with stored_val, so 500 is dirty and 7 is not.
    EXPECT_EQ (m_param->set_val (500), 0);   // no range check
    EXPECT_TRUE (m_param->dirty);
    EXPECT_EQ (m_param->set_val (7), 500);
    EXPECT_FALSE (m_param->dirty);
    EXPECT_TRUE (m_calls.isEmpty());
    EXPECT_TRUE (m_registry.updated.empty());

    m_param->refresh_val();
    EXPECT_EQ (m_calls, juce::StringArray ({ "a7", "b7" }));
}

TEST_F (SetterTest, RemovedCallbacksNeverRunAgain)
{
    int a = 0, b = 0;
    auto const token_a = m_param->set_value_updated_callback ([&] (int) { ++a; return true; }, true);
    m_param->set_value_updated_callback ([&] (int) { ++b; return true; }, false);
    EXPECT_EQ (a, 1);   // called at once when asked

    m_param->set_val (1, Set::no_dirty_notice);
    m_param->remove_value_updated_callback (token_a);
    m_param->remove_value_updated_callback (token_a);   // twice is harmless
    m_param->set_val (2, Set::no_dirty_notice);

    // One immediate call plus the set to 1 make two for a; b, not called at once, hears the sets
    // to 1 and 2.
    EXPECT_EQ (a, 2);
    EXPECT_EQ (b, 2);
}

TEST_F (SetterTest, CallbacksAddedAndRemovedWhileAnotherThreadSets)
{
    std::atomic<bool> stop { false };
    std::thread setter ([&]
    {
        // Values cycle through 0 to 99, within range and each unlike the one before, so after the
        // initial 0 no set is refused as unchanged and callbacks keep running.
        for (int i = 0; ! stop; ++i)
            m_param->set_val (i % 100, Set::no_dirty_notice);
    });

    for (int round = 0; round < 200; ++round)
    {
        // Shared with the lambda, so a late call would read false and fail the check instead of
        // touching a dead local.
        auto alive = std::make_shared<std::atomic<bool>> (true);
        auto const token = m_param->set_value_updated_callback ([alive] (int)
        {
            EXPECT_TRUE (alive->load());   // never called once removed
            return true;
        }, false);

        // Must not return while the callback is still running on the setter thread; otherwise the
        // store below could turn the flag false under it.
        m_param->remove_value_updated_callback (token);
        *alive = false;
    }

    // Has to come before the join, as the setter loop ends on nothing else.
    stop = true;
    setter.join();
}

TEST_F (SetterTest, PanelsHearOnTheMessageThreadAndNotAfterLeaving)
{
    Recording_Listener panel;
    auto const token = m_param->set_value_updated_callback (&panel);
    ASSERT_EQ (panel.got.size(), 1u);   // the current value at once
    EXPECT_EQ (panel.got[0].second, 0);

    std::thread ([&] { m_param->set_val (30, Set::no_dirty_notice); m_param->set_val (31, Set::no_dirty_notice); }).join();
    EXPECT_EQ (panel.got.size(), 1u);   // queued, not called on the other thread

    // An assertion, because the lines below index entries that exist only once both queued updates
    // have arrived.
    ASSERT_TRUE (kf_test::pump_until ([&] { return panel.got.size() == 3; }));
    EXPECT_EQ (panel.got[1], std::make_pair (juce::String ("/filter/cutoff"), 30));
    EXPECT_EQ (panel.got[2].second, 31);

    // Updates still queued when the panel goes are dropped.
    std::thread ([&] { m_param->set_val (32, Set::no_dirty_notice); }).join();
    // Removed before pumping, while the update for 32 is still queued; the count staying at 3
    // shows it was dropped.
    m_param->remove_value_updated_callback (token);
    kf_test::pump_pending();
    EXPECT_EQ (panel.got.size(), 3u);
}

TEST_F (SetterTest, AwaitingUpdateLastsOneInterval)
{
    m_param->ui_refresh_on_change = true;
    m_param->set_awaiting_update();

    EXPECT_TRUE (m_param->awaiting_update);
    EXPECT_TRUE (m_param->is_update_from_midi());
    EXPECT_TRUE (m_param->ui_refresh);
    EXPECT_TRUE (m_hub.ui_needs_update);
    EXPECT_TRUE (m_param->get_awaiting_timer()->isTimerRunning());
    EXPECT_EQ (m_param->get_awaiting_timer()->getTimerInterval(), 100);

    // Called directly, so the test need not wait out the 100 ms.
    m_param->get_awaiting_timer()->timerCallback();   // the interval has passed
    EXPECT_FALSE (m_param->is_update_from_midi());
    EXPECT_TRUE (m_param->awaiting_update);           // cleared by the display update only
    EXPECT_FALSE (m_param->get_awaiting_timer()->isTimerRunning());
}

TEST_F (SetterTest, ReceivedValuesAndEchoes)
{
    // Sets the incoming range that is scaled to the parameter's own: 127, the top, becomes 100.
    m_param->midi_min = 0;
    m_param->midi_max = 127;

    // A received value marks dirty through the owner unless it is an echo while the hub is told
    // not to.
    EXPECT_TRUE (m_param->set_val_from_midi (127, Set::notify_dirty));
    EXPECT_EQ (m_param->val.load(), 100);
    EXPECT_EQ (m_registry.dirty_notifications, 1);

    m_param->from_midi_echo = true;
    m_hub.midi_sets_dirty = false;
    EXPECT_TRUE (m_param->set_val_from_midi (0, Set::notify_dirty));
    EXPECT_EQ (m_registry.dirty_notifications, 1);

    // from_midi_echo is still set, so the hub's switch alone decides that this echo reaches the
    // owner and raises the count to 2.
    m_hub.midi_sets_dirty = true;
    EXPECT_TRUE (m_param->set_val_from_midi (64, Set::notify_dirty));
    EXPECT_EQ (m_registry.dirty_notifications, 2);

    // No callbacks or listeners: the display catches up later.
    EXPECT_TRUE (m_registry.updated.empty());
}

} // namespace
