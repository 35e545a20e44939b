// The bootloader link against the emulated device's bootloader: connecting, sending a transfer
// file block by block, downloading and saving the sessions, reconnecting, and every fault the
// device can show.

#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_midi/Device_Bootloader.h"
#include "kel_midi/FixedMessages.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{
using kf_test::EmulatedDevice;
using kf_test::operator+;
using Mode = EmulatedDevice::Mode;
using Bytes = EmulatedDevice::Bytes;
using Kind = kel_platform::Dialogs::Kind;
using kel_midi::Device_Bootloader;

// Joins messages in list order with kf_test's operator+, giving the byte run that a transfer file
// or a saved dump should hold. An empty list gives empty bytes.
Bytes concat (std::vector<Bytes> const& messages)
{
    Bytes all;
    for (auto const& m : messages)
        all = all + m;
    return all;
}

// Copies the bytes into a new heap block and returns it raw, so ownership leaves with the return
// value. send() passes it straight to the link and keeps no pointer to it.
juce::MemoryBlock* file_of (Bytes const& bytes)
{
    return new juce::MemoryBlock (bytes.data(), bytes.size());
}

// Puts a Device_Bootloader on the hub of a started application. Operations run as threaded dialog
// tasks while the test thread pumps messages and moves the fake clock; complete() ties the two
// together.
class BootloaderTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // What the device received during the initial fetch is cleared, so got() begins with the
    // link's own traffic. The link comes last because it is built on the hub that the start brings
    // up.
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        m_dialogs->threaded_tasks = true;
        m_device->clear_received();
        make_link();
    }

    // The link goes first: deleting it stops an operation that is still running, so joining the
    // tasks afterwards does not have to wait for a reply limit to pass. The null check covers a
    // set-up that ended before the dialogs existed.
    ~BootloaderTest() override
    {
        m_link.reset();
        if (m_dialogs != nullptr)
            m_dialogs->join_tasks();
    }

    // Replaces the link. The explicit reset matters: assigning the new pointer alone would build
    // the second link while the first was still attached to the same hub.
    void make_link (kel_midi::Bootload_Limits limits = short_limits())
    {
        m_link.reset();
        // Whatever clock the caller's limits hold is replaced, so every link made here waits on
        // the fake clock.
        limits.clock = m_clock;
        m_link = std::make_unique<Device_Bootloader> (m_hub, limits);
    }

    // The link's waits pass on the application's fake clock, which the test moves on while
    // nothing is in flight.
    static kel_midi::Bootload_Limits short_limits()
    {
        // A reply limit of 400 ms is 16 times the 25 ms try. complete() hands the same try_ms to
        // pump_passing_time, so change the two together.
        kel_midi::Bootload_Limits limits;
        limits.try_ms = 25;
        limits.reply_ms = 400;
        return limits;
    }

    // Runs an operation to its completion; empty when it never completed.
    std::optional<bool> complete (std::function<void (Device_Bootloader::Done)> const& operation)
    {
        // Shared and captured by value, so a completion that arrives after this function has
        // returned still writes to live storage. The three outcomes stay apart: empty for no
        // completion, otherwise the link's own true or false.
        auto result = std::make_shared<std::optional<bool>>();
        operation ([result] (bool ok) { *result = ok; });
        pump_passing_time ([result] { return result->has_value(); }, short_limits().try_ms);
        // Tasks are joined before the last pump so that messages they leave behind are delivered
        // too. The result is read after both.
        m_dialogs->join_tasks();
        kf_test::pump_pending();
        return *result;
    }

    // The file is copied into its block inside the operation, which complete() calls at once, so
    // the reference to it need not outlive the call.
    std::optional<bool> send (Bytes const& file)
    {
        return complete ([this, &file] (auto done) { m_link->send_file (file_of (file), false, done); });
    }

    // Collects a dump and goes on to the save dialog; script its answer beforehand, or the dialog
    // counts as cancelled and the result is false.
    std::optional<bool> download()
    {
        return complete ([this] (auto done) { m_link->download (false, done); });
    }

    // What the device received, each message whole.
    std::vector<Bytes> got() const { return device_got(); }

    // Lists the recorded dialogs of one kind in the order they were shown. Tasks and save dialogs
    // give their title alone; other kinds give "title | text", the form that the alert constants
    // below are written in.
    std::vector<juce::String> titles (Kind kind) const
    {
        std::vector<juce::String> found;
        for (auto const& r : m_dialogs->records())
            if (r.kind == kind)
                found.push_back (r.title + (kind == Kind::task || kind == Kind::save_file ? "" : " | " + r.text));
        return found;
    }

    // Port 0 is the device's normal port. It counts as open when both directions are open, so a
    // half-open port gives false. The port must exist, as the pointer is not checked.
    bool device_port_open() const
    {
        auto* port = m_hub->get_port (0);
        return port->is_in_open() && port->is_out_open();
    }

    // Whole expected messages, ready to compare with got(). This one opens the traffic of each
    // operation that has to bring the bootloader up first.
    Bytes const enter { kel_midi::ENTER_BOOTLOAD };
    Bytes const dump_start { kel_midi::SESSION_DUMP_START };
    // Empty between the stop and the restart inside DeviceFaults, since a link must not outlive
    // the hub it was built on.
    std::unique_ptr<Device_Bootloader> m_link;
};

