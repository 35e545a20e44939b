// The emulated Reruzov and Reruzov Zezozi, driven over the loopback backend as the application
// drives them: requests go out through an opened output, replies come back through an input.

#include "platform/LoopbackMidiBackend.h"
#include "support/device/EmulatedDevice.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace
{

using kf_test::EmulatedDevice;
using Mode = EmulatedDevice::Mode;
using Bytes = EmulatedDevice::Bytes;

using kf_test::operator+;

// Takes count bytes starting at from. Nothing is checked, so from + count must not exceed the
// size; callers assert the message length first or cut from images of known size.
Bytes slice (Bytes const& bytes, size_t from, size_t count)
{
    return Bytes (bytes.begin() + (long) from, bytes.begin() + (long) (from + count));
}

// Written here from the packing rule, not taken from the device: groups of a high-bits byte and
// up to seven data bytes; data byte k takes its top bit from bit 7 - k.
Bytes unpack_7bit (Bytes const& packed)
{
    // A trailing group that holds only its high-bits byte adds nothing, and empty input gives
    // empty output.
    Bytes out;
    // The step is 8 because a full group is one high-bits byte and seven data bytes. The second
    // bound on k lets the last group be shorter. In the group 41 01 02 03 04 05 06 77, k = 1 reads
    // bit 6 and gives 81, k = 7 reads bit 0 and gives F7, and the bytes between stay as they are.
    for (size_t group = 0; group < packed.size(); group += 8)
        for (size_t k = 1; k < 8 && group + k < packed.size(); ++k)
            out.push_back ((juce::uint8) (packed[group + k] | (((packed[group] >> (7 - k)) & 1) << 7)));
    return out;
}

// The application's matching rule: FF in the pattern matches any byte, lengths beyond the pattern are not compared.
bool matches (Bytes const& pattern, Bytes const& message)
{
    // A longer message still passes, so a pattern need not spell out the closing F7. A shorter one
    // fails here, which also keeps the loop below inside the message.
    if (message.size() < pattern.size())
        return false;
    // FF works as the wildcard because the bytes between F0 and F7 of a SysEx message stay below
    // 80, so no pattern ever needs a literal FF.
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != 0xFF && pattern[i] != message[i])
            return false;
    return true;
}

// A 7-bit image that travels raw in a patch message: a name, then bytes that depend on the seed
Bytes wire_image (int seed)
{
    Bytes image ((size_t) EmulatedDevice::patch_size, 0);
    auto const name = juce::String ("Patch ") + juce::String (seed);
    // The name is padded with spaces to 16 bytes: "Patch 5" is seven characters and nine spaces.
    for (int i = 0; i < 16; ++i)
        image[(size_t) i] = (juce::uint8) (i < name.length() ? name[i] : ' ');
    // The mask keeps each byte below 80, as a SysEx body requires when nothing is packed. For seed
    // 5, byte 16 is 16 * 7 + 5 * 13 = 177, masked to 31 hex. The seed shifts the whole run, so
    // images of nearby seeds differ in every byte here and a mix-up of slots shows.
    for (int i = 16; i < EmulatedDevice::patch_size; ++i)
        image[(size_t) i] = (juce::uint8) ((i * 7 + seed * 13) & 0x7F);
    return image;
}

// A slot image with 8-bit bytes past the name, so packing has top bits to carry. The first seven
// bytes of each half stay 7-bit: a packet whose first high-bits byte is not 00 is one the
// application does not recognise.
Bytes stored_image (int seed)
{
    auto image = wire_image (seed);
    // Bytes 170 to 176 keep their values from wire_image, and the first half opens with seven
    // characters of the name. Both halves therefore pack with 00 as their first high-bits byte,
    // which is what bulk_packet_pattern demands at message byte 19.
    for (int i = 16; i < EmulatedDevice::patch_size; ++i)
        if (i < 170 || i >= 177)
            image[(size_t) i] = (juce::uint8) ((i * 29 + seed * 11) & 0xFF);
    return image;
}

// The application's end of the cable.
class App_Side : public kel_platform::MidiBackend::Input_Sink
{
public:
    // The sink is registered while the object is still being built. The lock and the two vectors
    // are declared before m_input, so they exist by the time it is opened; keep that declaration
    // order. Either open may yield null, which is_open reports.
    App_Side (kel_platform::LoopbackMidiBackend& backend, EmulatedDevice& device)
        : m_backend (backend), m_device (device),
          m_input (backend.open_input (device.port().input_id(), *this)),
          m_output (backend.open_output (device.port().output_id()))
    {
        // Input is started last, when every member is ready to take a callback.
        if (m_input != nullptr)
            m_input->start();
    }

    // The input goes in the destructor body, while the override and the members it writes to are
    // still there. Left to member destruction, m_output would go first.
    ~App_Side() override { m_input.reset(); }

    bool is_open() const { return m_input != nullptr && m_output != nullptr; }

    // Called by the backend, possibly on another thread than the test's, hence the lock. The bytes
    // are copied because the message is only lent for the call. Both vectors grow under the same
    // lock, so times()[i] is always the arrival of replies()[i].
    void handle_incoming (juce::MidiMessage const& message) override
    {
        std::lock_guard<std::mutex> lock (m_lock);
        m_replies.push_back (EmulatedDevice::bytes_of (message));
        m_times.push_back (juce::Time::getMillisecondCounterHiRes());
    }

    // Needs an open output; plug asserts that before a test gets here. It does not wait for any
    // answer, so follow it with settle before reading replies.
    void send (Bytes const& bytes) { m_output->send (EmulatedDevice::to_message (bytes)); }

    // Sends the messages and returns everything the device answered to them.
    std::vector<Bytes> ask_all (std::vector<Bytes> const& requests)
    {
        // Old replies go before the first request is sent, so the result holds nothing from an
        // earlier exchange. Replies to several requests come back as one list, in order of
        // arrival, with no mark of which request caused which.
        clear();
        for (auto const& request : requests)
            send (request);
        settle();
        return replies();
    }

    std::vector<Bytes> ask (Bytes const& request) { return ask_all ({ request }); }

    // The order matters: the device must first finish answering, and only then can a flush deliver
    // everything it sent. Flushing first could return before the last reply was queued. A failure
    // is recorded but does not stop the test, so a reply check after it may fail as well.
    void settle()
    {
        EXPECT_TRUE (m_device.wait_idle());
        EXPECT_TRUE (m_backend.flush());
    }

    // Returns a copy made under the lock, so the caller can walk it while further messages arrive.
    std::vector<Bytes> replies() const
    {
        std::lock_guard<std::mutex> lock (m_lock);
        return m_replies;
    }

    std::vector<double> times() const
    {
        std::lock_guard<std::mutex> lock (m_lock);
        return m_times;
    }

