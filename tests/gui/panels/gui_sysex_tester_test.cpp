// The sysex tester against the emulated device: the zero pass and the probe pass over a short
// range, the progress shown, Cancel, a request the device leaves unanswered, capture mode for the
// length of the run, and the run on its own thread behind the task window.

#include "kel_gui/monitor/SysexTesterTask.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"

#include <optional>

namespace
{

using kel_gui::SysexTesterTask;
using Bytes = kf_test::EmulatedDevice::Bytes;
using Outcome = SysexTesterTask::Outcome;

// A progress window stand-in: records the fractions shown and calls a hook before each one.
struct Scripted_Progress : kel_platform::Dialogs::Progress
{
    // The hook runs before the fraction is stored, so it receives the zero-based index of the
    // probe being announced: 0 on the first call, 1 on the second. Storing first would shift every
    // index by one and move the point at which a hook acts.
    void set_progress (double fraction) override
    {
        if (before_progress)
            before_progress ((int) shown.size());

        shown.push_back (fraction);
    }

    void set_status (juce::String const& text) override { statuses.add (text); }
    // A negative cancel_at never cancels. Otherwise the answer turns true once that many fractions
    // are stored, so 0 cancels at the first poll and 2 lets two probes be announced first.
    bool should_cancel() const override { return cancel_at >= 0 && (int) shown.size() >= cancel_at; }

    // Its size doubles as the probe counter for both the hook and should_cancel, so nothing but
    // set_progress may add to it.
    std::vector<double> shown;
    juce::StringArray statuses;
    int cancel_at = -1;                         // cancelled once this many probes were shown
    std::function<void (int probe)> before_progress;
};

class SysexTesterTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    // A short range over the end of the controllers and the start of the NRPNs, no pauses.
    static SysexTesterTask::Options short_range (int reply_timeout_ms = 2000)
    {
        // The end is exclusive: the range holds 126 and 127, which go out as controllers, and 128
        // and 129, which go out as NRPNs 0:0 and 0:1. Four numbers also make the progress
        // fractions exact quarters, which can be compared as doubles without a tolerance.
        SysexTesterTask::Options o;
        o.first = 126;
        o.end = 130;
        o.zero_pause_ms = 0;
        o.settle_ms = 0;
        o.after_reply_ms = 0;
        o.reply_timeout_ms = reply_timeout_ms;
        return o;
    }

    // Synth 1's current patch, the request the tester makes.
    Bytes request() const { return kf_test::operator+ (header(), Bytes { 0x40, 0x00, 0xf7 }); }

    // What number n gets for value v on the wire.
    static std::vector<Bytes> value (int n, int v)
    {
        // Numbers below 128 fit in one control change on channel 1, with the number itself as the
        // controller.
        if (n < 128)
            return { { 0xb0, (juce::uint8) n, (juce::uint8) v } };

        // NRPNs start at number 128, so one is taken off the high part to make 128 come out as
        // 0:0. For 2175, 2175 >> 7 is 16, giving 0x0f, and the low seven bits are 0x7f.
        // Controllers 0x63 and 0x62 select the parameter and must precede 0x06, which carries the
        // value.
        return { { 0xb0, 0x63, (juce::uint8) ((n >> 7) - 1) }, { 0xb0, 0x62, (juce::uint8) (n & 0x7f) },
                 { 0xb0, 0x06, (juce::uint8) v } };
    }

    static void append (std::vector<Bytes>& to, std::vector<Bytes> const& more) { to.insert (to.end(), more.begin(), more.end()); }

    // The request, the zero pass over the range, then probes of the first count numbers.
    std::vector<Bytes> expected_traffic (SysexTesterTask::Options const& o, int probes) const
    {
        // One request comes before any value is sent; when it goes unanswered, the run stops with
        // nothing zeroed.
        std::vector<Bytes> expected { request() };

        for (int n = o.first; n < o.end; ++n)
            append (expected, value (n, 0));

        // Each probe sets its number to 1 and asks for the patch again. No write back to 0 is
        // expected afterwards, so earlier numbers stay at 1 while later ones are probed.
        for (int n = o.first; n < o.first + probes; ++n)
        {
            append (expected, value (n, 1));
            expected.push_back (request());
        }

        return expected;
    }