// Compared for equality with what titles() returns, so a change to the alert's wording or title
// has to be made here as well.
juce::String const connect_alert = "Cannot connect to bootloader | If problem persists try entering bootloader manually by "
                                   "powering on Reruzov whilst holding Scales, Note & Velocity";
juce::String const send_alert = "Send to Reruzov | Failed to upload file contents to Reruzov";
juce::String const fetch_alert = "Fetch from Reruzov | Failed to download from Reruzov";

//==============================================================================
TEST_F (BootloaderTest, SendsEachMessageOfTheFileAfterTheLastWasAcknowledgedThenReconnects)
{
    // Bytes before, between and after the messages are skipped. Block 21 is acknowledged with
    // the data bytes 0x50 0x02.
    auto const b0 = EmulatedDevice::transfer_block (20);
    // The extra bytes make this block's content differ from its neighbours', so a mixed-up order
    // would show in more than the block number.
    auto const b1 = EmulatedDevice::transfer_block (21, { 0x10, 0x11 });
    auto const b2 = EmulatedDevice::transfer_block (22);
    // Pins the emulator's own acknowledgement first, so that a wrong number from get_last_ack()
    // further down points at the link and not at the test device.
    ASSERT_EQ (EmulatedDevice::bootloader_ack (21)[7], 0x50);
    ASSERT_EQ (EmulatedDevice::bootloader_ack (21)[8], 0x02);

    // Five stray bytes surround the three blocks: 00 42 in front, 7f between the first two and 01
    // at the end. None of them may turn up in what the device got.
    EXPECT_EQ (send (Bytes { 0x00, 0x42 } + b0 + Bytes { 0x7f } + b1 + b2 + Bytes { 0x01 }), std::optional<bool> (true));
    EXPECT_EQ (got(), (std::vector<Bytes> { enter, b0, b1, b2 }));
    // The number carried by the last acknowledged block, not a count: three blocks were sent, and
    // the answer is 22.
    EXPECT_EQ (m_link->get_last_ack(), 22);
    EXPECT_EQ (m_link->get_status(), "Sending to Reruzov");
    EXPECT_TRUE (m_link->is_attempted());
    // The normal port stays closed after the transfer, and port 1 carries the bootloader. Nothing
    // reopens the first one until reconnect_io is called.
    EXPECT_FALSE (device_port_open());
    EXPECT_EQ (m_hub->get_port (1)->get_out_name(), "Reruzov Bootloader");
    EXPECT_EQ (titles (Kind::task), (std::vector<juce::String> { "Bootloader", "Sending To Reruzov" }));
    EXPECT_TRUE (titles (Kind::info).empty() && titles (Kind::warning).empty());

    // A second file goes straight to the open bootloader: no restart, no connection task.
    m_device->clear_received();
    // Both records are emptied, so the checks below see the second file alone.
    m_dialogs->clear();
    // Block 0 comes after an acknowledged 22, so a new file may start again at a lower number.
    EXPECT_EQ (send (EmulatedDevice::transfer_block (0)), std::optional<bool> (true));
    EXPECT_EQ (got(), (std::vector<Bytes> { EmulatedDevice::transfer_block (0) }));
    EXPECT_EQ (titles (Kind::task), (std::vector<juce::String> { "Sending To Reruzov" }));

    // Back in normal mode, the device port reopens on its old device.
    m_device->leave_bootloader();
    // The device has to be back in normal mode before this call, since the port is reopened on the
    // name it shows there.
    EXPECT_EQ (complete ([this] (auto done) { m_link->reconnect_io (done); }), std::optional<bool> (true));
    EXPECT_TRUE (device_port_open());
    EXPECT_EQ (m_hub->get_port (0)->get_in_name(), "Reruzov");
    EXPECT_EQ (m_link->get_status(), "Reconnecting To Reruzov");
    // Cleared by the reconnection, which puts the link back in the state where a further
    // reconnect_io would have nothing to do.
    EXPECT_FALSE (m_link->is_attempted());
}

