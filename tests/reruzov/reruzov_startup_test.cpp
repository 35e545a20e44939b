// The Reruzov application started with its device already attached, as the standalone starts:
// start-up finds the device by name past the system's own port listed first, the handshake
// goes out once, both parts are fetched and the window shows the connection. Also the wrong
// model, no device at all, and the user's saved port.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/Parameters.h"
#include "kel_kfmod_reruzov/Sysex_Processor.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/HubOnDevice.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>

namespace
{

using kf_test::EmulatedDevice;
using Mode = EmulatedDevice::Mode;
using Bytes = EmulatedDevice::Bytes;
using kel_midi::MIDIPort;
using kf_test::operator+;

// Put on the loopback ahead of the emulated device, so a start that simply took the first port in
// the list would open it; the tests check that its open counts stay at zero.
juce::String const decoy = "Midi Through Port-0";

char const* mode_name (Mode mode) { return mode == Mode::zezozi ? "zezozi" : "reruzov"; }

// Each case runs start(), then exchange() as often as needed, then the checks, then stop(). The
// raw pointers are set while starting and are good only until stop() drops the processors.
// exchange() and sysex_got() dereference m_device, so they need a start that was given a device.
class ReruzovStartupTest : public kf_test::ProcessorTest
{
protected:
    // A failed ASSERT leaves the test body early, so the teardown has to happen here too. After a
    // normal stop() this second call finds a null m_hub, no device and an empty list, and changes
    // nothing.
    ~ReruzovStartupTest() override { stop(); }

    // The device goes before the application, whose platform owns the backend.
    void stop()
    {
        // m_hub is null when nothing was started or stop() has already run. The wait comes first
        // because the device and the hub it involves are both destroyed below.
        if (m_hub != nullptr)
            m_hub->wait_for_upload();

        m_device.reset();
        m_processors.clear();
        m_hub = nullptr;
    }

    // The system's own port is listed first, then (when given) the emulated device; then the
    // application starts in its mode as the standalone does.
    void start (Mode app_mode, std::optional<Mode> device_mode, std::function<void (EmulatedDevice&)> const& setup = {})
    {
        // The mode has to be stored before the application starts, as init() below runs with
        // whatever was written.
        write_startup_mode (mode_name (app_mode));
        // The processor is made here but initialised only further down, which leaves room to
        // attach the devices that init() is to find.
        auto& processor = make_processor (juce::AudioProcessor::wrapperType_Standalone, false, true);
        m_decoy = &m_loopback->add_device (decoy);

        if (device_mode)
        {
            // Built after the decoy, so it comes second in the list. Its mode may differ from the
            // application's, which is how the wrong model is staged.
            m_device = std::make_unique<EmulatedDevice> (*m_loopback, *device_mode);

            // An empty function means no setup. It runs before init(), so the patches or the wrong
            // product are in place before the first request arrives.
            if (setup)
                setup (*m_device);
        }

        processor.init();
        m_hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (&hub_of (processor));
        ASSERT_NE (m_hub, nullptr);
        m_params = dynamic_cast<kel_kf::Reruzov::Parameters*> (m_hub->get_params());
        m_layer = dynamic_cast<kel_kf::Reruzov::Sysex_Processor*> (m_hub->get_sysex_processor());
    }

    // Lets the device answer and the application finish what the answers started.
    void exchange()
    {
        // An answer can lead the application to send again, so one pass is not enough: each round
        // runs the pending messages and then lets the device respond. The pump after the loop
        // handles what the last round delivered.
        for (int i = 0; i < 3; ++i)
        {
            kf_test::pump_pending();
            kf_test::settle (*m_device, *m_loopback);
        }

        kf_test::pump_pending();
    }

    kel_gui::MainGUI_Base* window() const
    {
        // Gives null as long as there is no main window of this type, so callers poll for it with
        // pump_until before using it.
        return dynamic_cast<kel_gui::MainGUI_Base*> (m_processors.back()->get_app()->get_main_gui_interface());
    }

    std::vector<Bytes> sysex_got() const
    {
        std::vector<Bytes> got;

        // Keeps only messages starting with 0xf0, in order of arrival; the checks on the first
        // message and on the fetch order rely on that order.
        for (auto const& r : m_device->received())
            if (auto bytes = EmulatedDevice::bytes_of (r.message); ! bytes.empty() && bytes[0] == 0xf0)
                got.push_back (bytes);

        return got;
    }

