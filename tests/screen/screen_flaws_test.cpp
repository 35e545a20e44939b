// What a musician meets on the screen, in the built standalone driven with real X events and
// judged from the X server's own pictures: grids whose cells can be read, labels that break
// between words, a window that keeps its place when the settings open and its size when they
// close, full screen down to the bottom edge, the zoom box beside the favourites, drum pads at
// rest that do not look held, and the arrow keys over a knob after a click on a bar button.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenFlawsTest : public kf_screen::Fixture
{
protected:
    // The settings' "Perform" toggle adds the performance, user, keys and drum pages.
    void perform_pages_on()
    {
        press ("Full");
        select ("Settings");
        click_named ("Perform", "ToggleButton");
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* t = l.with_name ("Perform", "ToggleButton");
                                                  return t != nullptr && t->has_flag ("on"); }));
    }

    // The rows of the area that hold ink: pixels far from the area's own ground colour.
    static std::vector<bool> inked_rows (juce::Image const& image, juce::Rectangle<int> area)
    {
        auto const ground = kf_screen::dominant_colour (image, area);
        std::vector<bool> rows;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            rows.push_back (kf_screen::pixels_differing (image, { area.getX(), y, area.getWidth(), 1 }, ground, 120) > 0);

        return rows;
    }

    // Runs of inked rows: the lines of text drawn in the area.
    static int text_lines (juce::Image const& image, juce::Rectangle<int> area)
    {
        auto lines = 0;
        auto previous = false;

        for (auto const row : inked_rows (image, area))
        {
            lines += row && ! previous;
            previous = row;
        }

        return lines;
    }
};

//==============================================================================
// Grids and labels that can be read

// The user page's row count list offers "2" to "8": every cell shows its own number, as the
// column count list does, not the ellipsis of a cell too narrow for it.
TEST_F (ScreenFlawsTest, UserPageRowAndColumnListsShowTheirNumbers)
{
    perform_pages_on();
    select ("User");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("CustomLayout") != nullptr; }));
    select ("Edit");

    for (auto const* list : { "NumCols", "NumRows" })
    {
        SCOPED_TRACE (list);
        click_named (list, "gui::MultiCombo");
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (list, "SelectionComponent") != nullptr; }));
        last = session.settled();
        auto const grid = *last.with_name (list, "SelectionComponent");
        auto const image = session.stable_capture();

        if (juce::String (list) == "NumRows")
            session.save ("user_numrows");

        auto cells = last.find_all ([&] (Item const& i) { return i.kind.contains ("Label") && grid.bounds.contains (i.bounds)
                                                                 && i.text.containsOnly ("0123456789") && i.text.isNotEmpty(); });
        ASSERT_GE (cells.size(), 7u);

        // Each number drawn differently from every other: an ellipsis draws them all alike.
        std::set<juce::String> pictures;

        for (auto const& cell : cells)
        {
            juce::String picture;
            auto const inner = cell.bounds.reduced (2);
            auto const ground = kf_screen::dominant_colour (image, inner);

            for (int y = inner.getY(); y < inner.getBottom(); ++y)
                for (int x = inner.getX(); x < inner.getRight(); ++x)
                    picture << (image.getPixelAt (x, y).getBrightness() > ground.getBrightness() + 0.3f ? "#" : ".");

            EXPECT_TRUE (pictures.insert (picture).second) << "cell \"" << cell.text << "\" looks like another";
        }

        session.key ("Escape");
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (list, "SelectionComponent") == nullptr; }));
    }
}