// With no attempt behind it, reconnect_io has nothing to undo: it reports success, shows no dialog
// and leaves the open port alone.
TEST_F (BootloaderTest, ReconnectingWithoutAnAttemptSucceedsAtOnce)
{
    // Without threads and without pumping, the result has to be there when reconnect_io returns.
    // That is also why a plain local can be captured by reference here.
    m_dialogs->threaded_tasks = false;
    std::optional<bool> result;
    m_link->reconnect_io ([&result] (bool ok) { result = ok; });
    EXPECT_EQ (result, std::optional<bool> (true));
    EXPECT_TRUE (m_dialogs->records().empty());
    EXPECT_TRUE (device_port_open());
}

TEST_F (BootloaderTest, DownloadSavesTheDumpMessagesInOrderThroughATemporaryFile)
{
    auto const target = m_home.path().getChildFile ("saved.syx");
    // Old content is put in the target first, so the comparison below also proves that the save
    // replaces a file instead of adding to it.
    ASSERT_TRUE (target.replaceWithText ("the old sessions"));
    // Answers the save dialog, so it has to be queued before the download starts.
    m_dialogs->script (target);

    EXPECT_EQ (download(), std::optional<bool> (true));
    EXPECT_EQ (got(), (std::vector<Bytes> { enter, dump_start }));

    juce::MemoryBlock saved;
    ASSERT_TRUE (target.loadFileAsData (saved));
    auto const* begin = static_cast<juce::uint8 const*> (saved.getData());
    // The saved file holds complete messages, F0 and F7 included, although the link is given them
    // without those two bytes.
    EXPECT_EQ (Bytes (begin, begin + saved.getSize()), concat (EmulatedDevice::session_dump (250)));
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0);

    // The save dialog is the last record because it opens after the transfer tasks have finished.
    auto const& save = m_dialogs->records().back();
    EXPECT_EQ (save.kind, Kind::save_file);
    EXPECT_EQ (save.title, "Save Sessions");
    EXPECT_EQ (save.text, "*.syx");
    EXPECT_EQ (save.start.getFileName(), "reruzov sessions");
    EXPECT_EQ (titles (Kind::task), (std::vector<juce::String> { "Bootloader", "Downloading From Reruzov" }));
    EXPECT_TRUE (m_link->get_dump().empty()) << "the buffer is released once saved";
    EXPECT_EQ (m_layer->reply_event.load(), nullptr) << "the finished task's event is forgotten";
}

