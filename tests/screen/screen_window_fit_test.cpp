// The window as a musician meets it over zooms, full screen and restarts, in the built
// standalone driven with real X events and judged from the X server's own pictures: it stays
// where it was put at every zoom, no zoom makes it larger than the screen, Full keeps the page it
// shows lit and the sub-panel under every page, the patch bar has room for every button in both
// forms, the bank and the pads keep one layout from the start, and the performance page's morph
// column keeps its lists off the position and its exclusion button whole.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

// What a start finds stored: the window's top-left corner (in the window's own settings file)
// and the zoom (in the application's).
struct Stored
{
    std::optional<juce::Point<int>> window_at;
    juce::String zoom;
};

void write_values (juce::File const& file, juce::StringPairArray const& values)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n");

    for (auto const& key : values.getAllKeys())
        text << "  <VALUE name=\"" << key << "\" val=\"" << values[key] << "\"/>\r\n";

    file.getParentDirectory().createDirectory();
    file.replaceWithText (text + "</PROPERTIES>\r\n");
}

kf_screen::Options stored (Stored const& s)
{
    kf_screen::Options options;
    options.before_start = [s] (juce::File const& home) {
        auto const folder = home.getChildFile (".config/Knobforge-Reruzov");

        if (s.window_at)
        {
            juce::StringPairArray values;
            values.set ("windowX", juce::String (s.window_at->x));
            values.set ("windowY", juce::String (s.window_at->y));
            write_values (folder.getChildFile ("Knobforge-Reruzov.settings"), values);
        }

        if (s.zoom.isNotEmpty())
        {
            juce::StringPairArray values;
            values.set ("zoom_", s.zoom);
            write_values (folder.getChildFile ("Knobforge-Reruzov.properties"), values);
        }
    };
    return options;
}

class ScreenWindowFitTest : public kf_screen::Fixture
{
protected:
    explicit ScreenWindowFitTest (Stored const& s = {}) : kf_screen::Fixture (stored (s)) {}

    juce::Rectangle<int> screen() const { return { session.screen_w(), session.screen_h() }; }

    // The status bar's zoom box (the text box of its zoom slider), copied; empty when none shows.
    static Item zoom_box (Layout const& l)
    {
        auto const* slider = l.with_name ("Zoom", "MySlider");
        auto const* box = slider == nullptr ? nullptr : l.find ([&] (Item const& i) {
            return i.kind.contains ("SliderLabelComp") && slider->bounds.contains (i.centre());
        });
        return box != nullptr ? *box : Item {};
    }

    // The zoom typed into the zoom box, as a musician types it: a click opens its editor, the old
    // text is erased and Return takes the new one.
    void type_zoom (juce::String const& zoom)
    {
        last = session.settled();
        auto const box = zoom_box (last);
        ASSERT_FALSE (box.bounds.isEmpty()) << "no zoom box";
        session.click (box.centre());
        ASSERT_TRUE (type_into_field (zoom));
        session.key ("Return");
    }

    // The window at rest; the layout's bounds are the X server's window.
    juce::Rectangle<int> window_at_rest()
    {
        last = session.settled();
        auto const window = main_window().bounds;
        EXPECT_EQ (session.top_level_at (window.getCentre()), window) << "the layout's window is the X window";
        return window;
    }

    // The selector button of that text lit (the page it opens shows).
    static bool lit (Layout const& l, juce::String const& text)
    {
        auto const* button = l.with_text_within (text, "Button", "Selector");
        return button != nullptr && button->has_flag ("on");
    }
};

//==============================================================================
// The window's place over restarts, at every zoom

struct Zoom_Row
{
    char const* zoom;   // as typed
    int width;          // the window's width at that zoom (1500 at 1)
};

class ScreenWindowPlaceTest : public ScreenWindowFitTest, public ::testing::WithParamInterface<Zoom_Row>
{
protected:
    ScreenWindowPlaceTest() : ScreenWindowFitTest (Stored { juce::Point<int> (210, 228), {} }) {}
};

