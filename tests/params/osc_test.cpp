#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/platform/OscPeer.h"
#include "support/device/RecordingHub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{

using kel_midi::OSCProcessor;
using kel_midi::Parameter;
using kf_test::Osc_Peer;

struct Counting_Observer : OSCProcessor::Observer
{
    void osc_connected() override { ++connected; }
    void osc_value_out (Parameter const&, float) override { ++values; }
    std::atomic<int> connected { 0 }, values { 0 };
};

class OscTest : public ::testing::Test
{
protected:
    OscTest()
    {
        for (auto const* name : { "a", "b", "c", "d", "hidden" })
            declare ("synth/osc/" + juce::String (name), "/osc/" + juce::String (name));
        m_registry.get_param (4)->osc_active = false;
        m_hub.set_params (&m_registry);
    }

    ~OscTest() override { osc().set_observer (nullptr); }

    Parameter& declare (juce::String const& key, juce::String const& path)
    {
        Parameter t (key, 0);
        t.osc_active = true;
        t.osc_address = path;
        t.add (m_registry);
        return *m_registry.get_params().back();
    }

    OSCProcessor& osc() { return *m_hub.get_osc(); }

    // Points the processor at the peer, with a free in port, and connects.
    bool connect_to (Osc_Peer const& peer)
    {
        osc().host = "127.0.0.1";
        osc().out_port = peer.port;
        osc().in_port = kf_test::free_udp_port();
        osc().set_enabled (true);
        return osc().setup_osc (true);
    }

    static bool port_is_free (int port) { return kf_test::udp_port_is_free (port); }

    static juce::StringArray addresses (std::vector<kf_test::Osc_Received> const& got)
    {
        juce::StringArray out;
        for (auto const& r : got)
            out.add (r.address);
        return out;
    }

    kf_test::RecordingHub m_hub;
    kel_midi::Parameters m_registry { &m_hub };
};

TEST_F (OscTest, ConnectSendsOneBundleOfPositions)
{
    Osc_Peer peer;
    ASSERT_NE (peer.port, 0);

    int observed = 0;
    osc().status_observer = [&] (int count) { observed = count; };
    Counting_Observer observer;
    osc().set_observer (&observer);

    m_registry.get_param (0)->set_val (0);
    m_registry.get_param (1)->set_val (127);
    m_registry.get_param (2)->set_val (64);
    m_registry.get_param (3)->set_val (300);   // beyond the range: sent as its top, not as 0

    ASSERT_TRUE (connect_to (peer));
    EXPECT_TRUE (osc().is_connected());
    EXPECT_EQ (observer.connected.load(), 1);
    ASSERT_TRUE (peer.wait_bundles (1));

    EXPECT_TRUE (peer.messages.empty());
    auto const& bundle = peer.bundles[0];
    ASSERT_EQ (bundle.size(), 4u);
    EXPECT_EQ (observed, 4);

    float const expected[] = { 0.0f, 1.0f, 64.0f / 127.0f, 1.0f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (bundle[i].address, "/reruzov/osc/" + juce::String::charToString ((juce::juce_wchar) ('a' + i)));
        ASSERT_EQ (bundle[i].args.size(), 1u);
        EXPECT_FLOAT_EQ (bundle[i].args[0], expected[i]);
    }

    osc().status_observer = nullptr;
}

TEST_F (OscTest, NothingLeavesWhenOffOrClosedButUpdatesStillFlow)
{
    struct Panel : kel_midi::UIListener
    {
        void parameter_updated (Parameter const&, int) override { ++heard; }
        int heard = 0;
    } panel;

    int observed = 0;
    osc().status_observer = [&] (int) { ++observed; };

    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);   // disabled
    EXPECT_EQ (observed, 0);

    // Queued display updates are delivered by the refresh even with OSC off.
    auto const token = m_registry.get_param (0)->set_value_updated_callback (&panel);
    m_registry.add_update ({ &panel, m_registry.get_param (0), 5 });
    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);
    ASSERT_TRUE (kf_test::pump_until ([&] { return panel.heard == 2; }));
    m_registry.get_param (0)->remove_value_updated_callback (token);

    // Enabled but never connected: the bundle is built and dropped.
    osc().set_enabled (true);
    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);
    EXPECT_EQ (observed, 1);
    EXPECT_FALSE (osc().is_connected());
    EXPECT_FALSE (osc().send (juce::OSCMessage ("/x")));

    // A prefix the OSC layer refuses leaves those addresses out without failing.
    osc().set_prefix ("no slash #");
    observed = 0;
    m_registry.send_osc_update (kel_midi::Parameters::Osc_Scope::all_parameters);
    EXPECT_EQ (observed, 0);
    osc().status_observer = nullptr;
}

