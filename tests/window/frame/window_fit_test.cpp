#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/perform/PerformControls.h"
#include "kel_gui/setup/Setup.h"
#include "kel_kfmod_reruzov/gui/MainGUI.h"
#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "support/platform/MessagePump.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>

// The Reruzov window's parts where the screen showed them wrong: drop-down grids in front of the
// pages, the settings sub-panel inside the window, the session status bar's parts side by side,
// the value-bank strip only on the performance page, and full-screen pages above the sub-panel.
// The screen tests walk the same places on the running application.

namespace
{

using Window = kel_gui::MainGUI_Base;

// Visible with every parent up to the window (the window itself is not on the desktop here).
bool shown_in (juce::Component const& c, juce::Component const& window)
{
    for (auto const* p = &c; p != nullptr && p != &window; p = p->getParentComponent())
        if (! p->isVisible() || p->getBounds().isEmpty())
            return false;

    return window.isParentOf (&c);
}

// The first shown component of the type with the name, depth first.
template <typename T>
T* find_shown (juce::Component& window, juce::Component& root, juce::String const& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && found->getName() == name && shown_in (*found, window))
            return found;

        if (auto* below = find_shown<T> (window, *child, name))
            return below;
    }

    return nullptr;
}

class WindowFitTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        ASSERT_NE (gui(), nullptr);
        ASSERT_TRUE (kf_test::pump_until ([this] { return gui()->has_started(); }));
    }

    kel_kf::Reruzov::MainGUI* gui() const
    {
        return dynamic_cast<kel_kf::Reruzov::MainGUI*> (m_processor->get_app()->get_main_gui_interface());
    }

    void show_sub_mode (int mode)
    {
        gui()->show_sub_panel (true);
        gui()->set_sub_mode (mode, true);
        kf_test::pump_pending();
    }

    // No two of the component's visible children overlap.
    static void expect_apart (juce::Component const& parent)
    {
        std::vector<juce::Component*> shown;

        for (auto* child : parent.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                shown.push_back (child);

        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE (shown[a]->getBounds().intersects (shown[b]->getBounds()))
                    << shown[a]->getName() << " " << shown[a]->getBounds().toString() << " overlaps "
                    << shown[b]->getName() << " " << shown[b]->getBounds().toString();
    }
};

// A grid opens where a click at its centre reaches it: in front of every page.
TEST_F (WindowFitTest, GridDropDownsOpenInFrontOfThePages)
{
    auto& w = *gui();
    struct Case { kel_gui::MyTextButton* button; char const* combo; };

    for (auto const& c : { Case { &w.mod_button, "Source 1" }, Case { &w.mod_button, "Dest" },
                           Case { &w.synth_button, "Delay Sync" }, Case { &w.synth_button, "Genre" },
                           Case { &w.synth_button, "Category" } })
    {
        SCOPED_TRACE (c.combo);
        c.button->triggerClick();
        kf_test::pump_pending();
        auto* combo = find_shown<kel_gui::MultiCombo> (w, w, c.combo);
        ASSERT_NE (combo, nullptr);

        combo->showPopup();
        auto& grid = combo->get_grid();
        ASSERT_TRUE (shown_in (grid, w));
        ASSERT_FALSE (grid.getBounds().isEmpty());

        auto const centre = w.getLocalPoint (&grid, grid.getLocalBounds().getCentre());
        auto* hit = w.getComponentAt (centre);
        EXPECT_TRUE (hit == &grid || grid.isParentOf (hit))
            << "a click at the grid's centre reaches " << (hit != nullptr ? hit->getName() : juce::String ("nothing"));

        combo->close_popup();
    }
}

