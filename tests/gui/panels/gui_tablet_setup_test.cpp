// The touch settings pages and the bootloader transfers they start, against the emulated device.
// Only the tablet and phone layouts have a touch page and a bootloader link, so every test here
// runs in the tablet process (KF_TEST_FORM_FACTOR=tablet) and skips elsewhere.

#include "kel_app/AppState.h"
#include "kel_app/App_Base.h"
#include "kel_kfmod_reruzov/Bootloader_Transfers.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/Reruzov_TabletSetup.h"
#include "kel_midi/Device_Bootloader.h"
#include "kel_midi/FixedMessages.h"
#include "platform/Paths.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/ReruzovWindow.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{
using kf_test::EmulatedDevice;
using kf_test::operator+;
using Bytes = EmulatedDevice::Bytes;
using Kind = kel_platform::Dialogs::Kind;
using kel_kf::Reruzov::Bootloader_Transfers;
using kel_kf::Reruzov::Reruzov_TabletSetup;

bool is_tablet() { return kel_app::AppState::m_tablet; }

// Copies a header constant into the device's Bytes type, so that it can be joined to blocks with
// the test support's operator+ and compared with what the device received.
Bytes bytes_of (std::vector<juce::uint8> const& v) { return Bytes (v.begin(), v.end()); }

