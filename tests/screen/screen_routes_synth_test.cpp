// The route table of the synth pages: every action a musician takes on Synth 1 and Synth 2, each
// a row driven with real X events on the standalone's own screen (ScreenRoutes.h): the section
// menus' items, the A/B button, modifier clicks on a title, the dials' drag, wheel, keys,
// double-click and right-click, the Category and Genre grids and the macro bar.

#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;

// What the Res dial's menu says the first pad's X plays ("Map to XY 1-X: Res"): the menu opened,
// its "Map to XY" list shown, then put away with Escape.
juce::String xy_1x_entry (Fixture& f, juce::String const& section)
{
    // Button 3 is X's right button. The dial is looked up in a settled layout, so the click lands
    // where the dial stands now and not where an earlier layout had it.
    f.session.click (dial_item (f.session.settled(), section, "Res").centre(), 3);
    // Matched by its start, because what follows the colon is the answer wanted: "<Empty>" for a
    // free slot, "S1 Filter Res" once the dial is mapped.
    auto const is_entry = [] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text.startsWith ("Map to XY 1-X:"); };
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.with_text ("Map to XY", "PopupMenu") != nullptr; })) << "the dial's menu opens";
    // Hovering is enough to open the nested list; a click is not used here, so nothing is picked
    // and the patch stays as it was.
    f.session.move_to (f.menu_entry_in_view ([] (Item const& i) { return i.kind.contains ("PopupMenu") && i.text == "Map to XY"; }).centre());
    EXPECT_TRUE (f.wait ([&] (Layout const& l) { return l.find (is_entry) != nullptr; })) << "the Map to XY list shows";
    // The wait leaves the layout it ended on in f.last, and entry points into that layout. It is
    // null if the list never showed.
    auto const* entry = f.last.find (is_entry);
    // The text is copied out before the menu is closed, since the next wait may replace the layout
    // entry points into. With no entry the result is an empty string, so a caller's comparison
    // fails instead of reading through null.
    auto const text = entry != nullptr ? entry->text : juce::String();
    f.session.key ("Escape");
    // Waiting until no popup is left keeps the caller's next click or layout from meeting a menu
    // that is still closing.
    EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("PopupMenu") == nullptr; })) << "the menu goes";
    return text;
}

