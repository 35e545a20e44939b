#pragma once

#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kel_midi
{

class MIDIProcessor;
class Device_Bootloader;

// The waits and the size limit of the bootloader link. Tests shorten them, or have them pass
// on a clock of their own.
struct Bootload_Limits
{
    int tries = 20;                     // connection tries
    int try_ms = 500;                   // between two tries
    int reply_ms = 30000;               // for an acknowledgement, or for progress of a dump
    int max_dump_bytes = 2223974;       // a dump that grows past this fails
    // The clock the waits pass on, which outlives the link; none: they pass in real time.
    kel_platform::Clock const* clock = nullptr;
};

// One stage of bootloader work (connecting, reconnecting, sending blocks, downloading), run on
// a worker behind a progress window through Dialogs::run_task.
//
// Threads: made, launched and completed on the message thread; run() on the worker. The
// MIDI input thread sets received and done, and signals event. Every field that crosses threads
// is atomic or guarded by m_lock, as marked.
class BootloadTask
{
public:
    enum class Cmd { none = 1, send_blocks = 2, download = 3, connect = 4, reconnect = 5 };
    using On_Complete = std::function<void (bool ok, Cmd cmd)>;

    BootloadTask (juce::String title, Cmd command, Bootload_Limits const& limits);

    // The worker: the stage's result (false when cancelled or failed).
    bool run (kel_platform::Dialogs::Progress& progress);
    // Message thread, after run: on_complete (ok and completed, cmd).
    void thread_complete (bool completed);

    // Asks the worker to stop and forgets the link; any thread.
    void request_exit();
    // The stage failed on another thread (a dump past its limit); the worker stops with false.
    void fail();
    // Waits until run(), if it started, has returned. Message thread; the worker never waits
    // for the message thread, so this ends within one wait of the worker.
    void wait_until_finished();

    // The status line; run() hands it to the progress window.
    void set_status (juce::String const& text);
    juce::String get_status() const;

    juce::String const title;
    Cmd const cmd;
    Bootload_Limits const limits;
    Sysex_Processor* sysex = nullptr;                 // send tasks; set before launch
    std::vector<juce::MemoryBlock> blocks;            // send tasks; set before launch
    On_Complete on_complete;                          // message thread only
    std::atomic<bool> ok { false };
    std::atomic<bool> done { false };                 // the stage finished early
    std::atomic<int> expected { 0 };                  // payloads of a full dump
    std::atomic<int> received { -1 };                 // payloads so far; -1 before the header
    juce::WaitableEvent event;                        // automatic reset; signalled by the MIDI side

    void set_link (Device_Bootloader* owner);

private:
    // Waits up to ms of the limits' time for the event; true when it was signalled. A clock
    // given in the limits is looked at every few real milliseconds, so its move ends the wait.
    bool wait_for_event (int ms);
    bool should_exit (kel_platform::Dialogs::Progress& progress);
    void forward_status (kel_platform::Dialogs::Progress& progress);
    void run_tries (kel_platform::Dialogs::Progress& progress);
    void run_blocks (kel_platform::Dialogs::Progress& progress);
    void run_download (kel_platform::Dialogs::Progress& progress);

    mutable std::mutex m_lock;             // guards m_link, m_status, m_status_shown, m_running, m_started
    std::condition_variable m_finished;
    Device_Bootloader* m_link = nullptr;   // the link's own tasks: asked for a try each round
    juce::String m_status;
    bool m_status_shown = true;
    bool m_running = false;
    bool m_started = false;
    std::atomic<bool> m_exit { false };
    std::atomic<bool> m_failed { false };
    std::atomic<bool> m_cancelled { false };
};

// Copies session and sample files to the device and downloads its sessions, through the
// device's bootloader: restarts the device into its bootloader, opens the bootloader's MIDI
// device on the bootloader port, sends a transfer file one message at a time waiting for each
// acknowledgement, or collects a session dump the user saves, and reopens the device's port.
//
// Threads: the operations, their completions and handleAsyncUpdate run on the message thread;
// the stages run on workers (BootloadTask); sl_handle_incoming_sysex runs on the MIDI input
// thread, under the hub's input lock. The dump, its counters, last_ack and the task that
// waits for the MIDI side are guarded by m_lock, which is never held while waiting. The link
// is made and destroyed on the message thread; its destructor stops and waits for its tasks.
class Device_Bootloader : public juce::AsyncUpdater, public Sysex_Processor::Listener
{
public:
    using Done = std::function<void (bool)>;

    explicit Device_Bootloader (MIDIProcessor* hub, Bootload_Limits limits = {});
    ~Device_Bootloader() override;

    // Puts the device into its bootloader and opens the bootloader port; done (true) once open.
    void connect_to_bootloader (Done done);
    // Reopens the device port after bootloader work; done (true) at once when nothing was closed.
    void reconnect_io (Done done);
    // Connects, then sends the file's messages one by one. Takes ownership of file. A file
    // without a complete message, or whose last message has no F7, is refused before the
    // device is touched.
    void send_file (juce::MemoryBlock* file, bool, Done done);
    // Connects, then downloads every session and offers to save them.
    void download (bool, Done done);

    void handleAsyncUpdate() override;

    void sl_set_preset_name (juce::String const&) override {}
    void sl_tuning_table_received (int) override {}
    bool sl_handle_incoming_sysex (int port, juce::uint8 const* data, int length, juce::WaitableEvent* event) override;

    // The blocks of a transfer file: each message from an F0 up to its F7; bytes outside
    // messages are skipped. Fails for a file with no complete message or an unterminated last one.
    static juce::Result split_blocks (juce::MemoryBlock const& file, std::vector<juce::MemoryBlock>& blocks);
    // A dump's messages, one after another, into the collecting buffer, as they arrive from
    // the bootloader. Used by sl_handle_incoming_sysex; public for the fuzz target.
    struct Dump
    {
        enum class Took { nothing, header, payload, end, overflow };

        // One message without its F0 and F7; d[4] is the command byte.
        Took take (juce::uint8 const* data, int length);
        void start (int max_bytes);
        void release();

        std::vector<juce::uint8> bytes;   // F0 header F7 F0 payload ... F7 (the last F7 once ended)
        int payloads = 0;
        bool collecting = false;          // a download is waiting for a dump
        bool header_seen = false;
        int max_bytes = 0;
    };

    // Read by tests and the settings page.
    int get_last_ack() const;
    juce::String get_status() const;
    bool is_attempted() const { return attempted; }
    std::vector<juce::uint8> get_dump() const;

    juce::String device_name { "Reruzov" };
    juce::String bootloader_name { "Reruzov Bootloader" };
    int device_port = 0;
    int bootloader_port = 1;

    static constexpr int session_payloads = 27456;

private:
    using Task_Ptr = std::shared_ptr<BootloadTask>;

    void launch (Task_Ptr const& task);
    Task_Ptr make_task (juce::String const& title, BootloadTask::Cmd cmd);
    void set_status (juce::String const& text);
    void reset_for_transfer();
    void open_bootloader_output (Done const& done);
    void close_device_port();
    void try_bootloader();
    void try_device();
    void send_blocks (std::shared_ptr<juce::MemoryBlock> file, std::vector<juce::MemoryBlock> blocks, Done done);
    void start_download (Done done);
    void save_dump (Done done);
    // A task has finished: it no longer takes replies, nor is it the one waiting for them.
    void task_ended (BootloadTask* task);
    void release_dump();
    void forget_reply_event (BootloadTask* task);
    void alert_connect_failed();
    kel_platform::Dialogs* dialogs() const;

    MIDIProcessor* const hub;
    Bootload_Limits const m_limits;
    bool attempted = false;                        // message thread only

    mutable std::mutex m_lock;                     // guards everything below
    int last_ack = -1;
    Dump m_dump;
    Task_Ptr task;                                 // connecting and reconnecting
    Task_Ptr download_task;
    Task_Ptr send_task;
    Task_Ptr m_waiting;                            // the task the MIDI side signals
    juce::String m_status;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Device_Bootloader)
    juce::WeakReference<Device_Bootloader> const m_self { this };
};

} // namespace kel_midi