// Any earlier file of that name is removed first, so a test case never reads bytes left by
// another. The write is checked with EXPECT, which records a failure but still returns the file.
juce::File write_file (juce::File const& file, Bytes const& bytes)
{
    file.deleteFile();
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

// What the user saw, as "title | text", in order.
std::vector<juce::String> alerts_of (kf_test::FakeDialogs const& dialogs)
{
    // Choosers and tasks are recorded by the fake as well, but only infos, warnings and questions
    // are collected here. Tests can therefore compare the whole list of messages without listing
    // the file dialogs in between.
    std::vector<juce::String> found;

    for (auto const& r : dialogs.records())
        if (r.kind == Kind::info || r.kind == Kind::warning || r.kind == Kind::question)
            found.push_back (r.title + " | " + r.text);

    return found;
}

// Looks at records of every kind, so a file chooser such as "Save Sessions" counts too. A record
// stays after its dialog is answered, so this keeps returning true until the records are cleared;
// it does not tell whether the dialog is still open.
bool saw (kf_test::FakeDialogs const& dialogs, juce::String const& title)
{
    for (auto const& r : dialogs.records())
        if (r.title == title)
            return true;

    return false;
}

// Shares its title with reconnect_alert. A wait for the title "Reruzov Bootloader" is met by
// either of them, and only the text tells the two apart.
juce::String const play_prompt = "Reruzov Bootloader | Press the PLAY key on Reruzov to exit the bootloader in order to continue";
juce::String const reconnect_alert = "Reruzov Bootloader | Unable to reconnect to Reruzov. Please cycle the power and retry";
juce::String const connect_alert = "Cannot connect to bootloader | If problem persists try entering bootloader manually by "
                                   "powering on Reruzov whilst holding Scales, Note & Velocity";
juce::String const send_alert = "Send to Reruzov | Failed to upload file contents to Reruzov";
juce::String const fetch_alert = "Fetch from Reruzov | Failed to download from Reruzov";

//==============================================================================
// The file kinds, without a device.

TEST (BootloaderFilesTablet, TheKindComesFromTheFirst23BytesOnly)
{
    if (! is_tablet())
        GTEST_SKIP() << "runs in the tablet process";

    auto const sessions = bytes_of (kel_midi::SESSION_HEADER);
    auto const samples = bytes_of (kel_midi::SAMPLE_HEADER);
    auto const zamoz = bytes_of (kel_midi::ZAMOZ_SESSION_HEADER);
    auto changed = sessions;
    changed[22] = 0x00;   // the last byte counts too

    struct Case { char const* name; Bytes file; juce::String kind; };
    // An empty kind means the bytes are not recognised. The sessions row adds three bytes after
    // its 23-byte header and is still recognised, while the row with 22 bytes of the same header
    // is not: the full header is required and whatever follows it is ignored.
    Case const cases[] = {
        { "sessions", sessions + Bytes { 0xf0, 0x01, 0xf7 }, "Reruzov Sessions" },
        { "samples, header only", samples, "Reruzov Samples" },
        { "zamoz, followed by anything", zamoz + Bytes { 0x00, 0x7f }, "Zamoz Sessions" },
        { "22 bytes of a header", Bytes (sessions.begin(), sessions.end() - 1), {} },
        { "empty", {}, {} },
        { "last header byte differs", changed, {} },
        { "a patch dump", EmulatedDevice::patch_dump (EmulatedDevice::Mode::reruzov, 0, EmulatedDevice::default_patch()), {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Bootloader_Transfers::file_kind (juce::MemoryBlock (c.file.data(), c.file.size())), c.kind);
    }
}

//==============================================================================
// The dialogue against the emulated device in bootloader mode, over a link with short waits.

class BootloaderDialogueTabletTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp before begin() runs, so in other processes there is no
        // dialogue, no link and perhaps no fake dialogs. The destructor still runs then, which is
        // why end() checks m_dialogs for null.
        if (! is_tablet())
            GTEST_SKIP() << "runs in the tablet process";

        begin();
    }

    void begin (std::function<void (EmulatedDevice&)> const& fault = {})
    {
        // The device is started and fetched before the dialogs are switched to threaded tasks and
        // held-open boxes, and the received messages are cleared last. From here on device_got()
        // shows only what the dialogue sends, not the traffic of the fetch.
        start_and_fetch (Mode::reruzov, fault);
        m_dialogs->threaded_tasks = true;
        m_dialogs->hold_open = true;
        m_device->clear_received();
        // The link's waits pass on the application's fake clock, which the test moves on
        // while nothing is in flight (pump_passing_time).
        kel_midi::Bootload_Limits limits;
        // One try lasts as long as one step of the fake clock, so each step of pump_passing_time
        // can bring the next try. The reply limit of 400 ms is then 16 steps of 25 ms.
        limits.try_ms = step_ms;
        limits.reply_ms = 400;
        limits.clock = m_clock;
        m_link = std::make_unique<kel_midi::Device_Bootloader> (m_hub, limits);
        // The dialogue gets a plain pointer to the link, so the link has to be created first and
        // must outlive it.
        m_dialogue = std::make_unique<Bootloader_Transfers> (m_hub, m_link.get());
    }

    // The cleanup sits in the destructor, so it also follows a skipped or failed test, and it runs
    // before the base fixture takes down the hub that the dialogue and the link use.
    ~BootloaderDialogueTabletTest() override { end(); }

    // Undoes begin(), and is also called between the cases of a loop. Open dialogs are dismissed
    // first, then the dialogue goes before the link it points to. Tasks are joined after that, and
    // the last pump delivers whatever they left in the message queue before the next start.
    void end()
    {
        if (m_dialogs != nullptr)
            m_dialogs->dismiss_all();

        m_dialogue.reset();
        m_link.reset();

        if (m_dialogs != nullptr)
            m_dialogs->join_tasks();

        kf_test::pump_pending();
    }

    // A sessions file: the header, then blocks numbered from 20 (the header is block 0).
    juce::File sessions_file (juce::String const& name = "sessions.syx")
    {
        // The file holds three messages: the header, block 20 and block 21. With the enter message
        // in front, a complete upload therefore reaches the device as four messages.
        return write_file (m_home.path().getChildFile (name), bytes_of (kel_midi::SESSION_HEADER) + blocks[0] + blocks[1]);
    }

    // Waits for the dialog with that title to be open (the oldest one held).
    bool wait_for (juce::String const& title)
    {
        // The clock moves on by step_ms only while nothing is in flight, so the link's time limits
        // pass without real waiting. The result is false if the title has not appeared within the
        // limit.
        return pump_passing_time ([this, title] { return saw (*m_dialogs, title); }, step_ms, 10000);
    }

    // Answers every dialog held open, including those the answers open.
    void answer_all()
    {
        while (m_dialogs->answer_open())
            kf_test::pump_pending();
    }

    // After the PLAY prompt: the device leaves its bootloader (or not), the prompt is
    // dismissed and the reconnection runs to its end.
    void leave_and_dismiss (bool press_play)
    {
        // The device has to be out of its bootloader before the prompt is dismissed, because
        // dismissing it is what starts the reconnection. With press_play false the device stays as
        // it is.
        if (press_play)
            m_device->leave_bootloader();

        answer_all();
        pump_passing_time ([this]
        {
            // The reconnection has two ends: the device port is open again, or the last alert says
            // that it failed. The wait's own result is not used; the callers check the port and
            // the alerts afterwards.
            auto const alerts = alerts_of (*m_dialogs);
            return m_dialogue->device_port_open() || (! alerts.empty() && alerts.back() == reconnect_alert);
        }, step_ms, 10000);
        // Join the tasks first, then pump: a message that a task posts just before it finishes is
        // then handled before the caller looks at the records.
        m_dialogs->join_tasks();
        kf_test::pump_pending();
    }

    std::shared_ptr<std::optional<bool>> upload()
    {
        // The optional stays empty until done is called, so a test can tell "reported false" from
        // "never reported". The callback shares ownership of it, so a late call still writes to
        // valid memory after the test has dropped its own pointer.
        auto result = std::make_shared<std::optional<bool>>();
        m_dialogue->upload ([result] (bool ok) { *result = ok; });
        return result;
    }

    std::shared_ptr<std::optional<bool>> download()
    {
        auto result = std::make_shared<std::optional<bool>>();
        m_dialogue->download ([result] (bool ok) { *result = ok; });
        return result;
    }

    // Chooses the file and answers the confirmation.
    std::shared_ptr<std::optional<bool>> upload_confirmed (juce::File const& file)
    {
        // Answers are used in the order they are scripted: the file goes to the chooser, then true
        // to the question as Ok. Both are queued before the upload starts, and no pump is needed
        // between the two answers because answering the chooser opens the question directly.
        m_dialogs->script (file);
        m_dialogs->script (true);
        auto result = upload();
        m_dialogs->answer_open();   // the chooser
        m_dialogs->answer_open();   // Ok
        return result;
    }

    static constexpr int step_ms = 25;   // the link's wait between two tries, and the clock's step
    std::vector<Bytes> const blocks { EmulatedDevice::transfer_block (20), EmulatedDevice::transfer_block (21) };
    Bytes const enter { kel_midi::ENTER_BOOTLOAD };
    std::unique_ptr<kel_midi::Device_Bootloader> m_link;
    // Declared after m_link, so it is destroyed before the link it points to even without end().
    std::unique_ptr<Bootloader_Transfers> m_dialogue;
};