// No answer is scripted, so the save dialog is cancelled. That gives false without a warning: the
// download itself worked, and the user chose not to keep it.
TEST_F (BootloaderTest, CancellingTheSaveCompletesWithFalseAndReleasesTheDump)
{
    EXPECT_EQ (download(), std::optional<bool> (false));
    EXPECT_EQ (titles (Kind::save_file), (std::vector<juce::String> { "Save Sessions" }));
    EXPECT_TRUE (m_link->get_dump().empty());
    EXPECT_TRUE (titles (Kind::warning).empty());
}

// Each fault of the device, and what the link makes of it.
TEST_F (BootloaderTest, DeviceFaults)
{
    enum class Op { send, download };
    // One row is one fresh start of the device with a single fault, the operation run against it,
    // and the outcome expected from the link.
    struct Case
    {
        char const* name;
        Op op;
        std::function<void (EmulatedDevice&)> fault;
        bool ok;
        juce::String alert;          // empty: none
        size_t blocks_sent;          // sends: blocks the device received
    };

    // The block counts follow from waiting for each acknowledgement. With none, block 0 goes out
    // and block 1 does not: 1. With a repeated one, block 1's answer is no progress, so block 2 is
    // held back: 2. Too-short messages are ignored, so all 3 go.
    Case const cases[] = {
        { "bootloader never appears (send)", Op::send, [] (auto& d) { d.no_bootloader = true; }, false, connect_alert, 0 },
        { "bootloader never appears (download)", Op::download, [] (auto& d) { d.no_bootloader = true; }, false, connect_alert, 0 },
        { "no acknowledgement", Op::send, [] (auto& d) { d.no_ack = true; }, false, send_alert, 1 },
        { "repeated acknowledgement", Op::send, [] (auto& d) { d.repeat_ack = true; }, false, send_alert, 2 },
        { "too-short messages (send)", Op::send, [] (auto& d) { d.short_messages = true; }, true, {}, 3 },
        { "dump stops", Op::download, [] (auto& d) { d.dump_stops_after = 150; }, false, fetch_alert, 0 },
        { "oversized dump", Op::download, [] (auto& d) { d.oversized_dump = true; }, false, fetch_alert, 0 },
        { "too-short messages (download)", Op::download, [] (auto& d) { d.short_messages = true; }, true, {}, 0 },
    };

    auto const blocks = std::vector<Bytes> { EmulatedDevice::transfer_block (0), EmulatedDevice::transfer_block (1),
                                             EmulatedDevice::transfer_block (2) };
    auto const target = m_home.path().getChildFile ("sessions.syx");

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The link is dropped before stop() takes down the application it is attached to, and a
        // new one is made after the restart.
        m_link.reset();
        stop();
        start (Mode::reruzov, [&c] (EmulatedDevice& device) { c.fault (device); });
        m_dialogs->threaded_tasks = true;
        m_device->clear_received();
        make_link();
        // A file saved by an earlier row must not be able to pass for this row's download.
        target.deleteFile();

        // The answer is queued just for the rows that reach the save dialog, so a failing download
        // leaves no unused answer behind.
        if (c.ok && c.op == Op::download)
            m_dialogs->script (target);

        auto const result = c.op == Op::send ? send (concat (blocks)) : download();
        EXPECT_EQ (result, std::optional<bool> (c.ok));

        // Both alert kinds go into one list, so a failure that raised two alerts, or one of each
        // kind, would fail the comparison.
        std::vector<juce::String> alerts;
        for (auto kind : { Kind::info, Kind::warning })
            for (auto const& a : titles (kind))
                alerts.push_back (a);
        EXPECT_EQ (alerts, c.alert.isEmpty() ? std::vector<juce::String>() : std::vector<juce::String> { c.alert });

        // The request to enter the bootloader goes out in every row, even where the bootloader
        // never appears. It is checked and removed, which leaves the operation's own messages.
        auto sent = got();
        ASSERT_FALSE (sent.empty());
        EXPECT_EQ (sent.front(), enter);
        sent.erase (sent.begin());

        if (c.op == Op::send)
            EXPECT_EQ (sent, std::vector<Bytes> (blocks.begin(), blocks.begin() + (long) c.blocks_sent));
        else if (c.alert != connect_alert)
            EXPECT_EQ (sent, std::vector<Bytes> { dump_start });

        if (c.op == Op::download && c.ok)
        {
            juce::MemoryBlock saved;
            ASSERT_TRUE (target.loadFileAsData (saved));
            auto const* begin = static_cast<juce::uint8 const*> (saved.getData());
            EXPECT_EQ (Bytes (begin, begin + saved.getSize()), concat (EmulatedDevice::session_dump (250)));
        }

        EXPECT_TRUE (m_link->get_dump().empty()) << "the buffer is released";
        EXPECT_EQ (m_layer->reply_event.load(), nullptr);
        m_link.reset();
    }
}