    // Empties both vectors together to keep their indices paired.
    void clear()
    {
        std::lock_guard<std::mutex> lock (m_lock);
        m_replies.clear();
        m_times.clear();
    }

private:
    kel_platform::LoopbackMidiBackend& m_backend;
    EmulatedDevice& m_device;
    mutable std::mutex m_lock;   // guards m_replies, m_times
    std::vector<Bytes> m_replies;
    std::vector<double> m_times;
    std::unique_ptr<kel_platform::MidiBackend::Input> m_input;
    std::unique_ptr<kel_platform::MidiBackend::Output> m_output;
};

// The fixture plugs an emulated device into a loopback backend and opens the application's end on
// it, then offers builders for the requests and reply patterns. The builders read the mode of the
// plugged device, so plug has to come first in each test; before it m_device and m_app are null. A
// test may plug again to get a fresh device.
class EmulatedDeviceTest : public ::testing::Test
{
public:
    void plug (Mode mode)
    {
        // The old application side refers to the old device and has its ports open, so it has to
        // go before that device is replaced.
        m_app.reset();
        // The new device is constructed before the assignment destroys the old one, so on a second
        // plug both exist on m_backend for a moment.
        m_device = std::make_unique<EmulatedDevice> (m_backend, mode);
        m_app = std::make_unique<App_Side> (m_backend, *m_device);
        ASSERT_TRUE (m_app->is_open());
    }

    // Six bytes, F0 00 20 29 01 and then 60 or 64 for the model. The first body byte is therefore
    // message byte 6, which the offsets in the tests count from.
    Bytes head() const { return EmulatedDevice::header (m_device->mode()); }
    Bytes request (Bytes const& body) const { return head() + body + Bytes { 0xF7 }; }

    // The part is zero-based: 0 is synth 1 and 1 is synth 2.
    Bytes fetch (int part) const { return request ({ 0x40, (juce::uint8) part }); }
    // The same frame as a patch dump from the device: 6 header bytes, 00, part, 00, 340 image
    // bytes and F7, 350 in all. The image goes in unpacked, so it must be 7-bit; use wire_image
    // and not stored_image.
    Bytes replace (int part, Bytes const& image) const { return request (Bytes { 0x00, (juce::uint8) part, 0x00 } + image); }

    // The slot number needs one byte for the 64 slots of one model. The other has 2048, too many
    // for a 7-bit byte, so it takes a project and an index within it: slot 300 becomes 02 00 2C
    // 00, since 300 = 2 * 128 + 44. The image is unpacked here too.
    Bytes store (int slot, Bytes const& image) const
    {
        if (m_device->mode() == Mode::reruzov)
            return request (Bytes { 0x01, (juce::uint8) slot, 0x00 } + image);
        return request (Bytes { 0x01, (juce::uint8) (slot / 128), 0x00, (juce::uint8) (slot % 128), 0x00 } + image);
    }

    Bytes bulk_fetch (int project, int bank) const
    {
        // The 04, project and bank fall on message bytes 16, 17 and 18, where the start message
        // and the packets carry them as well. Byte 19 is 02 here but 01 in the start message, one
        // of the things that tell an echoed request from a real answer.
        return request ({ 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
                          (juce::uint8) project, (juce::uint8) bank, 0x02 });
    }

    // The reply patterns the application matches, with the header in front (FF = any byte)
    Bytes bulk_start_pattern() const
    {
        // Covers message bytes 0 to 27. The open bytes hold the 04, project and bank at 16 to 18
        // and the last packet's zero-based index at 25.
        return head() + Bytes { 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0xFF };
    }
    Bytes bulk_packet_pattern() const
    {
        // Byte 7 is 02 for a packet, against 01 for the start and 03 for the end. Bytes 14 and 15
        // carry the packet number and 16 to 18 the 04, project and bank. The closing 00 is byte
        // 19, the first high-bits byte of the packed payload, so the pattern only fits images
        // built like stored_image.
        return head() + Bytes { 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 };
    }
    Bytes bulk_end_pattern() const
    {
        // Round brackets make thirteen bytes of FF; braces would make a list of the two values 13
        // and FF. With them the pattern is 27 bytes long and leaves out only the F7.
        return head() + Bytes { 0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } + Bytes (13, 0xFF);
    }

    // Fills the bank with distinct images, all but the listed gaps.
    void fill_bank (int project, int bank, std::vector<int> const& gaps = {})
    {
        // Eight slots make a bank and 128 a project, so project 2, bank 5 starts at 2 * 128 + 5 *
        // 8 = 296. Seeds run from 1 to 8 whatever the bank, so two filled banks hold the same
        // images. A gap is skipped, not cleared, and is empty only if nothing was stored there
        // before.
        for (int i = 0; i < 8; ++i)
            if (std::find (gaps.begin(), gaps.end(), i) == gaps.end())
                m_device->set_slot_patch (project * 128 + bank * 8 + i, stored_image (i + 1));
    }

    // Declared first, so it is destroyed last: both the device and the application side hold on to
    // it.
    kel_platform::LoopbackMidiBackend m_backend;
    std::unique_ptr<EmulatedDevice> m_device;
    std::unique_ptr<App_Side> m_app;   // closed before the device goes

    ~EmulatedDeviceTest() override
    {
        // Spelled out in the order that is needed: the application side uses the device, and the
        // device uses the backend.
        m_app.reset();
        m_device.reset();
    }
};

//==============================================================================
TEST (EmulatedDeviceCodecTest, PacksHighBitsFirstWithTheFirstDataByteInBitSix)
{
    // The expected bytes are written by hand. In the fourth case the first group needs 41: bit 6
    // for the 81 in front and bit 0 for the F7 in seventh place. The eighth byte, 80, opens a
    // group of its own and becomes 40 00.
    struct Case { Bytes data, packed; };
    Case const cases[] = {
        { {}, {} },
        { { 0x01 }, { 0x00, 0x01 } },
        { { 0x80 }, { 0x40, 0x00 } },
        { { 0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7, 0x80 },
          { 0x41, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x77, 0x40, 0x00 } },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, { 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F } },
    };

    for (auto const& c : cases)
    {
        EXPECT_EQ (EmulatedDevice::pack_7bit (c.data), c.packed);
        // Checks the test's own unpacking against the same table, so later tests can rely on it
        // without comparing the device with itself.
        EXPECT_EQ (unpack_7bit (c.packed), c.data);
    }

    // 170 bytes, half an image: 24 whole groups and one of two
    auto const half = slice (stored_image (3), 170, 170);
    // 170 = 24 * 7 + 2, so 24 groups of eight bytes are followed by a high-bits byte and two data
    // bytes: 195 in all. That is the payload length of a whole bulk packet.
    auto const packed = EmulatedDevice::pack_7bit (half);
    EXPECT_EQ (packed.size(), 24u * 8 + 3);
    EXPECT_EQ (unpack_7bit (packed), half);
}