// The rows of one synth page's Filter section: its menu, its header, its Res dial.
void filter_rows (std::vector<Route>& rows, juce::String const& page, bool every_route)
{
    auto const title = juce::String ("Filter");
    auto const menu = page + " / Filter menu / ";

    {
        // Copy leaves nothing of its own to compare after a restart, so this row is pushed without
        // edit, unlike Paste below. Its check is that Res still reads the 5 that setup gave it and
        // that the section still carries the mark of that unsaved edit.
        auto r = make (menu + "Copy", page, [=] (Fixture& f) { section_menu (f, title, { "Copy" }); },
                       [=] (Fixture& f, Layout const& l) {
                           EXPECT_EQ (dial (l, title, "Res"), 5.0) << "Copy changes no value";
                           expect_mark (f, title, true);
                       });
        r.setup = [] (Fixture& f) { edit_res (f, 5); };
        rows.push_back (r);
    }
    {
        // The row's functions run long after this block has ended and are copied with the row, so
        // what they pass to one another lives behind a shared pointer. A fresh Kept per row keeps
        // rows from reading each other's values.
        auto keep = std::make_shared<Kept>();
        auto r = make (menu + "Paste", page, [=] (Fixture& f) { section_menu (f, title, { "Paste" }); },
                       [=] (Fixture& f, Layout const&) {
                           // Polls fresh layouts instead of reading the one handed to the check,
                           // as the dial may take a moment to show the pasted value.
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 5.0; }))
                               << "Paste brings the copied Res back";
                           expect_mark (f, title, true);
                           EXPECT_TRUE (f.store_is_red());
                       });
        // Res goes to 5, is copied, then Reset takes it back to the patch's value. Without the
        // Reset, Res would already read 5 and the check would pass even if Paste did nothing.
        r.setup = [=] (Fixture& f) { edit_res (f, 5); section_menu (f, title, { "Copy" }); section_menu (f, title, { "Reset" }); };
        rows.push_back (edit (r, keep, title));
    }
    {
        auto r = make (menu + "Save", page, [=] (Fixture& f) { save_section_preset (f, title, "Route Res"); },
                       [=] (Fixture& f, Layout const&) {
                           // Looks in the file itself, under the session's home, for the preset's
                           // name. That the values were written too is shown after the restart, by
                           // loading the preset.
                           EXPECT_TRUE (f.session.home().getChildFile (settings_file[0]).loadFileAsString().contains ("Route Res"))
                               << "the settings file keeps the preset";
                       });
        r.setup = [] (Fixture& f) { edit_res (f, 5); };
        r.stores = Stores::something;
        // Saving a preset writes the settings file, so the row has to declare it as a file it may
        // change.
        r.may_change = settings_file;
        // The restart drops the unsaved edit of Res, so a 5 seen here has to come from the loaded
        // preset and not from the edit made in setup.
        r.check_after_restart = [=] (Fixture& f, Layout const&) {
            load_section_preset (f, title, "Route Res");
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 5.0; }))
                << "the preset saved before the restart loads Res 5";
        };
        rows.push_back (r);
    }
    {
        auto keep = std::make_shared<Kept>();
        auto r = make (menu + "Load", page, [=] (Fixture& f) { load_section_preset (f, title, "Route Res"); },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 5.0; }))
                               << "Load brings the preset's Res";
                           EXPECT_TRUE (f.store_is_red());
                       });
        // The same pattern as Paste: the preset is saved with Res at 5, and Reset then moves Res
        // away from 5 so that loading has something visible to do.
        r.setup = [=] (Fixture& f) { edit_res (f, 5); save_section_preset (f, title, "Route Res"); section_menu (f, title, { "Reset" }); };
        r = edit (r, keep, title);
        // The dials as stored are kept before the preset is saved.
        rows.push_back (r);
    }
    {
        auto keep = std::make_shared<Kept>();
        // Init and Reset differ in their target: Init goes to the default, 0, and Reset to the
        // stored patch's value, 5. Both rows store Res at 5 and then edit it, so either result can
        // be told from the other and from doing nothing.
        auto r = make (menu + "Init", page, [=] (Fixture& f) { section_menu (f, title, { "Init" }); },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 0.0; }))
                               << "Init sets Res to its default";
                           // The store button is red although Init has just run, because Res at 0
                           // differs from the stored 5.
                           EXPECT_TRUE (f.store_is_red()) << "the patch holds Res at 5";
                       });
        // The order matters. The dials are kept after Res is stored at 5 and before it is edited
        // again, so keep holds exactly what the slot holds. Taken one step later, it would hold
        // the unsaved edit.
        r.setup = [=] (Fixture& f) { stored_res (f); keep->dials = dials_of (f.session.settled(), title); edit_res (f, 3); };
        r.stores = Stores::something;
        // This is called while the table is being built, when keep->dials is still empty. It works
        // because the pointer is shared: setup fills it before the check after the restart reads
        // it.
        r.check_after_restart = as_stored (keep, title);
        rows.push_back (r);
    }
    {
        auto r = make (menu + "Reset", page, [=] (Fixture& f) { section_menu (f, title, { "Reset" }); },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 5.0; }))
                               << "Reset brings Res back to the patch's";
                           // With Res back at the stored 5 the section no longer differs from the
                           // patch, so the mark has to go.
                           expect_mark (f, title, false);
                       });
        r.setup = [] (Fixture& f) { stored_res (f); edit_res (f, 3); };
        rows.push_back (r);
    }

    // Rand Dials and SHIFT on the title reach the dials, Rand All and Ctrl on the title the lists
    // too.
    struct Rand_Way
    {
        // Names the row, and for the ways without keys it is also the exact menu item to pick, so
        // those two strings have to match the menu.
        juce::String item;
        // The keys held during a click on the title. Empty means that the way goes through the
        // section menu instead.
        Texts keys;
        Rand_Reach reach;
    };

    for (auto const& way : std::vector<Rand_Way> {
             { "Rand Dials", {}, Rand_Reach::dials }, { "Rand All", {}, Rand_Reach::dials_and_lists },
             { "Shift-click on the title", { "Shift_L" }, Rand_Reach::dials },
             { "Ctrl-click on the title", { "Control_L" }, Rand_Reach::dials_and_lists } })
    {
        auto const item = way.item;
        auto const keys = way.keys;
        auto const reach = way.reach;

        // With every_route false the two modifier clicks are dropped and the two menu items stay.
        if (! every_route && ! keys.empty())
            continue;

        auto keep = std::make_shared<Kept>();
        // Filled when the row acts and read when it checks, so it is shared between the two
        // functions in the same way as keep.
        auto const before = std::make_shared<Before_Rand>();
        // Gives "Synth 1 / Filter menu / Rand All" for a menu item, but "Synth 1 / Filter /
        // Ctrl-click on the title" for a click, which does not go through the menu.
        auto const name = keys.empty() ? menu + item : page + " / Filter / " + item;
        auto r = make (name, page,
                       [=] (Fixture& f) {
                           *before = before_rand (f, title);

                           // The menu ways end here; what follows is for the clicks with a key
                           // held.
                           if (keys.empty())
                               return section_menu (f, title, juce::StringArray { item });

                           // need_named searches the layout it is given, so f.last is brought up
                           // to date first and the click goes to the title's present place.
                           f.last = f.session.settled();
                           click_holding (f, Fixture::need_named (f.last, "Section:" + title, "MyLabel").centre(),
                                          juce::StringArray (keys.data(), (int) keys.size()));
                       },
                       [=] (Fixture& f, Layout const&) {
                           expect_rand (f, title, *before, reach);
                           EXPECT_TRUE (f.store_is_red());
                       });
        rows.push_back (edit (r, keep, title));
    }

    {
        auto keep = std::make_shared<Kept>();
        auto r = make (page + " / Filter / A/B on", page,
                       [=] (Fixture& f) { f.session.click (section_button (f.session.settled(), title, "A/B").centre()); },
                       [=] (Fixture& f, Layout const&) {
                           // Both conditions are asked of the same layout: Res reads the patch's 0
                           // and the dial is flagged off. Testing them one after the other could
                           // accept two different moments.
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 0.0
                                                                               && dial_item (l, title, "Res").has_flag ("off"); }))
                               << "A/B plays the patch's Res and holds the dial";
                       });
        r.setup = [] (Fixture& f) { edit_res (f, 5); };
        rows.push_back (edit (r, keep, title));
    }
    {
        auto keep = std::make_shared<Kept>();
        auto r = make (page + " / Filter / A/B off", page,
                       [=] (Fixture& f) { f.session.click (section_button (f.session.settled(), title, "A/B").centre()); },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 5.0
                                                                               && ! dial_item (l, title, "Res").has_flag ("off"); }))
                               << "A/B off brings the edit back and frees the dial";
                       });
        // Brings the section to A/B on before the row acts: Res is edited to 5, A/B is clicked,
        // and Res drops to 0. Waiting for the 0 matters, since otherwise the check for 5 could be
        // met by the edit as it stood before the first click. The row's own click then has to
        // bring 5 back.
        r.setup = [=] (Fixture& f) {
            edit_res (f, 5);
            f.session.click (section_button (f.session.settled(), title, "A/B").centre());
            ASSERT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, title, "Res") == 0.0; }));
        };
        rows.push_back (edit (r, keep, title));
    }

    // The Res dial, every way a hand moves it.
    struct Dial_Way
    {
        // More than a label: the filter for the shorter page and the expected mark below compare
        // it with "Up key", "drag up" and "double-click", so a string changed here has to be
        // changed there too.
        juce::String way;
        int edited_before;       // Res steps up before the action
        std::function<void (Fixture&, Item const&)> act;
        // Judges the value Res shows afterwards. expected is the same condition in words and is
        // used for the failure message alone.
        std::function<bool (double)> after;
        juce::String expected;
    };

    // The keys have exact results: Up takes 0 to 1, Down takes 5 to 4. The wheel and the drag are
    // asked only for more than 0, so the rows do not depend on how far a notch or 60 pixels turn
    // the dial. Button 4 is X's wheel up, and y grows downwards, so -60 drags up. The double-click
    // starts from 5 because from 0 its return to the default could not be seen.
    std::vector<Dial_Way> const ways {
        { "Up key", 0, [] (Fixture& f, Item const& d) { f.session.move_to (d.centre()); f.session.key ("Up"); },
          [] (double v) { return v == 1.0; }, "1" },
        { "Down key", 5, [] (Fixture& f, Item const& d) { f.session.move_to (d.centre()); f.session.key ("Down"); },
          [] (double v) { return v == 4.0; }, "4" },
        { "wheel up", 0, [] (Fixture& f, Item const& d) { f.session.move_to (d.centre()); f.session.click (d.centre(), 4); },
          [] (double v) { return v > 0.0; }, "above 0" },
        { "drag up", 0, [] (Fixture& f, Item const& d) { f.session.drag (d.centre(), d.centre().translated (0, -60)); },
          [] (double v) { return v > 0.0; }, "above 0" },
        { "double-click", 5, [] (Fixture& f, Item const& d) { double_click (f, d.centre()); },
          [] (double v) { return v == 0.0; }, "0 (its default)" },
    };

    for (auto const& w : ways)
    {
        if (! every_route && w.way != "Up key" && w.way != "drag up")
            continue;

        auto keep = std::make_shared<Kept>();
        // The capture copies the whole of w, its functions included, so the row does not depend on
        // the ways table, which is gone when this function returns.
        auto r = make (page + " / Filter / Res " + w.way, page,
                       [=] (Fixture& f) { w.act (f, dial_item (f.session.settled(), title, "Res")); },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return w.after (dial (l, title, "Res")); }))
                               << "Res shows " << w.expected;
                           // A double-click puts Res back where the patch holds it: no mark.
                           expect_mark (f, title, w.way != "double-click");
                       });

        // Ways that start from 0 keep the setup that make gave them. The number is captured by
        // itself, as the setup needs nothing else from w.
        if (w.edited_before > 0)
            r.setup = [n = w.edited_before] (Fixture& f) { edit_res (f, n); };

        rows.push_back (edit (r, keep, title));
    }

    // The shorter page ends here. With every_route true the function adds 19 rows: six for the
    // menu, four for randomising, two for A/B, five for the dial and the two below. With false it
    // adds 12: six, two, two and two.
    if (! every_route)
        return;

    {
        auto keep = std::make_shared<Kept>();
        auto r = make (page + " / Filter / Res right-click / Map to XY 1-X", page,
                       [=] (Fixture& f) {
                           f.session.click (dial_item (f.session.settled(), title, "Res").centre(), 3);
                           // The entry is picked by its full text, so this works only while the
                           // slot is empty; a slot already mapped would have another text.
                           f.pick ({ "Map to XY", "Map to XY 1-X: <Empty>" });
                       },
                       [=] (Fixture& f, Layout const&) {
                           // Opens the dial's menu a second time, because the mapping can be read
                           // in the entry's own text. "S1" is fixed here, which fits as synth_rows
                           // asks for every route on Synth 1 alone.
                           EXPECT_EQ (xy_1x_entry (f, title), "Map to XY 1-X: S1 Filter Res") << "the pad's X plays Res";
                           EXPECT_TRUE (f.store_is_red()) << "a mapping is a change of the patch";
                       });
        // edit comes first and the check after the restart is assigned after it, so that the row
        // ends up with this check. In the other order edit would have the last word on the row.
        r = edit (r, keep, title);
        // Not stored, the mapping is gone with the edit at the next start.
        r.check_after_restart = [=] (Fixture& f, Layout const&) {
            EXPECT_EQ (xy_1x_entry (f, title), "Map to XY 1-X: <Empty>") << "the slot as stored";
            EXPECT_FALSE (f.store_is_red());
        };
        rows.push_back (r);
    }

    // A row with neither action nor check: it keeps the route listed in the table, and left_out
    // gives the reason it is not driven here.
    auto finer = make (page + " / Filter / Res Ctrl+wheel (finer)", page, {}, {});
    finer.left_out = "driven with its kind by ScreenWalkTest.CtrlWithTheWheelMovesEachKindOfControlOneStepPerNotch (Res among six kinds of control)";
    rows.push_back (finer);
    // Res's MIDI Learn is driven with the device's controller in screen_routes_mapping_test.cpp.
}

