// The hub's arpeggiator and note repeat on the emulated device: the notes reach it on the
// parts' channels, and releasing the keys leaves nothing sounding.

#include "kel_midi/ArpRepeat.h"
#include "support/device/ReruzovOnDevice.h"

namespace
{

using Bytes = kf_test::EmulatedDevice::Bytes;

class ReruzovArpTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }

    void tick (int count)
    {
        m_ticks->fire (count);
        exchange();
    }
};

TEST_F (ReruzovArpTest, NotesReachTheDeviceOnEachPartsChannelAndStopWithTheKeys)
{
    auto& arp = m_hub->get_arp();
    auto const synth2 = m_hub->get_port (0)->get_slot_channel_raw (1);
    ASSERT_GE (synth2, 1);
    auto const status2 = (juce::uint8) (0x90 + synth2);
    auto const off2 = (juce::uint8) (0x80 + synth2);   // the hub sends note-offs as such

    arp.arp_notes (1, { 64, 60 }, {}, 0);
    arp.arp_notes (2, { 48 }, { 90 }, 0);
    tick (1);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0x90, 60, 100 }, { status2, 48, 90 } }));

    // 120 BPM, sixteenths, gate 80 %: the note ends 101 ticks on, the next starts at 126.
    m_device->clear_received();
    tick (100);
    EXPECT_TRUE (device_got().empty());
    tick (1);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0x80, 60, 0 }, { off2, 48, 0 } }));
    m_device->clear_received();
    tick (24);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0x90, 64, 100 }, { status2, 48, 90 } }));

    m_device->clear_received();
    arp.arp_notes (1, {}, {}, 0);
    arp.arp_notes (2, {}, {}, 0);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0x80, 64, 0 }, { off2, 48, 0 } }));
    EXPECT_FALSE (m_ticks->any_running());
}

TEST_F (ReruzovArpTest, NoteRepeatPlaysOnChannelTen)
{
    m_hub->get_arp().repeat_note (1, 36, 110, 0);
    tick (1);
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0x99, 36, 110 } }));

    m_device->clear_received();
    m_hub->get_arp().repeat_note (1, -1, -1, 0);
    exchange();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0x89, 36, 0 } }));
}

} // namespace
