// The Reruzov application against the emulated Reruzov and Reruzov Zezozi, in both operation
// modes: start-up, fetch, replace, store, sessions, Zezozi banks, program changes, and what the
// application does when the device misbehaves.

#include "kel_gui/presets/Presets_UI.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/HubOnDevice.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>
#include <thread>

using kel_midi::Set;

namespace
{
using Lookup = kel_midi::Presets::Lookup;

using kf_test::EmulatedDevice;
using Mode = EmulatedDevice::Mode;
using Bytes = EmulatedDevice::Bytes;
using Sysex = kel_midi::Sysex_Processor;
using Upload = Sysex::Upload;
using Fetch = kel_midi::Sysex_Processor::Fetch;
using Restore = kel_kf::Reruzov::App::Restore;

using kf_test::operator+;

// A patch image with a name, a filter cutoff (byte 64) and LFO 1 flags (byte 91).
Bytes patch_image (juce::String const& name, int cutoff, int lfo1_flags = 0)
{
    auto image = EmulatedDevice::default_patch();

    for (int i = 0; i < 16; ++i)
        image[(size_t) i] = (juce::uint8) (i < name.length() ? name[i] : ' ');

    image[64] = (juce::uint8) cutoff;
    image[91] = (juce::uint8) lfo1_flags;
    return image;
}

using ReruzovDeviceTest = kf_test::ReruzovOnDeviceTest;

//==============================================================================
TEST_F (ReruzovDeviceTest, StartUpFetchesBothPartsInTheModesOrder)
{
    for (auto const mode : { Mode::reruzov, Mode::zezozi })
    {
        SCOPED_TRACE (mode == Mode::zezozi ? "zezozi" : "reruzov");
        start (mode, [] (EmulatedDevice& device)
        {
            device.set_current_patch (0, patch_image ("Lead", 10, 0x2d));
            device.set_current_patch (1, patch_image ("Bass", 20, 0x02));
            device.set_settings_byte (0, 2);
            device.set_settings_byte (1, 5);
            device.set_settings_byte (4, 15);
        });

        ASSERT_EQ (m_hub->get_port (0)->status.load(), kel_midi::MIDIPort::CONNECTED);
        m_device->clear_received();
        exchange();
        ASSERT_TRUE (kf_test::pump_until ([this] { return value ("/s1/filter/cutoff") == 10 && value ("/s2/filter/cutoff") == 20; }));

        auto const h = header();
        auto const fetch = [&h] (int part) { return h + Bytes { 0x40, (juce::uint8) part, 0xf7 }; };
        std::vector<Bytes> expected;

        if (mode == Mode::zezozi)
            expected = { h + Bytes { 0x03, 0x40, 0xf7 }, h + Bytes { 0x03, 0x0b, 0x01, 0xf7 }, h + Bytes { 0x03, 0x41, 0xf7 },
                         fetch (1), fetch (0), h + Bytes { 0x49, 0xf7 } };
        else
            expected = { fetch (1), fetch (0) };

        EXPECT_EQ (sysex_got(), expected);

        // Both parts, their names and their LFO flags are in the registry.
        EXPECT_EQ (m_params->get_param_ ("/s1/preset/name")->text_val, "Lead");
        EXPECT_EQ (value ("/s1/lfo1/fade"), 2);
        EXPECT_EQ (value ("/s1/lfo1/commonsync"), 1);
        EXPECT_EQ (value ("/s2/lfo1/keysync"), 1);
        EXPECT_TRUE (m_hub->is_startup_complete());

        if (mode == Mode::zezozi)
        {
            // The settings reply moved the three channels.
            auto& port = *m_hub->get_port (0);
            EXPECT_EQ (port.get_channel (0), 3);
            EXPECT_EQ (port.get_channel (1), 6);
            EXPECT_EQ (port.get_channel (2), 16);
        }

        // Later fetches ask for the two parts only.
        m_device->clear_received();
        m_hub->fetch_full_synth_state();
        settle();
        EXPECT_EQ (sysex_got(), (std::vector<Bytes> { fetch (1), fetch (0) }));
        exchange();

        stop();
    }
}

TEST_F (ReruzovDeviceTest, HandshakePassesOnlyForTheConfiguredMode)
{
    struct Case
    {
        Mode app, device;
        int status;
    };

    Case const cases[] = { { Mode::reruzov, Mode::reruzov, kel_midi::MIDIPort::CONNECTED },
                           { Mode::reruzov, Mode::zezozi, kel_midi::MIDIPort::HANDSHAKE_FAILED },
                           { Mode::zezozi, Mode::reruzov, kel_midi::MIDIPort::HANDSHAKE_FAILED },
                           { Mode::zezozi, Mode::zezozi, kel_midi::MIDIPort::CONNECTED } };

    for (auto const& c : cases)
    {
        start (c.app, c.device);
        EXPECT_EQ (m_hub->get_port (0)->status.load(), c.status);
        stop();
    }
}

//==============================================================================
TEST_F (ReruzovDeviceTest, EditingSendsOnThePartsChannel)
{
    start_and_fetch (Mode::reruzov);

    auto& cutoff_2 = *m_params->get_param_ ("/s2/filter/cutoff");
    cutoff_2.set_val (99, Set::no_dirty_notice);
    ASSERT_TRUE (m_hub->output_control (cutoff_2));

    auto& attack_1 = *m_params->get_param_ ("/s1/env2/attack");
    attack_1.set_val (7, Set::no_dirty_notice);
    ASSERT_TRUE (m_hub->output_control (attack_1));

    auto& octave_1 = *m_params->get_param_ ("/s1/patch/octave");
    octave_1.set_val (-6, Set::no_dirty_notice);
    ASSERT_TRUE (m_hub->output_control (octave_1));
    settle();

    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb1, 74, 99 },
                                                   { 0xb0, 99, 0 }, { 0xb0, 98, 1 }, { 0xb0, 6, 7 },
                                                   { 0xb0, 13, 58 } }));
}

