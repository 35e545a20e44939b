// What a musician meets on the screen, in the built standalone driven with real X events and
// judged from the X server's own pictures: grids whose cells can be read, labels that break
// between words, a window that keeps its place when the settings open and its size when they
// close, full screen down to the bottom edge, the zoom box beside the favourites, drum pads at
// rest that do not look held, and the arrow keys over a knob after a click on a bar button.

#include "screen/ScreenSession.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

class ScreenFlawsTest : public ::testing::Test
{
protected:
    explicit ScreenFlawsTest (kf_screen::Options options = {}) : session (std::move (options)) {}

    void SetUp() override
    {
        ASSERT_TRUE (session.started()) << session.failure().toStdString();
        // The help shows at the first start; its button hides it.
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                                  return h != nullptr && h->has_flag ("on"); }, 60000));
        press ("Help");
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* h = l.with_text ("Help", "Button");
                                                  return h != nullptr && ! h->has_flag ("on"); }));
    }

    bool wait (std::function<bool (Layout const&)> const& condition, int timeout_ms = 20000)
    {
        last = session.wait_for (condition, timeout_ms);
        return condition (last);
    }

    void press (juce::String const& text, juce::String const& kind = "Button")
    {
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text (text, kind) != nullptr; })) << "no " << text;
        session.click (last.with_text (text, kind)->centre());
    }

    // A button of the selector bars at the window's left.
    void select (juce::String const& text)
    {
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text_within (text, "Button", "Selector") != nullptr; }))
            << "no selector button \"" << text << "\"";
        session.click (last.with_text_within (text, "Button", "Selector")->centre());
    }

    void click_named (juce::String const& name, juce::String const& kind)
    {
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (name, kind) != nullptr; })) << "no " << name;
        session.click (last.with_name (name, kind)->centre());
    }

    // The settings' "Perform" toggle adds the performance, user, keys and drum pages.
    void perform_pages_on()
    {
        press ("Full");
        select ("Settings");
        click_named ("Perform", "ToggleButton");
        ASSERT_TRUE (wait ([] (Layout const& l) { auto const* t = l.with_name ("Perform", "ToggleButton");
                                                  return t != nullptr && t->has_flag ("on"); }));
    }

    Item main_window() const
    {
        auto const windows = last.windows();
        return windows.empty() ? Item {} : windows.front();
    }

    // The lowest bottom edge of the showing components below item.
    static int lowest_in (Layout const& l, Item const& item)
    {
        auto lowest = item.bounds.getY();
        for (auto const& child : l.descendants (item))
            lowest = juce::jmax (lowest, child.bounds.getBottom());
        return lowest;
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

    kf_screen::Session session;
    Layout last;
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
            // A digit or two and the label's own margins fit.
            EXPECT_GE (cell.bounds.getWidth(), 24) << cell.text;
        }

        session.key ("Escape");
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_name (list, "SelectionComponent") == nullptr; }));
    }
}

// The performance page in its Range mode: every caption of one word is drawn on one line (cut
// with an ellipsis or narrowed when it is too long), never broken inside the word.
TEST_F (ScreenFlawsTest, PerformRangeCaptionsBreakOnlyBetweenWords)
{
    perform_pages_on();
    select ("Perform");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_PerformanceView") != nullptr; }));
    press ("Range");
    last = session.settled();
    auto const image = session.stable_capture();
    session.save ("perform_range_label");

    auto const view = *last.of_kind ("Reruzov_PerformanceView");
    auto const captions = last.find_all ([&] (Item const& i) {
        return (i.kind.contains ("Label") || i.kind.contains ("Button")) && view.bounds.contains (i.bounds)
               && i.text.trim().isNotEmpty() && ! i.text.trim().containsChar (' ') && i.bounds.getHeight() >= 24;
    });
    ASSERT_FALSE (captions.empty());

    for (auto const& caption : captions)
    {
        SCOPED_TRACE ((caption.kind + " \"" + caption.text + "\" " + caption.bounds.toString()).toStdString());
        EXPECT_LE (text_lines (image, caption.bounds.reduced (2)), 1) << "a word broken over two lines";
    }
}

//==============================================================================
// The window's place and size

// A window low on the screen: opening the settings keeps its top-left corner where it was; the
// taller settings grow it downwards only as far as the screen goes (the settings scroll inside
// what is left), and closing them gives back the window it had.
class ScreenLowWindowTest : public ScreenFlawsTest
{
protected:
    ScreenLowWindowTest() : ScreenFlawsTest (low_screen()) {}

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
    auto const* scroller = last.find ([&] (Item const& i) { return i.kind.contains ("Viewport") && i.bounds.intersects (page.bounds); });

