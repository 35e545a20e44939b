// A section left out of randomising stays out, in the built standalone driven with real X events
// and judged from the X server's own pictures: "Rand Morph" → "Exclude Rand" → a click on the
// Filter's title (it turns dark) → "Exclude Rand" off; then "Rand" leaves the Filter's dials as
// they were while the other sections' dials change, before and after a restart.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

// The dials of a section by name, each with the value it shows (empty when the section does not
// show).
std::map<juce::String, juce::String> dials_of (Layout const& l, juce::String const& title)
{
    std::map<juce::String, juce::String> dials;
    auto const* label = l.with_name ("Section:" + title, "MyLabel");

    if (label == nullptr)
        return dials;

    for (auto const& i : l.descendants (l.ancestors (*label).front()))
        if (i.kind.contains ("MySlider"))
            dials[i.name] = i.text;

    return dials;
}

struct Row
{
    char const* name;
    bool restart_before_rand;   // the app quits and starts again between leaving out and "Rand"
};

class ScreenStoredRandTest : public kf_screen::Fixture, public ::testing::WithParamInterface<Row>
{
protected:
    static constexpr char const* left_out = "Filter";
    static constexpr char const* taken_in[] = { "Osc 1", "Amp Env" };

    // "Full" then "Rand Morph", unless the randomise panel shows already (the window keeps its
    // panels across a restart).
    void open_rand_morph()
    {
        last = session.settled();

        if (last.with_text_within ("Rand", "Button", "RandControls") == nullptr)
        {
            if (last.with_text_within ("Rand Morph", "Button", "Selector") == nullptr)
                press ("Full");

            select ("Rand Morph");
        }

        ASSERT_TRUE (wait ([] (Layout const& l) { return l.with_text_within ("Rand", "Button", "RandControls") != nullptr; }));
    }

    void press_in_panel (juce::String const& text)
    {
        ASSERT_TRUE (wait ([&] (Layout const& l) { return l.with_text_within (text, "Button", "RandControls") != nullptr; }))
            << "no \"" << text << "\" in the randomise panel";
        session.click (last.with_text_within (text, "Button", "RandControls")->centre());
    }

    bool excluding (Layout const& l) const
    {
        auto const* b = l.with_text_within ("Exclude Rand", "Button", "RandControls");
        return b != nullptr && b->has_flag ("on");
    }

    void set_excluding (bool on)
    {
        press_in_panel ("Exclude Rand");
        ASSERT_TRUE (wait ([&] (Layout const& l) { return excluding (l) == on; })) << "Exclude Rand " << (on ? "on" : "off");
    }

    // How light a title is drawn on the screen (0 black .. 1 full): its face's most common
    // colour. The exclusion mode draws a title taken in with the light mark colour, a title left
    // out dark grey.
    float title_brightness (juce::Image const& picture, Layout const& l, juce::String const& title) const
    {
        auto const* label = l.with_name ("Section:" + title, "MyLabel");
        EXPECT_NE (label, nullptr) << title;
        return label != nullptr ? kf_screen::dominant_colour (picture, label->bounds.reduced (1)).getBrightness() : -1.0f;
    }

    // With "Exclude Rand" on, the left-out Filter's title is dark and the others' light; the
    // picture is saved under name.
    void shoot_marked_titles (juce::String const& name)
    {
        session.move_to ({ 5, session.screen_h() - 5 });   // no hover over a title
        last = session.settled();
        auto const picture = session.stable_capture();
        session.save (name);
        auto const dark = title_brightness (picture, last, left_out);

        for (auto const* t : taken_in)
            EXPECT_LT (dark + 0.3f, title_brightness (picture, last, t)) << left_out << " is darker than " << t;
    }

    // "Rand" times times; each click waits until a taken-in section's dials have moved.
    void rand (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            SCOPED_TRACE (i);
            auto const before = dials_of (session.layout(), taken_in[0]);
            ASSERT_FALSE (before.empty());
            press_in_panel ("Rand");
            EXPECT_TRUE (wait ([&] (Layout const& l) { return dials_of (l, taken_in[0]) != before; }))
                << taken_in[0] << " never moved";
        }

        last = session.settled();
    }
};

// Left out, the Filter keeps every dial through three "Rand" clicks while Osc 1 and Amp Env
// change; after a restart (before the clicks, or after them) it is still left out: its title is
// dark in the exclusion mode and "Rand" leaves it again.
TEST_P (ScreenStoredRandTest, ALeftOutFilterKeepsItsDialsAcrossRandAndARestart)
{
    auto const& row = GetParam();
    open_rand_morph();
    set_excluding (true);
    session.click (need_named (last, juce::String ("Section:") + left_out, "MyLabel").centre());
    shoot_marked_titles (juce::String ("stored_rand_filter_dark_") + row.name);
    set_excluding (false);

    if (row.restart_before_rand)
    {
        restart();
        open_rand_morph();
    }

    auto const filter = dials_of (session.layout(), left_out);
    ASSERT_GE (filter.size(), 6u) << "Cutoff, Res, Drive, Track, Env, Q ...";
    std::map<juce::String, std::map<juce::String, juce::String>> others;

    for (auto const* t : taken_in)
        others[t] = dials_of (session.layout(), t);

    rand (3);
    EXPECT_EQ (dials_of (last, left_out), filter) << "the Filter is left out";

    for (auto const* t : taken_in)
        EXPECT_NE (dials_of (last, t), others[t]) << t << " takes part";

    session.move_to ({ 5, session.screen_h() - 5 });
    session.stable_capture();
    session.save (juce::String ("stored_rand_after_rand_") + row.name);

    if (! row.restart_before_rand)
    {
        restart();
        open_rand_morph();
        auto const again = dials_of (session.layout(), left_out);
        rand (1);
        EXPECT_EQ (dials_of (last, left_out), again) << "still left out after the restart";
    }

    // The exclusion mode shows the Filter dark at this start too.
    set_excluding (true);
    shoot_marked_titles (juce::String ("stored_rand_filter_dark_restarted_") + row.name);
    set_excluding (false);
}

INSTANTIATE_TEST_SUITE_P (Rows, ScreenStoredRandTest,
                          ::testing::Values (Row { "FilterExcluded", false }, Row { "ExcludedThenRestartThenRand", true }),
                          [] (auto const& row) { return std::string (row.param.name); });

} // namespace