TEST_F (ReruzovDeviceTest, ReplaceAndStoreCarryTheExactBytes)
{
    for (auto const mode : { Mode::reruzov, Mode::zezozi })
    {
        SCOPED_TRACE (mode == Mode::zezozi ? "zezozi" : "reruzov");
        start_and_fetch (mode);

        auto const image = patch_image ("Replace", 77, 0x15);
        ASSERT_TRUE (m_layer->send_sysex_buf (1, 1, image.data(), 340));
        settle();
        EXPECT_EQ (sysex_got(), (std::vector<Bytes> { header() + Bytes { 0x00, 0x01, 0x00 } + image + Bytes { 0xf7 } }));
        EXPECT_EQ (m_device->current_patch (1), image);

        // Store the bank's slot 5 into device slot 5 (and into 300 on a Zezozi).
        m_device->clear_received();
        slot (5).set_name ("Stored", kel_midi::Preset::Rename::name_only);
        slot (5).set_val ("/s1/filter/cutoff", 42, false);
        auto const target = mode == Mode::zezozi ? 300 : 5;
        ASSERT_TRUE (m_layer->upload_sysex_buf (1, 0, Upload::bank_slot (5).to (target)));
        settle();

        auto const got = sysex_got();
        ASSERT_EQ (got.size(), 1u);
        auto const command = mode == Mode::zezozi ? Bytes { 0x01, 0x02, 0x00, 0x2c, 0x00 } : Bytes { 0x01, 0x05, 0x00 };
        EXPECT_EQ (Bytes (got[0].begin(), got[0].begin() + 6 + (long) command.size()), header() + command);
        EXPECT_EQ (got[0].size(), 6 + command.size() + 340 + 1);
        EXPECT_EQ (m_device->slot_patch (target)[64], 42);
        EXPECT_TRUE (m_device->slot_patch (target) == Bytes (got[0].end() - 341, got[0].end() - 1));

        // Beyond the device's slots nothing is sent.
        m_device->clear_received();
        EXPECT_FALSE (m_layer->upload_sysex_buf (1, 0, Upload::bank_slot (5).to (mode == Mode::zezozi ? 2048 : 64)));
        settle();
        EXPECT_TRUE (sysex_got().empty());

        stop();
    }
}

TEST_F (ReruzovDeviceTest, SessionGoesOutAsItsValuesInImageOrder)
{
    start_and_fetch (Mode::reruzov);

    ASSERT_TRUE (m_layer->send_sysex_buf (2, 0, nullptr, 0));
    settle();
    auto const first = device_got();

    // 46 controllers and 19 NRPNs of three messages; reverb type (byte 0, NRPN 1:18) leads.
    ASSERT_EQ (first.size(), 46u + 19u * 3u);
    EXPECT_EQ (first[0], (Bytes { 0xbf, 99, 1 }));
    EXPECT_EQ (first[1], (Bytes { 0xbf, 98, 18 }));
    EXPECT_EQ (first[3], (Bytes { 0xbf, 99, 1 }));   // reverb decay, byte 1

    // Every value is forced: the same session again sends everything again.
    m_device->clear_received();
    ASSERT_TRUE (m_layer->send_sysex_buf (2, 0, nullptr, 0));
    settle();
    EXPECT_EQ (device_got(), first);

    // A given image's values are taken first: byte 59 is synth 1's pan (CC 117 on channel 16).
    Bytes session (80, 0);
    session[59] = 100;
    m_device->clear_received();
    ASSERT_TRUE (m_layer->send_sysex_buf (2, 0, session.data(), 80));
    settle();
    EXPECT_EQ (value ("/ss/pan/synth1"), 36);
    auto const got = device_got();
    EXPECT_NE (std::find (got.begin(), got.end(), Bytes { 0xbf, 117, 100 }), got.end());
}

//==============================================================================
class ZezoziBankTest : public ReruzovDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::zezozi, [] (EmulatedDevice& device)
        {
            for (int i = 0; i < 8; ++i)
                device.set_slot_patch (i, patch_image ("Bulk " + juce::String (i), 10 + i));
        });

        m_processor->get_app()->get_app_state().set_switch ("zezozi_has_bulk_fetch", true);

        for (int i = 0; i < 16; ++i)
            slot (i).set_name ("Old " + juce::String (i), kel_midi::Preset::Rename::name_only);
    }

    // One step of the bulk task: fetch bank g and wait for its end.
    bool fetch_bank (int g)
    {
        juce::WaitableEvent done;
        m_layer->fetch_sysex_buf (1, 0, Fetch::bulk_slot (g).signalling (&done));
        auto const ok = kf_test::pump_until ([&] { settle(); return done.wait (0); }, 3000);
        exchange();
        return ok;
    }

    std::vector<juce::String> names (int first, int count)
    {
        std::vector<juce::String> out;

        for (int i = first; i < first + count; ++i)
            out.push_back (slot (i).get_name (kel_midi::Preset::Name::plain));

        return out;
    }
};

TEST_F (ZezoziBankTest, BulkBankFillsEightSlotsAndAnEmptyBankResetsThem)
{
    ASSERT_TRUE (fetch_bank (0));
    ASSERT_TRUE (fetch_bank (1));
    m_layer->bulk_fetch_completed (true);
    settle();

    std::vector<juce::String> expected;

    for (int i = 0; i < 8; ++i)
        expected.push_back ("Bulk " + juce::String (i));

    EXPECT_EQ (names (0, 8), expected);
    EXPECT_EQ (slot (3).get_val ("/s1/filter/cutoff"), 13);
    EXPECT_EQ (names (8, 8), std::vector<juce::String> (8, "Init Patch"));
    EXPECT_FALSE (m_layer->last_bulk_failed());

    // Packs on before the first bank, off after the last.
    auto const got = sysex_got();
    ASSERT_GE (got.size(), 4u);
    EXPECT_EQ (got.front(), (header() + Bytes { 0x03, 0x40, 0xf7 }));
    EXPECT_EQ (got[1], (header() + Bytes { 0x03, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0x02, 0xf7 }));
    EXPECT_EQ (got.back(), (header() + Bytes { 0x03, 0x41, 0xf7 }));

    // A current-patch fetch after the bulk loads the edit buffer again.
    m_device->set_current_patch (0, patch_image ("After", 66));
    m_layer->fetch_sysex_buf (1, 0, Fetch::single());
    ASSERT_TRUE (kf_test::pump_until ([this] { settle(); return value ("/s1/filter/cutoff") == 66; }));
}

