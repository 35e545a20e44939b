// The keys act on the control under the pointer, in the built standalone driven with real X
// events: once Osc 1's "Wave" grid has closed (by Escape, by a pick), Up with the pointer over a
// blank spot of the status bar or over LFO 1's Key Sync toggle changes neither Wave nor any
// section's mark nor Store, though the combo keeps the focus; over "Res" the same key turns Res.

#include "screen/ScreenLooks.h"

#include <gtest/gtest.h>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

// How the grid closes.
enum class Close
{
    escape,   // Escape
    pick,     // a click on another item of the grid
};

// Where the pointer rests while Up is pressed.
enum class Place
{
    status_blank,   // a spot of the status bar with no control on it
    key_sync,       // LFO 1's "Key Sync" button
};

struct Follow_Case
{
    char const* name;
    Close close;
    Place place;
};

std::vector<Follow_Case> const& follow_cases()
{
    static std::vector<Follow_Case> const cases {
        { "EscapeThenStatusBar", Close::escape, Place::status_blank },
        { "EscapeThenKeySync", Close::escape, Place::key_sync },
        { "PickThenStatusBar", Close::pick, Place::status_blank },
        { "PickThenKeySync", Close::pick, Place::key_sync },
    };
    return cases;
}

class ScreenKeysFollowPointerTest : public kf_screen::Fixture, public ::testing::WithParamInterface<std::size_t>
{
protected:
    Follow_Case const& the_case() const { return follow_cases()[GetParam()]; }

    static Item const* grid (Layout const& l) { return l.with_name ("Wave", "SelectionComponent"); }

    // Another item of the open grid than the one the combo shows.
    static juce::Point<int> other_cell (Layout const& l, juce::String const& shown)
    {
        auto const* g = grid (l);
        EXPECT_NE (g, nullptr);

        if (g != nullptr)
            for (auto const& i : l.descendants (*g))
                if (i.kind.contains ("Label") && i.text.isNotEmpty() && i.text != shown)
                    return i.centre();

        ADD_FAILURE() << "no other item in the grid";
        return {};
    }

    // A spot of the status bar that lies over none of its controls.
    static juce::Point<int> status_blank (Layout const& l)
    {
        auto const* bar = l.of_kind ("StatusBar");
        EXPECT_NE (bar, nullptr);

        if (bar == nullptr)
            return {};

        auto const children = l.descendants (*bar);
        auto const y = bar->bounds.getCentreY();

        for (auto x = bar->bounds.getRight() - 3; x > bar->bounds.getX(); x -= 3)
            if (std::none_of (children.begin(), children.end(), [x, y] (Item const& i) { return i.bounds.expanded (2).contains (x, y); }))
                return { x, y };

        ADD_FAILURE() << "no blank spot on the status bar";
        return {};
    }

    juce::Point<int> place (Layout const& l) const
    {
        if (the_case().place == Place::status_blank)
            return status_blank (l);

        // The toggle reads "Free" or "Key Synced"; LFO 1's is the top-left one.
        auto const toggles = l.find_all ([] (Item const& i) { return i.kind.contains ("Button") && (i.text == "Free" || i.text == "Key Synced"); });
        auto const first = std::min_element (toggles.begin(), toggles.end(), [] (Item const& a, Item const& b) {
            return std::make_pair (a.bounds.getY(), a.bounds.getX()) < std::make_pair (b.bounds.getY(), b.bounds.getX());
        });
        EXPECT_NE (first, toggles.end()) << "LFO 1's Key Sync shows";
        return first != toggles.end() ? first->centre() : juce::Point<int>();
    }

    juce::String wave_text()
    {
        last = session.settled();
        auto const* wave = kf_screen::top_left_combo (last, "Wave");
        return wave != nullptr ? wave->text : juce::String();
    }
};

TEST_P (ScreenKeysFollowPointerTest, UpActsOnlyUnderThePointerAfterAGridCloses)
{
    auto const& c = the_case();
    ASSERT_TRUE (wait ([] (Layout const& l) { return kf_screen::top_left_combo (l, "Wave") != nullptr; })) << "Osc 1's Wave shows";
    auto const at_start = kf_screen::top_left_combo (last, "Wave")->text;
    session.click (kf_screen::top_left_combo (last, "Wave")->centre());
    ASSERT_TRUE (wait ([] (Layout const& l) { return grid (l) != nullptr; })) << "the grid opens";

    if (c.close == Close::escape)
        session.key ("Escape");
    else
        session.click (other_cell (last, at_start));

    ASSERT_TRUE (wait ([] (Layout const& l) { return grid (l) == nullptr; })) << "the grid closes";
    auto const wave_before = wave_text();
    auto const* wave = kf_screen::top_left_combo (last, "Wave");
    ASSERT_NE (wave, nullptr);
    auto const parts = last.descendants (*wave);
    if (c.close == Close::escape)
        EXPECT_TRUE (wave->has_flag ("focus") || std::any_of (parts.begin(), parts.end(), [] (Item const& i) { return i.has_flag ("focus"); }))
            << "Wave keeps the focus";
    EXPECT_EQ (wave_before != at_start, c.close == Close::pick);
    auto const osc_marked = kf_screen::section_marked (last, "Osc 1");
    EXPECT_EQ (osc_marked, c.close == Close::pick) << "a pick marks Osc 1, Escape does not";
    auto const res_before = slider_value ("Res");
    ASSERT_GE (res_before, 0.0);
    session.move_to (place (last));
    last = session.settled();
    auto const store_before = kf_screen::store_face (session, last);

    session.key ("Up");
    session.key ("Up");

    EXPECT_EQ (wave_text(), wave_before) << "Wave stays";
    EXPECT_EQ (kf_screen::section_marked (last, "Osc 1"), osc_marked) << "Osc 1's mark stays as it was";
    EXPECT_FALSE (kf_screen::section_marked (last, "Filter"));
    EXPECT_EQ (slider_value ("Res"), res_before);
    EXPECT_EQ (kf_screen::pixels_apart (store_before, kf_screen::store_face (session, last)), 0) << "Store keeps its look";
    session.save (juce::String ("keys_follow_pointer_") + c.name);

    auto const res = kf_screen::Fixture::need_named (last, "Res", "MySlider");
    session.move_to (res.centre());
    session.key ("Up");
    EXPECT_TRUE (wait ([&] (Layout const&) { return slider_value ("Res") == res_before + 1; })) << "Res turns under the pointer";
    EXPECT_TRUE (wait ([] (Layout const& l) { return kf_screen::section_marked (l, "Filter"); })) << "the Filter shows the mark";
    EXPECT_EQ (wave_text(), wave_before) << "Wave stays";
}

INSTANTIATE_TEST_SUITE_P (Closings, ScreenKeysFollowPointerTest, ::testing::Range<std::size_t> (0, follow_cases().size()),
                          [] (auto const& c) { return std::string (follow_cases()[c.param].name); });

} // namespace
