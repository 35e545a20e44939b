/*
 * Moves system-exclusive blocks to a device through its bootloader port, and fetches a session
 * dump back from it into a file. A transfer first opens the bootloader's ports, restarting the
 * device if they are absent, and then runs a BootloadTask behind a progress window. The task's
 * run() only waits, counts and sends; port opening is handed back to the message thread through
 * handleAsyncUpdate(), and replies arrive on the MIDI input thread in sl_handle_incoming_sysex().
 * Those threads meet in the task's event and flags and in the link's m_lock, which guards the
 * current tasks, the dump and the last acknowledgement. Results travel back through on_complete to
 * the caller's done callback.
 */
#include "kel_midi/Device_Bootloader.h"

#include "kel_app/SafeFile.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/FileIO.h"

namespace kel_midi
{

namespace
{
    constexpr juce::uint8 dump_header = 0x77;
    constexpr juce::uint8 dump_payload = 0x79;
    constexpr juce::uint8 dump_end = 0x7a;

    // A bootloader message must hold its command byte (d[4]); an acknowledgement its block
    // number too (d[6], d[7]).
    constexpr int min_command_length = 5;
    constexpr int min_ack_length = 8;

    // How often a wait on a given clock looks at it.
    constexpr int clock_look_ms = 2;

    // These commands are kept apart from acknowledgements: the listener hands them to the dump and
    // does not read a block number from them.
    bool is_dump_command (juce::uint8 command)
    {
        return command == dump_header || command == dump_payload || command == dump_end;
    }
}

//==============================================================================
// BootloadTask

BootloadTask::BootloadTask (juce::String title_text, Cmd command, Bootload_Limits const& task_limits)
    : title (std::move (title_text)), cmd (command), limits (task_limits), event (false)
{
}

void BootloadTask::set_link (Device_Bootloader* owner)
{
    std::lock_guard<std::mutex> const lock (m_lock);
    m_link = owner;
}

// Only stores the text. The thread inside run() passes it to the window on its next should_exit(),
// so a text replaced before then is not shown.
void BootloadTask::set_status (juce::String const& text)
{
    std::lock_guard<std::mutex> const lock (m_lock);
    m_status = text;
    m_status_shown = false;
}

juce::String BootloadTask::get_status() const
{
    std::lock_guard<std::mutex> const lock (m_lock);
    return m_status;
}

// Ends the task without marking it failed, which is also how a download finishes normally.
// Clearing the link under the lock means that once this returns, run_tries() can no longer trigger
// an update on the owner. The signal cuts short a wait in progress.
void BootloadTask::request_exit()
{
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_link = nullptr;
    }
    m_exit = true;
    event.signal();
}

void BootloadTask::fail()
{
    // Set before the exit flag, so a run() that leaves its loop because of m_exit already finds
    // the failure when it works out its result.
    m_failed = true;
    m_exit = true;
    event.signal();
}

// A task that has not started counts as finished and returns at once. That is enough after
// request_exit(), because a later run() finds m_exit set before its first pass and does no work.
void BootloadTask::wait_until_finished()
{
    std::unique_lock<std::mutex> lock (m_lock);
    m_finished.wait (lock, [this] { return ! m_running; });
}

// Returns true when the event was signalled and false when the time ran out. With a given clock
// the deadline is measured on that clock, while the event is waited on in short real slices, so a
// clock that jumps ahead is noticed within about one slice.
bool BootloadTask::wait_for_event (int ms)
{
    if (limits.clock == nullptr)
        return event.wait (ms);

    auto const end = limits.clock->now_ms() + ms;

    for (;;)
    {
        // A signal that came before the time ran out wins, even once it has.
        auto const left = end - limits.clock->now_ms();

        // Once the time is up this becomes a wait of 0, a last look at the event before giving up.
        if (event.wait (left > 0 ? clock_look_ms : 0))
            return true;

        if (left <= 0)
            return false;
    }
}