// The file is checked as a whole before anything is sent. Even a good first block followed by a
// broken one sends nothing, keeps the device port open and does not count as an attempt.
TEST_F (BootloaderTest, BrokenTransferFilesAreRefusedBeforeTheDeviceIsTouched)
{
    struct Case { char const* name; Bytes file; juce::String reason; };
    auto const block = EmulatedDevice::transfer_block (0);
    // Dropping the last byte takes away the F7 that ends the block.
    auto unterminated = block;
    unterminated.pop_back();

    Case const cases[] = {
        { "empty", {}, "The file holds no complete system-exclusive message" },
        { "no F0", { 0x01, 0x02, 0xf7 }, "The file holds no complete system-exclusive message" },
        { "only an unterminated message", unterminated, "The file's last system-exclusive message has no end (F7)" },
        { "last message unterminated", block + unterminated, "The file's last system-exclusive message has no end (F7)" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        m_dialogs->clear();
        EXPECT_EQ (send (c.file), std::optional<bool> (false));
        EXPECT_EQ (titles (Kind::warning), std::vector<juce::String> { "Send to Reruzov | " + c.reason });
        EXPECT_TRUE (titles (Kind::task).empty());
        EXPECT_TRUE (got().empty());
        EXPECT_TRUE (device_port_open());
        EXPECT_FALSE (m_link->is_attempted());
    }
}

TEST_F (BootloaderTest, CancellingTheConnectionFails)
{
    m_dialogs->cancel_tasks = true;
    EXPECT_EQ (download(), std::optional<bool> (false));
    EXPECT_EQ (titles (Kind::info), std::vector<juce::String> { connect_alert });
    // The enter message has already gone out when the cancellation takes effect, but the dump
    // request has not.
    EXPECT_EQ (got(), std::vector<Bytes> { enter });
}

TEST_F (BootloaderTest, DeletingTheLinkStopsARunningDownloadAndForgetsItsEvent)
{
    // With a reply limit of 60000 ms the download cannot end by itself while the test looks on, so
    // what stops it is the deletion.
    kel_midi::Bootload_Limits slow;
    slow.try_ms = 25;
    slow.reply_ms = 60000;
    make_link (slow);
    m_device->dump_stops_after = 10;

    // Shared with the callback, so a late call would still write to a live flag and be caught by
    // the last check.
    auto called = std::make_shared<bool> (false);
    m_link->download (false, [called] (bool) { *called = true; });
    // Waits until more than 810 bytes are buffered. The link is then deleted in the middle of a
    // collection, not before it has begun.
    ASSERT_TRUE (pump_passing_time ([this] { return m_link->get_dump().size() > 10 * 81; }, slow.try_ms));
    ASSERT_NE (m_layer->reply_event.load(), nullptr);

    // Real time, not the fake clock: it shows that the destructor does not sit out the 60-second
    // limit.
    auto const before = juce::Time::getMillisecondCounter();
    m_link.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 5000u);
    EXPECT_EQ (m_layer->reply_event.load(), nullptr);

    m_dialogs->join_tasks();
    kf_test::pump_pending();
    EXPECT_FALSE (*called);
}

