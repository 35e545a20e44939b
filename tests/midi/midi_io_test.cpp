/*
 * Checks MIDI traffic between a hub and an emulated device, both as bytes on the wire and as
 * parameter values inside the hub. The fixture owns the application, the hub, the device and the
 * parameter registry that the hub and the tests share. Outgoing tests call the hub, then settle()
 * and compare device_got(); incoming tests push bytes through from_device() or a further loopback
 * device and read the parameter's val after the flush. A check made before settle() or flush() may
 * run ahead of the traffic it is about. Most tests start with connect(), because values from a
 * device that has not been accepted are not applied.
 */
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/TestHub.h"
#include "support/device/CountingHub.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/HubOnDevice.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using kel_midi::MIDIPort;
using kel_midi::Parameter;
using kf_test::EmulatedDevice;
using Bytes = std::vector<juce::uint8>;

using Io_Hub = kf_test::CountingHub;

// Records each call as { channel, bank, program }, with the channel counted from 1. There is no
// lock on got, so read it only after from_device() has returned from its flush.
struct Pc_Listener : kel_midi::MIDIProcessor::Listener
{
    void midi_pc_received (int channel, int bank, int program) override { got.push_back ({ channel, bank, program }); }
    std::vector<std::array<int, 3>> got;
};

// A Reruzov application whose hub talks to an emulated device over the loopback backend.
class MidiIoTest : public kf_test::TempHomeTest
{
protected:
    // The order of steps matters: the loopback pointer is copied out before the platform is moved
    // into the processor, and the application is fetched only after init().
    MidiIoTest()
    {
        auto test_platform = kf_test::make_loopback_platform();
        m_backend = test_platform.loopback;
        m_processor = std::make_unique<kel_kf::Reruzov::AudioProcessor> (std::move (test_platform.platform));
        m_processor->init();
        m_app = m_processor->get_app();

        // The hub gets the application and its platform layers as raw pointers, so m_processor has
        // to outlive it.
        m_hub = std::make_unique<Io_Hub> (m_app, &m_app->get_platform_layers(), false);
        m_hub->set_params (&m_registry);
        // With the monitor off, ordinary entries are dropped and monitor_texts() would have
        // nothing to show.
        m_hub->show_midi_monitor = true;
        // Hub and registry now point at each other; this is in place before a test declares its
        // first parameter.
        m_registry.set_midi_proc (m_hub.get());
        m_device = std::make_unique<EmulatedDevice> (*m_backend, EmulatedDevice::Mode::reruzov);
    }

    ~MidiIoTest() override
    {
        // The hub goes first because it uses the application and may still hold ports to the
        // device. The device refers to the backend, which went into the processor with the
        // platform, so the processor goes last. Relying on member order alone would hide this
        // rule.
        m_hub.reset();
        m_device.reset();
        m_processor.reset();
    }

    // Opens port 0 on the device and lets the handshake pass.
    void connect() { kf_test::connect_synth_port (*m_hub, *m_device, *m_backend); }
    void settle() { kf_test::settle (*m_device, *m_backend); }

    // Builds a parameter on the stack, lets setup fill in its controller or NRPN numbers and
    // limits, and then adds it to the registry. The starting channel_index of 0 can be overridden
    // by setup, as the two-channel NRPN test does with 1.
    Parameter& declare (juce::String const& path, std::function<void (Parameter&)> setup)
    {
        Parameter t (path, 0);
        t.channel_index = 0;
        setup (t);
        t.add (m_registry);
        // The local t ends here, so the caller gets the registry's newest entry instead. Its index
        // is what output_control() and register_update() take, and changes made through this
        // reference reach the hub's view of the parameter.
        return *m_registry.get_params().back();
    }

    // Returns what the device has received since the last clear_received(), in order of arrival.
    // Call settle() first, or messages still on their way are missed.
    std::vector<Bytes> device_got()
    {
        std::vector<Bytes> got;
        for (auto const& r : m_device->received())
            got.push_back (EmulatedDevice::bytes_of (r.message));
        return got;
    }

    // Sends the messages from the device and waits until the hub has handled them, so that values
    // can be checked straight after. The messages keep their order, which multi-part NRPN
    // sequences depend on.
    void from_device (std::vector<Bytes> const& messages)
    {
        for (auto const& bytes : messages)
            m_device->port().send_to_app (EmulatedDevice::to_message (bytes));
        // A fatal assertion leaves only this function; the calling test carries on and fails at
        // its own checks.
        ASSERT_TRUE (m_backend->flush());
    }

