// The patch bar against the emulated Reruzov, without the window: the bytes a pick, a store and
// the transfers send, and how a bulk transfer ends with a silent, a slow or a cancelled device.

#include "kel_gui/presets/BulkPresetTask.h"
#include "kel_gui/presets/Presets_UI.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>

namespace
{

using kf_test::EmulatedDevice;
using kf_test::operator+;
using Mode = EmulatedDevice::Mode;
using Bytes = EmulatedDevice::Bytes;
using Answer = kf_test::FakeDialogs::Answer;
using kel_gui::BulkPresetTask;
using kel_gui::Presets_UI;

// Drives a real Presets_UI bound to the test bank while an emulated device records what reaches
// it. A test acts on the bar, calls exchange() so pending traffic gets through, then compares the
// recorded bytes, the bank slots and the dialog records. Questions are answered from a script
// queued before the click, so the order is script, click, exchange, check.
class PatchBarOnDevice : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);

        // Every slot differs from the others: its cutoff is its number.
        for (int s = 0; s < m_bank->size(); ++s)
            slot (s).set_val ("/s1/filter/cutoff", s, false);

        // The bar is sized from the bank and bound to it before a patch is loaded, because
        // load_preset() needs a bank to pick from. Slot 1 is the starting point of each test.
        bar = std::make_unique<Presets_UI> (m_processor->get_app(), m_bank->get_max_size());
        bar->init (m_bank->get_max_size(), m_bank->get_num_banks(), m_bank->get_num_write_banks());
        bar->set_presets (nullptr, false, m_bank, 0, {});
        bar->load_preset (1, false);
        // Bulk tasks now run on a thread of their own, so a test has to wait for them with
        // finish_task(). The clears and the exchange() below drop what the set-up itself sent or
        // showed, so a test counts only its own messages and boxes.
        m_dialogs->threaded_tasks = true;
        m_dialogs->clear();
        exchange();
        m_device->clear_received();
    }

    void TearDown() override
    {
        // A bulk task holds a reference to the bar, so its thread must end and the messages it
        // posted must be delivered before the bar is destroyed. Resetting the bar first would
        // leave both pointing at a dead object.
        m_dialogs->join_tasks();
        kf_test::pump_pending();
        bar.reset();
    }

    // The slot's image as the bar sends it.
    Bytes image_of (int s)
    {
        // to_sysex() has to come first so that the buffer reflects the slot's present values. The
        // result is a copy, so it stays valid when the slot changes later, but it must be taken
        // while the slot still holds what was sent.
        auto& patch = slot (s);
        patch.to_sysex();
        auto const* image = patch.sysex_buf.get_image();
        return Bytes (image, image + EmulatedDevice::patch_size);
    }

    // Lets the bar's bulk task run to its end.
    void finish_task (int timeout_ms = 30000)
    {
        // The bar drops its bulk task when the run is over, and that is the signal awaited here. A
        // timeout ends only this helper, as an ASSERT does not leave the calling test; the thread
        // is then joined in TearDown().
        ASSERT_TRUE (kf_test::pump_until ([this] { return bar->get_bulk_task() == nullptr; }, timeout_ms));
        m_dialogs->join_tasks();
        exchange();
    }

    juce::String name_of (int s) { return slot (s).get_name (kel_app::Preset_Interface::Name::plain); }

    std::unique_ptr<Presets_UI> bar;
};

//==============================================================================
// Selection

TEST_F (PatchBarOnDevice, EveryPickSendsThatSlotsImageOnceAndAReselectSendsNothing)
{
    // A sent_slot of -1 means that the action must send no sysex at all.
    struct Case { char const* what; std::function<void()> act; int sent_slot; };
    // Combo ids are the entry plus one, since JUCE reserves id 0 for no selection: entry 5 has id
    // 6. The synchronous notification makes the bar react before the call returns.
    auto const pick = [this] (int entry) { bar->m_patch_combo.setSelectedId (entry + 1, juce::sendNotificationSync); };
    // The order matters, as each case starts from the slot the one before left. The last two cover
    // the ends of the bank: + on slot 63 wraps to 0, and - on slot 0 wraps back to 63. The clear
    // inside the fifth case is there to keep the dump of its own pick out of the comparison.
    Case const cases[] = {
        { "pick 5", [&] { pick (5); }, 5 },
        { "re-pick 5", [&] { pick (5); }, -1 },
        { "+", [&] { bar->buttonClicked (&bar->m_next); }, 6 },
        { "-", [&] { bar->buttonClicked (&bar->m_prev); }, 5 },
        { "pick 63, +", [&] { pick (63); m_device->clear_received(); bar->buttonClicked (&bar->m_next); }, 0 },
        { "-", [&] { bar->buttonClicked (&bar->m_prev); }, 63 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_device->clear_received();
        c.act();
        exchange();

        // Comparing with a list of one message checks the count as well as the bytes, so a dump
        // sent twice fails too.
        if (c.sent_slot == -1)
            EXPECT_TRUE (sysex_got().empty());
        else
            EXPECT_EQ (sysex_got(), std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 0, image_of (c.sent_slot)) });

        if (c.sent_slot != -1)
        {
            // Device, bar and editor must agree on the slot. The cutoff can stand for the slot
            // because SetUp() gave each slot its own number as the value: after picking 5 the
            // editor shows 5.
            EXPECT_EQ (m_device->current_patch (0), image_of (c.sent_slot));
            EXPECT_EQ (bar->m_current, c.sent_slot);
            EXPECT_EQ (value ("/s1/filter/cutoff"), c.sent_slot);
        }
    }

    EXPECT_TRUE (m_dialogs->records().empty());     // the editor was clean: no guard box
}

