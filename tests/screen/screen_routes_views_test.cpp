// The route table of the macro, mod, session and V-Macro views: every action a musician takes
// there, each a row driven with real X events on the standalone's own screen (ScreenRoutes.h):
// the destination and source grids, the position, depth and end controls, the tabs, the section
// menus and A/B, the session's lists, its Store and its name.

#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;

// The button named name (or showing that text) inside the section, a copy.
Item button_in (Layout const& l, juce::String const& section, juce::String const& text)
{
    return section_button (l, section, text);
}

// A row that picks another cell of a section's grid list: the list shows it, the section is
// marked and Store red; after a restart the slot (or session) as stored.
Route list_pick (juce::String const& page, juce::String const& section, juce::String const& list,
                 std::function<void (Fixture&)> setup = {})
{
    // The record shared by the row's steps. The action fills its text with the pick, and edit is
    // handed the same record, through which the stored dials reach the restart check.
    auto keep = std::make_shared<Kept>();
    // The list's text before the pick. The pick is never stored, so this is what the list must
    // show again after a restart.
    auto const before = std::make_shared<juce::String>();
    auto r = make (page + " / " + section + " / " + list + " grid pick", page,
                   [=] (Fixture& f) {
                       // One settled layout gives both the old text and the place to click, so the
                       // two cannot disagree.
                       auto const combo = combo_in (f.session.settled(), section, list);
                       *before = combo.text;
                       keep->text = grid_pick (f, combo);
                   },
                   [=] (Fixture& f, Layout const& l) {
                       EXPECT_EQ (combo_in (l, section, list).text, keep->text) << "the list shows the pick";
                       EXPECT_TRUE (f.store_is_red());
                   });
    // Setup is put in before edit is called and the restart check after it, so the check below
    // replaces whatever restart check the row had by then.
    r.setup = std::move (setup);
    r = edit (r, keep, section);
    r.check_after_restart = [=] (Fixture& f, Layout const& l) {
        EXPECT_EQ (combo_in (l, section, list).text, *before) << "the list as stored, without the pick";
        EXPECT_EQ (dials_of (l, section), keep->dials) << section << " shows its dials as stored";
        EXPECT_FALSE (f.store_is_red());
    };
    return r;
}

// A row that drags a slider of a section by (dx, dy): its value moves that way.
Route slider_drag (juce::String const& page, juce::String const& section, juce::String const& slider, juce::Point<int> by,
                   juce::String const& way)
{
    // Carries the value from the action to the check; the row compares only the direction of the
    // move, as the distance a pixel makes is not fixed here.
    auto keep = std::make_shared<Kept>();
    auto r = make (page + " / " + section + " / " + slider + " " + way, page,
                   [=] (Fixture& f) {
                       auto const s = dial_item (f.session.settled(), section, slider);
                       // The value is read from the slider's text before the drag; after it there
                       // would be nothing left to compare with.
                       keep->value = s.text.getDoubleValue();
                       f.session.drag (s.centre(), s.centre() + by);
                   },
                   [=] (Fixture& f, Layout const&) {
                       // Screen y grows downwards, so a negative y or a positive x means up. { 0,
                       // -60 } and { 120, 0 } must raise the value; { 0, 60 } meets neither test
                       // and must lower it.
                       auto const up = by.getY() < 0 || by.getX() > 0;
                       EXPECT_TRUE (f.wait ([&] (Layout const& l) {
                           auto const v = dial (l, section, slider);
                           return up ? v > keep->value : v < keep->value;
                       })) << slider << " moved " << way << " from " << keep->value;
                   });
    return edit (r, keep, section);
}

// A row that opens a section's tab: the tab's title shows.
Route tab (juce::String const& page, juce::String const& section, juce::String const& letter)
{
    return make (page + " / " + section + " / tab " + letter, page,
                 [=] (Fixture& f) { f.session.click (button_in (f.session.settled(), section, letter).centre()); },
                 [=] (Fixture& f, Layout const&) {
                     // The title has to lie within the section's own bounds, since another section
                     // on the page may show a title of the same name. The section is looked up in
                     // each layout polled and tested for null before its bounds are used.
                     EXPECT_TRUE (f.wait ([&] (Layout const& l) {
                         return l.find ([&] (Item const& i) { return i.name == "Section:Dest " + letter
                                                                     && section_of (l, section) != nullptr
                                                                     && section_of (l, section)->bounds.contains (i.bounds); }) != nullptr;
                     })) << "Dest " << letter << " shows in " << section;
                     // Read from the layout the wait ended on: the tab's button must be lit as
                     // well as its title shown.
                     EXPECT_TRUE (button_in (f.last, section, letter).has_flag ("on"));
                 });
}

