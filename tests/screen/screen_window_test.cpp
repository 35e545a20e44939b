// The built standalone on a screen of its own, driven with real X events and judged from the X
// server's own pictures: pages reached through their selector buttons, grid drop-downs that
// open over the page and take a pick, the settings sub-panel inside the window, legible file
// chooser names, dialogs that leave the screen, and a window that keeps its editor's size.

#include "screen/ScreenFixture.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenTest : public kf_screen::Fixture
{
protected:
    // Only the component's own children.
    static std::vector<Item> children_of (Layout const& l, Item const& parent)
    {
        std::vector<Item> children;
        for (auto const& i : l.descendants (parent))
            if (i.depth == parent.depth + 1)
                children.push_back (i);
        return children;
    }

    static bool showing (Layout const& l, juce::String const& kind) { return l.of_kind (kind) != nullptr; }

    // Every showing component below item lies inside the area.
    static void expect_inside (Layout const& l, Item const& item, juce::Rectangle<int> area)
    {
        // Rows a page with a scroll bar of its own has scrolled out of view lie outside that page.
        // Whether an item scrolls is looked up once for each item (by its line), not once for each
        // of its descendants: a page holds hundreds of them.
        std::map<int, bool> scrolls_by_line;
        auto const has_scroll_bar = [&] (Item const& a) {
            auto const known = scrolls_by_line.find (a.index);

            if (known != scrolls_by_line.end())
                return known->second;

            auto const inner = l.descendants (a);
            return scrolls_by_line[a.index] = std::any_of (inner.begin(), inner.end(), [&] (Item const& i) {
                       return i.kind.contains ("ScrollBar") && i.depth == a.depth + 1;
                   });
        };
        auto const scrolled_out = [&] (Item const& child) {
            for (auto const& a : l.ancestors (child))
            {
                auto const scrolls = has_scroll_bar (a);

                if (scrolls && ! a.bounds.contains (child.bounds))
                    return true;
            }
            return false;
        };

        for (auto const& child : l.descendants (item))
        {
            if (scrolled_out (child))
                continue;

            SCOPED_TRACE ((child.kind + " \"" + child.name + "\"").toStdString());
            EXPECT_TRUE (area.contains (child.bounds)) << child.bounds.toString() << " outside " << area.toString();
        }
    }

    // The share of the area's pixels that two pictures agree on.
    static double same_share (juce::Image const& a, juce::Image const& b, juce::Rectangle<int> area)
    {
        auto same = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                same += a.getPixelAt (x, y) == b.getPixelAt (x, y);
        return area.isEmpty() ? 1.0 : same / (double) (area.getWidth() * area.getHeight());
    }

    // Where a pop-up or dialog closed, the screen shows again what it showed before it opened:
    // the window under it is drawn once the server has told it (each layout hands the
    // application what the server sent and draws what waits); a ghost stays. The share of
    // agreeing pixels once it is past 0.95, else the best one seen within the bound.
    double shows_again (juce::Image const& before, juce::Rectangle<int> area)
    {
        auto share = 0.0;
        auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) kf_screen::state_bound_ms;

        while (share <= 0.95 && juce::Time::getMillisecondCounter() < end && session.app_running())
        {
            session.layout();
            share = juce::jmax (share, same_share (before, session.capture(), area));
        }

        return share;
    }
};

//==============================================================================
// Every page, through the buttons a musician presses

struct Route
{
    juce::String button;       // pressed in order
    juce::String page_kind;    // then showing
    juce::String shot;
};

TEST_F (ScreenTest, SelectorButtonsOpenEveryPageAndSubPanel)
{
    Route const routes[] = {
        { "Synth 2", "Reruzov::SynthMain", "synth2" },
        { "Session", "Reruzov::Session", "session" },
        { "V-Macro", "VMacros", "vmacro" },
        { "Synth 1", "Reruzov::SynthMain", "synth1" },
        { "Macro", "Reruzov::Macros", "macro" },
        { "Mod", "Reruzov::Mods", "mod" },
        { "Synth", "Reruzov::Osc", "synth" },
        { "Full", "XYPanel", "full" },   // the window's own expand button
        { "Settings", "Reruzov_Setup", "settings_page" },
        { "Rand Morph", "RandControls", "rand_morph" },
        { "Faves", "Favourites", "faves" },
        { "Browse", "PresetBrowser", "browse" },
        { "XY Perf", "PerformControls", "xy_perf" },
    };

    for (auto const& route : routes)
    {
        SCOPED_TRACE (route.button.toStdString());
        if (route.button == "Full")
            press (route.button);
        else
            select (route.button);
        ASSERT_TRUE (wait ([&] (Layout const& l) { return showing (l, route.page_kind); })) << route.page_kind;

        auto const page = *last.of_kind (route.page_kind);
        EXPECT_TRUE (main_window().bounds.contains (page.bounds)) << page.bounds.toString();
        EXPECT_TRUE (juce::Rectangle<int> (session.screen_w(), session.screen_h()).contains (main_window().bounds));
        session.save ("page_" + route.shot);
    }
}

// The pages the settings page's "Perform" toggle adds to the selector; the performance and user
// layout pages have bars of their own, whose "Back" returns.
TEST_F (ScreenTest, PerformToggleAddsThePerformanceUserKeysAndDrumPages)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Perform", "ToggleButton") != nullptr; }));
    session.click (need_named (last, "Perform", "ToggleButton").centre());

    struct Page { juce::String button, kind, name, shot; bool has_back; };
    Page const pages[] = {
        { "Keys", "gui::Keyboard", "Keyboard", "keys", false },
        { "Drumpad", "gui::Keyboard", "Drumpad", "drumpad", false },
        { "Perform", "Reruzov_PerformanceView", {}, "perform", true },
        { "User", "CustomLayout", {}, "user", true },
    };

    for (auto const& page : pages)
    {
        SCOPED_TRACE (page.button.toStdString());
        select (page.button);
        ASSERT_TRUE (wait ([&] (Layout const& l) {
            return l.find ([&] (Item const& i) { return i.kind.contains (page.kind) && (page.name.isEmpty() || i.name == page.name); })
                   != nullptr;
        }));
        EXPECT_TRUE (main_window().bounds.contains (last.of_kind (page.kind)->bounds));
        session.save ("page_" + page.shot);

        if (page.has_back)
        {
            press ("Back");
            EXPECT_TRUE (wait ([&] (Layout const& l) { return l.of_kind (page.kind) == nullptr
                                                              && l.with_text_within ("Synth 1", "Button", "Selector") != nullptr; }));
        }
    }
}

