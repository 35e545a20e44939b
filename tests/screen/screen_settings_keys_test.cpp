// The settings page and the keys over a dial, in the built standalone driven with real X events
// and judged from the X server's own pictures: the settings page, grown to the screen's bottom
// edge, brings its last rows into view with the wheel alone; Up over a hovered dial turns it
// after a click on "Undo" (which then disables itself), after a click on the Morph slider, at a
// start without the help, and after each dialog, also once a blank spot has been clicked.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

//==============================================================================
// The settings page scrolls like a list

// The window's settings file with the window's top-left corner in it, as the window stores it when
// it is moved: the window opens there.
kf_screen::Options window_at (std::optional<juce::Point<int>> top_left)
{
    kf_screen::Options options;

    if (top_left)
        options.before_start = [at = *top_left] (juce::File const& home) {
            auto const file = home.getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.settings");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                  "  <VALUE name=\"windowX\" val=\"" + juce::String (at.x) + "\"/>\r\n"
                                  "  <VALUE name=\"windowY\" val=\"" + juce::String (at.y) + "\"/>\r\n"
                                  "</PROPERTIES>\r\n");
        };

    return options;
}

// The page's last rows on both sides, which the page must show whole once scrolled.
struct Row_Item
{
    char const* text;
    char const* kind;
};

constexpr Row_Item last_rows[] = {
    { "Ignore Session Patch", "ToggleButton" }, { "Track Session Change", "ToggleButton" },
    { "Show Macro Bar", "ToggleButton" },       { "Show Multi Macro/Mod", "ToggleButton" },
    { "Load", "TextButton" },                   { "Save", "TextButton" },
    { "Check for Updates", "TextButton" },
};

class ScreenSettingsWheelTest : public kf_screen::Fixture,
                                public ::testing::WithParamInterface<std::optional<juce::Point<int>>>
{
protected:
    ScreenSettingsWheelTest() : kf_screen::Fixture (window_at (GetParam())) {}

    // The part of the settings page that shows: inside the window and the screen (empty when
    // the page does not show).
    juce::Rectangle<int> page_shown (Layout const& l) const
    {
        auto const* page = l.of_kind ("Reruzov_Setup");
        auto const windows = l.windows();

        if (page == nullptr || windows.empty())
            return {};

        return page->bounds.getIntersection (windows.front().bounds).getIntersection ({ session.screen_w(), session.screen_h() });
    }

    // Each of the last rows the page holds, and whether it lies wholly in the part that shows.
    std::vector<std::pair<Item, bool>> rows_in_view (Layout const& l) const
    {
        std::vector<std::pair<Item, bool>> rows;
        auto const* page = l.of_kind ("Reruzov_Setup");

        if (page == nullptr)
            return rows;

        auto const area = page_shown (l);
        auto const inside = l.descendants (*page);

        for (auto const& r : last_rows)
        {
            auto const item = std::find_if (inside.begin(), inside.end(), [&r] (Item const& i) {
                return i.text == r.text && i.kind.contains (r.kind);
            });

            if (item != inside.end())
                rows.emplace_back (*item, area.contains (item->bounds));
        }

        return rows;
    }

    bool all_in_view (Layout const& l) const
    {
        auto const rows = rows_in_view (l);
        return rows.size() == std::size (last_rows)
               && std::all_of (rows.begin(), rows.end(), [] (auto const& r) { return r.second; });
    }
};

// The window opens at its default place, or at y = 250; "Settings" grows it down to the screen's
// bottom edge, and the page's last rows lie below that edge. Wheel notches over the page, with
// the pointer over the "Synth MIDI" list and then over whatever the rows bring under it, bring
// each of the last rows wholly into view: no drag of the scroll bar is needed.
TEST_P (ScreenSettingsWheelTest, TheWheelBringsTheLastRowsIntoView)
{
    press ("Full");
    select ("Settings");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_Setup") != nullptr; }));
    last = session.settled();
    auto const window = main_window().bounds;
    EXPECT_EQ (window.getBottom(), session.screen_h()) << "the window grows to the screen's bottom edge: " << window.toString();
    ASSERT_EQ (rows_in_view (last).size(), std::size (last_rows));
    ASSERT_FALSE (all_in_view (last)) << "rows lie below the edge, so the wheel has something to do";

    auto const page = page_shown (last);
    auto const* bar = last.find ([&] (Item const& i) { return i.kind.contains ("ScrollBar") && page.contains (i.bounds); });
    ASSERT_NE (bar, nullptr) << "a scroll bar shows";
    EXPECT_EQ (bar->bounds.getWidth(), 20) << "as wide as the other lists' bars";

    auto const* list = last.with_name ("Synth MIDI", "MultiCombo");
    ASSERT_NE (list, nullptr);
    auto const over = list->centre();
    auto notches = 0;

    for (; notches < 12 && ! all_in_view (last); ++notches)
    {
        session.click (over, 5);   // one notch down
        last = session.settled();
    }

    for (auto const& [item, shown] : rows_in_view (last))
        EXPECT_TRUE (shown) << "\"" << item.text << "\" at " << item.bounds.toString() << " after " << notches
                            << " notches, the page showing " << page_shown (last).toString();

    EXPECT_LE (notches, 6) << "a notch moves the rows by rows, not by pixels";
    session.move_to ({ 0, 0 });   // no tooltip over the picture
    session.stable_capture();
    session.save (GetParam() ? "settings_wheel_last_row_at_250" : "settings_wheel_last_row");
}

