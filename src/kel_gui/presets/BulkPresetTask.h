#pragma once

#include "platform/Dialogs.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kel_midi { class Presets; class Sysex_Processor; }
namespace kel_app { class AudioApp_Interface; }

namespace kel_gui
{

class Presets_UI;

// A transfer of many slots between the bank and the device, step by step on a worker thread
// behind the platform's progress window (Dialogs::run_task), whose Cancel stops it before the
// next step. Every step that waits for the device waits at most reply_timeout_ms; a step that
// is not answered in time ends the run as failed, and what was done stays done.
//
// Threads: built, started and completed on the message thread; run() on the task's worker.
// The bank's patches are changed on the message thread only: a worker step that changes one
// hands it there and waits. The task is shared with what it hands over, so nothing it posts
// outlives it.
class BulkPresetTask : public std::enable_shared_from_this<BulkPresetTask>
{
public:
    enum class Cmd : int
    {
        init = 0,           // reset each slot to the default patch
        fetch_index = 1,    // fetch device slot k into bank slot k
        fetch_slot = 2,     // fetch device slot s into bank slot s
        upload = 4,         // upload bank slot s to device slot s (moved by dest_bank)
        upload_burn = 6,
        send_raw = 8,       // replay the messages of data, one per step
        save = 11           // write slot s's file
    };

    // What the task works on; filled by its creator on the message thread.
    struct Job
    {
        Cmd cmd = Cmd::init;
        juce::String title;
        int count = 0;              // steps
        int sysex_cat = -1;
        int synth = 0;              // the part whose messages the fetches and uploads use
        int bank = -1;              // first slot = bank * count; -1: slot 0
        int dest_bank = -1;         // uploads go to this bank instead of bank
        std::vector<int> slots;     // explicit slots; empty: the range above
        std::vector<juce::uint8> data;   // send_raw: the messages
        int reply_timeout_ms = 5000;
        int fetch_interval_ms = 0;  // pause after each fetch step
        int upload_interval_ms = 100;   // pause after each upload step
        int raw_interval_ms = 100;  // pause after each replayed message
    };

    // Told once the window has closed: whether every step went through, and the task (its
    // current step names where a failed run stopped).
    using On_Complete = std::function<void (bool ok, BulkPresetTask const& task)>;

    BulkPresetTask (Presets_UI& bar, Job job, On_Complete on_complete);
    ~BulkPresetTask();

    // Opens the progress window and starts the worker; the completion follows on the message
    // thread. The caller keeps the task alive until then (the bar holds it).
    void launch (kel_platform::Dialogs& dialogs, std::function<void()> on_finished);

    // The worker's loop; true when every step went through.
    bool run (kel_platform::Dialogs::Progress& progress);

    Job const& job() const { return m_job; }
    // Whether the job's steps write slot files (fetches and inits do, as each patch arrives).
    bool writes_slots() const;
    // The step being worked on (after a failure, the failed one); any thread.
    int current() const { return m_current; }
    bool ok() const { return m_ok; }
    // The messages a raw replay holds: each ends with F7; bytes after the last F7 are not sent.
    static int count_messages (std::vector<juce::uint8> const& data);

private:
    int slot_of (int step) const;
    bool step (int k, kel_platform::Dialogs::Progress& progress);
    bool init_step (int slot, bool last, kel_platform::Dialogs::Progress& progress);
    bool fetch_step (int slot, int device_slot, kel_midi::Sysex_Processor& layer,
                     kel_platform::Dialogs::Progress& progress);
    bool upload_step (int slot, bool burn, kel_midi::Sysex_Processor& layer);
    bool raw_step (kel_midi::Sysex_Processor& layer);
    bool save_step (int slot, kel_platform::Dialogs::Progress& progress);
    // Waits for the event in short slices, so Cancel is noticed; false on time-out or Cancel.
    bool wait_for (juce::WaitableEvent& event, int timeout_ms, kel_platform::Dialogs::Progress& progress);
    // Runs work on the message thread and waits for it (at once when already there).
    bool on_message_thread (std::function<bool()> work, kel_platform::Dialogs::Progress& progress);
    bool pause (int ms, kel_platform::Dialogs::Progress& progress);
    void finish (bool completed);

    kel_midi::Presets* const m_presets;
    kel_midi::Sysex_Processor* const m_layer;
    kel_app::AudioApp_Interface* const m_app;
    Job const m_job;
    On_Complete m_on_complete;
    std::function<void()> m_on_finished;

    std::atomic<int> m_current { 0 };
    std::atomic<bool> m_ok { false };
    size_t m_raw_pos = 0;                  // worker only
    juce::WaitableEvent m_reply;           // a fetch's reply; registered with the layer while it runs
    juce::WaitableEvent m_upload_done;
    juce::WaitableEvent m_cancel_wake;     // wakes a pause
};

} // namespace kel_gui
