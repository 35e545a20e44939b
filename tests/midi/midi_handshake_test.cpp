/*
 * Drives the hub's device handshake from end to end, with an emulated device and the hub joined by
 * a loopback MIDI backend. A test plugs in a device, builds a hub, connects the synth port to
 * start the enquiry, and settles before it reads the port's status, the monitor lines and what the
 * device received. Other tests hand messages to the hub themselves, to show what does and does not
 * count as an answer. The pattern comparison behind the verdict is also checked alone, without a
 * device.
 */
#include "kel_app/AppState.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_midi/FixedMessages.h"
#include "support/device/TestHub.h"
#include "support/device/CountingHub.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/HubOnDevice.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::MIDIPort;
using kf_test::EmulatedDevice;
using Bytes = std::vector<juce::uint8>;

using Counting_Hub = kf_test::CountingHub;

// Holds the app state, platform, device and hub for one test. The helpers depend on each other:
// plug() must come before settle(), and hub() before connect() or monitor_texts(), because they
// dereference those pointers unchecked.
class HandshakeTest : public kf_test::TempHomeTest
{
protected:
    HandshakeTest()
    {
        // The global instance points into this fixture, so it is set before a hub exists and
        // cleared by the destructor after the hub is gone.
        kel_app::AppState::m_p_instance = &m_state;
        m_backend = m_platform.loopback;
    }

    ~HandshakeTest() override
    {
        // The hub goes first, while the device it is connected to and the global app state still
        // exist.
        m_hub.reset();
        m_device.reset();
        kel_app::AppState::m_p_instance = nullptr;
    }

    void plug (EmulatedDevice::Mode mode) { m_device = std::make_unique<EmulatedDevice> (*m_backend, mode); }

    Counting_Hub& hub (bool zezozi = false)
    {
        // A second call builds the new hub before the old one is destroyed, and references from
        // the earlier call then dangle. A test that wants the old hub gone first resets m_hub
        // itself.
        m_hub = std::make_unique<Counting_Hub> (nullptr, m_platform.platform.get(), zezozi);
        m_hub->show_midi_monitor = true;
        return *m_hub;
    }

    // Opens the synth port on the emulated device, which starts the handshake.
    void connect (juce::String const& name)
    {
        auto& synth = *m_hub->get_port (0);
        synth.match_names = { name };
        // A failed ASSERT here returns from connect() alone; the calling test carries on with the
        // failure recorded. The input is opened before the output, so it is already there when the
        // reply comes.
        ASSERT_TRUE (synth.open_in (name, false));
        ASSERT_TRUE (synth.open_out (name, false));
    }

    // Waits until the device has answered and the answer has reached the hub.
    void settle() { kf_test::settle (*m_device, *m_backend); }

    juce::StringArray monitor_texts() const { return kf_test::monitor_texts (*m_hub); }

    kel_app::AppState m_state { "Knobforge-Reruzov", "Reruzov", "Reruzov" };
    kf_test::TestPlatform m_platform = kf_test::make_loopback_platform();
    kel_platform::LoopbackMidiBackend* m_backend = nullptr;
    std::unique_ptr<EmulatedDevice> m_device;
    std::unique_ptr<Counting_Hub> m_hub;
};

TEST_F (HandshakeTest, DeviceAnswersAndTheHubGoesLive)
{
    plug (EmulatedDevice::Mode::reruzov);
    // The port is seen waiting before the answer can arrive: the device holds it back until
    // the wait for it lets the hub's clock move on.
    m_device->use_clock (*m_platform.clock);
    m_device->reply_delay_ms = 300;
    auto& h = hub();
    connect ("Reruzov");
    EXPECT_EQ (h.get_port (0)->status.load(), MIDIPort::HANDSHAKING);
    settle();
    // The waiting state has been seen by now, so the reconnect further down gets its reply without
    // the delay.
    m_device->reply_delay_ms = 0;

    auto& synth = *h.get_port (0);
    EXPECT_EQ (synth.status.load(), MIDIPort::CONNECTED);
    EXPECT_TRUE (h.active);
    EXPECT_EQ (h.get_device_id(), 0x7f);

    auto const received = m_device->received();
    // Seventeen is the enquiry plus one message for each of 16 channels, from b0 7b 00 to bf 7b
    // 00. More may follow, hence "at least", and the check is fatal because the loop below indexes
    // up to 16.
    ASSERT_GE (received.size(), 17u);
    EXPECT_EQ (EmulatedDevice::bytes_of (received[0].message), SYSEX_ENQUIRY);
    for (int c = 1; c <= 16; ++c)   // all notes off on every channel
        EXPECT_EQ (EmulatedDevice::bytes_of (received[(size_t) c].message),
                   (Bytes { (juce::uint8) (0xb0 + c - 1), 0x7b, 0x00 }));

    auto const texts = monitor_texts();
    EXPECT_TRUE (texts.contains ("Sending handshake"));
    EXPECT_TRUE (texts.contains ("Device ID: 127"));
    EXPECT_TRUE (texts.contains ("Handshake succeeded"));
    EXPECT_TRUE (texts.joinIntoString ("|").contains ("Enquiry: pass ("));

    // One full fetch per hub: reconnecting does not fetch again.
    ASSERT_TRUE (kf_test::pump_until ([&] { return h.fetches == 1; }));
    ASSERT_TRUE (synth.open_out (0));
    ASSERT_TRUE (synth.open_out ("Reruzov", false));
    settle();
    EXPECT_EQ (synth.status.load(), MIDIPort::CONNECTED);
    // Runs whatever the reconnect left queued, so that a second fetch would show in the count
    // before it is compared.
    kf_test::pump_pending();
    EXPECT_EQ (h.fetches.load(), 1);
}

