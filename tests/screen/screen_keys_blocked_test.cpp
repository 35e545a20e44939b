// The keys over a dial the mouse cannot turn, in the built standalone driven with real X events
// and judged from the layout and the X server's own pictures: under the Help overlay (at a start,
// and with Help pressed later), beside an open combo grid and beside the open Audition panel, a
// key over a dial changes neither the dial nor its section's mark nor Store, and leaves the
// overlay, the grid or the panel open; once it is closed, the same key turns the dial.

#include "screen/ScreenBlockers.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Blocker;
using kf_screen::Item;
using kf_screen::Layout;

struct Blocked_Case
{
    char const* name;
    Blocker blocker;
    char const* combo;     // the combo whose grid opens (grid only)
    char const* dial;      // the dial the pointer rests over
    char const* section;   // the dial's section title
    char const* key;       // an X keysym
    bool shift;
    int step;              // what one key turns the dial by, once nothing blocks it
};

std::vector<Blocked_Case> const& blocked_cases()
{
    static std::vector<Blocked_Case> const cases {
        { "HelpAtAStart", Blocker::help_at_start, "", "Res", "Filter", "Up", true, 10 },
        { "HelpPressedLater", Blocker::help_pressed, "", "Res", "Filter", "Up", true, 10 },
        { "Osc1WaveGrid", Blocker::grid, "Wave", "Cutoff", "Filter", "Down", false, -1 },
        { "GenreGrid", Blocker::grid, "Genre", "Cutoff", "Filter", "Down", false, -1 },
        { "Audition", Blocker::audition, "", "Cutoff", "Filter", "Down", false, -1 },
    };
    return cases;
}

class ScreenKeysBlockedTest : public kf_screen::Blocker_Fixture, public ::testing::WithParamInterface<std::size_t>
{
protected:
    Blocked_Case const& the_case() const { return blocked_cases()[GetParam()]; }

    bool is_open (Layout const& l) const { return Blocker_Fixture::is_open (l, the_case().blocker, the_case().combo); }
    void open() { Blocker_Fixture::open (the_case().blocker, the_case().combo); }
    void close() { Blocker_Fixture::close (the_case().blocker, the_case().combo); }

    void press_key()
    {
        session.key (the_case().key, the_case().shift ? juce::StringArray { "Shift_L" } : juce::StringArray {});
    }

    bool marked (Layout const& l) const { return Blocker_Fixture::marked (l, the_case().section); }
};

TEST_P (ScreenKeysBlockedTest, AKeyTurnsNoDialTheMouseCannotTurn)
{
    auto const& c = the_case();
    open();
    ASSERT_TRUE (wait ([&c] (Layout const& l) { return l.with_name (c.dial, "MySlider") != nullptr; })) << "the dial shows";
    last = session.settled();
    auto const dial = *last.with_name (c.dial, "MySlider");
    ASSERT_FALSE (marked (last));
    session.move_to (dial.centre());
    auto const before = slider_value (c.dial);
    auto const store_before = store_face();

    for (int i = 0; i < 3; ++i)
        press_key();

    // The keys have been handled once a later layout is read.
    last = session.settled();
    EXPECT_EQ (slider_value (c.dial), before) << "the dial stays";
    EXPECT_FALSE (marked (last)) << "its section shows no mark";
    EXPECT_TRUE (is_open (last)) << "what blocks it stays open";
    auto const store_after = store_face();
    EXPECT_EQ (pixels_apart (store_before, store_after), 0) << "Store keeps its look";

    if (GetParam() == 0)
    {
        session.move_to (dial.centre());
        session.save ("keys_blocked");
    }

    close();
    last = session.settled();
    session.move_to (dial.centre());
    press_key();
    EXPECT_TRUE (wait ([&] (Layout const&) { return slider_value (c.dial) == before + c.step; }))
        << c.dial << " stays at " << before << " once nothing blocks it";
    EXPECT_TRUE (wait ([this] (Layout const& l) { return marked (l); })) << "its section shows the mark";
}

INSTANTIATE_TEST_SUITE_P (Blockers, ScreenKeysBlockedTest, ::testing::Range<std::size_t> (0, blocked_cases().size()),
                          [] (auto const& c) { return std::string (blocked_cases()[c.param].name); });

} // namespace
