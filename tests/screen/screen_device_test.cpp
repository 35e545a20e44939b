// The standalone with an emulated Reruzov at the other end of its MIDI socket: the device is found
// at start, real X events on the window reach it as exact bytes, and what it sends shows in the
// window. Pictures from the X server.

#include "screen/ScreenFixture.h"
#include "screen/ScreenLibrarySteps.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Layout;
using kf_test::EmulatedDevice;
using kf_test::operator+;
using Bytes = EmulatedDevice::Bytes;
namespace steps = kf_screen::library_steps;

constexpr int cutoff_cc = 74;
constexpr int cutoff_byte = 64;   // synth 1's filter cutoff in a patch image

kf_screen::Options with_device (kf_screen::Device_Model model)
{
    kf_screen::Options options;
    options.device = model;
    return options;
}

juce::String hex (Bytes const& b)
{
    return juce::String::toHexString (b.data(), (int) b.size());
}

class ScreenDeviceTest : public kf_screen::Fixture
{
public:
    ScreenDeviceTest() : Fixture (with_device (kf_screen::Device_Model::reruzov)) {}

protected:
    Bytes const header = EmulatedDevice::header (EmulatedDevice::Mode::reruzov);

    // Synth 1's page with its Cutoff dial showing.
    kf_screen::Item cutoff_dial()
    {
        EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Cutoff", "MySlider") != nullptr; })) << "no Cutoff dial";
        auto const* dial = last.with_name ("Cutoff", "MySlider");
        return dial != nullptr ? *dial : kf_screen::Item {};
    }

    bool dial_shows (double value)
    {
        return wait ([value] (Layout const& l) { auto const* d = l.with_name ("Cutoff", "MySlider");
                                                 return d != nullptr && d->text.getDoubleValue() == value; });
    }

    // The device's record, for a failure's message.
    juce::String record()
    {
        juce::StringArray lines;
        for (auto const& b : device_received())
            lines.add (hex (b));
        return lines.joinIntoString ("\n");
    }
};

TEST_F (ScreenDeviceTest, finds_the_device_at_start)
{
    EXPECT_TRUE (device_got (EmulatedDevice::identity_request())) << "the identity exchange:\n" << record();
    press ("Full");
    select ("Settings");
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Connected", "Label") != nullptr; }))
        << "the settings page says the synth is connected";
    session.move_to ({ 5, session.screen_h() - 5 });
    session.stable_capture();
    session.save ("device_connected");
}

// The Zezozi answers as its own model, and the window says so.
class ScreenZezoziTest : public kf_screen::Fixture
{
public:
    ScreenZezoziTest() : Fixture (with_device (kf_screen::Device_Model::zezozi)) {}
};

// In Reruzov mode the Zezozi's identity fails the handshake; once the musician picks Zezozi and
// restarts, the same device is found and connected.
TEST_F (ScreenZezoziTest, is_found_once_the_mode_is_zezozi)
{
    ASSERT_TRUE (device_got (EmulatedDevice::identity_request()));
    press ("Full");
    select ("Settings");
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Handshake failed", "Label") != nullptr; }))
        << "a Zezozi is not a Reruzov";

    ASSERT_FALSE (steps::settings_control (*this, "Mode", "gui::MultiCombo").bounds.isEmpty());
    ASSERT_EQ (steps::pick_other (*this, "Mode", "Zezozi"), "Zezozi");
    ASSERT_TRUE (wait ([] (Layout const& l) { return steps::dialog_text (l).contains ("Please restart"); }));
    steps::dialog_button (*this, "OK");
    device().clear_received();
    restart();

    EXPECT_TRUE (device_got (EmulatedDevice::identity_request())) << "asked again after the restart";
    select ("Settings");
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Connected", "Label") != nullptr; }))
        << "the settings page says the synth is connected";
    EXPECT_EQ (steps::combo_text (last, "Mode"), "Zezozi");
    session.move_to ({ 5, session.screen_h() - 5 });
    session.stable_capture();
    session.save ("device_zezozi_connected");
}