TEST_F (ZezoziBankTest, BrokenBulkRepliesChangeNoSlot)
{
    struct Case
    {
        char const* name;
        std::function<void (EmulatedDevice&)> fault;
        std::vector<int> lost;          // slots of bank 0 that keep their old patch
        char const* monitor;
    };

    Case const cases[] = {
        { "dropped packet", [] (EmulatedDevice& d) { d.drop_packet = 3; }, { 1 }, "patch of packet 4 discarded" },
        { "swapped packets", [] (EmulatedDevice& d) { d.swap_packets = true; }, { 0 }, "discarded" },
        { "short packet", [] (EmulatedDevice& d) { d.short_packet = 4; }, { 1 }, "short (255 bytes), discarded" },
        { "project outside the bank", [] (EmulatedDevice& d) { d.bulk_project_override = 20; }, { 0, 1, 2, 3, 4, 5, 6, 7 },
          "outside the patch bank" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int i = 0; i < 8; ++i)
            slot (i).set_name ("Old " + juce::String (i), kel_midi::Preset::Rename::name_only);

        m_device->drop_packet = 0;
        m_device->swap_packets = false;
        m_device->short_packet = 0;
        m_device->bulk_project_override = -1;
        c.fault (*m_device);

        ASSERT_TRUE (fetch_bank (0));
        m_layer->bulk_fetch_completed (false);
        settle();

        for (int i = 0; i < 8; ++i)
        {
            auto const lost = std::find (c.lost.begin(), c.lost.end(), i) != c.lost.end();
            EXPECT_EQ (slot (i).get_name (kel_midi::Preset::Name::plain), lost ? "Old " + juce::String (i) : "Bulk " + juce::String (i)) << i;
        }

        EXPECT_TRUE (monitor_has (c.monitor));
        EXPECT_TRUE (m_layer->last_bulk_failed());

        // Nothing of the project the reply names was touched either.
        EXPECT_EQ (m_bank->size(), 128);
    }

    // An empty-bank reply naming a bank outside the patch bank resets nothing.
    m_device->bulk_project_override = 20;
    juce::WaitableEvent done;
    m_layer->fetch_sysex_buf (1, 0, Fetch::bulk_slot (1).signalling (&done));
    exchange();
    m_layer->bulk_fetch_completed (false);
    EXPECT_EQ (names (8, 8)[0], "Old 8");
    EXPECT_TRUE (monitor_has ("Zezozi Bulk Empty: project 20, bank 1 is outside the patch bank, ignored"));
}

TEST_F (ZezoziBankTest, SdReplySetsTheBankLayout)
{
    auto& state = m_processor->get_app()->get_app_state();
    state.set_switch ("zezozi_has_banks", true);

    m_device->set_sd_state (3);
    m_device->clear_received();
    auto const sd = m_layer->get_sysex_cmd_msg (kel_kf::Reruzov::CHECK_ZEZOZI_SD,
                                                Sysex::Message_Ends::complete());
    m_hub->output_sysex_msg (0, sd.data(), (int) sd.size(), 0);
    // The new slots are made on a worker: under the sanitizers that takes seconds.
    ASSERT_TRUE (kf_test::pump_until ([this] { settle(); return m_bank->size() == 2048; }, 30000));
    EXPECT_EQ (m_bank->get_num_banks(), 16);

    // An echoed request carries no state: the layout stays.
    m_device->echo_requests = true;
    m_hub->output_sysex_msg (0, sd.data(), (int) sd.size(), 0);
    exchange();
    EXPECT_EQ (m_bank->size(), 2048);
    EXPECT_TRUE (monitor_has ("Zezozi SD: no state byte, ignored"));

    m_device->echo_requests = false;
    m_device->set_sd_state (1);
    m_hub->output_sysex_msg (0, sd.data(), (int) sd.size(), 0);
    ASSERT_TRUE (kf_test::pump_until ([this] { settle(); return m_bank->size() == 128; }));
    EXPECT_EQ (m_bank->get_num_banks(), 1);
}

// Growing to 2048 slots keeps the first 128 patches as they are (the same patches, the same
// content) and gives every new slot a patch of its own number, as the start-up fills a slot.
TEST_F (ZezoziBankTest, GrownBankKeepsItsSlotsAndFillsTheNewOnes)
{
    m_processor->get_app()->get_app_state().set_switch ("zezozi_has_banks", true);

    auto const stored = [this] (int i)
    {
        juce::XmlElement element ("Patch");
        slot (i).store (element);
        return slot (i).get_name (kel_midi::Preset::Name::plain) + "|" + element.toString();
    };

    std::vector<juce::String> before;
    std::vector<kel_midi::Preset*> patches;

    for (int i = 0; i < 128; ++i)
    {
        before.push_back (stored (i));
        patches.push_back (&slot (i));
    }

    // Slot 127 is as the start-up made it: what every new slot must hold, under its own name.
    auto const fresh = stored (127).fromFirstOccurrenceOf ("|", false, false);
    ASSERT_TRUE (stored (127).startsWith ("Init P128|"));
    ASSERT_NE (before[0], stored (127));

    m_device->set_sd_state (3);
    auto const sd = m_layer->get_sysex_cmd_msg (kel_kf::Reruzov::CHECK_ZEZOZI_SD, Sysex::Message_Ends::complete());
    m_hub->output_sysex_msg (0, sd.data(), (int) sd.size(), 0);
    ASSERT_TRUE (kf_test::pump_until ([this] { settle(); return m_bank->size() == 2048; }, 30000));
    EXPECT_EQ (m_bank->get_num_banks(), 16);

    for (int i = 0; i < 128; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (&slot (i), patches[(size_t) i]);
        EXPECT_EQ (stored (i), before[(size_t) i]);
    }

    for (int i = 128; i < 2048; ++i)
    {
        auto const& patch = slot (i);

        if (patch.index != i || patch.owner != m_bank || stored (i) != "Init P" + juce::String (i + 1) + "|" + fresh)
        {
            ADD_FAILURE() << "slot " << i << " holds patch " << patch.index << ": " << stored (i);
            break;
        }
    }

    EXPECT_EQ (m_bank->get_names (15, false).size(), 128);
}

