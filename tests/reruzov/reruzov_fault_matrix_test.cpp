// Every device operation against every fault of the emulated device. Whatever the device does,
// each operation ends without real waiting (a reply that never comes is given up on the fake
// clock), says in the MIDI monitor what became of it, and changes no bank slot and no edit buffer
// unless it succeeded.

#include "kel_kfmod_reruzov/MIDIProcessor.h"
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

#include <map>

namespace
{
using kf_test::EmulatedDevice;
using Mode = EmulatedDevice::Mode;
using Bytes = EmulatedDevice::Bytes;
using Fetch = kel_midi::Sysex_Processor::Fetch;
using Upload = kel_midi::Sysex_Processor::Upload;
using Lookup = kel_midi::Presets::Lookup;
using Layer = kel_kf::Reruzov::Sysex_Processor;

enum class Op { handshake, fetch_part_0, fetch_part_1, replace, store, session_fetch, bulk_fetch, bank_upload, settings, sd_check };

enum class Fault { none, silent, short_reply, long_reply, corrupt, wrong_product, dropped_packet, swapped_packets,
                   pushed_dump, echoed, slow, late };

// How an operation ends.
enum class End
{
    taken,      // the reply is taken: what the operation fetches changes, nothing else
    refused,    // no valid reply: nothing changes
    partly,     // a bulk bank keeps the patches that came whole; the lost ones keep their old content
    sent,       // a one-way message: the device got it, nothing here changes
};

struct Cell
{
    Fault fault;
    End end;
    char const* monitor;   // a line of the monitor contains this
};

char const* name_of (Op op)
{
    switch (op)
    {
        case Op::handshake: return "handshake";
        case Op::fetch_part_0: return "fetch part 0";
        case Op::fetch_part_1: return "fetch part 1";
        case Op::replace: return "replace";
        case Op::store: return "store";
        case Op::session_fetch: return "session fetch";
        case Op::bulk_fetch: return "bulk bank fetch";
        case Op::bank_upload: return "bank upload";
        case Op::settings: return "settings";
        case Op::sd_check: return "SD check";
    }
    return "?";
}

char const* name_of (Fault fault)
{
    switch (fault)
    {
        case Fault::none: return "no fault";
        case Fault::silent: return "silent";
        case Fault::short_reply: return "short reply";
        case Fault::long_reply: return "long reply";
        case Fault::corrupt: return "corrupt reply";
        case Fault::wrong_product: return "wrong product";
        case Fault::dropped_packet: return "dropped packet";
        case Fault::swapped_packets: return "swapped packets";
        case Fault::pushed_dump: return "unsolicited dump";
        case Fault::echoed: return "echoed request";
        case Fault::slow: return "slow reply";
        case Fault::late: return "reply after the time-out";
    }
    return "?";
}

// The device's delays pass on the application's fake clock: a device that waits for the test is
// no device that waits in real time.
constexpr int slow_ms = 30;                               // well within the time-out
constexpr int late_ms = Layer::reply_timeout_ms + 500;    // the test gives the request up before the device answers

void apply (Fault fault, EmulatedDevice& device)
{
    switch (fault)
    {
        case Fault::none: break;
        case Fault::silent: device.silent = true; break;
        case Fault::short_reply: device.short_reply = true; break;
        case Fault::long_reply: device.dump_length_delta = 4; break;
        case Fault::corrupt: device.corrupt_replies = true; break;
        case Fault::wrong_product: device.wrong_product = true; break;
        case Fault::dropped_packet: device.drop_packet = 3; break;
        case Fault::swapped_packets: device.swap_packets = true; break;
        case Fault::pushed_dump: device.push_dumps = true; break;
        case Fault::echoed: device.echo_requests = true; break;
        case Fault::slow: device.reply_delay_ms = slow_ms; break;
        case Fault::late: device.reply_delay_ms = late_ms; break;
    }
}

constexpr char const* given_up = "no valid reply from the device within 2500 ms, given up";

// The whole matrix. A fault that cannot touch an operation (packet faults outside a bulk
// transfer, long dumps for messages that are no patch dump) is a pass-through cell: it ends as
// the fault-free cell does. The protocol has no checksum: a corrupt byte inside an image or a
// settings byte the application does not read cannot be told from a good one, so such a reply is
// taken (the cells say so).
std::map<Op, std::vector<Cell>> const matrix {
    { Op::handshake, {
        { Fault::none, End::taken, "Handshake succeeded" },
        { Fault::silent, End::refused, "no identity reply from the device within 2500 ms" },
        { Fault::short_reply, End::refused, "Enquiry: fail" },
        { Fault::long_reply, End::taken, "Handshake succeeded" },               // patch dumps only
        { Fault::corrupt, End::refused, "Enquiry: fail" },                      // the family byte
        { Fault::wrong_product, End::refused, "Enquiry: fail" },
        { Fault::dropped_packet, End::taken, "Handshake succeeded" },           // bulk only
        { Fault::swapped_packets, End::taken, "Handshake succeeded" },          // bulk only
        { Fault::pushed_dump, End::taken, "Handshake succeeded" },
        { Fault::echoed, End::refused, "no identity reply from the device within 2500 ms" },
        { Fault::slow, End::taken, "Handshake succeeded" },
        // The port shows the failure; the reply that comes after all still connects it.
        { Fault::late, End::taken, "no identity reply from the device within 2500 ms" },
    } },
    { Op::fetch_part_0, {
        { Fault::none, End::taken, "Fetch current patch: synth 0" },
        { Fault::silent, End::refused, given_up },
        { Fault::short_reply, End::refused, "Patch dump of 176 bytes for part 0 ignored" },
        { Fault::long_reply, End::refused, "Patch dump of 354 bytes for part 0 ignored" },
        { Fault::corrupt, End::taken, "Fetch current patch: synth 0" },         // an image byte
        { Fault::wrong_product, End::refused, given_up },
        { Fault::dropped_packet, End::taken, "Fetch current patch: synth 0" },  // bulk only
        { Fault::swapped_packets, End::taken, "Fetch current patch: synth 0" }, // bulk only
        { Fault::pushed_dump, End::taken, "Patch dump not asked for, ignored" },
        { Fault::echoed, End::refused, given_up },
        { Fault::slow, End::taken, "Fetch current patch: synth 0" },
        { Fault::late, End::refused, "Patch dump not asked for, ignored" },
    } },
    { Op::fetch_part_1, {
        { Fault::none, End::taken, "Fetch current patch: synth 1" },
        { Fault::silent, End::refused, given_up },
        { Fault::short_reply, End::refused, "Patch dump of 176 bytes for part 1 ignored" },
        { Fault::long_reply, End::refused, "Patch dump of 354 bytes for part 1 ignored" },
        { Fault::corrupt, End::taken, "Fetch current patch: synth 1" },         // an image byte
        { Fault::wrong_product, End::refused, given_up },
        { Fault::dropped_packet, End::taken, "Fetch current patch: synth 1" },  // bulk only
        { Fault::swapped_packets, End::taken, "Fetch current patch: synth 1" }, // bulk only
        { Fault::pushed_dump, End::taken, "Patch dump not asked for, ignored" },
        { Fault::echoed, End::refused, given_up },
        { Fault::slow, End::taken, "Fetch current patch: synth 1" },
        { Fault::late, End::refused, "Patch dump not asked for, ignored" },
    } },
    // The device never answers a replace, a store or an upload: every fault passes through, and
    // the message still reaches the device.
    { Op::replace, {
        { Fault::none, End::sent, "Send current patch synth 1" },
        { Fault::silent, End::sent, "Send current patch synth 1" },
        { Fault::short_reply, End::sent, "Send current patch synth 1" },
        { Fault::corrupt, End::sent, "Send current patch synth 1" },
        { Fault::wrong_product, End::sent, "Send current patch synth 1" },
        { Fault::pushed_dump, End::sent, "Send current patch synth 1" },
        { Fault::echoed, End::sent, "Send current patch synth 1" },
        { Fault::slow, End::sent, "Send current patch synth 1" },
    } },
    { Op::store, {
        { Fault::none, End::sent, "Upload patch: 5" },
        { Fault::silent, End::sent, "Upload patch: 5" },
        { Fault::short_reply, End::sent, "Upload patch: 5" },
        { Fault::corrupt, End::sent, "Upload patch: 5" },
        { Fault::wrong_product, End::sent, "Upload patch: 5" },
        { Fault::pushed_dump, End::sent, "Upload patch: 5" },
        { Fault::echoed, End::sent, "Upload patch: 5" },
        { Fault::slow, End::sent, "Upload patch: 5" },
    } },
    { Op::bank_upload, {
        { Fault::none, End::sent, "Upload patch: 63" },
        { Fault::silent, End::sent, "Upload patch: 63" },
        { Fault::short_reply, End::sent, "Upload patch: 63" },
        { Fault::corrupt, End::sent, "Upload patch: 63" },
        { Fault::wrong_product, End::sent, "Upload patch: 63" },
        { Fault::pushed_dump, End::sent, "Upload patch: 63" },
        { Fault::echoed, End::sent, "Upload patch: 63" },
        { Fault::slow, End::sent, "Upload patch: 63" },
    } },
    { Op::session_fetch, {
        { Fault::none, End::taken, "Fetch current patch: synth 1" },
        { Fault::silent, End::refused, given_up },
        { Fault::short_reply, End::refused, "Patch dump of 176 bytes for part 1 ignored" },
        { Fault::long_reply, End::refused, "Patch dump of 354 bytes for part 1 ignored" },
        { Fault::corrupt, End::taken, "Fetch current patch: synth 0" },         // an image byte
        { Fault::wrong_product, End::refused, given_up },
        { Fault::dropped_packet, End::taken, "Fetch current patch: synth 0" },  // bulk only
        { Fault::swapped_packets, End::taken, "Fetch current patch: synth 0" }, // bulk only
        // Left out: while both parts are asked for, a dump the device pushes for one of them
        // cannot be told from its answer; the fetches of one part cover the pushed dump.
        { Fault::echoed, End::refused, given_up },
        { Fault::slow, End::taken, "Fetch current patch: synth 0" },
        { Fault::late, End::refused, "Patch dump not asked for, ignored" },
    } },
    { Op::bulk_fetch, {
        { Fault::none, End::taken, "Zezozi Bulk Complete: 0" },
        { Fault::silent, End::refused, given_up },
        { Fault::short_reply, End::refused, given_up },
        { Fault::long_reply, End::taken, "Zezozi Bulk Complete: 0" },           // patch dumps only
        // The start of the bank loses its header, and the packets after it are not taken alone.
        { Fault::corrupt, End::refused, "without the start of its bank, ignored" },
        { Fault::wrong_product, End::refused, given_up },
        { Fault::dropped_packet, End::partly, "patch of packet 4 discarded" },
        { Fault::swapped_packets, End::partly, "patch of packet 1 discarded" },
        { Fault::pushed_dump, End::taken, "Patch dump not asked for, ignored" },
        { Fault::echoed, End::refused, given_up },
        { Fault::slow, End::taken, "Zezozi Bulk Complete: 0" },
        { Fault::late, End::refused, "Zezozi Bulk: start of bank 0 not asked for, ignored" },
    } },
    { Op::settings, {
        { Fault::none, End::taken, "Zezozi Settings" },
        { Fault::silent, End::refused, given_up },
        { Fault::short_reply, End::refused, given_up },
        { Fault::long_reply, End::taken, "Zezozi Settings" },                   // patch dumps only
        { Fault::corrupt, End::taken, "Zezozi Settings" },                      // settings byte 5, unread
        { Fault::wrong_product, End::refused, given_up },
        { Fault::dropped_packet, End::taken, "Zezozi Settings" },               // bulk only
        { Fault::swapped_packets, End::taken, "Zezozi Settings" },              // bulk only
        { Fault::pushed_dump, End::taken, "Patch dump not asked for, ignored" },
        { Fault::echoed, End::refused, given_up },
        { Fault::slow, End::taken, "Zezozi Settings" },
        // A settings reply that comes after all still tells the device's channels as they are:
        // it is taken, after the monitor said the request was given up.
        { Fault::late, End::taken, given_up },
    } },
    { Op::sd_check, {
        { Fault::none, End::taken, "Zezozi SD" },
        { Fault::silent, End::refused, given_up },
        { Fault::short_reply, End::refused, given_up },
        { Fault::long_reply, End::taken, "Zezozi SD" },                         // patch dumps only
        { Fault::corrupt, End::refused, given_up },                             // the product byte
        { Fault::wrong_product, End::refused, given_up },
        { Fault::dropped_packet, End::taken, "Zezozi SD" },                     // bulk only
        { Fault::swapped_packets, End::taken, "Zezozi SD" },                    // bulk only
        { Fault::pushed_dump, End::taken, "Patch dump not asked for, ignored" },
        { Fault::echoed, End::refused, "Zezozi SD: no state byte, ignored" },
        { Fault::slow, End::taken, "Zezozi SD" },
        // Like settings: the card's state that comes after all is the device's state.
        { Fault::late, End::taken, given_up },
    } },
};

// What an operation may change when it succeeds.
struct Snapshot
{
    struct Slot
    {
        juce::String name;
        kel_midi::Preset::Values values;
        Bytes image;
        bool operator== (Slot const& o) const { return name == o.name && values == o.values && image == o.image; }
    };