TEST_F (HandshakeTest, EchoIsIgnoredAndTheRealReplyStillCounts)
{
    plug (EmulatedDevice::Mode::reruzov);
    m_device->echo_requests = true;
    auto& h = hub();
    connect ("Reruzov");
    settle();

    // The device has sent the enquiry back by now, and the port neither connects nor fails on it.
    EXPECT_EQ (h.get_port (0)->status.load(), MIDIPort::HANDSHAKING);
    EXPECT_TRUE (h.is_handshake_pending());

    // Uses an id other than the 0x7f seen in the plain handshake, so the id read below must come
    // from this reply.
    m_device->port().send_to_app (EmulatedDevice::to_message (EmulatedDevice::identity_reply (EmulatedDevice::Mode::reruzov, 0x10)));
    ASSERT_TRUE (m_backend->flush());
    EXPECT_EQ (h.get_port (0)->status.load(), MIDIPort::CONNECTED);
    EXPECT_EQ (h.get_device_id(), 0x10);
}

TEST_F (HandshakeTest, ForeignSysexOnAnotherPortDoesNotAnswer)
{
    plug (EmulatedDevice::Mode::reruzov);
    // Keeps the device from answering by itself, so the messages sent by hand below are the only
    // possible answers.
    m_device->silent = true;
    auto& surface_device = m_backend->add_device ("Surface");
    auto& h = hub();
    connect ("Reruzov");
    ASSERT_TRUE (h.open_in (2, "Surface", false));

    // An identity reply on the control-surface port, and a vendor sysex on the synth port.
    surface_device.send_to_app (EmulatedDevice::to_message (EmulatedDevice::identity_reply (EmulatedDevice::Mode::reruzov)));
    m_device->port().send_to_app (EmulatedDevice::to_message ({ 0xf0, 0x00, 0x20, 0x29, 0x01, 0xf7 }));
    ASSERT_TRUE (m_backend->flush());
    EXPECT_TRUE (h.is_handshake_pending());
    EXPECT_EQ (h.get_port (0)->status.load(), MIDIPort::HANDSHAKING);

    // The same reply that was ignored on port 2 is accepted on port 0, so it was the port that
    // ruled it out, not the content.
    m_device->port().send_to_app (EmulatedDevice::to_message (EmulatedDevice::identity_reply (EmulatedDevice::Mode::reruzov)));
    ASSERT_TRUE (m_backend->flush());
    EXPECT_EQ (h.get_port (0)->status.load(), MIDIPort::CONNECTED);
}

TEST_F (HandshakeTest, FailuresLeaveTheHubDown)
{
    // One pairing of a device with a hub mode. The fault is applied to the plugged device before
    // connecting, since connecting sends the enquiry.
    struct Case
    {
        char const* name;
        EmulatedDevice::Mode device;
        bool zezozi_hub;
        std::function<void (EmulatedDevice&)> fault;
        MIDIPort::MIDIStatus expected;
    };

    // A device passes only in the hub mode of its own kind, as the last three rows show. Silence
    // is not a failure: with no reply to judge, the port stays in HANDSHAKING, whereas a reply
    // that is too short ends in HANDSHAKE_FAILED.
    std::vector<Case> const cases {
        { "silence", EmulatedDevice::Mode::reruzov, false, [] (EmulatedDevice& d) { d.silent = true; }, MIDIPort::HANDSHAKING },
        { "short reply", EmulatedDevice::Mode::reruzov, false, [] (EmulatedDevice& d) { d.short_reply = true; }, MIDIPort::HANDSHAKE_FAILED },
        { "other device", EmulatedDevice::Mode::zezozi, false, [] (EmulatedDevice&) {}, MIDIPort::HANDSHAKE_FAILED },
        { "zezozi in its mode", EmulatedDevice::Mode::zezozi, true, [] (EmulatedDevice&) {}, MIDIPort::CONNECTED },
        { "reruzov in zezozi mode", EmulatedDevice::Mode::reruzov, true, [] (EmulatedDevice&) {}, MIDIPort::HANDSHAKE_FAILED },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous case's hub and device are removed in the fixture's teardown order before
        // the next pair is built.
        m_hub.reset();
        m_device.reset();
        plug (c.device);
        c.fault (*m_device);
        auto& h = hub (c.zezozi_hub);
        connect (EmulatedDevice::port_name (c.device));
        settle();

        EXPECT_EQ (h.get_port (0)->status.load(), c.expected);
        EXPECT_EQ (h.active.load(), c.expected == MIDIPort::CONNECTED);

        if (c.expected == MIDIPort::HANDSHAKE_FAILED)
        {
            EXPECT_TRUE (monitor_texts().contains ("Enquiry: fail"));
            EXPECT_TRUE (monitor_texts().contains ("Handshake failed"));
            EXPECT_EQ (m_device->received().size(), 1u);   // no all-notes-off
        }
    }
}