// Closing the application while the bank grows neither waits for the growth nor lets it reach
// what is gone (run under the address sanitizer to see the difference).
TEST_F (ZezoziBankTest, ClosingWhileTheBankGrowsIsSafe)
{
    m_processor->get_app()->get_app_state().set_switch ("zezozi_has_banks", true);
    m_device->set_sd_state (3);
    auto const sd = m_layer->get_sysex_cmd_msg (kel_kf::Reruzov::CHECK_ZEZOZI_SD, Sysex::Message_Ends::complete());
    m_hub->output_sysex_msg (0, sd.data(), (int) sd.size(), 0);
    ASSERT_TRUE (kf_test::pump_until ([this] { settle(); return m_bank->get_max_size() == 2048; }));

    stop();
    kf_test::pump_pending();
}

TEST_F (ZezoziBankTest, SettingsWithImpossibleChannelsAreIgnored)
{
    auto& port = *m_hub->get_port (0);
    auto const before = std::make_tuple (port.get_channel (0), port.get_channel (1), port.get_channel (2));

    m_device->set_settings_byte (4, 0x20);
    m_layer->fetch_sysex_buf (3, 0, Fetch::single());
    exchange();

    EXPECT_EQ (std::make_tuple (port.get_channel (0), port.get_channel (1), port.get_channel (2)), before);
    EXPECT_TRUE (monitor_has ("Zezozi Settings: channel out of range"));
}