// The settings page's sub-panel is taller than the others, as tall as the page's rows and no
// taller, and lies inside the window; the window goes back to the common height when another
// panel is chosen.
TEST_F (WindowFitTest, SettingsSubPanelLiesInsideTheWindow)
{
    auto& w = *gui();
    show_sub_mode (Window::sub_xy_perf);
    auto const common_h = w.getHeight();
    EXPECT_EQ (w.get_sub_panel_h(), Window::desktop_sub_panel_h);

    show_sub_mode (Window::sub_settings);
    auto* page = w.get_settings_page();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (page->isVisible());
    auto const settings_h = w.get_sub_panel_h();
    EXPECT_GT (settings_h, Window::desktop_sub_panel_h);
    EXPECT_EQ (w.getHeight(), common_h + settings_h - Window::desktop_sub_panel_h);

    auto const page_area = w.getLocalArea (page->getParentComponent(), page->getBounds());
    EXPECT_TRUE (w.getLocalBounds().contains (page_area)) << page_area.toString() << " in " << w.getLocalBounds().toString();
    auto lowest = 0;
    auto& rows = page->get_rows();
    EXPECT_FALSE (page->get_viewport().getVerticalScrollBar().isVisible()) << "the rows fit: nothing scrolls";
    EXPECT_EQ (page->getLocalArea (&rows, rows.getLocalBounds()), page->getLocalBounds());

    for (auto* child : rows.getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty())
        {
            EXPECT_TRUE (rows.getLocalBounds().contains (child->getBounds()))
                << child->getName() << " " << child->getBounds().toString();
            lowest = juce::jmax (lowest, child->getBottom());
        }

    // No empty band under the last row.
    EXPECT_LE (page->getHeight() - lowest, 2) << "rows end at " << lowest << " of " << page->getHeight();

    show_sub_mode (Window::sub_xy_perf);
    EXPECT_EQ (w.getHeight(), common_h);
}

// In the session view the status bar's lists end before the zoom slider, version and help.
TEST_F (WindowFitTest, SessionStatusBarKeepsItsPartsApart)
{
    auto& w = *gui();

    for (auto const view : { kel_kf::Reruzov::App::ViewMode::session, kel_kf::Reruzov::App::ViewMode::synth })
    {
        SCOPED_TRACE ((int) view);
        w.set_mode (view, -1);
        kf_test::pump_pending();
        auto* bar = w.get_status_bar();
        ASSERT_NE (bar, nullptr);
        bar->resized();
        expect_apart (*bar);
    }
}

// The value-bank strip that the performance page's "Banks" shows stays on that page: in the
// window's sub-panel it would stand over the first fader.
TEST_F (WindowFitTest, ValueBankStripStaysOnThePerformancePage)
{
    auto& w = *gui();
    auto& bank = w.get_perform_controls();

    // As "Banks" on the performance page leaves the bank: the strip beside the faders.
    bank.m_show_bank_bar = true;
    bank.m_bar_layout = true;
    bank.setSize (900, 200);
    bank.resized();
    ASSERT_TRUE (bank.m_bank_combo.isVisible());

    show_sub_mode (Window::sub_xy_perf);
    ASSERT_TRUE (shown_in (bank, w));
    EXPECT_FALSE (bank.m_bank_combo.isVisible());
    EXPECT_FALSE (bank.m_store_button.isVisible());
}

// In full screen the synth page ends above the sub-panel at the display's bottom.
TEST_F (WindowFitTest, FullScreenPageEndsAboveTheSubPanel)
{
    auto& w = *gui();
    show_sub_mode (Window::sub_xy_perf);
    w.show_full_screen (true);
    kf_test::pump_pending();
    ASSERT_TRUE (w.is_full_screen());

    auto const* page = w.get_synth_page (0);
    ASSERT_NE (page, nullptr);
    auto const page_area = w.getLocalArea (page->getParentComponent(), page->getBounds());
    auto const& bank = w.get_perform_controls();
    auto const bank_area = w.getLocalArea (bank.getParentComponent(), bank.getBounds());
    ASSERT_TRUE (shown_in (bank, w));
    EXPECT_LE (page_area.getBottom(), bank_area.getY()) << page_area.toString() << " over " << bank_area.toString();

    w.show_full_screen (false);
}

} // namespace