    juce::StringArray monitor_texts() const { return kf_test::monitor_texts (*m_hub); }

    // Not owned: it belongs to the platform held by m_processor and is dangling once that is
    // reset.
    kel_platform::LoopbackMidiBackend* m_backend = nullptr;
    std::unique_ptr<kel_kf::Reruzov::AudioProcessor> m_processor;
    kel_audio_app::AudioApp_Base* m_app = nullptr;
    // Declared before m_hub, so it is also destroyed after it; the hub keeps a pointer to it.
    kel_midi::Parameters m_registry;
    std::unique_ptr<Io_Hub> m_hub;
    std::unique_ptr<EmulatedDevice> m_device;
};

TEST_F (MidiIoTest, WireFormat)
{
    connect();
    // A pair carries eight bits over two controllers, cc and cc + 32, which is why max may be 255
    // here.
    auto& pair = declare ("synth/osc/pair", [] (Parameter& t) { t.cc = 20; t.byte_cc_pair = true; t.max = 255; });
    auto& nrpn = declare ("synth/osc/fine", [] (Parameter& t) { t.nrpn_msb = 1; t.nrpn_lsb = 20; t.fourteen_bit = true; t.max = 16383; });
    auto& plain = declare ("synth/osc/level", [] (Parameter& t) { t.cc = 7; });

    // An empty wire means that the device must hear nothing at all; result is the return value of
    // the send, false for a refused or suppressed one.
    struct Case { char const* name; std::function<bool()> send; std::vector<Bytes> wire; bool result; };
    // How the bytes come about: 201 as a pair is 201 / 2 = 100 (0x64) on CC 20, and the odd bit
    // becomes 0x40 on CC 52 (0x34). 300 as 14 bits is 2 * 128 + 44, so data MSB 0x02 and LSB 0x2c
    // follow the NRPN number 1/20. Bank 3 goes out as CC 32 ahead of the program change. Channels
    // count from 1 in the call and from 0 in the status byte, so channel 3 gives 0xb2.
    std::vector<Case> const cases {
        { "8-bit pair", [&] { return m_hub->output_control ({ 0, 1, pair.index }, 201); },
          { { 0xb0, 0x14, 0x64 }, { 0xb0, 0x34, 0x40 } }, true },
        { "14-bit NRPN", [&] { return m_hub->output_control ({ 0, 1, nrpn.index }, 300); },
          { { 0xb0, 0x63, 0x01 }, { 0xb0, 0x62, 0x14 }, { 0xb0, 0x06, 0x02 }, { 0xb0, 0x26, 0x2c } }, true },
        { "program change with bank", [&] { m_hub->output_pc (3, 10, 2, kel_midi::Send_Flags::keep_device_state); return true; },
          { { 0xb1, 0x20, 0x03 }, { 0xc1, 0x0a } }, true },
        { "plain CC on channel 3", [&] { return m_hub->output_control ({ 0, 3, plain.index }, 100); },
          { { 0xb2, 0x07, 0x64 } }, true },
        { "repeat suppressed", [&] { return m_hub->output_control ({ 0, 3, plain.index }, 100); }, {}, false },
        { "above the maximum", [&] { return m_hub->output_control ({ 0, 3, plain.index }, 128); }, {}, false },
        { "pair above 255", [&] { return m_hub->output_control ({ 0, 1, pair.index }, 256); }, {}, false },
        { "no channel", [&] { return m_hub->output_control ({ 0, 0, plain.index }, 5); }, {}, false },
        { "note on channel 16", [&] { m_hub->midi_channel = 255; return m_hub->output_note_msg (0, juce::MidiMessage::noteOn (16, 60, (juce::uint8) 90)); },
          { { 0x9f, 60, 90 } }, true },
        { "the arpeggiator's own channel", [&] { m_hub->midi_channel = 0; return m_hub->output_note_msg (0, juce::MidiMessage::noteOn (10, 36, (juce::uint8) 110), kel_midi::Note_Channel::own); },
          { { 0x99, 36, 110 } }, true },
        { "not a note", [&] { return m_hub->output_note_msg (0, juce::MidiMessage::controllerEvent (1, 7, 1)); }, {}, false },
    };

    // The cases run in order on one hub and build on each other. The suppressed repeat needs the
    // 100 sent just before it, and a midi_channel set by one case stays in force for the next.
    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        m_device->clear_received();
        EXPECT_EQ (c.send(), c.result);
        settle();
        EXPECT_EQ (device_got(), c.wire);
    }

    // The parameter form forces a repeat out; the value form never does.
    plain.set_val (100);
    // The parameter form takes its channel from the port's table: index 2 is mapped to channel 3
    // on the next line, so the status byte is 0xb2 again. Channel 3 already had the value 100,
    // which makes this a true repeat that only the force flag gets through.
    plain.channel_index = 2;
    m_hub->get_port (0)->set_channel (2, 3);
    m_device->clear_received();
    EXPECT_TRUE (m_hub->output_control (plain, kel_midi::Send_Flags::force));
    settle();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb2, 0x07, 0x64 } }));
}