TEST_F (BootloaderDialogueTabletTest, UploadConfirmsSendsReportsThenPromptsForPlayAndReconnects)
{
    // The name on disk really contains "%20", while the question below is expected to show a
    // space. This checks that the name is unescaped for display and that the file is still found
    // under its real name.
    auto const file = sessions_file ("my%20sessions.syx");
    m_dialogs->script (file);
    m_dialogs->script (true);
    auto const result = upload();

    auto const& chooser = m_dialogs->last();
    EXPECT_EQ (chooser.kind, Kind::open_file);
    EXPECT_EQ (chooser.title, "Upload Reruzov sessions & samples");
    EXPECT_EQ (chooser.text, "*.syx");
    EXPECT_EQ (chooser.start, juce::File::getCurrentWorkingDirectory());

    m_dialogs->answer_open();
    auto const& question = m_dialogs->last();
    EXPECT_EQ (question.kind, Kind::question);
    EXPECT_EQ (question.title, "Upload Reruzov Sessions");
    EXPECT_EQ (question.text, "my sessions.syx\n\nDo you wish to proceed?");
    EXPECT_EQ (question.buttons, (juce::StringArray { "Ok", "Cancel" }));
    EXPECT_TRUE (device_got().empty()) << "nothing is sent before Ok";

    m_dialogs->answer_open();
    ASSERT_TRUE (wait_for ("Reruzov Bootloader"));
    EXPECT_EQ (*result, std::optional<bool> (true)) << "done follows the start of the exit step";
    // The comparison is exact: one enter message, then the file split back into its header and two
    // blocks, with nothing repeated or added.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { enter, bytes_of (kel_midi::SESSION_HEADER), blocks[0], blocks[1] }));
    EXPECT_FALSE (m_dialogue->device_port_open());
    EXPECT_FALSE (m_hub->get_port (1)->is_in_open() || m_hub->get_port (1)->is_out_open()) << "the exit step closed it";

    leave_and_dismiss (true);
    EXPECT_TRUE (m_dialogue->device_port_open());
    EXPECT_EQ (m_hub->get_port (0)->get_in_name(), "Reruzov");
    // This is the complete list, so a successful reconnection shows no message of its own. Had it
    // failed, reconnect_alert would follow play_prompt.
    EXPECT_EQ (alerts_of (*m_dialogs), (std::vector<juce::String> {
                                           "Upload Reruzov Sessions | my sessions.syx\n\nDo you wish to proceed?",
                                           "Reruzov Sessions Upload | Upload completed successfully", play_prompt }));
}