    void expect_capture_over() const
    {
        // Checked after finished, cancelled and unanswered runs alike, since each way out of the
        // run has to undo its setup.
        EXPECT_FALSE (m_hub->capture_mode.load()) << "capture mode ends with the run";
        EXPECT_EQ (m_layer->reply_event.load(), nullptr) << "the layer keeps no event of the run";
    }
};

TEST_F (SysexTesterTest, ValuesGoOutAsControllersThenAsNrpns)
{
    // The cases sit on the edges of the encoding: 127 is the last controller, 128 the first NRPN,
    // and 2175 has a low part of 127.
    struct Case { int number; int value; std::vector<Bytes> wire; };
    std::vector<Case> const cases {
        { 5, 0, { { 0xb0, 0x05, 0x00 } } },
        { 5, 1, { { 0xb0, 0x05, 0x01 } } },
        { 127, 1, { { 0xb0, 0x7f, 0x01 } } },
        { 128, 1, { { 0xb0, 0x63, 0x00 }, { 0xb0, 0x62, 0x00 }, { 0xb0, 0x06, 0x01 } } },
        { 2175, 0, { { 0xb0, 0x63, 0x0f }, { 0xb0, 0x62, 0x7f }, { 0xb0, 0x06, 0x00 } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.number) + " = " + juce::String (c.value));
        m_device->clear_received();
        EXPECT_TRUE (SysexTesterTask::send_value (*m_hub, c.number, c.value));
        settle();
        EXPECT_EQ (device_got(), c.wire);
    }
}

TEST_F (SysexTesterTest, ARunZeroesTheRangeThenProbesEachNumberWithARequest)
{
    auto const options = short_range();
    std::optional<Outcome> ended;
    auto task = SysexTesterTask::start (*m_hub, *m_dialogs, options,
                                        [&ended] (SysexTesterTask const& t) { ended = t.get_outcome(); });
    settle();

    ASSERT_TRUE (ended.has_value());
    EXPECT_EQ (*ended, Outcome::finished);
    EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::task);
    EXPECT_EQ (m_dialogs->last().title, "Sysex Tester");
    EXPECT_EQ (device_got(), expected_traffic (options, 4));
    EXPECT_EQ (task->get_zeroed(), 4);
    EXPECT_EQ (task->get_probed(), 4);
    // The opening request plus one for each of the four probes.
    EXPECT_EQ (task->get_requests(), 5);
    // The last number probed, not the exclusive end of 130.
    EXPECT_EQ (task->get_current_number(), 129);
    expect_capture_over();
}

TEST_F (SysexTesterTest, ProgressAndCaptureModeWhileProbing)
{
    auto const options = short_range();
    SysexTesterTask task (*m_hub, options);
    Scripted_Progress progress;
    std::vector<bool> capturing;
    progress.before_progress = [this, &capturing] (int) { capturing.push_back (m_hub->capture_mode); };

    EXPECT_TRUE (task.run (progress));
    // The fraction is the share of probes already done when a probe begins, 0/4 to 3/4, so 1.0 is
    // not shown.
    EXPECT_EQ (progress.shown, (std::vector<double> { 0.0, 0.25, 0.5, 0.75 }));
    EXPECT_EQ (progress.statuses, juce::StringArray ("Probing CC 126", "Probing CC 127", "Probing NRPN 0:0", "Probing NRPN 0:1"));
    EXPECT_EQ (capturing, (std::vector<bool> { true, true, true, true }));
    expect_capture_over();
}