TEST (EmulatedDeviceCodecTest, PatchDumpFrame)
{
    auto const image = wire_image (5);
    auto const dump = EmulatedDevice::patch_dump (Mode::zezozi, 1, image);
    // Nine bytes in front, 340 of image and the closing F7. The size is asserted because the
    // slices below do not check their range.
    ASSERT_EQ (dump.size(), 350u);
    EXPECT_EQ (slice (dump, 0, 9), (Bytes { 0xF0, 0x00, 0x20, 0x29, 0x01, 0x64, 0x00, 0x01, 0x00 }));
    EXPECT_EQ (slice (dump, 9, 340), image);
    EXPECT_EQ (dump.back(), 0xF7);
    EXPECT_EQ (EmulatedDevice::header (Mode::reruzov), (Bytes { 0xF0, 0x00, 0x20, 0x29, 0x01, 0x60 }));

    auto const init = EmulatedDevice::default_patch();
    ASSERT_EQ (init.size(), 340u);
    EXPECT_EQ (juce::String::fromUTF8 ((char const*) init.data(), 16), "Init Patch      ");
    // The name is the only part of the default image that is not zero, so any byte past 15 that a
    // test changes stands out.
    EXPECT_TRUE (std::all_of (init.begin() + 16, init.end(), [] (juce::uint8 b) { return b == 0; }));
}

//==============================================================================
TEST_F (EmulatedDeviceTest, FetchReplaceAndStoreInBothModes)
{
    // Each mode gets a newly plugged device, so no slot or part filled in the first round is left
    // for the second.
    for (auto const mode : { Mode::reruzov, Mode::zezozi })
    {
        SCOPED_TRACE (mode == Mode::zezozi ? "zezozi" : "reruzov");
        plug (mode);
        auto const product = mode == Mode::zezozi ? 0x64 : 0x60;

        // Both parts start as the default image; a fetch is the exact 350-byte dump
        for (int part = 0; part < 2; ++part)
        {
            // The expected dump is spelled out here rather than built with patch_dump, so the
            // device's reply is not checked against the device's own helper alone.
            auto const replies = m_app->ask (fetch (part));
            ASSERT_EQ (replies.size(), 1u);
            EXPECT_EQ (replies[0], (Bytes { 0xF0, 0x00, 0x20, 0x29, 0x01, (juce::uint8) product, 0x00, (juce::uint8) part, 0x00 })
                                       + EmulatedDevice::default_patch() + Bytes { 0xF7 });
        }

        // Replace part 1 only, unanswered; the next fetch of part 1 returns it
        EXPECT_TRUE (m_app->ask (replace (1, wire_image (7))).empty());
        EXPECT_EQ (m_device->current_patch (1), wire_image (7));
        // Part 0 must still hold the default, which shows that the part byte is obeyed.
        EXPECT_EQ (m_device->current_patch (0), EmulatedDevice::default_patch());
        EXPECT_EQ (m_app->ask (fetch (1)), (std::vector<Bytes> { EmulatedDevice::patch_dump (mode, 1, wire_image (7)) }));

        // Store: the slot's encoding differs per mode; the last slot of the device too
        auto const last = m_device->num_slots() - 1;
        // 2047 is 16 projects of 128 slots, counted from zero. Stored as project 15, index 127, it
        // takes both bytes to their upper end.
        EXPECT_EQ (last, mode == Mode::zezozi ? 2047 : 63);
        for (auto const slot : { 0, 45, last })
        {
            EXPECT_TRUE (m_app->ask (store (slot, wire_image (slot))).empty());
            EXPECT_EQ (m_device->slot_patch (slot), wire_image (slot));
        }
        // A slot never written reads as an empty vector, not as the default image. Slot 1 lies
        // next to slot 0, so a store that spilled over would show here.
        EXPECT_TRUE (m_device->slot_patch (1).empty());

        // Messages of the other model, of the wrong length, or for a third part change nothing
        auto other = store (3, wire_image (3));
        // Flipping bit 2 turns 60 into 64 and 64 into 60, so in either mode this is the header of
        // the other model.
        other[5] = (juce::uint8) (product ^ 0x04);
        auto clipped = replace (0, wire_image (8));
        // The last byte is F7, so this removes the last byte of the image. The message stays a
        // complete SysEx frame but is 349 bytes long instead of 350.
        clipped.erase (clipped.end() - 2);
        EXPECT_TRUE (m_app->ask_all ({ other, clipped, replace (2, wire_image (9)), fetch (2) }).empty());
        EXPECT_TRUE (m_device->slot_patch (3).empty());
        EXPECT_EQ (m_device->current_patch (0), EmulatedDevice::default_patch());

        // Everything is recorded, answered or not
        EXPECT_EQ (EmulatedDevice::bytes_of (m_device->received().back().message), fetch (2));
    }
}

TEST_F (EmulatedDeviceTest, ZezoziStoreSplitsTheSlotIntoProjectAndIndex)
{
    plug (Mode::zezozi);
    auto const message = store (300, wire_image (1));
    // Message bytes 6 to 10: the store command, project 2, 00, index 2C (44) and 00.
    EXPECT_EQ (slice (message, 6, 5), (Bytes { 0x01, 0x02, 0x00, 0x2C, 0x00 }));
    m_app->ask (message);
    EXPECT_EQ (m_device->slot_patch (300), wire_image (1));
    // Slot 299 is the neighbour below; finding it empty rules out an index that is off by one.
    EXPECT_TRUE (m_device->slot_patch (2 * 128 + 0x2C - 1).empty());
}

TEST_F (EmulatedDeviceTest, ReruzovAnswersNoZezoziRequests)
{
    plug (Mode::reruzov);
    // With slots 0 to 7 filled there is something to send, so the silence below comes from the
    // model and not from an empty bank.
    fill_bank (0, 0);
    EXPECT_TRUE (m_app->ask_all ({ request ({ 0x49 }), request ({ 0x03, 0x0B, 0x01 }), bulk_fetch (0, 0) }).empty());
    // All three requests did arrive, so no reply means they were ignored, not lost on the way.
    EXPECT_EQ (m_device->received().size(), 3u);
}

