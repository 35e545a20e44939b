// The route table of the user page's edit tools and snapshots: Copy and Paste of a page (the
// pasted page's snapshots its own), Clear of a page (Ok and Cancel), and a snapshot's Clear and
// Cancel. Each row checks the page the window shows
// after, the settings entry the action writes (read back and parsed), and, where the action
// stores, the page after a restart. The page's other rows (Edit, Pages, Snapshots, a page's click
// and name, a snapshot's store and recall) are in screen_routes_perform_test.cpp.

#include "screen/ScreenUserSteps.h"

namespace
{

using namespace kf_screen;
using namespace kf_screen::route_steps;
using namespace kf_screen::user_steps;

// The names list expected in settings once no snapshot of a page is named: "Snapshot 1" to
// "Snapshot 6", in order. snapshot_clear_row compares the whole stored list with it, so a name
// left behind in any of the six places fails.
juce::StringArray default_snapshot_names()
{
    juce::StringArray names;

    for (int s = 1; s <= 6; ++s)
        names.add ("Snapshot " + juce::String (s));

    return names;
}

// The cells of a user page row ("Page", "Snapshot") from left to right, copies.
std::vector<Item> row_cells (Layout const& l, juce::String const& row)
{
    std::vector<Item> cells;

    // With no such row in the layout the result is an empty vector, not a failure, so a caller can
    // keep polling until the row is drawn.
    if (auto const* grid = l.with_name (row, "SelectionComponent"))
        for (auto const& cell : l.descendants (*grid))
            if (cell.kind.contains ("Label"))
                cells.push_back (cell);

    // Sorted by left edge, so that index n means the nth cell on screen whatever order the layout
    // lists its items in.
    std::sort (cells.begin(), cells.end(), [] (Item const& a, Item const& b) { return a.bounds.getX() < b.bounds.getX(); });
    return cells;
}

// The page row's cell n (from 0) clicked; two pages may carry one name, so it is found by place.
void click_page (Fixture& f, size_t n)
{
    // The wait also guards the index below: a failed ASSERT returns before row_cells is indexed
    // past its end. It returns from this helper only, so the calling step carries on and fails at
    // its own next check.
    ASSERT_TRUE (f.wait ([n] (Layout const& l) { return row_cells (l, "Page").size() > n; })) << "the page row shows page " << n + 1;
    f.session.click (row_cells (f.last, "Page")[n].centre());
}

// Edit mode entered (the edit tools show) or left (they go, and the grid is kept).
void edit_mode (Fixture& f, bool on)
{
    // The same press enters and leaves edit mode, so on must be the opposite of the present state.
    // Asking for the state already shown would flip it, and the wait below would then fail.
    f.select ("Edit");
    auto const tools = [] (Layout const& l) { return l.with_text ("Copy", "Button") != nullptr; };
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return tools (l) == on; })) << "edit mode " << (on ? "on" : "off");
}

// An edit tool pressed and its question answered (Ok or Cancel).
void tool_answered (Fixture& f, juce::String const& tool, juce::String const& answer)
{
    f.press (tool);
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() != nullptr; })) << tool << " asks first";
    f.press (answer);
    // Waiting for the question to go keeps the next press or click from landing while the modal
    // box is still up.
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the question goes";
}

// The first page with S1 Patch Porto, Porto turned up to 5 and kept in snapshot 1 as "Glide".
void page_with_snapshot (Fixture& f)
{
    user_page_with_porto (f);
    // Porto is turned before the store, as the snapshot takes the value of that moment; the rows
    // later look for this 5 in the settings entry and on the dial.
    porto_up (f, 5);
    store_snapshot (f, "[Snapshot 1]", "Glide");
}

// Page 1 copied (Edit, Copy), page 3 shown and Page 1 pasted on it (Edit, Paste, Ok), edit mode
// left so the grid is kept.
void copy_page_1_to_3 (Fixture& f)
{
    edit_mode (f, true);
    // Checked before Copy is pressed, the only point in the run where Paste can be seen disabled.
    ASSERT_TRUE (f.wait ([] (Layout const& l) { auto const* b = l.with_text ("Paste", "Button");
                                                return b != nullptr && b->has_flag ("off"); }))
        << "nothing to paste before a Copy";
    f.press ("Copy");
    edit_mode (f, false);
    click_page (f, 2);
    // Page 1 shows Porto and page 3 does not, so the dial's absence proves the page has switched.
    // Without this wait the Paste could fall on page 1 itself.
    ASSERT_TRUE (f.wait ([] (Layout const& l) { return ! shows_porto (l); })) << "page 3 shows, empty";
    edit_mode (f, true);
    tool_answered (f, "Paste", "Ok");
    edit_mode (f, false);
}