// Does more than ask: each call also pushes a pending status text to the window and latches a
// cancel, so the loops in run() depend on calling it on each pass.
bool BootloadTask::should_exit (kel_platform::Dialogs::Progress& progress)
{
    forward_status (progress);

    if (progress.should_cancel())
        m_cancelled = true;

    return m_exit || m_cancelled;
}

// The text is copied under the lock and shown after it is released, so set_status() on another
// thread is not held up by the window.
void BootloadTask::forward_status (kel_platform::Dialogs::Progress& progress)
{
    juce::String text;
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        if (m_status_shown)
            return;
        m_status_shown = true;
        text = m_status;
    }
    progress.set_status (text);
}

// Runs on the thread the dialogs give it, and only once per task: a second call returns false
// without touching the state.
bool BootloadTask::run (kel_platform::Dialogs::Progress& progress)
{
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        if (m_started)
            return false;
        m_started = m_running = true;
    }

    // Transfers start out as successes and are spoiled by a wait that times out. Connecting and
    // reconnecting start as failures, and only try_bootloader() or try_device() turns them into
    // successes.
    ok = cmd == Cmd::send_blocks || cmd == Cmd::download;
    done = false;

    if (cmd == Cmd::connect || cmd == Cmd::reconnect)
        run_tries (progress);
    else if (cmd == Cmd::send_blocks)
        run_blocks (progress);
    else if (cmd == Cmd::download)
        run_download (progress);

    // m_exit is left out on purpose of the sum: a download that got its end message stops through
    // request_exit() and still counts as good.
    auto const result = ok && ! m_failed && ! m_cancelled;

    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_running = false;
    }
    m_finished.notify_all();
    return result;
}

// Each pass asks the message thread for one attempt and waits up to try_ms for it to report. With
// 10 tries the fourth pass shows 0.3. Running out of tries leaves ok false.
void BootloadTask::run_tries (kel_platform::Dialogs::Progress& progress)
{
    for (int i = 0; i < limits.tries && ! should_exit (progress); ++i)
    {
        progress.set_progress ((double) i / limits.tries);
        {
            std::lock_guard<std::mutex> const lock (m_lock);
            if (m_link == nullptr)
                return;
            // Called with the lock held so that request_exit(), and with it the owner's
            // destructor, cannot get past clearing m_link while the owner is still in use here.
            m_link->triggerAsyncUpdate();
        }

        wait_for_event (limits.try_ms);

        if (done)
            return;
    }
}

// Sends one block at a time and goes on only when the event is signalled within reply_ms; the
// first timeout ends the transfer. Four blocks show 0, 0.25, 0.5 and 0.75.
void BootloadTask::run_blocks (kel_platform::Dialogs::Progress& progress)
{
    for (size_t i = 0; i < blocks.size() && ok && ! should_exit (progress); ++i)
    {
        progress.set_progress ((double) i / (double) blocks.size());
        sysex->send_bootload_msg (juce::MemoryBlock (blocks[i]), &event);
        ok = wait_for_event (limits.reply_ms);
    }
}

// Sends nothing; it watches the count that the MIDI input thread keeps. Each signal starts a fresh
// reply_ms wait, so a long dump may take many times that as long as signals keep coming.
void BootloadTask::run_download (kel_platform::Dialogs::Progress& progress)
{
    while (ok && ! should_exit (progress))
    {
        progress.set_progress ((double) received / juce::jmax (1, expected.load()));
        ok = wait_for_event (limits.reply_ms);
    }
}

// Works the result out again from the flags and adds the window's own verdict, so a cancel or
// failure wins even if the window reports completion.
void BootloadTask::thread_complete (bool completed)
{
    if (on_complete)
        on_complete (ok && completed && ! m_failed && ! m_cancelled, cmd);
}

//==============================================================================
// The dump

void Device_Bootloader::Dump::start (int limit)
{
    bytes.clear();
    // Reserves at most 65536 bytes up front, however large the limit; the vector grows beyond that
    // when needed.
    bytes.reserve ((size_t) juce::jmin (limit, 1 << 16));
    payloads = 0;
    header_seen = false;
    collecting = true;
    max_bytes = limit;
}

