// Tuning tables between the editor and the device: the bank the application makes, uploads as
// MIDI Tuning Standard dumps, and the dumps the device sends back.

#include "kel_app/AppState.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/patches/Tuning.h"
#include "kel_gui/presets/Presets_UI.h"
#include "support/device/ReruzovOnDevice.h"

namespace
{

using kf_test::EmulatedDevice;
using kel_midi::Tuning;
using Bytes = EmulatedDevice::Bytes;

// Keeps the announced table numbers in order of arrival, so a test can tell one announcement from
// none or several. A test must remove its listener before the local object dies.
struct Tuning_Listener : kel_midi::Sysex_Processor::Listener
{
    void sl_tuning_table_received (int table) override { received.push_back (table); }
    std::vector<int> received;
};

// Runs the application against the emulated device. The tests call exchange() after sending and
// before they look at what the device got or at the tables. Tables and the program argument count
// from 0, while the program byte in a message counts from 1.
class ReruzovTuningTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
    }

    // The bank the application makes when it asks for tables; the shipped one asks for none.
    void give_tables (int count)
    {
        // Replaces the hub's whole bank, so call this before taking any reference with table().
        auto& state = m_processor->get_app()->get_app_state();
        auto bank = std::make_unique<kel_midi::Presets> (kel_midi::Presets::Names { "TuningTables", "Tuning", "Tunings" },
                                                         count, 1, -1);
        bank->set_temp_preset (0, new Tuning (state, m_hub, -1, "Temp Tuning"));

        // Numbers start at 0 and names at 1: table 2 is called Init Table 3.
        for (int j = 0; j < count; ++j)
            bank->add (new Tuning (state, m_hub, j, "Init Table " + juce::String (j + 1)), false);

        m_hub->tunings = std::move (bank);
    }

    Tuning& table (int number) const
    {
        // The number must be one the bank holds, because the result of the cast is dereferenced
        // unchecked.
        return *dynamic_cast<Tuning*> (m_hub->tunings->get (number, kel_midi::Presets::Lookup::load_now));
    }

    // Asks the device for tuning program table + 1, as a bulk fetch does.
    void fetch (int number)
    {
        // Works on a copy, so the shared constant keeps its own program byte. Table 2 puts 3 into
        // byte 5.
        auto request = kel_midi::FETCH_TUNING;
        request[5] = (juce::uint8) (number + 1);
        m_hub->output_sysex_msg (0, request.data(), (int) request.size(), 0);
        exchange();
    }

    // Cuts the six header bytes and the closing checksum and F7. Of 408 bytes this leaves 400: a
    // 16-byte name and three bytes for each of 128 notes.
    static Bytes body_of (Bytes const& dump) { return Bytes (dump.begin() + 6, dump.end() - 2); }
};

TEST_F (ReruzovTuningTest, StartUpGivesTheHubABankWithOnlyTheTemporaryTable)
{
    ASSERT_TRUE (m_processor->get_app()->post_create (nullptr, false));
    ASSERT_NE (m_hub->tunings, nullptr);
    // The temporary table is not counted in the size; it is reached through its own getter below.
    EXPECT_EQ (m_hub->tunings->size(), 0);
    EXPECT_EQ (m_hub->tunings->get_name(), "TuningTables");
    auto* temp = dynamic_cast<Tuning*> (m_hub->tunings->get_temp_preset (0));
    ASSERT_NE (temp, nullptr);
    EXPECT_EQ (temp->get_name(), "Temp Tuning");
    EXPECT_TRUE (temp->temporary);

    // The window offers no "Tuning" and its tuning page stays an empty black page.
    auto* window = dynamic_cast<kel_gui::MainGUI_Base*> (m_processor->get_app()->get_main_gui_interface());
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->get_item (kel_gui::MainGUI_Base::item_tuning).isVisible());
    auto& page = window->get_tuning_page();
    EXPECT_TRUE (page.note_rows.isEmpty());
    EXPECT_EQ (page.tuning_bar, nullptr);
    EXPECT_EQ (page.getNumChildComponents(), 0);

    // Nothing to send and nothing to take: both refused with a line, nothing reaches the device.
    EXPECT_FALSE (m_layer->upload_tuning (0, -1));
    EXPECT_TRUE (monitor_has ("Tuning upload refused: no tuning table 1"));
    // Program byte 1 addresses table 0, which the empty bank does not have.
    m_device->send_unsolicited (EmulatedDevice::tuning_dump (1, EmulatedDevice::tuning_body ("Lost")));
    exchange();
    EXPECT_TRUE (monitor_has ("Tuning dump for table 1 dropped: no such table"));
    EXPECT_TRUE (device_got().empty());
}