// Each data type has its own highest value, and a value above it is refused even when the
// parameter's own max would allow it.
TEST_F (MidiIoTest, LimitsByDataType)
{
    connect();
    struct Case { int type; bool byte_range; int max_ok; };
    Case const cases[] = { { 0, false, 127 }, { 0, true, 255 }, { 10, false, 255 }, { 15, false, 127 }, { 16, false, 1023 }, { 12, false, 16383 } };

    int n = 0;
    for (auto const& c : cases)
    {
        // Each parameter gets its own NRPN LSB, so no two cases share an address. The max of 20000
        // lies above every limit in the table, which leaves the type's limit as the one that
        // decides.
        auto& p = declare ("synth/limit/p" + juce::String (n), [&] (Parameter& t)
        {
            t.nrpn_msb = 0;
            t.nrpn_lsb = n;
            t.sysex_type = kel_midi::from_code (c.type);
            t.max = 20000;
            t.keep_range = true;
        });
        // Set on the registered parameter, not in setup. It lifts the limit of type 0 from 127 to
        // 255, as the first two cases show.
        p.byte_range = c.byte_range;
        ++n;

        EXPECT_TRUE (m_hub->output_control ({ 0, 1, p.index }, c.max_ok)) << c.type;
        // One above the limit also differs from the value just sent, so this refusal cannot be
        // mistaken for the suppression of a repeat.
        EXPECT_FALSE (m_hub->output_control ({ 0, 1, p.index }, c.max_ok + 1)) << c.type;
    }
}

// The port remembers the last value it sent and drops repeats. That memory must not hold a value
// that never went out, and must not survive a reconnection, or the device would be left with an
// old setting.
TEST_F (MidiIoTest, FailedSendIsTriedAgainAndReconnectionForgetsValues)
{
    connect();
    auto& p = declare ("synth/filter/cutoff", [] (Parameter& t) { t.cc = 74; });
    auto& synth = *m_hub->get_port (0);

    // The output is gone while the port still counts as open: nothing goes out, nothing recorded.
    synth.attach_output (nullptr);
    // Set by hand so that the send gets past a check for an open port and fails at the missing
    // output itself.
    synth.out_open = true;
    EXPECT_FALSE (m_hub->output_control ({ 0, 1, p.index }, 50));

    // Goes through entry 0 and then opens the output by name. The received list is cleared at the
    // end, so later checks see only what was sent after the reopening. An assertion that fails in
    // here ends the lambda, not the test.
    auto const reopen_output = [&]
    {
        ASSERT_TRUE (synth.open_out (0));
        ASSERT_TRUE (synth.open_out ("Reruzov", false));
        settle();
        m_device->clear_received();
    };

    reopen_output();
    // The same 50 that failed above now goes out, which shows that the failure was not recorded;
    // the second call is then a plain repeat.
    EXPECT_TRUE (m_hub->output_control ({ 0, 1, p.index }, 50));
    EXPECT_FALSE (m_hub->output_control ({ 0, 1, p.index }, 50));

    // After the device reconnects, the same value goes out again.
    reopen_output();
    EXPECT_TRUE (m_hub->output_control ({ 0, 1, p.index }, 50));
    settle();
    // A single message, because the first 50 was cleared from the list by the second reopening.
    // 0x4a is CC 74 and 0x32 is 50.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 0x4a, 0x32 } }));
}