//==============================================================================
// The dump reader and the acknowledgements, message by message.

TEST (BootloaderDump, TakesOnlyWhatBelongsToADumpWithinItsLimit)
{
    using Took = Device_Bootloader::Dump::Took;
    // A dump of no payloads is just a header and an end, and one payload sits between them at
    // index 1. That gives one sample of each message.
    auto const header = EmulatedDevice::session_dump (0).front();
    auto const payload = EmulatedDevice::session_dump (1)[1];
    auto const end = EmulatedDevice::session_dump (0).back();

    // Without its F0 and F7, as the link is given it.
    auto const inner = [] (Bytes const& m) { return Bytes (m.begin() + 1, m.end() - 1); };
    auto const take = [&inner] (Device_Bootloader::Dump& dump, Bytes const& m)
    {
        auto const d = inner (m);
        return dump.take (d.data(), (int) d.size());
    };

    Device_Bootloader::Dump dump;
    EXPECT_EQ (take (dump, header), Took::nothing) << "not collecting";

    dump.start (10000);
    EXPECT_EQ (take (dump, payload), Took::nothing) << "a payload before a header";
    EXPECT_EQ (take (dump, end), Took::nothing) << "an end before a header";
    EXPECT_TRUE (dump.bytes.empty());
    // Four bytes, already without F0 and F7, so they go to take() directly and not through the
    // helper, which would cut off two more.
    Bytes const short_one { 0x00, 0x20, 0x29, 0x00 };
    EXPECT_EQ (dump.take (short_one.data(), (int) short_one.size()), Took::nothing);

    EXPECT_EQ (take (dump, header), Took::header);
    EXPECT_EQ (take (dump, payload), Took::payload);
    EXPECT_EQ (take (dump, end), Took::end);
    EXPECT_EQ (dump.bytes, header + payload + end);
    EXPECT_EQ (dump.payloads, 1);
    EXPECT_FALSE (dump.collecting);

    // A limit that the second payload passes by one byte (the buffer holds the last message
    // without its F7 until the next one comes).
    dump.start ((int) (header.size() + payload.size() + payload.size() - 2));
    EXPECT_EQ (take (dump, header), Took::header);
    EXPECT_EQ (take (dump, payload), Took::payload);
    EXPECT_EQ (take (dump, payload), Took::overflow);
    EXPECT_TRUE (dump.bytes.empty());
    EXPECT_EQ (take (dump, payload), Took::nothing) << "a failed dump takes nothing more";
}

TEST_F (BootloaderTest, AcknowledgementsTooShortToHoldABlockNumberAreIgnored)
{
    for (int length = 0; length <= 8; ++length)
    {
        SCOPED_TRACE (length);
        // Exactly length bytes: anything read past them is a fault the sanitizer sees.
        auto const ack = EmulatedDevice::bootloader_ack (21);
        // Leaving out the F0 moves the number's bytes from 7 and 8 to 6 and 7. Seven bytes
        // therefore hold just the first of them, and eight is the shortest length that gives 21.
        std::vector<juce::uint8> d (ack.begin() + 1, ack.begin() + 1 + length);
        m_link->sl_handle_incoming_sysex (1, d.data(), length, nullptr);
        EXPECT_EQ (m_link->get_last_ack(), length < 8 ? -1 : 21);
    }
}

TEST_F (BootloaderTest, TheDesktopControllerBuildsNoLink)
{
    // The flags are static application state, so the test skips where they select another layout.
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "the desktop layout only";

    auto* app = dynamic_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    ASSERT_NE (app, nullptr);
    EXPECT_EQ (app->get_bootloader(), nullptr);
    EXPECT_EQ (m_hub->bootloader.load(), nullptr);
}

} // namespace