// The performance page in its Range mode, with the control bank's first slot on the first
// oscillator's density detune (assigned from the slot's menu): the slot's caption breaks only
// between words, its long word kept whole on one line (narrowed or cut with an ellipsis).
TEST_F (ScreenFlawsTest, PerformRangeCaptionsBreakOnlyBetweenWords)
{
    perform_pages_on();
    select ("Perform");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PerformControls") != nullptr; }));
    last = session.settled();
    auto const bank = *last.of_kind ("PerformControls");
    auto const slot = juce::Point<int> (bank.bounds.getX() + bank.bounds.getWidth() / 32, bank.bounds.getCentreY());

    // Through the slot's menu: Assign, the first synth, its oscillators, the first, the parameter.
    using Match = std::function<bool (juce::String const&)>;
    std::vector<Match> const path {
        [] (juce::String const& t) { return t == "Assign"; },
        [] (juce::String const& t) { return t.containsIgnoreCase ("synth 1") || t.equalsIgnoreCase ("s1"); },
        [] (juce::String const& t) { return t == "Osc"; },
        [] (juce::String const& t) { return t == "Osc 1"; },
        [] (juce::String const& t) { return t.containsIgnoreCase ("detune"); },
    };
    session.click (slot, 3);

    for (size_t step = 0; step < path.size(); ++step)
    {
        auto const item_of = [&] (Layout const& l) {
            return l.find ([&] (Item const& i) { return i.kind.contains ("PopupMenu") && path[step] (i.text); });
        };
        auto const shown = wait ([&] (Layout const& l) { return item_of (l) != nullptr; });
        auto const opened = juce::Time::getMillisecondCounter();

        if (! shown)
        {
            juce::StringArray texts;
            for (auto const& i : last.find_all ([] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text.isNotEmpty(); }))
                texts.add (i.text);
            FAIL() << "menu step " << step << " not found among: " << texts.joinIntoString (" | ");
        }

        // A submenu opens once the pointer has rested on its item; the next step waits for it.
        last = session.settled();
        auto const at = item_of (last)->centre();
        session.move_to (at.translated (-6, 0));
        session.move_to (at);

        if (step + 1 == path.size())
        {
            wait_out_menu_opening (opened);
            session.click (at);
        }
    }

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr; }));
    press ("Range");
    last = session.settled();
    auto const image = session.stable_capture();
    session.save ("perform_range_label");

    auto const view = *last.of_kind ("PerformanceView");
    auto const captions = last.find_all ([&] (Item const& i) {
        return i.kind.contains ("Label") && view.bounds.contains (i.bounds) && i.text.containsIgnoreCase ("detune");
    });
    ASSERT_FALSE (captions.empty()) << "the slot names its parameter";

    for (auto const& caption : captions)
    {
        SCOPED_TRACE ((caption.text + " " + caption.bounds.toString()).toStdString());
        // The caption's text stands over the slot's range slider, in its top rows: "S1 Osc1" on
        // the first line, the long word on the second (a split word would take a third).
        auto const text_area = caption.bounds.reduced (2).withHeight (juce::jmin (caption.bounds.getHeight() - 4, 48));
        EXPECT_EQ (text_lines (image, text_area), 2) << "the caption is not \"S1 Osc1\" over its long word";
    }
}

//==============================================================================
// The window's place and size

// A window low on the screen: opening the settings keeps its top-left corner where it was; the
// taller settings grow it downwards only as far as the screen goes (the settings scroll inside
// what is left), and closing them gives back the window it had.
class ScreenLowWindowTest : public kf_screen::Fixture
{
protected:
    ScreenLowWindowTest() : Fixture (low_screen()) {}

    static kf_screen::Options low_screen()
    {
        kf_screen::Options options;
        options.screen_w = 1600;
        options.screen_h = 900;
        return options;
    }
};

TEST_F (ScreenLowWindowTest, SettingsKeepTheWindowInItsPlaceAndClosingThemGivesItBack)
{
    press ("Full");
    select ("XY Perf");
    last = session.settled();
    auto const before = main_window().bounds;
    auto const x_before = session.top_level_at (before.getCentre());
    ASSERT_FALSE (before.isEmpty());

    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_Setup") != nullptr; }));
    last = session.settled();
    auto const open = main_window().bounds;
    auto const screen = juce::Rectangle<int> (session.screen_w(), session.screen_h());
    session.stable_capture();
    session.save ("settings_keeps_window");

    EXPECT_EQ (open.getPosition(), before.getPosition()) << open.toString() << " opened from " << before.toString();
    EXPECT_EQ (open.getWidth(), before.getWidth());
    EXPECT_GE (open.getHeight(), before.getHeight());
    EXPECT_TRUE (screen.contains (open)) << open.toString();
    EXPECT_EQ (session.top_level_at (open.getCentre()).getPosition(), x_before.getPosition()) << "the X window stays put";

    // Every row can be reached: what lies below the window's bottom scrolls into view.
    auto const page = *last.of_kind ("Reruzov_Setup");
    EXPECT_LE (page.bounds.getBottom(), open.getBottom()) << "the page ends inside the window";
    auto const* scroll_bar = last.find ([&] (Item const& i) { return i.kind.contains ("ScrollBar") && page.bounds.contains (i.bounds); });
    EXPECT_TRUE (lowest_in (last, page) <= page.bounds.getBottom() || scroll_bar != nullptr)
        << "rows reach " << lowest_in (last, page) << ", the page " << page.bounds.toString() << ", the window " << open.toString();

    if (lowest_in (last, page) > page.bounds.getBottom())
    {
        auto const* bar = last.find ([&] (Item const& i) { return i.kind.contains ("ScrollBar") && page.bounds.contains (i.bounds); });
        ASSERT_NE (bar, nullptr) << "rows below the window's edge and nothing scrolls them";
        auto const hidden = lowest_in (last, page) - page.bounds.getBottom();
        auto const bar_area = bar->bounds;
        session.drag (bar_area.getCentre().withY (bar_area.getY() + 10), bar_area.getCentre().withY (bar_area.getBottom() + 60));
        last = session.settled();
        auto const scrolled = *last.of_kind ("Reruzov_Setup");
        EXPECT_LE (lowest_in (last, scrolled), scrolled.bounds.getBottom() + 2) << hidden << " pixels of rows were hidden";
        session.save ("settings_scrolled");
    }

    select ("XY Perf");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_Setup") == nullptr; }));
    last = session.settled();
    EXPECT_EQ (main_window().bounds, before) << "closing the settings gives back the window";
    EXPECT_EQ (session.top_level_at (before.getCentre()), x_before);
}

