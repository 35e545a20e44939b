// Inputs where the mouse cannot reach, in the built standalone driven with real X events and
// judged from the layout, the X server's own pictures and the emulated device.
//
// A right-click, a double-click and a drag over a dial: under the Help overlay (at a start, and
// with Help pressed later), beside Osc 1's open Wave grid and beside the open Audition panel, a
// right-click on Res opens no menu and a double-click or a drag on Cutoff leaves it where it is;
// the dials, the Filter's mark and Store stay. The press that closes the grid is the grid's: it
// begins no double-click and no drag. Once nothing blocks them, the right-click opens the mapping
// menu and the double-click resets Cutoff.
//
// Further down: name editors, and the Keys page's piano and pads, beside an open grid.

#include "screen/ScreenBlockers.h"
#include "screen/ScreenRoutes.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Blocker;
using kf_screen::Layout;

struct Way_Case
{
    char const* name;
    Blocker blocker;
    char const* combo;   // the combo whose grid opens (grid only)
};

std::vector<Way_Case> const& way_cases()
{
    static std::vector<Way_Case> const cases {
        { "HelpAtAStart", Blocker::help_at_start, "" },
        { "HelpPressedLater", Blocker::help_pressed, "" },
        { "Osc1WaveGrid", Blocker::grid, "Wave" },
        { "Audition", Blocker::audition, "" },
    };
    return cases;
}

class ScreenEveryWayBlockedTest : public kf_screen::Blocker_Fixture, public ::testing::WithParamInterface<std::size_t>
{
protected:
    Way_Case const& the_case() const { return way_cases()[GetParam()]; }

    bool is_open (Layout const& l) const { return Blocker_Fixture::is_open (l, the_case().blocker, the_case().combo); }
    void open() { Blocker_Fixture::open (the_case().blocker, the_case().combo); }

    static bool menu_shows (Layout const& l) { return l.of_kind ("PopupMenu") != nullptr; }

    juce::Point<int> centre_of (juce::String const& dial)
    {
        last = session.settled();
        auto const* item = last.with_name (dial, "MySlider");
        EXPECT_NE (item, nullptr) << dial;
        return item != nullptr ? item->centre() : juce::Point<int>();
    }

    void right_click (juce::String const& dial) { session.click (centre_of (dial), 3); }

    // When the second click of a double-click comes.
    enum class Second_Click
    {
        at_once,             // straight after the first, well within the double-click time
        after_first_handled  // once the application has handled the first (a blocker closing on
                             // it) and what that posted: on a loaded machine that may be later
                             // than the double-click time, and the second press is then a click
                             // of its own, which must change nothing either
    };

    void double_click (juce::String const& dial, Second_Click second)
    {
        auto const at = centre_of (dial);
        session.click (at);

        if (second == Second_Click::after_first_handled)
            session.layout();

        session.click (at);
    }

    // What a double-click is checked against.
    struct Seen
    {
        double res = 0, cutoff = 0;
        bool marked = false;
        juce::Image store;
    };

    Seen seen()
    {
        last = session.settled();
        return { slider_value ("Res"), slider_value ("Cutoff"), marked (last, "Filter"), store_face() };
    }

    void expect_unchanged (Seen const& before, char const* after_what)
    {
        SCOPED_TRACE (after_what);
        auto const now = seen();
        EXPECT_FALSE (menu_shows (last)) << "no menu opens";
        EXPECT_EQ (now.res, before.res) << "Res stays";
        EXPECT_EQ (now.cutoff, before.cutoff) << "Cutoff stays";
        EXPECT_EQ (now.marked, before.marked) << "the Filter's mark stays";
        EXPECT_EQ (pixels_apart (before.store, now.store), 0) << "Store keeps its look";
    }
};

