/*
 * Sends parameter values through a hub to an emulated device on a loopback MIDI backend and
 * compares two logs: the bytes the device received and the OSC messages a UDP peer got. The
 * fixture builds the processor, the hub and the device in that order; a test then declares
 * parameters in the shared registry, connects OSC and sends. Both logs are compared whole at the
 * end, so a value that should have been held back shows up as an extra entry.
 */
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "support/device/CountingHub.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/HubOnDevice.h"
#include "support/platform/OscPeer.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::Parameter;
using kel_midi::Send_Flags;
using kf_test::EmulatedDevice;
using Bytes = std::vector<juce::uint8>;

// The hub's parameter path on an emulated device, with OSC mirrored to a peer on loopback UDP.
class OscPathTest : public kf_test::TempHomeTest
{
protected:
    OscPathTest()
    {
        auto test_platform = kf_test::make_loopback_platform();
        // The plain pointer is kept for the device and the port set-up below, because the platform
        // itself is moved into the processor on the next line.
        m_backend = test_platform.loopback;
        m_processor = std::make_unique<kel_kf::Reruzov::AudioProcessor> (std::move (test_platform.platform));
        m_processor->init();
        m_app = m_processor->get_app();

        m_hub = std::make_unique<kf_test::CountingHub> (m_app, &m_app->get_platform_layers(), false);
        // The link runs both ways: the hub looks parameters up in the registry, and the registry
        // is told which hub it belongs to.
        m_hub->set_params (&m_registry);
        m_registry.set_midi_proc (m_hub.get());
        m_device = std::make_unique<EmulatedDevice> (*m_backend, EmulatedDevice::Mode::reruzov);
        kf_test::connect_synth_port (*m_hub, *m_device, *m_backend);
    }

    ~OscPathTest() override
    {
        // Member order alone would destroy the device before the hub, so the hub is reset first
        // here, and the processor that supplied its app goes last.
        m_hub.reset();
        m_device.reset();
        m_processor.reset();
    }

    Parameter& declare (juce::String const& key, int cc, juce::String const& path)
    {
        Parameter t (key, 0);
        t.channel_index = 0;
        t.cc = cc;
        t.osc_active = true;
        t.osc_address = path;
        t.add (m_registry);
        // The caller gets the registry's own entry, not the local t, so cut.index and set_val act
        // on the parameter the hub sees.
        return *m_registry.get_params().back();
    }

    bool connect_osc()
    {
        auto& osc = *m_hub->get_osc();
        osc.host = "127.0.0.1";
        osc.out_port = m_peer.port;
        osc.in_port = kf_test::free_udp_port();
        osc.set_enabled (true);
        // A failed set-up returns at once without waiting; otherwise success also needs a bundle
        // to have reached the peer.
        return osc.setup_osc (true) && m_peer.wait_bundles (1);
    }

    std::vector<Bytes> device_got()
    {
        // Waiting first lets messages still under way reach the log. A timeout fails the test but
        // still returns what came, so the comparison shows what is missing.
        EXPECT_TRUE (m_device->wait_idle());
        std::vector<Bytes> got;
        for (auto const& r : m_device->received())
            got.push_back (EmulatedDevice::bytes_of (r.message));
        return got;
    }

    kel_platform::LoopbackMidiBackend* m_backend = nullptr;
    std::unique_ptr<kel_kf::Reruzov::AudioProcessor> m_processor;
    kel_audio_app::AudioApp_Base* m_app = nullptr;
    kel_midi::Parameters m_registry;
    std::unique_ptr<kf_test::CountingHub> m_hub;
    std::unique_ptr<EmulatedDevice> m_device;
    kf_test::Osc_Peer m_peer;
};