// Setup makes page 1 with its snapshot, the action pastes it on page 3, and the check compares the
// two pages' settings entries. The restart check then recalls the pasted snapshot to prove it
// works and is not merely listed.
Route copy_paste_row()
{
    // Shared between setup, which fills it from the running application, and the check, which runs
    // later; each lambda holds a copy of the pointer, not of the number. It stays -1 until then,
    // and setup asserts that a real index came back.
    auto const porto = std::make_shared<int> (-1);
    auto r = perform_row ("User / Edit / Copy then Paste on page 3", "User",
                          copy_page_1_to_3,
                          [porto] (Fixture& f, Layout const&) {
                              // A cell that is not in the row comes back with no width, so a width
                              // above 0 means that the row shows "Glide".
                              EXPECT_TRUE (f.wait ([] (Layout const& l) {
                                  return shows_porto (l) && row_cell (l, "Snapshot", "Glide").bounds.getWidth() > 0; }))
                                  << "page 3 shows page 1's dial and snapshot; its snapshot row reads " << row_texts (f.last, "Snapshot");
                              f.session.save ("route_user_pasted");
                              // Pages and snapshots count from 0 in the settings: page 3 is index
                              // 2, and its snapshot 1 is the entry layout_snapshot_2_0.
                              auto const source = stored_page (f, 0);
                              auto const pasted = stored_page (f, 2);
                              EXPECT_EQ (pasted.columns, 6);
                              EXPECT_EQ (pasted.rows, 5);
                              EXPECT_EQ (pasted.params, source.params) << "page 3 holds page 1's cells";
                              // Ends the check here if no cells were read, as front() on an empty
                              // vector is undefined.
                              ASSERT_FALSE (pasted.params.empty());
                              EXPECT_EQ (pasted.params.front(), *porto) << "the first cell plays Porto";
                              // Two pages now carry the name "Page 1", which is why click_page
                              // goes by place.
                              EXPECT_EQ (stored_names (f, "layout_names"),
                                         juce::StringArray ("Page 1", "Page 2", "Page 1", "Page 4", "Page 5", "Page 6"))
                                  << "page 3 carries page 1's name";
                              // The entry is the parameter's index and its value, each after a
                              // colon: with Porto at index 12 it would read ":12:5".
                              EXPECT_EQ (setting (f, "layout_snapshot_2_0"), ":" + juce::String (*porto) + ":5")
                                  << "page 3's snapshot 1 keeps Porto at 5";
                              EXPECT_EQ (stored_names (f, "layout_snapshot_names_2")[0], "Glide");
                              // The line for page 3 has already pinned the exact text, so equality
                              // here shows that page 1 still holds the same entry and that the
                              // paste copied the snapshot instead of moving it.
                              EXPECT_EQ (setting (f, "layout_snapshot_0_0"), setting (f, "layout_snapshot_2_0")) << "page 1's own is kept";
                          });
    r.setup = [porto] (Fixture& f) {
        page_with_snapshot (f);
        *porto = porto_index (f);
        ASSERT_GE (*porto, 0);
        // With nothing stored for page 3 beforehand, whatever the check reads there can only have
        // come from the paste.
        ASSERT_EQ (setting (f, "layout_2"), "") << "page 3 is empty before the paste";
    };
    r = kept_in_settings (r, "the pasted page");
    r.check_after_restart = [] (Fixture& f, Layout const&) {
        // The window starts on page 1 again, so page 3 has to be clicked first.
        click_page (f, 2);
        // The turned Porto was never stored in the patch, so it is back at 0 after the restart.
        // That makes the 5 below proof of the recall: the dial cannot already be standing there.
        ASSERT_TRUE (f.wait ([] (Layout const& l) { return shows_porto (l) && porto_reads (l, 0.0); }))
            << "page 3 still shows Porto, the patch as stored";
        click_row_cell (f, "Snapshot", "Glide");
        EXPECT_TRUE (f.wait ([] (Layout const& l) { return porto_reads (l, 5.0); })) << "page 3's pasted snapshot recalls 5";
    };
    return r;
}

