// A musician's route through the Reruzov window: the window started as the standalone starts
// it, the part, view and page buttons of the selector bar pressed as a click would, and the
// whole window saved after each press.

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/main/View_Traits.h"
#include "kel_gui/monitor/MIDI_Monitor.h"
#include "kel_gui/panels/Selector_Base.h"
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/PerformanceView.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/tuning/Tuning.h"
#include "kel_gui/vmod/VMacros.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_gui/status/StatusBar.h"
#include "support/views/ReruzovPages.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

class WindowRouteTest : public kf_test::ReruzovPagesTest
{
protected:
    void SetUp() override { start_pages(); }


    kel_gui::MyTextButton* bar_button (juce::String const& text)
    {
        for (auto* b : gui()->get_main_selector()->buttons)
            if (b->getButtonText() == text)
                return b;

        return nullptr;
    }
};

TEST_F (WindowRouteTest, SelectorButtonsReachEachPage)
{
    struct Step
    {
        char const* button;
        char const* picture;
        std::function<bool()> shown;
    };

    Step const steps[] = {
        { "Synth 2", "route_synth2.png", [this] { return shown (page (1)->osc1) && ! shown (*page (0)); } },
        { "Session", "route_session.png", [this] { return shown (session()->drum_1) && ! shown (*page (1)); } },
        { "Synth 1", "route_synth1.png", [this] { return shown (page (0)->osc1); } },
        { "Macro", "route_macro.png", [this] { return shown (*page (0)->macros()) && ! shown (page (0)->osc1); } },
        { "Mod", "route_mod.png", [this] { return shown (*page (0)->mods()) && ! shown (*page (0)->macros()); } },
    };

    for (auto const& s : steps)
    {
        SCOPED_TRACE (s.button);
        auto* b = bar_button (s.button);
        ASSERT_NE (b, nullptr);
        ASSERT_TRUE (shown (*b));
        m_dialogs->script (0);      // "Ok" when asked to leave the edited patch
        b->triggerClick();
        kf_test::pump_pending();
        EXPECT_TRUE (s.shown());
        shoot (*gui(), s.picture);
    }
}

// What the window shows in a view mode that a bar item opens (null: nothing of its own).
juce::Component* page_of (kel_gui::MainGUI_Base& w, int mode)
{
    using W = kel_gui::MainGUI_Base;

    if (auto* built = w.get_built_page (mode))
        return built;

    switch (mode)
    {
        case W::view_perform: return w.get_performance_view();
        case W::view_pseq: return w.get_pseq_component();
        default: return nullptr;
    }
}

// Each page item of the main bar, with the bar as the desktop shows it and as the touch-style
// desktop shows it: a click opens the item's page, which shows and fills no less than the main
// area's width; "Back" (or "Synth 1", where the page keeps the part buttons) comes back to the
// synth page.
TEST_F (WindowRouteTest, PageItemsOnTheBarOpenTheirPages)
{
    using W = kel_gui::MainGUI_Base;
    auto& w = *gui();
    auto& state = m_processor->get_app()->get_app_state();
    std::set<int> opened;

    for (auto touch_style : { false, true })
    {
        state.set_setting ("desktop_touch", touch_style, true);
        w.rebuild_selector();
        w.set_child_visibility();
        kf_test::pump_pending();
        std::vector<int> items;

        for (int i = 0; i < W::num_items; ++i)
        {
            auto const mode = kel_gui::view_mode_of_item (i);

            if (mode > W::view_synth && w.get_main_selector()->buttons.contains (&w.get_item (i)) && shown (w.get_item (i)))
                items.push_back (i);
        }

        for (auto item : items)
        {
            auto const mode = kel_gui::view_mode_of_item (item);
            auto const name = juce::String (kel_gui::view_traits (mode).name);
            SCOPED_TRACE (name.toStdString() + (touch_style ? ", touch style" : ""));
            auto& button = w.get_item (item);
            ASSERT_TRUE (shown (button));
            m_dialogs->script (0);      // "Ok" when asked to leave the edited patch
            button.triggerClick();
            kf_test::pump_pending();
            EXPECT_EQ (w.get_view_mode(), mode);

            auto* page = page_of (w, mode);
            ASSERT_NE (page, nullptr);
            EXPECT_TRUE (shown (*page));
            EXPECT_GE (page->getWidth(), w.get_main_view_rect().getWidth() - 1) << page->getBounds().toString();
            opened.insert (mode);

            shoot (w, "route_page_" + name + (touch_style ? "_touch" : "") + ".png");

            auto& back = w.get_item (W::item_back);
            auto* synth1 = bar_button ("Synth 1");

            if (shown (back))
                back.triggerClick();
            else if (synth1 != nullptr && shown (*synth1))
                synth1->triggerClick();

            kf_test::pump_pending();
            EXPECT_EQ (w.get_view_mode(), W::view_synth);
            EXPECT_FALSE (shown (*page));
        }
    }

    state.set_setting ("desktop_touch", false, true);
    w.rebuild_selector();
    kf_test::pump_pending();

    // The desktop bar offers "V-Macro"; the touch-style bar adds the played pages and the user
    // layout.
    EXPECT_EQ (opened, (std::set<int> { W::view_perform, W::view_keys, W::view_drumpad, W::view_vmacros, W::view_user }));
}