// Covers the way back: controllers and multi-part sequences are put together per channel, matched
// with a bound parameter and stored in its val. Parameters have to be registered first, as the
// lookup goes by port, channel and address.
TEST_F (MidiIoTest, IncomingSequencesBecomeValues)
{
    connect();
    juce::Component controls[8];
    auto& cutoff = declare ("synth/filter/cutoff", [] (Parameter& t) { t.cc = 74; });
    auto& seven = declare ("synth/osc/seven", [] (Parameter& t) { t.nrpn_msb = 1; t.nrpn_lsb = 5; });
    auto& fourteen = declare ("synth/osc/fourteen", [] (Parameter& t) { t.nrpn_msb = 1; t.nrpn_lsb = 6; t.fourteen_bit = true; t.max = 16383; });
    auto& pair = declare ("synth/osc/pair", [] (Parameter& t) { t.cc = 12; t.byte_cc_pair = true; t.max = 255; t.sysex_type = kel_midi::SysexType::byte_split; });
    auto& second = declare ("synth/osc/second", [] (Parameter& t) { t.nrpn_msb = 2; t.nrpn_lsb = 1; t.channel_index = 1; });

    int c = 0;
    for (auto* p : { &cutoff, &seven, &fourteen, &pair })
        ASSERT_TRUE (m_hub->register_update ({ 0, 1, p->index }, &controls[c++], p == &pair ? kel_midi::Binding::with_pair_lsb : kel_midi::Binding::single));   // the pair takes its LSB too
    ASSERT_TRUE (m_hub->register_update ({ 0, 2, second.index }, &controls[c++]));
    // controls[7] is still unused, so the refusal is due to the address being taken and not to the
    // control.
    EXPECT_FALSE (m_hub->register_update ({ 0, 1, cutoff.index }, &controls[7]));   // bound already

    struct Case { char const* name; std::vector<Bytes> in; Parameter* p; int expected; };
    // The 14-bit value is 64 * 128 + 2 = 8194. The pair gives 100 * 2 + 1 = 201, as 64 on the
    // second controller stands for the low bit. When 20 replaces the waiting 10, the result is 20
    // * 2 + 0 = 40. The last case expects 8194 again: the lone LSB 9 must leave the value from the
    // earlier case as it was.
    std::vector<Case> const cases {
        { "plain controller", { { 0xb0, 74, 90 } }, &cutoff, 90 },
        { "NRPN 7-bit", { { 0xb0, 99, 1 }, { 0xb0, 98, 5 }, { 0xb0, 6, 64 } }, &seven, 64 },
        { "NRPN 14-bit", { { 0xb0, 99, 1 }, { 0xb0, 98, 6 }, { 0xb0, 6, 64 }, { 0xb0, 38, 2 } }, &fourteen, 8194 },
        { "paired controllers", { { 0xb0, 12, 100 }, { 0xb0, 44, 64 } }, &pair, 201 },
        { "a new MSB replaces the waiting one", { { 0xb0, 12, 10 }, { 0xb0, 12, 20 }, { 0xb0, 44, 0 } }, &pair, 40 },
        // Two NRPNs assembled at once on two channels do not mix.
        { "interleaved channels", { { 0xb0, 99, 1 }, { 0xb1, 99, 2 }, { 0xb0, 98, 5 }, { 0xb1, 98, 1 }, { 0xb1, 6, 33 }, { 0xb0, 6, 11 } }, &second, 33 },
        { "data LSB without MSB is ignored", { { 0xb0, 99, 1 }, { 0xb0, 98, 6 }, { 0xb0, 38, 9 } }, &fourteen, 8194 },
    };

    for (auto const& test : cases)
    {
        SCOPED_TRACE (test.name);
        from_device (test.in);
        EXPECT_EQ (test.p->val.load(), test.expected);
        // The test does not clear this flag between cases, so for a parameter used twice it may
        // still be set from the first time.
        EXPECT_TRUE (test.p->awaiting_update);
    }

    EXPECT_EQ (seven.val.load(), 11);   // the channel-1 half of the interleaved pair
    EXPECT_TRUE (m_hub->ui_needs_update);

    // Bank selects are logged, not applied; an unmapped controller is logged with its id.
    from_device ({ { 0xb0, 0, 1 }, { 0xb0, 32, 3 }, { 0xb0, 75, 1 } });
    auto const texts = monitor_texts();
    EXPECT_TRUE (texts.contains ("Prog Change Bank MSB 1"));
    EXPECT_TRUE (texts.contains ("Prog Change Bank LSB 3"));
    EXPECT_TRUE (texts.contains ("CC 1-75"));
    EXPECT_EQ (m_hub->pc_handled.load(), 1);

    // A value just received is not sent back.
    EXPECT_FALSE (m_hub->output_control ({ 0, 1, cutoff.index }, 90));
}

