/*
 * Sends sysex from an emulated device into a live hub and checks what becomes of it, from the
 * device's thread to the message thread. A small device layer copies a whole patch reply out of
 * the input and completes the fetch; the temporary patch, the parameters, the name listeners and
 * the window are then updated on the message thread, so tests pump it before looking. Other tests
 * cover capture, the retry timer, monitor texts, tuning dumps, saved and compared images, and a
 * control scan stepped by hand. The fixture connects hub, layer, application and device, and takes
 * them down in a fixed order.
 */
#include "kel_app/AppState.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_audio_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/FixedMessages.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "support/device/TestHub.h"
#include "support/device/CountingHub.h"
#include "support/device/EmulatedDevice.h"
#include "support/device/HubOnDevice.h"
#include "support/platform/MessagePump.h"
#include "support/device/SysexLayouts.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::MIDIPort;
using kel_midi::Parameter;
using kel_midi::Preset;
using kf_test::EmulatedDevice;
using Bytes = std::vector<juce::uint8>;

bool on_message_thread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }

// The application controller with its state and a patch list whose temporary patch 0 receives
// fetched images.
class Test_App : public kel_audio_app::AudioApp_Base
{
public:
    explicit Test_App (std::unique_ptr<kel_platform::Platform> platform) : AudioApp_Base (parts (std::move (platform))) {}

    void create_gui (bool) override {}

private:
    // Static because it runs before the base class is built, when there is no object yet to call a
    // member on.
    static Parts parts (std::unique_ptr<kel_platform::Platform> platform)
    {
        Parts parts;
        parts.version = "1.0.0";
        parts.presets = new kel_midi::Presets ({ "Patches", "Patch", "Patches" }, 64, 1, 1);
        parts.app_state = new kel_audio_app::AppState (nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" });
        parts.platform = std::move (platform);
        return parts;
    }
};

// The main window as the model sees it, noting what it is told and on which thread.
class Recording_Window : public kel_app::MainGUI_Interface, public juce::Component
{
public:
    // The thread is noted at the moment of the call; it could not be found out later, when the
    // test reads the list.
    struct Call
    {
        juce::String what;
        bool message_thread;
    };

    // These four overrides are the calls that get recorded. The others in this class do nothing or
    // return an empty value, so they never show up in calls_text.
    void add_value_listeners() override { note ("add_value_listeners"); }
    void remove_value_listeners() override { note ("remove_value_listeners"); }
    void do_post_fetch() override { note ("do_post_fetch"); }
    void handleCommandMessage (int id) override { note ("command " + juce::String (id)); }
    kel_app::AudioApp_Interface* get_app() override { return nullptr; }
    void preset_changed (int, int, juce::String const&, bool) override {}
    void preset_renamed (int, int, juce::String const&) override {}
    void restore (juce::XmlElement const&) override {}
    void store (juce::XmlElement&) override {}

    juce::StringArray calls_text() const
    {
        // A call may be noted on another thread while the test reads, so the texts are copied out
        // under the lock.
        std::lock_guard<std::mutex> const lock (m_lock);
        juce::StringArray out;
        for (auto const& c : m_calls)
            out.add (c.what);
        return out;
    }

    bool all_on_message_thread() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        // True for an empty list as well, so it proves something only next to a check that calls
        // were made.
        return std::all_of (m_calls.begin(), m_calls.end(), [] (Call const& c) { return c.message_thread; });
    }

