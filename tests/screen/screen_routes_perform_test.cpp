// The route table of the performance pages the settings page's "Perform" adds to the selector:
// Perform with its bar, its macro strip, its control bank and its XY pads; User; Keys; Drumpad.
// Each action a row driven with real X events on the standalone's own screen (ScreenRoutes.h).
//
// The notes the keys and pads play are checked by the bytes an emulated device receives, in
// their own table (screen_routes_keys_test.cpp).

#include "screen/ScreenPatchFiles.h"
#include "screen/ScreenRouteSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;

// The button with this text on the page (the bars' and the pages' own), a copy.
Item button (Layout const& l, juce::String const& text)
{
    auto const* b = l.find ([&] (Item const& i) { return i.kind.contains ("Button") && i.text == text
                                                         && ! l.with_text_within (text, "Button", "Selector"); });

    if (b == nullptr)
        b = l.with_text (text, "Button");

    EXPECT_NE (b, nullptr) << "no button \"" << text << "\"";
    return b != nullptr ? *b : Item {};
}

// The component of this kind (and name), a copy.
Item of_kind (Layout const& l, juce::String const& kind, juce::String const& name = {})
{
    auto const* i = l.find ([&] (Item const& x) { return x.kind.contains (kind) && (name.isEmpty() || x.name == name); });
    EXPECT_NE (i, nullptr) << "no " << kind << " " << name;
    return i != nullptr ? *i : Item {};
}

// What the first XY pad says its axes play ("X: Cutoff, Y: Res"; an axis unmapped reads
// [None]); empty when no pad shows.
juce::String pad_axes (Layout const& l)
{
    auto const* pad = l.of_kind ("XYPad");
    return pad != nullptr ? pad->text : juce::String();
}

juce::String const pad_assigned = "X: S1 Filter Cutoff, Y: S1 Filter Res";
juce::String const pad_unassigned = "X: [None], Y: [None]";

// The bar's button with this text clicked.
void press_bar (Fixture& f, juce::String const& text)
{
    f.session.click (button (f.session.settled(), text).centre());
}

// The label of the control bank's first slot (its column), empty when none shows.
juce::String slot_label (Layout const& l)
{
    auto const* bank = l.of_kind ("PerformControls");

    if (bank == nullptr)
        return {};

    auto const x = bank->bounds.getX() + bank->bounds.getWidth() / 32;

    for (auto const& i : l.descendants (*bank))
        if (i.kind.contains ("MyLabel") && i.bounds.getX() <= x && x < i.bounds.getRight())
            return i.text;

    return {};
}

juce::String const slot_assigned = "S1 Filter Res";

// Whether a button with this text shows inside the control bank.
bool bank_shows_button (Layout const& l, juce::String const& text)
{
    auto const* bank = l.of_kind ("PerformControls");
    return bank != nullptr && l.find ([&] (Item const& i) { return i.kind.contains ("Button") && i.text == text && bank->bounds.contains (i.bounds); }) != nullptr;
}

// Synth 1 opened, where the patch bar shows; whether its Store shows the patch changed.
bool store_red_on_synth_1 (Fixture& f)
{
    f.press ("Back");
    open_page (f, "Synth 1");
    return f.store_is_red();
}

// The control bank's slots shown, by name ("Perform 1", ...).
juce::StringArray bank_slots (Layout const& l)
{
    juce::StringArray names;

    if (auto const* bank = l.of_kind ("PerformControls"))
        for (auto const& i : l.descendants (*bank))
            if (i.kind.contains ("LabelSlider"))
                names.add (i.name);

    return names;
}

// The control bank's slot of that name, a copy.
Item bank_slot (Layout const& l, juce::String const& name)
{
    auto const* slot = l.find ([&] (Item const& i) { return i.kind.contains ("LabelSlider") && i.name == name; });
    EXPECT_NE (slot, nullptr) << "no bank slot " << name;
    return slot != nullptr ? *slot : Item {};
}

// The keys page's cells shown in its top row of cells.
int pads_in_first_row (Layout const& l)
{
    auto const pads = l.find_all ([] (Item const& i) { return i.name.startsWith ("Pad") && i.kind.contains ("Pad"); });

    if (pads.empty())
        return 0;

    auto const top = std::min_element (pads.begin(), pads.end(), [] (Item const& a, Item const& b) { return a.bounds.getY() < b.bounds.getY(); })
                         ->bounds.getY();
    return (int) std::count_if (pads.begin(), pads.end(), [top] (Item const& i) { return i.bounds.getY() == top; });
}