//==============================================================================
TEST_F (ReruzovDeviceTest, BrokenOrUnaskedDumpsChangeNothing)
{
    start_and_fetch (Mode::reruzov, [] (EmulatedDevice& device) { device.set_current_patch (0, patch_image ("Kept", 30)); });
    ASSERT_EQ (value ("/s1/filter/cutoff"), 30);
    m_device->set_current_patch (0, patch_image ("Bad", 90));

    struct Case
    {
        char const* name;
        std::function<void (EmulatedDevice&)> fault;
        char const* monitor;
    };

    Case const cases[] = {
        { "short dump", [] (EmulatedDevice& d) { d.dump_length_delta = -10; }, "Patch dump of 340 bytes for part 0 ignored" },
        { "long dump", [] (EmulatedDevice& d) { d.dump_length_delta = 4; }, "Patch dump of 354 bytes for part 0 ignored" },
        { "part 2", [] (EmulatedDevice& d) { d.dump_part_override = 2; }, "Patch dump of 350 bytes for part 2 ignored" },
        { "wrong product", [] (EmulatedDevice& d) { d.wrong_product = true; }, "Ignored" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        m_device->dump_length_delta = 0;
        m_device->dump_part_override = -1;
        m_device->wrong_product = false;
        c.fault (*m_device);

        m_layer->fetch_sysex_buf (1, 0, Fetch::single());
        exchange();
        EXPECT_EQ (value ("/s1/filter/cutoff"), 30);
        EXPECT_TRUE (monitor_has (c.monitor));
    }

    // The unanswered fetches leave no credit behind for a dump nobody asked for.
    m_device->wrong_product = false;
    m_device->dump_length_delta = 0;
    m_layer->fetch_counter = 0;
    m_device->set_current_patch (0, patch_image ("Asked", 31));
    m_layer->fetch_sysex_buf (1, 0, Fetch::single());
    exchange();
    ASSERT_EQ (value ("/s1/filter/cutoff"), 31);
    EXPECT_EQ (m_layer->fetch_counter.load(), 0);

    m_device->send_unsolicited (EmulatedDevice::patch_dump (Mode::reruzov, 0, patch_image ("Pushed", 91)));
    exchange();
    EXPECT_EQ (value ("/s1/filter/cutoff"), 31);
    EXPECT_TRUE (monitor_has ("Patch dump not asked for, ignored"));
}

TEST_F (ReruzovDeviceTest, ConcurrentRequestsKeepTheirOwnBytes)
{
    start_and_fetch (Mode::reruzov);
    m_device->silent = true;

    std::thread other ([this] { for (int i = 0; i < 200; ++i) m_layer->fetch_sysex_buf (1, 1, Fetch::single()); });

    for (int i = 0; i < 200; ++i)
        m_layer->fetch_sysex_buf (1, 0, Fetch::single());

    other.join();
    settle();

    int parts[2] = { 0, 0 };

    for (auto const& bytes : sysex_got())
    {
        ASSERT_EQ (bytes.size(), 9u);
        ASSERT_LT (bytes[7], 2);
        ++parts[bytes[7]];
    }

    EXPECT_EQ (parts[0], 200);
    EXPECT_EQ (parts[1], 200);
}

TEST_F (ReruzovDeviceTest, BulkStepsRefuseSlotsAProgramChangeCannotReach)
{
    start_and_fetch (Mode::zezozi);   // 128 slots; no bulk-fetch switch: program changes
    m_bank->set_num (128, 1, -1);

    EXPECT_TRUE (m_layer->fetch_sysex_buf (1, 0, Fetch::bulk_slot (5)));
    settle();
    EXPECT_EQ (device_got().front(), (Bytes { 0xb0, 0x20, 0 }));   // bank select, then program 5
    EXPECT_EQ (device_got()[1], (Bytes { 0xc0, 5 }));

    m_device->clear_received();
    EXPECT_FALSE (m_layer->fetch_sysex_buf (1, 0, Fetch::bulk_slot (130)));
    settle();
    EXPECT_TRUE (device_got().empty());
    EXPECT_TRUE (monitor_has ("Fetch patch 130: not reachable by program change, skipped"));
    m_layer->bulk_fetch_completed (true);
}

//==============================================================================
// The pauses the device needs between messages: the same bytes in the same order, with at least
// the pause between them, while the caller on the message thread goes on at once (a pause that
// runs on the message thread fails the test).

TEST_F (ReruzovDeviceTest, DevicePausesKeepTheirGapsWithoutHoldingTheMessageThread)
{
    struct Case
    {
        char const* name;
        Mode mode;
        bool fetched;                                 // start-up fetch done before act
        std::function<void()> act;
        std::function<std::vector<Bytes>()> expected; // consecutive messages the device receives
        std::vector<double> gaps;                     // least ms before each, after the one before
    };

    auto const fetch = [this] (int part) { return header() + Bytes { 0x40, (juce::uint8) part, 0xf7 }; };
    auto const packs = [this] (int on) { return header() + Bytes { 0x03, (juce::uint8) (on ? 0x40 : 0x41), 0xf7 }; };
    auto const sd = [this] { return header() + Bytes { 0x03, 0x0b, 0x01, 0xf7 }; };

    Case const cases[] = {
        { "bulk step: the slot's program change, then its fetch", Mode::reruzov, true,
          [this] { m_bank->set_num (128, 1, -1); EXPECT_TRUE (m_layer->fetch_sysex_buf (1, 0, Fetch::bulk_slot (5))); },
          [&] { return std::vector<Bytes> { { 0xb0, 0x20, 0 }, { 0xc0, 5 }, fetch (0) }; }, { 0, 0, 10 } },
        { "first Zezozi fetch: packs on, SD check, packs off", Mode::zezozi, false,
          [this] { ASSERT_TRUE (kf_test::pump_until ([this] { return m_layer->is_startup_done(); })); },
          [&] { return std::vector<Bytes> { packs (1), sd(), packs (0), fetch (1) }; }, { 0, 20, 20, 0 } },
        { "program change with the state: the values after it", Mode::reruzov, true,
          [this]
          {
              // The values go out on the port's own channel, which the Reruzov leaves unset.
              m_hub->send_state_on_pc = true;
              m_hub->get_port (0)->channel = 1;
              m_hub->get_port (0)->clear_last_values();
              m_hub->output_pc (0, 7);
          },
          [this] { return std::vector<Bytes> { { 0xb0, 0x20, 0 }, { 0xc0, 7 }, device_got().at (2) }; }, { 0, 0, 5 } },
        { "morph with a send delay: each value after the delay", Mode::reruzov, true,
          [this]
          {
              m_hub->bulk_send_delay = 15;

              for (auto const& [index, cut] : { std::pair { 0, 20 }, std::pair { 1, 80 } })
              {
                  auto image = EmulatedDevice::patch_image ("Same", cut);
                  image[66] = (juce::uint8) cut;   // the resonance moves with the cutoff
                  slot (index).sysex_buf.set_image (image.data(), (int) image.size());
              }

              kel_midi::Parameters::Morph_Options how;
              how.position = 127.0f;
              how.send = true;
              EXPECT_GE (m_params->morph (slot (0), slot (1), how), 2);
              m_hub->bulk_send_delay = 0;
          },
          [] { return std::vector<Bytes> { { 0xb0, 71, 80 }, { 0xb0, 74, 80 } }; }, { 0, 15 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.fetched)
            start_and_fetch (c.mode);
        else
            start (c.mode);

        c.act();
        settle();

        auto const got = m_device->received();
        auto const expected = c.expected();
        auto const bytes = device_got();
        auto const first = std::search (bytes.begin(), bytes.end(), expected.begin(), expected.end());
        ASSERT_NE (first, bytes.end()) << "the expected messages, in order and side by side";

        auto const at = (size_t) std::distance (bytes.begin(), first);

        for (size_t i = 1; i < expected.size(); ++i)
            EXPECT_GE (got[at + i].time_ms - got[at + i - 1].time_ms, c.gaps[i] - 0.01) << "before message " << i;

        if (m_layer->is_bulk())
            m_layer->bulk_fetch_completed (true);

        exchange();
        stop();
    }
}

TEST_F (ReruzovDeviceTest, TheReplyTimerRunsOnlyWhileAReplyIsAwaited)
{
    start_and_fetch (Mode::reruzov);

    // Nothing waits: the timer's next look stops it.
    m_hub->reply_timer_callback();
    EXPECT_FALSE (m_hub->is_watching_replies());

    // A request starts it; once the reply is in, its next look stops it again.
    EXPECT_TRUE (m_layer->fetch_sysex_buf (1, 0, Fetch::single()));
    EXPECT_TRUE (m_hub->is_watching_replies());
    exchange();
    ASSERT_FALSE (m_layer->is_waiting_for_reply());
    m_hub->reply_timer_callback();
    EXPECT_FALSE (m_hub->is_watching_replies());

    // So does a handshake, until the device has answered it.
    m_hub->start_connection (*m_hub->get_port (0));
    EXPECT_TRUE (m_hub->is_watching_replies());
    exchange();
    m_hub->reply_timer_callback();
    EXPECT_FALSE (m_hub->is_watching_replies());
}

//==============================================================================
TEST_F (ReruzovDeviceTest, ProgramChangesFromTheDevice)
{
    start_and_fetch (Mode::reruzov);
    auto* app = static_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    app->create_gui (true);
    auto& gui = *dynamic_cast<kel_kf::Reruzov::MainGUI*> (app->get_main_gui_interface());
    auto& state = app->get_app_state();
    state.set_setting ("track_pc", 1);

    slot (3).set_val ("/s1/filter/cutoff", 55, false);
    slot (4).set_val ("/s1/filter/cutoff", 44, false);

    // Synth 1's channel while its page is shown: slot 3 is loaded, nothing is sent back.
    gui.set_selected_synth (0);
    m_device->send_unsolicited ({ 0xc0, 3 });
    ASSERT_TRUE (kf_test::pump_until ([this] { settle(); return value ("/s1/filter/cutoff") == 55; }));
    EXPECT_TRUE (monitor_has ("handle_pc: load: 1, in_midi_ch: 1, synth_1: 1, synth_2: 2, process: 1"));
    EXPECT_TRUE (sysex_got().empty());
    // The patch bar shows the device's new patch too.
    auto& bar = *gui.get_patch_bar();
    EXPECT_EQ (bar.m_current, 3);
    EXPECT_EQ (bar.m_patch_combo.getSelectedId(), 4);
    EXPECT_EQ (bar.m_pending.load(), -1);

    // Synth 2's channel while synth 1 is shown: logged, nothing loaded.
    auto const synth2_cutoff = value ("/s2/filter/cutoff");
    m_device->send_unsolicited ({ 0xc1, 4 });
    exchange();
    EXPECT_TRUE (monitor_has ("handle_pc: load: 1, in_midi_ch: 2, synth_1: 1, synth_2: 2, process: 0"));
    EXPECT_EQ (value ("/s2/filter/cutoff"), synth2_cutoff);
    EXPECT_NE (synth2_cutoff, 44);

    // A bank select is no program change: nothing is loaded.
    m_device->send_unsolicited ({ 0xb0, 0x20, 4 });
    exchange();
    EXPECT_EQ (value ("/s1/filter/cutoff"), 55);

    // The session channel: with "track_session_change" a short pause, then one re-fetch for
    // any number of program changes; never a wait on the input thread.
    m_device->send_unsolicited ({ 0xcf, 1 });
    exchange();
    EXPECT_FALSE (m_hub->is_session_refetch_pending());

    state.set_setting ("track_session_change", 1);
    m_device->clear_received();
    m_device->send_unsolicited ({ 0xcf, 1 });
    m_device->send_unsolicited ({ 0xcf, 2 });
    exchange();
    EXPECT_TRUE (m_hub->is_session_refetch_pending());
    EXPECT_TRUE (sysex_got().empty());

    m_hub->session_refetch_timer_callback();
    settle();
    auto const fetch = [this] (int part) { return header() + Bytes { 0x40, (juce::uint8) part, 0xf7 }; };
    EXPECT_EQ (sysex_got(), (std::vector<Bytes> { fetch (1), fetch (0) }));
    EXPECT_FALSE (m_hub->is_session_refetch_pending());
    exchange();
}

TEST_F (ReruzovDeviceTest, HostProgramChangesPickTheApplicationsLists)
{
    start_and_fetch (Mode::reruzov);

    struct Listener : kel_midi::MIDIProcessor::Listener
    {
        void midi_preset_loaded (kel_app::Preset_Interface&, int part, bool) override { parts.push_back (part); }
        std::vector<int> parts;
    } listener;

    m_hub->add_listener (&listener);
    m_hub->last_host_bank_lsb = 16;
    slot (7).set_name ("Seven", kel_midi::Preset::Rename::also_in_image);

    EXPECT_TRUE (m_hub->set_prog_change (2, 7, kel_midi::Send_Flags::pass_on));
    settle();
    auto got = sysex_got();
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (Bytes (got[0].begin() + 6, got[0].begin() + 9), (Bytes { 0x00, 0x01, 0x00 }));

    // Program 64 is beyond the lists; a session program above 31 sends nothing, but the
    // listeners hear of it.
    m_device->clear_received();
    EXPECT_TRUE (m_hub->set_prog_change (1, 64, kel_midi::Send_Flags::pass_on));
    EXPECT_TRUE (m_hub->set_prog_change (16, 40, kel_midi::Send_Flags::pass_on));
    settle();
    EXPECT_TRUE (device_got().empty());
    EXPECT_EQ (listener.parts, (std::vector<int> { 1, 15 }));

    // The session channel takes the session of that slot from the window's session bank, as
    // its values: never a patch image read as a session.
    auto* app = static_cast<kel_kf::Reruzov::App*> (m_processor->get_app());

    if (app->get_main_gui_interface() == nullptr)
        app->create_gui (true);

    auto& sessions = dynamic_cast<kel_kf::Reruzov::MainGUI*> (app->get_main_gui_interface())->get_session_bank();
    auto& session = *dynamic_cast<kel_midi::Preset*> (sessions.get (2, Lookup::load_now));
    session.sysex_buf.get_image()[59] = 100;   // synth 1's pan
    m_device->clear_received();
    EXPECT_TRUE (m_hub->set_prog_change (16, 2, kel_midi::Send_Flags::pass_on));
    exchange();   // the window's bank is read on the message thread
    auto const values = device_got();
    EXPECT_TRUE (sysex_got().empty());
    EXPECT_NE (std::find (values.begin(), values.end(), Bytes { 0xbf, 117, 100 }), values.end());
    m_hub->remove_listener (&listener);
}

// The host's state holds both parts as they sound: each taken from the parameters, whether or
// not an editor is open. With the patches asked for, each goes back to the device.
TEST_F (ReruzovDeviceTest, HostStateKeepsBothPartsAndSendsThemBack)
{
    start_and_fetch (Mode::reruzov, [] (EmulatedDevice& device)
    {
        device.set_current_patch (0, patch_image ("One", 11));
        device.set_current_patch (1, patch_image ("Two", 22));
    });

    auto* app = static_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    auto& cutoff_1 = *m_params->get_param_ ("/s1/filter/cutoff");
    auto& cutoff_2 = *m_params->get_param_ ("/s2/filter/cutoff");
    cutoff_1.set_val (33);
    cutoff_2.set_val (44);

    juce::XmlElement state ("Knobforge-Reruzov");
    app->store_current_state (state);

    // The parts stand in for the generic edit buffer; the ports and the plug-in favourites
    // follow, each once.
    juce::StringArray tags;

    for (auto const* child : state.getChildIterator())
        tags.add (child->getTagName());

    EXPECT_EQ (tags, juce::StringArray ({ "current_state_0", "current_state_1", "per_instance", "favourites" }));
    EXPECT_EQ (state.getChildByName ("current_state_0")->getStringAttribute ("name"), "One");
    EXPECT_EQ (state.getChildByName ("current_state_1")->getStringAttribute ("name"), "Two");

    // Restoring without the patches sends nothing.
    m_device->clear_received();
    app->restore_current_state (state, Restore::ports_only);
    settle();
    EXPECT_TRUE (sysex_got().empty());

    // With them, each part gets its stored patch, and the device is asked for it again.
    cutoff_1.set_val (1);
    cutoff_2.set_val (2);
    app->restore_current_state (state, Restore::patches | Restore::fetch_after);
    settle();
    EXPECT_EQ ((int) cutoff_1.val, 33);
    EXPECT_EQ ((int) cutoff_2.val, 44);

    auto const got = sysex_got();
    ASSERT_GE (got.size(), 4u);
    EXPECT_EQ (Bytes (got[0].begin() + 6, got[0].begin() + 9), (Bytes { 0x00, 0x00, 0x00 }));
    EXPECT_EQ (got[0][9 + 64], 33);
    EXPECT_EQ (got[1], (header() + Bytes { 0x40, 0x00, 0xf7 }));
    EXPECT_EQ (Bytes (got[2].begin() + 6, got[2].begin() + 9), (Bytes { 0x00, 0x01, 0x00 }));
    EXPECT_EQ (got[2][9 + 64], 44);
    EXPECT_EQ (got[3], (header() + Bytes { 0x40, 0x01, 0xf7 }));
    exchange();
}

// A plug-in's state holds the session beside the parts; with the patches asked for, the
// session's restored values go back to the device as its controls send them.
TEST_F (ReruzovDeviceTest, HostStateBringsTheSessionBackToTheDevice)
{
    m_wrapper = juce::AudioProcessor::wrapperType_VST3;
    start_and_fetch (Mode::reruzov);
    auto* app = static_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    auto& cutoff = *m_params->get_param_ ("/ss/filter/cutoff");
    cutoff.set_val (-32, Set::no_dirty_notice);

    juce::XmlElement state ("Knobforge-Reruzov");
    app->store_current_state (state);
    ASSERT_NE (state.getChildByName ("host_values"), nullptr) << state.toString().substring (0, 600);

    // Without the patches the editor takes the session back and the device hears nothing.
    cutoff.set_val (0, Set::no_dirty_notice);
    m_device->clear_received();
    app->restore_current_state (state, Restore::sound);
    settle();
    EXPECT_EQ ((int) cutoff.val, -32);
    EXPECT_TRUE (device_got().empty());

    cutoff.set_val (0, Set::no_dirty_notice);
    app->restore_current_state (state, Restore::patches);
    settle();
    EXPECT_EQ ((int) cutoff.val, -32);

    // The parts' images, then the one session value that changed.
    auto const got = device_got();
    ASSERT_EQ (got.size(), 3u);
    EXPECT_EQ (got[0][0], 0xf0);
    EXPECT_EQ (got[1][0], 0xf0);
    EXPECT_EQ (got[2], (Bytes { 0xbf, 74, 32 }));
    exchange();
}

// A host state with two different parts comes back as two parts, into the parameters and each
// into its own edit buffer, so saving again gives both back (part 0 was lost to part 1 when
// both went through buffer 0). Without the patches asked for, the device hears nothing.
TEST_F (ReruzovDeviceTest, HostStateRestoresEachPartIntoItsOwnBuffer)
{
    start_and_fetch (Mode::reruzov);
    auto* app = static_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    auto& cutoff_1 = *m_params->get_param_ ("/s1/filter/cutoff");
    auto& cutoff_2 = *m_params->get_param_ ("/s2/filter/cutoff");
    cutoff_1.set_val (33);
    cutoff_2.set_val (44);

    juce::XmlElement saved ("Knobforge-Reruzov");
    app->store_current_state (saved);

    cutoff_1.set_val (1);
    cutoff_2.set_val (2);
    m_device->clear_received();
    app->restore_current_state (saved, Restore::sound);
    settle();
    EXPECT_TRUE (sysex_got().empty());

    EXPECT_EQ ((int) cutoff_1.val, 33);
    EXPECT_EQ ((int) cutoff_2.val, 44);
    EXPECT_EQ (dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (0))->get_val ("/s1/filter/cutoff"), 33);
    EXPECT_EQ (dynamic_cast<kel_midi::Preset*> (m_bank->get_temp_preset (1))->get_val ("/s1/filter/cutoff"), 44);

    juce::XmlElement again ("Knobforge-Reruzov");
    app->store_current_state (again);
    EXPECT_TRUE (again.isEquivalentTo (&saved, false)) << again.toString() << "\n" << saved.toString();
}

TEST_F (ReruzovDeviceTest, HostUpdateMovesOnlySynth2sHighGainSlider)
{
    start_and_fetch (Mode::reruzov);
    auto* app = m_processor->get_app();
    auto& hi_gain = *m_params->get_param (396);
    ASSERT_EQ (hi_gain.key, "/s2/eq/higain");

    EXPECT_FALSE (app->host_update (hi_gain, 0.5));   // no slider bound yet

    juce::Slider slider;
    slider.setRange (-64, 63, 1);
    hi_gain.control = &slider;
    EXPECT_TRUE (app->host_update (hi_gain, 1.0));
    EXPECT_EQ (slider.getValue(), 63.0);
    EXPECT_TRUE (app->host_update (hi_gain, 0.0));
    EXPECT_EQ (slider.getValue(), -64.0);
    EXPECT_FALSE (app->host_update (*m_params->get_param_ ("/s1/eq/higain"), 1.0));
    hi_gain.control = nullptr;
}

TEST_F (ReruzovDeviceTest, MutesUseTheSessionAndDrumChannels)
{
    start_and_fetch (Mode::reruzov);
    auto& port = *m_hub->get_port (0);
    port.set_channel (2, 5, false);     // drums moved to channel 5
    m_params->get_param_ ("/ss/mixer/synth2")->set_val (0, Set::no_dirty_notice);
    m_params->get_param_ ("/ss/drum2/level")->set_val (90, Set::no_dirty_notice);

    m_hub->set_mute (1, false);         // level 0 unmutes to 100
    m_hub->set_mute (3, true);
    m_hub->set_mute (3, false);
    m_hub->set_mute (9, true);          // no such part
    settle();

    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xbf, 14, 100 }, { 0xb4, 23, 0 }, { 0xb4, 23, 90 } }));
    EXPECT_EQ (value ("/ss/drum2/level"), 90);
}