// output_osc's value rule and address rule, one message per case, in order over UDP.
TEST_F (OscTest, OutputOscValueAndAddressRules)
{
    Osc_Peer peer;
    ASSERT_NE (peer.port, 0);
    ASSERT_TRUE (connect_to (peer));
    ASSERT_TRUE (peer.wait_bundles (1));

    Counting_Observer observer;
    osc().set_observer (&observer);

    auto const long_path = "/" + juce::String::repeatedString ("x", 70);
    struct Case
    {
        char const* name;
        juce::String path;
        int min, max, value;
        juce::String address;          // empty: nothing is sent
        std::vector<float> args;
    };
    Case const cases[] = {
        { "minimum", "/lo", 10, 20, 10, "/reruzov/lo", { 0.0f } },
        { "maximum", "/hi", 10, 20, 20, "/reruzov/hi", { 1.0f } },
        { "unset", "/unset", 10, 20, Parameter::no_value, "/reruzov/unset", { 0.0f } },
        { "between", "/mid", 0, 127, 64, "/reruzov/mid", { 64.0f / 127.0f } },
        { "above the range", "/over", 0, 127, 300, "/reruzov/over", { 1.0f } },
        { "below the range", "/under", 10, 20, 3, "/reruzov/under", { 0.0f } },
        { "maximum equals minimum", "/flat", 5, 5, 7, "/reruzov/flat", { 0.0f } },
        { "no separator added", "tail", 0, 127, 127, "/reruzovtail", { 1.0f } },
        { "fx1_param", "fx1_param", 0, 127, 100, "/reruzovfx1_param", {} },
        { "fx2_param", "fx2_param", 0, 127, 100, "/reruzovfx2_param", {} },
        { "cut to 63 bytes", long_path, 0, 127, 0, ("/reruzov" + long_path).substring (0, 63), { 0.0f } },
        { "address OSC refuses", "/bad path #", 0, 127, 64, {}, {} },
    };

    std::vector<Case const*> sent;
    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& p = declare ("synth/case/" + juce::String (c.name).replaceCharacter (' ', '_'), c.path);
        p.min = c.min;
        p.max = c.max;
        p.val = c.value;
        EXPECT_NO_THROW (osc().output_osc (p));
        if (c.address.isNotEmpty())
            sent.push_back (&c);
    }

    // Not flagged for OSC: nothing, even with a path.
    osc().output_osc (*m_registry.get_param (4));

    // A marker closes the sequence, so anything sent in error would have come before it.
    osc().output_osc (*m_registry.get_param (0));
    ASSERT_TRUE (peer.wait_messages (sent.size() + 1));
    ASSERT_EQ (peer.messages.size(), sent.size() + 1);
    EXPECT_EQ (peer.messages.back().address, "/reruzov/osc/a");

    for (size_t i = 0; i < sent.size(); ++i)
    {
        SCOPED_TRACE (sent[i]->name);
        EXPECT_EQ (peer.messages[i].address, sent[i]->address);
        ASSERT_EQ (peer.messages[i].args.size(), sent[i]->args.size());
        for (size_t a = 0; a < sent[i]->args.size(); ++a)
            EXPECT_FLOAT_EQ (peer.messages[i].args[a], sent[i]->args[a]);
    }

    // The observer hears every value with an argument, not the bare effect addresses.
    EXPECT_EQ (observer.values.load(), (int) sent.size() + 1 - 2);
    // The cut never splits a character: 2 + 30 two-byte characters, as the 31st would pass 63.
    EXPECT_EQ (OSCProcessor::address_of ("/p", juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 40)).getNumBytesAsUTF8(), 62u);
}