// Only a value that went out as MIDI is mirrored, and only while OSC is connected.
TEST_F (OscPathTest, MirrorFollowsASuccessfulMidiSend)
{
    auto& cut = declare ("synth/filter/cut", 74, "/filter/cut");
    auto& res = declare ("synth/filter/res", 71, "/filter/res");
    auto& silent = declare ("synth/filter/env", 72, {});   // flagged, but no OSC path
    ASSERT_NE (m_peer.port, 0);

    // Not connected yet: MIDI goes, nothing is mirrored.
    EXPECT_TRUE (m_hub->output_control ({ 0, 1, cut.index }, 10, Send_Flags::apply));
    ASSERT_TRUE (connect_osc());

    struct Step
    {
        char const* name;
        std::function<bool()> send;
        bool result;
    };
    // The steps share state and must run in this order: the repeat is suppressed because the step
    // before it has just sent 127 for the same parameter. 128 is one above the largest MIDI data
    // value. The last step switches the hub back on, or every later send would fail.
    Step const steps[] = {
        { "value from a control", [&] { return m_hub->output_control ({ 0, 1, cut.index }, 127, Send_Flags::apply); }, true },
        { "repeat suppressed", [&] { return m_hub->output_control ({ 0, 1, cut.index }, 127, Send_Flags::apply); }, false },
        { "above the maximum", [&] { return m_hub->output_control ({ 0, 1, res.index }, 128, Send_Flags::none); }, false },
        { "no OSC path", [&] { return m_hub->output_control ({ 0, 1, silent.index }, 5, Send_Flags::apply); }, true },
        { "current value, forced", [&] { res.set_val (0); return m_hub->output_control (res, Send_Flags::force); }, true },
        { "hub not active", [&] { m_hub->active = false; auto const r = m_hub->output_control (res, Send_Flags::force); m_hub->active = true; return r; }, false },
    };

    for (auto const& step : steps)
    {
        SCOPED_TRACE (step.name);
        EXPECT_EQ (step.send(), step.result);
    }

    // An address OSC refuses costs the mirror only, never the MIDI send.
    m_hub->get_osc()->set_prefix ("bad prefix #");
    EXPECT_NO_THROW (EXPECT_TRUE (m_hub->output_control ({ 0, 1, cut.index }, 64, Send_Flags::apply)));
    // The expected addresses start with this prefix, so it must be back before the marker is sent.
    m_hub->get_osc()->set_prefix ("/reruzov");

    // Disconnected again: MIDI still goes, the mirror stops.
    m_hub->get_osc()->setup_osc (false);
    EXPECT_TRUE (m_hub->output_control ({ 0, 1, cut.index }, 65, Send_Flags::apply));
    ASSERT_TRUE (connect_osc());
    EXPECT_TRUE (m_hub->output_control ({ 0, 1, res.index }, 127, Send_Flags::apply));   // the marker

    // The marker was sent last, so its arrival allows an exact count without a fixed sleep: a
    // mirrored 64 or 65 would make it more than three.
    ASSERT_TRUE (m_peer.wait_messages (3));
    ASSERT_EQ (m_peer.messages.size(), 3u);
    struct Expected
    {
        char const* address;
        float value;
    };
    // Mirrored values run from 0 to 1: controller value 127 arrives as 1.0 and 0 as 0.0. The
    // address is the prefix followed by the parameter's own path.
    Expected const expected[] = { { "/reruzov/filter/cut", 1.0f }, { "/reruzov/filter/res", 0.0f }, { "/reruzov/filter/res", 1.0f } };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].address);
        EXPECT_EQ (m_peer.messages[i].address, expected[i].address);
        ASSERT_EQ (m_peer.messages[i].args.size(), 1u);
        EXPECT_FLOAT_EQ (m_peer.messages[i].args[0], expected[i].value);
    }

    // Channel index 0 gives status 0xb0, followed by controller number and value. The values 10,
    // 5, 64 and 65 are here but not in the mirror; the repeat, the 128 and the send from the
    // inactive hub are in neither.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, 10 }, { 0xb0, 74, 127 }, { 0xb0, 72, 5 }, { 0xb0, 71, 0 },
                                                   { 0xb0, 74, 64 }, { 0xb0, 74, 65 }, { 0xb0, 71, 127 } }));
}

} // namespace