// The rest of a synth page: the lists, the LFO's modes, the macro bar, the views.
void page_rows (std::vector<Route>& rows, juce::String const& page)
{
    {
        auto keep = std::make_shared<Kept>();
        // grid_pick returns the text it chose, which is kept so that the check can ask for that
        // very entry without the row naming one.
        auto r = make (page + " / Osc 1 / Wave grid pick", page,
                       [=] (Fixture& f) { keep->text = grid_pick (f, combo_in (f.session.settled(), "Osc 1", "Wave")); },
                       [=] (Fixture& f, Layout const& l) {
                           EXPECT_EQ (combo_in (l, "Osc 1", "Wave").text, keep->text) << "the list shows the pick";
                           expect_mark (f, "Osc 1", true);
                           EXPECT_TRUE (f.store_is_red());
                       });
        rows.push_back (edit (r, keep, "Osc 1"));
    }

    for (auto const* list : { "Category", "Genre" })
    {
        // On the other page the two lists are still listed, as rows left out with a reason, and
        // the loop goes on before anything that drives them.
        if (page != "Synth 1")
        {
            auto r = make (page + " / " + list + " grid pick", page, {}, {});
            r.left_out = "the bar's Category and Genre are Synth 1's lists on every page (the Synth 1 row drives them)";
            rows.push_back (r);
            continue;
        }

        auto keep = std::make_shared<Kept>();
        auto r = make (page + " / " + list + " grid pick", page,
                       [=] (Fixture& f) { keep->text = grid_pick (f, combo_item (f.session.settled(), list)); },
                       [=] (Fixture& f, Layout const& l) {
                           EXPECT_EQ (combo_item (l, list).text, keep->text) << "the list shows the pick";
                           EXPECT_TRUE (f.store_is_red());
                       });
        // Category and Genre are looked up without a section, so edit, which takes a section
        // title, is not used. What it would need to be told is set by hand: the row stores
        // something, and the restart is checked against the slot's own "None".
        r.stores = Stores::something;
        r.check_after_restart = [=] (Fixture& f, Layout const& l) {
            EXPECT_EQ (combo_item (l, list).text, "None") << "the slot as stored";
            EXPECT_FALSE (f.store_is_red());
        };
        rows.push_back (r);
    }

    // The LFO's mode buttons: "Key Sync" and "Delay Trigger" name their state ("Free", "Single"),
    // "One Shot" and "Common" show on.
    for (auto const* mode : { "Key Sync", "Delay Trigger", "One Shot", "Common" })
    {
        auto keep = std::make_shared<Kept>();
        // Searches only what lies inside LFO 1, since the page has an LFO 2 section as well. The
        // button is returned as a copy, so it stays valid when the layout it came from is
        // replaced.
        auto const button_of = [mode] (Layout const& l) {
            if (auto const* s = section_of (l, "LFO 1"))
                for (auto const& i : l.descendants (*s))
                    if (i.kind.contains ("Button") && i.name == mode)
                        return i;

            // Records the failure without stopping the row; the empty Item that follows lets the
            // caller carry on without a null to guard against.
            ADD_FAILURE() << "no " << mode << " in LFO 1";
            return Item {};
        };
        auto r = make (page + " / LFO 1 / " + mode, page,
                       [=] (Fixture& f) {
                           auto const b = button_of (f.session.settled());
                           // Text and lit state are joined into one string, so one comparison
                           // serves both kinds of button: one that renames itself changes the
                           // first half, one that only lights up goes from " off" to " on".
                           keep->text = b.text + (b.has_flag ("on") ? " on" : " off");
                           f.session.click (b.centre());
                       },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) {
                               auto const b = button_of (l);
                               return b.text + (b.has_flag ("on") ? " on" : " off") != keep->text;
                           })) << mode << " shows its other state (was " << keep->text << ")";
                           expect_mark (f, "LFO 1", true);
                       });
        rows.push_back (edit (r, keep, "LFO 1"));
    }

    // The macro bar's knobs belong to no section either, so there is no mark to expect and no edit
    // call; the row sets its own check after the restart.
    for (auto const* knob : { "Macro 1", "VMacro 1" })
    {
        auto r = make (page + " / Macro bar / " + knob + " drag up", page,
                       [=] (Fixture& f) {
                           auto const k = slider_item (f.session.settled(), knob);
                           f.session.drag (k.centre(), k.centre().translated (0, -60));
                       },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return slider_item (l, knob).text.getDoubleValue() > 0.0; }))
                               << knob << " turned up";
                       });
        r.stores = Stores::something;
        // The drag is never stored, so the knob has to read 0 again. This also backs the check
        // above, where anything over 0 counts as turned up.
        r.check_after_restart = [=] (Fixture&, Layout const& l) {
            EXPECT_EQ (slider_item (l, knob).text.getDoubleValue(), 0.0) << knob << " as the slot holds it";
        };
        rows.push_back (r);
    }
}

