#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/main/MainGUI_Base_Metrics.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/setup/Setup.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/ReruzovWindow.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

// The Reruzov window as a musician sees it on each page and sub-panel, connected to the emulated
// device: pictures under build/test/screenshots/window_<name>.png, with the frame's bounds and a few
// flat colours checked.

namespace
{

using Window = kel_gui::MainGUI_Base;
using kf_test::pixels_near;
using kf_test::save_png;

class WindowScreensTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        // Touch layouts take the whole screen of the device they run on.
        if (kel_app::AppState::m_tablet)
            kel_app::AppState::m_startup_bounds = { 0, 0, 1024, 768 };
        else if (kel_app::AppState::m_phone)
            kel_app::AppState::m_startup_bounds = { 0, 0, 812, 375 };

        start_and_fetch (Mode::reruzov);
        ASSERT_NE (gui(), nullptr);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui()->has_started(); }));
    }

    kel_kf::Reruzov::MainGUI* gui() const
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
    }

    juce::Image shoot (juce::String const& name)
    {
        auto& w = *gui();
        kf_test::pump_pending();
        EXPECT_FALSE (w.getLocalBounds().isEmpty());

        if (w.getLocalBounds().isEmpty())
            return {};

        auto image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
        save_png (image, "window_" + name + ".png");
        return image;
    }

    // A spot of the main area that no page covers shows the window's background.
    void expect_background (juce::Image const& image)
    {
        auto const area = gui()->get_main_view_rect();
        auto const spot = juce::Rectangle<int> (area.getRight() - 40, area.getBottom() - 40, 20, 20);
        EXPECT_EQ (pixels_near (image, spot, gui()->background, 2), spot.getWidth() * spot.getHeight());
    }
};

// The desktop frame: the bars at the left edge under the logo and the expand button, the main
// area right of them.
TEST_F (WindowScreensTest, DesktopFrameBounds)
{
    // The frame alone: the pages step aside, so the main area shows the window's background.
    kf_test::release_real_pages (*gui());
    auto& w = *gui();
    auto* bar = w.get_main_selector();
    ASSERT_NE (bar, nullptr);
    auto const x = w.get_selector_left_pos();

    using M = kel_gui::MainGUI_Base_Metrics;
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (x, M::bar_top, bar->width, w.get_main_panel_h() - M::bar_top));
    ASSERT_NE (w.get_expand_button(), nullptr);
    EXPECT_EQ (w.get_expand_button()->getBounds(), juce::Rectangle<int> (x, M::expand_button_y, bar->width, M::expand_button_h));
    EXPECT_EQ (w.get_expand_button()->getButtonText(), "Full");
    EXPECT_EQ (w.get_sub_panel_bar().getX(), x);
    EXPECT_EQ (w.get_sub_panel_bar().getY(), w.get_main_panel_h() - M::sub_bar_gap);
    EXPECT_EQ (w.get_main_view_rect().getX(), w.get_main_view_left_pos (true));

    auto const image = shoot ("view_0");
    expect_background (image);

    // The lit "Synth 1" part button shows its on colour (the look lightens it a little).
    auto& synth = w.synth1_button;
    ASSERT_TRUE (synth.isVisible() && synth.getParentComponent() == bar);
    EXPECT_TRUE (synth.getToggleState());
    auto const on = w.get_map_colour (0);
    auto const area = synth.getBoundsInParent() + bar->getPosition();
    EXPECT_GT (pixels_near (image, area, on, 48), 50)
        << image.getPixelAt (area.getCentreX(), area.getCentreY()).toDisplayString (true) << " vs "
        << on.toDisplayString (true) << " at " << area.toString();
}

// Each page as its item (or the logo) opens it.
TEST_F (WindowScreensTest, EveryPage)
{
    auto& w = *gui();
    auto press = [&w] (int item) {
        auto& button = w.get_item (item);
        button.setToggleState (true, juce::dontSendNotification);
        w.selector_pressed (&button);
    };

    for (auto const mode : { 0, 1, 3, 4, 5, 8, 10, 13, 16, 18 })
    {
        SCOPED_TRACE (mode);

        switch (mode)
        {
            case Window::view_perform: press (Window::item_perform); break;
            case Window::view_user: press (Window::item_user); break;
            case Window::view_midi_monitor: press (Window::item_midi_monitor); break;
            case Window::view_setup: w.long_press_clicked (&w.get_logo()); break;
            default: w.set_view_mode (mode); break;
        }

        EXPECT_EQ (w.get_view_mode(), mode);
        shoot ("view_" + juce::String (mode));

        juce::Component* const pages[] = { nullptr, w.get_performance_view(), nullptr, w.get_settings_page(),
                                           w.get_keyboard(), w.get_drum_pads() };
        auto* page = mode < 6 ? pages[mode] : nullptr;

        if (mode == Window::view_user) page = w.get_user_layout();
        if (mode == Window::view_tuning) page = &w.get_tuning_page();
        if (mode == Window::view_midi_monitor) page = &w.get_midi_monitor();
        if (mode == Window::view_organiser) page = w.get_organiser();

        if (page != nullptr)
        {
            EXPECT_TRUE (page->isVisible());
            EXPECT_FALSE (page->getBounds().isEmpty());
        }

        if (mode == Window::view_perform || mode == Window::view_user)
        {
            EXPECT_TRUE (w.get_item (Window::item_back).isVisible());
            press (Window::item_back);
        }

        if (mode == Window::view_setup)
            w.long_press_released (&w.get_logo());
    }

    w.set_view_mode (Window::view_synth);
}