// Typed zooms move the window only as far as the screen needs (1.25 grows it past the right
// edge); two restarts and full screen on and off put it back where it was, at its size.
TEST_P (ScreenWindowPlaceTest, TheWindowStaysWhereItWasOverRestartsAndFullScreen)
{
    auto const row = GetParam();
    EXPECT_EQ (window_at_rest().getPosition(), juce::Point<int> (210, 228)) << "the stored place, at zoom 1";

    type_zoom (row.zoom);
    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds.getWidth() == row.width; }))
        << main_window().bounds.toString();
    auto const placed = window_at_rest();
    EXPECT_TRUE (screen().contains (placed)) << placed.toString();

    for (int start = 2; start <= 3; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        restart();
        EXPECT_EQ (window_at_rest(), placed);
        auto const shown = juce::String (row.zoom).paddedRight ('0', 4);
        EXPECT_TRUE (wait ([&] (Layout const& l) { return zoom_box (l).text == shown; })) << zoom_box (last).text;
    }

    session.save ("window_place_" + juce::String (row.zoom).replaceCharacter ('.', '_'));

    press ("Logo");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds.getWidth() == session.screen_w(); }));
    press ("Logo");
    EXPECT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds == placed; }))
        << main_window().bounds.toString() << " after full screen, " << placed.toString() << " before";
}

INSTANTIATE_TEST_SUITE_P (Zooms, ScreenWindowPlaceTest, ::testing::Values (Zoom_Row { "0.9", 1350 }, Zoom_Row { "1.25", 1875 }));

//==============================================================================
// No zoom makes the window larger than its screen

struct Fit_Row
{
    char const* name;
    Stored stored;       // what the first start finds
    char const* typed;   // then typed into the zoom box (none: the stored zoom alone)
};

class ScreenZoomFitTest : public ScreenWindowFitTest, public ::testing::WithParamInterface<Fit_Row>
{
protected:
    ScreenZoomFitTest() : ScreenWindowFitTest (GetParam().stored) {}

    // The window, its zoom box and Help lie on the screen, the window with its sub-panel open
    // too; the zoom box shows the largest zoom that fits a 1920 x 1080 screen.
    void expect_usable (juce::String const& when)
    {
        SCOPED_TRACE (when.toStdString());
        auto const window = window_at_rest();
        EXPECT_TRUE (screen().contains (window)) << window.toString();
        auto const help = need (last, "Help", "Button");
        EXPECT_TRUE (screen().contains (help.bounds)) << help.bounds.toString();
        auto const box = zoom_box (last);
        EXPECT_TRUE (screen().contains (box.bounds)) << box.bounds.toString();
        EXPECT_EQ (box.text, "1.25");
        EXPECT_EQ (window.getWidth(), 1875);
    }
};

// The fixture's start already clicks Help away, which needs Help on the screen.
TEST_P (ScreenZoomFitTest, TheWindowFitsTheScreenAndItsZoomCanBeUndone)
{
    auto const& row = GetParam();

    if (juce::String (row.typed).isNotEmpty())
        type_zoom (row.typed);

    ASSERT_TRUE (wait ([] (Layout const& l) { return zoom_box (l).text == "1.25"; })) << zoom_box (last).text;
    expect_usable ("zoomed");
    press ("Full");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("XYPanel") != nullptr; }));
    expect_usable ("with the sub-panel");
    session.save ("zoom_fit_" + juce::String (row.name));

    restart();
    expect_usable ("after a restart");
    session.save ("zoom_fit_" + juce::String (row.name) + "_restarted");

    // The zoom is undone where it is shown.
    type_zoom ("1");
    EXPECT_TRUE (wait ([] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds.getWidth() == 1500; }));
}

INSTANTIATE_TEST_SUITE_P (Zooms, ScreenZoomFitTest,
                          ::testing::Values (Fit_Row { "typed_1_5", {}, "1.5" }, Fit_Row { "typed_2_5", {}, "2.5" },
                                             Fit_Row { "stored_1_5", Stored { {}, "1.5" }, "" }),
                          [] (::testing::TestParamInfo<Fit_Row> const& row) { return std::string (row.param.name); });

//==============================================================================
// Full off and on, on every page, in the window and in full screen

struct Page_Row
{
    char const* button;   // the page's item in the main bar
    char const* kind;     // the page that then shows
};

// In an order the bar allows: the view items (Macro, Mod, Synth) act on a part's pages.
constexpr Page_Row every_page[] = {
    { "Synth 1", "Reruzov::SynthMain" }, { "Macro", "Reruzov::Macros" },     { "Mod", "Reruzov::Mods" },
    { "Synth", "Reruzov::Osc" },         { "Synth 2", "Reruzov::SynthMain" }, { "Session", "Reruzov::Session" },
    { "V-Macro", "VMacros" },
};