TEST_F (EmulatedDeviceTest, ZezoziSettingsAndSdCard)
{
    plug (Mode::zezozi);

    auto replies = m_app->ask_all ({ request ({ 0x49 }), request ({ 0x03, 0x0B, 0x01 }), request ({ 0x03, 0x40 }) });
    // Three requests but two replies: 03 40 gets none.
    ASSERT_EQ (replies.size(), 2u);
    // The frame is 24 bytes: 6 of header, 09, 16 settings bytes and F7. The first two settings are
    // the zero-based channels of the two synths, so 00 01 puts them on channels 1 and 2.
    EXPECT_EQ (replies[0], (head() + Bytes { 0x09, 0x00, 0x01, 0x00, 0x00, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7 }));
    EXPECT_EQ (replies[1], (head() + Bytes { 0x03, 0x0B, 0x01, 0x03, 0xF7 }));
    EXPECT_EQ (m_device->num_slots(), 2048);

    // Settings bytes land at message bytes 7..22; the SD state at byte 9
    m_device->set_settings_byte (0, 0x02);
    m_device->set_settings_byte (15, 0x7F);
    m_device->set_sd_state (1);
    replies = m_app->ask_all ({ request ({ 0x49 }), request ({ 0x03, 0x0B, 0x01 }) });
    ASSERT_EQ (replies.size(), 2u);
    ASSERT_EQ (replies[0].size(), 24u);
    EXPECT_EQ (replies[0][7], 0x02);
    EXPECT_EQ (replies[0][22], 0x7F);
    EXPECT_EQ (replies[1][9], 0x01);

    // One project only: slots past 127 are gone, and so is a bank of project 1
    EXPECT_EQ (m_device->num_slots(), 128);
    m_device->set_slot_patch (200, stored_image (1));
    // An out-of-range slot reads as empty, just like one that was never written, so this check
    // alone does not tell the two apart.
    EXPECT_TRUE (m_device->slot_patch (200).empty());
    replies = m_app->ask (bulk_fetch (1, 9));
    // One message, 03 06 04 with the project and bank asked for, takes the place of the start,
    // packets and end.
    EXPECT_EQ (replies, (std::vector<Bytes> { head() + Bytes { 0x03, 0x06, 0x04, 0x01, 0x09, 0xF7 } }));
}

TEST_F (EmulatedDeviceTest, BulkFetchSendsTheBankAsSixteenPackedPackets)
{
    plug (Mode::zezozi);
    int const project = 2, bank = 5;   // slots 296..303
    // Index 3 of the bank is left out so that an empty slot among full ones is covered as well.
    fill_bank (project, bank, { 3 });  // slot 299 stays empty

    auto const replies = m_app->ask (bulk_fetch (project, bank));
    // One start message, two packets for each of the eight slots and one end message. replies[n]
    // is therefore packet n, counted from 1.
    ASSERT_EQ (replies.size(), 18u);

    auto const& start = replies.front();
    EXPECT_EQ (start, (head() + Bytes { 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x04, 0x02, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x05, 0x00, 0xF7 }));
    EXPECT_TRUE (matches (bulk_start_pattern(), start));
    EXPECT_FALSE (matches (bulk_packet_pattern(), start));
    EXPECT_EQ (start[16], 4);
    EXPECT_EQ (start[17], project);
    EXPECT_EQ (start[18], bank);
    // Byte 25 holds the last packet's zero-based index, 0F, and not the count.
    EXPECT_EQ (start[25] + 1, 16);

    Bytes accumulated;
    for (int n = 1; n <= 16; ++n)
    {
        SCOPED_TRACE (n);
        auto const& packet = replies[(size_t) n];
        ASSERT_TRUE (matches (bulk_packet_pattern(), packet));
        EXPECT_FALSE (matches (bulk_start_pattern(), packet));
        // The packet number is split into two hex digits, one per byte, so packet 16 arrives as 01
        // 00.
        EXPECT_EQ (packet[14] * 16 + packet[15], n);
        EXPECT_EQ (slice (packet, 16, 3), (Bytes { 0x04, (juce::uint8) project, (juce::uint8) bank }));
        EXPECT_EQ (packet.back(), 0xF7);
        // F0 and F7 aside, each byte must be below 80; this is what the packing is for, as the
        // stored images do have top bits set.
        EXPECT_TRUE (std::all_of (packet.begin() + 1, packet.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));

        // Packed data runs from byte 19 up to the F7: 195 bytes that unpack to 170, half an image.
        auto const payload = unpack_7bit (Bytes (packet.begin() + 19, packet.end() - 1));
        ASSERT_EQ (payload.size(), 170u);
        accumulated.insert (accumulated.end(), payload.begin(), payload.end());

        // An image is complete after each even packet. Packets 7 and 8, for example, give slot 2 *
        // 128 + (8 - 2) / 2 + 5 * 8 = 299.
        if (n % 2 == 0)
        {
            auto const slot = project * 128 + (n - 2) / 2 + bank * 8;
            // An empty slot in a bank that is not wholly empty is sent as the default image.
            // slot_patch returns no bytes for it, so it cannot supply the expected value.
            auto const expected = slot == 299 ? EmulatedDevice::default_patch() : m_device->slot_patch (slot);
            EXPECT_EQ (accumulated, expected) << "slot " << slot;
            accumulated.clear();
        }
    }

    auto const& end = replies.back();
    EXPECT_EQ (end, (head() + Bytes { 0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x04, 0x02, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7 }));
    EXPECT_TRUE (matches (bulk_end_pattern(), end));
    EXPECT_FALSE (matches (bulk_packet_pattern(), end));
}

TEST_F (EmulatedDeviceTest, BulkFetchOfAnEmptyBankSaysSo)
{
    plug (Mode::zezozi);
    fill_bank (1, 2);   // the neighbour is full; bank 3 is not
    // Project 1, bank 3 is slots 152 to 159, right after the filled slots 144 to 151. A reply with
    // packets would mean the device had read across the border.
    EXPECT_EQ (m_app->ask (bulk_fetch (1, 3)),
               (std::vector<Bytes> { { 0xF0, 0x00, 0x20, 0x29, 0x01, 0x64, 0x03, 0x06, 0x04, 0x01, 0x03, 0xF7 } }));

    // A bank number past 15 is no request
    EXPECT_TRUE (m_app->ask (bulk_fetch (1, 16)).empty());
}

//==============================================================================
TEST_F (EmulatedDeviceTest, ReruzovProgramChangeLoadsASlotIntoThePartOfItsChannel)
{
    plug (Mode::reruzov);
    m_device->set_slot_patch (5, wire_image (5));
    m_device->set_slot_patch (63, wire_image (63));

    // The rows run in order on one device and build on each other: part0 and part1 are what both
    // parts hold after this row and all rows before it. Moving or inserting a row changes what the
    // later ones must expect.
    struct Case { Bytes message; Bytes part0, part1; };
    auto const init = EmulatedDevice::default_patch();
    Case const cases[] = {
        { { 0xC0, 5 }, wire_image (5), init },             // channel 1: synth 1
        { { 0xC1, 63 }, wire_image (5), wire_image (63) }, // channel 2: synth 2
        { { 0xC0, 6 }, wire_image (5), wire_image (63) },  // an empty slot loads nothing
        { { 0xC0, 64 }, wire_image (5), wire_image (63) }, // past the last slot
        { { 0xC2, 5 }, wire_image (5), wire_image (63) },  // another channel
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.message.data(), (int) c.message.size()).toStdString());
        EXPECT_TRUE (m_app->ask (c.message).empty());
        EXPECT_EQ (m_device->current_patch (0), c.part0);
        EXPECT_EQ (m_device->current_patch (1), c.part1);
    }
}