// The User page as a musician meets it: an empty page offers its bar's Back, Edit, Pages and
// Snapshots (drawn "Snaps"); Edit shows the grid's editor and holds the bar's other buttons until the grid is left;
// a parameter picked there becomes a control of the page; Pages and Snapshots show their rows.
TEST_F (ScreenTest, UserPageEditsItsGridAndShowsItsRows)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Perform", "ToggleButton") != nullptr; }));
    session.click (need_named (last, "Perform", "ToggleButton").centre());
    select ("User");
    auto const bar_button = [&] (Layout const& l, juce::String const& text) {
        return l.with_text_within (text, "Button", "Selector");
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return showing (l, "CustomLayout") && bar_button (l, "Snapshots") != nullptr; }));

    for (auto const* text : { "Back", "Edit", "Pages", "Snapshots" })
    {
        SCOPED_TRACE (text);
        auto const* button = bar_button (last, text);
        ASSERT_NE (button, nullptr);
        EXPECT_FALSE (button->has_flag ("off"));
    }

    select ("Edit");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Param 0", "gui::MultiCombo") != nullptr
                                                     && l.with_name ("NumCols", "gui::MultiCombo") != nullptr; }));
    for (auto const* text : { "Back", "Pages", "Snapshots" })
        EXPECT_TRUE (bar_button (last, text)->has_flag ("off")) << text << " while the grid is edited";
    expect_inside (last, *last.of_kind ("CustomLayout"), last.of_kind ("CustomLayout")->bounds);

    // The first cell takes the first parameter its list offers.
    session.click (need_named (last, "Param 0", "gui::MultiCombo").centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Param 0", "SelectionComponent") != nullptr; }));
    auto const cells = last.descendants (*last.with_name ("Param 0", "SelectionComponent"));
    auto const cell = std::find_if (cells.begin(), cells.end(), [] (Item const& i) {
        return i.kind.contains ("Label") && i.text.trim().isNotEmpty() && i.text != "None";
    });
    ASSERT_NE (cell, cells.end());
    auto const picked = cell->text;
    session.save ("user_param_grid");
    session.click (cell->centre());
    ASSERT_TRUE (wait ([&] (Layout const& l) { auto const* c = l.with_name ("Param 0", "gui::MultiCombo");
                                               return c != nullptr && c->text == picked; }));
    session.save ("user_edit");

    select ("Edit");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Param 0", "gui::MultiCombo") == nullptr; }));
    auto const page = *last.of_kind ("CustomLayout");
    auto const controls = last.find_all ([&] (Item const& i) { return (i.kind.contains ("Slider") || i.kind.contains ("Combo"))
                                                                      && page.bounds.contains (i.bounds); });
    EXPECT_FALSE (controls.empty()) << "\"" << picked << "\" is a control of the page";

    select ("Pages");
    select ("Snapshots");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Page 1", "Label") != nullptr
                                                     && l.with_text ("[Snapshot 1]", "Label") != nullptr; }));
    EXPECT_FALSE (bar_button (last, "Back")->has_flag ("off"));
    session.save ("user_rows");
}

// On the Keys page a key held with the mouse looks held, not merely hovered, and goes back to
// the hovered look when it is let go.
TEST_F (ScreenTest, AHeldKeyLooksHeldNotHovered)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Perform", "ToggleButton") != nullptr; }));
    session.click (need_named (last, "Perform", "ToggleButton").centre());
    select ("Keys");
    auto const piano_of = [] (Layout const& l) {
        return l.find ([] (Item const& i) { return i.kind.contains ("MidiKeyboardComponent") || i.kind.contains ("Piano_View"); });
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return piano_of (l) != nullptr; }));
    auto const piano = piano_of (last)->bounds;
    // Low on the keyboard, a third of the way along: a white key, below the black ones.
    auto const at = juce::Point<int> (piano.getX() + piano.getWidth() / 3, piano.getBottom() - piano.getHeight() / 8);
    auto const colour = [&] { return session.stable_capture().getPixelAt (at.x, at.y); };
    // The key's colour once it differs from before: the keyboard draws a note held or let go at
    // its next timer tick, which a loaded machine delays past two equal pictures. Before, when
    // the key keeps it for five seconds.
    auto const colour_after = [&] (juce::Colour before)
    {
        auto const end = juce::Time::getMillisecondCounter() + 5000;
        auto now = colour();

        while (now == before && juce::Time::getMillisecondCounter() < end)
            now = colour();

        return now;
    };

    auto const plain = colour();
    session.move_to (at);
    auto const hovered = colour_after (plain);
    session.mouse_button (true);
    auto const held = colour_after (hovered);
    session.save ("key_held");
    session.mouse_button (false);
    auto const let_go = colour_after (held);

    EXPECT_NE (hovered, plain) << "hovering shows";
    EXPECT_NE (held, hovered) << "a held key looks like a hovered one";
    EXPECT_NE (held, plain);
    EXPECT_EQ (let_go, hovered);
}

//==============================================================================
// Drop-down grids

struct Grid_Case
{
    juce::StringArray route;   // buttons pressed first
    juce::String combo;        // the combo's name (the first one showing)
    juce::String shot;
};

TEST_F (ScreenTest, GridDropDownsOpenOverThePageAndTakeAPick)
{
    Grid_Case const cases[] = {
        { { "Mod" }, "Source 1", "mod_source_open" },
        { { "Mod" }, "Source 2", "mod_source2_open" },
        { { "Mod" }, "Dest", "mod_dest_open" },
        { { "Synth" }, "Delay Sync", "lfo_delay_sync_open" },
        { {}, "Genre", "genre_open" },
        { {}, "Category", "category_open" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.combo.toStdString());

        for (auto const& button : c.route)
            select (button);

        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (c.combo, "gui::MultiCombo") != nullptr; }));
        auto const combo = need_named (last, c.combo, "gui::MultiCombo");
        auto const before = session.capture();
        session.click (combo.centre());

        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (c.combo, "SelectionComponent") != nullptr; }));
        auto const grid = need_named (last, c.combo, "SelectionComponent");
        auto const open = session.save (c.shot);

        // The grid is drawn where the layout puts it: most of its area changed on screen.
        auto changed = 0;
        for (int y = grid.bounds.getY(); y < grid.bounds.getBottom(); ++y)
            for (int x = grid.bounds.getX(); x < grid.bounds.getRight(); ++x)
                changed += open.getPixelAt (x, y) != before.getPixelAt (x, y);
        EXPECT_GT (changed, grid.bounds.getWidth() * grid.bounds.getHeight() / 3) << grid.bounds.toString();
        EXPECT_GT (grid.bounds.getHeight(), 20);

        // Another cell is picked with the next click, and the combo shows it.
        auto const cells = last.descendants (grid);
        auto const cell = std::find_if (cells.begin(), cells.end(), [&] (Item const& i) {
            return i.kind.contains ("Label") && i.text.trim().isNotEmpty() && i.text != combo.text;
        });
        ASSERT_NE (cell, cells.end());
        auto const pick = cell->text;
        session.click (cell->centre());
        EXPECT_TRUE (wait ([&] (Layout const& l) {
            auto const* shown = l.find ([&] (Item const& i) { return i.name == c.combo && i.kind.contains ("gui::MultiCombo")
                                                                     && i.bounds == combo.bounds; });
            return shown != nullptr && shown->text == pick && l.with_name (c.combo, "SelectionComponent") == nullptr;
        })) << "the combo shows \"" << pick << "\" and the grid is closed";
    }
}