TEST_F (MidiIoTest, ControlsBindWhileTheDeviceSends)
{
    // Run under ThreadSanitizer too: binding on this thread while the input thread decodes must
    // share nothing but the ports' locked registrations and the parameters' atomic values.
    connect();
    constexpr int count = 8;
    std::vector<Parameter*> params;

    for (int i = 0; i < count; ++i)
        params.push_back (&declare ("synth/bind/p" + juce::String (i), [i] (Parameter& t)
        {
            t.cc = 20 + i;
            t.radio_group = i == 0;
        }));

    // Sends one controller per parameter without waiting. Each gets value + i, so a value that
    // lands on the wrong parameter shows up; the highest, 100 + 7 = 107, still fits into seven
    // bits.
    auto const send_all = [&] (int value)
    {
        for (int i = 0; i < count; ++i)
            m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 20 + i, value + i));
    };

    juce::Component controls[count];

    for (int round = 0; round < 40; ++round)
        send_all (round);

    // Runs while the 40 rounds of 8 messages may still be arriving. Whether a given early message
    // finds its parameter bound is open, so nothing is checked about those values.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (m_hub->register_update ({ 0, 1, params[(size_t) i]->index }, &controls[i]));

    // Drains the early rounds before ui_refresh is cleared. Otherwise one of them could set the
    // flag again and the last check would pass without the final round.
    ASSERT_TRUE (m_backend->flush());

    // Once bound, every value reaches its parameter, and the radio button's group refreshes.
    params[0]->ui_refresh = false;
    send_all (100);
    ASSERT_TRUE (m_backend->flush());

    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (params[(size_t) i]->val.load(), 100 + i);
        // On channel 1 the callback id equals the controller number; each further channel adds
        // 640.
        EXPECT_EQ (m_hub->get_port (kel_midi::Port_Role::synth)->get_callback_id (&controls[i]), 20 + i);
    }

    EXPECT_TRUE (params[0]->ui_refresh);
}

// A control surface on port 2 acts as a second input. Bound controllers are scaled to the
// parameter's range and sent on to the device, the rest pass through unchanged, and an armed learn
// takes a controller before either happens.
TEST_F (MidiIoTest, ControlSurface)
{
    connect();
    auto& surface_device = m_backend->add_device ("Surface");
    ASSERT_TRUE (m_hub->open_in (2, "Surface", false));
    juce::Component control;
    auto& level = declare ("synth/amp/level", [] (Parameter& t) { t.cc = 20; t.max = 10; });
    ASSERT_TRUE (m_hub->register_update ({ 2, 1, level.index }, &control));

    struct Case { Bytes in; int expected; };
    // The full travel of 0 to 127 is spread over 0 to 10, so 64 lands on 5 and 127 reaches 10
    // exactly. Neighbouring values differ, so each one is a change that has to reach the device.
    Case const scaled[] = { { { 0xb0, 20, 64 }, 5 }, { { 0xb0, 20, 127 }, 10 }, { { 0xb0, 20, 0 }, 0 } };

    for (auto const& c : scaled)
    {
        surface_device.send_to_app (EmulatedDevice::to_message (c.in));
        ASSERT_TRUE (m_backend->flush());
        EXPECT_EQ (level.val.load(), c.expected);
    }

    // The knob plays the device: each value goes out as the parameter's own controller.
    settle();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 20, 5 }, { 0xb0, 20, 10 }, { 0xb0, 20, 0 } }));
    m_device->clear_received();

    // A 14-bit NRPN value is scaled over its own range instead of dropping to 0.
    auto& wide = declare ("synth/amp/wide", [] (Parameter& t) { t.nrpn_msb = 0; t.nrpn_lsb = 9; t.fourteen_bit = true; t.max = 100; });
    juce::Component wide_control;
    ASSERT_TRUE (m_hub->register_update ({ 2, 1, wide.index }, &wide_control));
    // The input is 64 * 128 + 0 = 8192 of 16383, about half, which gives 50 of 100. On the way out
    // 50 fits into the LSB, so the data MSB is 0.
    for (auto const& bytes : std::vector<Bytes> { { 0xb0, 99, 0 }, { 0xb0, 98, 9 }, { 0xb0, 6, 64 }, { 0xb0, 38, 0 } })
        surface_device.send_to_app (EmulatedDevice::to_message (bytes));
    ASSERT_TRUE (m_backend->flush());
    EXPECT_EQ (wide.val.load(), 50);
    settle();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 99, 0 }, { 0xb0, 98, 9 }, { 0xb0, 6, 0 }, { 0xb0, 38, 50 } }))
        << "the device hears the parameter's own NRPN";
    m_device->clear_received();

    // Unmapped controllers, notes and bends pass through to the device; the clock does not.
    surface_device.send_to_app (juce::MidiMessage::controllerEvent (1, 21, 5));
    surface_device.send_to_app (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    surface_device.send_to_app (juce::MidiMessage::midiClock());
    ASSERT_TRUE (m_backend->flush());
    settle();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 21, 5 }, { 0x90, 60, 100 } }));

    // An armed learn takes the next controller; its owner hears of it on the message thread.
    std::vector<int> learned;
    // Learning has two stages: the input side takes the controller and disarms at once, while the
    // callback waits for the message thread. That is why is_armed() is already false before
    // pump_pending() and learned fills only after it.
    auto& learn = m_hub->get_port (2)->learn;
    learn.arm (this, [&] (int id) { learned.push_back (id); });
    m_device->clear_received();
    surface_device.send_to_app (juce::MidiMessage::controllerEvent (3, 30, 1));
    ASSERT_TRUE (m_backend->flush());
    EXPECT_FALSE (learn.is_armed());
    kf_test::pump_pending();
    // Channel 3 is the third block of 640 ids, so CC 30 there has the id 1310.
    EXPECT_EQ (learned, std::vector<int> { 2 * 640 + 30 });

    // Disarmed by its owner before the message thread ran it: nothing is learned.
    learned.clear();
    learn.arm (this, [&] (int id) { learned.push_back (id); });
    surface_device.send_to_app (juce::MidiMessage::controllerEvent (3, 31, 1));
    ASSERT_TRUE (m_backend->flush());
    // The controller has been taken by now and its callback is waiting. Disarming with the same
    // owner must cancel that too, because the owner may be gone by the time it would run.
    learn.disarm (this);
    kf_test::pump_pending();
    EXPECT_TRUE (learned.empty());
    settle();
    // The list was last cleared before the first learn, so this covers both: a controller used for
    // learning is not passed on to the device.
    EXPECT_TRUE (device_got().empty());
}

