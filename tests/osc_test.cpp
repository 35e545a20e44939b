/*
 * Sends real UDP datagrams over the loopback interface to check what a refresh of the parameter
 * registry puts on the wire. The fixture registers five parameters, four of them active for OSC,
 * and the peer collects what arrives through the message loop, so a test has to pump that loop
 * before it looks at the results. The status observer gives a second view from the sending side:
 * how many values went into the bundle.
 */
#include "kel_midi/params/Parameters.h"
#include "support/MessagePump.h"
#include "support/RecordingHub.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::Parameter;

// Receives bundles on the loopback interface, on a port the test finds free.
class Loopback_Peer : juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
{
public:
    // Tries up to 50 random ports from 20000 to 49999 and keeps the first that binds. If none
    // does, port stays 0, which a test must check before it uses the peer.
    Loopback_Peer()
    {
        juce::Random random;
        for (int attempt = 0; attempt < 50 && port == 0; ++attempt)
        {
            auto const candidate = 20000 + random.nextInt (30000);
            if (m_receiver.connect (candidate))
                port = candidate;
        }
        m_receiver.addListener (this);
    }

    ~Loopback_Peer() override
    {
        m_receiver.removeListener (this);
        m_receiver.disconnect();
    }

    int port = 0;
    std::vector<juce::OSCBundle> bundles;
    int messages = 0;

private:
    void oscMessageReceived (juce::OSCMessage const&) override { ++messages; }
    void oscBundleReceived (juce::OSCBundle const& bundle) override { bundles.push_back (bundle); }

    juce::OSCReceiver m_receiver;
};

class OscTest : public ::testing::Test
{
protected:
    OscTest()
    {
        // Registration order fixes the indexes the tests use: a is 0, d is 3 and hidden is 4.
        for (auto const* name : { "a", "b", "c", "d", "hidden" })
        {
            Parameter t ("synth/osc/" + juce::String (name), 0);
            t.osc_active = true;
            t.osc_address = "/osc/" + juce::String (name);
            t.add (m_registry);
        }
        m_registry.get_param (4)->osc_active = false;
    }

    // Declared before the registry, which takes its address, so it is built first and destroyed
    // last.
    kf_test::RecordingHub m_hub;
    kel_midi::Parameters m_registry { &m_hub };
};

TEST_F (OscTest, OneBundleOfPositions)
{
    Loopback_Peer peer;
    ASSERT_NE (peer.port, 0);

    auto* osc = m_hub.get_osc();
    osc->set_enabled (true);
    ASSERT_TRUE (osc->setup_osc ("127.0.0.1", peer.port));

    int observed = 0;
    osc->status_observer = [&] (int count) { observed = count; };

    m_registry.get_param (0)->set_val (0);
    m_registry.get_param (1)->set_val (127);
    m_registry.get_param (2)->set_val (64);
    m_registry.get_param (3)->set_val (300);   // beyond the range: sent as its top, not as 0

    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);
    ASSERT_TRUE (kf_test::pump_until ([&] { return ! peer.bundles.empty(); }, 5000));

    EXPECT_EQ (peer.messages, 0);
    ASSERT_EQ (peer.bundles.size(), 1u);
    auto const& bundle = peer.bundles[0];
    ASSERT_EQ (bundle.size(), 4);
    EXPECT_EQ (observed, 4);

    // A position is the value's share of the 0..127 range, so 64 gives 64 / 127, about 0.504, and
    // 300 is held at 1.
    float const expected[] = { 0.0f, 1.0f, 64.0f / 127.0f, 1.0f };
    for (int i = 0; i < 4; ++i)
    {
        auto const& message = bundle[i].getMessage();
        EXPECT_EQ (message.getAddressPattern().toString(), "/reruzov/osc/" + juce::String::charToString ((juce::juce_wchar) ('a' + i)));
        ASSERT_EQ (message.size(), 1);
        EXPECT_FLOAT_EQ (message[0].getFloat32(), expected[i]);
    }
}

TEST_F (OscTest, NothingLeavesWhenOffOrClosedButUpdatesStillFlow)
{
    struct Panel : kel_midi::UIListener
    {
        void parameter_updated (Parameter const&, int) override { ++heard; }
        int heard = 0;
    } panel;

    auto* osc = m_hub.get_osc();
    int observed = 0;
    osc->status_observer = [&] (int) { ++observed; };

    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);   // disabled
    EXPECT_EQ (observed, 0);

    // Queued display updates are delivered by the refresh even with OSC off.
    auto const token = m_registry.get_param (0)->set_value_updated_callback (&panel);
    m_registry.add_update ({ &panel, m_registry.get_param (0), 5 });
    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);
    ASSERT_TRUE (kf_test::pump_until ([&] { return panel.heard == 2; }));
    // The panel is a local of this test while the registry belongs to the fixture and outlives it,
    // so the callback has to be removed here.
    m_registry.get_param (0)->remove_value_updated_callback (token);

    // Enabled but never opened: the bundle is built and dropped.
    osc->set_enabled (true);
    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);
    // The observer reports a bundle that was built, not one that was delivered, so it fires
    // although the sender is closed.
    EXPECT_EQ (observed, 1);
    EXPECT_FALSE (osc->is_open());

    // A prefix the OSC layer refuses leaves those addresses out without failing.
    osc->set_prefix ("no slash #");
    observed = 0;
    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);
    // With the four active addresses refused there is no value to report, so the observer is not
    // called.
    EXPECT_EQ (observed, 0);
}

} // namespace
