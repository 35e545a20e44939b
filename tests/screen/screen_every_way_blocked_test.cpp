// A right-click and a double-click over a dial the mouse cannot turn, in the built standalone
// driven with real X events and judged from the layout and the X server's own pictures: under the
// Help overlay (at a start, and with Help pressed later), beside Osc 1's open Wave grid and beside
// the open Audition panel, a right-click on Res opens no menu and a double-click on Cutoff leaves
// it where it is; the dials, the Filter's mark and Store stay. The press that closes the grid is
// the grid's: it begins no double-click. Once nothing blocks them, the right-click opens the
// mapping menu and the double-click resets Cutoff.

#include "screen/ScreenBlockers.h"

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

    // Two clicks at a hand's pace: the application handles the first (a grid closing on it)
    // before the second comes.
    void double_click (juce::String const& dial)
    {
        auto const at = centre_of (dial);
        session.click (at);
        juce::Thread::sleep (120);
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

    double_click ("Cutoff");
    expect_unchanged (before, "a double-click on Cutoff");

    if (is_open (last))
        Blocker_Fixture::close (the_case().blocker, the_case().combo);

    right_click ("Res");
    EXPECT_TRUE (wait ([] (Layout const& l) { return menu_shows (l) && l.with_text ("MIDI Learn", "PopupMenu") != nullptr; }))
        << "with nothing over it, the right-click opens the mapping menu";
    session.key ("Escape");
    ASSERT_TRUE (wait ([] (Layout const& l) { return ! menu_shows (l); }));

    double_click ("Cutoff");
    EXPECT_TRUE (wait ([this] (Layout const&) { return slider_value ("Cutoff") == 0.0; }, 5000)) << "the double-click resets Cutoff";
    EXPECT_TRUE (wait ([] (Layout const& l) { return marked (l, "Filter"); })) << "the Filter shows the mark";
}

INSTANTIATE_TEST_SUITE_P (Blockers, ScreenEveryWayBlockedTest, ::testing::Range<std::size_t> (0, way_cases().size()),
                          [] (auto const& c) { return std::string (way_cases()[c.param].name); });

} // namespace