    bool monitor_has (juce::String const& line) const { return kf_test::monitor_texts (*m_hub).contains (line); }
    int value (juce::String const& key) const { return (int) m_params->get_param_ (key)->val; }

    kel_kf::Reruzov::MIDIProcessor* m_hub = nullptr;
    kel_kf::Reruzov::Parameters* m_params = nullptr;
    kel_kf::Reruzov::Sysex_Processor* m_layer = nullptr;
    kel_platform::LoopbackMidiBackend::Loopback_Device* m_decoy = nullptr;
    std::unique_ptr<EmulatedDevice> m_device;
};

//==============================================================================
TEST_F (ReruzovStartupTest, OpensTheDeviceByNameAndFetchesBothParts)
{
    for (auto const mode : { Mode::reruzov, Mode::zezozi })
    {
        SCOPED_TRACE (mode_name (mode));
        start (mode, mode, [] (EmulatedDevice& device)
        {
            device.set_current_patch (0, EmulatedDevice::patch_image ("Lead", 10));
            device.set_current_patch (1, EmulatedDevice::patch_image ("Bass", 20));
        });

        auto& port = *m_hub->get_port (0);
        EXPECT_EQ (port.get_in_name(), EmulatedDevice::port_name (mode));
        EXPECT_EQ (port.get_out_name(), EmulatedDevice::port_name (mode));
        EXPECT_EQ (m_decoy->open_inputs() + m_decoy->open_outputs(), 0);

        // The first exchange carries the handshake, the wait lasts until the layer reports its
        // start-up done, and the second exchange drains what is still under way before the status
        // is read.
        exchange();
        ASSERT_TRUE (kf_test::pump_until ([this] { return m_layer->is_startup_done(); }));
        exchange();
        EXPECT_EQ (port.status.load(), MIDIPort::CONNECTED);

        // One identity request, then synth 2 before synth 1.
        auto const got = sysex_got();
        auto const count = [&got] (Bytes const& message) { return std::count (got.begin(), got.end(), message); };
        auto const h = EmulatedDevice::header (mode);
        // The byte after 0x40 is the part counted from 0, so 0x01 asks for synth 2 and 0x00 for
        // synth 1.
        auto const fetch_2 = std::find (got.begin(), got.end(), h + Bytes { 0x40, 0x01, 0xf7 });
        auto const fetch_1 = std::find (got.begin(), got.end(), h + Bytes { 0x40, 0x00, 0xf7 });
        ASSERT_FALSE (got.empty());
        EXPECT_EQ (got.front(), EmulatedDevice::identity_request());
        EXPECT_EQ (count (EmulatedDevice::identity_request()), 1);
        // Both must be found before the offsets are compared: a missing synth 1 fetch would sit at
        // got.end(), and the order check would pass. With the identity request first and the
        // fetches next, the offsets are 1 and 2.
        ASSERT_TRUE (fetch_2 != got.end() && fetch_1 != got.end());
        EXPECT_LT (fetch_2 - got.begin(), fetch_1 - got.begin());

        // The registry holds the device's images.
        EXPECT_EQ (m_params->get_param_ ("/s1/preset/name")->text_val, "Lead");
        EXPECT_EQ (m_params->get_param_ ("/s2/preset/name")->text_val, "Bass");
        // The expected value is read from byte 64 of the device's own image, so the check follows
        // whatever patch_image() put there.
        EXPECT_EQ (value ("/s1/filter/cutoff"), m_device->current_patch (0)[64]);
        EXPECT_EQ (value ("/s2/filter/cutoff"), m_device->current_patch (1)[64]);

        ASSERT_TRUE (kf_test::pump_until ([this] { return window() != nullptr && window()->is_midi_connected(); }));
        // The next mode starts in the same fixture, so the device and processor of this one must
        // be gone first.
        stop();
    }
}

TEST_F (ReruzovStartupTest, WrongModelFailsTheHandshakeAndFetchesNothing)
{
    struct Case
    {
        char const* name;
        Mode app, device;
        bool wrong_product;
        bool name_matches;
    };

    // The Reruzov mode looks for names containing "Reruzov", which the Zezozi's name does; the
    // Zezozi mode looks for the Zezozi's name only.
    Case const cases[] = { { "Reruzov application, Zezozi device", Mode::reruzov, Mode::zezozi, false, true },
                           { "Zezozi application, Reruzov device", Mode::zezozi, Mode::reruzov, false, false },
                           { "Reruzov answering as the other model", Mode::reruzov, Mode::reruzov, true, true } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        start (c.app, c.device, [&c] (EmulatedDevice& device) { device.wrong_product = c.wrong_product; });

        // Without a matching name no port is opened, so there is no handshake to wait for. This
        // branch ends with its own stop() because continue skips the one below.
        if (! c.name_matches)
        {
            EXPECT_FALSE (m_hub->get_port (0)->is_out_open());
            EXPECT_TRUE (monitor_has ("Initialise MIDI: No applicable MIDI ports"));
            EXPECT_TRUE (m_device->received().empty());
            stop();
            continue;
        }

        // Two exchanges give six rounds, enough opportunity for an unwanted fetch to show up
        // before its absence is checked.
        exchange();
        exchange();
        EXPECT_EQ (m_hub->get_port (0)->status.load(), MIDIPort::HANDSHAKE_FAILED);
        // Comparing the whole list rules out a repeated identity request as well as any fetch.
        EXPECT_EQ (sysex_got(), std::vector<Bytes> { EmulatedDevice::identity_request() });
        ASSERT_TRUE (kf_test::pump_until ([this] { return window() != nullptr; }));
        kf_test::pump_pending();
        EXPECT_FALSE (window()->is_midi_connected());
        stop();
    }
}

TEST_F (ReruzovStartupTest, WithoutADeviceTheMonitorSaysWhyAndStartUpGoesOn)
{
    // No device is created here, so m_device stays null and only the monitor, the decoy, the
    // registry and the window can be checked.
    start (Mode::reruzov, std::nullopt);

    EXPECT_TRUE (monitor_has ("Initialise MIDI: No saved port"));
    EXPECT_TRUE (monitor_has ("Initialise MIDI: No applicable MIDI ports"));
    EXPECT_FALSE (monitor_has ("Attempting to open MIDI in"));
    EXPECT_EQ (m_decoy->open_inputs() + m_decoy->open_outputs(), 0);
    EXPECT_NE (m_params->get_param_ ("/s1/filter/cutoff"), nullptr);

    ASSERT_TRUE (kf_test::pump_until ([this] { return window() != nullptr; }));
    EXPECT_FALSE (window()->is_midi_connected());
}

TEST_F (ReruzovStartupTest, TheUsersSavedPortIsTriedFirst)
{
    // The previous run saved a second unit, named apart, as the synth port.
    {
        kel_platform::XdgPaths paths;
        juce::PropertiesFile settings (
            kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties", paths));
        settings.setValue ("midi_sets_dirty", "0");
        settings.setValue ("midi_filter_0", "1");
        settings.setValue ("midi_port_0", "Reruzov Desk");
        // setValue() changes only the object in memory; the file must be on disk before the
        // application is made and reads it.
        ASSERT_TRUE (settings.save());
    }

    write_startup_mode ("reruzov");
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_Standalone, false, true);
    m_loopback->add_device (decoy);
    m_device = std::make_unique<EmulatedDevice> (*m_loopback, Mode::reruzov);
    // Added last, after another port whose name also suits this mode, so opening it shows that the
    // saved name won over the list order.
    auto& desk = m_loopback->add_device ("Reruzov Desk");
    processor.init();
    m_hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (&hub_of (processor));
    ASSERT_NE (m_hub, nullptr);

    EXPECT_EQ (m_hub->get_port (0)->get_in_name(), "Reruzov Desk");
    EXPECT_EQ (m_hub->get_port (0)->get_out_name(), "Reruzov Desk");
    EXPECT_EQ (desk.open_outputs(), 1);
    EXPECT_FALSE (monitor_has ("Initialise MIDI: No saved port"));
    // Lets anything sent to the first unit arrive, so that the empty list below means it was left
    // alone.
    kf_test::settle (*m_device, *m_loopback);
    EXPECT_TRUE (m_device->received().empty());
}

} // namespace