TEST_F (ReruzovTuningTest, UploadSendsEachTableOnceAsItsProgram)
{
    give_tables (3);
    auto& stretch = table (1);
    stretch.table.name = "Stretch";
    stretch.table.entries[60] = { 60, 61, 129 };

    struct Case { int table, program; juce::uint8 program_byte; };
    // Program -1 stands for the table's own number, so table 1 goes out with byte 2. Program 126
    // is the highest accepted one, with byte 127.
    Case const cases[] = { { 1, -1, 2 }, { 1, 0, 1 }, { 1, 126, 127 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.program);
        // Drops earlier traffic, so the comparison below sees this row's messages only.
        m_device->clear_received();
        ASSERT_TRUE (m_layer->upload_tuning (c.table, c.program));
        exchange();

        auto const expected = stretch.table.create_dump (c.program == -1 ? c.table : c.program);
        ASSERT_EQ (expected.size(), 408u);
        EXPECT_EQ (expected[5], c.program_byte);
        EXPECT_EQ (device_got(), std::vector<Bytes> { expected }) << "sent once, no resend";
        EXPECT_EQ (m_device->tuning (c.program_byte), body_of (expected));
    }

    // Bytes 22 + 3 x 60: target 61, fine 129 as 64 and 64.
    auto const kept = m_device->tuning (2);
    // The body lacks the six header bytes, hence 16 here and 22 in the dump. The fine value is
    // scaled to 14 bits: 129 x 64 = 8256 = 64 x 128 + 64.
    EXPECT_EQ (Bytes (kept.begin() + 16 + 180, kept.begin() + 16 + 183), (Bytes { 61, 64, 64 }));

    m_device->clear_received();
    // Program 127 would need byte 128, which does not fit a 7-bit data byte. The next two calls
    // name tables outside 0 to 2; as a table number, -1 has no special meaning.
    EXPECT_FALSE (m_layer->upload_tuning (1, 127));
    EXPECT_TRUE (monitor_has ("Tuning upload refused: program 128 is out of range"));
    EXPECT_FALSE (m_layer->upload_tuning (3, -1));
    EXPECT_FALSE (m_layer->upload_tuning (-1, 0));
    exchange();
    EXPECT_TRUE (device_got().empty());
}

TEST_F (ReruzovTuningTest, ATableSentAndFetchedBackIsUnchanged)
{
    give_tables (3);
    Tuning_Listener listener;
    m_layer->add_listener (&listener);

    auto& patch = table (2);
    patch.table.name = "Pythagorean";
    // Targets lie one below, on or one above their note, and the limit keeps note 0 from going to
    // -1. Fine values wrap at 256 and all differ: note 10 gets target 10 and fine 370 - 256 = 114.
    // An entry that lands on the wrong note therefore shows.
    for (int n = 0; n < 128; ++n)
        patch.table.entries[(size_t) n] = { n, juce::jlimit (0, 127, n + (n % 3) - 1), (n * 37) % 256 };
    // A copy, taken before the table is cleared, so the comparison is not with the patch itself.
    auto const sent = patch.table;

    ASSERT_TRUE (m_layer->upload_tuning (2, -1));
    exchange();

    // Wipes the contents and renames the patch, so a match below can only come from the fetched
    // dump.
    patch.table.clear();
    patch.set_name ("Scratch", kel_app::Preset_Interface::Rename::name_only);
    fetch (2);

    EXPECT_EQ (patch.table.entries, sent.entries);
    EXPECT_EQ (patch.table.name, "Pythagorean");
    EXPECT_EQ (patch.get_name(), "Pythagorean");
    EXPECT_EQ (patch.table.index, 2) << "the patch keeps its own number";
    EXPECT_TRUE (patch.table.modified);
    EXPECT_EQ (listener.received, std::vector<int> { 2 });
    EXPECT_FALSE (m_processor->get_app()->get_app_state().has_setting ("tuning_2")) << "announced, not stored";

    m_layer->remove_listener (&listener);
}