TEST_P (ScreenEveryWayBlockedTest, ARightClickOrADoubleClickActsOnlyWhereTheMouseCould)
{
    open();
    ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_name ("Cutoff", "MySlider") != nullptr; }));
    auto const before = seen();
    ASSERT_FALSE (before.marked);
    ASSERT_GT (before.cutoff, 0.0) << "a reset shows";

    right_click ("Res");
    expect_unchanged (before, "a right-click on Res");

    if (GetParam() == 0)
        session.save ("every_way_blocked");

    // The right-click closed the grid (the press was the grid's): it opens again.
    if (! is_open (last))
        open();

    double_click ("Cutoff", Second_Click::after_first_handled);
    expect_unchanged (before, "a double-click on Cutoff");

    if (! is_open (last))
        open();

    // A drag up from Cutoff: the press is the blocker's; what JUCE hands the dial after it
    // turns nothing.
    {
        auto const at = centre_of ("Cutoff");
        session.drag (at, at - juce::Point<int> (0, 80));
    }
    expect_unchanged (before, "a drag on Cutoff");

    if (is_open (last))
        Blocker_Fixture::close (the_case().blocker, the_case().combo);

    right_click ("Res");
    EXPECT_TRUE (wait ([] (Layout const& l) { return menu_shows (l) && l.with_text ("MIDI Learn", "PopupMenu") != nullptr; }))
        << "with nothing over it, the right-click opens the mapping menu";
    session.key ("Escape");
    ASSERT_TRUE (wait ([] (Layout const& l) { return ! menu_shows (l); }));

    double_click ("Cutoff", Second_Click::at_once);
    EXPECT_TRUE (wait ([this] (Layout const&) { return slider_value ("Cutoff") == 0.0; })) << "the double-click resets Cutoff";
    EXPECT_TRUE (wait ([] (Layout const& l) { return marked (l, "Filter"); })) << "the Filter shows the mark";
}

INSTANTIATE_TEST_SUITE_P (Blockers, ScreenEveryWayBlockedTest, ::testing::Range<std::size_t> (0, way_cases().size()),
                          [] (auto const& c) { return std::string (way_cases()[c.param].name); });

} // namespace

// A click on a name editor (the patch bar's name box, a V-Macro's name) beside an open grid: the
// press is the grid's and closes it, and its release, which comes after the grid has gone, opens
// no editor and leaves the name as it was. With no grid open, the same click opens the editor.
namespace
{

struct Name_Case
{
    char const* name;
    char const* page;    // the selector's page the name is on (none: the synth page at a start)
    char const* combo;   // the combo beside it whose grid opens
    kf_screen::Item (*find) (Layout const&, juce::Rectangle<int> grid);   // the name's text box
};

// The label inside the bar's patch name combo.
kf_screen::Item patch_name_box (Layout const& l, juce::Rectangle<int>)
{
    if (auto const* combo = l.with_name ("PresetNames", "MultiCombo"))
        for (auto const& i : l.descendants (*combo))
            if (i.kind.contains ("Label") || i.kind.contains ("Combo_Text_Box"))
                return i;

    return {};
}

// The top-left V-Macro name the grid leaves uncovered.
kf_screen::Item vmacro_name (Layout const& l, juce::Rectangle<int> grid)
{
    kf_screen::Item best;

    for (auto const& i : l.items())
        if (i.name == "MacroName" && i.kind.contains ("MyLabel") && ! grid.intersects (i.bounds)
            && (best.bounds.isEmpty() || std::make_pair (i.bounds.getY(), i.bounds.getX()) < std::make_pair (best.bounds.getY(), best.bounds.getX())))
            best = i;

    return best;
}

std::vector<Name_Case> const& name_cases()
{
    static std::vector<Name_Case> const cases {
        { "PatchNameBesideTheGenreGrid", "", "Genre", patch_name_box },
        { "VMacroNameBesideItsDestGrid", "V-Macro", "Dest", vmacro_name },
    };
    return cases;
}

class ScreenNameEditorBlockedTest : public kf_screen::Blocker_Fixture, public ::testing::WithParamInterface<std::size_t>
{
protected:
    Name_Case const& the_case() const { return name_cases()[GetParam()]; }

    bool grid_open (Layout const& l) const { return is_open (l, Blocker::grid, the_case().combo); }

    juce::Rectangle<int> grid_bounds (Layout const& l) const
    {
        auto const* grid = l.with_name (the_case().combo, "SelectionComponent");
        return grid != nullptr ? grid->bounds : juce::Rectangle<int>();
    }

    // The name's editor showing: a text editor over the name's box.
    static bool editing (Layout const& l, kf_screen::Item const& name)
    {
        return l.find ([&] (kf_screen::Item const& i) { return i.kind.contains ("TextEditor") && name.bounds.intersects (i.bounds); }) != nullptr;
    }