void Device_Bootloader::Dump::release()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<juce::uint8>().swap (bytes);
    payloads = 0;
    header_seen = false;
    collecting = false;
}

// Adds one message to the dump and tells what it was. Messages come without their F0 and F7, so
// these are put back here: F0 before the header, F7 F0 between messages and F7 after the end. A
// header of 10 bytes, a payload of 20 and an end of 5 give 11, then 33, then 41 bytes in total.
Device_Bootloader::Dump::Took Device_Bootloader::Dump::take (juce::uint8 const* data, int length)
{
    if (! collecting || data == nullptr || length < min_command_length)
        return Took::nothing;

    auto const command = data[4];

    if (command == dump_header)
    {
        // A header starts the dump over: whatever an earlier header had gathered is dropped.
        bytes.assign (1, 0xf0);
    }
    else if ((command == dump_payload || command == dump_end) && header_seen)
    {
        bytes.push_back (0xf7);
        bytes.push_back (0xf0);
    }
    else
    {
        // Payloads and ends before a header, and anything else, are not part of a dump.
        return Took::nothing;
    }

    // The end message also needs room for its closing F7. In the example above a limit of 41 just
    // fits and one of 40 overflows.
    auto const added = (size_t) length + (command == dump_end ? 1u : 0u);

    if (bytes.size() + added > (size_t) max_bytes)
    {
        // Also stops collecting, so the rest of an oversized dump is reported as nothing until
        // start() is called again.
        release();
        return Took::overflow;
    }

    bytes.insert (bytes.end(), data, data + length);

    if (command == dump_header)
    {
        header_seen = true;
        payloads = 0;
        return Took::header;
    }

    if (command == dump_payload)
    {
        ++payloads;
        return Took::payload;
    }

    bytes.push_back (0xf7);
    collecting = false;
    return Took::end;
}

//==============================================================================
// Device_Bootloader

Device_Bootloader::Device_Bootloader (MIDIProcessor* midi_hub, Bootload_Limits limits)
    : hub (midi_hub), m_limits (limits)
{
    if (auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr)
    {
        sysex->remove_listener (this);
        sysex->add_listener (this);
    }
}

// The steps depend on their order: stop incoming messages, tell the tasks to exit, wait for them,
// and drop a pending update last, when no task can trigger another.
Device_Bootloader::~Device_Bootloader()
{
    // Once removed, the MIDI input thread is no longer inside this link (the listener list
    // holds its lock while it calls).
    auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr;

    if (sysex != nullptr)
        sysex->remove_listener (this);

    // Copies of the pointers keep the tasks alive here and let the waiting happen without m_lock
    // held.
    std::vector<Task_Ptr> tasks;
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        tasks = { task, download_task, send_task };
        m_waiting = nullptr;
    }

    // Every task is told to exit before the first wait, so they wind down together rather than one
    // after another.
    for (auto& t : tasks)
    {
        if (t == nullptr)
            continue;

        t->request_exit();
        forget_reply_event (t.get());
    }

    for (auto& t : tasks)
        if (t != nullptr)
            t->wait_until_finished();

    cancelPendingUpdate();
}

kel_platform::Dialogs* Device_Bootloader::dialogs() const
{
    auto* platform = hub != nullptr ? hub->get_platform() : nullptr;
    return platform != nullptr ? platform->dialogs.get() : nullptr;
}

int Device_Bootloader::get_last_ack() const
{
    std::lock_guard<std::mutex> const lock (m_lock);
    return last_ack;
}

juce::String Device_Bootloader::get_status() const
{
    std::lock_guard<std::mutex> const lock (m_lock);
    return m_status;
}

std::vector<juce::uint8> Device_Bootloader::get_dump() const
{
    std::lock_guard<std::mutex> const lock (m_lock);
    return m_dump.bytes;
}

// Keeps the text for get_status() and passes it to the task in `task`, which is the connecting or
// reconnecting one. The task is called after m_lock is released.
void Device_Bootloader::set_status (juce::String const& text)
{
    Task_Ptr current;
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_status = text;
        current = task;
    }

    if (current != nullptr)
        current->set_status (text);
}