TEST_F (OscTest, AddressesAreBuiltPerCallAcrossThreads)
{
    // Each thread's address is its own: with a shared buffer one thread's path showed up under
    // another's value.
    Osc_Peer peer;
    ASSERT_NE (peer.port, 0);
    ASSERT_TRUE (connect_to (peer));
    ASSERT_TRUE (peer.wait_bundles (1));

    auto& low = *m_registry.get_param (0);
    auto& high = *m_registry.get_param (1);
    low.osc_address = "/" + juce::String::repeatedString ("l", 30);
    high.osc_address = "/h";
    low.val = 0;
    high.val = 127;

    constexpr int rounds = 200;
    std::thread a ([&] { for (int i = 0; i < rounds; ++i) osc().output_osc (low); });
    std::thread b ([&] { for (int i = 0; i < rounds; ++i) osc().output_osc (high); });
    a.join();
    b.join();

    // UDP on the loopback interface may drop under load; what arrives must be whole. A mark
    // sent last on the same socket arrives after every earlier message that was not dropped;
    // it is dropped itself when the peer's buffer is full, so it goes out again while it is
    // awaited.
    juce::String const end_mark ("/kf-test-end");
    auto const seen_end = [&]
    {
        return std::any_of (peer.messages.begin(), peer.messages.end(), [&] (auto const& r) { return r.address == end_mark; });
    };
    auto marked = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (osc().send (juce::OSCMessage (end_mark)));
    kf_test::pump_until ([&]
    {
        if (juce::Time::getMillisecondCounter() - marked >= 20)
        {
            marked = juce::Time::getMillisecondCounter();
            osc().send (juce::OSCMessage (end_mark));
        }

        return seen_end();
    }, 2000);
    peer.messages.erase (std::remove_if (peer.messages.begin(), peer.messages.end(), [&] (auto const& r) { return r.address == end_mark; }),
                         peer.messages.end());
    ASSERT_FALSE (peer.messages.empty());
    for (auto const& r : peer.messages)
    {
        ASSERT_EQ (r.args.size(), 1u);
        EXPECT_EQ (r.address, r.args[0] == 0.0f ? "/reruzov" + low.osc_address : juce::String ("/reruzov/h"));
    }
}

TEST_F (OscTest, DisconnectThenReconnectSendsEveryValue)
{
    Osc_Peer peer;
    ASSERT_NE (peer.port, 0);
    ASSERT_TRUE (connect_to (peer));
    ASSERT_TRUE (peer.wait_bundles (1));
    EXPECT_EQ (osc().get_ping_address(), "/reruzov/ping");
    auto const in_port = osc().in_port;
    EXPECT_FALSE (port_is_free (in_port));
    EXPECT_EQ (osc().listening_port(), in_port);

    EXPECT_FALSE (osc().setup_osc (false));
    EXPECT_FALSE (osc().is_connected());
    EXPECT_TRUE (port_is_free (in_port));
    EXPECT_EQ (osc().listening_port(), 0);
    osc().output_osc (*m_registry.get_param (0));   // goes nowhere
    EXPECT_FALSE (osc().send (juce::OSCMessage ("/x")));

    osc().set_prefix ("/other");
    m_registry.get_param (2)->set_val (127);
    ASSERT_TRUE (osc().setup_osc (true));
    EXPECT_EQ (osc().get_ping_address(), "/other/ping");
    ASSERT_TRUE (peer.wait_bundles (2));
    EXPECT_EQ (addresses (peer.bundles[1]), juce::StringArray ({ "/other/osc/a", "/other/osc/b", "/other/osc/c", "/other/osc/d" }));
    EXPECT_FLOAT_EQ (peer.bundles[1][2].args.at (0), 1.0f);

    osc().output_osc (*m_registry.get_param (1));
    ASSERT_TRUE (peer.wait_messages (1));
    EXPECT_EQ (addresses (peer.messages), juce::StringArray ({ "/other/osc/b" }));
}

