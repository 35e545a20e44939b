#pragma once

#include "platform/Dialogs.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kel_midi { class MIDIProcessor; }

namespace kel_gui
{

// A diagnostic run over a range of controller numbers (control changes 0 to 127, then NRPNs):
// first the value 0 to each of them, then the value 1 to each in turn, each followed by a
// request for synth 1's current patch and a wait for the device's reply. While it runs the hub
// is in capture mode: every sysex reply is taken unprocessed and only wakes the task. A request
// left unanswered ends the run; so does the progress window's Cancel, noticed before each probe.
//
// Threads: start and the end callback on the message thread; run on the task's own thread
// (it sends through the hub, which serialises each port's output). The hub's MIDI input thread
// counts captured replies (the hub's atomic captured_replies) and wakes the task through the
// sysex layer's reply event. The progress fields below are atomic.
class SysexTesterTask
{
public:
    static constexpr int full_range_end = 2176;   // 128 controllers and NRPN MSB 0..15 × 128
    static constexpr char const* title = "Sysex Tester";

    struct Options
    {
        int first = 0;                  // first number probed
        int end = full_range_end;       // end of the range, not included
        int zero_pause_ms = 1;          // after each value 0
        int settle_ms = 10;             // after each value 1, before the request
        int after_reply_ms = 200;       // after each reply
        int reply_timeout_ms = 5000;    // how long a request waits for its reply
    };

    enum class Outcome
    {
        running,
        finished,       // the whole range was probed
        cancelled,      // the user pressed Cancel
        unanswered      // a request went unanswered
    };

    // What the run sends to the device per patch request: synth 1's current patch.
    static constexpr int request_kind = 1;
    static constexpr int request_index = 0;

    SysexTesterTask (kel_midi::MIDIProcessor& hub, Options options);
    ~SysexTesterTask();

    // Runs a task behind the dialogs' progress window (titled "Sysex Tester"). on_end is called
    // on the message thread when it is over, with the task; the task lives until then.
    static std::shared_ptr<SysexTesterTask> start (kel_midi::MIDIProcessor& hub, kel_platform::Dialogs& dialogs,
                                                   Options options,
                                                   std::function<void (SysexTesterTask const&)> on_end = {});

    // The thread body: true when the whole range was probed. Capture mode is on from its start
    // to its end, whatever ends it.
    bool run (kel_platform::Dialogs::Progress& progress);

    // Value v to number i on port 0, channel 1: a control change below 128, an NRPN with MSB
    // (i >> 7) - 1 and LSB i & 0x7F above.
    static bool send_value (kel_midi::MIDIProcessor& hub, int number, int value);

    Options const& get_options() const { return options; }
    Outcome get_outcome() const { return outcome; }
    int get_current_number() const { return current_number; }
    // Numbers that got the value 0, and numbers probed (value 1 and a request).
    int get_zeroed() const { return zeroed; }
    int get_probed() const { return probed; }
    int get_requests() const { return requests; }

private:
    // Sends the patch request and waits for a captured reply; true when one came in time.
    bool request_dump();
    bool wait_for_reply (juce::uint32 before);
    void zero_pass();
    void probe_pass (kel_platform::Dialogs::Progress& progress);
    static void pause (int ms);

    kel_midi::MIDIProcessor& hub;
    Options const options;
    std::atomic<Outcome> outcome { Outcome::running };
    std::atomic<int> current_number { -1 };
    std::atomic<int> zeroed { 0 };
    std::atomic<int> probed { 0 };
    std::atomic<int> requests { 0 };
    bool ok = false;   // task thread only

    JUCE_DECLARE_NON_COPYABLE (SysexTesterTask)
};

} // namespace kel_gui