Device_Bootloader::Task_Ptr Device_Bootloader::make_task (juce::String const& title, BootloadTask::Cmd cmd)
{
    return std::make_shared<BootloadTask> (title, cmd, m_limits);
}

// Both closures hold the task, so it outlives its replacement in the link and even the link
// itself. Set on_complete before calling: without dialogs the task completes as failed right here,
// before launch() returns.
void Device_Bootloader::launch (Task_Ptr const& t)
{
    auto* windows = dialogs();

    if (windows == nullptr)
    {
        t->thread_complete (false);
        return;
    }

    windows->run_task (t->title, [t] (kel_platform::Dialogs::Progress& progress) { return t->run (progress); },
                       [t] (bool completed) { t->thread_complete (completed); });
}

// Clears the shared pointer only if it still points at this task's event, so ending an old task
// cannot unhook the event of a newer download.
void Device_Bootloader::forget_reply_event (BootloadTask* t)
{
    auto* sysex = hub != nullptr ? hub->get_sysex_processor() : nullptr;
    auto* ours = &t->event;

    if (sysex != nullptr)
        sysex->reply_event.compare_exchange_strong (ours, nullptr);
}

void Device_Bootloader::reset_for_transfer()
{
    device_name = "Reruzov";
    bootloader_name = "Reruzov Bootloader";
    device_port = 0;
    bootloader_port = 1;

    std::lock_guard<std::mutex> const lock (m_lock);
    // -1 stands for no acknowledgement yet. Without this reset, a first reply with the same number
    // as the last one of the previous transfer would be ignored as a repeat.
    last_ack = -1;
}

void Device_Bootloader::close_device_port()
{
    hub->close_in (device_port, false);
    hub->close_out (device_port, false);
}

// Expects the bootloader input to be open already. If the output does not open, the input is
// closed again so that the port is not left half open.
void Device_Bootloader::open_bootloader_output (Done const& done)
{
    if (hub->open_out (bootloader_port, bootloader_name, false))
    {
        set_status ("Sending to " + device_name);
        close_device_port();
        done (true);
        return;
    }

    hub->close_in (bootloader_port, true);
    done (false);
}

//==============================================================================
// Connecting

void Device_Bootloader::connect_to_bootloader (Done done)
{
    auto* boot = hub != nullptr ? hub->get_port (bootloader_port) : nullptr;
    auto* device = hub != nullptr ? hub->get_port (device_port) : nullptr;

    if (boot == nullptr || device == nullptr)
    {
        done (false);
        return;
    }

    // Already in the bootloader.
    if (boot->is_out_open() && boot->get_out_name() == bootloader_name)
    {
        close_device_port();
        done (true);
        return;
    }

    // Remembered for reconnect_io(), which has nothing to do unless a connection was tried. The
    // early returns above leave it as it was.
    attempted = true;
    hub->rescan_devices (bootloader_port, {});

    if (hub->open_in (bootloader_port, bootloader_name, false))
    {
        open_bootloader_output (done);
        return;
    }

    // The device restarts into its bootloader first.
    if (! device->is_in_open() && hub->open_in (device_port, device_name, false)
        && ! hub->open_out (device_port, device_name, false))
    {
        done (false);
        return;
    }

    hub->output_sysex_msg (device_port, ENTER_BOOTLOAD.data(), (int) ENTER_BOOTLOAD.size(), 0);
    close_device_port();

    auto connecting = make_task ("Bootloader", BootloadTask::Cmd::connect);
    // The task needs the link to trigger updates, and the link needs the task in `task` to know
    // what an update is for. Both must be in place before launch(), and the status comes after
    // them so that it reaches this task.
    connecting->set_link (this);
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        task = connecting;
    }
    set_status ("Connecting To Bootloader");

    connecting->on_complete = [self = m_self, done] (bool ok, BootloadTask::Cmd)
    {
        // The link may be gone by the time the window closes, so it is looked up again; done is
        // not called in that case.
        auto* link = self.get();

        if (link == nullptr)
            return;

        if (ok)
            link->open_bootloader_output (done);
        else
            done (false);
    };

    launch (connecting);
}