//==============================================================================
// Storing

TEST_F (PatchBarOnDevice, AutoUploadPutsTheStoredPatchIntoTheSameDeviceSlot)
{
    auto& state = m_processor->get_app()->get_app_state();

    // The same store runs with the setting off and then on. The slot must take the edit both
    // times; only the traffic to the device may differ.
    for (bool auto_upload : { false, true })
    {
        SCOPED_TRACE (auto_upload ? "auto_upload" : "off");
        state.set_setting ("auto_upload", auto_upload);
        bar->load_preset (9, false);
        exchange();
        m_device->clear_received();
        // The edit goes to the parameter, not to the slot, so slot 9 can reach 101 only through
        // the store button.
        m_params->get_param_ ("/s1/filter/cutoff")->set_val (101);
        bar->buttonClicked (&bar->m_store);
        exchange();

        EXPECT_EQ (slot (9).get_values().at ("/s1/filter/cutoff"), 101);

        if (! auto_upload)
        {
            EXPECT_TRUE (sysex_got().empty());
            continue;
        }

        // The image is taken after the store, so it contains the new cutoff of 101.
        auto const image = image_of (9);
        EXPECT_EQ (sysex_got(), (std::vector<Bytes> { header() + Bytes { 0x01, 9, 0x00 } + image + Bytes { 0xf7 } }));
        EXPECT_EQ (m_device->slot_patch (9), image);
        // Slot 0 of the device is still empty, which shows that the dump went by the slot number 9
        // in the message and not to a default place.
        EXPECT_TRUE (m_device->slot_patch (0).empty());
    }
}

//==============================================================================
// Upload of the edit buffer