    struct Edit
    {
        Bytes image;
        kel_midi::Preset::Values values;
        juce::String name;
        bool operator== (Edit const& o) const { return image == o.image && values == o.values && name == o.name; }
    };

    int bank_size = 0;
    std::vector<Slot> slots;            // the first 16
    std::array<Edit, 2> edits;
    std::array<int, 3> channels {};     // synth 1, synth 2, drums
};

class ReruzovFaultMatrixTest : public kf_test::ReruzovOnDeviceTest, public ::testing::WithParamInterface<Op>
{
protected:
    // The application in the mode, connected to the emulated device of the same model. setup runs
    // before the port opens, after_open right after the identity request went out.
    void start (Mode mode, std::function<void (EmulatedDevice&)> const& setup, std::function<void()> const& after_open = {})
    {
        ReruzovOnDeviceTest::start (mode, mode, [&] (EmulatedDevice& device)
        {
            device.use_clock (*m_clock);
            setup (device);
        }, after_open);
        m_app = m_processor->get_app();
    }

    // Started and fetched, with nothing outstanding and an empty monitor.
    void start_idle (Mode mode)
    {
        start_and_fetch (mode, [this] (EmulatedDevice& device) { device.use_clock (*m_clock); });
        m_app = m_processor->get_app();
        ASSERT_FALSE (m_layer->is_waiting_for_reply());
        m_hub->get_monitor().clear();
    }