// How many pixels of an area differ between two pictures.
int apart_in (juce::Image const& a, juce::Image const& b, juce::Rectangle<int> area)
{
    return pixels_apart (a.getClippedImage (area), b.getClippedImage (area));
}

// The keys' (or pads') own area of a keyboard page: right of its buttons and sliders.
juce::Rectangle<int> playing_area (Layout const& l, Item const& board)
{
    auto left = board.bounds.getX();

    for (auto const& i : l.descendants (board))
        if (i.kind.contains ("Button") || i.kind.contains ("Slider") || i.kind.contains ("Combo"))
            if (i.bounds.getRight() < board.bounds.getCentreX())
                left = juce::jmax (left, i.bounds.getRight());

    for (auto const& i : l.items())
        if ((i.kind.contains ("TextButton") || i.kind.contains ("Slider")) && board.bounds.contains (i.bounds)
            && i.bounds.getRight() < board.bounds.getCentreX())
            left = juce::jmax (left, i.bounds.getRight());

    return board.bounds.withLeft (left + 4);
}

// The pointer away from the page, so nothing is drawn hovered.
void pointer_away (Fixture& f)
{
    f.session.move_to ({ 5, f.session.screen_h() - 5 });
}

// The cell of the user page's page row ("Page") or snapshot row ("Snapshot") that shows text, a
// copy (an empty item when none shows).
Item row_cell (Layout const& l, juce::String const& row, juce::String const& text)
{
    if (auto const* grid = l.with_name (row, "SelectionComponent"))
        for (auto const& cell : l.descendants (*grid))
            if (cell.kind.contains ("Label") && cell.text == text)
                return cell;

    return {};
}

// The texts of a user page row's cells, for a report.
juce::String row_texts (Layout const& l, juce::String const& row)
{
    juce::StringArray texts;

    if (auto const* grid = l.with_name (row, "SelectionComponent"))
        for (auto const& cell : l.descendants (*grid))
            texts.add (cell.text);

    return texts.joinIntoString (" | ");
}

// Whether the user page shows the first page's dial (its first cell holds S1 Patch Porto).
bool shows_porto (Layout const& l)
{
    auto const* page = l.of_kind ("CustomLayout");
    return page != nullptr && l.find ([&] (Item const& i) {
        return i.kind.contains ("MySlider") && i.name == "S1 Patch Porto" && page->bounds.contains (i.bounds);
    }) != nullptr;
}

// The user page's first page given S1 Patch Porto in its first cell (Edit, the Param list, Edit
// again), its page and snapshot rows shown.
void user_page_with_porto (Fixture& f)
{
    f.select ("Edit");
    grid_pick (f, combo_item (f.session.settled(), "Param 0"), "S1 Patch Porto");
    f.select ("Edit");
    ASSERT_TRUE (f.wait (shows_porto)) << "the first page shows its dial";

    for (auto const* rows : { "Pages", "Snapshots" })
        f.select (rows);

    ASSERT_TRUE (f.wait ([] (Layout const& l) {
        return row_cell (l, "Page", "[Page 3]").bounds.getWidth() > 0 && row_cell (l, "Snapshot", "[Snapshot 1]").bounds.getWidth() > 0;
    })) << "the page and snapshot rows show";
}

// The user page's dial of S1 Patch Porto reads value.
bool porto_reads (Layout const& l, double value)
{
    auto const* dial = l.with_name ("S1 Patch Porto", "MySlider");
    return dial != nullptr && dial->text.getDoubleValue() == value;
}

// Synth 1's Porto (the Voice section's) turned up by steps with the Up key over it, then the user
// page again, its dial following.
void porto_up (Fixture& f, int steps)
{
    f.press ("Back");
    open_page (f, "Synth 1");
    auto const before = dial (f.last, "Voice", "Porto");
    key_on_dial (f, "Voice", "Porto", "Up", steps);
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return dial (l, "Voice", "Porto") == before + steps; }));
    open_page (f, "User");
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return porto_reads (l, before + steps); })) << "the user page's dial follows";
}