TEST_F (ScreenTest, PlainListOpensAsAMenuAndTakesAPick)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("DblClk", "gui::MultiCombo") != nullptr; }));
    auto const combo = need_named (last, "DblClk", "gui::MultiCombo");

    // The menu is a window of its own on the desktop; its rows are drawn without texts the
    // layout could name, so the last row is picked, or the first when the last was shown.
    auto const pick_row = [&] (bool last_row)
    {
        session.click (combo.centre());
        EXPECT_TRUE (wait ([] (Layout const& l) { return l.window_count() >= 2; }));
        auto const shown = juce::Time::getMillisecondCounter();
        auto const menu = last.windows().back();
        auto const rows = last.find_all ([&] (Item const& i) { return i.window == menu.window
                                                                      && i.kind.contains ("ItemComponent"); });
        EXPECT_GE (rows.size(), 2u);
        if (! rows.empty())
        {
            // A menu takes a row the pointer has moved over, as a hand does.
            auto const row = (last_row ? rows.back() : rows.front()).centre();
            session.move_to (row.translated (-10, 0));
            wait_out_menu_opening (shown);
            session.move_to (row);
            session.click (row);
        }
        EXPECT_TRUE (wait ([] (Layout const& l) { return l.window_count() == 1; }));
        return last.with_name ("DblClk", "gui::MultiCombo")->text;
    };

    auto shown = pick_row (true);
    if (shown == combo.text)
        shown = pick_row (false);

    EXPECT_NE (shown, combo.text);
    EXPECT_TRUE (shown.isNotEmpty());
}

//==============================================================================
// The settings sub-panel

TEST_F (ScreenTest, SettingsSubPanelLiesInsideTheWindowWithReadableToggles)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return showing (l, "Reruzov_Setup"); }));
    session.save ("settings");

    auto const page = *last.of_kind ("Reruzov_Setup");
    auto const window = main_window().bounds;
    EXPECT_TRUE (juce::Rectangle<int> (session.screen_w(), session.screen_h()).contains (window));
    expect_inside (last, page, window);

    for (auto const* name : { "MIDI In", "MIDI Thru", "MIDI Sets Dirty", "Perform", "Show Vals", "Auto Upload" })
    {
        SCOPED_TRACE (name);
        auto const toggle = need_named (last, name, "ToggleButton");
        EXPECT_GE (toggle.bounds.getHeight(), 20);
        // Room for the box and a caption of a dozen characters.
        EXPECT_GE (toggle.bounds.getWidth(), 100);
    }
}

// Every sub-panel and page of the opened window fits it, the settings rows end at its bottom
// edge with no empty band under them, and full screen on and off returns the window it left.
TEST_F (ScreenTest, EverySubPanelAndPageFitsAndFullScreenReturnsTheWindowItLeft)
{
    press ("Full");
    auto const fits = [&] (juce::String const& what) {
        SCOPED_TRACE (what.toStdString());
        last = session.settled();
        auto const window = main_window().bounds;
        EXPECT_TRUE (juce::Rectangle<int> (session.screen_w(), session.screen_h()).contains (window)) << window.toString();
        expect_inside (last, main_window(), window);
        return window;
    };

    for (auto const* sub : { "XY Perf", "Rand Morph", "Faves", "Browse", "Settings" })
    {
        select (sub);
        fits (sub);
    }

    for (auto const* page : { "Synth 2", "Session", "V-Macro", "Synth 1", "Macro", "Mod", "Synth" })
    {
        select (page);
        fits (page);
    }

    auto const window = fits ("Settings");
    ASSERT_NE (last.of_kind ("Reruzov_Setup"), nullptr);
    EXPECT_LE (window.getBottom() - lowest_in (last, *last.of_kind ("Reruzov_Setup")), 12) << "an empty band under the settings rows";
    session.save ("settings_fitted");

    press ("Logo");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty()
                                                      && l.windows().front().bounds.getWidth() == session.screen_w(); }));
    last = session.settled();
    auto const full = main_window().bounds;
    ASSERT_NE (last.of_kind ("Reruzov_Setup"), nullptr);
    EXPECT_LE (full.getBottom() - lowest_in (last, *last.of_kind ("Reruzov_Setup")), 16) << "a band at the screen's bottom";
    session.save ("settings_full_screen");

    press ("Logo");
    EXPECT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds == window; }))
        << main_window().bounds.toString() << " after full screen, " << window.toString() << " before";
}

//==============================================================================
// What the synth page's controls show

// A/B holds every control of its section: each caption is drawn dimmed while it is on, the
// Index caption included (its waveform keeps it dimmed before and after), and the others light
// again when it is off.
TEST_F (ScreenTest, AbDimsEveryCaptionOfItsSectionAndGivesBackTheirLook)
{
    last = session.settled();
    auto const brightest = [] (juce::Image const& image, juce::Rectangle<int> area) {
        auto best = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
        return best;
    };
    auto const osc1 = need_named (last, "Section:Osc 1", "MyLabel").bounds;
    auto const captions = last.find_all ([&] (Item const& i) {
        return i.kind.contains ("MyLabel") && i.bounds.getY() > osc1.getY() && i.bounds.getY() < osc1.getBottom() + 20
               && i.bounds.getX() < osc1.getRight() && juce::StringArray { "Wave", "Index", "Interpol", "Pitch Bend" }.contains (i.text);
    });
    ASSERT_EQ (captions.size(), 4u);
    auto const ab = *last.find ([&] (Item const& i) { return i.text == "A/B" && osc1.contains (i.centre()); });
    auto const expect_look = [&] (juce::String const& when, bool ab_on) {
        auto const image = session.stable_capture();
        for (auto const& c : captions)
        {
            auto const dimmed = ab_on || c.text == "Index";
            EXPECT_EQ (brightest (image, c.bounds) < 200, dimmed) << c.text << " " << when;
        }
        return image;
    };

    expect_look ("before A/B", false);
    session.click (ab.centre());
    expect_look ("with A/B on", true);
    session.save ("ab_on");
    session.click (ab.centre());
    expect_look ("after A/B", false);
}