TEST_F (OscTest, TakenInPortFailsAndLeavesNothingOpen)
{
    Osc_Peer peer;
    ASSERT_NE (peer.port, 0);
    ASSERT_TRUE (connect_to (peer));
    ASSERT_TRUE (peer.wait_bundles (1));
    auto const first_in_port = osc().in_port;

    osc().in_port = kf_test::free_udp_port();
    auto taken = std::make_unique<kf_test::Udp_Port_Holder> (osc().in_port);
    ASSERT_TRUE (taken->bound);

    testing::internal::CaptureStderr();
    EXPECT_FALSE (osc().setup_osc (true));
    auto const err = testing::internal::GetCapturedStderr();
    EXPECT_NE (err.find ("Cannot open inbound OSC: " + std::to_string (osc().in_port)), std::string::npos) << err;

    EXPECT_FALSE (osc().is_connected());
    EXPECT_TRUE (port_is_free (first_in_port));   // the old receiver was closed
    EXPECT_FALSE (osc().send (juce::OSCMessage ("/x")));   // and the sender is not left open
    osc().output_osc (*m_registry.get_param (0));

    // Once the port is free the next set-up binds it and sends every value.
    taken.reset();
    ASSERT_TRUE (osc().setup_osc (true));
    ASSERT_TRUE (peer.wait_bundles (2));
    EXPECT_EQ (peer.bundles[1].size(), 4u);
    EXPECT_FALSE (port_is_free (osc().in_port));
    osc().output_osc (*m_registry.get_param (3));
    ASSERT_TRUE (peer.wait_messages (1));
    EXPECT_EQ (addresses (peer.messages), juce::StringArray ({ "/reruzov/osc/d" }));
}

TEST_F (OscTest, SendsFromTwoThreadsWhileSetupToggles)
{
    Osc_Peer peer;
    ASSERT_NE (peer.port, 0);
    ASSERT_TRUE (connect_to (peer));

    Counting_Observer observer;
    osc().set_observer (&observer);

    std::atomic<bool> stop { false };
    auto sender = [&] (int index)
    {
        juce::OSCBundle bundle;
        bundle.addElement (juce::OSCMessage ("/bundle", 1.0f));
        while (! stop)
        {
            osc().output_osc (*m_registry.get_param (index));
            osc().send (bundle);
        }
    };
    std::thread a (sender, 0), b (sender, 1);

    for (int i = 0; i < 30; ++i)
    {
        osc().set_prefix (i % 3 == 0 ? "/reruzov" : "/toggled");
        osc().setup_osc (i % 2 == 0);
        kf_test::pump_pending();
    }

    stop = true;
    a.join();
    b.join();

    // Still whole afterwards: a set-up connects and a value goes out.
    osc().set_prefix ("/end");
    ASSERT_TRUE (osc().setup_osc (true));
    EXPECT_GT (observer.values.load(), 0);
    // Loopback UDP may still drop a datagram behind the flood: the value is sent again until
    // it arrives.
    ASSERT_TRUE (kf_test::pump_until ([&]
    {
        osc().output_osc (*m_registry.get_param (2));
        return std::any_of (peer.messages.begin(), peer.messages.end(),
                            [] (auto const& r) { return r.address == "/end/osc/c"; });
    }));
}

TEST_F (OscTest, ChangedFlagAndNoConnectionAtStartUp)
{
    EXPECT_FALSE (osc().is_changed());
    osc().set_enabled (false);
    EXPECT_FALSE (osc().is_changed());   // no switch
    osc().set_enabled (true);
    EXPECT_TRUE (osc().is_changed());

    osc().set_changed (false);
    juce::XmlElement settings ("MIDIProcessor");
    settings.setAttribute ("osc_enabled", 1);
    settings.setAttribute ("osc_host", "127.0.0.1");
    settings.setAttribute ("osc_in_port", kf_test::free_udp_port());
    settings.setAttribute ("osc_out_port", 9);
    m_hub.restore_settings = true;
    m_hub.restore (settings);
    EXPECT_TRUE (osc().is_changed());
    EXPECT_TRUE (osc().is_enabled());

    // Restoring and starting up leave OSC unconnected: only setup_osc connects it.
    m_hub.set_startup_complete();
    EXPECT_FALSE (osc().is_connected());
}

} // namespace