// With routing on, sysex from port 5 goes to the device, and sysex from the device goes to port 6.
// The two messages differ in one byte, so a message sent the wrong way or echoed to its sender
// would be noticed.
TEST_F (MidiIoTest, SysexRouting)
{
    connect();
    auto& state = m_app->get_app_state();
    state.set_setting ("enable_midi_routing", true);
    auto& daw_in = m_backend->add_device ("DAW in");
    m_backend->add_device ("DAW out");
    ASSERT_TRUE (m_hub->open_in (5, "DAW in", false));
    ASSERT_TRUE (m_hub->open_out (6, "DAW out", false));
    auto* daw_out = m_backend->find_device ("DAW out");
    std::vector<Bytes> to_daw;
    std::mutex to_daw_lock;
    // The receiver may run on another thread, hence the lock here and around the comparison below.
    daw_out->set_receiver ([&] (juce::MidiMessage const& m) { std::lock_guard<std::mutex> l (to_daw_lock); to_daw.push_back (EmulatedDevice::bytes_of (m)); });

    Bytes const from_daw { 0xf0, 0x00, 0x20, 0x29, 0x11, 0xf7 };
    Bytes const from_synth { 0xf0, 0x00, 0x20, 0x29, 0x22, 0xf7 };
    daw_in.send_to_app (EmulatedDevice::to_message (from_daw));
    ASSERT_TRUE (m_backend->flush());
    from_device ({ from_synth });
    settle();

    EXPECT_EQ (device_got(), std::vector<Bytes> { from_daw });
    {
        std::lock_guard<std::mutex> l (to_daw_lock);
        EXPECT_EQ (to_daw, std::vector<Bytes> { from_synth });
    }
    EXPECT_TRUE (monitor_texts().contains ("Forward outgoing sysex"));
    EXPECT_TRUE (monitor_texts().contains ("Forward incoming sysex"));

    // Routing off: nothing is forwarded.
    state.set_setting ("enable_midi_routing", false);
    m_device->clear_received();
    daw_in.send_to_app (EmulatedDevice::to_message (from_daw));
    ASSERT_TRUE (m_backend->flush());
    settle();
    EXPECT_TRUE (device_got().empty());
}