// A text that is not a number typed into the zoom box leaves the zoom as it was (such a text read
// as 0, the lowest zoom, and halved the window): the box shows the zoom again and the window
// keeps its size, and so they are after a restart.
TEST_F (ScreenWindowFitTest, TextThatIsNotANumberLeavesTheZoomAsItWas)
{
    auto const at_0_9 = [] (Layout const& l) {
        return zoom_box (l).text == "0.90" && ! l.windows().empty() && l.windows().front().bounds.getWidth() == 1350;
    };
    auto const box_at_rest = [] (Layout const& l) {
        auto const* e = l.of_kind ("juce::TextEditor");
        return e == nullptr || ! e->has_flag ("focus");
    };

    type_zoom ("0.9");
    ASSERT_TRUE (wait (at_0_9)) << zoom_box (last).text;

    for (auto const* typed : { "abc", "-", "" })
    {
        SCOPED_TRACE ("typed \"" + std::string (typed) + "\"");
        type_zoom (typed);
        ASSERT_TRUE (wait (box_at_rest)) << "Return ends the box's editor";
        EXPECT_TRUE (wait (at_0_9)) << "the box shows " << zoom_box (last).text << ", the window is " << main_window().bounds.toString();
    }

    session.stable_capture();
    session.save ("zoom_kept_after_text");
    restart();
    EXPECT_TRUE (wait (at_0_9)) << "after a restart the box shows " << zoom_box (last).text;
}

// Each page keeps its item lit through Full off and on; with the sub-panel back, its bar's
// Settings opens the settings page under the page, which covers none of it; leaving full screen
// on the settings page keeps its rows in the window.
TEST_F (ScreenWindowFitTest, FullOffAndOnKeepsEveryPageLitAndTheSubPanelReachable)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_Setup") != nullptr; }));
    auto const settings_window = window_at_rest();
    select ("XY Perf");

    for (auto const full_screen : { false, true })
    {
        if (full_screen)
        {
            press ("Logo");
            ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds.getWidth() == session.screen_w(); }));
        }

        for (auto const& page : every_page)
        {
            SCOPED_TRACE (juce::String (page.button) + (full_screen ? " in full screen" : " in the window"));
            select (page.button);
            ASSERT_TRUE (wait ([&] (Layout const& l) { return l.of_kind (page.kind) != nullptr && lit (l, page.button); }));

            for (auto const* step : { "off", "on" })
            {
                press ("Full");
                EXPECT_TRUE (wait ([&] (Layout const& l) { return (l.of_kind ("XYPanel") != nullptr) == (juce::String (step) == "on"); }))
                    << "Full " << step;
                EXPECT_TRUE (wait ([&] (Layout const& l) { return lit (l, page.button); })) << "after Full " << step;
            }

            select ("Settings");
            ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_Setup") != nullptr; }));
            last = session.settled();
            auto const settings = last.of_kind ("Reruzov_Setup")->bounds;
            auto const* shown = last.of_kind (page.kind);
            ASSERT_NE (shown, nullptr);
            EXPECT_FALSE (shown->bounds.intersects (settings)) << shown->bounds.toString() << " over " << settings.toString();
            EXPECT_TRUE (main_window().bounds.contains (settings)) << settings.toString();

            if (juce::String (page.button) == "V-Macro")
                session.save (full_screen ? "full_vmacro_settings_full_screen" : "full_vmacro_settings");

            select ("XY Perf");
        }
    }

    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_Setup") != nullptr; }));
    press ("Logo");
    ASSERT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds.getWidth() < session.screen_w(); }));
    // The window the settings page had before full screen, not the one full screen was entered from.
    EXPECT_TRUE (wait ([&] (Layout const& l) { return ! l.windows().empty() && l.windows().front().bounds == settings_window; }))
        << main_window().bounds.toString() << " left on the settings page, " << settings_window.toString() << " before";
    session.save ("full_settings_after_full_screen");
}

//==============================================================================
// The patch bar: every button has room, in both forms