// Calls done (true) at once when no connection was tried since the last call. Otherwise the flag
// is cleared first, so a second call does not start a second reconnection.
void Device_Bootloader::reconnect_io (Done done)
{
    if (! attempted)
    {
        done (true);
        return;
    }

    attempted = false;

    auto reconnecting = make_task ("Bootloader", BootloadTask::Cmd::reconnect);
    reconnecting->set_link (this);
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        task = reconnecting;
    }
    set_status ("Reconnecting To " + device_name);
    reconnecting->on_complete = [done] (bool ok, BootloadTask::Cmd) { done (ok); };
    launch (reconnecting);
}

// Runs on the message thread, once per trigger from run_tries(), though triggers that pile up are
// merged into one call.
void Device_Bootloader::handleAsyncUpdate()
{
    Task_Ptr current;
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        current = task;
    }

    // An update may still be pending when an attempt has already succeeded; the ports must not be
    // opened again then.
    if (current == nullptr || current->done)
        return;

    if (current->cmd == BootloadTask::Cmd::connect)
        try_bootloader();
    else if (current->cmd == BootloadTask::Cmd::reconnect)
        try_device();
}

void Device_Bootloader::try_bootloader()
{
    hub->rescan_devices (bootloader_port, {});

    // Failure is not reported: the task waits out try_ms and triggers the next attempt itself.
    if (! hub->open_in (bootloader_port, bootloader_name, false))
        return;

    std::lock_guard<std::mutex> const lock (m_lock);
    // The order matters: the waiting thread leaves its loop on done and then reads ok, so ok has
    // to be set first and the signal sent last.
    task->ok = true;
    task->done = true;
    task->event.signal();
}

// Reopens the device under the names its port keeps as open_in_name and open_out_name. Both
// directions must open; if only the input does, it is closed again before the next attempt.
void Device_Bootloader::try_device()
{
    auto* device = hub->get_port (device_port);
    hub->rescan_devices (device_port, {});

    if (device == nullptr || ! hub->open_in (device_port, device->open_in_name, false))
        return;

    if (! hub->open_out (device_port, device->open_out_name, false))
    {
        hub->close_in (device_port, false);
        return;
    }

    std::lock_guard<std::mutex> const lock (m_lock);
    task->ok = true;
    task->done = true;
    task->event.signal();
}

void Device_Bootloader::alert_connect_failed()
{
    if (auto* windows = dialogs())
        windows->show_info ("Cannot connect to bootloader",
                            "If problem persists try entering bootloader manually by powering on " + device_name
                                + " whilst holding Scales, Note & Velocity");
}

//==============================================================================
// Sending a file

juce::Result Device_Bootloader::split_blocks (juce::MemoryBlock const& file, std::vector<juce::MemoryBlock>& blocks)
{
    blocks.clear();
    auto const* bytes = static_cast<juce::uint8 const*> (file.getData());
    auto const size = file.getSize();

    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != 0xf0)
            continue;

        auto end = i + 1;
        while (end < size && bytes[end] != 0xf7)
            ++end;

        if (end == size)
            return juce::Result::fail ("The file's last system-exclusive message has no end (F7)");

        blocks.emplace_back (bytes + i, end + 1 - i);
        // Leaves i on the F7, so the loop's own step moves on to the byte after the message.
        i = end;
    }

    if (blocks.empty())
        return juce::Result::fail ("The file holds no complete system-exclusive message");

    return juce::Result::ok();
}

// Takes ownership of file_block, which may be null. The file is split before a port is touched, so
// an unusable one is refused without restarting the device.
void Device_Bootloader::send_file (juce::MemoryBlock* file_block, bool, Done done)
{
    std::shared_ptr<juce::MemoryBlock> file (file_block);
    reset_for_transfer();

    std::vector<juce::MemoryBlock> blocks;
    auto const split = file != nullptr ? split_blocks (*file, blocks) : juce::Result::fail ("No file");

    if (split.failed())
    {
        if (auto* windows = dialogs())
            windows->show_warning ("Send to " + device_name, split.getErrorMessage());
        done (false);
        return;
    }

    connect_to_bootloader ([self = m_self, file, blocks = std::move (blocks), done] (bool connected) mutable
    {
        auto* link = self.get();

        if (link == nullptr)
            return;

        if (! connected)
        {
            link->alert_connect_failed();
            file.reset();
            done (false);
            return;
        }

        link->send_blocks (std::move (file), std::move (blocks), std::move (done));
    });
}