TEST_F (ReruzovDeviceTest, WholeBankUploadRunsOnAWorker)
{
    start_and_fetch (Mode::reruzov);
    m_hub->upload_pause_ms = 0;

    for (int i = 0; i < 64; ++i)
        slot (i).set_val ("/s1/filter/cutoff", i, false);

    ASSERT_TRUE (m_hub->upload_synth (-1));
    m_hub->wait_for_upload();
    settle();

    EXPECT_EQ (sysex_got().size(), 64u);

    for (int i : { 0, 31, 63 })
        EXPECT_EQ (m_device->slot_patch (i)[64], i) << i;
}

} // namespace

// The input thread hands the work of a reply to the message thread. Work still queued when the
// application has gone is dropped; it never reaches the hub, layer or bank that went with it
// (run in the AddressSanitizer build to see a use after free).
TEST_F (ReruzovDeviceTest, WorkQueuedForTheMessageThreadIsDroppedWhenTheApplicationGoes)
{
    start_and_fetch (Mode::reruzov);
    auto& state = m_processor->get_app()->get_app_state();
    state.set_setting ("track_pc", 1);
    state.set_setting ("track_session_change", 1);

    // A session program change and the dump of part 1's fetch, both taken on the input thread.
    auto const queue_work = [this] (juce::uint8 program)
    {
        m_device->set_current_patch (1, patch_image ("Queued", 33));
        m_device->send_unsolicited ({ 0xcf, program });
        ASSERT_TRUE (m_layer->fetch_sysex_buf (1, 1, Fetch::single()));
        settle();
        ASSERT_EQ (m_layer->fetch_counter.load(), 0);
    };

    // While everything lives, the work runs: the re-fetch waits its pause, part 1 is loaded
    // into the editor, which then works on the part the window shows (synth 1): the fetch of
    // the other part leaves the edited one as it was.
    ASSERT_NE (m_processor->get_app()->get_main_gui_interface(), nullptr);
    queue_work (1);
    m_hub->set_current_sysex_buf (1, 1);
    kf_test::pump_pending();
    EXPECT_TRUE (m_hub->is_session_refetch_pending());
    EXPECT_EQ (m_hub->get_current_instance(), 0);
    EXPECT_EQ (value ("/s2/filter/cutoff"), 33);

    // Queued again, then the application goes before the message thread gets to it.
    queue_work (2);
    stop();
    kf_test::pump_pending();
}