TEST_F (BootloaderDialogueTabletTest, FilesThatAreNotBootloadFilesAreRefusedAndNothingIsSent)
{
    auto const folder = m_home.path();
    auto const sessions = bytes_of (kel_midi::SESSION_HEADER);
    auto const gone = folder.getChildFile ("gone.syx");
    gone.deleteFile();
    auto const directory = folder.getChildFile ("a folder.syx");
    ASSERT_TRUE (directory.createDirectory());

    struct Case { char const* name; juce::File file; };
    // Each file has a .syx name, so the refusal cannot come from the extension. The block in the
    // first row is a message the device itself uses but has no file header in front; the second
    // row is one byte short of the 23 a header needs.
    Case const cases[] = {
        { "unknown header", write_file (folder.getChildFile ("patch.syx"), EmulatedDevice::transfer_block (1)) },
        { "shorter than a header", write_file (folder.getChildFile ("short.syx"), Bytes (sessions.begin(), sessions.begin() + 22)) },
        { "empty", write_file (folder.getChildFile ("empty.syx"), {}) },
        { "vanished after the choice", gone },
        { "a folder", directory },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clearing drops the alerts of the previous case, as the list below has to hold exactly
        // one. The device's messages are not cleared, so the check that it got nothing covers all
        // cases so far.
        m_dialogs->clear();
        m_dialogs->script (c.file);
        auto const result = upload();
        answer_all();

        EXPECT_EQ (alerts_of (*m_dialogs), std::vector<juce::String> { "Not a valid Reruzov Bootload file | " + c.file.getFileName() });
        // A refused file ends the dialogue without calling done at all; it is not reported as
        // false.
        EXPECT_FALSE (result->has_value());
        EXPECT_TRUE (device_got().empty());
        EXPECT_TRUE (m_dialogue->device_port_open());
    }
}

TEST_F (BootloaderDialogueTabletTest, NoFileOrCancelEndsTheDialogueWithTheDeviceUntouched)
{
    auto const nothing_chosen = upload();
    answer_all();   // no scripted file: the chooser is dismissed
    EXPECT_EQ (m_dialogs->records().size(), 1u);

    m_dialogs->clear();
    m_dialogs->script (sessions_file());
    // A scripted false is the Cancel answer to the question. The chooser before it still gets a
    // file, so the dialogue ends one step later than in the first half of the test.
    m_dialogs->script (false);
    auto const cancelled = upload();
    answer_all();
    EXPECT_EQ (alerts_of (*m_dialogs).size(), 1u) << "only the question";

    EXPECT_FALSE (nothing_chosen->has_value());
    EXPECT_FALSE (cancelled->has_value());
    EXPECT_TRUE (device_got().empty());
    EXPECT_TRUE (m_dialogue->device_port_open());
    EXPECT_FALSE (m_link->is_attempted());
}