void Device_Bootloader::send_blocks (std::shared_ptr<juce::MemoryBlock> file, std::vector<juce::MemoryBlock> blocks,
                                     Done done)
{
    auto sending = make_task ("Sending To Reruzov", BootloadTask::Cmd::send_blocks);
    sending->sysex = hub->get_sysex_processor();
    sending->blocks = std::move (blocks);

    // Checked before the task is registered, so a failure here leaves no task waiting for replies.
    if (sending->sysex == nullptr)
    {
        done (false);
        return;
    }

    {
        std::lock_guard<std::mutex> const lock (m_lock);
        send_task = sending;
        // Must be set before launch(), or the acknowledgement of the first block could arrive with
        // nobody to signal.
        m_waiting = sending;
    }

    // The raw pointer avoids a cycle: this closure belongs to the task, and a shared pointer to it
    // would keep the task alive for good. It stays valid because launch() holds the task while
    // this runs.
    sending->on_complete = [self = m_self, raw = sending.get(), file, done] (bool ok, BootloadTask::Cmd) mutable
    {
        auto* link = self.get();

        if (link == nullptr)
            return;

        link->task_ended (raw);

        if (! ok)
            if (auto* windows = link->dialogs())
                windows->show_warning ("Send to " + link->device_name, "Failed to upload file contents to " + link->device_name);

        file.reset();
        done (ok);
    };

    launch (sending);
}

//==============================================================================
// Downloading the sessions

void Device_Bootloader::download (bool, Done done)
{
    reset_for_transfer();

    connect_to_bootloader ([self = m_self, done] (bool connected)
    {
        auto* link = self.get();

        if (link == nullptr)
            return;

        if (! connected)
        {
            link->alert_connect_failed();
            done (false);
            return;
        }

        link->start_download (done);
    });
}

void Device_Bootloader::start_download (Done done)
{
    auto* sysex = hub->get_sysex_processor();

    if (sysex == nullptr)
    {
        done (false);
        return;
    }

    auto downloading = make_task ("Downloading From Reruzov", BootloadTask::Cmd::download);
    downloading->sysex = sysex;
    downloading->expected = session_payloads;
    // Marks that no header has come yet; the listener sets 0 on the header and counts from there.
    downloading->received = -1;

    Task_Ptr previous;
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        previous = download_task;
        // The task and the dump are made ready before the request goes out below, so an early
        // reply is not lost.
        download_task = downloading;
        m_waiting = downloading;
        m_dump.start (m_limits.max_dump_bytes);
    }

    // A previous download still running (it cannot be, with its window in front) is stopped
    // before its event is forgotten.
    if (previous != nullptr)
    {
        previous->request_exit();
        forget_reply_event (previous.get());
    }

    // Comes after the previous task's event has been forgotten, and before the request is sent.
    sysex->reply_event = &downloading->event;
    hub->output_sysex_msg (bootloader_port, SESSION_DUMP_START.data(), (int) SESSION_DUMP_START.size(), 0);

    // Replies may already be arriving, which is fine: the listener does not use on_complete, and
    // the flags and event it sets are kept. A dump that ends before launch() makes run() leave at
    // once with success.
    downloading->on_complete = [self = m_self, raw = downloading.get(), done] (bool ok, BootloadTask::Cmd)
    {
        auto* link = self.get();

        if (link == nullptr)
            return;

        link->task_ended (raw);

        if (! ok)
        {
            if (auto* windows = link->dialogs())
                windows->show_warning ("Fetch from " + link->device_name, "Failed to download from " + link->device_name);
            link->release_dump();
            done (false);
            return;
        }

        link->save_dump (done);
    };

    launch (downloading);
}