TEST_F (ReruzovTuningTest, ABulkFetchThatWaitsGetsTheTableStoredAndIsWoken)
{
    give_tables (2);
    Tuning_Listener listener;
    m_layer->add_listener (&listener);
    juce::WaitableEvent reply;
    // The layer gets the address of a local here, which is why the pointer is reset at the end of
    // the test.
    m_layer->reply_event = &reply;
    // Selects the other way of taking a dump: the table is stored in the settings and the event
    // signalled, instead of being marked modified and announced to listeners.
    m_layer->tuning_fetch_waiting = true;

    auto body = EmulatedDevice::tuning_body ("Just");
    // Three bytes per note follow the 16-byte name, so these are the target and the two fine bytes
    // of note 64. The division drops its remainder.
    body[16 + 3 * 64] = 63;
    body[16 + 3 * 64 + 1] = 127;
    body[16 + 3 * 64 + 2] = 127;    // (127 x 128 + 127) / 64 = 255
    m_device->set_tuning (1, body);
    fetch (0);

    // A wait of 0 returns at once, so the event must already have been signalled during the fetch.
    EXPECT_TRUE (reply.wait (0));
    EXPECT_TRUE (listener.received.empty());
    EXPECT_FALSE (table (0).table.modified);
    EXPECT_EQ (table (0).table.entries[64], (kel_midi::TuningData::Entry { 64, 63, 255 }));
    // The text holds the name and then note:target:fine for the one altered note; the other notes
    // are not listed.
    EXPECT_EQ (m_processor->get_app()->get_app_state().get_setting ("tuning_0", juce::String()),
               "Just;64:63:255;");

    m_layer->tuning_fetch_waiting = false;
    m_layer->reply_event = nullptr;
    m_layer->remove_listener (&listener);
}

TEST_F (ReruzovTuningTest, FaultyDumpsLeaveTheTablesAsTheyWere)
{
    give_tables (3);
    // The device's programs 1 and 5 get a name the application's tables lack, so a dump taken by
    // mistake would show. Program 5 belongs to table 4, past the three tables.
    m_device->set_tuning (1, EmulatedDevice::tuning_body ("Changed"));
    m_device->set_tuning (5, EmulatedDevice::tuning_body ("Changed"));

    struct Case
    {
        char const* what;
        std::function<void()> fault;
        int number;
        char const* line;
    };

    Case const cases[] = {
        { "a reply from device id 01", [this] { m_device->tuning_reply_id = 1; }, 0, "Ignored" },
        { "a short dump", [this] { m_device->short_tuning_dump = true; }, 0, "Tuning dump dropped: 215 bytes, not 408" },
        { "a program past the bank", [] {}, 4, "Tuning dump for table 5 dropped: no such table" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears the monitor and undoes the previous row's fault before setting the new one;
        // otherwise an old line or an old fault could satisfy this row.
        m_hub->get_monitor().clear();
        m_device->tuning_reply_id = 0;
        m_device->short_tuning_dump = false;
        c.fault();
        fetch (c.number);

        EXPECT_TRUE (monitor_has (c.line));

        // Checks all three tables, not just the requested one, so a dump that lands in the wrong
        // table is noticed as well.
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_TRUE (table (j).table.is_identity());
            EXPECT_EQ (table (j).get_name(), "Init Table " + juce::String (j + 1));
        }
    }
}

// A tuning bar's Upload sends the stored table of its current slot as a tuning dump; its Fetch
// asks the synth for that table, whose dump replaces it.
TEST_F (ReruzovTuningTest, TheTuningBarUploadsAndFetchesItsCurrentTable)
{
    give_tables (3);
    table (1).table.name = "Stretch";
    table (1).table.entries[60] = { 60, 61, 129 };

    kel_gui::Presets_UI::Options options;
    options.tuning_tables = true;
    options.has_load_save = true;
    options.fixed_load_save_labels = true;
    // Answers yes at once by running the continuation itself, so the bar goes ahead without
    // waiting for a user.
    options.can_change = [] (kel_gui::Presets_UI::Continuation k) { k (true); return true; };   // a clean table
    kel_gui::Presets_UI bar (m_processor->get_app(), m_hub->tunings->get_max_size());
    bar.init (m_hub->tunings->get_max_size(), 1, -1);
    bar.set_presets (nullptr, false, m_hub->tunings.get(), 0, options);
    // Stands in for the user's selection. It counts from 0, so both buttons act on table 1, which
    // is program 2 on the device.
    bar.m_current = 1;

    m_device->clear_received();
    bar.buttonClicked (&bar.m_upload);
    exchange();
    EXPECT_EQ (device_got(), std::vector<Bytes> { table (1).table.create_dump (1) });
    EXPECT_TRUE (m_dialogs->records().empty()) << "a table goes without the patch upload's question";

    m_device->set_tuning (2, EmulatedDevice::tuning_body ("From Synth"));
    // Removes the upload from the record, so the next comparison holds the fetch request alone.
    m_device->clear_received();
    bar.buttonClicked (&bar.m_fetch);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xf0, 0x7e, 0x00, 0x08, 0x00, 0x02, 0xf7 } }));
    // The bar's table is checked only after pending work has run, whereas the fixture's own fetch
    // is checked right after exchange().
    kf_test::pump_pending();
    EXPECT_EQ (table (1).table.name, "From Synth");
}

} // namespace