TEST_F (EmulatedDeviceTest, ZezoziProgramChangeFollowsTheSettingsAndTheProject)
{
    plug (Mode::zezozi);
    // The settings count channels from zero, like the low digit of a MIDI status byte, so 02
    // answers to C2 and B2.
    m_device->set_settings_byte (0, 0x02);   // synth 1 on channel 3
    m_device->set_settings_byte (1, 0x0F);   // synth 2 on channel 16
    m_device->set_slot_patch (7, wire_image (7));
    // Program 7 of project 1. It has the same program number as slot 7 but another image, so the
    // image loaded shows which project was used.
    m_device->set_slot_patch (128 + 7, wire_image (135));
    m_device->set_slot_patch (15 * 128 + 127, wire_image (99));

    m_app->ask_all ({ { 0xC0, 7 } });   // channel 1 belongs to nobody now
    EXPECT_EQ (m_device->current_patch (0), EmulatedDevice::default_patch());

    m_app->ask_all ({ { 0xC2, 7 } });   // project 0 before any CC 32
    EXPECT_EQ (m_device->current_patch (0), wire_image (7));

    // CC 32 selects the project for the channel it arrives on and must come before the program
    // change: project 1, program 7 is slot 135.
    m_app->ask_all ({ { 0xB2, 32, 1 }, { 0xC2, 7 } });
    EXPECT_EQ (m_device->current_patch (0), wire_image (135));

    // The project is per channel: channel 16 is still in project 0 until its own CC 32
    m_app->ask_all ({ { 0xCF, 7 } });
    EXPECT_EQ (m_device->current_patch (1), wire_image (7));
    // Project 15 and program 127 address slot 15 * 128 + 127 = 2047, the last one.
    m_app->ask_all ({ { 0xBF, 32, 15 }, { 0xCF, 127 } });
    EXPECT_EQ (m_device->current_patch (1), wire_image (99));

    // Without the card's projects, project 1 holds nothing
    m_device->set_sd_state (0);
    // Part 0 still holds the image of slot 135, which the program change below would load again.
    // Resetting it first makes a wrong load visible. Channel 3 is still set to project 1.
    m_device->set_current_patch (0, EmulatedDevice::default_patch());
    m_app->ask_all ({ { 0xC2, 7 } });
    EXPECT_EQ (m_device->current_patch (0), EmulatedDevice::default_patch());
}

TEST_F (EmulatedDeviceTest, ControllersAndNrpnsLandThroughTheAddressMap)
{
    plug (Mode::zezozi);

    // Without a map the values are only recorded
    m_app->ask_all ({ { 0xB0, 74, 0x33 }, { 0xB0, 99, 1 }, { 0xB0, 98, 5 }, { 0xB0, 6, 0x44 } });
    // Recorded as they came: the controller, the two NRPN selectors and the data entry each count
    // as one message.
    EXPECT_EQ (m_device->received().size(), 4u);
    EXPECT_EQ (m_device->current_patch (0), EmulatedDevice::default_patch());
    EXPECT_EQ (m_device->session(), Bytes (80, 0));

    struct Landing { int channel; bool nrpn; int number; };
    std::mutex seen_lock;   // guards seen: the map runs on the device thread
    std::vector<Landing> seen;
    // The map gets a channel counted from 1 and, for an NRPN, the number as CC 99 * 128 + CC 98,
    // so 1/5 is 133. It returns the byte offset, or -1 for nowhere, and sets target to 0 or 1 for
    // a part or 2 for the session. It refers to locals of this test, so no controller may reach
    // the device once they are gone.
    m_device->set_address_map ([&] (int channel, bool nrpn, int number, int& target) -> int
    {
        {
            std::lock_guard<std::mutex> lock (seen_lock);
            seen.push_back ({ channel, nrpn, number });
        }
        if (channel == 1 && nrpn && number == 1 * 128 + 5) { target = 0; return 20; }
        if (channel == 2 && ! nrpn && number == 74) { target = 1; return 30; }
        if (channel == 1 && nrpn && number == 2 * 128 + 0) { target = 2; return 7; }
        // The session has 80 bytes, offsets 0 to 79. The device has to drop a value for offset 80,
        // as the comparison with session below shows.
        if (channel == 1 && ! nrpn && number == 75) { target = 2; return 80; }   // past the session's end
        return -1;
    });

    m_app->ask_all ({ { 0xB0, 99, 1 }, { 0xB0, 98, 5 }, { 0xB0, 6, 0x55 },   // NRPN 1/5 on channel 1
                  { 0xB0, 6, 0x56 },                                   // data entry again: same NRPN
                  { 0xB1, 74, 0x22 },                                  // CC 74 on channel 2
                  { 0xB0, 74, 0x23 },                                  // CC 74 on channel 1: nowhere
                  { 0xB0, 99, 2 }, { 0xB0, 98, 0 }, { 0xB0, 6, 0x11 }, { 0xB0, 38, 0x12 },   // 14-bit: MSB only
                  { 0xB0, 75, 0x66 } });

    auto patch0 = EmulatedDevice::default_patch();
    // Both data entries landed at offset 20 and the second one, 56, replaced 55.
    patch0[20] = 0x56;
    auto patch1 = EmulatedDevice::default_patch();
    patch1[30] = 0x22;
    Bytes session (80, 0);
    // The 11 from CC 6 stays. The 12 from CC 38 is neither written nor passed to the map.
    session[7] = 0x11;
    EXPECT_EQ (m_device->current_patch (0), patch0);
    EXPECT_EQ (m_device->current_patch (1), patch1);
    EXPECT_EQ (m_device->session(), session);

    {
        // Selecting and data entry never reach the map as controllers of their own
        std::lock_guard<std::mutex> lock (seen_lock);
        // Six calls: data entry twice for NRPN 1/5, CC 74 on channel 2 and on channel 1, data
        // entry once for NRPN 2/0, and CC 75. Calls that return -1 count too.
        ASSERT_EQ (seen.size(), 6u);
        for (auto const& s : seen)
            EXPECT_FALSE (! s.nrpn && (s.number == 99 || s.number == 98 || s.number == 6 || s.number == 38));
        seen.clear();
    }

    // After an RPN is selected, data entry is not the NRPN's
    m_app->ask_all ({ { 0xB0, 101, 0 }, { 0xB0, 100, 0 }, { 0xB0, 6, 0x7F } });
    // NRPN 2/0 was the last one selected. If that selection had outlived the RPN, the 7F would
    // have replaced the 11 at offset 7.
    EXPECT_EQ (m_device->session(), session);
}