// Clears m_waiting only if it still names this task, so a newer transfer keeps getting its
// signals.
void Device_Bootloader::task_ended (BootloadTask* ended)
{
    forget_reply_event (ended);
    std::lock_guard<std::mutex> const lock (m_lock);

    if (m_waiting.get() == ended)
        m_waiting = nullptr;
}

void Device_Bootloader::release_dump()
{
    std::lock_guard<std::mutex> const lock (m_lock);
    m_dump.release();
}

// Reached with a complete dump in memory. Each way out frees it, whether there are no dialogs, no
// file was chosen, or it was written.
void Device_Bootloader::save_dump (Done done)
{
    auto* windows = dialogs();

    if (windows == nullptr)
    {
        release_dump();
        done (false);
        return;
    }

    auto const start = FileIO::get_last_save_folder().getChildFile (device_name.toLowerCase() + " sessions");

    windows->choose_file_to_save ("Save Sessions", start, "*.syx", [self = m_self, done] (juce::File const& file)
    {
        auto* link = self.get();

        if (link == nullptr)
            return;

        if (file == juce::File())
        {
            link->release_dump();
            done (false);
            return;
        }

        std::vector<juce::uint8> bytes;
        {
            std::lock_guard<std::mutex> const lock (link->m_lock);
            // Takes the bytes out under the lock and writes them after it, so the MIDI input
            // thread does not wait for the disk.
            bytes.swap (link->m_dump.bytes);
            link->m_dump.release();
        }

        auto const written = kel_app::write_file_atomically (file, bytes.data(), bytes.size());

        if (written.failed())
            if (auto* w = link->dialogs())
                w->show_warning ("Save Sessions", "Cannot write " + file.getFullPathName() + ": " + written.getErrorMessage());

        done (written.wasOk());
    });
}

//==============================================================================
// The MIDI input thread

bool Device_Bootloader::sl_handle_incoming_sysex (int, juce::uint8 const* data, int length, juce::WaitableEvent*)
{
    if (data == nullptr || length < min_command_length)
        return false;

    std::lock_guard<std::mutex> const lock (m_lock);
    auto const command = data[4];

    if (is_dump_command (command))
    {
        auto const took = m_dump.take (data, length);
        // Null unless the newest download is the task being waited for. The dump still collects
        // without it, but there is nobody to notify.
        auto* waiting = download_task != nullptr && m_waiting == download_task ? download_task.get() : nullptr;

        if (waiting == nullptr)
            return took == Dump::Took::end;

        switch (took)
        {
            case Dump::Took::header:
                waiting->received = 0;
                break;

            case Dump::Took::payload:
                // Wakes the task once per hundred payloads rather than for each. With 250 payloads
                // it is signalled at 100 and 200, and the end message then sets the count to 250.
                if (m_dump.payloads % 100 == 0)
                {
                    waiting->received = m_dump.payloads;
                    waiting->event.signal();
                }
                break;

            case Dump::Took::end:
                waiting->received = m_dump.payloads;
                // Takes the task's lock while m_lock is held. Keep that order: code that took
                // m_lock while holding a task's lock could deadlock with this.
                waiting->request_exit();
                return true;

            case Dump::Took::overflow:
                waiting->fail();
                break;

            case Dump::Took::nothing:
                break;
        }

        return false;
    }

    // Anything else is a block's acknowledgement.
    if (length < min_ack_length)
        return false;

    // The upper bits come from d[7] and the lowest three from the top of d[6]: with d[7] = 2 and
    // d[6] = 0x30 the block is 2 * 8 + 3 = 19. The low four bits of d[6] are ignored.
    auto const block = data[7] * 8 + data[6] / 16;

    // A repeated acknowledgement must not release the wait for the following block: 19, 19, 20
    // signals twice, not three times.
    if (last_ack != -1 && last_ack == block)
        return false;

    last_ack = block;

    if (m_waiting != nullptr)
        m_waiting->event.signal();

    return false;
}

} // namespace kel_midi