// The synth view's sections sit under its macro bar even when the window changed its size
// while another view of the page showed (the page had laid them out without the bar).
TEST_F (ScreenTest, SectionsStayUnderTheMacroBarAfterTheWindowResizedInAnotherView)
{
    auto const title_offset = [&] {
        last = session.settled();
        auto const* title = last.with_name ("Section:Osc 1", "MyLabel");
        return title != nullptr ? title->bounds.getY() - main_window().bounds.getY() : -1;
    };
    auto const at_start = title_offset();
    ASSERT_GT (at_start, 0);

    select ("Mod");
    press ("Full");
    select ("Synth");
    EXPECT_EQ (title_offset(), at_start) << "Osc 1 after the window grew in the Mod view";
    auto const bar = last.find ([] (Item const& i) { return i.kind.contains ("MacroBar"); });
    ASSERT_NE (bar, nullptr);
    EXPECT_LE (bar->bounds.getBottom(), last.with_name ("Section:Osc 1", "MyLabel")->bounds.getY());

    select ("Macro");
    press ("Full");
    select ("Synth");
    EXPECT_EQ (title_offset(), at_start) << "Osc 1 after the window shrank in the Macro view";
    session.save ("synth_after_resize_elsewhere");
}

// With "Show val" on, a mod slot's depth shows its value beside the knob while it is dragged
// and not after; with it off (the first start) no value shows, as for every other knob.
TEST_F (ScreenTest, ModDepthShowsItsValueWhileDraggedWithShowVal)
{
    auto const drag_depth = [&] (juce::String const& shot) {
        select ("Mod");
        last = session.settled();
        auto const depth = need_named (last, "Depth", "MySlider");
        session.move_to (depth.centre());
        session.mouse_button (true);
        for (int k = 1; k <= 6; ++k)
            session.move_to (depth.centre().translated (0, -6 * k));
        last = session.settled();
        auto const* popup = last.find ([&] (Item const& i) { return i.kind.contains ("PopupDisplay")
                                                                    && i.bounds.getCentre().getDistanceFrom (depth.centre()) < 150; });
        auto const shown = popup != nullptr;
        if (shown)
            session.save (shot);
        session.mouse_button (false);
        EXPECT_TRUE (wait ([] (Layout const& l) { return l.find ([] (Item const& i) { return i.kind.contains ("PopupDisplay"); }) == nullptr; }));
        return shown;
    };

    EXPECT_FALSE (drag_depth ("mod_depth_plain"));
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Show Val", "ToggleButton") != nullptr; }));
    session.click (need_named (last, "Show Val", "ToggleButton").centre());
    EXPECT_TRUE (drag_depth ("mod_depth_value"));
}

// Audition: a patch file picked in the panel's file browser plays, and ">>" puts it into the slot
// picked in the panel's grid at once; the grid names it there, its file holds it and the bar
// shows the slot loaded.
TEST_F (ScreenTest, AuditionTransfersThePickedFileIntoThePickedSlot)
{
    press ("Full");
    select ("Settings");
    press ("Audition");
    ASSERT_TRUE (wait ([] (Layout const& l) { return showing (l, "kel_gui::Audition"); }));

    // Down the tree from the documents folder to the slot files, by double-clicks on folders. A
    // folder's rows are listed by a thread of their own and move as they come: each row is
    // clicked once the tree has read its folder (the probe's "loading" has gone).
    auto const row = [] (Layout const& l, juce::String const& name) {
        return l.find ([&] (Item const& i) { return i.kind.contains ("TreeView::ItemComponent") && i.text.endsWith (name); });
    };
    auto const listed = [] (Layout const& l) {
        return l.find ([] (Item const& i) { return i.kind.contains ("FileTreeComponent") && ! i.has_flag ("loading"); }) != nullptr;
    };
    juce::StringArray const path { "Tarnwick", "Knobforge-Reruzov", "patches", "Patch_4.xml" };
    for (int step = 0; step + 1 < path.size(); ++step)
    {
        SCOPED_TRACE (path[step].toStdString());
        ASSERT_TRUE (wait ([&] (Layout const& l) { return listed (l) && row (l, path[step]) != nullptr; }));
        auto const at = row (last, path[step])->centre();
        session.click (at);
        session.click (at);
        ASSERT_TRUE (wait ([&] (Layout const& l) { return row (l, path[step + 1]) != nullptr; })) << "the list goes into " << path[step];
    }
    ASSERT_TRUE (wait ([&] (Layout const& l) { return listed (l) && row (l, "Patch_4.xml") != nullptr; }));
    session.click (row (last, "Patch_4.xml")->centre());

    auto const grid_cell = [] (Layout const& l, juce::String const& text) {
        return l.find ([&] (Item const& i) { return i.text == text && i.kind.contains ("Label")
                                                    && l.find ([&] (Item const& a) { return a.kind.contains ("kel_gui::Audition")
                                                                                            && a.bounds.contains (i.bounds); }) != nullptr; });
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return grid_cell (l, "2: Init P2") != nullptr; }));
    session.click (grid_cell (last, "2: Init P2")->centre());
    press (">>");
    EXPECT_TRUE (wait ([&] (Layout const& l) { return grid_cell (l, "2: Init P5") != nullptr; }))
        << "slot 2 holds the auditioned patch";
    // The slot files count from 0.
    auto const folder = session.home().getChildFile ("Documents/Tarnwick/Knobforge-Reruzov/patches");
    EXPECT_TRUE (wait ([&] (Layout const&) {
        return folder.getChildFile ("Patch_1.xml").loadFileAsString().contains ("Init P5"); })) << "and its file says so";
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_text ("2: Init P5", "MultiCombo") != nullptr; })) << "the bar loaded it";
    session.save ("audition_transferred");
}

//==============================================================================
// Dialogs: the file chooser

TEST_F (ScreenTest, FileChooserShowsLegibleNamesAndLeavesWhenCancelled)
{
    // Files to list in the folder the chooser opens on.
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Load Bank", "Button") != nullptr; }));
    session.settled();
    auto const under = session.stable_capture();
    press ("Load Bank");

    ASSERT_TRUE (wait ([] (Layout const& l) {
        return l.with_name ("Load Bank", "FileChooserDialogBox") != nullptr && l.of_kind ("FileListComponent::ItemComponent") != nullptr;
    }));
    auto const dialog = need_named (last, "Load Bank", "FileChooserDialogBox");
    auto const shot = session.save ("file_chooser");

    // Each listed row shows its name: right of the icon, pixels far from the list's ground.
    auto const rows = last.find_all ([] (Item const& i) { return i.kind.contains ("FileListComponent::ItemComponent"); });
    ASSERT_FALSE (rows.empty());
    auto const first = rows.front().bounds;
    auto const ground = kf_screen::dominant_colour (shot, first);
    auto const text_area = first.withTrimmedLeft (first.getHeight() + 8).withWidth (200);
    EXPECT_GT (kf_screen::pixels_differing (shot, text_area, ground, 200), 40)
        << "names are not drawn against the list's ground " << ground.toString();

    press ("Cancel");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("FileChooserDialogBox") == nullptr; }));

    // And the screen shows the page again where the dialog was.
    EXPECT_GT (shows_again (under, dialog.bounds), 0.9) << dialog.bounds.toString();
}

//==============================================================================
// What closes leaves nothing behind