// The name box a SHIFT-click on a row opened, answered with name: the box's field clicked first, as
// a hand puts the caret there (the click's release on the row, which the box blocks, may still
// be on its way and move the keys to the box's window), then the name typed over the field's
// text and Return.
void type_name (Fixture& f, juce::String const& name)
{
    ASSERT_TRUE (f.wait_for_name_field()) << "the name field takes the keys";
    auto const* dialog = f.last.modal();
    ASSERT_NE (dialog, nullptr);

    for (auto const& i : f.last.descendants (*dialog))
        if (i.kind.contains ("TextEditor"))
        {
            f.session.click (i.centre());
            break;
        }

    ASSERT_TRUE (f.wait_for_name_field()) << "the name field still takes the keys";
    ASSERT_TRUE (f.type_into_field (name));
    f.session.key ("Return");
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the name box closed";
}

// A cell of a user page row clicked, SHIFT held or not.
void click_row_cell (Fixture& f, juce::String const& row, juce::String const& text, bool shift = false)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return row_cell (l, row, text).bounds.getWidth() > 0; })) << "the cell " << text << " shows";
    auto const cell = row_cell (f.last, row, text);

    if (shift)
        click_holding (f, cell.centre(), { "Shift_L" });
    else
        f.session.click (cell.centre());
}

// The snapshot with that cell stored under name: SHIFT-click, the name typed, Return for Store.
void store_snapshot (Fixture& f, juce::String const& cell, juce::String const& name)
{
    click_row_cell (f, "Snapshot", cell, true);
    type_name (f, name);
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return row_cell (l, "Snapshot", name).bounds.getWidth() > 0; }))
        << "the snapshot cell reads " << name << "; the row reads: " << row_texts (f.last, "Snapshot");
}

// A row whose action the settings file alone keeps (what: what it keeps), checked after a restart.
Route kept_in_settings (Route r, juce::String const& what)
{
    r.stores = Stores::something;
    r.may_change = settings_file;
    r.check_files = [what] (Files const& before, Files const& after) {
        EXPECT_EQ (changed_files (before, after), juce::StringArray (settings_file.front())) << "the settings keep " << what;
    };
    return r;
}

// A row on a page of the performance set: the pages are turned on first, as a musician does.
Route perform_row (juce::String const& name, juce::String const& page, std::function<void (Fixture&)> act,
                   std::function<void (Fixture&, Layout const&)> check)
{
    auto r = make (name, page, std::move (act), std::move (check));
    r.before = [] (Fixture& f) { perform_pages_on (f); };
    // Turning the pages on is kept in the settings before the row's own action.
    return r;
}

// A bar button's row: pressed, it shows another state, or (its own check) what it opens.
Route bar_button (juce::String const& page, juce::String const& text)
{
    auto keep = std::make_shared<Kept>();
    return perform_row (page + " / " + text, page,
                        [=] (Fixture& f) {
                            f.last = f.session.settled();
                            auto const b = button (f.last, text);
                            keep->on = b.has_flag ("on");
                            kept_picture() = f.session.stable_capture();
                            f.session.click (b.centre());
                        },
                        [=] (Fixture& f, Layout const& l) {
                            auto const page_area = f.main_window().bounds;
                            auto const now = f.session.stable_capture();
                            auto const* b = l.find ([&] (Item const& i) { return i.kind.contains ("Button") && i.text == text; });
                            EXPECT_TRUE ((b != nullptr && b->has_flag ("on") != keep->on) || apart_in (kept_picture(), now, page_area) > 2000)
                                << text << " changes what the page shows";
                        });
}