// With the device's output closed, Fetch and Upload say why nothing happens instead of asking
// first and then sending nowhere; reopened, Upload asks again.
TEST_F (PatchBarOnDevice, WithoutAnOutputPortFetchAndUploadSayWhatIsMissing)
{
    auto const synth = kel_midi::index_of (kel_midi::Port_Role::synth);
    // The name is kept before closing because the same port is opened again by name further down.
    auto const out_name = m_hub->get_port (synth)->get_out_name();
    ASSERT_TRUE (m_hub->close_out (synth, false));
    m_params->get_param_ ("/s1/filter/cutoff")->set_val (77);   // an edit the guard would ask about

    struct Case { char const* what; juce::Button* button; char const* title; char const* word; };
    Case const cases[] = {
        { "Fetch", &bar->m_fetch, "Fetch Patches", "fetched" },
        { "Upload", &bar->m_upload, "Upload Patches", "uploaded" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_dialogs->clear();
        bar->buttonClicked (c.button);
        exchange();
        // Exactly one box means that the missing port is noticed before the guard or the upload
        // question can appear. No answer is scripted, as the box is only an alert.
        ASSERT_EQ (m_dialogs->records().size(), 1u);
        EXPECT_EQ (m_dialogs->alerts(), juce::StringArray (juce::String (c.title) + " | No MIDI output port to Reruzov is open, "
                                                           "so nothing can be " + c.word
                                                           + ".\n\nPlease select synth MIDI port in Synth MIDI on the Settings page."));
    }

    // Looks at all received messages, not just sysex, so a stray program change would be caught as
    // well.
    EXPECT_TRUE (m_device->received().empty());

    ASSERT_TRUE (m_hub->open_out (synth, out_name, false));
    m_dialogs->clear();
    m_dialogs->script (Answer (1));   // Cancel
    bar->buttonClicked (&bar->m_upload);
    exchange();
    ASSERT_FALSE (m_dialogs->records().empty());
    EXPECT_EQ (m_dialogs->records().front().title, "Upload Patch");
}

// The upload slot follows the patch the bar loads, and the question names it as the bar numbers it.
TEST_F (PatchBarOnDevice, UploadQuestionNamesTheSlotTheBarShows)
{
    // Slots count from 0 and the text from 1: slot 1 must read "patch 2 on" and slot 5 "patch 6
    // on". The trailing "on" keeps "patch 2" from matching a longer number such as 20.
    for (int const slot_index : { 1, 5 })
    {
        SCOPED_TRACE (slot_index);
        bar->load_preset (slot_index, false);
        m_dialogs->clear();
        m_dialogs->script (Answer (1));   // Cancel
        bar->buttonClicked (&bar->m_upload);
        exchange();
        ASSERT_FALSE (m_dialogs->records().empty());
        EXPECT_TRUE (m_dialogs->records().front().text.contains ("overwrite patch " + juce::String (slot_index + 1) + " on"))
            << m_dialogs->records().front().text;
    }
}

TEST_F (PatchBarOnDevice, UploadSendsTheEditBufferUnderTheBarsNameToTheChosenSlotOnly)
{
    // Set without a notification, so the bar has to read the choice when Upload is clicked. Id 13
    // is the entry shown as 13 and travels as slot number 12.
    bar->m_upload_patch_combo.setSelectedId (13, juce::dontSendNotification);    // "13": slot 12
    m_params->get_param_ ("/s1/filter/cutoff")->set_val (77);
    // The edit buffer is uploaded under the bar's current name, so the name is changed here
    // without storing anything in the bank. Answer 0 picks the first button, Upload.
    bar->m_current_name = "Night Drive";
    m_dialogs->script (Answer (0));
    bar->buttonClicked (&bar->m_upload);
    exchange();

    auto const& box = m_dialogs->last();
    EXPECT_EQ (box.title, "Upload Patch");
    // The question names the slot as the upload list shows it.
    EXPECT_EQ (box.text, "Continuing will upload and overwrite patch 13"
                         " on Reruzov with the current contents of the edit buffer. Do you wish to proceed?");
    EXPECT_EQ (box.buttons, juce::StringArray ({ "Upload", "Cancel" }));

    auto const got = sysex_got();
    ASSERT_EQ (got.size(), 1u);
    auto const stored = m_device->slot_patch (12);
    ASSERT_EQ (stored.size(), (size_t) EmulatedDevice::patch_size);
    // The message is checked against what the device stored, and the next two lines check that
    // content on its own: the name fills 16 characters, here 11 letters and blanks plus 5 trailing
    // blanks, and the edited cutoff of 77 is at byte 64.
    EXPECT_EQ (got[0], (header() + Bytes { 0x01, 12, 0x00 } + stored + Bytes { 0xf7 }));
    EXPECT_EQ (juce::String ((char const*) stored.data(), 16), "Night Drive     ");
    EXPECT_EQ (stored[64], 77);

    // With no slot chosen nothing goes out: never every slot of the device.
    m_device->clear_received();
    // Id 0 clears the selection. An Upload answer is still queued, so a question asked by mistake
    // would be confirmed and its dump would show up below.
    bar->m_upload_patch_combo.setSelectedId (0, juce::dontSendNotification);
    m_dialogs->script (Answer (0));
    bar->buttonClicked (&bar->m_upload);
    exchange();
    EXPECT_TRUE (sysex_got().empty());
    EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::warning);
}

//==============================================================================
// Bulk transfers

TEST_F (PatchBarOnDevice, FetchAllFillsEverySlotFromTheDevice)
{
    // The device's cutoffs are one higher than those SetUp() put in the bank: slot 5 holds 5 here
    // and 6 on the device. A slot the fetch skips therefore fails on its value as well as on its
    // name.
    for (int s = 0; s < 64; ++s)
        m_device->set_slot_patch (s, EmulatedDevice::patch_image ("Device " + juce::String (s), s + 1));

    m_device->reply_delay_ms = 2;      // a device that takes its time still answers in time
    m_dialogs->script (Answer (true));
    bar->buttonClicked (&bar->m_fetch_all);
    finish_task();

    EXPECT_EQ (m_dialogs->records().front().title, "Fetch All Patches");
    EXPECT_EQ (m_dialogs->records().front().text,
               "Continuing will fetch and overwrite all patches from Reruzov\nDo you wish to continue?");

    for (int s = 0; s < 64; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ (name_of (s), "Device " + juce::String (s));
        EXPECT_EQ (slot (s).get_values().at ("/s1/filter/cutoff"), s + 1);
    }

    // The combo must be refreshed after the run, not just the slots. Its text counts from 1, so
    // entry 5 reads "6: Device 5".
    EXPECT_EQ (bar->m_patch_combo.getItemText (5), "6: Device 5");
    EXPECT_EQ (m_dialogs->last().kind, kel_platform::Dialogs::Kind::task);    // no failure box
}