    if (lowest_in (last, page) > open.getBottom())
    {
        ASSERT_NE (scroller, nullptr) << "rows below the window's edge and nothing scrolls them";
        auto const* bar = last.find ([&] (Item const& i) { return i.kind.contains ("ScrollBar") && scroller->bounds.contains (i.bounds); });
        ASSERT_NE (bar, nullptr);
        session.drag (bar->bounds.getCentre().withY (bar->bounds.getY() + 4), bar->bounds.getCentre().withY (bar->bounds.getBottom() + 40));
        last = session.settled();
        auto const* lowest = last.with_text ("Load All", "Button");
        ASSERT_NE (lowest, nullptr);
        EXPECT_LE (lowest->bounds.getBottom(), main_window().bounds.getBottom()) << "the last row scrolls into the window";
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

    EXPECT_GE (window.getBottom(), session.screen_h() - 2) << window.toString();
    EXPECT_GE (lowest_in (last, main_window()), window.getBottom() - 4) << "nothing lies in the window's last rows";

    // The last rows show the sub-panel's buttons, not the window's ground from edge to edge.
    auto const band = juce::Rectangle<int> (window.getX(), window.getBottom() - 8, window.getWidth(), 6);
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

// With nothing held every pad is drawn in its resting look; a pad held with the mouse looks held
// and goes back to rest when let go.
TEST_F (ScreenFlawsTest, DrumPadsAtRestDoNotLookHeld)
{
    perform_pages_on();
    select ("Drumpad");
    auto const pads_of = [] (Layout const& l) {
        auto pads = l.find_all ([] (Item const& i) { return i.kind.contains ("Keyboard::Pad") && i.text.startsWith ("Drum"); });
        std::sort (pads.begin(), pads.end(), [] (Item const& a, Item const& b) { return a.text < b.text; });
        return pads;
    };
    ASSERT_TRUE (wait ([&] (Layout const& l) { return pads_of (l).size() >= 2; }));
    last = session.settled();
    auto const pads = pads_of (last);
    auto const brightness = [&] (juce::Image const& image, Item const& pad) {
        return kf_screen::dominant_colour (image, pad.bounds.reduced (pad.bounds.getWidth() / 4, pad.bounds.getHeight() / 4))
            .getPerceivedBrightness();
    };

    // Over a second, the pads' brightest moment: a held look would show in some picture.
    std::vector<float> brightest (pads.size(), 0.0f);
    juce::Image rest;

    for (int shot = 0; shot < 6; ++shot, juce::Thread::sleep (170))
    {
        rest = session.capture();
        for (size_t k = 0; k < pads.size(); ++k)
            brightest[k] = juce::jmax (brightest[k], brightness (rest, pads[k]));
    }

    session.save ("drum_pads_rest");

    session.move_to (pads[1].centre());
    session.mouse_button (true);
    auto const held_image = session.stable_capture();
    auto const held = brightness (held_image, pads[1]);
    session.save ("drum_pad_held");
    session.mouse_button (false);

    for (size_t k = 0; k < pads.size(); ++k)
    {
        SCOPED_TRACE (pads[k].text.toStdString());
        EXPECT_LT (brightest[k], held - 0.12f) << "looks held with nothing held";
    }
}

//==============================================================================
// Keys over a hovered control

// After a click on Store the Up key over a knob still turns it: a button that takes no keys
// leaves them to the page.
TEST_F (ScreenFlawsTest, UpKeyOverAKnobWorksWhateverButtonWasClickedLast)
{
    auto const value_of = [&] (juce::String const& name) {
        last = session.layout();
        auto const* slider = last.with_name (name, "MySlider");
        return slider != nullptr ? slider->text.getDoubleValue() : -1000.0;
    };

    for (auto const* button : { "Store", "Init", "Full" })
    {
        SCOPED_TRACE (button);
        last = session.settled();
        auto const* presets_button = last.with_text_within (button, "Button", "Presets_UI");
        auto const* plain = last.with_text (button, "Button");
        auto const target = presets_button != nullptr ? presets_button : plain;
        ASSERT_NE (target, nullptr);
        session.click (target->centre());
        last = session.settled();

        ASSERT_NE (last.with_name ("Res", "MySlider"), nullptr);
        auto const res = *last.with_name ("Res", "MySlider");
        auto const before = value_of ("Res");
        session.move_to (res.centre());
        session.key ("Up");
        EXPECT_TRUE (wait ([&] (Layout const&) { return value_of ("Res") == before + 1.0; }, 5000))
            << "Res stays at " << before;
        session.key ("Down");
        EXPECT_TRUE (wait ([&] (Layout const&) { return value_of ("Res") == before; }, 5000));
    }
}

} // namespace