// Full screen reaches the screen's bottom edge: the last row of the pages lies on it, with no
// band of the window's ground under it.
TEST_F (ScreenFlawsTest, FullScreenReachesTheBottomEdge)
{
    press ("Full");
    last = session.settled();
    press ("Logo");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty()
                                                      && l.windows().front().bounds.getWidth() == session.screen_w(); }));
    last = session.settled();
    auto const image = session.stable_capture();
    session.save ("full_screen_bottom");
    auto const window = main_window().bounds;

    // The sub-panel's items end a gap over the bottom edge, as they do in the window.
    EXPECT_GE (lowest_in (last, main_window()), window.getBottom() - 6) << "a band under the sub-panel";

    // The last rows show the sub-panel, not the window's ground from edge to edge.
    auto const band = juce::Rectangle<int> (window.getX(), window.getBottom() - 12, window.getWidth(), 6);
    EXPECT_GT (kf_screen::pixels_differing (image, band, kf_screen::dominant_colour (image, band), 40), band.getWidth() / 20);

    press ("Logo");
}

//==============================================================================
// The top bar

// The zoom box stays in the top bar whichever sub-panel shows, the favourites too, after the
// settings were open.
TEST_F (ScreenFlawsTest, ZoomBoxStaysBesideTheFavourites)
{
    auto const zoom_showing = [] (Layout const& l) {
        auto const* zoom = l.with_name ("Zoom", "Slider");
        auto const* bar = l.of_kind ("Reruzov::StatusBar");
        return zoom != nullptr && bar != nullptr && bar->bounds.contains (zoom->bounds) && zoom->bounds.getWidth() > 20;
    };
    ASSERT_TRUE (wait (zoom_showing));
    press ("Full");

    for (auto const* sub : { "Faves", "Settings", "Faves", "Browse", "XY Perf", "Rand Morph", "Faves" })
    {
        SCOPED_TRACE (sub);
        select (sub);
        ASSERT_TRUE (wait ([&] (Layout const& l) { auto const* b = l.with_text_within (sub, "Button", "Selector");
                                                   return b != nullptr && b->has_flag ("on"); }));
        last = session.settled();
        EXPECT_TRUE (zoom_showing (last)) << "no zoom box in the top bar";
    }

    session.save ("zoom_with_faves");
}

//==============================================================================
// Drum pads