    void post_create () override {}
    void set_midi_connected (bool) override {}
    void set_loading_pattern (bool) override {}
    void set_performance (bool) override {}
    void set_view (bool) override {}
    void set_synth_enabled (int, bool) override {}
    void show_seq (bool) override {}
    void set_pattern (int, bool) override {}
    void set_pattern_bank (int, bool) override {}
    void save (kel_app::Preset_Interface&) override {}
    void load (kel_app::Preset_Interface const&) override {}
    void refresh_capabilities () override {}
    kel_app::PatternSeqUI_Interface* get_common_seq_ui () override { return {}; }
    kel_app::PatternSeqUI_Interface* get_seq_ui () override { return {}; }
    juce::Colour get_colour (int) const override { return {}; }
    int get_size_x () const override { return {}; }
    int get_size_y () const override { return {}; }
    void show_setup (bool) override {}
    void update_envelope () override {}
    void restore_props (juce::PropertiesFile const&) override {}
    void store_props (juce::PropertiesFile&) override {}
    void update_dirty_state (Dirty_Refresh) override {}
    int get_main_view_left_pos (bool) override { return {}; }
    float get_global_label_font_size () const override { return {}; }
    float get_global_combo_font_size () const override { return {}; }
    float get_global_toggle_font_size () const override { return {}; }
    float get_global_radio_font_size () const override { return {}; }
    juce::Colour get_global_toggle_colour () const override { return {}; }
    juce::Colour get_global_radio_colour () const override { return {}; }
    juce::Component* get_mixer_component () override { return {}; }
    juce::Component* get_keyboard_component () override { return {}; }
    juce::Component* get_drumpad_component () override { return {}; }
    juce::Component* get_pseq_component () override { return {}; }
    juce::Component* get_user_component () override { return {}; }
    void resized () override {}
    void phone_mode_changed () override {}
    void custom_button_pressed (juce::String const&, int, bool) override {}
    bool is_full_screen () const override { return {}; }
    bool is_full () const override { return {}; }
    bool show_presets_on_status_bar () const override { return {}; }
    bool is_patch_view () const override { return {}; }
    juce::String get_section_name (int, bool) const override { return {}; }
    void set_zoom (float, Zoom) override {}
    int get_main_panel_w () const override { return {}; }
    int get_main_panel_h () const override { return {}; }
    int get_top_line_h () const override { return {}; }
    int get_sub_panel_h () const override { return {}; }
    void enable_browser () override {}
    void show_organise (bool) override {}
    float get_zoom () const override { return {}; }
    void update_window_size () override {}
    std::pair<int, int> get_window_size () const override { return {}; }
    void close_modal_parts() override {}

private:
    void note (juce::String const& what)
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_calls.push_back ({ what, on_message_thread() });
    }

    // Mutable because the const readers have to lock it too.
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

struct Name_Listener : kel_midi::Sysex_Processor::Listener
{
    void sl_set_preset_name (juce::String const& name) override
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        names.add (name);
        // Stays false once a single name has come on another thread, however many follow on the
        // right one.
        all_on_message_thread = all_on_message_thread && on_message_thread();
    }

    juce::StringArray get() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return names;
    }

    mutable std::mutex m_lock;
    juce::StringArray names;
    bool all_on_message_thread = true;
};

// The device layer's side, as the Reruzov layer will do it: a whole patch reply is copied into
// the temporary patch 0 and the fetch completed; anything else gets the scripted verdict.
class Device_Layer : public kel_midi::Sysex_Processor
{
public:
    using Sysex_Processor::Sysex_Processor;

    // Runs on the thread that delivers the message. The data comes without its F0 and F7, so the
    // header offset is one less than the header length.
    Incoming_Result handle_incoming_sysex (int, juce::uint8 const* data, int length) override
    {
        ++calls;
        ran_on_message_thread = ran_on_message_thread || on_message_thread();
        auto const& layout = get_buffer (1, 0);

        // The layout's size counts F0 and F7, the length does not: 9 header bytes, 340 of image
        // and the F7 make 350, so a whole reply arrives here as 348. Any other length gets the
        // verdict the test has set.
        if (length != layout.get_dump_size() - 2)
            return other;

        // Handed over with the bytes: this thread never writes the patch the editor reads.
        fetch_complete (data + layout.get_header_length() - 1, layout.get_image_length());
        return { true, true, true, {}, 1 };
    }

    // Fetches and sends are turned down in this layer; the replies in these tests are pushed by
    // the device without a request.
    bool fetch_sysex_buf (int, int, Fetch const&) override { return false; }
    bool send_sysex_buf (int, int, juce::uint8 const*, int) override { return false; }
    bool upload_sysex_buf (int, int, Upload const&) override { return false; }

    // Atomic because the device's thread counts while the test reads.
    std::atomic<int> calls { 0 };
    std::atomic<bool> ran_on_message_thread { false };
    Incoming_Result other;   // for messages that are not a whole patch reply
};