//==============================================================================
// The host's audio thread, the device's input and the window all at once: host notes keep
// their order on the way to the device, and no thread reaches into another's objects (this test
// is the one the thread sanitizer build watches for that).
TEST_F (ReruzovDeviceTest, HostMidiDeviceInputAndWindowRunTogether)
{
    start_and_fetch (Mode::reruzov);
    auto* app = static_cast<kel_kf::Reruzov::App*> (m_processor->get_app());
    app->create_gui (true);
    auto& gui = *dynamic_cast<kel_kf::Reruzov::MainGUI*> (app->get_main_gui_interface());
    app->get_app_state().set_setting ("track_pc", 1);
    m_hub->midi_thru = true;
    m_processor->prepareToPlay (48000.0, 64);
    m_device->clear_received();

    constexpr int blocks = 200;
    std::atomic<bool> host_done { false };
    std::thread host ([&]
    {
        juce::AudioBuffer<float> audio (2, 64);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, b % 128, (juce::uint8) (1 + b / 128)), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, b % 128), 1);
            if (b % 50 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1, b % 64), 2);
            m_processor->processBlock (audio, midi);
        }
        host_done = true;
    });

    std::thread device ([&]
    {
        for (int i = 0; i < blocks; ++i)
            m_device->send_unsolicited (i % 40 == 0 ? Bytes { 0xc0, (juce::uint8) (i % 8) }
                                                    : Bytes { 0xb0, 74, (juce::uint8) (i % 128) });
    });

    for (int i = 0; ! host_done || i < blocks; ++i)
    {
        gui.set_selected_synth (i % 2 == 0 ? kel_kf::Reruzov::MainGUI::part_synth1 : kel_kf::Reruzov::MainGUI::part_synth2);
        kf_test::pump_pending();
    }

    host.join();
    device.join();

    auto const notes_arrived = [this]
    {
        int notes = 0;
        for (auto const& m : device_got())
            notes += (m.size() == 3 && (m[0] & 0xf0) == 0x90) ? 1 : 0;
        return notes == blocks;
    };
    ASSERT_TRUE (kf_test::pump_until ([&] { settle(); return notes_arrived(); }));

    int next = 0;
    for (auto const& m : device_got())
        if (m.size() == 3 && (m[0] & 0xf0) == 0x90)
        {
            EXPECT_EQ (m, (Bytes { 0x90, (juce::uint8) (next % 128), (juce::uint8) (1 + next / 128) }));
            ++next;
        }

    m_processor->releaseResources();
}
