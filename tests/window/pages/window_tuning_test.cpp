// The tuning page in the main window of an application that declares tuning tables, reached as
// a musician reaches it ("Tuning"), with the platform's own discard-changes question.

#include "kel_gui/tuning/Tuning.h"
#include "kel_gui/presets/Presets_UI.h"
#include "support/platform/MessagePump.h"
#include "support/platform/RealDialogs.h"
#include "support/views/Screenshots.h"
#include "support/platform/TempHome.h"
#include "support/views/TestWindow.h"
#include "support/device/TuningApp.h"

#include <gtest/gtest.h>

namespace
{

using Window = kel_gui::MainGUI_Base;

class WindowTuningTest : public kf_test::TempHomeTest
{
protected:
    kf_test::Tuning_World world { 4 };
    std::unique_ptr<kf_test::Test_Window> window;
};

// "Tuning" shows the page over the window: 128 rows and the bar inside the window. An edit
// turns the bar dirty; "+" then asks "Discard Changes - Tuning" in the platform's alert, whose
// "Cancel" keeps the edit and the table.
TEST_F (WindowTuningTest, TuningItemShowsTheEditorAndTheDiscardQuestionKeepsEditsOnCancel)
{
    auto& w = kf_test::rebuild_window (window, world.app, true);
    auto& item = w.get_item (Window::item_tuning);
    ASSERT_TRUE (item.isVisible());
    item.triggerClick();
    kf_test::pump_pending();
    ASSERT_EQ (w.get_view_mode(), Window::view_tuning);
    w.setSize (1920, 1000);
    kf_test::pump_pending();
    ASSERT_EQ (w.getWidth(), 1920);

    auto& page = w.get_tuning_page();
    ASSERT_TRUE (page.isVisible());
    ASSERT_EQ (page.note_rows.size(), 128);
    ASSERT_NE (page.tuning_bar, nullptr);
    auto const inside = w.getLocalBounds();

    for (auto* row : page.note_rows)
    {
        auto const bounds = w.getLocalArea (row, row->getLocalBounds());
        EXPECT_TRUE (row->isVisible()) << row->getName();
        EXPECT_TRUE (inside.contains (bounds)) << row->getName() << " " << bounds.toString();
    }

    EXPECT_TRUE (inside.contains (w.getLocalArea (page.tuning_bar.get(), page.tuning_bar->getLocalBounds())));

    auto& combo = page.note_rows[69]->target_combo;
    combo.showPopup();
    combo.selection_clicked (&combo.get_grid(), 71, combo.getItemText (71), 0);
    kf_test::pump_pending();
    ASSERT_TRUE (page.tuning_bar->is_dirty());
    kf_test::save_png (w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f), "tuning_fixture.png");

    kf_test::Real_Dialogs dialogs (world.app.get_platform_layers(), *world.app.get_platform_layers().info);
    page.tuning_bar->m_next.triggerClick();
    auto* alert = kf_test::wait_for_alert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Discard Changes - Tuning");
    EXPECT_TRUE (alert->getDescription().contains ("Changes made to this preset will be discarded if you continue"))
        << alert->getDescription();
    ASSERT_TRUE (kf_test::shoot_and_press (*alert, "tuning_discard.png", "Cancel", *world.app.get_platform_layers().dialogs));

    EXPECT_EQ (page.tuning_bar->m_current, 0);
    EXPECT_EQ (world.hub.tuning_table.entries[69].target_note, 71);
    EXPECT_TRUE (world.hub.tuning_table.modified);
    EXPECT_EQ (combo.get_selected_grid_index(), 71);
}

} // namespace