// A Reruzov hub on an emulated device, with the small test layout (Patch1: 9-byte header,
// 340-byte image) and a device layer that completes fetches into the temporary patch.
class SysexInTest : public kf_test::TempHomeTest
{
protected:
    SysexInTest()
    {
        auto test_platform = kf_test::make_loopback_platform();
        // Taken before the platform moves into the application, which owns the backend from then
        // on.
        m_backend = test_platform.loopback;
        m_app = std::make_unique<Test_App> (std::move (test_platform.platform));
        // Set by hand to the state of this test's application; the destructor has to clear it
        // before that application goes.
        kel_app::AppState::m_p_instance = &m_app->get_app_state();

        m_hub = std::make_unique<kf_test::CountingHub> (m_app.get(), &m_app->get_platform_layers(), false);
        m_hub->set_params (&m_registry);
        m_hub->show_midi_monitor = true;
        m_registry.set_midi_proc (m_hub.get());

        std::tie (name, cutoff, tune, mode, wave) = kf_test::SysexLayouts (m_registry).placed();
        // Byte 40 of the image and controller 71 on the first channel slot: the fetch test sets
        // this byte, and the scan test expects this controller on the wire. It is declared before
        // the layer reads the registry below.
        level = kf_test::SysexLayouts::declare (m_registry, "synth/amp/level", 40, 1, [] (Parameter& t)
        {
            t.cc = 71;
            t.channel_index = 0;
        });
        m_layer = std::make_unique<Device_Layer> (m_hub.get());
        m_layer->take_layouts (m_registry);
        m_layer->set_param_ids (m_registry);
        m_hub->set_sysex_processor (m_layer.get(), false);

        auto* temp = new Preset (m_hub.get(), 0, "Temp", "Patch1");
        // Gives the temporary patch the layer's own buffer layout, so that a 340-byte image fits
        // it when a fetch completes.
        temp->sysex_buf.set_payload (m_layer->get_buffer (1, 0));
        presets().set_temp_preset (0, temp);

        m_window = new Recording_Window();
        m_app->set_main_gui (m_window);   // the application deletes it
        m_layer->add_listener (&m_names);
        m_device = std::make_unique<EmulatedDevice> (*m_backend, EmulatedDevice::Mode::reruzov);
    }

    ~SysexInTest() override
    {
        // Completions still queued for the message thread run while everything they use exists.
        m_device.reset();
        kf_test::pump_pending();
        m_layer->remove_listener (&m_names);
        // The hub lets go of the layer before either is destroyed, and is itself destroyed before
        // the layer and the application it was given.
        m_hub->set_sysex_processor (nullptr, false);
        m_hub.reset();
        m_layer.reset();
        kel_app::AppState::m_p_instance = nullptr;
        m_app.reset();
    }

    kel_midi::Presets& presets() { return *dynamic_cast<kel_midi::Presets*> (m_app->get_presets_in_use()); }
    Preset& temp() { return *dynamic_cast<Preset*> (presets().get_temp_preset (0)); }

    // Opens the synth port on the device and lets the handshake make the hub live.
    void connect()
    {
        kf_test::connect_synth_port (*m_hub, *m_device, *m_backend);
        // Drops the entries the handshake left, so tests can compare the whole monitor with what
        // they sent.
        m_hub->get_monitor().clear();
    }

    // Waits until device and backend have delivered what is under way. What the hub has queued for
    // the message thread may still need pumping.
    void settle() { kf_test::settle (*m_device, *m_backend); }

    // The device pushes these bytes from its own thread; returns once the hub has them.
    void from_device (Bytes const& bytes)
    {
        m_device->send_unsolicited (bytes);
        settle();
    }

    // A whole patch reply: F0, 8 header bytes, the image, F7.
    static Bytes patch_reply (Bytes const& image)
    {
        // Nine bytes with the F0, the header length the layer expects. With a 340-byte image and
        // the F7 the message is 350 bytes long.
        Bytes m { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x11, 0x01, 0x40, 0x00 };
        m.insert (m.end(), image.begin(), image.end());
        m.push_back (0xf7);
        return m;
    }