TEST_F (PatchBarOnDevice, ASilentDeviceStopsTheFetchAfterOneTimeOutAndSaysHowFarItGot)
{
    auto const before = name_of (3);
    m_device->silent = true;
    // A short reply time-out keeps the test quick, since the silent device makes the fetch wait it
    // out in full.
    bar->reply_timeout_ms = 100;
    m_dialogs->script (Answer (true));
    bar->buttonClicked (&bar->m_fetch_all);
    finish_task();

    auto const& box = m_dialogs->last();
    EXPECT_EQ (box.kind, kel_platform::Dialogs::Kind::warning);
    EXPECT_EQ (box.title, "Fetch Patches");
    EXPECT_EQ (box.text, "Failed to fetch all Patches from Reruzov (0/64)");

    // One request went out (with its program change before it): the run stopped at once.
    auto requests = 0;

    // A fetch request is recognised by its length of nine bytes and the 0x40 at index 6; other
    // sysex is not counted.
    for (auto const& bytes : sysex_got())
        requests += bytes.size() == 9 && bytes[6] == 0x40;

    EXPECT_GE (requests, 1);
    // A fetch without a reply must leave the slot as it was.
    EXPECT_EQ (name_of (3), before);
}

TEST_F (PatchBarOnDevice, UploadAllSendsEverySlotAndCancelStopsBeforeTheNextStep)
{
    // No pause between slots, so sending the whole bank does not slow the test down.
    m_processor->get_app()->get_app_state().set_setting ("bulk_upload_interval", 0);

    // The fake dialog cancels once progress reaches cancel_at. Progress ends at 1.0, so 2.0 is
    // never reached and the run completes. With 3/64 the cancel falls in step 3, which still
    // finishes: slots 0 to 3 go out, four uploads, and step 4 never starts.
    struct Case { char const* what; double cancel_at; int uploads; bool warned; };
    Case const cases[] = {
        { "whole bank", 2.0, 64, false },
        { "cancelled in step 3", 3.0 / 64.0, 4, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_device->clear_received();
        m_dialogs->clear();
        m_dialogs->cancel_at_progress = c.cancel_at;
        m_dialogs->script (Answer (0));
        bar->buttonClicked (&bar->m_upload_all);
        finish_task();

        auto const got = sysex_got();
        ASSERT_EQ ((int) got.size(), c.uploads);

        // Message s must carry slot s, so the order of the uploads is checked along with their
        // content.
        for (int s = 0; s < c.uploads; ++s)
            EXPECT_EQ (got[(size_t) s], (header() + Bytes { 0x01, (juce::uint8) s, 0x00 } + image_of (s) + Bytes { 0xf7 }));

        EXPECT_EQ (m_dialogs->last().kind == kel_platform::Dialogs::Kind::warning, c.warned);
    }
}

TEST_F (PatchBarOnDevice, InitAllResetsEverySlotOnTheMessageThreadAndRefreshesTheNames)
{
    // first_untouched is the first slot that must keep its name. A cancel at 2/64 lets step 2
    // finish, so slots 0, 1 and 2 are reset and slot 3 is still "Kept 3"; 64 means that no slot is
    // spared.
    struct Case { char const* what; double cancel_at; int first_untouched; };
    Case const cases[] = {
        { "cancelled in step 2", 2.0 / 64.0, 3 },
        { "whole bank", 2.0, 64 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The names are written anew for each case, because the case before has already reset some
        // slots to "Init Patch".
        for (int s = 0; s < 64; ++s)
            slot (s).set_name ("Kept " + juce::String (s), kel_app::Preset_Interface::Rename::name_only);

        // Brings the combo up to the "Kept" names first, so the texts checked at the end can only
        // come from a refresh made by the run.
        bar->set_preset_names (true);
        m_dialogs->clear();
        m_dialogs->cancel_at_progress = c.cancel_at;
        m_dialogs->script (Answer (true));
        bar->buttonClicked (&bar->m_init_all);
        finish_task();

        EXPECT_EQ (m_dialogs->records().front().title, "Initialise All Patches");

        for (int s = 0; s < 64; ++s)
            EXPECT_EQ (name_of (s), s < c.first_untouched ? "Init Patch" : "Kept " + juce::String (s)) << s;

        // The combo shows what the slots now hold, also after a Cancel.
        EXPECT_EQ (bar->m_patch_combo.getItemText (0), "1: Init Patch");
        EXPECT_EQ (bar->m_patch_combo.getItemText (63), c.first_untouched == 64 ? "64: Init Patch" : "64: Kept 63");
    }
}

TEST_F (PatchBarOnDevice, ARawReplaySendsOnlyWholeMessagesAtLeast100msApart)
{
    // The two messages differ in one byte, so a swapped order or a message sent twice is noticed.
    auto const first = header() + Bytes { 0x40, 0x00, 0xf7 };
    auto const second = header() + Bytes { 0x40, 0x01, 0xf7 };
    // Stray bytes before the first F0 and a message cut off at the end are not sent.
    auto const data = Bytes { 0x11, 0x22 } + first + second + Bytes { 0xf0, 0x00, 0x20 };

    BulkPresetTask::Job job;
    job.cmd = BulkPresetTask::Cmd::send_raw;
    job.title = "Restore Backup";
    job.data = data;
    // Only complete messages count: the two stray bytes and the three-byte tail add nothing, which
    // leaves 2.
    job.count = BulkPresetTask::count_messages (data);
    EXPECT_EQ (job.count, 2);

    // Each callback adds an entry, so the comparison with a single true also proves that the task
    // reported its end just once.
    std::vector<bool> results;
    // The task is created here and not by a button of the bar, so the wait below goes by the
    // callback instead of finish_task().
    auto task = std::make_shared<BulkPresetTask> (*bar, job, [&] (bool ok, BulkPresetTask const&) { results.push_back (ok); });
    task->launch (*m_dialogs, {});
    ASSERT_TRUE (kf_test::pump_until ([&] { return ! results.empty(); }));
    exchange();

    EXPECT_EQ (results, std::vector<bool> { true });
    std::vector<EmulatedDevice::Received> sysex;

    // The full records are kept instead of bare bytes because the spacing check needs their
    // arrival times.
    for (auto const& r : m_device->received())
        if (r.message.isSysEx())
            sysex.push_back (r);

    ASSERT_EQ (sysex.size(), 2u);
    EXPECT_EQ (EmulatedDevice::bytes_of (sysex[0].message), first);
    EXPECT_EQ (EmulatedDevice::bytes_of (sysex[1].message), second);
    // The limit is 90 ms and not 100, which leaves some room for jitter in the measured times.
    EXPECT_GE (sysex[1].time_ms - sysex[0].time_ms, 90.0);
}

//==============================================================================
// Binding

// A custom attributes file that cannot be read survives a binding, a rating change and a save
// byte for byte; the user is told once, and the holder stays unloaded.
TEST_F (PatchBarOnDevice, AnUnreadableCustomAttributesFileIsKeptAndReportedOnce)
{
    auto& attributes = m_bank->get_custom_attributes();
    auto const file = juce::File (m_processor->get_app()->get_storage_root()).getChildFile (m_bank->get_name() + "_custom.xml");
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    juce::String const broken = "<AttributesDB><Patches><Patch name=\"Init P1\" rating=\"3\"";
    ASSERT_TRUE (file.replaceWithText (broken));
    // Marks the attributes as not loaded so that the next binding reads the file again and meets
    // the broken text.
    attributes.loaded = false;

    // Each call binds the bank to a new bar that is gone when the lambda returns. That the user
    // has been told must therefore be remembered outside the bar, or the second call would show
    // the box again.
    auto const bind = [this]
    {
        Presets_UI fresh (m_processor->get_app(), m_bank->get_max_size());
        fresh.init (m_bank->get_max_size(), m_bank->get_num_banks(), m_bank->get_num_write_banks());
        fresh.set_presets (nullptr, false, m_bank, 0, {});
    };

    bind();
    ASSERT_EQ (m_dialogs->records().size(), 1u);
    EXPECT_EQ (m_dialogs->last().title, "Custom Attributes");
    EXPECT_TRUE (m_dialogs->last().text.contains (file.getFileName()));
    EXPECT_FALSE (attributes.loaded);

    // A rating change with Attribute::save would normally write the file. While the attributes are
    // not loaded, save() must refuse and return false, otherwise the user's file would be replaced
    // by an almost empty one.
    slot (1).set_rating (4, kel_app::Preset_Interface::Attribute::save);
    EXPECT_FALSE (attributes.save());
    EXPECT_EQ (file.loadFileAsString(), broken);

    bind();
    EXPECT_EQ (m_dialogs->records().size(), 1u) << "told once";
    EXPECT_EQ (file.loadFileAsString(), broken);
}

} // namespace
