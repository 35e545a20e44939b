#pragma once

// What stands between the mouse and the dials on the screen, for the tests that check an input
// over a dial changes nothing while it is open: the Help overlay (at a start, or pressed later),
// a combo's grid and the patch bar's Audition panel, opened and closed as a musician does, and
// what the tests read around it: a section's mark and Store's face.
//
// Threads: the test's thread only.

#include "screen/ScreenLooks.h"

namespace kf_screen
{

// What stands between the mouse and the dials.
enum class Blocker
{
    help_at_start,   // the help a start shows
    help_pressed,    // the status bar's "Help", pressed mid-session
    grid,            // a combo's grid, opened by a click on the combo
    audition,        // the patch bar's "Audition" panel
};

class Blocker_Fixture : public Fixture
{
public:
    using Fixture::Fixture;

protected:
    // The first combo of that name, the top-left one (Osc 1's "Wave" before Osc 2's).
    static Item const* combo (Layout const& l, juce::String const& name) { return top_left_combo (l, name); }

    static bool help_on (Layout const& l)
    {
        auto const* help = l.with_text ("Help", "Button");
        return help != nullptr && help->has_flag ("on");
    }

    static bool audition_open (Layout const& l)
    {
        return l.find ([] (Item const& i) { return i.kind.contains ("kel_gui::Audition"); }) != nullptr;
    }

    // combo: the combo whose grid opens (a grid only).
    static bool is_open (Layout const& l, Blocker blocker, juce::String const& combo_name = {})
    {
        switch (blocker)
        {
            case Blocker::help_at_start:
            case Blocker::help_pressed: return help_on (l);
            case Blocker::grid: return l.with_name (combo_name, "SelectionComponent") != nullptr;
            case Blocker::audition: return audition_open (l);
        }

        return false;
    }

    void open (Blocker blocker, juce::String const& combo_name = {})
    {
        switch (blocker)
        {
            case Blocker::help_at_start:
                ASSERT_TRUE (session.restart_app());
                break;
            case Blocker::help_pressed:
                press ("Help");
                break;
            case Blocker::grid:
                ASSERT_TRUE (wait ([&] (Layout const& l) { return combo (l, combo_name) != nullptr; }));
                session.click (combo (last, combo_name)->centre());
                break;
            case Blocker::audition:
                press ("Full");
                select ("Faves");
                press ("Audition");
                break;
        }

        ASSERT_TRUE (wait ([&] (Layout const& l) { return is_open (l, blocker, combo_name); }, 60000)) << "it opens";
    }

    void close (Blocker blocker, juce::String const& combo_name = {})
    {
        if (blocker == Blocker::grid || blocker == Blocker::audition)
            session.key ("Escape");
        else
            press ("Help");

        ASSERT_TRUE (wait ([&] (Layout const& l) { return ! is_open (l, blocker, combo_name); })) << "it closes";
    }

    // Whether the section's title shows the mark of an edit.
    static bool marked (Layout const& l, juce::String const& section) { return section_marked (l, section); }

    // How many pixels of two pictures of one size differ.
    static int pixels_apart (juce::Image const& a, juce::Image const& b) { return kf_screen::pixels_apart (a, b); }

    // Store in the patch bar, as the screen shows it.
    juce::Image store_face() { return kf_screen::store_face (session, last); }
};

} // namespace kf_screen