TEST_F (ScreenTest, AClosedMenuLeavesNoGhost)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("DblClk", "gui::MultiCombo") != nullptr; }));
    auto const combo = need_named (last, "DblClk", "gui::MultiCombo");
    session.move_to (combo.centre());
    session.settled();
    auto const before = session.stable_capture();

    session.click (combo.centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.window_count() >= 2; }));
    auto const menu = last.windows().back().bounds;
    session.key ("Escape");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.window_count() == 1; }));

    auto const share = shows_again (before, menu);
    EXPECT_GT (share, 0.95) << menu.toString();

    if (share <= 0.95)
    {
        kf_test::save_png (before, "screen_menu_ghost_before.png");
        session.save ("menu_ghost_after");
    }
}

// The value-bank strip that "Banks" shows on the performance page stays there: back on the synth
// page the XY Perf sub-panel's first fader is not covered.
// A menu closed by a pick leaves no picture of itself either (the window under it is drawn again).
TEST_F (ScreenTest, AMenuClosedByAPickLeavesNoGhost)
{
    auto const knob = need_named (session.layout(), "Cutoff", "MySlider");
    session.move_to (knob.centre());
    session.settled();
    auto const before = session.stable_capture();

    session.click (knob.centre(), 3);
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.window_count() >= 2; }));
    auto const menu = last.windows().back().bounds;
    pick ({ "Map to XY", "Map to XY 1-X: <Empty>" });
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.window_count() == 1; }));

    auto const share = shows_again (before, menu);
    EXPECT_GT (share, 0.95) << menu.toString();

    if (share <= 0.95)
        session.save ("menu_pick_ghost_after");
}

TEST_F (ScreenTest, ValueBankStripStaysOnThePerformancePage)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Perform", "ToggleButton") != nullptr; }));
    session.click (need_named (last, "Perform", "ToggleButton").centre());

    // Banks shows the strip on the page; Range shows range sliders there. Neither follows the
    // bank into the sub-panel.
    for (auto const* toggle : { "Banks", "Range" })
    {
        SCOPED_TRACE (toggle);
        select ("Perform");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Banks", "Button") != nullptr; }));
        select (toggle);
        if (juce::String (toggle) == "Banks")
            ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Preset 1", "gui::MultiCombo") != nullptr; }));
        press ("Back");
        select ("XY Perf");
        ASSERT_TRUE (wait ([] (Layout const& l) { return showing (l, "PerformControls") && showing (l, "XYPanel"); }));
        session.save ("xy_perf_after_" + juce::String (toggle).toLowerCase());

        auto const bank = *last.of_kind ("PerformControls");
        for (auto const* strip : { "Preset 1", "Init", "Store", "StoreTo", "Range" })
            EXPECT_EQ (last.find ([&] (Item const& i) { return i.name == strip && bank.bounds.contains (i.bounds)
                                                               && last.ancestors (i).front().kind.contains ("PerformControls"); }),
                       nullptr) << strip;
    }
}

//==============================================================================
// XY pads

// A pad assigned through its right-click menu: with one axis it says what is missing; with both,
// a drag moves the page's controls and draws the puck under the pointer.
TEST_F (ScreenTest, XyPadAssignedThroughItsMenuMovesItsControls)
{
    press ("Full");
    ASSERT_TRUE (wait ([] (Layout const& l) { return showing (l, "XYPad"); }));
    auto const pad = *last.of_kind ("XYPad");
    auto const inner = pad.bounds.reduced (12);
    // Beyond the corners: a drag that leaves the pad holds it at its edges.
    auto const low = pad.bounds.getBottomLeft() + juce::Point<int> (-20, 20);
    auto const high = pad.bounds.getTopRight() + juce::Point<int> (20, -20);

    session.click (pad.centre(), 3);
    pick ({ "Assign X", "Synth 1", "Filter", "Cutoff" });
    auto const cutoff = slider_value ("Cutoff");
    auto const one_axis = session.stable_capture();
    EXPECT_GT (kf_screen::pixels_differing (one_axis, inner, kf_screen::dominant_colour (one_axis, inner)), 200)
        << "the pad says which axis is missing";
    session.drag (pad.centre(), high);
    EXPECT_EQ (slider_value ("Cutoff"), cutoff) << "a pad with one axis plays nothing";

    session.click (pad.centre(), 3);
    pick ({ "Assign Y", "Synth 1", "Filter", "Res" });
    session.drag (pad.centre(), high);
    EXPECT_TRUE (wait ([] (Layout const& l) { auto const* c = l.with_name ("Cutoff", "MySlider");
                                              return c != nullptr && c->text.getDoubleValue() == 127; }));
    EXPECT_EQ (slider_value ("Res"), 127.0);

    session.drag (pad.centre(), low);
    EXPECT_TRUE (wait ([] (Layout const& l) { auto const* c = l.with_name ("Cutoff", "MySlider");
                                              return c != nullptr && c->text.getDoubleValue() == 0; }));
    EXPECT_EQ (slider_value ("Res"), 0.0);

    session.drag (pad.centre() + juce::Point<int> (30, 30), pad.centre());
    auto const shot = session.stable_capture();
    kf_test::save_png (shot, "xy_drag.png");
    auto const around = juce::Rectangle<int> (pad.centre().x - 12, pad.centre().y - 12, 24, 24);
    EXPECT_GT (kf_test::pixels_near (shot, around, juce::Colours::white, 40), 20) << "the puck under the pointer";
}

//==============================================================================
// The help's tips that need real keys and a real pointer (the others are tried in-process;
// the zoom bar, the logo and the Help button have tests of their own above and below)

// What a section's controls show: dials by value, lists by text, buttons by text and state.
struct Section_State
{
    std::map<juce::String, juce::String> dials, lists;

    static Section_State of (Layout const& l, juce::String const& title)
    {
        Section_State state;
        auto const* label = l.with_name ("Section:" + title, "MyLabel");

        if (label == nullptr)
            return state;

        for (auto const& i : l.descendants (l.ancestors (*label).front()))
        {
            if (i.kind.contains ("MultiCombo") && ! l.ancestors (i).front().kind.contains ("MySlider"))
                state.lists[i.name] = i.text;
            else if (i.kind.contains ("MyTextButton") && i.name != "A/B" && i.name != "Opt")
                state.lists[i.name] = i.text + (i.has_flag ("on") ? " on" : "");
            else if (i.kind.contains ("MySlider"))
                state.dials[i.name] = i.text;
        }

        return state;
    }
};