//==============================================================================
TEST_F (EmulatedDeviceTest, IdentityRequestKeepsWorking)
{
    plug (Mode::zezozi);
    // The reply has to carry the device id of the request, here 10.
    EXPECT_EQ (m_app->ask (EmulatedDevice::identity_request (0x10)),
               (std::vector<Bytes> { EmulatedDevice::identity_reply (Mode::zezozi, 0x10) }));
}

// Each switch, on a fresh device, against the request it acts on.
TEST_F (EmulatedDeviceTest, FaultSwitchesChangeTheReplies)
{
    // Project 0, bank 1 is slots 8 to 15, the bank that the loop at the end fills for each case.
    auto const bank_request = [this] { return bulk_fetch (0, 1); };
    // Leaves out the first and last reply, taken to be the start and end messages. Writing the
    // bound as i + 1 < size keeps it right for an empty list, where size - 1 would wrap around.
    auto const packet_numbers = [] (std::vector<Bytes> const& replies)
    {
        std::vector<int> numbers;
        for (size_t i = 1; i + 1 < replies.size(); ++i)
            numbers.push_back (replies[i][14] * 16 + replies[i][15]);
        return numbers;
    };
    // The packet numbers 1 to 16 in order, without the listed ones; the expected value for
    // packet_numbers.
    auto const sixteen = [] (std::vector<int> const& except)
    {
        std::vector<int> numbers;
        for (int n = 1; n <= 16; ++n)
            if (std::find (except.begin(), except.end(), n) == except.end())
                numbers.push_back (n);
        return numbers;
    };

    // One row of the table: set turns the switch on, request builds the message and check judges
    // the replies. The request is a function because its header depends on the mode, which is
    // known only after the loop has plugged the device for that row.
    struct Case
    {
        char const* name;
        Mode mode;
        std::function<void (EmulatedDevice&)> set;
        std::function<Bytes (EmulatedDeviceTest&)> request;
        std::function<void (EmulatedDeviceTest&, std::vector<Bytes> const&)> check;
    };

    auto const fetch0 = [] (EmulatedDeviceTest& t) { return t.fetch (0); };
    auto const bank = [&] (EmulatedDeviceTest&) { return bank_request(); };
    auto const identity = [] (EmulatedDeviceTest&) { return EmulatedDevice::identity_request(); };
    auto const image = wire_image (4);
    // What a fetch of part 0 returns with no switch set; the rows compare the altered replies with
    // it.
    auto const dump = EmulatedDevice::patch_dump (Mode::reruzov, 0, image);

    std::vector<Case> const cases = {
        { "silent", Mode::reruzov, [] (EmulatedDevice& d) { d.silent = true; }, fetch0,
          [] (EmulatedDeviceTest&, std::vector<Bytes> const& r) { EXPECT_TRUE (r.empty()); } },

        { "echo_requests", Mode::zezozi, [] (EmulatedDevice& d) { d.echo_requests = true; }, bank,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r) { EXPECT_EQ (r, std::vector<Bytes> { bank_request() }); } },

        { "echo_requests: nothing to echo for a replace", Mode::reruzov, [] (EmulatedDevice& d) { d.echo_requests = true; },
          [&] (EmulatedDeviceTest& t) { return t.replace (1, image); },
          [&] (EmulatedDeviceTest& t, std::vector<Bytes> const& r)
          {
              // The echo applies only to messages that would be answered. A replace is not, so
              // nothing comes back, yet the image must still arrive in part 1.
              EXPECT_TRUE (r.empty());
              EXPECT_EQ (t.m_device->current_patch (1), image);
          } },

        { "short_reply: identity", Mode::reruzov, [] (EmulatedDevice& d) { d.short_reply = true; }, identity,
          [] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          { EXPECT_EQ (r, (std::vector<Bytes> { { 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x00, 0xF7 } })); } },

        { "short_reply: patch dump", Mode::reruzov, [] (EmulatedDevice& d) { d.short_reply = true; }, fetch0,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          {
              ASSERT_EQ (r.size(), 1u);
              // Half of the 350 bytes, closed with an F7 to keep the frame complete: 176 bytes.
              EXPECT_EQ (r[0], slice (dump, 0, 175) + Bytes { 0xF7 });
          } },

        { "dump_length_delta < 0", Mode::reruzov, [] (EmulatedDevice& d) { d.dump_length_delta = -5; }, fetch0,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          { EXPECT_EQ (r, std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 0, slice (image, 0, 335)) }); } },

        { "dump_length_delta > 0", Mode::reruzov, [] (EmulatedDevice& d) { d.dump_length_delta = 3; }, fetch0,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          { EXPECT_EQ (r, std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 0, image + Bytes (3, 0)) }); } },

        { "dump_part_override", Mode::reruzov, [] (EmulatedDevice& d) { d.dump_part_override = 1; }, fetch0,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          { EXPECT_EQ (r, std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::reruzov, 1, image) }); } },

        { "wrong_product: patch dump", Mode::reruzov, [] (EmulatedDevice& d) { d.wrong_product = true; }, fetch0,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          { EXPECT_EQ (r, std::vector<Bytes> { EmulatedDevice::patch_dump (Mode::zezozi, 0, image) }); } },

        { "wrong_product: identity", Mode::zezozi, [] (EmulatedDevice& d) { d.wrong_product = true; }, identity,
          [] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          { EXPECT_EQ (r, std::vector<Bytes> { EmulatedDevice::identity_reply (Mode::reruzov) }); } },

        { "wrong_product: bulk", Mode::zezozi, [] (EmulatedDevice& d) { d.wrong_product = true; }, bank,
          [] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          {
              ASSERT_EQ (r.size(), 18u);
              // The switch reaches the start, all the packets and the end, not just the first
              // reply.
              for (auto const& m : r)
                  EXPECT_EQ (m[5], 0x60);
          } },

        { "corrupt_replies", Mode::reruzov, [] (EmulatedDevice& d) { d.corrupt_replies = true; }, fetch0,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          {
              ASSERT_EQ (r.size(), 1u);
              ASSERT_EQ (r[0].size(), dump.size());
              // Collects every position that differs, so the check also fails if more than one
              // byte was changed.
              std::vector<size_t> changed;
              for (size_t i = 0; i < dump.size(); ++i)
                  if (r[0][i] != dump[i])
                      changed.push_back (i);
              // Byte 175 is the middle of the 350, inside the image. Its new value stays below 80,
              // so the message still travels as one valid SysEx frame and only its content is
              // wrong.
              EXPECT_EQ (changed, std::vector<size_t> { 175 });
              EXPECT_LT (r[0][175], 0x80);
          } },

        { "drop_packet", Mode::zezozi, [] (EmulatedDevice& d) { d.drop_packet = 3; }, bank,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          {
              // Start, fifteen packets and end. The others keep their numbers, so a gap is left
              // where 3 was.
              ASSERT_EQ (r.size(), 17u);
              EXPECT_EQ (packet_numbers (r), sixteen ({ 3 }));
          } },

        { "swap_packets", Mode::zezozi, [] (EmulatedDevice& d) { d.swap_packets = true; }, bank,
          [&] (EmulatedDeviceTest&, std::vector<Bytes> const& r)
          {
              ASSERT_EQ (r.size(), 18u);
              auto expected = sixteen ({});
              // Expected order: 2, 1, 3 and so on up to 16.
              std::swap (expected[0], expected[1]);
              EXPECT_EQ (packet_numbers (r), expected);
          } },

        { "short_packet", Mode::zezozi, [] (EmulatedDevice& d) { d.short_packet = 4; }, bank,
          [] (EmulatedDeviceTest& t, std::vector<Bytes> const& r)
          {
              ASSERT_EQ (r.size(), 18u);
              // Packet 4 is the second half of slot 9, since packets 3 and 4 belong to index 1 of
              // the bank. It carries the first 85 of its 170 bytes, packed as a proper shorter
              // payload.
              auto const& packet = r[4];
              EXPECT_EQ (unpack_7bit (Bytes (packet.begin() + 19, packet.end() - 1)),
                         slice (t.m_device->slot_patch (8 + 1), 170, 85));
              // 19 bytes in front, 195 of packed payload and the F7.
              EXPECT_EQ (r[3].size(), 19u + 195 + 1);   // its neighbours are whole
          } },

        { "bulk overrides", Mode::zezozi,
          [] (EmulatedDevice& d) { d.bulk_project_override = 9; d.bulk_bank_override = 11; }, bank,
          [] (EmulatedDeviceTest& t, std::vector<Bytes> const& r)
          {
              ASSERT_EQ (r.size(), 18u);
              // The false project and bank have to appear in the start and end messages as well as
              // in the packets.
              for (auto const& m : r)
                  EXPECT_EQ (slice (m, 16, 3), (Bytes { 0x04, 9, 11 }));
              // The payload is still that of the bank asked for
              EXPECT_EQ (unpack_7bit (Bytes (r[1].begin() + 19, r[1].end() - 1)), slice (t.m_device->slot_patch (8), 0, 170));
          } },

        { "bulk overrides: empty bank", Mode::zezozi,
          [] (EmulatedDevice& d) { d.bulk_project_override = 9; d.bulk_bank_override = 11; },
          [] (EmulatedDeviceTest& t) { return t.bulk_fetch (0, 2); },
          [] (EmulatedDeviceTest& t, std::vector<Bytes> const& r)
          { EXPECT_EQ (r, (std::vector<Bytes> { t.head() + Bytes { 0x03, 0x06, 0x04, 9, 11, 0xF7 } })); } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh device for each row, so a switch set by one row cannot affect the next.
        plug (c.mode);
        // An image other than the default, so the dumps checked above cannot pass by accident.
        m_device->set_current_patch (0, image);
        fill_bank (0, 1);
        // The switch is set after the device is filled and before the request goes out.
        c.set (*m_device);
        c.check (*this, m_app->ask (c.request (*this)));
    }
}