    // The time-out passes on the fake clock, and the reply timer looks.
    void time_out()
    {
        m_clock->advance (Layer::reply_timeout_ms);
        m_hub->reply_timer_callback();
    }

    // The late device holds its reply back past the time-out: the time-out passes first.
    void give_up_before_the_reply()
    {
        ASSERT_TRUE (m_device->wait_reply_held());
        time_out();
    }

    Snapshot snapshot() const
    {
        Snapshot s;
        s.bank_size = m_bank->size();

        for (int i = 0; i < 16; ++i)
        {
            auto& patch = slot (i);
            auto const* image = patch.sysex_buf.get_image();
            s.slots.push_back ({ patch.get_name (kel_midi::Preset::Name::plain), patch.get_values(),
                                 image != nullptr ? Bytes (image, image + patch.sysex_buf.get_image_length()) : Bytes() });
        }

        for (int part = 0; part < 2; ++part)
        {
            auto& buffer = m_layer->get_buffer (1, part);
            auto const* image = buffer.get_image();
            auto& edit = s.edits[(size_t) part];
            edit.image = image != nullptr ? Bytes (image, image + buffer.get_image_length()) : Bytes();
            edit.name = m_params->get_param_ ("/s" + juce::String (part + 1) + "/preset/name")->text_val;
        }

        for (int i = 0; i < m_params->size(); ++i)
            if (auto* p = m_params->get_param (i))
                for (int part = 0; part < 2; ++part)
                    if (p->key.startsWith ("/s" + juce::String (part + 1) + "/"))
                        s.edits[(size_t) part].values[p->key] = (int) p->val;

        auto& port = *m_hub->get_port (0);
        s.channels = { port.get_channel (0), port.get_channel (1), port.get_channel (2) };
        return s;
    }