// A row of the section menu's item after a list pick: the list goes back to its first entry.
Route menu_after_pick (juce::String const& page, juce::String const& section, juce::String const& list,
                       juce::String const& item, juce::String const& expected)
{
    auto keep = std::make_shared<Kept>();
    auto r = make (page + " / " + section + " menu / " + item, page,
                   [=] (Fixture& f) { section_menu (f, section, juce::StringArray { item }); },
                   [=] (Fixture& f, Layout const&) {
                       // A list's first entry differs by section, so the caller names it: "Off"
                       // for a macro's Dest, "Direct" for a mod source, "None" for a V-Macro's
                       // Dest.
                       EXPECT_TRUE (f.wait ([&] (Layout const& l) { return combo_in (l, section, list).text == expected; }))
                           << item << " puts " << list << " back to \"" << expected << "\"";
                   });
    // The dials are read before the pick, while the section is still as stored, because as_stored
    // compares with them after the restart. The pick then moves the list off its first entry, so
    // the menu item has something to undo.
    r.setup = [=] (Fixture& f) { keep->dials = dials_of (f.session.settled(), section);
                                 grid_pick (f, combo_in (f.session.settled(), section, list)); };
    // This row does not go through edit, so it sets its stores and its restart check itself.
    r.stores = Stores::something;
    r.check_after_restart = as_stored (keep, section);
    return r;
}

// A/B on: the section's controls are held.
Route ab_on (juce::String const& page, juce::String const& section, juce::String const& control)
{
    return make (page + " / " + section + " / A/B on", page,
                 [=] (Fixture& f) { f.session.click (button_in (f.session.settled(), section, "A/B").centre()); },
                 [=] (Fixture& f, Layout const&) {
                     // "off" is the flag of a disabled control and has nothing to do with its
                     // value; the A/B button itself is expected to carry "on".
                     EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial_item (l, section, control).has_flag ("off"); }))
                         << control << " is held while A/B is on";
                     EXPECT_TRUE (button_in (f.last, section, "A/B").has_flag ("on"));
                 });
}

