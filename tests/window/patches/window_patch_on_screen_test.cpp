// The patch on screen, end to end: the Reruzov application on an emulated device, its window
// holding both parts' synth pages with their filter sections. The fetched patch shows on the page, a
// moved control reaches the device as exact bytes and marks the patch dirty, and loading a slot
// makes it clean again.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/SynthMain.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

namespace
{

using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;
using Mode = EmulatedDevice::Mode;

constexpr int fetched_cutoff = 33;

class WindowPatchOnScreenTest : public kf_test::ReruzovOnDeviceTest, public ::testing::WithParamInterface<Mode>
{
protected:
    // Starts on a device whose current patches both have the cutoff at 33; the window is sized
    // once it exists, before the device's state is fetched.
    void start_with_page()
    {
        auto setup = [] (EmulatedDevice& device)
        {
            device.set_current_patch (0, EmulatedDevice::patch_image ("Low Pass", fetched_cutoff));
            device.set_current_patch (1, EmulatedDevice::patch_image ("Low Pass Two", fetched_cutoff));
        };

        start (GetParam(), GetParam(), setup, [this] { install_page(); });
        ASSERT_NE (m_page, nullptr);
        ASSERT_EQ (m_hub->get_port (0)->status.load(), kel_midi::MIDIPort::CONNECTED);
        exchange();
        ASSERT_TRUE (kf_test::pump_until ([this] { return m_layer->is_startup_done(); }));
        exchange();
        m_device->clear_received();
    }

    void install_page()
    {
        m_window = dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
        ASSERT_NE (m_window, nullptr);
        ASSERT_NE (m_window->get_synth_page (0), nullptr);
        m_window->setSize (1600, 760);
        m_page = m_window->get_synth_page (0);
    }

    // The filter section of a part's synth page.
    kel_gui::UIComponent_Section* filter (int part) const { return &m_window->get_synth_page (part)->filter; }

    // The slider of a part's cutoff control.
    juce::Slider& cutoff_slider (int part)
    {
        auto* section = filter (part);
        auto* p = section->get_param ("/cutoff");
        EXPECT_NE (p, nullptr);

        for (int i = 0; i < section->num_controls(); ++i)
            if (section->get_params()[i] == p)
            {
                if (auto* labelled = dynamic_cast<kel_gui::LabelSlider*> (section->get_control (i)))
                    return labelled->slider;

                if (auto* slider = dynamic_cast<juce::Slider*> (section->get_control (i)))
                    return *slider;
            }

        ADD_FAILURE() << "no cutoff slider for part " << part;
        static juce::Slider none;
        return none;
    }

    // One pass of the window's timer, as its 50 ms tick runs it.
    void tick()
    {
        m_window->timerCallback();
        kf_test::pump_pending();
    }

    // Loads slot 0 from the patch bar: the fetched sound, clean on the bar and the section.
    void load_slot_and_expect_clean (kel_gui::Presets_UI& bar)
    {
        ASSERT_TRUE (bar.load_preset (0, false));
        kf_test::pump_pending();
        tick();
        EXPECT_FALSE (bar.is_dirty());
        EXPECT_FALSE (filter (0)->title.getText().startsWith ("*"));
        EXPECT_EQ ((int) cutoff_slider (0).getValue(), fetched_cutoff);
    }

    void move (int part, int value)
    {
        cutoff_slider (part).setValue (value, juce::sendNotificationSync);
        exchange();
    }

    kel_kf::Reruzov::MainGUI* m_window = nullptr;
    kel_kf::Reruzov::SynthMain* m_page = nullptr;
};

TEST_P (WindowPatchOnScreenTest, FetchedPatchShowsAndAnEditReachesTheDeviceAndMarksThePatch)
{
    start_with_page();

    // The fetch's -101, the post-fetch hooks and the value listeners ran; one tick shows it.
    tick();
    EXPECT_EQ ((int) cutoff_slider (0).getValue(), fetched_cutoff);
    EXPECT_EQ ((int) cutoff_slider (1).getValue(), fetched_cutoff);
    kf_test::save_png (m_window->createComponentSnapshot (m_window->getLocalBounds()),
                       GetParam() == Mode::zezozi ? "patch_page_fetched_zezozi.png" : "patch_page_fetched.png");

    // The musician keeps the fetched sound in slot 0 and loads it: the patch is clean (6).
    auto* bar = m_window->get_patch_bar();
    ASSERT_NE (bar, nullptr);
    slot (0).save_gui (0, kel_app::Preset_Interface::Save::all);
    load_slot_and_expect_clean (*bar);

    struct Case
    {
        int part;
        Bytes expected;
    };

    for (auto const& c : { Case { 0, { 0xb0, 0x4a, 0x64 } }, Case { 1, { 0xb1, 0x4a, 0x64 } } })
    {
        SCOPED_TRACE ("part " + std::to_string (c.part));
        m_device->clear_received();
        move (c.part, 100);
        ASSERT_TRUE (m_device->wait_for_received ([] (auto const& got) { return ! got.empty(); }));
        m_device->wait_idle();
        EXPECT_EQ (device_got(), std::vector<Bytes> { c.expected });
        EXPECT_TRUE (filter (c.part)->title.getText().startsWith ("*"));
    }

    // The section marks itself and the patch bar got command 5.
    kf_test::pump_pending();
    EXPECT_TRUE (bar->is_dirty());
    kf_test::save_png (m_window->createComponentSnapshot (m_window->getLocalBounds()),
                       GetParam() == Mode::zezozi ? "patch_page_dirty_zezozi.png" : "patch_page_dirty.png");

    // Loading the slot again gives the stored sound back, clean (command 6).
    load_slot_and_expect_clean (*bar);
}

INSTANTIATE_TEST_SUITE_P (BothModes, WindowPatchOnScreenTest, ::testing::Values (Mode::reruzov, Mode::zezozi),
                          [] (auto const& test) { return test.param == Mode::zezozi ? "Zezozi" : "Reruzov"; });

} // namespace