// The tips are numbered from 1 in every new window, 22 pixels apart, and leave no gap where a
// line does not apply to this window.
TEST_F (WindowRouteTest, HelpLinesAreNumberedWithoutGaps)
{
    auto const& entries = gui()->get_help_entries();
    ASSERT_GE (entries.size(), 10);
    juce::StringArray texts;

    for (int i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto const prefix = juce::String (i + 1) + ". ";
        EXPECT_TRUE (entries[i].text.startsWith (prefix)) << entries[i].text;
        EXPECT_EQ (entries[i].y, 22 * i);
        EXPECT_EQ (entries[i].x, 0);
        EXPECT_FALSE (entries[i].highlighted);
        texts.add (entries[i].text.fromFirstOccurrenceOf (prefix, false, false));
    }

    EXPECT_EQ (texts[0], "Settings can be located by selecting the FULL button and then selecting SETTINGS from the sub-menu.");
    EXPECT_EQ (texts[texts.size() - 1], "Use the HELP button to toggle this display.");

    // The standalone: the logo line, not the plug-in's; the command key is this platform's.
    EXPECT_TRUE (texts.contains ("Use the logo in the top-left corner of the editor to toggle full screen mode."));
    EXPECT_FALSE (texts.joinIntoString ("\n").contains ("LOAD AT STARTUP"));
    EXPECT_TRUE (texts.contains ("Holding CTRL whilst adjusting a control allows for finer movements."));

    // The patch bar's banks choose the long or the short line about bulk operations.
    auto const banks = gui()->get_patch_bar()->m_bank_count;
    auto const short_line = juce::String ("FETCH, UPLOAD & INIT operation in the patches section can be SHIFT-clicked for operation on all patches");
    EXPECT_EQ (texts[1] == short_line, banks < 2) << texts[1];
    EXPECT_EQ (texts.joinIntoString ("\n").contains ("For STORE TO"), banks >= 2);
}