// What each fault of the device makes of an upload: done gets the send's real result, and the
// exit step runs every time.
TEST_F (BootloaderDialogueTabletTest, UploadFaults)
{
    // fault is set while the device starts and holds for the whole case; during strikes in the
    // middle of the transfer. In an undisturbed upload the first message received is the enter
    // message and the second the header, so during_after chooses the stage that is interrupted.
    struct Case
    {
        char const* name;
        std::function<void (EmulatedDevice&)> fault;
        std::function<void (EmulatedDevice&)> during;   // once the device received during_after messages
        bool press_play;
        bool ok;                                        // what done gets
        std::vector<juce::String> alerts;               // after the question
        bool reconnected;
        size_t during_after = 2;                        // messages the device received before during runs
    };

    auto const silence = [] (EmulatedDevice& d) { d.silent = true; };
    auto const refuse = [] (EmulatedDevice& d) { d.no_ack = true; };
    auto const leaves = [] (EmulatedDevice& d) { d.leave_bootloader(); };

    // The alerts show which steps ran. A failed send gives send_alert and then still the PLAY
    // prompt. A device that has already left its bootloader needs no prompt, so only send_alert
    // remains and the port reconnects although press_play is false. If the bootloader never
    // appears, connect_alert is followed directly by reconnect_alert.
    Case const cases[] = {
        { "bootloader silent", {}, silence, true, false, { send_alert, play_prompt }, true, 1 },
        { "blocks refused", refuse, {}, true, false, { send_alert, play_prompt }, true },
        { "leaves the bootloader early", refuse, leaves, false, false, { send_alert }, true },
        { "bootloader never appears", [] (auto& d) { d.no_bootloader = true; }, {}, false, false,
          { connect_alert, reconnect_alert }, false },
        { "PLAY never pressed", {}, {}, false, true,
          { "Reruzov Sessions Upload | Upload completed successfully", play_prompt, reconnect_alert }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fault is applied when the device starts, so each case needs a new one. The dialogue
        // and link are released before stop(), and the first round also takes down what SetUp had
        // started.
        end();
        stop();
        begin (c.fault);

        auto const result = upload_confirmed (sessions_file());

        if (c.during)
        {
            // The interruption waits for messages that really arrived rather than for a time, so
            // it falls at the same stage on a slow machine. ASSERT ends the test if the count is
            // never reached, as the case would then test something else.
            ASSERT_TRUE (pump_passing_time ([this, &c] { return m_device->received().size() >= c.during_after; }, step_ms, 5000));
            c.during (*m_device);
        }

        ASSERT_TRUE (pump_passing_time ([result] { return result->has_value(); }, step_ms, 10000));
        EXPECT_EQ (*result, std::optional<bool> (c.ok));
        leave_and_dismiss (c.press_play);

        auto alerts = alerts_of (*m_dialogs);
        // The first alert is the confirmation question, the same in every case, and is removed
        // before comparing. The check before it matters because erasing from an empty vector is
        // undefined.
        ASSERT_FALSE (alerts.empty());
        alerts.erase (alerts.begin());
        EXPECT_EQ (alerts, c.alerts);
        EXPECT_EQ (m_dialogue->device_port_open(), c.reconnected);
    }
}

TEST_F (BootloaderDialogueTabletTest, DownloadSavesTheSessionsThenPromptsAndReconnects)
{
    auto const target = m_home.path().getChildFile ("saved.syx");
    m_dialogs->script (target);
    auto const result = download();
    EXPECT_FALSE (saw (*m_dialogs, "Save Sessions")) << "no chooser before the device is in its bootloader";

    ASSERT_TRUE (wait_for ("Save Sessions"));
    m_dialogs->answer_open();
    ASSERT_TRUE (wait_for ("Reruzov Bootloader"));
    EXPECT_EQ (*result, std::optional<bool> (true));

    juce::MemoryBlock saved;
    ASSERT_TRUE (target.loadFileAsData (saved));
    // The saved file must be the messages of the device's dump joined in order, byte for byte,
    // with no header or separator added.
    Bytes all;
    for (auto const& m : EmulatedDevice::session_dump (250))
        all = all + m;
    auto const* begin = static_cast<juce::uint8 const*> (saved.getData());
    EXPECT_EQ (Bytes (begin, begin + saved.getSize()), all);

    leave_and_dismiss (true);
    EXPECT_TRUE (m_dialogue->device_port_open());
    // Unlike an upload, a successful download shows no completion message; the PLAY prompt is the
    // only alert.
    EXPECT_EQ (alerts_of (*m_dialogs), std::vector<juce::String> { play_prompt });
}

// A download that fails once the link reached the bootloader still takes the device out of it:
// done gets false, then the prompt and the reconnection follow.
TEST_F (BootloaderDialogueTabletTest, FailedOrAbandonedDownloadsStillLeaveTheBootloader)
{
    struct Case
    {
        char const* name;
        std::function<void (EmulatedDevice&)> fault;
        std::function<juce::File (juce::File const&)> save_to;   // empty file: the save dialog is dismissed
        bool press_play;
        std::vector<juce::String> alerts;
        bool reconnected;
    };

    // Scripting an empty juce::File makes the fake close the save dialog without a choice.
    auto const dismiss = [] (juce::File const&) { return juce::File(); };
    // A directory already stands at the chosen path, so the chooser is answered normally and the
    // failure comes only when the file is written.
    auto const a_folder = [] (juce::File const& home)
    {
        auto const folder = home.getChildFile ("taken");
        folder.createDirectory();
        return folder;
    };

    // The rows without save_to script no answer, since those downloads fail before a file is
    // needed. A dismissed dialog and a failed write still end in the PLAY prompt, because the
    // device is in its bootloader by then; when it never got there, the failure to reconnect is
    // reported instead.
    Case const cases[] = {
        { "save dialog dismissed", {}, dismiss, true, { play_prompt }, true },
        { "the dump stops", [] (auto& d) { d.dump_stops_after = 10; }, {}, true, { fetch_alert, play_prompt }, true },
        { "file cannot be written", {}, a_folder, true, { play_prompt }, true },
        { "bootloader never appears", [] (auto& d) { d.no_bootloader = true; }, {}, false, { connect_alert, reconnect_alert }, false },
        { "PLAY never pressed", {}, dismiss, false, { play_prompt, reconnect_alert }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        end();
        stop();
        begin (c.fault);

        juce::File target;
        if (c.save_to)
        {
            target = c.save_to (m_home.path());
            m_dialogs->script (target);
        }

        auto const result = download();
        ASSERT_TRUE (pump_passing_time ([this, result]
        {
            // The result is checked first. Its record keeps "Save Sessions" visible to saw() after
            // the answer, so without this test a later pass could answer the PLAY prompt, which
            // leave_and_dismiss must do only after the device has left its bootloader.
            if (result->has_value())
                return true;

            if (saw (*m_dialogs, "Save Sessions"))
                m_dialogs->answer_open();   // the save dialog
            return false;
        }, step_ms, 15000));
        EXPECT_EQ (*result, std::optional<bool> (false));
        leave_and_dismiss (c.press_play);

        std::vector<juce::String> alerts;
        // Alerts whose title starts with "Save Sessions" are left out, so the table compares only
        // the messages about the transfer and the bootloader.
        for (auto const& a : alerts_of (*m_dialogs))
            if (! a.startsWith ("Save Sessions"))
                alerts.push_back (a);

        EXPECT_EQ (alerts, c.alerts);
        EXPECT_EQ (m_dialogue->device_port_open(), c.reconnected) << m_hub->get_port (0)->get_in_name() << " " << m_hub->get_port (0)->get_out_name();
    }
}

TEST_F (BootloaderDialogueTabletTest, TheExitStepAloneDoesNothingWhileTheDevicePortIsOpen)
{
    m_dialogue->exit_bootloader();
    // Pumping gives anything the call might have posted a chance to show up; otherwise the checks
    // for nothing would pass too early.
    kf_test::pump_pending();
    EXPECT_TRUE (m_dialogs->records().empty());
    EXPECT_TRUE (m_dialogue->device_port_open());
    EXPECT_TRUE (device_got().empty());
}

TEST (TabletSetupGeneric, WithoutAHelpTextOrOptionsItShowsTheBuiltInHelpAndNoExtraControls)
{
    if (! is_tablet())
        GTEST_SKIP() << "runs in the tablet process";

    // The page is created before the touch page that refers to it, and so is destroyed after it.
    // It is never sized here, so its height of 150 below comes from the touch page's layout.
    kel_gui::Setup page (nullptr);
    kel_gui::TabletSetup touch (nullptr, page);
    touch.setBounds (0, 0, 600, 900);

    EXPECT_EQ (touch.help_label.getText(), kel_gui::TabletSetup::default_help_text);
    EXPECT_TRUE (touch.help_label.getText().startsWith ("Change synth colour - SYNTH button\n"));
    EXPECT_TRUE (touch.get_channel_combos().isEmpty());
    EXPECT_FALSE (touch.mode_combo.isVisible());
    EXPECT_FALSE (touch.layouts.isVisible());
    EXPECT_TRUE (touch.get_control_list().empty());
    EXPECT_EQ (touch.load_all_button.getHeight(), 50);
    EXPECT_EQ (page.getHeight(), 150);
    EXPECT_FALSE (touch.handle_selector_press (nullptr));
}

//==============================================================================
// The Reruzov touch settings page in the Reruzov window.

class TabletSetupTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    // Nothing is started here, because each test chooses its mode through open_page().
    void SetUp() override
    {
        if (! is_tablet())
            GTEST_SKIP() << "runs in the tablet process";
    }

    ~TabletSetupTest() override
    {
        if (m_dialogs != nullptr)
        {
            m_dialogs->dismiss_all();
            m_dialogs->join_tasks();
        }

        kf_test::pump_pending();
    }

    // Starts the device in the given mode and shows the real window, so the page is the one the
    // application builds. The fixed size of 800 by 1000 makes the layout tests independent of the
    // window's size.
    Reruzov_TabletSetup& open_page (Mode mode)
    {
        start_and_fetch (mode);
        auto& window = kf_test::show_reruzov_window (*m_processor, 0);
        auto* page = dynamic_cast<Reruzov_TabletSetup*> (window.get_tablet_setup());
        EXPECT_NE (page, nullptr);
        page->setBounds (0, 0, 800, 1000);
        return *page;
    }

    juce::String startup() { return m_processor->get_app()->get_startup_property ("startup", "?"); }
    void set_startup (juce::String const& mode) { m_processor->get_app()->set_startup_property ("startup", mode, true); }

    // Opens the properties file anew, so the value is what has been written to disk and not what
    // the running application holds in memory. "<absent>" tells a missing key from an empty value.
    static juce::String saved (juce::String const& key)
    {
        juce::PropertiesFile file (kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties",
                                                                               kel_platform::XdgPaths()));
        return file.getValue (key, "<absent>");
    }
};