TEST_F (MidiIoTest, RefetchOnceAfterTheLastChange)
{
    connect();
    juce::Component control;
    auto& level = declare ("session/mixer/level", [] (Parameter& t) { t.cc = 7; t.refetch = true; });
    ASSERT_TRUE (m_hub->register_update ({ 0, 1, level.index }, &control));
    kf_test::pump_pending();
    // Taken after the connection and the pending messages have been dealt with, since those may
    // cause fetches of their own; only the difference counts.
    auto const fetches_before = m_hub->fetches.load();

    // Each change leaves the timer running and none of them fetches by itself, so three quick
    // changes cost one fetch.
    for (int v : { 10, 20, 30 })
    {
        from_device ({ { 0xb0, 7, (juce::uint8) v } });
        EXPECT_TRUE (m_hub->isTimerRunning (kel_midi::MIDIProcessor::refetch_timer));
        EXPECT_EQ (m_hub->getTimerInterval (kel_midi::MIDIProcessor::refetch_timer), 250);
    }

    // The 250 ms have passed since the last change.
    m_hub->timerCallback (kel_midi::MIDIProcessor::refetch_timer);
    EXPECT_EQ (m_hub->fetches.load(), fetches_before + 1);
    EXPECT_FALSE (m_hub->isTimerRunning (kel_midi::MIDIProcessor::refetch_timer));

    // An interval of 0 turns the delayed fetch off: a new change no longer starts the timer.
    m_app->get_app_state().set_setting ("sysex_fetch_ms", 0);
    from_device ({ { 0xb0, 7, 40 } });
    EXPECT_FALSE (m_hub->isTimerRunning (kel_midi::MIDIProcessor::refetch_timer));
}

// A request that gets no accepted reply is sent again on timer ticks up to a fixed number of
// times, after which the timer stops by itself.
TEST_F (MidiIoTest, SysexRetryIsBounded)
{
    connect();
    Bytes const request { 0xf0, 0x00, 0x20, 0x29, 0x40, 0xf7 };
    ASSERT_TRUE (m_hub->output_sysex_msg (0, request.data(), (int) request.size(), 500));
    EXPECT_TRUE (m_hub->isTimerRunning (kel_midi::MIDIProcessor::retry_timer));

    // The ticks are called directly, so the test does not wait for real time. Those beyond the
    // limit must send nothing; the total is the first send plus max_sysex_retries.
    for (int tick = 0; tick < 10; ++tick)
        m_hub->timerCallback (kel_midi::MIDIProcessor::retry_timer);

    settle();
    EXPECT_EQ ((int) device_got().size(), 1 + kel_midi::MIDIProcessor::max_sysex_retries);
    EXPECT_FALSE (m_hub->isTimerRunning (kel_midi::MIDIProcessor::retry_timer));
}

TEST_F (MidiIoTest, ProgramChangesReachListeners)
{
    connect();
    Pc_Listener listener;
    m_hub->add_listener (&listener);

    from_device ({ { 0xc2, 5 } });
    // 0xc2 is a program change on channel 3, and with no bank select before it the bank is 0.
    // Listeners hear of it even with track_pc off, whereas pc_handled rises only once that setting
    // is on.
    EXPECT_EQ (listener.got, (std::vector<std::array<int, 3>> { { 3, 0, 5 } }));
    EXPECT_TRUE (monitor_texts().contains ("Prog Change 5"));
    EXPECT_EQ (m_hub->pc_handled.load(), 0);

    m_app->get_app_state().set_setting ("track_pc", true);
    from_device ({ { 0xc0, 7 } });
    EXPECT_EQ (m_hub->pc_handled.load(), 1);
    // The listener is a local and the hub lives until the fixture is destroyed, so it has to be
    // removed here.
    m_hub->remove_listener (&listener);
}

TEST_F (MidiIoTest, NothingIsAppliedBeforeTheDeviceIsAccepted)
{
    juce::Component control;
    auto& cutoff = declare ("synth/filter/cutoff", [] (Parameter& t) { t.cc = 74; });
    ASSERT_TRUE (m_hub->register_update ({ 0, 1, cutoff.index }, &control));
    // A silent device does not answer, so the handshake cannot complete. connect() is left out for
    // the same reason, and the input is opened by hand.
    m_device->silent = true;
    auto& synth = *m_hub->get_port (0);
    synth.match_names = { "Reruzov" };
    ASSERT_TRUE (synth.open_in ("Reruzov", false));
    // With startup marked as complete, the missing acceptance is what keeps the value at 0.
    m_hub->startup_complete = true;

    from_device ({ { 0xb0, 74, 90 }, { 0xc0, 1 } });
    EXPECT_EQ (cutoff.val.load(), 0);
}

class HubSettingsTest : public MidiIoTest {};