TEST_F (EmulatedDeviceTest, FaultSwitchesApplyToUnsolicitedDumps)
{
    plug (Mode::reruzov);
    auto const dump = EmulatedDevice::patch_dump (Mode::reruzov, 1, wire_image (2));

    // The caller hands over a correct dump; the switches are applied on the way out, as they are
    // for replies.
    m_device->wrong_product = true;
    m_device->send_unsolicited (dump);
    // Nothing was asked, so ask cannot be used and the waiting has to be done by hand.
    m_app->settle();
    auto expected = dump;
    expected[5] = 0x64;
    EXPECT_EQ (m_app->replies(), std::vector<Bytes> { expected });

    // Without this the first dump would still be in the list and the check for silence would fail.
    m_app->clear();
    m_device->wrong_product = false;
    m_device->silent = true;
    m_device->send_unsolicited (dump);
    m_app->settle();
    EXPECT_TRUE (m_app->replies().empty());
}

TEST_F (EmulatedDeviceTest, ReplyDelayHoldsBackTheWholeAnswer)
{
    plug (Mode::zezozi);
    fill_bank (0, 0);
    // Set after the bank is filled; applies to the request that follows.
    m_device->reply_delay_ms = 60;

    auto const sent = juce::Time::getMillisecondCounterHiRes();
    auto const replies = m_app->ask (bulk_fetch (0, 0));
    ASSERT_EQ (replies.size(), 18u);

    // Once per request, not once per message
    auto const times = m_app->times();
    // Five milliseconds are allowed for timing differences.
    EXPECT_GE (times.front() - sent, 55.0);
    // A pause before each of the 18 messages would spread them over 17 * 60 = 1020 ms. The limit
    // of 480 tells that apart from a single pause and leaves room for a slow machine.
    EXPECT_LT (times.back() - times.front(), 60.0 * 8);
}

//==============================================================================
// The bootloader

// The application's end of the bootloader's cable.
class Boot_Side : public kel_platform::MidiBackend::Input_Sink
{
public:
    explicit Boot_Side (kel_platform::LoopbackMidiBackend& backend)
    {
        // The port is looked up by name once, here, so the bootloader has to be present already.
        // If it is not, both ends stay null and is_open returns false.
        auto* device = backend.find_device (EmulatedDevice::bootloader_name());
        if (device == nullptr)
            return;
        m_input = backend.open_input (device->input_id(), *this);
        m_output = backend.open_output (device->output_id());
        if (m_input != nullptr)
            m_input->start();
    }

    // As in App_Side, the input goes while the sink is still whole.
    ~Boot_Side() override { m_input.reset(); }

    void handle_incoming (juce::MidiMessage const& message) override
    {
        std::lock_guard<std::mutex> lock (m_lock);
        m_replies.push_back (EmulatedDevice::bytes_of (message));
    }