TEST_F (TabletSetupTest, ModeAndChannelCombosReadBackOnEveryLayoutPass)
{
    auto& page = open_page (Mode::reruzov);

    struct Case { juce::String property; juce::String shown; };
    // Zezozi is matched without regard to case. Everything else, including an empty or unknown
    // value, shows as Reruzov.
    Case const cases[] = { { "Zezozi", "Zezozi" }, { "zezozi", "Zezozi" }, { "reruzov", "Reruzov" },
                           { "", "Reruzov" }, { "Reruzov", "Reruzov" }, { "something", "Reruzov" } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.property);
        set_startup (c.property);
        // The layout pass is what reads the property back. It is called directly because the
        // page's size has not changed, and setting the same bounds again would not trigger it.
        page.resized();
        EXPECT_EQ (page.mode_combo.getText(), c.shown);
    }

    // Slot 0 set to channel 5, slot 1 to none, slot 2 unset: its own index.
    auto& port = *m_hub->get_port (0);
    port.set_channel (0, 5, false);
    port.set_channel (1, -1, false);
    page.resized();
    auto const& combos = page.get_channel_combos();
    ASSERT_EQ (combos.size(), 3);
    EXPECT_EQ (combos[0]->getName(), "Synth 1 Ch");
    EXPECT_EQ (combos[1]->getName(), "Synth 2 Ch");
    EXPECT_EQ (combos[2]->getName(), "Drums Ch");
    EXPECT_EQ (combos[0]->getText(), "5");
    EXPECT_EQ (combos[1]->get_selected_grid_index(), -1);
    // An unset slot has the raw value -1 and shows its own index counted from 1, so slot 2 shows
    // 3. If the device setup has given it a channel, that channel is expected instead.
    EXPECT_EQ (combos[2]->getText(), juce::String (port.get_slot_channel_raw (2) == -1 ? 3 : port.get_channel (2)));
    EXPECT_TRUE (combos[0]->isEnabled());
}