// Clear empties the page's cells once asked; Cancel leaves the page as it was.
std::vector<Route> clear_rows()
{
    std::vector<Route> rows;

    auto ok = perform_row ("User / Edit / Clear, Ok", "User",
                           [] (Fixture& f) {
                               edit_mode (f, true);
                               tool_answered (f, "Clear", "Ok");
                               edit_mode (f, false);
                           },
                           [] (Fixture& f, Layout const&) {
                               // Square brackets round a name mark an empty page in the row, as
                               // they do an empty snapshot. Both signs are awaited together, since
                               // the dial and the row need not be redrawn at once.
                               EXPECT_TRUE (f.wait ([] (Layout const& l) { return ! shows_porto (l)
                                                                                  && row_cell (l, "Page", "[Page 1]").bounds.getWidth() > 0; }))
                                   << "page 1 shows no dial and reads empty; the row reads " << row_texts (f.last, "Page");
                               auto const stored = stored_page (f, 0);
                               EXPECT_EQ (stored.columns, 6) << "the grid keeps its size";
                               EXPECT_EQ (stored.rows, 5);
                               // 30 is the full grid of 6 columns by 5 rows, and -1 is a cell
                               // without a parameter. Clear therefore writes out an empty grid and
                               // does not remove the entry.
                               EXPECT_EQ (stored.params, std::vector<int> (30, -1)) << "every cell stored empty";
                               EXPECT_EQ (setting (f, "layout_names"), "") << "the names are not touched";
                           });
    ok.setup = user_page_with_porto;
    ok = kept_in_settings (ok, "the cleared page");
    ok.check_after_restart = [] (Fixture& f, Layout const&) {
        EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Page", "[Page 1]").bounds.getWidth() > 0; }))
            << "page 1 is still empty; the row reads " << row_texts (f.last, "Page");
        // No second wait is needed: the bracketed name has been waited for, and f.last is the
        // layout that wait ended on.
        EXPECT_FALSE (shows_porto (f.last));
    };
    rows.push_back (ok);

    // The page's settings entry as setup left it, shared with the check so that Cancel can be held
    // to the exact same text.
    auto const kept = std::make_shared<juce::String>();
    auto cancel = perform_row ("User / Edit / Clear, Cancel", "User",
                               [] (Fixture& f) {
                                   edit_mode (f, true);
                                   tool_answered (f, "Clear", "Cancel");
                                   edit_mode (f, false);
                               },
                               [kept] (Fixture& f, Layout const&) {
                                   EXPECT_TRUE (f.wait (shows_porto)) << "page 1 keeps its dial";
                                   EXPECT_EQ (setting (f, "layout_0"), *kept);
                               });
    // The entry is read after Porto has been placed; read earlier, it would not hold the dial that
    // Cancel has to keep.
    cancel.setup = [kept] (Fixture& f) { user_page_with_porto (f); *kept = setting (f, "layout_0"); };
    rows.push_back (cancel);
    return rows;
}

// A snapshot's name box answered with Clear: its values and name go, and so does its entry.
Route snapshot_clear_row()
{
    auto r = perform_row ("User / Snapshot SHIFT-click / Clear", "User",
                          [] (Fixture& f) {
                              // The last argument makes it a SHIFT-click, which opens the name
                              // box; the plain click used elsewhere recalls the snapshot.
                              click_row_cell (f, "Snapshot", "Glide", true);
                              ASSERT_TRUE (f.wait_for_name_field()) << "the name box shows";
                              f.press ("Clear");
                              ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the name box closed";
                          },
                          [] (Fixture& f, Layout const&) {
                              // Both halves count: the bracketed default name is back, and no cell
                              // is left that still reads "Glide".
                              EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Snapshot", "[Snapshot 1]").bounds.getWidth() > 0
                                                                                 && row_cell (l, "Snapshot", "Glide").bounds.getWidth() == 0; }))
                                  << "snapshot 1 reads empty again; the row reads " << row_texts (f.last, "Snapshot");
                              EXPECT_EQ (setting (f, "layout_snapshot_0_0"), "") << "the empty snapshot's entry is removed";
                              EXPECT_EQ (stored_names (f, "layout_snapshot_names_0"), default_snapshot_names());
                              // Porto still stands at the 5 set during setup, so clearing a
                              // snapshot neither recalls it nor resets the dials it held.
                              EXPECT_TRUE (porto_reads (f.last, 5.0)) << "Clear sets no value";
                          });
    r.setup = [] (Fixture& f) {
        page_with_snapshot (f);
        // Proves that the entry existed before the action; otherwise finding it empty afterwards
        // would say nothing about Clear.
        ASSERT_EQ (setting (f, "layout_snapshot_0_0"), ":" + juce::String (porto_index (f)) + ":5") << "the snapshot is stored";
    };
    r = kept_in_settings (r, "the cleared snapshot");
    r.check_after_restart = [] (Fixture& f, Layout const&) {
        ASSERT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Snapshot", "[Snapshot 1]").bounds.getWidth() > 0
                                                           && porto_reads (l, 0.0); }))
            << "snapshot 1 is still empty; the row reads " << row_texts (f.last, "Snapshot");
        EXPECT_EQ (row_cell (f.last, "Snapshot", "Glide").bounds.getWidth(), 0);
    };
    return r;
}