INSTANTIATE_TEST_SUITE_P (Places, ScreenSettingsWheelTest,
                          ::testing::Values (std::optional<juce::Point<int>> {}, std::optional (juce::Point<int> (100, 250))),
                          [] (auto const& place) { return place.param ? std::string ("AtY250") : std::string ("AtTheDefaultPlace"); });

//==============================================================================
// The keys over a dial

class ScreenDialKeysTest : public kf_screen::Fixture
{
protected:
    // A click on the button of that text below a component of that kind.
    void press_within (juce::String const& text, juce::String const& within)
    {
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text_within (text, "Button", within) != nullptr; }))
            << "no button \"" << text << "\" in " << within;
        session.click (last.with_text_within (text, "Button", within)->centre());
    }

    // Up over the Filter's "Res" dial turns it one step.
    void up_turns_res (juce::String const& after)
    {
        last = session.settled();
        auto const* res = last.with_name ("Res", "MySlider");
        ASSERT_NE (res, nullptr);
        session.move_to (res->centre());
        auto const before = slider_value ("Res");
        session.key ("Up");
        EXPECT_TRUE (wait ([&] (Layout const&) { return slider_value ("Res") == before + 1.0; }))
            << "Res stays at " << before << " after " << after;
    }

    // A dialog's button, once the dialog shows it.
    void answer (juce::String const& button)
    {
        auto const in_dialog = [&button] (Layout const& l) -> Item const* {
            auto const* dialog = l.modal();
            if (dialog == nullptr)
                return nullptr;
            for (auto const& i : l.descendants (*dialog))
                if (i.kind.contains ("Button") && i.text == button)
                    return l.find ([&i] (Item const& j) { return j.index == i.index; });
            return nullptr;
        };
        ASSERT_TRUE (wait ([&] (Layout const& l) { return in_dialog (l) != nullptr; })) << "no dialog with " << button;
        session.click (in_dialog (last)->centre());
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the dialog stays";
    }

    // A point of the main window over which nothing takes a click: no control, only the
    // background of a panel or of the window.
    std::optional<juce::Point<int>> blank_spot (Layout const& l) const
    {
        auto const window = main_window();
        juce::StringArray const controls { "Button", "Slider", "Label", "Combo", "TextEditor", "ListBox", "SelectionComponent",
                                           "KeyboardComponent", "TreeView", "PopupMenu", "ScrollBar", "XYPad", "Toggle" };
        auto const is_control = [&controls] (Item const& i) {
            return std::any_of (controls.begin(), controls.end(), [&i] (auto const& c) { return i.kind.contains (c); });
        };
        for (int y = window.bounds.getY() + 60; y < window.bounds.getBottom() - 10; y += 7)
            for (int x = window.bounds.getX() + 10; x < window.bounds.getRight() - 10; x += 7)
            {
                auto const& items = l.items();
                auto const under = [&] (Item const& i) { return i.window == window.window && i.bounds.contains (x, y); };
                auto const inside_panel = std::any_of (items.begin(), items.end(), [&] (Item const& i) { return under (i) && i.depth > 3; });
                if (inside_panel && std::none_of (items.begin(), items.end(), [&] (Item const& i) { return under (i) && is_control (i); }))
                    return juce::Point<int> { x, y };
            }
        return std::nullopt;
    }

    bool undo_enabled (Layout const& l) const
    {
        auto const* undo = l.with_text_within ("Undo", "Button", "RandControls");
        return undo != nullptr && ! undo->has_flag ("off");
    }
};