TEST_F (TabletSetupTest, ChoosingAChannelSetsThePortSlotAndSavesAndChoosingAModeAsksForARestart)
{
    auto& page = open_page (Mode::reruzov);
    auto& combo = *page.get_channel_combos()[1];
    // Grid indexes count from 0 and channels from 1, so index 6 is channel 7. The saved setting is
    // a list separated by semicolons in which token 1 belongs to slot 1.
    combo.select_grid_index (6, juce::sendNotificationSync);
    EXPECT_EQ (m_hub->get_port (0)->get_channel (1), 7);
    EXPECT_EQ (juce::StringArray::fromTokens (saved ("midi_chs_0"), ";", {})[1], "7") << saved ("midi_chs_0");

    page.mode_combo.select_grid_index (1, juce::sendNotificationSync);
    EXPECT_EQ (startup(), "Zezozi");
    EXPECT_EQ (alerts_of (*m_dialogs).back(), "Operation Mode | Please restart the app.");
    // A second layout pass reads the property again, so this shows that the choice was stored and
    // not merely left selected in the combo.
    page.resized();
    EXPECT_EQ (page.mode_combo.getText(), "Zezozi");
}

TEST_F (TabletSetupTest, ReruzovPageHasItsHelpLayoutsAndTransferButtons)
{
    auto& page = open_page (Mode::reruzov);

    EXPECT_EQ (page.help_label.getText(),
               "Change synth colour - SYNTH 1 or SYNTH 2 button\nSection options - SECTION button or macro headers\n"
               "Unmap XY control - MAP button\nUnmap custom control - MAP button\nToggle Patch/Global XY - XY button on "
               "the Synth screen\nRename patch - STORE button or patch in patches screen\nAutoreset values - hold AUTO "
               "whilst holding controls at required values\nReload all - hold ALL and press Reload\nRename User Layout - "
               "Page button\nStore & Name Snapshot - Snapshot button");
    EXPECT_EQ (page.help_caption.getText(), "Long Press Operations");
    EXPECT_EQ (page.layouts.get_items(), (juce::StringArray { "Default", "Osc & LFO", "Filter & Env", "FX & Mixer" }));

    std::vector<juce::Component*> const expected { &page.upload_button, &page.download_button };
    EXPECT_EQ (page.get_control_list(), expected);

    for (auto* b : expected)
    {
        EXPECT_TRUE (b->isVisible());
        EXPECT_TRUE (b->isEnabled());
    }

    EXPECT_EQ (page.get_setup()->getParentComponent(), &page);
}

TEST_F (TabletSetupTest, LoadAllAndSaveAllOpenTheirChoosers)
{
    auto& page = open_page (Mode::reruzov);

    struct Case { juce::Button* button; bool selector; juce::String title; bool handled; };
    // handled is compared only for the rows that go through handle_selector_press. The clear
    // button is handled without any dialog, while the exit button returns false and is left to the
    // caller.
    Case const cases[] = {
        { &page.load_all_button, false, "Load All", true },
        { &page.save_all_button, false, "Save All", true },
        { &page.load_save_button, true, "Save All", true },
        { &page.clear_button, true, {}, true },
        { &page.exit_button, true, {}, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.button->getButtonText());
        m_dialogs->clear();

        if (c.selector)
            EXPECT_EQ (page.handle_selector_press (c.button), c.handled);
        else
            page.buttonClicked (c.button);

        if (c.title.isEmpty())
        {
            EXPECT_TRUE (m_dialogs->records().empty());
            continue;
        }

        ASSERT_FALSE (m_dialogs->records().empty());
        EXPECT_EQ (m_dialogs->records().front().title, c.title);
        EXPECT_TRUE (m_dialogs->records().front().kind == Kind::open_file || m_dialogs->records().front().kind == Kind::save_file);
    }
}