// Every other section's menu, through its "Rand All" (the menu's items are the same in every
// section; the Filter's rows drive each of them): the section's own dials and lists move, no
// other section's.
void section_menu_rows (std::vector<Route>& rows, juce::String const& page)
{
    // Filter is absent because filter_rows already drives its Rand All. A title added here has to
    // match the section's title on the page, as it is used to find both the menu and the controls.
    for (auto const* title : { "Osc 1", "Osc 2", "Amp Env", "Filter Env", "Env 3", "Dist", "Chorus", "EQ", "Voice",
                               "LFO 1", "LFO 2", "Mixer" })
    {
        auto keep = std::make_shared<Kept>();
        auto const before = std::make_shared<Before_Rand>();
        juce::String const section (title);
        auto r = make (page + " / " + section + " menu / Rand All", page,
                       [=] (Fixture& f) {
                           *before = before_rand (f, section);
                           section_menu (f, section, { "Rand All" });
                       },
                       [=] (Fixture& f, Layout const&) { expect_rand (f, section, *before, Rand_Reach::dials_and_lists); });
        rows.push_back (edit (r, keep, section));
    }
}

// Copy on Synth 1's Filter, Paste on Synth 2's: the values go across the parts.
void across_rows (std::vector<Route>& rows)
{
    auto keep = std::make_shared<Kept>();
    auto r = make ("Synth 2 / Filter menu / Paste what Synth 1 copied", "Synth 2",
                   [] (Fixture& f) { section_menu (f, "Filter", { "Paste" }); },
                   [] (Fixture& f, Layout const&) {
                       EXPECT_TRUE (f.wait ([] (Layout const& l) { return dial (l, "Filter", "Res") == 5.0; }))
                           << "Synth 2's Res takes Synth 1's";
                       // Both pages play slot 1, which Synth 1 stored with Res at 5: no mark.
                       expect_mark (f, "Filter", false);
                   });
    // Synth 1's Res stored at 5 first: a page left with changes asks to discard them.
    r.setup = [] (Fixture& f) {
        // The row belongs to Synth 2, but its setup starts on Synth 1. It has to come back to
        // Synth 2 at the end, since the action pastes into whichever page is open.
        open_page (f, "Synth 1");
        stored_res (f);
        section_menu (f, "Filter", { "Copy" });
        open_page (f, "Synth 2");
    };
    r = edit (r, keep, "Filter");
    // Replaces the check after the restart once edit has run. Here the pasted value and the stored
    // one are the same 5, so the restart should show 5 with no mark.
    r.check_after_restart = [] (Fixture& f, Layout const& l) {
        EXPECT_EQ (dial (l, "Filter", "Res"), 5.0) << "slot 1 as Synth 1 stored it";
        expect_mark (f, "Filter", false);
    };
    rows.push_back (r);
}