    // A click at a hand's pace: the application handles the press (a grid closing on it) before
    // the release comes.
    void click_slowly (juce::Point<int> at)
    {
        session.move_to (at);
        session.settled();
        session.mouse_button (true);
        session.settled();
        session.mouse_button (false);
    }
};

TEST_P (ScreenNameEditorBlockedTest, TheClickThatClosesAGridOpensNoNameEditor)
{
    if (juce::String (the_case().page).isNotEmpty())
        select (the_case().page);

    ASSERT_NO_FATAL_FAILURE (Blocker_Fixture::open (Blocker::grid, the_case().combo));
    auto const grid = grid_bounds (last);
    auto const name = the_case().find (last, grid);
    ASSERT_FALSE (name.bounds.isEmpty()) << "the name shows";
    ASSERT_FALSE (grid.contains (name.centre())) << "the grid leaves the name uncovered";
    ASSERT_FALSE (editing (last, name));

    click_slowly (name.centre());
    ASSERT_TRUE (wait ([this] (Layout const& l) { return ! grid_open (l); })) << "the press closes the grid";
    // The release came before the probe's request: the layout shows what it did, and what it posted.
    last = session.settled();
    session.save (juce::String ("name_editor_blocked_") + the_case().name);
    EXPECT_FALSE (editing (last, name)) << "no editor opens";
    EXPECT_EQ (the_case().find (last, grid).text, name.text) << "the name stays";

    click_slowly (name.centre());
    EXPECT_TRUE (wait ([&] (Layout const& l) { return editing (l, name); })) << "with no grid open, the click opens the editor";
    session.save (juce::String ("name_editor_open_") + the_case().name);
    session.key ("Escape");
    EXPECT_TRUE (wait ([&] (Layout const& l) { return ! editing (l, name) && the_case().find (l, grid).text == name.text; }))
        << "Escape closes the editor and keeps the name";
}

INSTANTIATE_TEST_SUITE_P (Names, ScreenNameEditorBlockedTest, ::testing::Range<std::size_t> (0, name_cases().size()),
                          [] (auto const& c) { return std::string (name_cases()[c.param].name); });

} // namespace

// The Keys page's piano and its pads (its "Iso" view) beside the page's open view grid, with an
// emulated Reruzov as the application's MIDI device: the press is the grid's and closes it; no
// note reaches the device and nothing is drawn played. With no grid open, the same click plays its
// note. (The Drumpad page shows no combo, and no route on the desktop disables a keyboard page.)
namespace
{

struct Play_Case
{
    char const* name;
    char const* view;   // the Keys page's view, picked from its "ViewMode" grid first
    int drag_notes;     // the notes a drag across two keys plays with nothing in the way
};

std::vector<Play_Case> const& play_cases()
{
    static std::vector<Play_Case> const cases {
        { "PianoBesideTheViewGrid", "Standard", 3 },
        { "PadBesideTheViewGrid", "Iso", 1 },
    };
    return cases;
}

kf_screen::Options with_reruzov()
{
    kf_screen::Options options;
    options.device = kf_screen::Device_Model::reruzov;
    return options;
}

class ScreenPlayBlockedTest : public kf_screen::Blocker_Fixture, public ::testing::WithParamInterface<std::size_t>
{
public:
    ScreenPlayBlockedTest() : Blocker_Fixture (with_reruzov()) {}

protected:
    static constexpr char const* view_combo = "ViewMode";

    Play_Case const& the_case() const { return play_cases()[GetParam()]; }

    static bool grid_open (Layout const& l) { return is_open (l, Blocker::grid, view_combo); }

    static kf_screen::Item board (Layout const& l)
    {
        auto const* b = l.find ([] (kf_screen::Item const& i) { return i.kind.contains ("gui::Keyboard") && i.name == "Keyboard"; });
        return b != nullptr ? *b : kf_screen::Item {};
    }

    // What the click plays, away from the grid: a white key's column on the piano's right, or the
    // bottom-right pad.
    static juce::Rectangle<int> played_area (Layout const& l)
    {
        if (auto const* piano = l.of_kind ("Piano_View"))
            return piano->bounds.withTrimmedLeft (piano->bounds.getWidth() * 3 / 4 - 10).withWidth (20);

        juce::Rectangle<int> pad;

        for (auto const& i : l.items())
            if (i.kind.contains ("Keyboard::Pad") && i.centre().x + i.centre().y > pad.getCentreX() + pad.getCentreY())
                pad = i.bounds;

        return pad;
    }