std::vector<Route> perform_rows()
{
    std::vector<Route> rows;

    // Perform: its bar.
    for (auto const* text : { "Macro", "Morph" })
        rows.push_back (bar_button ("Perform", text));

    rows.push_back (perform_row ("Perform / Back", "Perform", [] (Fixture& f) { f.press ("Back"); },
                                 [] (Fixture& f, Layout const&) {
                                     EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("PerformControls") == nullptr
                                                                                        && l.with_text_within ("Synth 1", "Button", "Selector") != nullptr; }))
                                         << "Back leaves the performance page for the selector";
                                 }));

    // Perform: the macro strip's first knob, Synth 1's Macro 1.
    {
        auto r = perform_row ("Perform / Synth 1 Macro 1 drag up", "Perform",
                              [] (Fixture& f) {
                                  auto const k = slider_item (f.session.settled(), "Macro 1");
                                  f.session.drag (k.centre(), k.centre().translated (0, -60));
                              },
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return slider_item (l, "Macro 1").text.getDoubleValue() > 0.0; }))
                                      << "Macro 1 turned up";
                              });
        r.stores = Stores::something;
        r.check_after_restart = [] (Fixture&, Layout const& l) {
            EXPECT_EQ (slider_item (l, "Macro 1").text.getDoubleValue(), 0.0) << "Macro 1 as the slot holds it";
        };
        rows.push_back (r);
    }

    // Perform: the first XY pad, assigned through its menu, then played.
    auto const assign_pad = [] (Fixture& f) {
        auto const pad = of_kind (f.session.settled(), "XYPad");
        f.session.click (pad.centre(), 3);
        f.pick ({ "Assign X", "Synth 1", "Filter", "Cutoff" });
        f.session.click (pad.centre(), 3);
        f.pick ({ "Assign Y", "Synth 1", "Filter", "Res" });
    };
    {
        auto r = perform_row ("Perform / XY pad 1 / right-click Assign X and Y", "Perform", assign_pad,
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return pad_axes (l) == pad_assigned; }))
                                      << "the pad plays Cutoff across and Res up, not " << pad_axes (f.last);
                                  EXPECT_TRUE (store_red_on_synth_1 (f)) << "an assignment is a change of the patch";
                              });
        r.stores = Stores::something;
        // The assignment is the patch's, kept in its slot by Store alone: at the next start the
        // slot's own pad shows.
        r.check_after_restart = [] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return pad_axes (l) == pad_unassigned; }))
                << "the slot as stored, not " << pad_axes (f.last);
            EXPECT_FALSE (store_red_on_synth_1 (f));
        };
        rows.push_back (r);
    }
    {
        auto r = perform_row ("Perform / XY pad 1 / Assign X and Y, then Store", "Perform",
                              [=] (Fixture& f) {
                                  assign_pad (f);
                                  ASSERT_TRUE (store_red_on_synth_1 (f)) << "the assignment is a change of the patch";
                                  f.session.click (Fixture::bar_button (f.last, "Store")->centre());
                              },
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_FALSE (f.store_is_red()) << "the patch stored";
                                  auto const root = patch_files::parse (f.slot_file (1));
                                  auto const* xy = root != nullptr ? root->getChildByName ("Patch") : nullptr;
                                  xy = xy != nullptr ? xy->getChildByName ("XY") : nullptr;
                                  ASSERT_NE (xy, nullptr) << "slot 1's file holds the pads' assignments";
                                  // Pad 1's X and Y are the set's first two entries; nothing else is assigned.
                                  EXPECT_EQ (xy->getNumAttributes(), 8) << xy->toString();
                                  EXPECT_GT (xy->getIntAttribute ("id_0"), 0);
                                  EXPECT_GT (xy->getIntAttribute ("id_1"), 0);
                                  EXPECT_NE (xy->getIntAttribute ("id_0"), xy->getIntAttribute ("id_1"));
                              });
        r.stores = Stores::something;
        r.check_files = [] (Files const& before, Files const& after) {
            auto const changed = changed_files (before, after);
            ASSERT_EQ (changed.size(), 1) << changed.joinIntoString (", ");
            EXPECT_TRUE (changed[0].endsWith ("/Patch_0.xml")) << "slot 1's file alone: " << changed[0];
        };
        r.check_after_restart = [] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return pad_axes (l) == pad_assigned; }))
                << "the stored slot brings its pad back, not " << pad_axes (f.last);
        };
        rows.push_back (r);
    }
    {
        auto r = perform_row ("Perform / XY pad 1 / drag", "Perform",
                              [] (Fixture& f) {
                                  auto const pad = of_kind (f.session.settled(), "XYPad");
                                  // Past the top left corner: X at its bottom, Y at its top; the patch holds
                                  // Cutoff at the top and Res at the bottom, so both axes move.
                                  f.session.drag (pad.centre(), pad.bounds.getTopLeft().translated (-40, -40));
                              },
                              [] (Fixture& f, Layout const&) {
                                  f.press ("Back");
                                  open_page (f, "Synth 1");
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return dial (l, "Filter", "Cutoff") == 0.0 && dial (l, "Filter", "Res") == 127.0; }))
                                      << "the pad's X plays the Cutoff, at its bottom, and its Y the Res, at its top: Cutoff "
                                      << dial (f.last, "Filter", "Cutoff") << ", Res " << dial (f.last, "Filter", "Res");
                              });
        r.setup = assign_pad;
        rows.push_back (r);
    }

    // Perform: the control bank's first slot, assigned through its menu, then moved.
    auto const assign_slot = [] (Fixture& f) {
        auto const bank = of_kind (f.session.settled(), "PerformControls");
        auto const slot = juce::Point<int> (bank.bounds.getX() + bank.bounds.getWidth() / 32, bank.bounds.getCentreY());
        f.session.click (slot, 3);
        f.pick ({ "Assign", "Synth 1", "Filter", "Res" });
    };
    // The slider of the bank's first slot (its column), whatever it is named once assigned.
    auto const slot_slider = [] (Layout const& l) {
        auto const bank = of_kind (l, "PerformControls");
        auto const x = bank.bounds.getX() + bank.bounds.getWidth() / 32;

        for (auto const& i : l.descendants (bank))
            if (i.kind.contains ("MySlider") && i.bounds.getX() <= x && x < i.bounds.getRight())
                return i;

        ADD_FAILURE() << "no slider in the bank's first slot";
        return Item {};
    };
    {
        auto keep = std::make_shared<Kept>();
        auto r = perform_row ("Perform / bank slot 1 / right-click Assign", "Perform",
                              [=] (Fixture& f) { assign_slot (f); },
                              [=] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return slot_label (l) == slot_assigned; }))
                                      << "the slot names its parameter, not \"" << slot_label (f.last) << "\"";
                              });
        r.stores = Stores::something;
        r.check_after_restart = [] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return slot_label (l) == slot_assigned; }))
                << "the bank keeps its assignment, not \"" << slot_label (f.last) << "\"";
            // The settings keep the bank under "perform_controls": slot 1's parameter and window alone.
            auto const kept = juce::parseXML (setting (f, "perform_controls"));
            auto const* perform = kept != nullptr ? kept->getChildByName ("Perform") : nullptr;
            auto const* controls = perform != nullptr ? perform->getChildByName ("Controls") : nullptr;
            ASSERT_NE (controls, nullptr) << setting (f, "perform_controls");
            EXPECT_EQ (controls->getNumAttributes(), 3) << controls->toString();
            EXPECT_TRUE (controls->hasAttribute ("id_0")) << controls->toString();
        };
        rows.push_back (r);
    }
    {
        auto r = perform_row ("Perform / bank slot 1 drag up", "Perform",
                              [=] (Fixture& f) {
                                  auto const s = slot_slider (f.session.settled());
                                  f.session.drag (s.centre(), s.centre().translated (0, -60));
                              },
                              [] (Fixture& f, Layout const&) {
                                  f.press ("Back");
                                  open_page (f, "Synth 1");
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return dial (l, "Filter", "Res") > 0.0; }))
                                      << "the slot moves the Filter's Res";
                              });
        r.setup = assign_slot;
        rows.push_back (r);
    }

    // Perform: its bar, each button checked by what it does to the page.
    rows.push_back (perform_row ("Perform / Mixer", "Perform", [] (Fixture& f) { press_bar (f, "Mixer"); },
                                 [] (Fixture& f, Layout const&) {
                                     EXPECT_TRUE (f.wait ([] (Layout const& l) {
                                         return l.of_kind ("PerformanceMixer") != nullptr && l.of_kind ("PerformControls") == nullptr
                                                && l.of_kind ("XYPad") == nullptr && button (l, "All").has_flag ("off");
                                     })) << "the mixer alone shows, the layout's button off";
                                 }));
    rows.push_back (perform_row ("Perform / All", "Perform", [] (Fixture& f) { press_bar (f, "All"); },
                                 [] (Fixture& f, Layout const&) {
                                     EXPECT_TRUE (f.wait ([] (Layout const& l) {
                                         return l.of_kind ("PerformControls") != nullptr && l.of_kind ("XYPad") == nullptr;
                                     })) << "the next layout, the sliders without the pads";
                                 }));
    rows.push_back (perform_row ("Perform / Banks", "Perform", [] (Fixture& f) { press_bar (f, "Banks"); },
                                 [] (Fixture& f, Layout const&) {
                                     EXPECT_TRUE (f.wait ([] (Layout const& l) {
                                         return bank_shows_button (l, "Init") && bank_shows_button (l, "Store") && bank_shows_button (l, "Store To");
                                     })) << "the bank shows its value banks' Init, Store and Store To";
                                 }));
    {
        auto r = perform_row ("Perform / Range", "Perform", [] (Fixture& f) { press_bar (f, "Range"); },
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) {
                                      auto const* bank = l.of_kind ("PerformControls");
                                      return bank != nullptr && l.find ([&] (Item const& i) {
                                          return i.name == "Range" && i.kind.contains ("Slider") && bank->bounds.contains (i.bounds);
                                      }) != nullptr;
                                  })) << "the mapped slot shows its window's slider";
                              });
        r.setup = assign_slot;
        rows.push_back (r);
    }
    {
        auto r = perform_row ("Perform / XY Global", "Perform", [] (Fixture& f) { press_bar (f, "XY Global"); },
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return pad_axes (l) == pad_unassigned; }))
                                      << "the pads show the global set, empty, not " << pad_axes (f.last);
                                  press_bar (f, "XY Global");
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return pad_axes (l) == pad_assigned; }))
                                      << "off again, the patch's own set, not " << pad_axes (f.last);
                              });
        r.setup = assign_pad;
        rows.push_back (r);
    }
    // A bar button's row on the bank's first slot, assigned to Res: the act moves the slot with
    // the button on, after which the slot reads 0 again (why says what brought it back).
    auto const slot_back_at_0 = [=] (juce::String const& name, std::function<void (Fixture&)> act, juce::String const& why) {
        auto r = perform_row (name, "Perform", std::move (act), [=] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([&] (Layout const& l) { return slot_slider (l).text.getDoubleValue() == 0.0; }))
                << why << " returns the slot to 0, not " << slot_slider (f.last).text;
        });
        r.setup = assign_slot;
        return r;
    };
    // Snap: the slot moved while it is on gets its value back when it goes off, and sends it.
    {
        auto r = slot_back_at_0 ("Perform / Snap",
                                 [=] (Fixture& f) {
                                     press_bar (f, "Snap");
                                     auto const s = slot_slider (f.session.settled());
                                     f.session.drag (s.centre(), s.centre().translated (0, -60));
                                     ASSERT_TRUE (f.wait ([&] (Layout const& l) { return slot_slider (l).text.getDoubleValue() > 0.0; }))
                                         << "the slot moved up";
                                     press_bar (f, "Snap");
                                 },
                                 "Snap off");
        r.check = [check = r.check] (Fixture& f, Layout const& l) {
            check (f, l);
            f.press ("Back");
            open_page (f, "Synth 1");
            EXPECT_TRUE (f.wait ([] (Layout const& shown) { return dial (shown, "Filter", "Res") == 0.0; })) << "Res back at 0";
        };
        rows.push_back (r);
    }
    // Auto: the slot springs back to its home value when the hand lets go.
    rows.push_back (slot_back_at_0 ("Perform / Auto",
                                    [=] (Fixture& f) {
                                        press_bar (f, "Auto");
                                        auto const s = slot_slider (f.session.settled());
                                        f.session.move_to (s.centre());
                                        f.session.mouse_button (true);

                                        for (int step = 1; step <= 6; ++step)
                                        {
                                            f.session.move_to (s.centre().translated (0, -10 * step));
                                            f.last = f.session.layout();
                                        }

                                        EXPECT_TRUE (f.wait ([&] (Layout const& l) { return slot_slider (l).text.getDoubleValue() > 0.0; }))
                                            << "the slot follows the hand while it holds";
                                        f.session.mouse_button (false);
                                    },
                                    "Letting go"));
    // Select: while it is on, a click picks a slot; off, the bank shows the picked slots alone.
    rows.push_back (perform_row ("Perform / Select", "Perform",
                                 [] (Fixture& f) {
                                     press_bar (f, "Select");
                                     f.session.click (bank_slot (f.session.settled(), "Perform 2").centre());
                                     press_bar (f, "Select");
                                 },
                                 [] (Fixture& f, Layout const&) {
                                     EXPECT_TRUE (f.wait ([] (Layout const& l) { return bank_slots (l) == juce::StringArray ("Perform 2"); }))
                                         << "the bank shows slot 2 alone, not " << bank_slots (f.last).joinIntoString (", ");
                                 }));

    // User: its bar. Edit shows each cell's parameter list; Edit again puts them away.
    rows.push_back (perform_row ("User / Edit", "User", [] (Fixture& f) { press_bar (f, "Edit"); },
                                 [] (Fixture& f, Layout const&) {
                                     auto const lists = [] (Layout const& l) { return l.find ([] (Item const& i) {
                                         return i.kind.contains ("MultiCombo") && i.name == "Param 0"; }) != nullptr; };
                                     EXPECT_TRUE (f.wait (lists)) << "the first cell's parameter list shows";
                                     press_bar (f, "Edit");
                                     EXPECT_TRUE (f.wait ([&] (Layout const& l) { return ! lists (l); })) << "Edit again puts the lists away";
                                 }));

    // Pages and Snapshots show their rows, and the page keeps showing them at the next start.
    for (auto const* text : { "Pages", "Snapshots" })
    {
        auto r = bar_button ("User", text);
        r.stores = Stores::something;
        r.may_change = { ".config/Knobforge-Reruzov/Knobforge-Reruzov.properties" };
        auto const key = juce::String (text) == "Pages" ? "layout_show_pages" : "layout_show_snapshots";
        auto const row = juce::String (text) == "Pages" ? "Page" : "Snapshot";
        auto const shows = [row] (Layout const& l) { return l.with_name (row, "SelectionComponent") != nullptr; };
        r.check = [=] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait (shows)) << "the " << row << " row shows";
            EXPECT_EQ (setting (f, key), "1") << "the settings keep " << key;
        };
        r.check_after_restart = [=] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait (shows)) << "the " << row << " row still shows";
        };
        rows.push_back (r);
    }

    // User: its page row. A click shows the page; a SHIFT-click shows it and names it.
    {
        auto r = perform_row ("User / Page 3 click", "User", [] (Fixture& f) { click_row_cell (f, "Page", "[Page 3]"); },
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return ! shows_porto (l); }))
                                      << "page 3, which holds no dial, shows in place of page 1";
                                  f.session.save ("route_user_page_3");
                              });
        r.setup = user_page_with_porto;
        rows.push_back (r);
    }
    {
        auto r = perform_row ("User / Page 3 SHIFT-click names it", "User",
                              [] (Fixture& f) {
                                  click_row_cell (f, "Page", "[Page 3]", true);
                                  type_name (f, "Leads");
                              },
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Page", "[Leads]").bounds.getWidth() > 0
                                                                                     && ! shows_porto (l); }))
                                      << "page 3 shows, named Leads";
                              });
        r.setup = user_page_with_porto;
        r = kept_in_settings (r, "the name");
        r.check_after_restart = [] (Fixture& f, Layout const&) {
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Page", "[Leads]").bounds.getWidth() > 0; }))
                << "the page keeps its name";
        };
        rows.push_back (r);
    }

    // User: its snapshot row. A SHIFT-click stores the page's values under a name; a click
    // recalls them.
    {
        auto r = perform_row ("User / Snapshot 1 SHIFT-click stores it", "User",
                              [] (Fixture& f) { store_snapshot (f, "[Snapshot 1]", "Glide"); },
                              [] (Fixture& f, Layout const&) { f.session.save ("route_user_snapshot_stored"); });
        r.setup = [] (Fixture& f) { user_page_with_porto (f); porto_up (f, 5); };
        r = kept_in_settings (r, "the snapshot");
        r.check_after_restart = [] (Fixture& f, Layout const&) {
            ASSERT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Snapshot", "Glide").bounds.getWidth() > 0; }))
                << "the snapshot keeps its name";
            EXPECT_TRUE (porto_reads (f.last, 0.0)) << "the patch as stored";
            click_row_cell (f, "Snapshot", "Glide");
            EXPECT_TRUE (f.wait ([] (Layout const& l) { return porto_reads (l, 5.0); })) << "the stored snapshot recalls its value";
        };
        rows.push_back (r);
    }
    {
        auto r = perform_row ("User / Snapshot click recalls it", "User", [] (Fixture& f) { click_row_cell (f, "Snapshot", "Glide"); },
                              [] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (f.wait ([] (Layout const& l) { return porto_reads (l, 5.0); }))
                                      << "the dial back at the snapshot's 5";
                              });
        r.setup = [] (Fixture& f) {
            user_page_with_porto (f);
            porto_up (f, 5);
            store_snapshot (f, "[Snapshot 1]", "Glide");
            porto_up (f, 3);
        };
        rows.push_back (r);
    }

    rows.push_back (perform_row ("User / Back", "User", [] (Fixture& f) { f.press ("Back"); },
                                 [] (Fixture& f, Layout const&) {
                                     EXPECT_TRUE (f.wait ([] (Layout const& l) { return l.of_kind ("CustomLayout") == nullptr; }))
                                         << "Back leaves the user page";
                                 }));

    // Keys: its sliders.
    for (auto const* slider : { "KeyWidth", "Vel" })
    {
        auto keep = std::make_shared<Kept>();
        rows.push_back (perform_row (juce::String ("Keys / ") + slider + " drag", "Keys",
                                     [=] (Fixture& f) {
                                         auto const s = slider_item (f.session.settled(), slider);
                                         keep->value = s.text.getDoubleValue();
                                         auto const across = s.bounds.getWidth() > s.bounds.getHeight();
                                         f.session.drag (s.centre(), s.centre() + (across ? juce::Point<int> (-40, 0) : juce::Point<int> (0, 60)));
                                     },
                                     [=] (Fixture& f, Layout const&) {
                                         EXPECT_TRUE (f.wait ([&] (Layout const& l) { return slider_item (l, slider).text.getDoubleValue() < keep->value; }))
                                             << slider << " moved down from " << keep->value;
                                     }));
    }

    // Keys: its buttons and keys play notes, checked by the device's bytes (screen_routes_keys_test.cpp).

    // Keys in the Iso view, Synth 1 playing Dorian and Synth 2 Pent Minor: a click on a channel's
    // cell shows that channel's scale in its own columns, eight for Dorian, five for Pent Minor.
    {
        auto const channel = [] (Fixture& f, juce::String const& name) {
            f.last = f.session.settled();
            auto const* grid = f.last.with_name ("Channels", "SelectionComponent");
            ASSERT_NE (grid, nullptr);

            for (auto const& cell : f.last.descendants (*grid))
                if (cell.text == name)
                    return f.session.click (cell.centre());

            FAIL() << "no channel cell " << name;
        };
        auto const columns_show = [] (Fixture& f, int count) {
            return f.wait ([count] (Layout const& l) { return pads_in_first_row (l) == count; });
        };
        auto r = perform_row ("Keys / Iso / channel cells switch the scale's columns", "Keys",
                              [=] (Fixture& f) {
                                  channel (f, "Synth 1");
                                  EXPECT_TRUE (columns_show (f, 8)) << "Dorian in eight columns, not "
                                                                    << pads_in_first_row (f.last);
                                  f.session.save ("route_keys_synth_1_dorian");
                                  channel (f, "Synth 2");
                              },
                              [=] (Fixture& f, Layout const&) {
                                  EXPECT_TRUE (columns_show (f, 5)) << "Pent Minor in five columns, not "
                                                                    << pads_in_first_row (f.last);
                              });
        r.setup = [=] (Fixture& f) {
            choose_cell (f, "ViewMode", "Iso");
            choose_cell (f, "Scale", "Dorian");
            channel (f, "Synth 2");
            choose_cell (f, "Scale", "Pent Minor");
            ASSERT_TRUE (columns_show (f, 5)) << "a scale chosen lays its columns out";
        };
        rows.push_back (r);
    }

    // Drumpad: a pad played becomes the selected pad, which pulses in its colour; the pad selected
    // before (Drum 1, at the start) stops.
    {
        auto const pulses = [] (Fixture& f, juce::Rectangle<int> area) {
            auto const first = f.session.capture();

            for (int i = 0; i < 40; ++i)
                if (apart_in (first, f.session.capture(), area) > 200)
                    return true;

            return false;
        };
        auto const quarter = [] (Layout const& l, Item const& board, bool right) {
            auto const area = playing_area (l, board);
            return area.withWidth (area.getWidth() / 2).withHeight (area.getHeight() / 2).translated (right ? area.getWidth() / 2 : 0, 0).reduced (20);
        };
        rows.push_back (perform_row ("Drumpad / Drum 2 pad played", "Drumpad",
                                     [=] (Fixture& f) {
                                         f.last = f.session.settled();
                                         auto const board = of_kind (f.last, "gui::Keyboard", "Drumpad");
                                         f.session.click (quarter (f.last, board, true).getCentre());
                                         pointer_away (f);
                                     },
                                     [=] (Fixture& f, Layout const& l) {
                                         auto const board = of_kind (l, "gui::Keyboard", "Drumpad");
                                         EXPECT_TRUE (pulses (f, quarter (l, board, true))) << "Drum 2 is the selected pad and pulses";
                                         EXPECT_FALSE (pulses (f, quarter (l, board, false))) << "Drum 1 no longer pulses";
                                     }));
    }
    return rows;
}

std::vector<Route> const perform_table = perform_rows();

KF_ROUTE_TABLE (Perform, perform_table);

} // namespace
