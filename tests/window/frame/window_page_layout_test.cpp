// Where the Reruzov window puts things: the status bar's patch bar, patch information and
// right-hand controls over the columns of the page below, which pages show in each view, the
// page area's height, the patches button and the sequencer areas; and the touch layouts.

#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/perform/XYPanel.h"
#include "kel_kfmod_reruzov/MIDIProcessor.h"
#include "kel_kfmod_reruzov/gui/StatusBar.h"
#include "kel_kfmod_reruzov/gui/StatusBar_Metrics.h"
#include "kel_kfmod_reruzov/gui/SynthMain_Metrics.h"
#include "support/views/Legibility.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

namespace
{

using Window = kel_kf::Reruzov::MainGUI;
using Bar_Metrics = kel_kf::Reruzov::StatusBar_Metrics;
using Page_Metrics = kel_kf::Reruzov::SynthMain_Metrics;
using kf_test::pump_pending;

class WindowPageLayoutTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }

    kel_kf::Reruzov::StatusBar& status() { return gui()->get_status_bar_component(); }

    // x and width of c in the status bar's coordinates.
    juce::Range<int> column (juce::Component& c)
    {
        auto const x = status().getLocalPoint (&c, juce::Point<int>()).x;
        return { x, x + c.getWidth() };
    }

    bool within (juce::Component& c, juce::Range<int> r)
    {
        return c.getParentComponent() == &status() && c.isVisible() && c.getX() >= r.getStart()
               && c.getRight() <= r.getEnd() && c.getWidth() > 0;
    }

    void refresh()
    {
        gui()->resized();
        pump_pending();
    }
};

// The desktop status bar: the compact patch bar ends 2 pixels before synth page 1's "Amp Env",
// the patch information stands over that section and "Zoom", "Version" and "Help" over
// "Chorus"; synth 1's controls stay while synth 2 is edited. In the session view the first drum
// and sidechain sections take those roles.
TEST_F (WindowPageLayoutTest, StatusBarFollowsThePageColumns)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop process only";

    auto& w = *gui();
    auto& bar = *w.get_patch_bar();
    auto& p = *page (0);

    for (auto const synth : { 0, 1 })
    {
        SCOPED_TRACE (synth);
        w.select_mode (ViewMode::synth, synth);
        refresh();
        auto const amp = column (p.amp_env);
        auto const chorus = column (p.chorus);
        ASSERT_GT (amp.getStart(), 100);
        EXPECT_EQ (bar.getParentComponent(), &status());
        EXPECT_EQ (bar.getX(), 0);
        EXPECT_EQ (bar.getRight(), amp.getStart() - Bar_Metrics::patch_bar_gap);

        for (juce::Component* c : { static_cast<juce::Component*> (&p.name_label), static_cast<juce::Component*> (&p.genre_combo),
                                    static_cast<juce::Component*> (&p.category_combo) })
            EXPECT_TRUE (within (*c, amp)) << c->getName();

        for (juce::Component* c : { static_cast<juce::Component*> (&status().get_zoom_slider()),
                                    static_cast<juce::Component*> (&status().get_version_label()),
                                    static_cast<juce::Component*> (&status().get_help_button()) })
            EXPECT_TRUE (within (*c, chorus)) << c->getName();
    }

    // The patch name shows in the status bar.
    p.name_label.setText ("Deep Bass", juce::dontSendNotification);
    auto const image = status().createComponentSnapshot (status().getLocalBounds());
    EXPECT_GT (kf_test::pixels_near (image, p.name_label.getBounds(), juce::Colours::white, 60), 10);

    w.select_mode (ViewMode::session, -1);
    refresh();
    auto& s = *session();
    auto const drum = column (s.drum_1);
    EXPECT_EQ (bar.getRight(), drum.getStart() - Bar_Metrics::patch_bar_gap);

    for (auto* list : { &s.patch_load_mode_list, &s.synth1_patch_list, &s.synth2_patch_list })
        EXPECT_TRUE (within (*list, drum)) << list->getName();

    EXPECT_NE (p.name_label.getParentComponent(), &status());
}