// "Help" on the status bar lays the tips over a dimmed, disabled synth page; "Don't show Help at
// startup" hides them and keeps them from opening at the next start.
TEST_F (WindowRouteTest, StatusBarHelpShowsTheTips)
{
    auto& help = gui()->get_status_bar()->get_help_button();
    auto& toggle = gui()->get_help_toggle();
    auto* synth = dynamic_cast<juce::Component*> (gui()->get_synth_main (-1));
    ASSERT_NE (synth, nullptr);
    auto& state = m_processor->get_app()->get_app_state();
    state.set_setting ("skip_help_at_startup", false, true);

    // The start-up may have opened it already for a new version.
    if (help.getToggleState())
        help.triggerClick();

    kf_test::pump_pending();
    ASSERT_FALSE (gui()->is_help_shown());
    ASSERT_TRUE (shown (help));

    help.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (gui()->is_help_shown());
    EXPECT_FALSE (synth->isEnabled());
    EXPECT_NE (synth->getComponentEffect(), nullptr);
    EXPECT_FALSE (gui()->get_main_selector()->isEnabled());
    EXPECT_TRUE (shown (toggle));

    shoot (*gui(), "tools_help.png");

    // The first line is drawn in white just below the status bar, 80 pixels in.
    auto const image = gui()->createComponentSnapshot (gui()->getLocalBounds(), true, 1.0f);
    auto const top = gui()->status_bar_h;
    int white = 0;

    for (int x = 80; x < 400; ++x)
        for (int y = top; y < top + 20; ++y)
            white += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;

    EXPECT_GT (white, 50) << "no text where the first tip belongs";

    toggle.triggerClick();
    kf_test::pump_pending();
    EXPECT_FALSE (gui()->is_help_shown());
    EXPECT_FALSE (help.getToggleState());
    EXPECT_TRUE (synth->isEnabled());
    EXPECT_EQ (synth->getComponentEffect(), nullptr);
    EXPECT_TRUE (gui()->get_main_selector()->isEnabled());
    EXPECT_TRUE ((bool) state.get_setting ("skip_help_at_startup"));

    // Skipped at start-up: the tips still open, without the toggle.
    help.triggerClick();
    kf_test::pump_pending();
    EXPECT_TRUE (gui()->is_help_shown());
    EXPECT_FALSE (toggle.isVisible());
    help.triggerClick();
    kf_test::pump_pending();
    EXPECT_FALSE (gui()->is_help_shown());
}

// Every grid of cells a page of the window shows reports a click on a cell to its owner at the
// click, as a musician expects a cell to act: the user page's page and snapshot rows, the
// keyboard's grids and, on touch layouts, the settings page's layouts; every other grid with an
// item to pick. (A grid combo's pop-up reports its picks through the combo, whose own tests cover
// it.) The grids named are among those clicked.
void expect_every_grid_reports_a_click (juce::Component& window, juce::StringArray const& named)
{
    struct Recorder : kel_gui::SelectionComponent::Listener
    {
        void selection_clicked (juce::Component*, int index, juce::String const&, int) override { clicked.push_back (index); }
        void selection_released (juce::Component*, int, juce::String const&) override {}
        std::vector<int> clicked;
    };

    // The first item of the shown page that is not picked already (a click on a picked cell
    // may mean a drag or a menu of the whole pick).
    auto const unpicked = [] (kel_gui::SelectionComponent const& grid) {
        auto const& flags = grid.get_selected_flags();

        for (auto item = grid.get_first_index(); item < grid.get_items().size(); ++item)
            if (item != grid.get_selected_index() && ! (item < (int) flags.size() && flags[(size_t) item]))
                return item;

        return -1;
    };

    std::vector<kel_gui::SelectionComponent*> grids;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        if (auto* grid = dynamic_cast<kel_gui::SelectionComponent*> (&c))
            if (grid->listener != nullptr && dynamic_cast<kel_gui::MultiCombo*> (grid->listener) == nullptr && unpicked (*grid) >= 0)
                grids.push_back (grid);

        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (window);
    juce::StringArray clicked;

    for (auto* grid : grids)
    {
        auto const item = unpicked (*grid);
        SCOPED_TRACE (grid->getName() + " of " + (grid->getParentComponent() != nullptr ? grid->getParentComponent()->getName() : "-"));
        Recorder recorder;
        auto* const owner = std::exchange (grid->listener, &recorder);
        kf_test::click_cell (*grid, item);
        grid->listener = owner;
        EXPECT_EQ (recorder.clicked, std::vector<int> { item });
        clicked.add (grid->getName());
    }

    for (auto const& name : named)
        EXPECT_TRUE (clicked.contains (name)) << name << " is among the grids clicked: " << clicked.joinIntoString (", ");
}

TEST_F (WindowRouteTest, EveryGridOfTheWindowTellsItsOwnerOfAClickOnACell)
{
    if (kel_app::AppState::is_touch())
        GTEST_SKIP() << "the desktop's pages";

    expect_every_grid_reports_a_click (*gui(), { "Page", "Snapshot", "Channels", "Chord" });
}

TEST_F (WindowRouteTest, TabletEveryGridOfTheWindowTellsItsOwnerOfAClickOnACell)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process";

    expect_every_grid_reports_a_click (*gui(), { "Snapshot", "Layouts", "Channels" });
}

} // namespace