// "Full", "Rand Morph": the randomise and morph panels under the synth page. "Rand" enables
// "Undo"; a click on "Undo" steps back and disables it, which leaves no component with the
// keyboard focus; a click on the Morph slider leaves the focus on the slider's caption, and the
// slider takes Up and Down for itself. After each click Up over the "Res" dial turns it a step.
TEST_F (ScreenDialKeysTest, UpOverAHoveredDialAfterUndoAndAfterTheMorphSlider)
{
    press ("Full");
    select ("Rand Morph");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text_within ("Undo", "Button", "RandControls") != nullptr
                                                     && l.with_name ("morph", "MySlider") != nullptr
                                                     && l.with_name ("Res", "MySlider") != nullptr; }));

    // The window takes the keys once its start-up has run: Up is pressed until the dial moves.
    auto const at_start = slider_value ("Res");
    session.move_to (last.with_name ("Res", "MySlider")->centre());
    ASSERT_TRUE (wait ([&] (Layout const&) { session.key ("Up"); return slider_value ("Res") != at_start; }));

    press_within ("Rand", "RandControls");
    ASSERT_TRUE (wait ([this] (Layout const& l) { return undo_enabled (l); }));
    press_within ("Undo", "RandControls");
    ASSERT_TRUE (wait ([this] (Layout const& l) { return l.with_text_within ("Undo", "Button", "RandControls") != nullptr
                                                         && ! undo_enabled (l); }))
        << "Undo disables itself with nothing left to undo";
    up_turns_res ("a click on Undo");

    last = session.settled();
    auto const* morph = last.with_name ("morph", "MySlider");
    ASSERT_NE (morph, nullptr);
    session.click (morph->centre());
    up_turns_res ("a click on the Morph slider");
    session.save ("dial_keys_after_morph");
}

} // namespace

namespace
{

// The ways a dialog opens over the window, each ended by one of its buttons.
enum class Opening
{
    shift_store,          // SHIFT+Store asks for the name to store under
    next_after_an_edit,   // "+" asks before it steps past an edit
};

struct Dialog_Route
{
    char const* name;
    Opening opening;
    char const* answer;
};

std::vector<Dialog_Route> const& dialog_routes()
{
    static std::vector<Dialog_Route> const routes {
        { "StoreOk", Opening::shift_store, "Ok" },
        { "StoreCancel", Opening::shift_store, "Cancel" },
        { "DiscardCancel", Opening::next_after_an_edit, "Cancel" },
        { "DiscardOk", Opening::next_after_an_edit, "Ok" },
    };
    return routes;
}

class ScreenDialKeysAfterDialogTest : public ScreenDialKeysTest, public ::testing::WithParamInterface<std::size_t>
{
protected:
    void open (Opening opening)
    {
        if (opening == Opening::next_after_an_edit)
            turn_resonance_up();

        auto const text = opening == Opening::shift_store ? "Store" : "+";
        ASSERT_TRUE (wait ([text] (Layout const& l) { return l.with_text_within (text, "Button", "Presets_UI") != nullptr; }));
        auto const at = last.with_text_within (text, "Button", "Presets_UI")->centre();

        if (opening == Opening::shift_store)
            session.hold ({ "Shift_L" }, true);
        session.click (at);
        if (opening == Opening::shift_store)
            session.hold ({ "Shift_L" }, false);
    }
};

// The window opens without the help ("Don't show Help at startup"): its frame holds the keyboard
// focus, and the first Up over the dial turns it.
TEST_F (ScreenDialKeysTest, UpOverAHoveredDialAtAStartWithoutTheHelp)
{
    press ("Help");
    press ("Don't show Help at startup");
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text ("Don't show Help at startup", "Button") == nullptr; }));
    // The choice is in the settings file before the application is quit.
    auto const settings = session.home().getChildFile (".config/Knobforge-Reruzov/Knobforge-Reruzov.properties");
    ASSERT_TRUE (wait ([&settings] (Layout const&) { return settings.loadFileAsString().contains ("skip_help_at_startup"); }))
        << settings.getFullPathName();
    ASSERT_TRUE (session.restart_app());
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Res", "MySlider") != nullptr
                                                     && l.find ([] (Item const& i) { return i.has_flag ("focus"); }) != nullptr; }, 60000))
        << "the window shows the dial and holds the keyboard focus";
    EXPECT_EQ (last.with_text ("Don't show Help at startup", "Button"), nullptr) << "the help stays hidden";
    up_turns_res ("a start without the help");
    session.save ("dial_keys_after_start");
}

// A dialog closes and hands the focus back to the window's frame: Up over the dial turns it
// at once, and again after a click on a blank spot of the window.
TEST_P (ScreenDialKeysAfterDialogTest, UpOverAHoveredDialAfterTheDialogAndABlankClick)
{
    auto const& route = dialog_routes()[GetParam()];
    open (route.opening);
    answer (route.answer);
    up_turns_res (juce::String ("the dialog's ") + route.answer);

    last = session.settled();
    auto const blank = blank_spot (last);
    ASSERT_TRUE (blank.has_value()) << "no blank spot in the window";
    session.click (*blank);
    up_turns_res ("a click on a blank spot after the dialog");

    if (GetParam() == 0)
    {
        session.stable_capture();
        session.save ("dial_keys_after_dialog");
    }
}

INSTANTIATE_TEST_SUITE_P (Dialogs, ScreenDialKeysAfterDialogTest, ::testing::Range<std::size_t> (0, dialog_routes().size()),
                          [] (auto const& route) { return std::string (dialog_routes()[route.param].name); });

} // namespace