// The pasted page's snapshots are its own: storing one leaves page 1's as it was.
Route pasted_snapshot_row()
{
    auto r = perform_row ("User / Snapshot SHIFT-click stores on a pasted page alone", "User",
                          [] (Fixture& f) { store_snapshot (f, "Glide", "Held"); },
                          [] (Fixture& f, Layout const&) {
                              // Read from settings while page 3 is still shown; the screen is
                              // looked at only after the move to page 1.
                              EXPECT_EQ (stored_names (f, "layout_snapshot_names_2")[0], "Held");
                              EXPECT_EQ (stored_names (f, "layout_snapshot_names_0")[0], "Glide") << "page 1's snapshot keeps its name";
                              click_page (f, 0);
                              EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Snapshot", "Glide").bounds.getWidth() > 0; }))
                                  << "page 1's row reads " << row_texts (f.last, "Snapshot");
                          });
    r.setup = [] (Fixture& f) {
        // The snapshot must exist before the copy, or there would be none to paste. The copy
        // leaves page 3 shown, so the "Glide" that the action stores over is page 3's.
        page_with_snapshot (f);
        copy_page_1_to_3 (f);
    };
    r = kept_in_settings (r, "page 3's snapshot");
    r.check_after_restart = [] (Fixture& f, Layout const&) {
        // Page 1 is the page shown at start, so its row is read before any click.
        EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Snapshot", "Glide").bounds.getWidth() > 0; }))
            << "page 1's row reads " << row_texts (f.last, "Snapshot");
        click_page (f, 2);
        EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Snapshot", "Held").bounds.getWidth() > 0; }))
            << "page 3's row reads " << row_texts (f.last, "Snapshot");
    };
    return r;
}

// A snapshot's name box answered with Cancel: the snapshot, its name and its entry stay.
Route snapshot_cancel_row()
{
    auto const kept = std::make_shared<juce::String>();
    auto r = perform_row ("User / Snapshot SHIFT-click / Cancel", "User",
                          [] (Fixture& f) {
                              click_row_cell (f, "Snapshot", "Glide", true);
                              ASSERT_TRUE (f.wait_for_name_field()) << "the name box shows";
                              // Another name is typed first, so that Cancel has something to throw
                              // away; with the field untouched, a Cancel that stored the name
                              // would look the same as one that did not.
                              ASSERT_TRUE (f.type_into_field ("Other", Fixture::Typing::replace));
                              f.press ("Cancel");
                              ASSERT_TRUE (f.wait ([] (Layout const& l) { return l.modal() == nullptr; })) << "the name box closed";
                          },
                          [kept] (Fixture& f, Layout const&) {
                              EXPECT_TRUE (f.wait ([] (Layout const& l) { return row_cell (l, "Snapshot", "Glide").bounds.getWidth() > 0; }))
                                  << "the row reads " << row_texts (f.last, "Snapshot");
                              EXPECT_EQ (setting (f, "layout_snapshot_0_0"), *kept);
                          });
    // The entry is taken after the snapshot is stored, so the comparison is with a filled entry.
    r.setup = [kept] (Fixture& f) { page_with_snapshot (f); *kept = setting (f, "layout_snapshot_0_0"); };
    return r;
}

// Gathers the rows in table order. clear_rows gives two rows, so they are appended one by one
// after the single ones.
std::vector<Route> user_rows()
{
    std::vector<Route> rows { copy_paste_row(), pasted_snapshot_row(), snapshot_clear_row(), snapshot_cancel_row() };

    for (auto const& r : clear_rows())
        rows.push_back (r);

    return rows;
}

} // namespace

KF_ROUTE_TABLE (User, user_rows());