    // Everything but what the operation may change is as it was; with changes also what it may.
    void expect_unchanged (Snapshot const& before, Op op, bool changes) const
    {
        auto const after = snapshot();
        auto const may = [&] (std::initializer_list<Op> ops) { return changes && std::find (ops.begin(), ops.end(), op) != ops.end(); };

        if (! may ({ Op::sd_check, Op::handshake }))
        {
            EXPECT_EQ (after.bank_size, before.bank_size) << "bank size";
        }

        if (! may ({ Op::bulk_fetch, Op::sd_check, Op::handshake }))
        {
            for (size_t i = 0; i < before.slots.size(); ++i)
                EXPECT_TRUE (after.slots[i] == before.slots[i]) << "bank slot " << i;
        }

        if (! may ({ Op::fetch_part_0, Op::session_fetch, Op::handshake }))
        {
            EXPECT_TRUE (after.edits[0] == before.edits[0]) << "edit buffer of part 0";
        }

        if (! may ({ Op::fetch_part_1, Op::session_fetch, Op::handshake }))
        {
            EXPECT_TRUE (after.edits[1] == before.edits[1]) << "edit buffer of part 1";
        }

        if (! may ({ Op::settings, Op::handshake }))
        {
            EXPECT_EQ (after.channels, before.channels) << "channels";
        }
    }