TEST (IdentityPatterns, BaseComparison)
{
    kel_midi::MIDIPort port (nullptr, 0, nullptr);

    struct Case { Bytes pattern; Bytes reply; bool expected; };
    // In a pattern 0xff accepts any byte and 0xfe ends the comparison. In the first row 0x7e
    // matches, 0xff takes 0x11, 0x06 and 0x02 match, and 0xfe leaves 00 20 29 uncompared. The
    // second row fails at 0x02 against 0x03. An empty pattern does not match the reply.
    std::vector<Case> const cases {
        { { 0x7e, 0xff, 0x06, 0x02, 0xfe }, { 0x7e, 0x11, 0x06, 0x02, 0x00, 0x20, 0x29 }, true },
        { { 0x7e, 0xff, 0x06, 0x02, 0xfe }, { 0x7e, 0x11, 0x06, 0x03, 0x00 }, false },
        { { 0x7e, 0xff, 0x06, 0x02, 0xfe }, { 0x7e, 0x11, 0x06 }, false },            // must reach the marker
        { { 0x7e, 0xff, 0x06, 0x02 }, { 0x7e, 0x11, 0x06, 0x02 }, true },
        { { 0x7e, 0xff, 0x06, 0x02 }, { 0x7e, 0x11, 0x06, 0x02, 0x00 }, false },     // no marker: same length
        { {}, { 0x7e, 0x11, 0x06, 0x02 }, false },
    };

    // Overrides nothing but the fetch, so the loop below runs the comparison that MIDIProcessor
    // itself provides.
    struct Base_Hub : kel_midi::MIDIProcessor
    {
        Base_Hub() : kel_midi::MIDIProcessor (nullptr) {}
        void fetch_full_synth_state() override {}
    } hub;

    for (auto const& c : cases)
    {
        port.identity_reply = c.pattern;
        EXPECT_EQ (hub.handle_device_enquiry_response (&port, c.reply), c.expected);
    }

    using kel_kf::Reruzov::RERUZOV_DEVICE_ENQUIRY_RESPONSE;
    EXPECT_EQ (RERUZOV_DEVICE_ENQUIRY_RESPONSE.size(), 15u);
}

} // namespace

namespace
{

// "F0 F0" on the wire reaches the hub as a sysex of one byte. Whatever port it arrives on while
// the device's answer is awaited, it is logged and dropped: the handshake keeps waiting, and
// nothing goes to the device or on to a routing port.
TEST_F (HandshakeTest, ALoneSysexStartByteIsDroppedWhileTheHandshakeWaits)
{
    plug (EmulatedDevice::Mode::reruzov);
    m_device->silent = true;
    auto& h = hub();
    connect ("Reruzov");
    settle();
    // Removes the enquiry sent on connecting, so the final check sees only what the lone byte
    // might have caused.
    m_device->clear_received();
    // With routing on, a message that was not dropped could be passed along, which gives the empty
    // result at the end its meaning.
    m_state.set_setting ("enable_midi_routing", 1);
    ASSERT_TRUE (h.is_handshake_pending());

    juce::uint8 const lone_f0[] = { 0xf0 };

    for (int port = 0; port < kel_midi::MIDIProcessor::num_ports; ++port)
    {
        SCOPED_TRACE (port);
        auto const before = monitor_texts().size();
        // Calls the hub directly, so ports that were never opened are covered too.
        h.handle_incoming (port, juce::MidiMessage (lone_f0, 1));

        EXPECT_TRUE (h.is_handshake_pending());
        // Exactly one new line means its index is the old size, which the next check reads.
        ASSERT_EQ (monitor_texts().size(), before + 1);
        EXPECT_EQ (monitor_texts()[before], "Sysex too short: ignored");
    }

    // Gives anything the hub may have sent time to reach the device before the list is checked for
    // being empty.
    settle();
    EXPECT_TRUE (m_device->received().empty());
}

} // namespace