// Every hand on Synth 1's Cutoff reaches the device as the CC of the value the dial shows.
TEST_F (ScreenDeviceTest, the_cutoff_dial_reaches_the_device_and_follows_it)
{
    struct Route
    {
        char const* name;
        std::function<void (kf_screen::Fixture&, kf_screen::Item const&)> act;
    };

    // The drag comes first: a dial still held when the device's value arrives keeps the hand's.
    std::vector<Route> const routes {
        { "drag up", [] (kf_screen::Fixture& f, kf_screen::Item const& d) { f.session.drag (d.centre(), d.centre().translated (0, -30)); } },
        { "wheel up", [] (kf_screen::Fixture& f, kf_screen::Item const& d) { f.session.click (d.centre(), 4); } },
        { "wheel down", [] (kf_screen::Fixture& f, kf_screen::Item const& d) { f.session.click (d.centre(), 5); } },
        { "Up key", [] (kf_screen::Fixture& f, kf_screen::Item const& d) { f.session.move_to (d.centre()); f.session.key ("Up"); } },
    };

    ASSERT_TRUE (device_got (EmulatedDevice::identity_request()));

    for (auto const& route : routes)
    {
        SCOPED_TRACE (route.name);
        auto const dial = cutoff_dial();
        auto const before = dial.text.getDoubleValue();
        route.act (*this, dial);
        ASSERT_TRUE (wait ([before] (Layout const& l) { auto const* d = l.with_name ("Cutoff", "MySlider");
                                                        return d != nullptr && d->text.getDoubleValue() != before; }))
            << "the dial moved";
        last = session.settled();
        auto const shown = (int) last.with_name ("Cutoff", "MySlider")->text.getDoubleValue();
        Bytes const expected { 0xB0, (juce::uint8) cutoff_cc, (juce::uint8) shown };
        EXPECT_TRUE (device_got (expected)) << "expected " << hex (expected) << ", the device got:\n" << record();
    }

    // A value the device sends moves the dial (the pointer away from it, nothing held).
    session.move_to ({ 5, session.screen_h() - 5 });
    last = session.settled();

    for (int value : { 20, 0, 127 })
    {
        SCOPED_TRACE (value);
        device().send_unsolicited ({ 0xB0, (juce::uint8) cutoff_cc, (juce::uint8) value });
        EXPECT_TRUE (dial_shows (value)) << "the dial follows the device";
    }

    session.move_to ({ 5, session.screen_h() - 5 });
    session.stable_capture();
    session.save ("device_cutoff_from_device");
}

// Fetch asks the device for synth 1's current patch, and the patch comes to the editor.
TEST_F (ScreenDeviceTest, fetch_brings_the_device_patch_to_the_editor)
{
    ASSERT_TRUE (device_got (EmulatedDevice::identity_request()));
    device().set_current_patch (0, EmulatedDevice::patch_image ("Fetched", 99));
    device().clear_received();
    cutoff_dial();
    auto const received = device().received().size();
    steps::bar_click (*this, "Fetch");
    steps::ok_to_discard (*this, received);

    Bytes const request = header + Bytes { 0x40, 0x00, 0xF7 };
    EXPECT_TRUE (device_got (request)) << "expected " << hex (request) << ", the device got:\n" << record();
    EXPECT_TRUE (dial_shows (99)) << "the fetched cutoff shows";
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.find ([] (kf_screen::Item const& i) { return i.text.contains ("Fetched"); }) != nullptr; }))
        << "the fetched name shows";
    session.move_to ({ 5, session.screen_h() - 5 });
    session.stable_capture();
    session.save ("device_fetched");
}

// Upload sends the editor's patch to the slot the Upload box names, and the device keeps it.
TEST_F (ScreenDeviceTest, upload_stores_the_patch_in_the_device_slot)
{
    ASSERT_TRUE (device_got (EmulatedDevice::identity_request()));
    device().set_current_patch (0, EmulatedDevice::patch_image ("Fetched", 99));
    auto const received = device().received().size();
    steps::bar_click (*this, "Fetch");
    steps::ok_to_discard (*this, received);
    ASSERT_TRUE (dial_shows (99));
    // The full bar, with its Upload box, shows beside Faves.
    press ("Full");
    select ("Faves");
    steps::pick_other (*this, "UploadPreset", "3");
    device().clear_received();
    steps::bar_click (*this, "Upload");

    if (steps::asks_or_sends (*this, 0))
    {
        session.save ("device_upload_asks");
        EXPECT_TRUE (steps::dialog_text (last).contains ("overwrite patch 3 on Reruzov")) << steps::dialog_text (last);
        steps::dialog_button (*this, "Upload");
    }

    auto const prefix = header + Bytes { 0x01, 0x02, 0x00 };
    ASSERT_TRUE (device_wait ([&prefix] (std::vector<Bytes> const& all) {
        return std::any_of (all.begin(), all.end(), [&prefix] (Bytes const& b) {
            return b.size() == prefix.size() + EmulatedDevice::patch_size + 1 && std::equal (prefix.begin(), prefix.end(), b.begin())
                   && b.back() == 0xF7;
        });
    })) << "expected a store of slot 3 (" << hex (prefix) << " ...), the device got:\n" << record();

    auto const slot = settled_device().slot_patch (2);
    ASSERT_EQ (slot.size(), (size_t) EmulatedDevice::patch_size);
    EXPECT_EQ (juce::String::fromUTF8 ((char const*) slot.data(), 16).trimEnd(), "Fetched");
    EXPECT_EQ (slot[cutoff_byte], 99);
}

} // namespace