TEST_F (SysexTesterTest, CancelIsNoticedBeforeTheNextNumberIsSent)
{
    // The current number is the one the run stopped at without sending it: 126 + 2 = 128 after two
    // probes.
    struct Case { char const* name; int cancel_at; int probes; int current; };
    std::vector<Case> const cases {
        { "before the first probe", 0, 0, 126 },
        { "after two probes", 2, 2, 128 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        m_device->clear_received();
        auto const options = short_range();
        SysexTesterTask task (*m_hub, options);
        Scripted_Progress progress;
        progress.cancel_at = c.cancel_at;

        EXPECT_FALSE (task.run (progress));
        settle();
        EXPECT_EQ (task.get_outcome(), Outcome::cancelled);
        EXPECT_EQ (task.get_probed(), c.probes);
        EXPECT_EQ (task.get_current_number(), c.current);
        // Even with cancel_at 0 the opening request and the whole zero pass are expected, because
        // cancelling takes effect only from the probes on.
        EXPECT_EQ (device_got(), expected_traffic (options, c.probes));
        expect_capture_over();
    }
}

TEST_F (SysexTesterTest, CancelFromTheTaskWindowEndsTheRunAfterTheZeroPass)
{
    m_dialogs->cancel_tasks = true;
    auto const options = short_range();
    std::optional<Outcome> ended;
    SysexTesterTask::start (*m_hub, *m_dialogs, options, [&ended] (SysexTesterTask const& t) { ended = t.get_outcome(); });
    settle();

    ASSERT_TRUE (ended.has_value());
    EXPECT_EQ (*ended, Outcome::cancelled);
    EXPECT_EQ (device_got(), expected_traffic (options, 0));
    expect_capture_over();
}

TEST_F (SysexTesterTest, AnUnansweredRequestEndsTheRun)
{
    // silent_from_probe is a zero-based probe index, and -1 means silent from the start. The
    // unanswered probe still counts as probed, so falling silent at index 1 gives two probes.
    struct Case { char const* name; int silent_from_probe; int probes; int zeroed; };
    std::vector<Case> const cases {
        { "the first request: nothing is sent", -1, 0, 0 },
        { "the second probe's request", 1, 2, 4 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        m_device->silent = c.silent_from_probe == -1;
        m_device->clear_received();
        // A shorter timeout than the default 2000 ms, because these runs end only by waiting for a
        // reply that does not come.
        auto const options = short_range (300);
        SysexTesterTask task (*m_hub, options);
        Scripted_Progress progress;
        progress.before_progress = [this, &c] (int probe)
        {
            // The device falls silent before this probe's value goes out, yet it still records
            // what it receives, so the expected traffic includes the request it leaves unanswered.
            if (probe == c.silent_from_probe)
                m_device->silent = true;
        };

        EXPECT_FALSE (task.run (progress));
        settle();
        EXPECT_EQ (task.get_outcome(), Outcome::unanswered);
        EXPECT_EQ (task.get_probed(), c.probes);
        EXPECT_EQ (task.get_zeroed(), c.zeroed);

        auto expected = c.silent_from_probe == -1 ? std::vector<Bytes> { request() } : expected_traffic (options, c.probes);
        EXPECT_EQ (device_got(), expected);
        expect_capture_over();
        m_device->silent = false;
    }
}

TEST_F (SysexTesterTest, TheRunGoesOnItsOwnThreadAndEndsOnTheMessageThread)
{
    m_dialogs->threaded_tasks = true;
    auto const options = short_range();
    std::optional<Outcome> ended;
    bool ended_on_message_thread = false;
    auto task = SysexTesterTask::start (*m_hub, *m_dialogs, options, [&] (SysexTesterTask const& t)
    {
        ended = t.get_outcome();
        ended_on_message_thread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    // The end callback arrives on the message thread, so messages must be pumped here for it to
    // run.
    ASSERT_TRUE (kf_test::pump_until ([&ended] { return ended.has_value(); }));
    // Joined before the counters and traffic are read, so that the worker has finished with them.
    m_dialogs->join_tasks();
    settle();

    EXPECT_EQ (*ended, Outcome::finished);
    EXPECT_TRUE (ended_on_message_thread);
    EXPECT_EQ (device_got(), expected_traffic (options, 4));
    EXPECT_EQ (task->get_probed(), 4);
    expect_capture_over();
}

} // namespace