    static Bytes image_named (juce::String const& patch_name)
    {
        // The name fills bytes 0 to 15, padded with spaces and cut at 16 characters; everything
        // after it is zero. Byte 16, the cutoff, is the first that tests change on top.
        Bytes image (340, 0);
        for (int i = 0; i < 16; ++i)
            image[(size_t) i] = (juce::uint8) (i < patch_name.length() ? patch_name[i] : ' ');
        return image;
    }

    static Bytes tuning_dump (juce::uint8 device, juce::uint8 program, int size = 408)
    {
        Bytes m { 0xf0, 0x7e, device, 0x08, 0x01, program };
        // The size counts the whole message from F0 to F7. For 408, the six bytes above are filled
        // up with zeros to 407 and the F7 makes the last one. A size below 7 would cut into the
        // header.
        m.resize ((size_t) size - 1, 0x00);
        m.push_back (0xf7);
        return m;
    }

    std::vector<kel_midi::MIDIProcessor::Monitor_Message> monitor() const { return m_hub->get_monitor_messages(); }

    juce::StringArray monitor_texts() const { return kf_test::monitor_texts (*m_hub); }

    juce::File documents() const { return m_app->get_platform_layers().paths->documents_folder(); }

    kel_platform::LoopbackMidiBackend* m_backend = nullptr;
    std::unique_ptr<Test_App> m_app;
    kel_midi::Parameters m_registry;
    std::unique_ptr<kf_test::CountingHub> m_hub;
    std::unique_ptr<Device_Layer> m_layer;
    std::unique_ptr<EmulatedDevice> m_device;
    Recording_Window* m_window = nullptr;
    Name_Listener m_names;
    Parameter *name = nullptr, *cutoff = nullptr, *tune = nullptr, *mode = nullptr, *wave = nullptr, *level = nullptr;
};

//==============================================================================
// Fetch completion

TEST_F (SysexInTest, PatchReplyFromTheDeviceThreadReachesThePatchTheParametersAndTheWindow)
{
    connect();
    auto image = image_named ("Bright");
    image[16] = 99;   // cutoff
    image[40] = 33;   // level

    from_device (patch_reply (image));

    // The device layer ran on the reply's thread; everything after the copy runs over here.
    ASSERT_TRUE (kf_test::pump_until ([&] { return m_window->calls_text().contains ("do_post_fetch"); }));
    // The window's command comes after do_post_fetch, so the queue is pumped once more before the
    // full list is compared.
    kf_test::pump_pending();
    EXPECT_EQ (m_layer->calls, 1);
    EXPECT_FALSE (m_layer->ran_on_message_thread);

    EXPECT_EQ (temp().get_name (Preset::Name::plain), "Bright");
    EXPECT_EQ ((int) cutoff->val, 99);
    EXPECT_EQ ((int) level->val, 33);

    EXPECT_EQ (m_names.get(), juce::StringArray ({ "Bright" }));
    EXPECT_TRUE (m_names.all_on_message_thread);
    // The order matters: the value listeners come off first and are back on before do_post_fetch,
    // and the command arrives last.
    EXPECT_EQ (m_window->calls_text(),
               juce::StringArray ({ "remove_value_listeners", "add_value_listeners", "do_post_fetch", "command -101" }));
    EXPECT_TRUE (m_window->all_on_message_thread());
}

TEST_F (SysexInTest, EachCompletionKeepsItsOwnImage)
{
    connect();

    // Two replies before the message thread gets to either: each completion loads its own
    // image, not whatever the temporary patch holds by then.
    auto first = image_named ("First");
    first[16] = 10;
    auto second = image_named ("Second");
    second[16] = 20;
    from_device (patch_reply (first));
    from_device (patch_reply (second));

    // Waits for two names, since the first completion alone would leave the cutoff at 10.
    ASSERT_TRUE (kf_test::pump_until ([&] { return m_names.get().size() == 2; }));
    EXPECT_EQ (m_names.get(), juce::StringArray ({ "First", "Second" }));
    EXPECT_EQ ((int) cutoff->val, 20);
}