TEST_F (ScreenTest, HelpTipsOnKeysAndPointerHold)
{
    // "Hover over a control and use the up/down arrows ... Hold SHIFT to move in larger increments."
    auto const res = need_named (session.layout(), "Res", "MySlider");
    auto const at_start = slider_value ("Res");
    session.move_to (res.centre());
    // The window takes the keys once its start-up has run: Up is pressed until the dial first
    // moves, and the steps count from there.
    ASSERT_TRUE (wait ([&] (Layout const&) { session.key ("Up"); return slider_value ("Res") != at_start; }));
    auto const start = slider_value ("Res") - 1;
    session.key ("Up");
    session.key ("Up", { "Shift_L" });
    EXPECT_EQ (slider_value ("Res"), start + 12);
    session.key ("Down");
    EXPECT_EQ (slider_value ("Res"), start + 11);

    // "Holding CTRL whilst adjusting a control allows for finer movements."
    auto const before_plain = slider_value ("Res");
    session.drag (res.centre(), res.centre() - juce::Point<int> (0, 40));
    auto const plain = slider_value ("Res") - before_plain;
    session.hold ({ "Control_L" }, true);
    session.drag (res.centre(), res.centre() + juce::Point<int> (0, 40));
    session.hold ({ "Control_L" }, false);
    auto const fine = before_plain + plain - slider_value ("Res");
    EXPECT_GT (plain, 10.0);
    EXPECT_GT (fine, 0.0);
    EXPECT_LE (fine * 3, plain) << "the same drag moves a third or less";

    // "Right click a control ... for MIDI learn": the learn says it waits, or what it lacks.
    session.click (need_named (session.layout(), "Cutoff", "MySlider").centre(), 3);
    pick ({ "MIDI Learn" });
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("LearnSign") != nullptr; }));
    EXPECT_TRUE (main_window().bounds.contains (last.with_name ("LearnSign")->bounds)) << "the sign reads whole";
    session.stable_capture();
    session.save ("help_midi_learn");
    session.click (need_named (last, "Section:Env 3", "MyLabel").centre());   // a plain title click does nothing else
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.with_name ("LearnSign") == nullptr; })) << "a click takes it away";

    // "SHIFT clicking a section header will randomise dials."
    auto const title = need_named (session.layout(), "Section:LFO 1", "MyLabel");
    auto const before = Section_State::of (session.layout(), "LFO 1");
    ASSERT_FALSE (before.lists.empty());
    session.hold ({ "Shift_L" }, true);
    session.click (title.centre());
    session.hold ({ "Shift_L" }, false);
    ASSERT_TRUE (wait ([&] (Layout const& l) { return Section_State::of (l, "LFO 1").dials != before.dials; }));
    EXPECT_EQ (Section_State::of (last, "LFO 1").lists, before.lists) << "lists and buttons stay";

    // "CTRL clicking a section header will randomise all controls": the lists too. The draws
    // come from the session's seed (KF_RANDOM_SEED): the one click moves the same values on
    // every run, the dials with the lists.
    auto const dials_only = Section_State::of (last, "LFO 1");
    session.hold ({ "Control_L" }, true);
    session.click (title.centre());
    session.hold ({ "Control_L" }, false);
    EXPECT_TRUE (wait ([&] (Layout const& l) { return Section_State::of (l, "LFO 1").lists != dials_only.lists; }))
        << "the lists take new values";
    session.save ("help_rand_all");
}

//==============================================================================
// The patch bar's transfers without a device, and Store

// No MIDI port in this session: Fetch says what is missing and where to choose a port, and the
// message leaves when its button is pressed.
TEST_F (ScreenTest, FetchWithoutADeviceSaysWhatIsMissing)
{
    press ("Fetch");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; }));
    auto const box = *last.modal();
    EXPECT_TRUE (box.name.contains ("Fetch")) << box.name;
    EXPECT_TRUE (juce::Rectangle<int> (session.screen_w(), session.screen_h()).contains (box.bounds));
    session.stable_capture();
    kf_test::save_png (session.capture(), "no_device_fetch.png");

    auto const buttons = last.descendants (box);
    auto const ok = std::find_if (buttons.begin(), buttons.end(), [] (Item const& i) { return i.kind.contains ("Button"); });
    ASSERT_NE (ok, buttons.end());
    session.click (ok->centre());
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; }));
}

// An edit marks its section and the bar; Store takes both marks away.
// The organiser's right-click menu, opened on two picked cells, every item legible; its
// "Init selected" gives both slots the initial patch.
TEST_F (ScreenTest, OrganiserMenuInitialisesThePickedCells)
{
    press ("Full");
    select ("Browse");
    press ("Organise");
    // A cell of the organiser's grid (the results list below shows the same names).
    auto const cell_of = [] (Layout const& l, int slot) -> Item const* {
        auto const* grid = l.with_name ("Org", "SelectionComponent");
        if (grid == nullptr)
            return nullptr;
        for (auto const& i : l.descendants (*grid))
            if (i.kind.contains ("Label") && i.text.startsWith (juce::String (slot) + ": "))
                return l.find ([&i] (Item const& j) { return j.bounds == i.bounds && j.text == i.text; });
        return nullptr;
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return cell_of (l, 4) != nullptr && cell_of (l, 6) != nullptr; }));
    auto const fourth = *cell_of (last, 4);
    auto const sixth = *cell_of (last, 6);
    auto const old_name = sixth.text.fromFirstOccurrenceOf (": ", false, false);

    // Each click loads its slot: the next waits for the window to come to rest.
    session.click (fourth.centre());
    session.settled();
    session.hold ({ "Control_L" }, true);
    session.click (sixth.centre());
    session.hold ({ "Control_L" }, false);
    session.settled();
    session.click (fourth.centre(), 3);

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Init selected (2)", "PopupMenu") != nullptr; }));
    last = session.settled();
    for (auto const* caption : { "Init selected (2)", "Init all" })
        EXPECT_NE (last.with_text (caption, "PopupMenu"), nullptr) << caption;
    session.move_to (last.with_text ("Init all", "PopupMenu")->centre());
    session.stable_capture();
    kf_test::save_png (session.capture(), "organiser_menu.png");

    pick ({ "Init selected (2)" });
    ASSERT_TRUE (wait ([&] (Layout const& l) {
        auto const* a = cell_of (l, 4);
        auto const* b = cell_of (l, 6);
        return a != nullptr && b != nullptr && b->text.fromFirstOccurrenceOf (": ", false, false) != old_name
               && a->text.fromFirstOccurrenceOf (": ", false, false) == b->text.fromFirstOccurrenceOf (": ", false, false);
    })) << "both cells show the initial patch's name";
}

TEST_F (ScreenTest, StoreTakesTheMarksAway)
{
    turn_resonance_up();
    press ("Store");
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* t = l.with_name ("Section:Filter", "MyLabel");
                                              return t != nullptr && t->text == "Filter"; }));
    EXPECT_EQ (last.find ([] (Item const& i) { return i.kind.contains ("MyLabel") && i.text.startsWith ("*"); }), nullptr)
        << "no section keeps a mark";
    session.move_to (need (last, "Init", "Button").centre() + juce::Point<int> (0, 200));
    session.stable_capture();
    kf_test::save_png (session.capture(), "after_store.png");
}

//==============================================================================
// The window's size