TEST_F (WindowScreensTest, EverySubPanel)
{
    auto& w = *gui();
    w.show_sub_panel (true);

    for (auto const sub : { 1, 2, 3, 4, 5, 6, 7, 10, 11, 12 })
    {
        SCOPED_TRACE (sub);
        w.set_sub_mode (sub, true);
        auto const image = shoot ("sub_" + juce::String (sub));
        auto const box_y = w.get_main_panel_h() + 5;

        for (auto const& item : w.get_sub_panel_box().items)
            if (item.associatedComponent != nullptr)
            {
                EXPECT_EQ (item.associatedComponent->getY(), box_y);
                EXPECT_TRUE (item.associatedComponent->isVisible());
            }
    }

    w.show_sub_panel (false);
}

TEST_F (WindowScreensTest, PatchViewAndFullScreen)
{
    auto& w = *gui();
    w.show_patches (true);
    EXPECT_EQ (w.get_patch_bar()->getBounds(), w.getLocalBounds());
    EXPECT_FALSE (w.get_main_selector()->isVisible());
    shoot ("patch_view");
    w.show_patches (false);
    EXPECT_TRUE (w.get_main_selector()->isVisible());

    w.show_full_screen (true);
    EXPECT_TRUE (w.is_full_screen());
    shoot ("full_screen");
    w.show_full_screen (false);
    EXPECT_FALSE (w.is_full_screen());
}

// The touch layouts: the bars are wider, the sub-panel is a strip at the bottom.
TEST_F (WindowScreensTest, TabletFrame)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet process only";

    auto& w = *gui();
    EXPECT_EQ (w.get_main_selector()->width, kel_gui::MainGUI_Base_Metrics::bar_w_touch);
    ASSERT_NE (w.get_patches_button(), nullptr);
    EXPECT_EQ (w.get_expand_button()->getButtonText(), "Setup");
    shoot ("tablet_view_0");
    w.set_view_mode (Window::view_keys);
    shoot ("tablet_view_4");
}

TEST_F (WindowScreensTest, PhoneFrame)
{
    if (! kel_app::AppState::m_phone)
        GTEST_SKIP() << "phone process only";

    auto& w = *gui();
    ASSERT_NE (w.get_patches_button(), nullptr);
    shoot ("phone_view_0");
    w.set_view_mode (Window::view_drumpad);
    shoot ("phone_view_5");
}

} // namespace

namespace
{

// The MIDI monitor as a musician reaches it: "MIDI Monitor" ticked on the settings page, the
// application started again, "MIDI Mon" on the main bar, and the rows of a "Fetch".
TEST_F (WindowScreensTest, ToolsMonitorAfterFetch)
{
    auto* settings = gui()->get_settings_page();
    ASSERT_NE (settings, nullptr);
    // On the main bar: placed there and visible (the window is not on a desktop here).
    auto on_bar = [this] (juce::Component& c) {
        return c.isVisible() && c.getParentComponent() == gui()->get_main_selector() && ! c.getBounds().isEmpty();
    };
    EXPECT_FALSE (on_bar (gui()->get_item (Window::item_midi_monitor)));
    settings->show_midi_monitor_toggle.triggerClick();
    kf_test::pump_pending();
    ASSERT_FALSE (m_dialogs->records().empty());
    EXPECT_EQ (m_dialogs->last().text, "Please restart the application.");

    stop();
    SetUp();
    auto& w = *gui();
    auto& item = w.get_item (Window::item_midi_monitor);
    ASSERT_TRUE (on_bar (item)) << "the bar offers the monitor after the restart";
    item.setToggleState (true, juce::dontSendNotification);
    w.selector_pressed (&item);
    ASSERT_EQ (w.get_view_mode(), Window::view_midi_monitor);

    auto& monitor = w.get_midi_monitor();
    m_hub->get_monitor().clear();
    monitor.fetch_button.triggerClick();
    kf_test::pump_pending();
    exchange();
    w.handleCommandMessage (Window::command_monitor_refresh);
    kf_test::pump_pending();
    auto& rows = monitor.get_rows();
    ASSERT_GE (rows.size(), 2) << "the two requests and the device's answers";

    // The page fills the main area inside the window; its strip and rows are inside the page.
    ASSERT_TRUE (monitor.isVisible());
    EXPECT_TRUE (w.getLocalBounds().contains (monitor.getBounds()));
    EXPECT_TRUE (monitor.getLocalBounds().contains (monitor.clear_button.getBounds()));
    EXPECT_TRUE (monitor.getLocalBounds().contains (monitor.get_viewport().getBounds()));

    auto const image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    kf_test::save_png (image, "tools_monitor.png");

    // Each row in view shows its own background over most of its band (the text takes the rest).
    auto const view = w.getLocalArea (&monitor.get_viewport(), monitor.get_viewport().getLocalBounds());
    int probed = 0;

    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.get_row (i);
        auto const band = w.getLocalArea (row, row->getLocalBounds()).getIntersection (view);

        if (band.getHeight() < row->getHeight())
            continue;

        SCOPED_TRACE (i);
        ++probed;
        EXPECT_GT (pixels_near (image, band, row->get_background(), 2), band.getWidth() * band.getHeight() / 3);
    }

    EXPECT_GE (probed, 2);
}

} // namespace