TEST_F (SysexInTest, CustomAttributesAndAGivenNameApplyToTheFetchedPatch)
{
    // Custom attributes are kept under the patch name, so they reach the patch called "Bright" and
    // not "Dark".
    auto& attributes = presets().get_custom_attributes().get_or_create ("Bright");
    attributes.category = 5;
    // -1 means no genre of its own, so the genre 7 set on the patch below has to survive.
    attributes.genre = -1;
    attributes.rating = 3;

    auto* same = new Preset (m_hub.get(), 0, "Bright", "Patch1");
    auto* other = new Preset (m_hub.get(), 1, "Dark", "Patch1");
    ASSERT_GE (presets().add (same, false), 0);
    ASSERT_GE (presets().add (other, false), 0);
    same->set_genre (7, Preset::Attribute::none);

    // Written straight into the temporary patch, because the overload called next takes a name and
    // no image. The image says "Bright", which is the name the attributes go by, while "Given"
    // becomes the name of the fetched patch.
    temp().sysex_buf.set_image (image_named ("Bright").data(), 340);
    m_layer->fetch_complete ("Given");   // on the message thread: at once

    EXPECT_EQ (same->get_category (false), 5);
    EXPECT_EQ (same->get_genre (false), 7);
    EXPECT_EQ (same->get_rating(), 3);
    EXPECT_EQ (other->get_category (false), 0);
    EXPECT_EQ (temp().get_name (Preset::Name::plain), "Given");
    EXPECT_EQ (m_names.get(), juce::StringArray ({ "Given" }));
}

TEST_F (SysexInTest, LoadingASavedImageCompletesItAsAFetch)
{
    // The file load_sysex falls back to when it is given an empty path.
    auto const saved = documents().getChildFile ("patch_fetch.syx");
    auto const other = documents().getChildFile ("short.syx");
    ASSERT_TRUE (documents().createDirectory());

    // Nothing saved yet: nothing happens.
    m_layer->load_sysex ({});
    EXPECT_TRUE (m_names.get().isEmpty());

    auto image = image_named ("Loaded");
    image[16] = 42;
    ASSERT_TRUE (saved.replaceWithData (image.data(), image.size()));
    m_layer->load_sysex ({});
    EXPECT_EQ (m_names.get(), juce::StringArray ({ "Loaded" }));
    EXPECT_EQ ((int) cutoff->val, 42);

    // A file shorter than an image gives what it has; the rest of the image is cleared.
    auto const head = image_named ("Short");
    // 17 bytes are the name and the cutoff byte, which is 0 here and replaces the 42 of the load
    // before.
    ASSERT_TRUE (other.replaceWithData (head.data(), 17));
    m_layer->load_sysex (other.getFullPathName());
    EXPECT_EQ (temp().get_name (Preset::Name::plain), "Short");
    EXPECT_EQ (temp().sysex_buf.get_image()[16], 0);

    // Far too large to be an image: refused unread.
    juce::MemoryBlock huge (kel_midi::Sysex_Processor::max_image_file_size + 1, true);
    ASSERT_TRUE (other.replaceWithData (huge.getData(), huge.getSize()));
    m_layer->load_sysex (other.getFullPathName());
    // Still "Loaded" and "Short": the refused file completed nothing.
    EXPECT_EQ (m_names.get().size(), 2);
}

//==============================================================================
// Capture, gating and the retry timer

TEST_F (SysexInTest, CaptureWakesTheWaiterAndNothingElseSeesTheReply)
{
    connect();
    juce::WaitableEvent reply;
    // The layer keeps a bare pointer to this local event, so it has to be reset before the test
    // ends.
    m_layer->reply_event = &reply;
    m_hub->capture_mode = true;

    from_device (patch_reply (image_named ("Caught")));

    EXPECT_TRUE (reply.wait (2000));
    EXPECT_EQ (m_layer->calls, 0);
    // The monitor is switched on in the fixture, so an empty list means the captured reply was
    // held back from it.
    EXPECT_TRUE (monitor().empty());
    kf_test::pump_pending();
    EXPECT_TRUE (m_names.get().isEmpty());

    // Capture over: the same reply is processed again.
    m_hub->capture_mode = false;
    m_layer->reply_event = nullptr;
    from_device (patch_reply (image_named ("Caught")));
    // One call, not two: the captured reply never reached the layer.
    EXPECT_EQ (m_layer->calls, 1);
}

