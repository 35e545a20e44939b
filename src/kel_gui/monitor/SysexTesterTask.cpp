#include "kel_gui/monitor/SysexTesterTask.h"
#include "kel_midi/Device_Pause.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/sysex/Sysex_Processor.h"

namespace kel_gui
{

namespace
{
    constexpr int port = 0;
    constexpr int channel = 1;

    // The event the sysex layer signals when a reply is captured. It lives as long as the
    // process: the layer keeps the pointer, and the input thread may have read it just before
    // a run ends. Only one run goes at a time (its progress window is modal); a stray signal
    // does not count as a reply, since replies are counted by the hub.
    juce::WaitableEvent& reply_wake()
    {
        static juce::WaitableEvent event;
        return event;
    }

    juce::String describe (int number)
    {
        if (number < 128)
            return "CC " + juce::String (number);

        return "NRPN " + juce::String ((number >> 7) - 1) + ":" + juce::String (number & 0x7f);
    }
}

SysexTesterTask::SysexTesterTask (kel_midi::MIDIProcessor& h, Options o) : hub (h), options (o)
{
}

SysexTesterTask::~SysexTesterTask() = default;

std::shared_ptr<SysexTesterTask> SysexTesterTask::start (kel_midi::MIDIProcessor& hub, kel_platform::Dialogs& dialogs,
                                                         Options options,
                                                         std::function<void (SysexTesterTask const&)> on_end)
{
    auto task = std::make_shared<SysexTesterTask> (hub, options);

    dialogs.run_task (title, [task] (kel_platform::Dialogs::Progress& progress) { return task->run (progress); },
                      [task, on_end = std::move (on_end)] (bool)
                      {
                          if (on_end)
                              on_end (*task);
                      });
    return task;
}

bool SysexTesterTask::send_value (kel_midi::MIDIProcessor& hub, int number, int value)
{
    if (number < 128)
        return hub.output_cc_msg (port, juce::MidiMessage::controllerEvent (channel, number, value));

    kel_midi::Nrpn_Message nrpn;
    nrpn.channel = channel;
    nrpn.msb = (number >> 7) - 1;
    nrpn.lsb = number & 0x7f;
    nrpn.value = value;
    return hub.output_nrpn (port, nrpn, kel_midi::Send_Flags::none);
}

void SysexTesterTask::pause (int ms)
{
    kel_midi::device_pause (ms);
}

//==============================================================================
// The run

bool SysexTesterTask::run (kel_platform::Dialogs::Progress& progress)
{
    ok = true;
    hub.capture_mode = true;

    // Whatever ends the run, replies are processed again and the layer forgets the event.
    struct Capture_Off
    {
        kel_midi::MIDIProcessor& hub;

        ~Capture_Off()
        {
            hub.capture_mode = false;

            if (auto* sysex = hub.get_sysex_processor())
            {
                auto* ours = &reply_wake();
                sysex->reply_event.compare_exchange_strong (ours, nullptr);
            }
        }
    } const capture_off { hub };

    ok = request_dump();

    if (ok)
        zero_pass();

    probe_pass (progress);

    if (outcome == Outcome::running)
        outcome = ok ? Outcome::finished : Outcome::unanswered;

    return outcome == Outcome::finished;
}

void SysexTesterTask::zero_pass()
{
    for (int i = options.first; i < options.end && ok; ++i)
    {
        send_value (hub, i, 0);
        ++zeroed;
        pause (options.zero_pause_ms);
    }
}

void SysexTesterTask::probe_pass (kel_platform::Dialogs::Progress& progress)
{
    auto const count = juce::jmax (1, options.end - options.first);

    for (int i = options.first, n = 0; i < options.end && ok; ++i, ++n)
    {
        current_number = i;

        if (progress.should_cancel())
        {
            outcome = Outcome::cancelled;
            return;
        }

        progress.set_progress ((double) n / count);
        progress.set_status ("Probing " + describe (i));
        send_value (hub, i, 1);
        pause (options.settle_ms);
        ok = request_dump();
        ++probed;
        pause (options.after_reply_ms);
    }
}

bool SysexTesterTask::request_dump()
{
    auto* sysex = hub.get_sysex_processor();

    if (sysex == nullptr)
        return false;

    auto& wake = reply_wake();
    wake.reset();
    auto const before = hub.captured_replies.load();
    ++requests;

    // The request carries no event: the layer gives up unanswered requests later and signals
    // their events, which must neither count as a reply nor reach an event that is gone.
    if (! sysex->fetch_sysex_buf (request_kind, request_index, kel_midi::Sysex_Processor::Fetch::single()))
        return false;

    // A reply that came before this store is already counted.
    sysex->reply_event = &wake;
    return wait_for_reply (before);
}

bool SysexTesterTask::wait_for_reply (juce::uint32 before)
{
    auto const deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, options.reply_timeout_ms);

    while (hub.captured_replies.load() == before)
    {
        auto const now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return false;

        reply_wake().wait ((int) (deadline - now));
    }

    return true;
}

} // namespace kel_gui