TEST_F (ScreenTest, WindowKeepsItsEditorsSizeWhenResizedFromOutside)
{
    last = session.settled();
    auto const original = main_window().bounds;
    ASSERT_FALSE (original.isEmpty());

    struct Resize { int dw, dh; juce::String shot; };

    for (auto const& r : { Resize { 300, 200, "resized_larger" }, Resize { -400, -300, "resized_smaller" } })
    {
        SCOPED_TRACE (r.shot.toStdString());
        session.resize_top_level (original, original.getWidth() + r.dw, original.getHeight() + r.dh);

        // The X window is put back to the editor's size: no black band, nothing cropped.
        ASSERT_TRUE (wait ([&] (Layout const& l) {
            auto const& w = l.windows();
            return ! w.empty() && w.front().bounds == original
                   && session.top_level_at (original.getCentre()).getWidth() == original.getWidth()
                   && session.top_level_at (original.getCentre()).getHeight() == original.getHeight();
        }));
        auto const gui = *last.of_kind ("Reruzov::MainGUI");
        EXPECT_EQ (gui.bounds, original);
        session.save (r.shot);
    }
}

TEST_F (ScreenTest, FullScreenOnAndOff)
{
    last = session.settled();
    auto const original = main_window().bounds;
    press ("Logo");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty()
                                                      && l.windows().front().bounds.getWidth() == session.screen_w(); }));
    auto const gui = *last.of_kind ("Reruzov::MainGUI");
    // The start-up display area: the screen, less the bar a desktop may keep at the bottom.
    EXPECT_EQ (last.windows().front().bounds.getPosition(), juce::Point<int>());
    EXPECT_GE (last.windows().front().bounds.getHeight(), session.screen_h() - 40);
    EXPECT_EQ (gui.bounds.getWidth(), session.screen_w());
    // The sub-panel's button row keeps the bottom edge.
    EXPECT_GE (gui.bounds.getHeight(), session.screen_h() - 40);
    session.save ("full_screen");

    press ("Logo");
    EXPECT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds == original; }));
}

// A smaller zoom shrinks the window with its content: the screen around it shows no part of the
// larger picture, and the window's far corner still shows the page.
TEST_F (ScreenTest, ZoomShrinksTheWindowWithItsContent)
{
    last = session.settled();
    auto const original = main_window().bounds;
    auto const slider = need_named (last, "Zoom", "MySlider");
    session.drag (slider.centre(), slider.centre().translated (-slider.bounds.getWidth() / 3, 0));

    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty()
                                                      && l.windows().front().bounds.getWidth() < original.getWidth() - 50; }));
    auto const zoomed = main_window().bounds;
    auto const image = session.save ("zoomed");
    EXPECT_EQ (session.top_level_at (zoomed.getCentre()), zoomed) << "the layout's bounds are the X window's";

    // The part of the old window the new one no longer covers is the screen's own black.
    juce::RectangleList<int> uncovered (original);
    uncovered.subtract (zoomed);
    for (auto const& r : uncovered)
        EXPECT_EQ (kf_screen::pixels_differing (image, r, juce::Colours::black, 30), 0) << r.toString();

    // The window's bottom-right corner shows the pages, not a black band.
    auto const gui = *last.of_kind ("Reruzov::MainGUI");
    EXPECT_EQ (gui.bounds, zoomed);
    EXPECT_GT (kf_screen::pixels_differing (image, zoomed.withTrimmedLeft (zoomed.getWidth() / 2)
                                                       .withTrimmedTop (zoomed.getHeight() / 2), juce::Colours::black, 30), 1000);
}

//==============================================================================
// The session view's status bar

TEST_F (ScreenTest, SessionStatusBarKeepsItsListsZoomVersionAndHelpApart)
{
    select ("Session");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Synth 1 patch", "gui::MultiCombo") != nullptr; }));
    session.save ("session_statusbar");

    auto const bar = *last.of_kind ("Reruzov::StatusBar");
    auto const children = children_of (last, bar);

    for (size_t a = 0; a < children.size(); ++a)
    {
        EXPECT_TRUE (bar.bounds.contains (children[a].bounds)) << children[a].name;

        for (size_t b = a + 1; b < children.size(); ++b)
            EXPECT_FALSE (children[a].bounds.intersects (children[b].bounds))
                << children[a].name << " overlaps " << children[b].name;
    }

    EXPECT_NE (last.with_text ("1.4.3b", "Label"), nullptr);
    EXPECT_NE (last.with_name ("Zoom", "Slider"), nullptr);

    // V-Macro entered from the session keeps a bar without overlaps too.
    select ("V-Macro");
    ASSERT_TRUE (wait ([] (Layout const& l) { return showing (l, "VMacros"); }));
    auto const bar2 = *last.of_kind ("Reruzov::StatusBar");
    auto const children2 = children_of (last, bar2);

    for (size_t a = 0; a < children2.size(); ++a)
        for (size_t b = a + 1; b < children2.size(); ++b)
            EXPECT_FALSE (children2[a].bounds.intersects (children2[b].bounds))
                << children2[a].name << " overlaps " << children2[b].name;
}

// JUCE's window reads the audio set-up stored in the standalone's own settings file with JUCE's
// XML parser at every start. A stored set-up with a processing instruction made that parser loop
// for ever, and the window never came; the start removes such a value, and the window comes.
TEST (ScreenStart, AHostileAudioSetupInTheWindowsSettingsDoesNotStopTheStart)
{
    kf_screen::Options options;
    options.before_start = [] (juce::File const& home) {
        auto const file = home.getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.settings");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                              "  <VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?x?&gt;b&lt;/a&gt;\"/>\r\n"
                              "  <VALUE name=\"kept\" val=\"1\"/>\r\n</PROPERTIES>\r\n");
    };

    kf_screen::Session session (options);
    ASSERT_TRUE (session.started()) << session.failure().toStdString();
    ASSERT_TRUE (session.restart_app()) << "the start after the first quit";

    // What the window saved at its quit holds the other value, and no instruction.
    auto const saved = session.home().getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.settings").loadFileAsString();
    EXPECT_TRUE (saved.contains ("name=\"kept\" val=\"1\"")) << saved;
    EXPECT_FALSE (saved.contains ("?x?")) << saved;
}

} // namespace

//==============================================================================
// Chains of actions a musician takes, each starting where the last left off

class ScreenChainTest : public ScreenTest
{
protected:
    // The patch bar's list (its text) and the number of the slot Store writes.
    juce::String bar_text (Layout const& l) const
    {
        auto const* combo = l.with_name ("PresetNames", "MultiCombo");
        return combo != nullptr ? combo->text : juce::String();
    }

    juce::String bar_number (Layout const& l) const
    {
        auto const* number = l.with_name ("Patch Num", "Label");
        return number != nullptr ? number->text : juce::String();
    }

    // Store shows the patch changed (dark red) rather than clean.
    bool store_is_red()
    {
        auto const layout = session.settled();
        auto const* store = layout.with_text_within ("Store", "Button", "Presets_UI");
        EXPECT_NE (store, nullptr);

        if (store == nullptr)
            return false;

        auto const c = kf_screen::dominant_colour (session.stable_capture(), store->bounds.reduced (3));
        return c.getRed() > juce::jmax (c.getGreen(), c.getBlue()) + 60;
    }