// Builds the table in order: macro, mod and session rows, then further macro and mod rows, then
// the V-Macro page. Nothing is driven here; the lambdas run later with the fixture, so what they
// share must be held by pointer or by copy, not by reference to these locals.
std::vector<Route> view_rows()
{
    std::vector<Route> rows;

    // Macro view (Synth 1's macros).
    rows.push_back (list_pick ("Macro", "Macro 1", "Dest"));
    // The offset is in pixels. Pos is dragged sideways, while the Depth and Fback rows are dragged
    // vertically.
    rows.push_back (slider_drag ("Macro", "Macro 1", "Pos", { 120, 0 }, "drag right"));
    rows.push_back (tab ("Macro", "Macro 1", "B"));
    rows.push_back (menu_after_pick ("Macro", "Macro 1", "Dest", "Init", "Off"));
    rows.push_back (menu_after_pick ("Macro", "Macro 1", "Dest", "Reset", "Off"));
    rows.push_back (ab_on ("Macro", "Macro 1", "Pos"));

    // Mod view (Synth 1's mod matrix).
    for (auto const* list : { "Source 1", "Source 2", "Dest" })
        rows.push_back (list_pick ("Mod", "Mod 1", list));

    rows.push_back (slider_drag ("Mod", "Mod 1", "Depth", { 0, -60 }, "drag up"));
    rows.push_back (menu_after_pick ("Mod", "Mod 1", "Source 1", "Init", "Direct"));
    rows.push_back (ab_on ("Mod", "Mod 1", "Depth"));

    // Session page.
    rows.push_back (slider_drag ("Session", "Delay", "Fback", { 0, -60 }, "drag up"));
    {
        auto keep = std::make_shared<Kept>();
        auto r = make ("Session / Delay / Fback Up key", "Session",
                       [=] (Fixture& f) { keep->value = dial (f.session.settled(), "Delay", "Fback");
                                          // The value is read first and the key sent after it, in
                                          // the same action, so the check has the exact starting
                                          // point.
                                          key_on_dial (f, "Delay", "Fback", "Up"); },
                       [=] (Fixture& f, Layout const&) {
                           // One key press is one whole step, so the value is compared exactly:
                           // from 40 it must read 41.
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, "Delay", "Fback") == keep->value + 1; }));
                           expect_mark (f, "Delay", true);
                       });
        rows.push_back (edit (r, keep, "Delay"));
    }
    {
        auto keep = std::make_shared<Kept>();
        auto r = make ("Session / Delay menu / Init", "Session", [] (Fixture& f) { section_menu (f, "Delay", { "Init" }); },
                       [=] (Fixture& f, Layout const&) {
                           // The default itself is not spelled out; it is enough that Fback has
                           // left the value setup gave it.
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, "Delay", "Fback") != keep->value; }))
                               << "Fback back to its default";
                       });
        // Three steps up take Fback off its default, and the value is kept only after them. From
        // 40 the record holds 43, and Init passes once the dial reads anything else.
        r.setup = [=] (Fixture& f) { key_on_dial (f, "Delay", "Fback", "Up", 3);
                                     keep->value = dial (f.session.settled(), "Delay", "Fback"); };
        rows.push_back (edit (r, keep, "Delay"));
    }
    for (auto const& [item, reach] : std::vector<std::pair<char const*, Rand_Reach>> {
             { "Rand Dials", Rand_Reach::dials }, { "Rand All", Rand_Reach::dials_and_lists } })
    {
        // A new record for each pass; one shared by both rows would let the second overwrite what
        // the first compares with.
        auto keep = std::make_shared<Kept>();
        auto const before = std::make_shared<Before_Rand>();
        auto r = make (juce::String ("Session / Delay menu / ") + item, "Session",
                       [=, item = item] (Fixture& f) {
                           *before = before_rand (f, "Delay");
                           section_menu (f, "Delay", juce::StringArray { item });
                       },
                       [=, reach = reach] (Fixture& f, Layout const&) { expect_rand (f, "Delay", *before, reach); });
        rows.push_back (edit (r, keep, "Delay"));
    }
    rows.push_back (ab_on ("Session", "Delay", "Fback"));

    {
        // The cell to pick is named here, so the checks can compare with a known text; the other
        // grid picks leave the choice to grid_pick and keep what it returns.
        juce::String const list ("Patch load mode"), pick ("Prog");
        auto keep = std::make_shared<Kept>();
        auto r = make ("Session / " + list + " grid pick", "Session",
                       [=] (Fixture& f) { keep->text = grid_pick (f, combo_item (f.session.settled(), list), pick); },
                       [=] (Fixture&, Layout const& l) {
                           EXPECT_EQ (combo_item (l, list).text, pick) << "the list shows the pick";
                       });
        r.stores = Stores::something;
        // The session keeps the choice at once, for the next run.
        r.may_change = { kf_screen::sessions_path };
        // The changed paths are joined into one string, so the sessions file is found among them
        // whatever folder it lies in.
        r.check_files = [] (Files const& before, Files const& after) {
            EXPECT_TRUE (changed_files (before, after).joinIntoString (" ").contains ("sessions.xml")) << "the sessions file keeps it";
        };
        // Unlike the list_pick rows, which expect the old text after a restart, this one expects
        // the pick itself, although Store was never pressed.
        r.check_after_restart = [=] (Fixture&, Layout const& l) {
            EXPECT_EQ (combo_item (l, list).text, pick) << "the session keeps the choice";
        };
        rows.push_back (r);
    }
    {
        auto keep = std::make_shared<Kept>();
        auto r = make ("Session / Store", "Session",
                       [] (Fixture& f) { f.session.click (Fixture::bar_button (f.session.settled(), "Store")->centre()); },
                       [=] (Fixture& f, Layout const&) {
                           // Both signs of an unstored edit must go: the mark on the section and
                           // the red of the Store button.
                           expect_mark (f, "Delay", false);
                           EXPECT_FALSE (f.store_is_red());
                       });
        // Makes an edit first and waits for its mark; without it the section would be unmarked
        // from the start and the check would pass with Store doing nothing. The raised Fback is
        // kept for the restart check.
        r.setup = [=] (Fixture& f) { key_on_dial (f, "Delay", "Fback", "Up", 3); expect_mark (f, "Delay", true);
                                     keep->value = dial (f.session.settled(), "Delay", "Fback"); };
        r.stores = Stores::something;
        r.may_change = { kf_screen::sessions_path };
        r.check_files = [] (Files const& before, Files const& after) {
            auto const changed = changed_files (before, after);
            EXPECT_TRUE (std::any_of (changed.begin(), changed.end(), [] (juce::String const& p) { return p.endsWith ("sessions.xml"); }))
                << "Store writes the sessions file";
        };
        // The raised value must come back, where the rows without a Store expect the old one.
        r.check_after_restart = [=] (Fixture& f, Layout const& l) {
            EXPECT_EQ (dial (l, "Delay", "Fback"), keep->value) << "the stored Fback";
            expect_mark (f, "Delay", false);
        };
        rows.push_back (r);
    }

    // The session bar: the next session, and Init.
    {
        auto r = make ("Session / + (next session)", "Session",
                       [] (Fixture& f) { f.press ("+"); },
                       [] (Fixture& f, Layout const&) {
                           // The bar's text begins with the session's number, so only its start is
                           // compared. The combo may be absent from a layout taken during the
                           // change, hence the null test.
                           EXPECT_TRUE (f.wait ([] (Layout const& l) { auto const* c = l.with_name ("PresetNames", "MultiCombo");
                                                                       return c != nullptr && c->text.startsWith ("2"); }))
                               << "the bar shows session 2";
                       });
        // Moving to another session may touch the settings file and nothing else.
        r.may_change = settings_file;
        rows.push_back (r);
    }
    // Init asks first whether the session's changes may go: Ok lets them go, Cancel keeps them.
    for (auto const* answer : { "Ok", "Cancel" })
    {
        auto keep = std::make_shared<Kept>();
        // Copied into a juce::String so that the later comparisons with "Ok" compare text; on the
        // bare char pointer, == would compare addresses.
        juce::String const a (answer);
        auto r = make ("Session / Init / " + a, "Session",
                       [=] (Fixture& f) {
                           f.session.click (Fixture::bar_button (f.session.settled(), "Init")->centre());
                           // Either the question's label or any modal box counts as having asked.
                           ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.with_text ("Discard Changes - Session", "Label") != nullptr
                                                                              || l.modal() != nullptr; }))
                               << "Init asks before it discards the session's changes";
                           f.press (a);
                           ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; }));
                       },
                       [=] (Fixture& f, Layout const&) {
                           // One condition serves both answers: "has changed" must equal "was Ok".
                           // With an edited Fback of 43, Ok passes on any other value and Cancel
                           // only on 43.
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return (dial (l, "Delay", "Fback") != keep->value) == (a == "Ok"); }))
                               << (a == "Ok" ? "Init puts the session's Fback back" : "Cancel keeps the edited Fback");
                           // The mark follows the edit: gone after Ok, still there after Cancel.
                           expect_mark (f, "Delay", a != "Ok");
                       });
        r.setup = [=] (Fixture& f) { key_on_dial (f, "Delay", "Fback", "Up", 3);
                                     keep->value = dial (f.session.settled(), "Delay", "Fback"); };
        // edit comes first, so that the Ok row can widen afterwards the set of files it may
        // change; the Cancel row keeps what edit gives it.
        r = edit (r, keep, "Delay");
        // Init initialises the session's slot itself, as the patch bar's Init does a patch's.
        if (a == "Ok")
            r.may_change = { kf_screen::sessions_path };
        rows.push_back (r);
    }
    {
        auto keep = std::make_shared<Kept>();
        auto r = make ("Session / Synth 1 patch grid pick (Prog)", "Session",
                       [=] (Fixture& f) { keep->text = grid_pick (f, combo_item (f.session.settled(), "Synth 1 patch")); },
                       [=] (Fixture&, Layout const& l) {
                           EXPECT_EQ (combo_item (l, "Synth 1 patch").text, keep->text) << "the list shows the pick";
                       });
        // The load mode is set to "Prog" first, in setup, so the action is the patch pick alone.
        // Both choices belong to the session, which is why the sessions file may change without a
        // Store.
        r.setup = [] (Fixture& f) { grid_pick (f, combo_item (f.session.settled(), "Patch load mode"), "Prog"); };
        r.stores = Stores::something;
        r.may_change = { kf_screen::sessions_path };
        r.check_after_restart = [=] (Fixture&, Layout const& l) {
            EXPECT_EQ (combo_item (l, "Synth 1 patch").text, keep->text) << "the session keeps the program";
        };
        rows.push_back (r);
    }
    // This goes through list_pick, so its pick is expected to be lost at the restart, unlike the
    // load mode and the patch above.
    rows.push_back (list_pick ("Session", "Sidechain 1", "Source"));

    // Macro and mod views: the other tabs, the dials a destination frees, the menus' Rand All.
    for (auto const* letter : { "C", "D" })
        rows.push_back (tab ("Macro", "Macro 1", letter));

    {
        // The shared drag row is built first and then adapted: a name that tells of the picked
        // destination, and a setup that picks it.
        auto r = slider_drag ("Macro", "Macro 1", "Depth", { 0, -60 }, "drag up");
        r.name = "Macro / Macro 1 / Depth drag up (a destination picked)";
        // Copied out before r.setup is replaced, as the new setup calls the old one. The
        // destination is picked first, so the old setup already sees the section with it. An empty
        // std::function would throw when called, hence the test.
        auto const setup = r.setup;
        r.setup = [setup] (Fixture& f) { grid_pick (f, combo_in (f.session.settled(), "Macro 1", "Dest"));
                                         if (setup) setup (f); };
        rows.push_back (r);
    }

    for (auto const& [page, section] : std::vector<std::pair<char const*, char const*>> { { "Macro", "Macro 1" }, { "Mod", "Mod 1" } })
    {
        auto keep = std::make_shared<Kept>();
        // Copied to a plain local because a lambda cannot capture a structured binding in C++17;
        // for the same reason the loop above renames its bindings in the captures.
        juce::String const s (section);
        // Either a moved dial or another destination counts as a change, so a draw that happens to
        // land on the same destination still passes. It holds the shared record by pointer and so
        // sees what setup fills in later.
        auto const changed = [=] (Layout const& l) {
            return dials_of (l, s) != keep->dials || combo_in (l, s, "Dest").text != keep->text;
        };
        // The application draws from the session's seed (KF_RANDOM_SEED), so the one randomise
        // gives the same values on every run.
        auto r = make (juce::String (page) + " / " + s + " menu / Rand All", page,
                       [=] (Fixture& f) { section_menu (f, s, { "Rand All" }); },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait (changed)) << s << " takes new values";
                       });
        // With a destination, the macro's Start, End and Depth take part too.
        auto const stored_dest = std::make_shared<juce::String>();
        r.setup = [=] (Fixture& f) { auto const dest = combo_in (f.session.settled(), s, "Dest");
                                     *stored_dest = dest.text;
                                     grid_pick (f, dest);
                                     // Read back from the screen after the pick, so the comparison
                                     // starts from what the list really shows.
                                     keep->text = combo_in (f.session.settled(), s, "Dest").text; };
        r = edit (r, keep, s);
        // Set after edit so that it stands: neither the pick nor the random values were stored, so
        // both the destination and the dials must be the earlier ones.
        r.check_after_restart = [=] (Fixture& f, Layout const& l) {
            EXPECT_EQ (combo_in (l, s, "Dest").text, *stored_dest) << "the stored destination, not the unstored pick";
            EXPECT_EQ (dials_of (l, s), keep->dials) << s << " shows its dials as stored, not the randomised";
            EXPECT_FALSE (f.store_is_red());
        };
        rows.push_back (r);
    }

    // V-Macro page.
    {
        auto r = slider_drag ("V-Macro", "V-Macro 1", "Depth", { 0, 60 }, "drag down");
        // Here the order is the other way round from the macro's Depth row: the old setup runs
        // first, while the V-Macro is untouched, and the destination is picked after it.
        auto const setup = r.setup;
        // The V-Macro as it was before the row is what the next start shows.
        r.setup = [setup] (Fixture& f) { if (setup) setup (f);
                                         grid_pick (f, combo_in (f.session.settled(), "V-Macro 1", "Dest")); };
        rows.push_back (r);
    }
    rows.push_back (list_pick ("V-Macro", "V-Macro 1", "Dest"));
    rows.push_back (slider_drag ("V-Macro", "V-Macro 1", "VMacro 1 Pos", { 120, 0 }, "drag right"));
    rows.push_back (tab ("V-Macro", "V-Macro 1", "B"));
    rows.push_back (menu_after_pick ("V-Macro", "V-Macro 1", "Dest", "Init", "None"));

    {
        // A row with no action and no check: it keeps the control listed in the table, and
        // left_out names the test that drives it instead.
        auto r = make ("V-Macro / V-Macro 1 / Pos moves its target and marks its section", "V-Macro", {}, {});
        r.left_out = "driven by ScreenWalkTest.AVMacroMoveMarksItsDestinationsSection (aimed at Cutoff through the Dest grid, turned, \"*Filter\" shown)";
        rows.push_back (r);
        auto full = make ("V-Macro / Full on and off", "V-Macro", {}, {});
        full.left_out = "driven with every page of the bar by ScreenWindowFitTest.FullOffAndOnKeepsEveryPageLitAndTheSubPanelReachable";
        rows.push_back (full);
    }

    return rows;
}

// Built once, when the file's static objects are initialised and no fixture exists yet; this works
// because view_rows only assembles names and lambdas. It must stand above the macro that uses it.
std::vector<Route> const view_table = view_rows();

KF_ROUTE_TABLE (Views, view_table);

} // namespace