TEST_F (SysexInTest, AnyIncomingSysexStopsTheRetryTimer)
{
    connect();
    juce::WaitableEvent reply;
    Bytes const request { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x11, 0x01, 0x3f, 0xf7 };

    struct Case { char const* what; Bytes in; bool capture; bool active; };
    std::vector<Case> const cases {
        { "ignored by the layer", { 0xf0, 0x01, 0x02, 0xf7 }, false, true },
        { "tuning dump", tuning_dump (0x00, 3), false, true },
        { "captured", { 0xf0, 0x01, 0x02, 0xf7 }, true, true },
        { "hub not live", { 0xf0, 0x01, 0x02, 0xf7 }, false, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The last case leaves the hub inactive, and each case needs it live to send its request.
        m_hub->set_active (true);
        // 60000 is far longer than a case takes, so a timer found stopped below was stopped by the
        // incoming message and did not run out.
        ASSERT_TRUE (m_hub->output_sysex_msg (0, request.data(), (int) request.size(), 60000));
        ASSERT_TRUE (m_hub->isTimerRunning (kel_midi::MIDIProcessor::retry_timer));

        m_layer->reply_event = &reply;
        // Capture and the live state change only after the request is out, so they affect the
        // reply and not the sending.
        m_hub->capture_mode = c.capture;
        m_hub->set_active (c.active);
        from_device (c.in);
        EXPECT_FALSE (m_hub->isTimerRunning (kel_midi::MIDIProcessor::retry_timer));
        m_hub->capture_mode = false;
        m_layer->reply_event = nullptr;
    }
}

//==============================================================================
// Monitor texts, tuning dumps

TEST_F (SysexInTest, TheLayersVerdictDecidesTheMonitorEntry)
{
    connect();
    Bytes const message { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x11, 0x01, 0x22, 0x05, 0xf7 };

    struct Case { bool handled; bool log; char const* text; char const* expected; };   // expected null: no entry
    // Without a text of its own a message is entered as "Ignored" or "Processed", depending on
    // whether it was handled. A text from the layer replaces both, and with logging off there is
    // no entry at all, handled or not.
    std::vector<Case> const cases {
        { false, true, "", "Ignored" },
        { true, true, "", "Processed" },
        { true, true, "Settings", "Settings" },
        { true, false, "", nullptr },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.expected != nullptr ? c.expected : "no entry");
        m_hub->get_monitor().clear();
        // The message is 10 bytes long and so never passes for a whole patch reply, which makes
        // the layer return this verdict.
        m_layer->other = { c.handled, false, c.log, c.text, -1 };
        from_device (message);

        auto const got = monitor();

        if (c.expected == nullptr)
        {
            EXPECT_TRUE (got.empty());
            continue;
        }

        ASSERT_EQ (got.size(), 1u);
        EXPECT_EQ (got[0].text, c.expected);
        EXPECT_TRUE (got[0].incoming);
        EXPECT_EQ (got[0].bytes, message);   // all of it, F0 to F7
    }
}