// With the patch list on screen the status bar gives the patch bar up (full form) and hides
// "Zoom"; picking "Bass" in the status bar's category list sets synth 1's category, also while
// synth 2 is edited.
TEST_F (WindowPageLayoutTest, StatusBarPatchListAndCategory)
{
    if (kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "desktop process only";

    auto& w = *gui();
    w.select_mode (ViewMode::synth, 1);
    refresh();
    auto& category = page (0)->category_combo;
    ASSERT_EQ (category.getParentComponent(), &status());
    auto const bass = category.indexOfItemId (category.getItemId (2));
    category.select_grid_index (bass, juce::sendNotificationSync);
    pump_pending();
    EXPECT_EQ (value ("/s1/preset/category"), 2);

    w.show_patches (true);
    pump_pending();
    ASSERT_TRUE (w.is_patch_view());
    status().resized();
    EXPECT_NE (w.get_patch_bar()->getParentComponent(), &status());
    EXPECT_FALSE (w.get_patch_bar()->m_minimal);
    EXPECT_EQ (status().get_zoom_slider().getParentComponent(), nullptr);
    EXPECT_FALSE (page (1)->isVisible());
    w.show_patches (false);
    pump_pending();
}

// Which pages show: the selected synth's page in the synth views and under V-Mod, none under
// V-Macro or with the patch list, the session page in the session view.
TEST_F (WindowPageLayoutTest, PageVisibility)
{
    auto& w = *gui();

    struct Case
    {
        char const* what;
        ViewMode view;
        int synth;
        int generic;
        bool page1, page2, session_page;
    };

    Case const cases[] = {
        { "synth 1", ViewMode::synth, 0, Window::view_synth, true, false, false },
        { "synth 2 macro", ViewMode::macro, 1, Window::view_synth, false, true, false },
        { "V-Mod keeps the page", ViewMode::synth, 1, Window::view_vmods, false, true, false },
        { "V-Macro hides it", ViewMode::synth, 1, Window::view_vmacros, false, false, false },
        { "session", ViewMode::session, -1, Window::view_synth, false, false, true },
        { "Perform", ViewMode::session, -1, Window::view_perform, false, false, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        w.set_view_mode (Window::view_synth);

        if (c.view == ViewMode::session)
            w.select_mode (ViewMode::session, -1);
        else
        {
            w.set_mode (c.view, c.synth);
            w.select_mode (c.view, c.synth);
        }

        w.set_view_mode (c.generic);
        EXPECT_EQ (page (0)->isVisible(), c.page1);
        EXPECT_EQ (page (1)->isVisible(), c.page2);
        EXPECT_EQ (session()->isVisible(), c.session_page);
    }

    w.set_view_mode (Window::view_synth);
}

// The page area's height, the patches button and the sequencer areas in each view.
TEST_F (WindowPageLayoutTest, PanelHeightsAndPatchesButton)
{
    auto& w = *gui();
    auto* hub = dynamic_cast<kel_kf::Reruzov::MIDIProcessor*> (m_hub);

    struct Case
    {
        char const* what;
        ViewMode view;
        bool macro_bar, full;
        int height;
        bool patches_enabled;
    };

    Case const cases[] = {
        { "synth, macro bar", ViewMode::synth, true, false, 625, true },
        { "synth, no macro bar", ViewMode::synth, false, false, 550, true },
        { "synth, everything at once", ViewMode::synth, true, true, 760, true },
        { "everything at once, no bar", ViewMode::synth, false, true, 760, true },
        { "macro", ViewMode::macro, true, false, 625, false },
        { "mod", ViewMode::mod, true, false, 625, false },
        { "session, everything at once", ViewMode::session, true, true, 625, true },
        { "session, no bar", ViewMode::session, false, true, 550, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        w.show_macro_bar = c.macro_bar;
        hub->show_full_synth = c.full;

        if (c.view == ViewMode::session)
            w.select_mode (ViewMode::session, -1);
        else
            w.set_mode (c.view, 0);

        w.perform_layout (-1);
        EXPECT_EQ (w.get_editor_main_panel_h(), c.height);

        if (auto* patches = w.get_patches_button())
        {
            EXPECT_EQ (patches->isEnabled(), c.patches_enabled);
            EXPECT_EQ (patches->getButtonText(),
                       (kel_app::AppState::m_tablet || kel_app::AppState::m_phone) && c.view == ViewMode::session ? "Sessions" : "Patches");
        }
    }

    hub->show_full_synth = false;
    w.show_macro_bar = true;

    if (! kel_app::AppState::m_tablet)
    {
        EXPECT_EQ (w.get_seq_dims(), (std::array<int, 4> { 0, 0, 1, 1 }));
        EXPECT_EQ (w.get_common_seq_dims(), (std::array<int, 4> { 0, 0, 1, 1 }));
    }
}

// The macro area: the main panel on the desktop; on tablets the whole macro view, or the corner
// the macros take in the other views.
TEST_F (WindowPageLayoutTest, TheMacroAreaFollowsTheFormAndTheView)
{
    auto& w = *gui();
    auto& p = *w.get_synth_page (0);
    auto& tablet = kel_app::AppState::m_tablet;
    auto const was_tablet = tablet;

    struct Case { bool tablet; int view; std::array<int, 4> dims; };

    for (auto const& c : { Case { false, SynthMain::view_macro, { 0, 0, w.get_main_panel_w(), w.get_main_panel_h() } },
                           Case { true, SynthMain::view_macro, { 0, 0, Page_Metrics::tablet_macro_w, Page_Metrics::tablet_macro_h } },
                           Case { true, SynthMain::view_synth, { Page_Metrics::tablet_macro_box_x, Page_Metrics::tablet_macro_box_y,
                                                                 Page_Metrics::tablet_macro_box_size, Page_Metrics::tablet_macro_box_size } } })
    {
        SCOPED_TRACE (juce::String (c.tablet ? "tablet " : "desktop ") + juce::String (c.view));
        tablet = c.tablet;
        auto const kept = p.view_mode;
        p.view_mode = c.view;
        EXPECT_EQ (p.get_macro_dims(), c.dims);
        p.view_mode = kept;
    }

    tablet = was_tablet;
}

// Tablets: the status bar's patch bar takes 60 % of the width and the information the rest;
// with "tablet_perform" the bar spans the whole width and the information is not added.
TEST_F (WindowPageLayoutTest, TabletStatusBar)
{
    if (! kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "tablet process only";

    auto& w = *gui();
    EXPECT_EQ (w.status_bar_h, 30);
    refresh();
    auto const width = status().getWidth();
    ASSERT_GT (width, 0);
    EXPECT_EQ (status().get_areas().patch_bar_w, (int) ((float) width * Bar_Metrics::touch_bar_share));
    EXPECT_EQ (status().get_areas().info.getX(), (int) ((float) width * Bar_Metrics::touch_bar_share + (float) Bar_Metrics::gap));
    EXPECT_EQ (page (0)->name_label.getParentComponent(), &status());
    EXPECT_EQ (status().get_help_button().getParentComponent(), nullptr);
    shoot (w, "window_tablet.png");

    m_processor->get_app()->get_app_state().set_setting ("tablet_perform", true);
    refresh();
    EXPECT_EQ (status().get_areas().patch_bar_w, width);
    EXPECT_EQ (status().get_areas().info.getWidth(), 0);
    EXPECT_NE (page (0)->name_label.getParentComponent(), &status());
    m_processor->get_app()->get_app_state().set_setting ("tablet_perform", false);
    refresh();

    w.select_mode (ViewMode::session, -1);
    refresh();
    EXPECT_EQ (w.get_patches_button() != nullptr ? w.get_patches_button()->getButtonText() : "Sessions", "Sessions");
    // The session lists start after the patch bar's end, and end with the first drum section.
    auto const lists = status().get_areas().info;
    EXPECT_GE (lists.getX(), status().get_areas().patch_bar_w + Bar_Metrics::gap);
    EXPECT_EQ (lists.getRight(), column (session()->drum_1).getEnd());
    EXPECT_GE (session()->patch_load_mode_list.getX(), lists.getX());
    shoot (w, "window_tablet_session.png");
}

// Touch layouts: the strip at the bottom shows only once one of its panels is chosen, and the
// page then ends above it; "Hide" gives the page its full height back.
TEST_F (WindowPageLayoutTest, TabletAndPhoneStripTakeTheirOwnPlace)
{
    if (! kel_app::AppState::m_tablet && ! kel_app::AppState::m_phone)
        GTEST_SKIP() << "touch processes only";

    auto& w = *gui();
    auto& xy = w.get_xy_panel();
    auto press = [&] (int item) { w.get_item (item).triggerClick(); pump_pending(); };
    auto page_bottom = [&] { return w.getLocalArea (page (0), page (0)->getLocalBounds()).getBottom(); };
    refresh();
    EXPECT_FALSE (xy.isVisible()) << "nothing chosen yet: the page has the whole height";
    auto const full = page_bottom();

    press (Window::item_xy);
    ASSERT_TRUE (xy.isVisible());
    EXPECT_LE (page_bottom(), w.getLocalArea (&xy, xy.getLocalBounds()).getY());
    EXPECT_LT (page_bottom(), full);

    press (Window::item_hide);
    EXPECT_FALSE (xy.isVisible());
    EXPECT_EQ (page_bottom(), full);
}

// Tablets: "Patches" gives the window to the patch bar's grid of the whole bank, with its bank
// buttons; pressed again it gives the page back.
TEST_F (WindowPageLayoutTest, TabletPatchesButtonOpensTheGrid)
{
    if (! kel_app::AppState::m_tablet || kel_app::AppState::m_phone)
        GTEST_SKIP() << "tablet process only";

    auto& w = *gui();
    refresh();
    auto* patches = w.get_patches_button();
    ASSERT_NE (patches, nullptr);
    patches->triggerClick();
    pump_pending();
    ASSERT_TRUE (w.is_patch_view());
    auto& bar = *w.get_patch_bar();
    EXPECT_TRUE (bar.m_viewer.isVisible());
    EXPECT_EQ (bar.getBounds(), w.getLocalBounds());
    // The logo and "Patches" stay over the bar's left edge: the grid starts right of them.
    EXPECT_GE (w.getLocalArea (&bar, bar.m_viewer.getBounds()).getX(), patches->getRight());
    EXPECT_TRUE (bar.m_upload_all.isVisible() && bar.m_fetch_all.isVisible() && bar.m_init_all.isVisible());
    EXPECT_EQ (kf_test::cut_texts (bar).joinIntoString ("\n"), "");
    shoot (w, "patch_grid_tablet.png");

    patches->triggerClick();
    pump_pending();
    EXPECT_FALSE (w.is_patch_view());
    EXPECT_TRUE (page (0)->isVisible());
}

// Phones: the status bar holds only the patch bar, across its whole width; the view buttons
// give way to the "Submode" list.
TEST_F (WindowPageLayoutTest, PhoneStatusBar)
{
    if (! kel_app::AppState::m_phone)
        GTEST_SKIP() << "phone process only";

    auto& w = *gui();
    refresh();
    auto const width = status().getWidth();

    for (auto* child : status().getChildren())
        EXPECT_EQ (child, w.get_patch_bar()) << child->getName();

    if (w.get_patch_bar()->getParentComponent() == &status())
        EXPECT_EQ (w.get_patch_bar()->getWidth(), width);

    EXPECT_EQ (w.synth_button.getParentComponent(), nullptr);
    EXPECT_NE (w.submode_combo.getParentComponent(), nullptr);
    shoot (w, "window_phone.png");
}

} // namespace
