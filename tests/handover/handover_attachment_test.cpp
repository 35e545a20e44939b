// The two hand-overs from other threads to the message thread: a view's attachment to a
// parameter (bound in its constructor, values applied on the message thread in the order they
// were set, or only the latest, nothing after the attachment goes) and the calls a view is handed
// that are not a parameter's value.

#include "kel_gui/panels/Async_Calls.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/RecordingHub.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

using kel_gui::Async_Calls;
using kel_gui::Value_Attachment;
using kel_gui::Value_Mailbox;
using kel_midi::Parameter;
using kel_midi::Set;
using Options = Value_Attachment::Options;

// What an attachment applied, and whether each value came on the message thread. It outlives the
// attachment, so a late call would still be seen.
struct Applied
{
    Value_Attachment::Apply recorder()
    {
        return [this] (int value)
        {
            values.push_back (value);
            on_message_thread.push_back (juce::MessageManager::existsAndIsCurrentThread());
        };
    }

    bool all_on_message_thread() const
    {
        return std::find (on_message_thread.begin(), on_message_thread.end(), false) == on_message_thread.end();
    }

    std::vector<int> values;
    std::vector<bool> on_message_thread;
};

class HandoverAttachmentTest : public ::testing::Test
{
protected:
    HandoverAttachmentTest()
    {
        Parameter t ("synth/filter/cutoff", 0);
        t.max = 127;
        t.add (m_registry);
        m_param = m_registry.get_params().back();
    }

    // Sets the values one after the other on a thread of their own, as the MIDI input thread does.
    void set_from_thread (std::vector<int> const& values)
    {
        std::thread ([this, values] {
            for (auto v : values)
                m_param->set_val (v, Set::no_dirty_notice);
        }).join();
    }

    kf_test::RecordingHub m_hub;
    kel_midi::Parameters m_registry { &m_hub };
    Parameter* m_param = nullptr;
};