// A fader and a slider of the page, dragged.
void fader_rows (std::vector<Route>& rows, juce::String const& page)
{
    for (auto const& [section_text, slider_text] : std::vector<std::pair<char const*, char const*>> { { "Mixer", "Noise" },
                                                                                                       { "Amp Env", "Attack" } })
    {
        // Named copies, because a lambda cannot capture a structured binding in C++17. As strings
        // they also no longer depend on the list looped over.
        juce::String const section (section_text), slider (slider_text);
        auto keep = std::make_shared<Kept>();
        auto r = make (page + " / " + section + " / " + slider + " drag", page,
                       [=] (Fixture& f) {
                           auto const d = dial_item (f.session.settled(), section, slider);
                           // The starting value is kept and the check asks for more than that, so
                           // the row does not assume that the fader or slider starts at 0.
                           keep->value = d.text.getDoubleValue();
                           // The control's shape gives the direction: one 120 wide and 20 high is
                           // dragged 30 to the right, one 20 wide and 120 high is dragged 40 up. A
                           // square one counts as upright.
                           auto const across = d.bounds.getWidth() > d.bounds.getHeight();
                           f.session.drag (d.centre(), d.centre() + (across ? juce::Point<int> (30, 0) : juce::Point<int> (0, -40)));
                       },
                       [=] (Fixture& f, Layout const&) {
                           EXPECT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, section, slider) > keep->value; }))
                               << slider << " moved up from " << keep->value;
                           expect_mark (f, section, true);
                       });
        rows.push_back (edit (r, keep, section));
    }
}

// Puts the table together. Synth 1 gets the full set and Synth 2 the shorter Filter set and the
// page rows, while the menus of the other sections and the faders are driven on Synth 1 alone.
// Building a row runs none of its actions; the functions are only stored, to be called later with
// a Fixture.
std::vector<Route> synth_rows()
{
    std::vector<Route> rows;
    section_menu_rows (rows, "Synth 1");
    across_rows (rows);
    fader_rows (rows, "Synth 1");
    filter_rows (rows, "Synth 1", true);
    filter_rows (rows, "Synth 2", false);
    page_rows (rows, "Synth 1");
    page_rows (rows, "Synth 2");
    return rows;
}

// Built during static initialization, before main, so nothing in the row builders may need a
// running app. Objects in one file are initialized in the order they are defined, so the table has
// to stay above the macro that uses it.
std::vector<Route> const synth_table = synth_rows();

KF_ROUTE_TABLE (Synth, synth_table);

} // namespace