    static Mode mode_of (Op op)
    {
        return op == Op::bulk_fetch || op == Op::settings || op == Op::sd_check ? Mode::zezozi : Mode::reruzov;
    }

    // Device and application state that shows whether the operation did its work.
    void prepare (Op op)
    {
        m_device->set_current_patch (0, EmulatedDevice::patch_image ("Device 0", 40));
        m_device->set_current_patch (1, EmulatedDevice::patch_image ("Device 1", 41));

        for (int i = 0; i < 16; ++i)
            slot (i).set_name ("Old " + juce::String (i), kel_midi::Preset::Rename::name_only);

        if (op == Op::bulk_fetch)
        {
            for (int i = 0; i < 8; ++i)
                m_device->set_slot_patch (i, EmulatedDevice::patch_image ("Bulk " + juce::String (i), 10 + i));

            m_app->get_app_state().set_switch ("zezozi_has_bulk_fetch", true);
        }

        if (op == Op::settings)
        {
            m_device->set_settings_byte (0, 2);
            m_device->set_settings_byte (1, 5);
            m_device->set_settings_byte (4, 15);
        }

        if (op == Op::sd_check)
        {
            m_app->get_app_state().set_switch ("zezozi_has_banks", true);
            m_device->set_sd_state (3);
        }

        // Each patch's image is brought up to its values, as the upload does.
        if (op == Op::store)
        {
            slot (5).set_val ("/s1/filter/cutoff", 42, false);
            slot (5).to_sysex();
        }

        if (op == Op::bank_upload)
        {
            m_hub->upload_pause_ms = 0;

            for (int i = 0; i < 64; ++i)
            {
                slot (i).set_val ("/s1/filter/cutoff", i, false);
                slot (i).to_sysex();
            }
        }
    }