TEST_F (HandoverAttachmentTest, TheConstructorBindsAndAppliesTheCurrentValueOnlyWhenAsked)
{
    m_param->set_val (40);

    struct Case { char const* what; Options options; std::vector<int> at_once; };
    Case const cases[] = {
        { "follows from now on", Options {}, {} },
        { "applies the value it finds", Options::applying_current(), { 40 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Applied applied;
        Value_Attachment attachment (m_param, applied.recorder(), c.options);
        EXPECT_EQ (applied.values, c.at_once);
        EXPECT_EQ (attachment.get_parameter(), m_param);

        // A set on the message thread is applied inside the set; an unchanged value is none.
        m_param->set_val (41, Set::no_dirty_notice);
        m_param->set_val (41, Set::no_dirty_notice);
        auto expected = c.at_once;
        expected.push_back (41);
        EXPECT_EQ (applied.values, expected);
        m_param->set_val (40);
    }
}

TEST_F (HandoverAttachmentTest, ValuesFromAnotherThreadArriveOnTheMessageThreadInOrderOrOnlyTheLatest)
{
    struct Case { char const* what; Options options; std::vector<int> arrived; };
    Case const cases[] = {
        { "every value", Options {}, { 1, 2, 3, 2, 90 } },
        { "the latest", Options {}.latest_only(), { 90 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_param->set_val (0);
        Applied applied;
        Value_Attachment attachment (m_param, applied.recorder(), c.options);

        set_from_thread ({ 1, 2, 3, 2, 90 });
        EXPECT_TRUE (applied.values.empty()) << "nothing applied on the setting thread";

        kf_test::pump_pending();
        EXPECT_EQ (applied.values, c.arrived);
        EXPECT_TRUE (applied.all_on_message_thread());
    }
}

// What waits in the registry's queue: one delivery for a view that shows the latest, however
// many values were set; each value for a view that takes every one, counted as it waits; a
// value the message thread sets over a waiting delivery is the one shown.
TEST_F (HandoverAttachmentTest, TheQueueHoldsOneDeliveryForTheLatestAndCountsTheRest)
{
    auto& registry = *m_param->owner;
    Applied latest;
    Value_Attachment shown (m_param, latest.recorder(), Options {}.latest_only());

    std::thread ([this] { for (int v = 0; v < 5000; ++v) m_param->set_val (v % 100, Set::no_dirty_notice); }).join();
    EXPECT_EQ (registry.waiting_updates(), 1u);
    m_param->set_val (7, Set::no_dirty_notice);
    kf_test::pump_pending();
    EXPECT_EQ (latest.values, (std::vector<int> { 7, 7 })) << "at once, then the waiting delivery with the newest";

    Applied every;
    {
        Value_Attachment each (m_param, every.recorder());
        std::thread ([this] { for (int v = 0; v < 3000; ++v) m_param->set_val (v % 2, Set::no_dirty_notice); }).join();
        EXPECT_EQ (registry.waiting_updates(), 3001u) << "each value, and the latest view's one delivery";
        EXPECT_GE (registry.peak_waiting_updates(), 3001u);
        kf_test::pump_pending();
    }
    EXPECT_EQ (every.values.size(), 3000u);
    EXPECT_EQ (registry.waiting_updates(), 0u);
}

// Two views of one parameter hear the same values in the same order; a mark posted between two
// values takes its place between them.
TEST_F (HandoverAttachmentTest, PostedValuesQueueBehindTheParametersOwnUpdates)
{
    std::vector<juce::String> heard;
    Value_Attachment value (m_param, [&heard] (int v) { heard.push_back ("value " + juce::String (v)); });
    Value_Mailbox marks (m_param, [&heard] (int v) { heard.push_back ("mark " + juce::String (v)); }, kel_midi::Queued_Values::every_value);

    m_param->set_val (5, Set::no_dirty_notice);
    marks.post (1);
    EXPECT_EQ (heard, (std::vector<juce::String> { "value 5", "mark 1" })) << "at once on the message thread";

    heard.clear();
    std::thread ([&] {
        m_param->set_val (6, Set::no_dirty_notice);
        marks.post (0);
        m_param->set_val (7, Set::no_dirty_notice);
    }).join();
    EXPECT_TRUE (heard.empty());

    kf_test::pump_pending();
    EXPECT_EQ (heard, (std::vector<juce::String> { "value 6", "mark 0", "value 7" }))
        << "a posted-only attachment follows no value";
}

TEST_F (HandoverAttachmentTest, NothingIsAppliedOnceTheAttachmentIsGone)
{
    Applied applied;
    auto attachment = std::make_unique<Value_Attachment> (m_param, applied.recorder());
    auto marks = std::make_unique<Value_Mailbox> (m_param, applied.recorder());

    // Values and a mark on their way when the attachments go are dropped.
    set_from_thread ({ 10, 11 });
    std::thread ([&marks] { marks->post (1); }).join();
    attachment.reset();
    marks.reset();
    kf_test::pump_pending();
    EXPECT_TRUE (applied.values.empty());

    // The parameter no longer calls it, on any thread.
    m_param->set_val (12, Set::no_dirty_notice);
    set_from_thread ({ 13 });
    kf_test::pump_pending();
    EXPECT_TRUE (applied.values.empty());
}

// Without a registry there is no queue: only the message thread's values reach the view. A null
// parameter binds nothing; a mark posted on the message thread still shows.
TEST_F (HandoverAttachmentTest, WithoutARegistryOnlyTheMessageThreadsValuesArrive)
{
    Parameter loose ("synth/osc/pitch", 0);
    loose.max = 127;
    Applied applied;
    Value_Attachment attachment (&loose, applied.recorder());

    loose.set_val (3, Set::no_dirty_notice);
    std::thread ([&loose] { loose.set_val (4, Set::no_dirty_notice); }).join();
    kf_test::pump_pending();
    EXPECT_EQ (applied.values, std::vector<int> { 3 });

    Applied unbound;
    Value_Mailbox none (nullptr, unbound.recorder());
    EXPECT_EQ (none.get_parameter(), nullptr);
    none.post (1);
    std::thread ([&none] { none.post (2); }).join();
    kf_test::pump_pending();
    EXPECT_EQ (unbound.values, std::vector<int> { 1 });
}

//==============================================================================================
// Calls handed over

TEST (HandoverCalls, CallsFromAnotherThreadRunOnTheMessageThreadInOrderAndNotAfterTheQueueWent)
{
    std::vector<int> ran;
    std::vector<bool> on_message_thread;
    auto record = [&] (int n)
    {
        return [&, n]
        {
            ran.push_back (n);
            on_message_thread.push_back (juce::MessageManager::existsAndIsCurrentThread());
        };
    };

    auto calls = std::make_unique<Async_Calls>();
    calls->run_or_post (record (1));
    EXPECT_EQ (ran, std::vector<int> { 1 }) << "at once on the message thread";

    std::thread ([&] {
        calls->post (record (2));
        calls->run_or_post (record (3));
        calls->post (record (4));
    }).join();
    EXPECT_EQ (ran.size(), 1u);

    kf_test::pump_pending();
    EXPECT_EQ (ran, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (on_message_thread, (std::vector<bool> (4, true)));

    std::thread ([&] { calls->post (record (5)); }).join();
    calls.reset();
    kf_test::pump_pending();
    EXPECT_EQ (ran.size(), 4u) << "a call still waiting goes with the queue";
}

} // namespace