    // Where the click lands in it: low on the key (where only white keys lie), the pad's centre.
    static juce::Point<int> play_spot (juce::Rectangle<int> area) { return { area.getCentreX(), area.getBottom() - area.getHeight() / 4 }; }

    static int notes_on (std::vector<kf_test::EmulatedDevice::Bytes> const& got)
    {
        return (int) std::count_if (got.begin(), got.end(), [] (auto const& b) { return b.size() == 3 && (b[0] & 0xf0) == 0x90 && b[2] > 0; });
    }

    void click_slowly (juce::Point<int> at)
    {
        session.move_to (at);
        session.settled();
        session.mouse_button (true);
        session.settled();
        session.mouse_button (false);
    }

    void show_view()
    {
        ASSERT_NO_FATAL_FAILURE (Blocker_Fixture::open (Blocker::grid, view_combo));
        auto const* cell = last.find ([this] (kf_screen::Item const& i) { return i.kind.contains ("Label") && i.text == the_case().view
                                                                                  && last.with_name (view_combo, "SelectionComponent")->bounds.contains (i.bounds); });
        ASSERT_NE (cell, nullptr) << the_case().view;
        session.click (cell->centre());
        ASSERT_TRUE (wait ([this] (Layout const& l) { auto const* c = l.with_name (view_combo, "MultiCombo");
                                                      return ! grid_open (l) && c != nullptr && c->text == the_case().view; }));
    }
};

TEST_P (ScreenPlayBlockedTest, TheClickThatClosesAGridPlaysNoNote)
{
    ASSERT_NO_FATAL_FAILURE (kf_screen::perform_pages_on (*this));
    ASSERT_NO_FATAL_FAILURE (kf_screen::open_page (*this, "Keys"));
    ASSERT_NO_FATAL_FAILURE (show_view());
    last = session.settled();
    auto const area = played_area (last);
    auto const at = play_spot (area);
    ASSERT_FALSE (board (last).bounds.isEmpty()) << "the keys show";
    ASSERT_FALSE (area.isEmpty());

    // The key as it looks with the pointer resting on it.
    session.move_to (at);
    auto const resting = session.stable_capture().getClippedImage (area);

    ASSERT_NO_FATAL_FAILURE (Blocker_Fixture::open (Blocker::grid, view_combo));
    ASSERT_FALSE (last.with_name (view_combo, "SelectionComponent")->bounds.intersects (area)) << "the grid leaves the key uncovered";
    device().clear_received();
    click_slowly (at);
    ASSERT_TRUE (wait ([] (Layout const& l) { return ! grid_open (l); })) << "the press closes the grid";
    // The release came before the probe's request: the picture shows what it drew.
    auto const after = session.stable_capture();
    session.save (juce::String ("play_blocked_") + the_case().name);
    EXPECT_EQ (notes_on (device_received()), 0) << "no note reaches the device";
    EXPECT_EQ (pixels_apart (resting, after.getClippedImage (area)), 0) << "the key is not drawn played";

    // Nor does a drag across the keys that began with that press.
    ASSERT_NO_FATAL_FAILURE (Blocker_Fixture::open (Blocker::grid, view_combo));
    session.drag (at, at - juce::Point<int> (160, 0));
    ASSERT_TRUE (wait ([] (Layout const& l) { return ! grid_open (l); })) << "the press closes the grid";
    session.save (juce::String ("play_blocked_drag_") + the_case().name);
    EXPECT_EQ (notes_on (device_received()), 0) << "the drag plays no note";

    // The application sends its notes in order: a note the blocked press or drag had sent would
    // reach the device before this click's, so the record then holds this one note alone.
    click_slowly (at);
    EXPECT_TRUE (device_wait ([] (auto const& got) { return notes_on (got) >= 1; })) << "with no grid open, the click plays its note";
    EXPECT_EQ (notes_on (device_received()), 1) << "the blocked press and drag played no note, not even late";

    device().clear_received();
    session.drag (at, at - juce::Point<int> (160, 0));
    EXPECT_TRUE (device_wait ([this] (auto const& got) { return notes_on (got) == the_case().drag_notes; }))
        << "with no grid open, the drag plays " << the_case().drag_notes << " notes";
}

INSTANTIATE_TEST_SUITE_P (Keys, ScreenPlayBlockedTest, ::testing::Range<std::size_t> (0, play_cases().size()),
                          [] (auto const& c) { return std::string (play_cases()[c.param].name); });

} // namespace