    void run (Op op)
    {
        switch (op)
        {
            case Op::handshake: break;   // started by opening the port
            case Op::fetch_part_0: EXPECT_TRUE (m_layer->fetch_sysex_buf (1, 0, Fetch::single())); break;
            case Op::fetch_part_1: EXPECT_TRUE (m_layer->fetch_sysex_buf (1, 1, Fetch::single())); break;
            case Op::replace: EXPECT_TRUE (m_layer->send_sysex_buf (1, 1, m_replaced.data(), 340)); break;
            case Op::store: EXPECT_TRUE (m_layer->upload_sysex_buf (1, 0, Upload::bank_slot (5))); break;
            case Op::session_fetch: m_hub->fetch_full_synth_state(); break;
            case Op::bulk_fetch: EXPECT_TRUE (m_layer->fetch_sysex_buf (1, 0, Fetch::bulk_slot (0).signalling (&m_done))); break;
            case Op::bank_upload: EXPECT_TRUE (m_hub->upload_synth (-1)); break;
            case Op::settings: EXPECT_TRUE (m_layer->fetch_sysex_buf (3, 0, Fetch::single())); break;
            case Op::sd_check: EXPECT_TRUE (m_layer->check_sd()); break;
        }
    }

    bool ended (Op op)
    {
        if (op == Op::handshake)
            return m_hub->get_port (0)->status.load() != kel_midi::MIDIPort::HANDSHAKING;

        if (op == Op::bank_upload)
        {
            m_hub->wait_for_upload();
            return ! m_hub->is_uploading();
        }

        if (op == Op::bulk_fetch && ! m_done.wait (0))
            return false;

        return ! m_layer->is_waiting_for_reply();
    }

    // The operation's own result, when it succeeded.
    void expect_done (Op op, Fault fault)
    {
        switch (op)
        {
            case Op::handshake:
                EXPECT_EQ (m_hub->get_port (0)->status.load(), kel_midi::MIDIPort::CONNECTED);
                break;
            case Op::fetch_part_0: EXPECT_EQ (value ("/s1/filter/cutoff"), 40); break;
            case Op::fetch_part_1: EXPECT_EQ (value ("/s2/filter/cutoff"), 41); break;
            case Op::session_fetch:
                EXPECT_EQ (value ("/s1/filter/cutoff"), 40);
                EXPECT_EQ (value ("/s2/filter/cutoff"), 41);
                break;
            case Op::replace: EXPECT_EQ (m_device->current_patch (1), m_replaced); break;
            case Op::store: EXPECT_EQ (m_device->slot_patch (5).at (64), 42); break;
            case Op::bank_upload:
                for (int i : { 0, 31, 63 })
                    EXPECT_EQ (m_device->slot_patch (i).at (64), i) << i;
                break;
            case Op::settings:
                EXPECT_EQ (m_hub->get_port (0)->get_channel (0), 3);
                EXPECT_EQ (m_hub->get_port (0)->get_channel (1), 6);
                EXPECT_EQ (m_hub->get_port (0)->get_channel (2), 16);
                break;
            case Op::sd_check:
                EXPECT_TRUE (kf_test::pump_until ([this] { return m_bank->size() == 2048; }, 30000));
                break;
            case Op::bulk_fetch:
            {
                // A dropped packet 3 loses the patch of packets 3 and 4 (slot 1); swapped packets
                // 1 and 2 lose slot 0.
                std::vector<int> lost;
                if (fault == Fault::dropped_packet) lost = { 1 };
                if (fault == Fault::swapped_packets) lost = { 0 };

                for (int i = 0; i < 8; ++i)
                {
                    auto const is_lost = std::find (lost.begin(), lost.end(), i) != lost.end();
                    EXPECT_EQ (slot (i).get_name (kel_midi::Preset::Name::plain),
                               is_lost ? "Old " + juce::String (i) : "Bulk " + juce::String (i)) << i;
                }

                EXPECT_EQ (m_layer->last_bulk_failed(), ! lost.empty());
                break;
            }
        }
    }