// The drum pads mark the current pad (the last one pressed, the first at start) by pulsing it
// no brighter than its resting colour; every other pad at rest keeps its resting colour, and
// none looks held. A press moves the mark and the pad it left rests like the others.
TEST_F (ScreenFlawsTest, DrumPadsAtRestDoNotLookHeld)
{
    perform_pages_on();
    select ("Drumpad");
    auto const pads_of = [] (Layout const& l) {
        auto pads = l.find_all ([] (Item const& i) { return i.kind.contains ("Keyboard::Pad") && i.text.startsWith ("Drum"); });
        std::sort (pads.begin(), pads.end(), [] (Item const& a, Item const& b) { return a.text < b.text; });
        return pads;
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return pads_of (l).size() >= 4; }));
    last = session.settled();
    auto const pads = pads_of (last);
    auto const brightness = [&] (juce::Image const& image, Item const& pad) {
        return kf_screen::dominant_colour (image, pad.bounds.reduced (pad.bounds.getWidth() / 4, pad.bounds.getHeight() / 4))
            .getPerceivedBrightness();
    };
    // Each pad's darkest and brightest look over eight pictures a hand's glance apart (about a
    // second and a half), and on until the pulsing pad has been seen pulse: an application
    // that a loaded machine starves draws its frames late, never not at all.
    constexpr float pulse = 0.03f;
    auto const looks = [&] (juce::String const& shot, size_t pulsing) {
        std::vector<juce::Range<float>> seen (pads.size());
        auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) kf_screen::state_bound_ms;

        for (int k = 0; k < 8 || (seen[pulsing].getLength() <= pulse && juce::Time::getMillisecondCounter() < end);
             ++k, juce::Thread::sleep (180))
        {
            auto const image = session.capture();
            for (size_t p = 0; p < pads.size(); ++p)
            {
                auto const b = brightness (image, pads[p]);
                seen[p] = k == 0 ? juce::Range<float> (b, b) : seen[p].getUnionWith (b);
            }
            if (k == 0)
                session.save (shot);
        }

        return seen;
    };

    auto const rest = looks ("drum_pads_rest", 0);
    // Drum 1 and Drum 2 share their colour, as do Drum 3 and Drum 4.
    EXPECT_LE (rest[1].getLength(), 0.02f) << "Drum 2 rests";
    EXPECT_LE (rest[2].getLength(), 0.02f) << "Drum 3 rests";
    EXPECT_LE (rest[3].getLength(), 0.02f) << "Drum 4 rests";
    EXPECT_GT (rest[0].getLength(), pulse) << "Drum 1, the current pad, pulses";
    EXPECT_LE (rest[0].getEnd(), rest[1].getEnd() + 0.03f) << "the current pad is drawn no brighter than at rest";

    session.click (pads[1].centre());
    // The press's own flash (Drum 2 drawn pressed) and Drum 1's last pulse end on frames of their
    // own: both pads at a resting brightness once is waited for, then the pads are watched. A pad
    // that kept a held look would never get there, and the watch after shows it.
    wait ([&] (Layout const&) {
        auto const image = session.capture();
        return std::abs (brightness (image, pads[0]) - rest[1].getStart()) <= pulse && brightness (image, pads[1]) <= rest[1].getEnd() + pulse;
    });
    auto const after = looks ("drum_pads_after_press", 1);
    EXPECT_LE (after[0].getLength(), 0.02f) << "Drum 1 rests once another pad was pressed";
    EXPECT_NEAR (after[0].getStart(), rest[1].getStart(), 0.03f) << "in its resting colour";
    EXPECT_GT (after[1].getLength(), pulse) << "Drum 2 carries the mark";
    EXPECT_LE (after[1].getEnd(), rest[1].getEnd() + 0.03f);
}

//==============================================================================
// Keys over a hovered control

// After a click on Store the Up key over a knob still turns it: a button that takes no keys
// leaves them to the page. Each round edits (the patch is then stored or not), clicks a button
// of the bar or the window, and turns the knob again with the key.
TEST_F (ScreenFlawsTest, UpKeyOverAKnobWorksWhateverButtonWasClickedLast)
{
    auto const value_of = [&] (juce::String const& name) {
        last = session.layout();
        auto const* slider = last.with_name (name, "MySlider");
        return slider != nullptr ? slider->text.getDoubleValue() : -1000.0;
    };
    auto const up_turns_res = [&] (juce::String const& when) {
        last = session.settled();
        ASSERT_NE (last.with_name ("Res", "MySlider"), nullptr);
        auto const res = *last.with_name ("Res", "MySlider");
        auto const before = value_of ("Res");
        session.move_to (res.centre());
        session.key ("Up");
        EXPECT_TRUE (wait ([&] (Layout const&) { return value_of ("Res") == before + 1.0; }))
            << "Res stays at " << before << " " << when;
    };

    auto const round = [&] (juce::String const& button) {
        SCOPED_TRACE (button.toStdString());
        up_turns_res ("before the click");
        last = session.settled();
        auto const* in_bar = last.with_text_within (button, "Button", "Presets_UI");
        auto const* anywhere = last.with_text (button, "Button");
        ASSERT_TRUE (in_bar != nullptr || anywhere != nullptr);
        session.click ((in_bar != nullptr ? in_bar : anywhere)->centre());
        up_turns_res ("after the click");
    };

    // The patch bar in the top bar, then in the sub-panel beside the favourites.
    for (auto const* button : { "Store", "Full", "Store" })
        round (button);

    select ("Faves");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Favourites") != nullptr; }));
    round ("Store");
}

} // namespace