    // A pick of the slot in the patch bar's list, from its menu (a window of its own whose rows
    // the layout lists without texts, a column at a time); the bar then shows entry.
    void pick_slot (int slot, juce::String const& entry)
    {
        // The list's text can be typed into (a rename): its arrow opens the menu.
        auto const combo = need_named (session.layout(), "PresetNames", "MultiCombo");
        session.click ({ combo.bounds.getRight() - 8, combo.bounds.getCentreY() });
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.window_count() >= 2; }));
        auto const shown = juce::Time::getMillisecondCounter();
        last = session.settled();
        auto const menu = last.windows().back();
        auto rows = last.find_all ([&] (Item const& i) { return i.window == menu.window && i.kind.contains ("ItemComponent"); });
        std::sort (rows.begin(), rows.end(), [] (Item const& a, Item const& b) {
            return std::make_pair (a.bounds.getX(), a.bounds.getY()) < std::make_pair (b.bounds.getX(), b.bounds.getY());
        });
        ASSERT_GT ((int) rows.size(), slot);
        auto const row = rows[(size_t) slot].centre();
        session.move_to (row.translated (-10, 0));
        wait_out_menu_opening (shown);
        session.move_to (row);
        session.click (row);
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.window_count() == 1 && bar_text (l) == entry; })) << bar_text (last);
    }

    // The tips a start shows are closed with the status bar's "Help".
    void close_help()
    {
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button"); return h != nullptr; }));

        if (last.with_text ("Help", "Button")->has_flag ("on"))
            press ("Help", "Button");

        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                                  return h != nullptr && ! h->has_flag ("on"); }));
    }

    // The favourites panel's row of slot 1 (top left): its "+" and its name.
    Item favourite_one (juce::String const& text_or_plus)
    {
        auto const layout = session.settled();
        auto items = layout.find_all ([&] (Item const& i) {
            if (! i.kind.contains ("Button") || (text_or_plus == "+" ? i.text != "+" : i.text == "+" || i.text == "X"))
                return false;
            for (auto const& a : layout.ancestors (i))
                if (a.kind.contains ("Favourite"))
                    return true;
            return false;
        });
        EXPECT_FALSE (items.empty());
        std::sort (items.begin(), items.end(), [] (Item const& a, Item const& b) {
            return std::make_pair (a.bounds.getY(), a.bounds.getX()) < std::make_pair (b.bounds.getY(), b.bounds.getX());
        });
        return items.empty() ? Item {} : items.front();
    }

    bool no_section_marked (Layout const& l) const
    {
        return l.find ([] (Item const& i) { return i.kind.contains ("MyLabel") && i.text.startsWith ("*"); }) == nullptr;
    }
};

// A favourite recalled over slot 4 shows its own name on the bar (the number stays 4, where
// Store writes) and Store red, since slot 4 holds another patch; opening Browse loads nothing;
// Store writes the favourite into slot 4 and the bar shows it there, clean.
TEST_F (ScreenChainTest, AFavouriteThenBrowseThenStoreKeepsTheBarOnThePatchInTheEditor)
{
    press ("Full");
    select ("Faves");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Favourites") != nullptr; }));
    session.click (favourite_one ("+").centre());
    ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text_within ("Init P1", "Button", "Favourite") != nullptr; }));

    pick_slot (3, "4: Init P4");
    session.click (favourite_one ("name").centre());
    ASSERT_TRUE (wait ([&] (Layout const& l) { return bar_text (l) == "Init P1"; })) << bar_text (last);
    EXPECT_EQ (bar_number (last), "4");

    select ("Browse");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PresetBrowser") != nullptr; }));
    last = session.settled();
    EXPECT_EQ (bar_text (last), "Init P1") << "opening Browse loads nothing";
    EXPECT_EQ (bar_number (last), "4");
    EXPECT_TRUE (store_is_red()) << "the editor holds the favourite, not slot 4's patch";
    session.save ("chain_favourite_browse");

    press ("Store");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return bar_text (l) == "4: Init P1"; })) << bar_text (last);
    EXPECT_EQ (last.modal(), nullptr) << "Store asks nothing";
    EXPECT_FALSE (store_is_red());
    session.save ("chain_favourite_store");
}

// An edit on the synth page and one on the V-Macro page, then Store: no mark stays, and Load
// Bank opens its file chooser without asking to discard anything.
TEST_F (ScreenChainTest, StoreThenLoadBankAsksNothing)
{
    turn_resonance_up();

    select ("V-Macro");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("VMacros") != nullptr; }));
    last = session.settled();
    auto const* knob = last.find ([&] (Item const& i) {
        if (! i.kind.contains ("MySlider"))
            return false;
        for (auto const& a : last.ancestors (i))
            if (a.kind.contains ("VMacro"))
                return true;
        return false;
    });
    ASSERT_NE (knob, nullptr);
    session.move_to (knob->centre());
    session.key ("Up");
    ASSERT_TRUE (wait ([] (Layout const& l) {
        return l.find ([] (Item const& i) { return i.kind.contains ("MyLabel") && i.text.startsWith ("*V-Macro"); }) != nullptr;
    })) << "the V-Macro shows its change";

    press ("Store");
    ASSERT_TRUE (wait ([this] (Layout const& l) { return no_section_marked (l); })) << "no section keeps a mark";
    EXPECT_FALSE (store_is_red());
    session.save ("chain_store_vmacro");

    select ("Synth 1");
    press ("Full");
    select ("Faves");
    press ("Load Bank");
    auto const chooser = [] (Layout const& l) { return l.with_name ("Load Bank", "FileChooserDialogBox") != nullptr; };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return chooser (l) || (l.modal() != nullptr && l.modal()->name.contains ("Discard")); }));
    EXPECT_TRUE (chooser (last)) << "asked: " << (last.modal() != nullptr ? last.modal()->name : juce::String());
    session.stable_capture();
    session.save ("chain_store_load_bank");
    press (chooser (last) ? "Cancel" : "Ok");
    EXPECT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("FileChooserDialogBox") == nullptr && l.modal() == nullptr; }));
}

// A restart opens the slot the last run left, clean, with nothing edited.
TEST_F (ScreenChainTest, ARestartShowsTheSlotItLeftAndStoreClean)
{
    pick_slot (4, "5: Init P5");
    press ("Store");
    ASSERT_TRUE (session.restart_app()) << session.failure().toStdString();
    close_help();
    ASSERT_TRUE (wait ([&] (Layout const& l) { return bar_text (l) == "5: Init P5"; })) << bar_text (last);
    EXPECT_EQ (bar_number (last), "5");
    EXPECT_TRUE (no_section_marked (last));
    EXPECT_FALSE (store_is_red());
    session.save ("chain_restart");
}