    void run_cell (Op op, Cell const& cell)
    {
        auto const mode = mode_of (op);

        Snapshot before;

        if (op == Op::handshake)
        {
            // Taken on the message thread as the request goes out: whatever the reply starts
            // reaches the patches on this thread only later.
            start (mode, [&] (EmulatedDevice& d) { apply (cell.fault, d); }, [&]
            {
                before = snapshot();

                if (cell.fault == Fault::late)
                    give_up_before_the_reply();
            });
            exchange();
        }
        else
        {
            start_idle (mode);
            prepare (op);
            exchange();
            m_device->clear_received();
            m_hub->get_monitor().clear();
            apply (cell.fault, *m_device);
            before = snapshot();
            run (op);

            if (cell.fault == Fault::late)
                give_up_before_the_reply();

            exchange();
        }

        // What succeeds or goes out one way ends before the clock moves.
        if (cell.end != End::refused)
        {
            EXPECT_TRUE (ended (op)) << "before the time-out";
        }

        time_out();
        exchange();
        EXPECT_TRUE (ended (op)) << "after the time-out";

        if (op == Op::bulk_fetch)
        {
            m_layer->bulk_fetch_completed (! m_layer->last_bulk_failed());
            exchange();
        }

        EXPECT_TRUE (monitor_has (cell.monitor)) << "monitor: " << kf_test::monitor_texts (*m_hub).joinIntoString (" | ");

        if (cell.end == End::refused)
        {
            if (op == Op::handshake)
            {
                EXPECT_EQ (m_hub->get_port (0)->status.load(), kel_midi::MIDIPort::HANDSHAKE_FAILED);
            }

            if (op == Op::bulk_fetch)
            {
                EXPECT_TRUE (m_layer->last_bulk_failed());
            }

            // Handshake cells start from a fresh application: nothing may have changed at all.
            expect_unchanged (before, op, false);
        }
        else
        {
            expect_done (op, cell.fault);
            expect_unchanged (before, op, cell.end != End::sent);
        }

        stop();
    }

    kel_audio_app::AudioApp_Base* m_app = nullptr;
    juce::WaitableEvent m_done { true };
    Bytes const m_replaced = EmulatedDevice::patch_image ("Replaced", 77);
};

// One operation's row of the matrix: every fault, each from a fresh application.
TEST_P (ReruzovFaultMatrixTest, EveryOperationEndsCleanlyWhateverTheDeviceDoes)
{
    auto const op = GetParam();

    for (auto const& cell : matrix.at (op))
    {
        SCOPED_TRACE (juce::String (name_of (op)) + " x " + name_of (cell.fault));
        m_done.reset();
        run_cell (op, cell);
    }
}

std::vector<Op> operations()
{
    std::vector<Op> ops;

    for (auto const& row : matrix)
        ops.push_back (row.first);

    return ops;
}

INSTANTIATE_TEST_SUITE_P (Rows, ReruzovFaultMatrixTest, ::testing::ValuesIn (operations()),
                          [] (::testing::TestParamInfo<Op> const& test)
                          {
                              return juce::String (name_of (test.param)).replaceCharacter (' ', '_').toStdString();
                          });

} // namespace