TEST_F (SysexInTest, TuningDumpsAreRecognisedAndCheckedBeforeTheyLeaveTheInputThread)
{
    connect();
    m_layer->other = { false, false, true, {}, -1 };

    struct Case { char const* what; Bytes in; char const* text; bool to_layer; };
    // The length is judged before the table: the dumps of 30 and 409 bytes name table 3 but are
    // dropped for their size. A dump has to carry 0x00 as its device byte; with 0x01 it is an
    // ordinary message and goes to the layer.
    std::vector<Case> const cases {
        { "whole dump, no bank to keep it", tuning_dump (0x00, 3), "Tuning dump for table 3 dropped: no such table", false },
        { "short dump", tuning_dump (0x00, 3, 30), "Tuning dump dropped: 30 bytes, not 408", false },
        { "long dump", tuning_dump (0x00, 3, 409), "Tuning dump dropped: 409 bytes, not 408", false },
        { "table 0", tuning_dump (0x00, 0), "Tuning dump dropped: no table 0", false },
        { "last table", tuning_dump (0x00, 0x7f), "Tuning dump for table 127 dropped: no such table", false },
        { "from device 01: not a tuning dump", tuning_dump (0x01, 3), "Ignored", true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        m_hub->get_monitor().clear();
        // The counter runs on through the cases, so only the difference says whether this message
        // reached the layer.
        auto const before = m_layer->calls.load();
        from_device (c.in);
        kf_test::pump_pending();   // a whole dump goes on to the message thread

        EXPECT_EQ (monitor_texts(), juce::StringArray ({ c.text }));
        EXPECT_EQ (m_layer->calls - before, c.to_layer ? 1 : 0);
    }
}

//==============================================================================
// Diagnostics: the saved image and the comparison

TEST_F (SysexInTest, SavingWritesOnlyThisReplysImage)
{
    connect();
    m_layer->save_fetched_payload = true;
    auto const file = documents().getChildFile ("patch_fetch.syx");

    auto image = image_named ("Saved");
    // Marks the last byte of the image, so a file that is cut short or shifted by a byte fails the
    // comparison.
    image[339] = 0x7f;
    from_device (patch_reply (image));

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // Equal to the 340 image bytes alone: neither the header nor the closing F7 may be in the
    // file.
    EXPECT_EQ (Bytes ((juce::uint8 const*) written.getData(), (juce::uint8 const*) written.getData() + written.getSize()),
               image);
    EXPECT_TRUE (monitor_texts().contains ("Written: " + file.getFullPathName()));

    // A diagnostic message too short to hold an image must not bring the older image back.
    ASSERT_TRUE (file.deleteFile());
    // The first two flags are those a whole patch reply gets, but the message below is only 10
    // bytes long.
    m_layer->other = { true, true, false, {}, -1 };
    from_device ({ 0xf0, 0x00, 0x20, 0x29, 0x01, 0x11, 0x01, 0x22, 0x05, 0xf7 });
    EXPECT_FALSE (file.exists());

    // Saving off: nothing written.
    m_layer->save_fetched_payload = false;
    from_device (patch_reply (image));
    EXPECT_FALSE (file.exists());
}

TEST_F (SysexInTest, ComparisonReportsEachDifferingByteWithItsParameter)
{
    connect();
    // Holding the monitor is what turns the comparison of replies on.
    m_hub->get_monitor().hold = true;

    auto image = image_named ("Same");
    from_device (patch_reply (image));
    // No reply came before this one, and that counts as no difference: the name in it is not
    // reported as changed.
    EXPECT_EQ (monitor_texts(), juce::StringArray ({ "No differences" }));

    m_hub->get_monitor().clear();
    from_device (patch_reply (image));
    EXPECT_EQ (monitor_texts(), juce::StringArray ({ "No differences" }));

    m_hub->get_monitor().clear();
    auto changed = image;
    changed[3] = 'x';    // inside the name, no parameter starts there
    changed[16] = 50;    // cutoff
    changed[18] = 1;     // second byte of tune
    changed[200] = 9;    // nothing there
    from_device (patch_reply (changed));

    // Positions count from 0 within the image, not within the message. Bytes 3 and 200 belong to
    // no reported parameter and come without a key; byte 18 is named after tune although tune
    // starts a byte earlier.
    EXPECT_EQ (monitor_texts().joinIntoString ("|"), "Differed at byte 3|Differed at byte 16 (" + cutoff->key
                                                       + ")|Differed at byte 18 (" + tune->key
                                                       + ")|Differed at byte 200");
    auto const entries = monitor();
    ASSERT_EQ (entries.size(), 4u);
    // Entry 1 is the cutoff, which went from 0 in the earlier image to 50.
    EXPECT_EQ (entries[1].bytes, Bytes ({ 50, 0 }));   // new, old

    // Not comparing: the next reply differs again but nothing is reported while not held.
    m_hub->get_monitor().hold = false;
    m_hub->get_monitor().clear();
    from_device (patch_reply (image));
    // Looks for the comparison's own texts instead of an empty monitor, because the reply may
    // still get an ordinary entry.
    for (auto const& text : monitor_texts())
        EXPECT_FALSE (text.startsWith ("Differed") || text == "No differences") << text;
}

//==============================================================================
// Control scan

TEST_F (SysexInTest, ScanRefusesAnUnknownKey)
{
    connect();
    EXPECT_FALSE (m_layer->do_control_scan ("/t1/lfo/int"));
    EXPECT_FALSE (m_layer->is_scanning());
    // -1 stands for no scan under way; 0 would be the first value of a real one.
    EXPECT_EQ (m_layer->get_scan_value(), -1);
    EXPECT_FALSE (m_layer->is_scan_pause_running());
    // Gives anything sent by mistake the time to reach the device, so that the empty list below
    // means something.
    settle();
    EXPECT_TRUE (m_device->received().empty());
}

TEST_F (SysexInTest, ScanStepsFromTheTimerAndRecordsEachFetch)
{
    connect();
    auto const file = documents().getChildFile (level->full_xml_name + ".txt");
    ASSERT_TRUE (documents().createDirectory());
    // Leaves a file from an earlier run in place, which starting a scan has to remove so that new
    // values are not added to old ones.
    ASSERT_TRUE (file.replaceWithText ("old"));

    // Starting sends value 0 and returns at once; the pause runs on the timer.
    ASSERT_TRUE (m_layer->do_control_scan (level->key));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (m_layer->is_scanning());
    EXPECT_TRUE (m_layer->is_scan_pause_running());
    // The device receives on its own thread, so the message may not be there yet when the start
    // returns.
    ASSERT_TRUE (m_device->wait_for_received ([] (auto const& got) { return got.size() >= 1; }));
    // Controller 71 on channel 1 with the first value, 0.
    EXPECT_EQ (EmulatedDevice::bytes_of (m_device->received()[0].message), Bytes ({ 0xb0, 71, 0 }));

    for (int step = 0; step < 128; ++step)
    {
        // Read before the step because the hub's counter keeps adding up; each step has to ask for
        // exactly one fetch.
        auto const fetches = m_hub->fetches.load();
        // Called by hand in place of the timer, so the test does not sit through 128 pauses.
        m_layer->scan_timer_callback();
        ASSERT_EQ (m_hub->fetches - fetches, 1) << step;
        // The pause must be off while a fetch is out. Its completion records the step and sends
        // the next value: step 0 leads to value 1, and step 127 ends the scan with nothing more to
        // send.
        ASSERT_FALSE (m_layer->is_scan_pause_running());

        // The fetched patch: the device layer completes it; during a scan only the step is kept.
        m_layer->fetch_complete();
    }

    EXPECT_FALSE (m_layer->is_scanning());
    EXPECT_EQ (m_layer->get_scan_value(), -1);
    EXPECT_FALSE (m_layer->is_scan_pause_running());
    // Completions during a scan reach neither the name listeners nor the window, unlike those of
    // an ordinary fetch.
    EXPECT_TRUE (m_names.get().isEmpty());
    EXPECT_TRUE (m_window->calls_text().isEmpty());

    ASSERT_TRUE (m_device->wait_for_received ([] (auto const& got) { return got.size() >= 128; }));
    auto const sent = m_device->received();
    // The wait above is satisfied by 128 or more; this makes sure that no value was sent twice and
    // none after 127.
    ASSERT_EQ (sent.size(), 128u);
    EXPECT_EQ (EmulatedDevice::bytes_of (sent[127].message), Bytes ({ 0xb0, 71, 127 }));

    juce::MemoryBlock recorded;
    ASSERT_TRUE (file.loadFileAsData (recorded));
    juce::String expected;
    juce::MemoryOutputStream out;
    // An entry is the value as decimal text, a zero byte, a comma and another zero byte, so 10 is
    // stored as 31 30 00 2c 00 in hex. The comparison is bytewise because of those zeros.
    for (int v = 0; v < 128; ++v)
    {
        out << juce::String (v);
        out.writeByte (0);
        out << ",";
        out.writeByte (0);
    }
    EXPECT_EQ (recorded, out.getMemoryBlock());
}

} // namespace