TEST_F (HubSettingsTest, RoundTripWithItsKeys)
{
    juce::Component control;
    auto& level = declare ("synth/amp/level", [] (Parameter& t) { t.cc = 20; });
    ASSERT_TRUE (m_hub->register_update ({ 2, 3, level.index }, &control));

    m_hub->midi_channel = 4;
    m_hub->midi_thru = false;
    m_hub->track_pc = true;
    m_hub->dc_mode = 3;
    m_hub->session_number = 12;
    // The port's own channel is separate from its channel table; the table entry at index 4 is set
    // to -1 below and appears in fifth place in midi_chs_0.
    m_hub->get_port (0)->channel = 9;
    m_hub->get_port (0)->selected_name = "Reruzov";
    m_hub->get_port (0)->set_channel (4, -1, false);

    juce::PropertiesFile file (m_home.path().getChildFile ("hub.settings"), juce::PropertiesFile::Options());
    m_hub->store (file);

    // StringArray compares order as well as content, so a key that is added, renamed or moved in
    // store() fails here. Saved settings are found by these names, and a changed one would no
    // longer be read.
    juce::StringArray const golden { "midi_ch", "midi_thru", "midi_in", "midi_sets_dirty", "midi_in_0", "midi_out_0",
                                     "midi_port_0", "midi_ch_0", "midi_filter_0", "midi_chs_0", "midi_in_2", "midi_map_2",
                                     "osc_enabled", "osc_prefix", "osc_host", "osc_in_port", "osc_out_port",
                                     "send_pc_on_load", "send_state_on_pc", "local_off", "remote_mode", "pattern_play",
                                     "vst_note_out", "vst_cc_out", "dc_mode", "show_vals", "show_vals_above", "show_val",
                                     "session_preset", "ignore_session_patch", "bootloader_agreed", "skin", "track_pc",
                                     "show_macro_mod", "show_full_synth" };
    EXPECT_EQ (file.getAllProperties().getAllKeys(), golden);
    EXPECT_EQ (file.getValue ("midi_chs_0"), "1;2;10;16;-1;;;;;;;;;;;;");
    // A map entry is the callback id and the parameter key with a colon between them. Channel 3
    // and CC 20 give 2 * 640 + 20 = 1300.
    EXPECT_EQ (file.getValue ("midi_map_2"), juce::String (2 * 640 + 20) + ":" + level.key);
    EXPECT_EQ (file.getValue ("midi_in_0"), "[None]");

    // Read into a fresh hub: the values come back, under the same keys.
    level.control = nullptr;
    // level has no control while the second hub takes over the registry and gets it back before
    // restore(), so the mapping checked at the end is the one read from the file.
    Io_Hub other (m_app, &m_app->get_platform_layers(), false);
    other.set_params (&m_registry);
    level.control = &control;
    other.restore (file);

    EXPECT_EQ (other.midi_channel.load(), 4);
    EXPECT_FALSE (other.midi_thru);
    EXPECT_TRUE (other.track_pc);
    EXPECT_EQ (other.dc_mode.load(), 3);
    EXPECT_EQ (other.session_number.load(), 12);
    EXPECT_EQ (other.get_port (0)->channel, 9);
    // The stored selection comes back as startup_name, the name to look for at startup, and not as
    // an open port.
    EXPECT_EQ (other.get_port (0)->startup_name, "Reruzov");
    EXPECT_EQ (other.get_port (2)->get_ch_parameter (2 * 640 + 20), &level);
}

TEST_F (HubSettingsTest, AbsentKeysAndBadMapEntries)
{
    juce::PropertiesFile file (m_home.path().getChildFile ("partial.settings"), juce::PropertiesFile::Options());
    file.setValue ("midi_sets_dirty", "1");
    // Four entries that must be skipped one by one: an id beyond 16 channels of 640, a negative
    // id, text without a colon, and a valid id with an unknown parameter.
    file.setValue ("midi_map_2", "99999:/synth/amp/level,-5:/synth/amp/level,abc,12:/no/such");
    juce::Component control;
    auto& level = declare ("synth/amp/level", [] (Parameter& t) { t.cc = 20; });
    level.control = &control;

    m_hub->restore (file);
    EXPECT_TRUE (m_hub->midi_sets_dirty);
    EXPECT_FALSE (m_hub->midi_thru);            // absent: false, not the construction value
    EXPECT_EQ (m_hub->remote_mode.load(), 0);
    EXPECT_EQ (m_hub->session_number.load(), -1);
    EXPECT_EQ (m_hub->get_port (2)->get_callback_id (&control), -1);   // ids outside the table bind nothing
}

} // namespace