    // Sends one request and returns what came back, like App_Side::ask. It needs an open output,
    // so check is_open first.
    std::vector<Bytes> ask (EmulatedDevice& device, kel_platform::LoopbackMidiBackend& backend, Bytes const& request)
    {
        {
            // The lock is held only for the clearing. Keeping it through the flush would block
            // handle_incoming, which needs the same lock to store the replies being waited for.
            std::lock_guard<std::mutex> lock (m_lock);
            m_replies.clear();
        }
        m_output->send (EmulatedDevice::to_message (request));
        EXPECT_TRUE (device.wait_idle());
        EXPECT_TRUE (backend.flush());
        std::lock_guard<std::mutex> lock (m_lock);
        return m_replies;
    }

    bool is_open() const { return m_input != nullptr && m_output != nullptr; }

private:
    std::mutex m_lock;   // guards m_replies
    std::vector<Bytes> m_replies;
    std::unique_ptr<kel_platform::MidiBackend::Input> m_input;
    std::unique_ptr<kel_platform::MidiBackend::Output> m_output;
};

// Each call asks the backend for its inputs and so counts as a rescan, which is what makes the
// bootloader appear. It is not a plain query: an extra call in a test shifts the moment the port
// shows up.
bool listed (kel_platform::LoopbackMidiBackend& backend, juce::String const& name)
{
    for (auto const& device : backend.list_inputs())
        if (device.name == name)
            return true;
    return false;
}

TEST_F (EmulatedDeviceTest, BootloaderAppearsAfterRescansAcknowledgesBlocksAndDumps)
{
    plug (Mode::reruzov);
    Bytes const enter { 0xF0, 0x00, 0x20, 0x29, 0x00, 0x71, 0x00, 0x79, 0x00, 0x00, 0x03, 0x03, 0x00, 0x04, 0xF7 };
    Bytes const dump_start { 0xF0, 0x00, 0x20, 0x29, 0x00, 0x78, 0x00, 0x00, 0x00, 0x02, 0x0E, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x0D, 0x00, 0x00, 0x00, 0xF7 };

    EXPECT_TRUE (m_app->ask (enter).empty());
    EXPECT_TRUE (m_device->in_bootloader());
    // These three lines are three rescans and have to stay in this order, with no other listing in
    // between: the normal port is gone at the first and the bootloader is there only at the third.
    EXPECT_TRUE (m_backend.list_inputs().isEmpty()) << "the normal port is unplugged";   // first listing
    EXPECT_FALSE (listed (m_backend, "Reruzov Bootloader"));   // second
    EXPECT_TRUE (listed (m_backend, "Reruzov Bootloader"));    // third

    // Built only now, because its constructor needs to find the port.
    Boot_Side boot (m_backend);
    ASSERT_TRUE (boot.is_open());

    // Blocks are acknowledged with their numbers; block 21 as 50 02 at message bytes 7 and 8.
    EXPECT_EQ (boot.ask (*m_device, m_backend, EmulatedDevice::transfer_block (5)),
               std::vector<Bytes> { EmulatedDevice::bootloader_ack (5) });
    // Spelled out in bytes, so bootloader_ack is not the only witness. Read with the low seven
    // bits first, 50 02 is 2 * 128 + 80 = 336, which is 21 * 16.
    EXPECT_EQ (boot.ask (*m_device, m_backend, EmulatedDevice::transfer_block (21)),
               (std::vector<Bytes> { { 0xF0, 0x00, 0x20, 0x29, 0x00, 0x7C, 0x00, 0x50, 0x02, 0xF7 } }));

    // The device answers block 22 with the number it acknowledged last, 21, so this step depends
    // on the one before it.
    m_device->repeat_ack = true;
    EXPECT_EQ (boot.ask (*m_device, m_backend, EmulatedDevice::transfer_block (22)),
               std::vector<Bytes> { EmulatedDevice::bootloader_ack (21) });
    m_device->repeat_ack = false;
    m_device->no_ack = true;
    EXPECT_TRUE (boot.ask (*m_device, m_backend, EmulatedDevice::transfer_block (23)).empty());
    m_device->no_ack = false;

    // The scripted dump, whole, stopped, and with short messages in front.
    m_device->dump_payloads = 3;
    auto const dump = EmulatedDevice::session_dump (3);
    // One header, three payloads and one end message, each kind with its own byte 5, as checked
    // below.
    ASSERT_EQ (dump.size(), 5u);
    EXPECT_EQ (dump[0].size(), (size_t) EmulatedDevice::dump_header_size);
    EXPECT_EQ (dump[1].size(), (size_t) EmulatedDevice::dump_payload_size);
    EXPECT_EQ (dump[4].size(), (size_t) EmulatedDevice::dump_end_size);
    EXPECT_EQ (dump[0][5], 0x77);
    EXPECT_EQ (dump[2][5], 0x79);
    EXPECT_EQ (dump[4][5], 0x7A);
    EXPECT_EQ (boot.ask (*m_device, m_backend, dump_start), dump);

    // The limit counts payloads: the header and one payload go out, and neither the other two nor
    // the end message follow. A value of -1 means no limit.
    m_device->dump_stops_after = 1;
    EXPECT_EQ (boot.ask (*m_device, m_backend, dump_start), (std::vector<Bytes> { dump[0], dump[1] }));
    m_device->dump_stops_after = -1;

    // Two truncated but complete SysEx frames, of 5 and 8 bytes, come ahead of the real
    // acknowledgement, which is still sent.
    m_device->short_messages = true;
    auto const answered = boot.ask (*m_device, m_backend, EmulatedDevice::transfer_block (1));
    EXPECT_EQ (answered, (std::vector<Bytes> { { 0xF0, 0x00, 0x20, 0x29, 0xF7 }, { 0xF0, 0x00, 0x20, 0x29, 0x00, 0x7C, 0x00, 0xF7 },
                                               EmulatedDevice::bootloader_ack (1) }));
    m_device->short_messages = false;

    // A full dump is the size the application's buffer is made for.
    auto const full = EmulatedDevice::session_dump (EmulatedDevice::session_payloads);
    // Adds up header, payloads and end message to compare with the size constant.
    size_t bytes = 0;
    for (auto const& m : full)
        bytes += m.size();
    EXPECT_EQ (bytes, (size_t) EmulatedDevice::session_dump_size);

    // Back in normal mode the device answers on its own port again.
    m_device->leave_bootloader();
    EXPECT_FALSE (m_device->bootloader_present());
    EXPECT_TRUE (listed (m_backend, "Reruzov"));
    EXPECT_FALSE (listed (m_backend, "Reruzov Bootloader"));
    EXPECT_EQ (m_app->ask (EmulatedDevice::identity_request()),
               std::vector<Bytes> { EmulatedDevice::identity_reply (Mode::reruzov) });

    // A bootloader that never appears.
    m_device->no_bootloader = true;
    m_app->ask (enter);
    // Six rescans, twice as many as the port needed above, so its absence is not just a matter of
    // asking too early.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (listed (m_backend, "Reruzov Bootloader"));
}

} // namespace