TEST_F (TabletSetupTest, TheButtonsStartTheDialogueOnTheApplicationsLink)
{
    auto& page = open_page (Mode::reruzov);
    // This is the application's own link, without the fixture link's short limits and fake clock.
    // The waits below therefore use pump_until instead of pump_passing_time.
    ASSERT_NE (page.find_link(), nullptr);
    m_dialogs->threaded_tasks = true;
    m_dialogs->hold_open = true;

    // Upload: the chooser first; a refused file sends nothing.
    auto const bad = write_file (m_home.path().getChildFile ("bad.syx"), { 0xf0, 0x01, 0xf7 });
    m_dialogs->script (bad);
    page.buttonClicked (&page.upload_button);
    EXPECT_EQ (m_dialogs->last().title, "Upload Reruzov sessions & samples");
    m_dialogs->answer_open();
    EXPECT_EQ (alerts_of (*m_dialogs), std::vector<juce::String> { "Not a valid Reruzov Bootload file | bad.syx" });
    // Closes the refusal message, so no held dialog is left to take the answers meant for the
    // download.
    m_dialogs->answer_open();

    // Download: the device goes into its bootloader before any chooser opens; the save dialog,
    // dismissed, still leads to the prompt and the reconnection.
    m_dialogs->clear();
    page.buttonClicked (&page.download_button);
    ASSERT_FALSE (m_dialogs->records().empty());
    EXPECT_EQ (m_dialogs->records().front().kind, Kind::task);
    ASSERT_TRUE (kf_test::pump_until ([this] { return saw (*m_dialogs, "Save Sessions"); }, 15000));
    // No answer is scripted, so this dismisses the save dialog.
    m_dialogs->answer_open();
    ASSERT_TRUE (kf_test::pump_until ([this] { return saw (*m_dialogs, "Reruzov Bootloader"); }));
    // As in leave_and_dismiss, the device leaves first and the prompt is answered second, since
    // the answer starts the reconnection.
    m_device->leave_bootloader();
    m_dialogs->answer_open();
    EXPECT_TRUE (kf_test::pump_until ([this] { auto* p = m_hub->get_port (0); return p->is_in_open() && p->is_out_open(); }, 15000));
}

TEST_F (TabletSetupTest, ZezoziModeShowsTheTransferButtonsDisabled)
{
    auto& page = open_page (Mode::zezozi);

    for (auto* b : { &page.upload_button, &page.download_button })
    {
        EXPECT_TRUE (b->isVisible());
        EXPECT_FALSE (b->isEnabled());
        // Calling the handler directly goes past the disabled state of the button, so the handler
        // itself has to do nothing in this mode. The empty records and the untried link below
        // prove that it does.
        page.buttonClicked (b);
    }

    for (auto* combo : page.get_channel_combos())
        EXPECT_FALSE (combo->isEnabled());

    EXPECT_TRUE (m_dialogs->records().empty());
    EXPECT_FALSE (page.find_link()->is_attempted());
}

TEST_F (TabletSetupTest, ThePageLaysOutItsRowsWithoutOverlapAndIsPictured)
{
    auto& page = open_page (Mode::reruzov);
    page.resized();

    std::vector<juce::Component*> const rows { &page.load_all_button, &page.save_all_button, &page.view_modes_label,
                                               &page.layouts, &page.mode_combo, page.get_channel_combos()[0],
                                               page.get_channel_combos()[1], page.get_channel_combos()[2],
                                               &page.upload_button, &page.download_button, page.get_setup(),
                                               &page.help_caption, &page.help_label };

    // Comparing each row only with those before it covers every pair once: 13 rows make 78 pairs.
    // Bounds are relative to the parent, so the comparison relies on the rows being direct
    // children of the page.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i]->getName());
        EXPECT_TRUE (rows[i]->isVisible());
        EXPECT_FALSE (rows[i]->getBounds().isEmpty());
        EXPECT_TRUE (page.getLocalBounds().contains (rows[i]->getBounds()));

        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE (rows[i]->getBounds().intersects (rows[j]->getBounds())) << rows[j]->getName();
    }

    EXPECT_EQ (page.load_all_button.getHeight(), 50);
    EXPECT_EQ (page.mode_combo.getHeight(), 35);
    EXPECT_EQ (page.get_setup()->getHeight(), 150);
    // Fixes the order from top to bottom: channel combos, then the transfer buttons, then the
    // embedded setup page.
    EXPECT_LT (page.upload_button.getBottom(), page.get_setup()->getY());
    EXPECT_LT (page.get_channel_combos()[2]->getBottom(), page.upload_button.getY());

    kf_test::save_png (page.createComponentSnapshot (page.getLocalBounds()), "tablet_setup.png");
}

} // namespace