// The compact bar in the status bar (expanded by its arrow) and the full one beside the
// sub-panels that hold it: every file button shows inside the bar, the window and the screen,
// apart from the others.
TEST_F (ScreenWindowFitTest, EveryFileButtonOfThePatchBarHasRoomInBothForms)
{
    juce::StringArray const buttons { "Load Bank", "Save Bank", "Load Sysex Patch", "Load Sysex Bank",
                                      "Save Sysex Patch", "Save Sysex Bank" };

    auto const check = [&] (juce::String const& form) {
        SCOPED_TRACE (form.toStdString());
        last = session.settled();
        auto const* bar = last.of_kind ("kel_gui::Presets_UI");
        ASSERT_NE (bar, nullptr);
        std::vector<Item> shown;

        for (auto const& text : buttons)
        {
            auto const* b = last.with_text_within (text, "Button", "Presets_UI");
            EXPECT_NE (b, nullptr) << text << " cannot be reached";

            if (b == nullptr)
                continue;

            EXPECT_TRUE (bar->bounds.contains (b->bounds) && main_window().bounds.contains (b->bounds) && screen().contains (b->bounds))
                << text << " " << b->bounds.toString();

            for (auto const& other : shown)
                EXPECT_FALSE (other.bounds.intersects (b->bounds)) << text << " over " << other.text;

            shown.push_back (*b);
        }

        session.save ("patch_bar_" + form.replaceCharacter (' ', '_').toLowerCase());
    };

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Expand_Arrow") != nullptr; }));
    session.click (last.of_kind ("Expand_Arrow")->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { auto const* a = l.of_kind ("Expand_Arrow"); return a != nullptr && a->has_flag ("on"); }));
    check ("compact");

    press ("Full");

    for (auto const* sub : { "Rand Morph", "Faves", "Settings" })
    {
        select (sub);
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text_within ("Load Sysex Patch", "Button", "Presets_UI") != nullptr
                                                         && l.of_kind ("Presets_UI") != nullptr && l.of_kind ("Presets_UI")->bounds.getHeight() > 100; }));
        check (sub);
    }
}

//==============================================================================
// The bank and the pads beside it

// The Perf sub-panel lays out the bank and the pads alike at a start with the sub-panel open and
// after any page switch.
TEST_F (ScreenWindowFitTest, TheBankAndThePadsKeepOneLayoutFromTheStart)
{
    auto const parts = [&] {
        last = session.settled();
        std::vector<juce::Rectangle<int>> found;

        for (auto const& i : last.items())
            if (i.kind.contains ("PerformControls") || i.kind.contains ("XYUI") || i.kind.contains ("XYPanel"))
                found.push_back (i.bounds);

        // In the order of their places: the layout lists them front to back, which a switch changes.
        std::sort (found.begin(), found.end(), [] (auto const& a, auto const& b) {
            return std::make_tuple (a.getX(), a.getY(), a.getWidth(), a.getHeight()) < std::make_tuple (b.getX(), b.getY(), b.getWidth(), b.getHeight());
        });
        return found;
    };

    press ("Full");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PerformControls") != nullptr; }));
    auto const first = parts();
    ASSERT_EQ (first.size(), 6u) << "the bank, the panel and four pads";
    select ("Synth 2");
    EXPECT_EQ (parts(), first) << "after a page switch";

    restart();
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("PerformControls") != nullptr; }));
    EXPECT_EQ (parts(), first) << "at a start with the sub-panel open";
    session.save ("bank_and_pads_at_start");
    select ("Session");
    EXPECT_EQ (parts(), first) << "after a page switch after the start";
}

//==============================================================================
// The performance page's morph column

TEST_F (ScreenWindowFitTest, TheMorphColumnKeepsItsListsOffThePositionAndItsButtonWhole)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Perform", "ToggleButton") != nullptr; }));
    session.click (need_named (last, "Perform", "ToggleButton").centre());
    select ("Perform");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Banks", "Button") != nullptr; }));

    // The page shows the morph column already, or Morph brings it.
    last = session.settled();

    if (last.of_kind ("MorphControls") == nullptr)
        select ("Morph");

    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("MorphControls") != nullptr; }));
    last = session.settled();
    auto const column = *last.of_kind ("MorphControls");
    auto const inside = last.descendants (column);
    auto const of = [&] (juce::String const& name, juce::String const& kind) {
        auto const it = std::find_if (inside.begin(), inside.end(), [&] (Item const& i) { return i.name == name && i.kind.contains (kind); });
        return it != inside.end() ? it->bounds : juce::Rectangle<int>();
    };
    auto const first = of ("Preset 1", "MultiCombo"), second = of ("Preset 2", "MultiCombo");
    auto const position = std::find_if (inside.begin(), inside.end(), [] (Item const& i) { return i.kind.contains ("Slider"); });
    ASSERT_NE (position, inside.end());
    EXPECT_FALSE (position->bounds.intersects (first)) << position->bounds.toString() << " under " << first.toString();
    EXPECT_FALSE (position->bounds.intersects (second)) << position->bounds.toString() << " under " << second.toString();

    // "Exclude Morph" on two lines of a legible size: two words of up to seven letters each.
    auto const exclude = of ("Exclude Morph", "Button");
    EXPECT_GE (exclude.getWidth(), 80) << exclude.toString();
    EXPECT_GE (exclude.getHeight(), 36) << exclude.toString();
    EXPECT_TRUE (column.bounds.contains (exclude));
    session.save ("perform_morph_column");
}

} // namespace
