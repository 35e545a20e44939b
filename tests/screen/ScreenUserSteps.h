#pragma once

// Steps the rows of the performance pages share, and those of the user page: a row on a page the
// settings' "Perform" adds, a row the settings file alone keeps, the user page's page and
// snapshot rows, its first page given a dial, the name box answered.
//
// Threads: the test's thread only.

#include "screen/ScreenRouteSteps.h"

namespace kf_screen::user_steps
{

using namespace kf_screen::route_steps;

// Bank slot n (from 1): the captioned slider "Perform n", a copy (empty when it does not show).
inline Item slot_of (Layout const& l, int n)
{
    auto const* slot = l.find ([n] (Item const& i) { return i.kind.contains ("LabelSlider") && i.name == "Perform " + juce::String (n); });
    return slot != nullptr ? *slot : Item {};
}

// The slider of bank slot n, whatever it is named once assigned.
inline Item slot_slider_of (Layout const& l, int n)
{
    for (auto const& i : l.descendants (slot_of (l, n)))
        if (i.kind.contains ("MySlider"))
            return i;

    return {};
}

inline int slot_value (Layout const& l, int n = 1)
{
    auto const s = slot_slider_of (l, n);
    return s.bounds.isEmpty() ? -1 : (int) s.text.getDoubleValue();
}

// The caption of bank slot n (empty when it plays nothing).
inline juce::String slot_caption (Layout const& l, int n = 1)
{
    for (auto const& i : l.descendants (slot_of (l, n)))
        if (i.kind.contains ("MyLabel"))
            return i.text;

    return {};
}

// The cell of the user page's page row ("Page") or snapshot row ("Snapshot") that shows text, a
// copy (an empty item when none shows).
inline Item row_cell (Layout const& l, juce::String const& row, juce::String const& text)
{
    if (auto const* grid = l.with_name (row, "SelectionComponent"))
        for (auto const& cell : l.descendants (*grid))
            if (cell.kind.contains ("Label") && cell.text == text)
                return cell;

    return {};
}

// The texts of a user page row's cells, for a report.
inline juce::String row_texts (Layout const& l, juce::String const& row)
{
    juce::StringArray texts;

    if (auto const* grid = l.with_name (row, "SelectionComponent"))
        for (auto const& cell : l.descendants (*grid))
            texts.add (cell.text);

    return texts.joinIntoString (" | ");
}

// Whether the user page shows the first page's dial (its first cell holds S1 Patch Porto).
inline bool shows_porto (Layout const& l)
{
    auto const* page = l.of_kind ("CustomLayout");
    return page != nullptr && l.find ([&] (Item const& i) {
        return i.kind.contains ("MySlider") && i.name == "S1 Patch Porto" && page->bounds.contains (i.bounds);
    }) != nullptr;
}

// The user page's first page given S1 Patch Porto in its first cell (Edit, the Param list, Edit
// again), its page and snapshot rows shown.
inline void user_page_with_porto (Fixture& f)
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
inline bool porto_reads (Layout const& l, double value)
{
    auto const* dial = l.with_name ("S1 Patch Porto", "MySlider");
    return dial != nullptr && dial->text.getDoubleValue() == value;
}

// Synth 1's Porto (the Voice section's) turned up by steps with the Up key over it, then the user
// page again, its dial following.
inline void porto_up (Fixture& f, int steps)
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
inline void type_name (Fixture& f, juce::String const& name)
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
inline void click_row_cell (Fixture& f, juce::String const& row, juce::String const& text, bool shift = false)
{
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return row_cell (l, row, text).bounds.getWidth() > 0; })) << "the cell " << text << " shows";
    auto const cell = row_cell (f.last, row, text);

    if (shift)
        click_holding (f, cell.centre(), { "Shift_L" });
    else
        f.session.click (cell.centre());
}

// The snapshot with that cell stored under name: SHIFT-click, the name typed, Return for Store.
inline void store_snapshot (Fixture& f, juce::String const& cell, juce::String const& name)
{
    click_row_cell (f, "Snapshot", cell, true);
    type_name (f, name);
    ASSERT_TRUE (f.wait ([&] (Layout const& l) { return row_cell (l, "Snapshot", name).bounds.getWidth() > 0; }))
        << "the snapshot cell reads " << name << "; the row reads: " << row_texts (f.last, "Snapshot");
}

// A row whose action the settings file alone keeps (what: what it keeps), checked after a restart.
inline Route kept_in_settings (Route r, juce::String const& what)
{
    r.stores = Stores::something;
    r.may_change = settings_file;
    r.check_files = [what] (Files const& before, Files const& after) {
        EXPECT_EQ (changed_files (before, after), juce::StringArray (settings_file.front())) << "the settings keep " << what;
    };
    return r;
}

// A row on a page of the performance set: the pages are turned on first, as a musician does.
inline Route perform_row (juce::String const& name, juce::String const& page, std::function<void (Fixture&)> act,
                   std::function<void (Fixture&, Layout const&)> check)
{
    auto r = make (name, page, std::move (act), std::move (check));
    r.before = [] (Fixture& f) { perform_pages_on (f); };
    // Turning the pages on is kept in the settings before the row's own action.
    return r;
}

// A user page as the settings file holds it ("layout_" + page): its grid and the parameter of
// each cell (-1: an empty cell).
struct Stored_Page
{
    int columns = 0, rows = 0;
    std::vector<int> params;
};

inline Stored_Page stored_page (Fixture& f, int page)
{
    auto const tokens = juce::StringArray::fromTokens (setting (f, "layout_" + juce::String (page)), ",", {});
    Stored_Page stored;

    if (tokens.size() < 3)
        return stored;

    stored.columns = tokens[0].getIntValue();
    stored.rows = tokens[1].getIntValue();

    for (int i = 2; i < tokens.size(); ++i)
        stored.params.push_back (juce::StringArray::fromTokens (tokens[i], ":", {})[0].getIntValue());

    return stored;
}

// A list the settings file holds joined with "," (page or snapshot names), split.
inline juce::StringArray stored_names (Fixture& f, juce::String const& key)
{
    return juce::StringArray::fromTokens (setting (f, key), ",", {});
}

// The registration index of the parameter the first page's first cell shows, as stored.
inline int porto_index (Fixture& f)
{
    auto const page = stored_page (f, 0);
    EXPECT_FALSE (page.params.empty()) << "the first page is stored";
    return page.params.empty() ? -1 : page.params.front();
}

} // namespace kf_screen::user_steps
