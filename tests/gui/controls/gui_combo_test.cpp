// The selection grid and the grid combos: paging, selections, colours, sizes, the pop-up and its
// placement, the grouped menu, the mapping modes, and a combo bound to a device parameter.

#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/views/ComboPanel.h"
#include "support/device/ReruzovOnDevice.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using kel_gui::MultiCombo;
using kel_gui::MyLabel;
using kel_gui::SelectionComponent;
using Options = SelectionComponent::Options;
using Mods = juce::ModifierKeys;

// Restores the modifier keys whatever a test left held.
struct Held_Keys
{
    // JUCE keeps the current modifiers in one static, so code that asks it directly sees the held
    // keys just as code reading the event does.
    explicit Held_Keys (int flags) { Mods::currentModifiers = Mods (flags); }
    // Clears the keys instead of bringing back an earlier state, so the end of an inner guard also
    // ends what an outer one held. A click made under another Held_Keys therefore leaves no keys
    // held.
    ~Held_Keys() { Mods::currentModifiers = Mods(); }
};

// The position is relative to the target, which is both the receiver and the origin of the event.
// Press position and press time equal the current ones, the click count is 1 and nothing was
// dragged, so it reads as a single still click.
juce::MouseEvent mouse_event (juce::Component& target, juce::Point<int> at, Mods mods)
{
    auto const now = juce::Time::getCurrentTime();
    auto const p = at.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, p, now, 1, false);
}

// A press and release with the keys held, as the user makes them.
void click (juce::Component& target, int modifiers = 0, int button = Mods::leftButtonModifier)
{
    // Mouse buttons share the flags with the keys, so both are set together, and before the event
    // is made, because the event copies them.
    Held_Keys keys (modifiers | button);
    auto const e = mouse_event (target, target.getLocalBounds().getCentre(), Mods::currentModifiers);
    target.mouseDown (e);
    // By the release the button is out of the global state while the keys are still down; the
    // event passed on still carries the button, which tells the receiver what was released.
    Mods::currentModifiers = Mods (modifiers);
    target.mouseUp (e.withNewPosition (e.position));
}

// Counts from 0, so the number in a text is the item's index: numbered (25) ends with "Item 24".
juce::StringArray numbered (int count, juce::String const& prefix = "Item ")
{
    juce::StringArray items;

    for (int i = 0; i < count; ++i)
        items.add (prefix + juce::String (i));

    return items;
}

// Takes the cell size as given instead of fitting it to the texts, so the expected sizes and
// positions in the tests do not depend on a font.
Options fixed_cells (int w = 100, int h = 25)
{
    Options o;
    o.fit_width = false;
    o.cell_w = w;
    o.cell_h = h;
    return o;
}

juce::Colour background (MyLabel const& cell)
{
    return cell.findColour (juce::Label::backgroundColourId);
}

// Keeps reports made on a click and on a release in separate lists, each in order of arrival, so a
// test can tell which of the two ways was used.
struct Recording_Listener : SelectionComponent::Listener
{
    struct Call { int index; juce::String text; };

    void selection_clicked (juce::Component*, int index, juce::String const& text, int) override { clicked.push_back ({ index, text }); }
    void selection_released (juce::Component*, int index, juce::String const& text) override { released.push_back ({ index, text }); }

    std::vector<Call> clicked, released;
};

//==============================================================================
// The grid

class SelectionGridTest : public ::testing::Test
{
protected:
    // May be called again within a test: the same grid then takes new items and options. The size
    // counts the bare cells, 400 × 75 for 4 × 3, without gaps and margins.
    void make (int columns, int rows, juce::StringArray const& items, Options o = fixed_cells())
    {
        grid.init (columns, rows, items, o);
        grid.setSize (columns * 100, rows * 25);
    }

    // The items each page shows, arrows left out.
    std::vector<juce::StringArray> pages()
    {
        std::vector<juce::StringArray> result;

        // A grid that fits on one page, or has no room for arrows, reports 0 pages; it is still
        // read once.
        for (int p = 0; p < juce::jmax (1, grid.get_page_count()); ++p)
        {
            // Turning the pages changes the grid, which is left on its last page afterwards.
            grid.set_page (p);
            juce::StringArray shown;

            for (auto const& text : grid.get_shown_texts())
                if (text.isNotEmpty() && ! text.startsWith ("<<") && ! text.startsWith (">>"))
                    shown.add (text);

            result.push_back (shown);
        }

        return result;
    }

    // Built once for each test and filled by make(), so a test sets the options it needs before
    // the grid has any items.
    SelectionComponent grid { "grid" };
    Recording_Listener listener;
};

TEST_F (SelectionGridTest, TwentyFiveItemsInTwelveCellsPageWithArrows)
{
    make (4, 3, numbered (25));
    // The arrows take cells from the items: the first page holds 11 items and a forward arrow, the
    // second 10 between two arrows, the third a back arrow and the last 4, and 11 + 10 + 4 = 25.
    ASSERT_EQ (grid.get_page_count(), 3);

    // Held by reference on purpose: the checks after each page turn read this same list, so it has
    // to be the grid's live one and not a copy.
    auto const& shown = grid.get_shown_texts();
    EXPECT_EQ (shown[0], "Item 0");
    EXPECT_EQ (shown[10], "Item 10");
    EXPECT_EQ (shown[11], ">> 2/3");

    click (*grid.get_cell (11));
    EXPECT_EQ (grid.get_page(), 1);
    // An arrow's text names the page it leads to, counted from 1, while get_page() counts from 0.
    EXPECT_EQ (shown[0], "<< 1/3");
    EXPECT_EQ (shown[1], "Item 11");
    EXPECT_EQ (shown[10], "Item 20");
    EXPECT_EQ (shown[11], ">> 3/3");

    click (*grid.get_cell (11));
    EXPECT_EQ (grid.get_page(), 2);
    EXPECT_EQ (shown[0], "<< 2/3");
    EXPECT_EQ (shown[1], "Item 21");
    EXPECT_EQ (shown[4], "Item 24");
    // The last page has the arrow in cell 0 and items 21 to 24 in cells 1 to 4, so cell 5 is the
    // first empty one.
    EXPECT_EQ (shown[5], "");
    EXPECT_FALSE (grid.get_cell (5)->isEnabled()) << "empty cells are disabled";
    EXPECT_EQ (background (*grid.get_cell (5)), SelectionComponent::scaled (grid.get_cell_colour(), 1.0f / 1.4f))
        << "and drawn darker";

    // Shift turns the arrows into "First" and "Last".
    click (*grid.get_cell (0), Mods::shiftModifier);
    EXPECT_EQ (grid.get_page(), 0);
    // From page 0 a plain click would reach page 1; with Shift it goes straight to page 2. The
    // plain back arrow then moves by one page again.
    click (*grid.get_cell (11), Mods::shiftModifier);
    EXPECT_EQ (grid.get_page(), 2);
    click (*grid.get_cell (0));
    EXPECT_EQ (grid.get_page(), 1);
}

TEST_F (SelectionGridTest, EveryItemIsOnExactlyOnePageAndNoPageIsEmpty)
{
    struct Case { int items, columns, rows, pages; };
    // With 12 cells, 22 items fill two pages of 11 and 11; one more needs a middle page of 10, so
    // 23 give 11 + 10 + 2. With 3 cells the first and last page hold 2 items and a middle page 1,
    // so 40 items need 2 + 36 = 38 pages. With 1 or 2 cells a middle page would be all arrows, so
    // there is no paging.
    Case const cases[] = {
        { 25, 4, 3, 3 }, { 20, 4, 3, 2 }, { 21, 4, 3, 2 }, { 22, 4, 3, 2 }, { 23, 4, 3, 3 },
        { 12, 4, 3, 0 }, { 13, 4, 3, 2 }, { 40, 3, 1, 38 }, { 5, 2, 1, 0 }, { 3, 1, 1, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.items) + " items in " + juce::String (c.columns * c.rows) + " cells");
        make (c.columns, c.rows, numbered (c.items));
        EXPECT_EQ (grid.get_page_count(), c.pages);

        juce::StringArray seen;

        for (auto const& page : pages())
        {
            EXPECT_FALSE (page.isEmpty());
            // Gathered in page order, so the comparison below fails on a missing, a repeated and a
            // misplaced item alike.
            seen.addArray (page);
        }

        auto const cells = c.columns * c.rows;
        // Without pages the items past the last cell are not shown: 5 items in 2 cells leave "Item
        // 0" and "Item 1".
        auto const expected = c.pages == 0 ? numbered (juce::jmin (c.items, cells)) : numbered (c.items);
        EXPECT_EQ (seen, expected);
    }
}

TEST_F (SelectionGridTest, SelectingAnItemTurnsToItsPageAndHighlightsIt)
{
    make (4, 3, numbered (25));
    // Page 1 starts with an arrow in cell 0 and item 11 in cell 1, so item 15 is found in cell 5.
    grid.set_selected_item_index (15, false);
    EXPECT_EQ (grid.get_page(), 1);
    EXPECT_EQ (grid.get_shown_texts()[5], "Item 15");
    EXPECT_EQ (background (*grid.get_cell (5)).getARGB(), SelectionComponent::default_highlight);
    EXPECT_NE (background (*grid.get_cell (4)).getARGB(), SelectionComponent::default_highlight);

    // The last item of a page whose next page would otherwise be empty.
    make (4, 3, numbered (22));
    // Items 11 to 21 fill cells 1 to 11. The last cell holds an item where a middle page would
    // have its forward arrow, so a page computed as if each later page held 10 items would be one
    // too far.
    grid.set_selected_item_index (21, false);
    EXPECT_EQ (grid.get_page(), 1);
    EXPECT_EQ (grid.get_shown_texts()[11], "Item 21");
}

TEST_F (SelectionGridTest, ANewGridHighlightsItsFirstItemUnlessItKeepsNoSelection)
{
    make (4, 3, numbered (5));
    EXPECT_EQ (grid.get_selected_index(), 0);
    EXPECT_EQ (background (*grid.get_cell (0)).getARGB(), SelectionComponent::default_highlight);

    auto o = fixed_cells();
    // Without a kept selection the index is -1, and no cell may carry the highlight.
    o.keep_selection = false;
    make (4, 3, numbered (5), o);
    EXPECT_EQ (grid.get_selected_index(), -1);

    for (int c = 0; c < grid.get_num_cells(); ++c)
        EXPECT_NE (background (*grid.get_cell (c)).getARGB(), SelectionComponent::default_highlight);
}

TEST_F (SelectionGridTest, ClicksReportOnReleaseOrOnClick)
{
    make (4, 3, numbered (5));
    // The listener is set on the grid once and stays through the later make().
    grid.listener = &listener;

    click (*grid.get_cell (2));
    // One press and release must give one report, so the list for the other way has to stay empty.
    EXPECT_TRUE (listener.clicked.empty()) << "reported on release by default";
    ASSERT_EQ (listener.released.size(), 1u);
    EXPECT_EQ (listener.released[0].index, 2);
    EXPECT_EQ (listener.released[0].text, "Item 2");

    grid.report_on_release = false;
    click (*grid.get_cell (3));
    ASSERT_EQ (listener.clicked.size(), 1u);
    EXPECT_EQ (listener.clicked[0].index, 3);
    EXPECT_EQ (listener.clicked[0].text, "Item 3");

    // A cell without an item picks nothing.
    auto o = fixed_cells();
    // Empty cells stay enabled here, so it is the missing item and not a disabled cell that stops
    // the click. Cell 9 lies past the last item, index 4.
    o.disable_empty = false;
    make (4, 3, numbered (5), o);
    grid.report_on_release = false;
    // Drops the report of "Item 3" from above, so that the check below sees the empty cell's click
    // alone.
    listener.clicked.clear();
    auto const before = grid.get_selected_index();
    click (*grid.get_cell (9));
    EXPECT_TRUE (listener.clicked.empty());
    EXPECT_EQ (grid.get_selected_index(), before);
}

TEST_F (SelectionGridTest, ToggleOffDeselectsTheSelectedItem)
{
    auto o = fixed_cells();
    o.toggle_off = true;
    // A new grid has item 0 selected already, so the first click on cell 0 is the one that
    // deselects it.
    make (4, 3, numbered (5), o);
    grid.listener = &listener;

    click (*grid.get_cell (0));
    EXPECT_EQ (grid.get_selected_index(), -1);
    ASSERT_FALSE (listener.released.empty());
    // The report still names the clicked item, although the selection is -1 by then; a listener
    // has to ask the grid to tell picking from dropping.
    EXPECT_EQ (listener.released[0].index, 0);
    EXPECT_NE (background (*grid.get_cell (0)).getARGB(), SelectionComponent::default_highlight);
}

TEST_F (SelectionGridTest, EscapeReportsADismissal)
{
    make (4, 3, numbered (5));
    grid.listener = &listener;

    // Escape is taken by the grid; other keys return false, so that they can travel on to whoever
    // handles them next.
    EXPECT_TRUE (grid.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('a')));
    // Runs the message queue first, so a dismissal that is posted and not sent at once is counted
    // too.
    kf_test::pump_pending();

    // A dismissal arrives as a click with index -1 and no text, even on this grid, which reports
    // picks on release. Listeners must therefore check the index before using it.
    ASSERT_EQ (listener.clicked.size(), 1u);
    EXPECT_EQ (listener.clicked[0].index, -1);
    EXPECT_EQ (listener.clicked[0].text, "");
}

TEST_F (SelectionGridTest, MultiSelectTakesShiftRangesAndCmdToggles)
{
    auto o = fixed_cells();
    o.multi_select = true;
    o.exclusive_click = true;
    // Starts with no flag set; with the default a multi-selection grid begins with all items
    // selected.
    o.multi_initial = false;
    make (4, 3, numbered (10), o);
    EXPECT_TRUE (grid.get_selected_indexes().empty());

    click (*grid.get_cell (2));
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 2 }));
    // The earlier click on 2 is the fixed end of the range, and both ends are included.
    click (*grid.get_cell (6), Mods::shiftModifier);
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 2, 3, 4, 5, 6 }));
    // The command key turns over the clicked item's flag alone: 4 was set by the range and is
    // cleared, while 8, clear until then, is set below.
    click (*grid.get_cell (4), Mods::commandModifier);
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 2, 3, 5, 6 }));
    click (*grid.get_cell (8), Mods::commandModifier);
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 2, 3, 5, 6, 8 }));
    EXPECT_EQ (background (*grid.get_cell (8)).getARGB(), SelectionComponent::default_highlight);
    EXPECT_NE (background (*grid.get_cell (4)).getARGB(), SelectionComponent::default_highlight);

    // A plain click selects only the clicked item; Shift from there goes down as well.
    click (*grid.get_cell (5));
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 5 }));
    // The range now starts from 5, the last plain click, and fills 1 to 5 although the second
    // click lies before the first.
    click (*grid.get_cell (1), Mods::shiftModifier);
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 1, 2, 3, 4, 5 }));
}

TEST_F (SelectionGridTest, MultiSelectFlagsStayWithinTheItems)
{
    auto o = fixed_cells();
    o.multi_select = true;
    o.exclusive_click = true;
    // Leaves no selected item, so the Shift click below has no earlier end to start from.
    o.keep_selection = false;
    o.disable_empty = false;
    o.multi_initial = false;
    make (4, 3, numbered (5), o);
    ASSERT_EQ (grid.get_selected_index(), -1);

    // A Shift range with nothing selected yet starts at the clicked item.
    click (*grid.get_cell (3), Mods::shiftModifier);
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 3 }));

    // Clicks on cells without items change nothing.
    click (*grid.get_cell (9));
    // Cell 9 has no item behind it. A toggle there must not write a flag at index 9, because there
    // are 5.
    click (*grid.get_cell (9), Mods::commandModifier);
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 3 }));
    // There is one flag for each item, not for each of the 12 cells.
    EXPECT_EQ (grid.get_selected_flags().size(), 5u);

    // Seven flags for five items: those at 5 and 6 are dropped, although both are true.
    grid.set_selected ({ true, false, true, true, false, true, true });
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 0, 2, 3 })) << "extra flags are ignored";
    grid.set_selected ({ true, false, true });
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 0, 2 })) << "missing flags are false";

    // An index past the end clears the flags that were set before instead of being ignored.
    grid.set_selected_item_index (42, false);
    EXPECT_TRUE (grid.get_selected_indexes().empty());
}

TEST_F (SelectionGridTest, MultiInitialSetsEveryFlag)
{
    auto o = fixed_cells();
    o.multi_select = true;
    // The options leave multi_initial at its default, which sets the flags of all three items.
    make (4, 1, numbered (3), o);
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 0, 1, 2 }));

    SelectionComponent single ("single");
    single.init (4, 3, numbered (3), fixed_cells());
    // A grid for single selection has no flags to list, even though its first item is selected;
    // its pick is read with get_selected_index().
    EXPECT_TRUE (single.get_selected_indexes().empty());
}

TEST_F (SelectionGridTest, DragPaintsTheStateOfThePressedCell)
{
    auto o = fixed_cells();
    o.multi_select = true;
    o.drag_select = true;
    o.multi_initial = false;
    o.disable_empty = false;
    make (4, 2, numbered (6), o);
    grid.listener = &listener;

    // Cell bounds are relative to the grid, which is what the events below need, since they are
    // sent to the grid and not to a cell.
    auto const centre = [this] (int c) { return grid.get_cell (c)->getBounds().getCentre(); };
    // Held for the whole gesture: a drag is a press and several moves with the button down, which
    // click() cannot make.
    Held_Keys keys (Mods::leftButtonModifier);
    auto const left = Mods::currentModifiers;

    // Cell 1 is clear, so the press sets it and the drag sets the cells it reaches.
    grid.mouseDown (mouse_event (grid, centre (1), left));
    grid.mouseDrag (mouse_event (grid, centre (2), left));
    grid.mouseDrag (mouse_event (grid, centre (3), left));
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 1, 2, 3 }));

    // Dragging on over cells without items changes nothing there.
    grid.mouseDrag (mouse_event (grid, centre (7), left));
    EXPECT_EQ (grid.get_selected_flags().size(), 6u);

    // Pressing a set cell clears what the drag passes over.
    grid.mouseDown (mouse_event (grid, centre (2), left));
    grid.mouseDrag (mouse_event (grid, centre (3), left));
    EXPECT_EQ (grid.get_selected_indexes(), (std::vector<int> { 1 }));
}

TEST_F (SelectionGridTest, ColourMapGivesEachItemItsOwnColourOnEveryPage)
{
    // Gives 25 different reds that still fit in a byte: item 24 has 10 + 9 × 24 = 226.
    auto const colour_of = [] (int item) { return juce::Colour ((juce::uint8) (10 + 9 * item), 60, 200); };
    std::vector<std::pair<int, int>> asked;
    auto o = fixed_cells();
    // Without a selection no cell is highlighted, so the mapped colour shows on all items.
    o.keep_selection = false;
    o.darken = 0.25f;

    grid.set_colour_map_callback ([&] (juce::StringArray const& items, int first, int count)
    {
        asked.emplace_back (first, count);
        juce::Array<juce::Colour> colours;

        // The answer starts at the first item asked for, so its entry 0 belongs to item "first".
        // The second bound guards against a range that runs past the items.
        for (int i = first; i < first + count && i < items.size(); ++i)
            colours.add (colour_of (i));

        return colours;
    });
    make (4, 3, numbered (25), o);

    for (int p = 0; p < grid.get_page_count(); ++p)
    {
        SCOPED_TRACE ("page " + juce::String (p));
        grid.set_page (p);

        for (int c = 0; c < grid.get_num_cells(); ++c)
        {
            auto const text = grid.get_shown_texts()[c];

            // Arrows and empty cells have no item whose colour could be expected.
            if (! text.startsWith ("Item "))
                continue;

            // Takes the item from the text shown and not from the cell: on page 1, cell 1 shows
            // item 11 and must have that item's colour. The factor 1 / 1.25 matches the darken
            // value of 0.25.
            auto const item = text.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            EXPECT_EQ (background (*grid.get_cell (c)), SelectionComponent::scaled (colour_of (item), 1.0f / 1.25f)) << text;
        }
    }

    ASSERT_FALSE (asked.empty());
    // Page 2 shows items 21 to 24, so the request must be first 21, count 4, and not the number of
    // cells.
    EXPECT_EQ (asked.back(), std::make_pair (21, 4)) << "the last page asks for the items it shows";
}

TEST_F (SelectionGridTest, AutoSizeShrinksToTheItems)
{
    struct Case { int items, columns, rows; };
    // Five items need all four columns and a second row; three need three columns of one row. A
    // full grid keeps its 4 × 3.
    Case const cases[] = { { 5, 4, 2 }, { 3, 3, 1 }, { 12, 4, 3 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.items) + " items");
        auto o = fixed_cells();
        o.auto_size = true;
        make (4, 3, numbered (c.items), o);
        EXPECT_EQ (grid.get_used_columns(), c.columns);
        EXPECT_EQ (grid.get_used_rows(), c.rows);
        // Gaps of 2 lie between columns, and margins of 5 at both sides: four columns take 400 + 6
        // + 10 = 416. Rows have gaps of 1, so two of them take 50 + 1 + 10 = 61.
        EXPECT_EQ (grid.get_computed_width(), c.columns * 100 + (c.columns - 1) * 2 + 10);
        EXPECT_EQ (grid.get_computed_height(), c.rows * 25 + (c.rows - 1) + 10);

        // Cells stay numbered by the full four columns, so the column is cell % 4 even when fewer
        // are used. With five items cells 0 to 7 are visible, the empty 5 to 7 among them, because
        // whole rows are kept.
        for (int cell = 0; cell < grid.get_num_cells(); ++cell)
            EXPECT_EQ (grid.get_cell (cell)->isVisible(), cell % 4 < c.columns && cell / 4 < c.rows) << "cell " << cell;
    }
}

TEST_F (SelectionGridTest, TextsAreWrappedSplitAndMeasured)
{
    struct Case { char const* text; int length; char const* wrapped; };
    // A line may break although the text is within the limit: "Warm Pad Lead" has 13 characters of
    // 20. A single word over the limit is cut, 10 letters at 4 giving 4, 4 and 2, and a run of
    // spaces becomes one.
    Case const cases[] = {
        { "Warm Pad Lead", 20, "Warm Pad\nLead" },
        { "Supersaw Lead", 8, "Supersaw\nLead" },
        { "ab cd", 10, "ab cd" },
        { "Abcdefghij", 4, "Abcd\nefgh\nij" },
        { "Big   Fat  Bass", 20, "Big Fat\nBass" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SelectionComponent::wrap_text (c.text, c.length), juce::String (c.wrapped));
    }

    auto o = fixed_cells();
    // The text is split at the colon: the part before goes to the small label, the rest without
    // its leading space to the cell. Without a colon the small label stays empty.
    o.two_part = true;
    make (2, 1, { "Bass: Sub", "Lead" }, o);
    EXPECT_EQ (grid.get_cell (0)->getText(), "Sub");
    EXPECT_EQ (grid.get_small_label (0)->getText(), "Bass");
    EXPECT_EQ (grid.get_small_label (1)->getText(), "");
    EXPECT_EQ (background (*grid.get_cell (0)).getARGB(), SelectionComponent::default_highlight);

    // Unlike fixed_cells(), the default options fit the cell width to the texts.
    Options fitted;
    // The style is part of the name given here; the font made from it has the bold flag and the
    // bare family name.
    fitted.font_name = "DejaVu Sans Bold";
    make (2, 1, { "A", "Much longer text" }, fitted);
    EXPECT_TRUE (grid.get_cell (0)->getFont().isBold());
    EXPECT_EQ (grid.get_cell (0)->getFont().getTypefaceName(), "DejaVu Sans");
    // The longest text decides the width for all cells, rounded up so that its last pixel is not
    // cut off.
    EXPECT_EQ (grid.get_cell_w(), (int) std::ceil (grid.get_cell (0)->getFont().getStringWidthFloat ("Much longer text")));
}

//==============================================================================
// The grid combo

struct Counting_Listener : juce::ComboBox::Listener
{
    // Notes the index the combo has when the change is heard, so a notification sent before the
    // selection was updated would show the old index.
    void comboBoxChanged (juce::ComboBox* c) override { changes.push_back (c->getSelectedItemIndex()); }
    std::vector<int> changes;
};

// Stands in for the page that collects mapping choices: it keeps the control, the mode and the
// selected flag of each call in order, and answers true.
struct Recording_Target : kel_app::Mapping_Interface
{
    bool control_selected (juce::Component* c, MappingMode m, int s, int) override
    {
        calls.push_back ({ c, m, s });
        return true;
    }

    struct Call { juce::Component* control; MappingMode mode; int selected; };
    std::vector<Call> calls;
};

// Counts the framework drop-downs a combo would open.
struct Watched_Combo : MultiCombo
{
    using MultiCombo::MultiCombo;
    // Replaces the opening itself, so no menu appears and the tests can count the attempts.
    void showPopup() override { ++drop_downs; }
    int drop_downs = 0;
};

class MultiComboTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setSize (400, 300);
        host.addAndMakeVisible (combo);
        host.addAndMakeVisible (other);
        combo.setBounds (10, 20, 100, 25);
        other.setBounds (150, 20, 100, 25);

        for (auto* c : { &combo, &other })
        {
            c->init (2, 2, juce::StringArray { "A", "B", "C", "D" }, fixed_cells());
            // The same component is the grid's parent and the area it must fit in, so the pop-up
            // stays within 400 × 300 and its position can be computed.
            c->popup_host = &host;
            c->popup_bounds = &host;
        }
    }

    void TearDown() override
    {
        // The open combo is recorded in state shared by all combos, so a grid left open would be
        // seen by the next test. The queue is run while both combos still exist.
        combo.close_popup();
        other.close_popup();
        kf_test::pump_pending();
    }

    // Declared before the combos and so destroyed after them.
    juce::Component host;
    MultiCombo combo { "combo" };
    MultiCombo other { "other" };
};

TEST_F (MultiComboTest, InitFillsTheGridAndTheComboWithNumberedItems)
{
    MultiCombo numbered_combo ("numbers");
    // No texts are given, so the grid numbers its 4 × 3 cells from 1.
    numbered_combo.init (4, 3, Options());
    auto& grid = numbered_combo.get_grid();
    ASSERT_EQ (grid.get_num_cells(), 12);
    ASSERT_EQ (numbered_combo.getNumItems(), 12);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (grid.get_cell (i)->getText(), juce::String (i + 1));
        EXPECT_EQ (numbered_combo.getItemText (i), juce::String (i + 1));
        // JUCE uses the id 0 for "nothing selected", so ids are the index plus 1 throughout these
        // combos.
        EXPECT_EQ (numbered_combo.getItemId (i), i + 1);
    }

    EXPECT_EQ (numbered_combo.getSelectedId(), 1);
    EXPECT_EQ (numbered_combo.getText(), "1");
    EXPECT_EQ (numbered_combo.get_min(), 0);
    EXPECT_EQ (numbered_combo.get_max(), 11);

    Options blank;
    // The items are still there, 12 of them, but their text is empty. The grid reference taken
    // above is still good, because a second init refills the same grid.
    blank.first_number = -1;
    numbered_combo.init (4, 3, blank);
    EXPECT_EQ (grid.get_items().size(), 12);
    EXPECT_EQ (numbered_combo.getText(), "");
}

TEST_F (MultiComboTest, PhoneCellsAreSmallerAndFixed)
{
    Options o;
    auto const phone = MultiCombo::phone_options (o);
    EXPECT_EQ (phone.cell_w, 80);
    EXPECT_EQ (phone.cell_h, 20);
    EXPECT_EQ (phone.font_size, 13);
    // Fitting has to be off as well, or the texts would decide the cell width instead of the 80
    // given.
    EXPECT_FALSE (phone.fit_width);
    EXPECT_FALSE (phone.fit_height);
}

TEST_F (MultiComboTest, AGridPickSelectsWithNotificationAndCloses)
{
    Counting_Listener changes;
    combo.addListener (&changes);
    combo.show_popup();
    auto& grid = combo.get_grid();
    ASSERT_TRUE (grid.isVisible());
    // The grid is shown as a child of the host, not of the combo, whose 100 × 25 would clip it.
    EXPECT_EQ (grid.getParentComponent(), &host);
    EXPECT_TRUE (MultiCombo::is_popup_visible());

    click (*grid.get_cell (2));
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    // No messages are run between the click and this check, so the change has to reach the
    // listeners synchronously, and once.
    EXPECT_EQ (changes.changes, (std::vector<int> { 2 }));
    EXPECT_FALSE (grid.isVisible());
    EXPECT_FALSE (MultiCombo::is_popup_visible());
    EXPECT_EQ (MultiCombo::get_open_instance(), nullptr);
    EXPECT_FALSE (combo.isPopupActive());
    // The listener ends with the test body, before the fixture's combo, so it has to be taken off.
    combo.removeListener (&changes);
}

TEST_F (MultiComboTest, EscapeDismissesAndKeepsTheSelection)
{
    auto dismissed = 0;
    combo.on_dismiss = [&] { ++dismissed; };
    // Selects an item other than the first, so that a dismissal that reset the combo would show.
    combo.setSelectedItemIndex (1, juce::dontSendNotification);
    combo.show_popup();

    EXPECT_TRUE (combo.get_grid().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    kf_test::pump_pending();
    EXPECT_EQ (dismissed, 1);
    EXPECT_EQ (combo.getSelectedItemIndex(), 1);
    EXPECT_FALSE (combo.get_grid().isVisible());
    EXPECT_FALSE (MultiCombo::is_popup_visible());
}

TEST_F (MultiComboTest, OneGridIsOpenAtATime)
{
    combo.show_popup();
    other.show_popup();
    EXPECT_FALSE (combo.get_grid().isVisible());
    // Hiding is not enough: a grid still modal would go on blocking input to the rest of the
    // window.
    EXPECT_FALSE (combo.get_grid().isCurrentlyModal (false));
    EXPECT_TRUE (other.get_grid().isVisible());
    EXPECT_EQ (MultiCombo::get_open_instance(), &other);

    // The shared pointer does not outlive the combo that opened the grid.
    {
        // Goes out of scope with its grid open, so its destructor has to clear the shared pointer;
        // a later is_popup_visible() would otherwise follow it to a dead combo.
        MultiCombo passing ("passing");
        passing.init (2, 1, juce::StringArray { "X", "Y" }, fixed_cells());
        host.addAndMakeVisible (passing);
        passing.popup_host = passing.popup_bounds = &host;
        passing.show_popup();
        EXPECT_EQ (MultiCombo::get_open_instance(), &passing);
    }

    EXPECT_EQ (MultiCombo::get_open_instance(), nullptr);
    EXPECT_FALSE (MultiCombo::is_popup_visible());
    combo.show_popup();
    EXPECT_EQ (MultiCombo::get_open_instance(), &combo);
}

TEST_F (MultiComboTest, ThePopupOpensBelowAboveOrRightAligned)
{
    // 2 × 2 cells of 100 × 25 with gaps 2 and 1 and margins 5: 212 × 61.
    struct Case { juce::Rectangle<int> combo_bounds; juce::Rectangle<int> expected; };
    // Below, the top is 20 + 25 = 45. A combo at y 260 would put the bottom at 285 + 61 = 346,
    // past 300, so the grid goes to 260 - 61 = 199. At x 250 the right edge would be 462, past
    // 400, so it moves to 250 + 100 - 212 = 138.
    Case const cases[] = {
        { { 10, 20, 100, 25 }, { 10, 45, 212, 61 } },      // below
        { { 10, 260, 100, 25 }, { 10, 199, 212, 61 } },    // above: no room below
        { { 250, 20, 100, 25 }, { 138, 45, 212, 61 } },    // right edges aligned
        { { 250, 260, 100, 25 }, { 138, 199, 212, 61 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.combo_bounds.toString());
        combo.setBounds (c.combo_bounds);
        combo.show_popup();
        EXPECT_EQ (combo.get_grid().getBounds(), c.expected);
        combo.close_popup();
    }

    // In a host that is a child of the bounds component, the position is the host's.
    juce::Component inner;
    host.addAndMakeVisible (inner);
    inner.setBounds (50, 40, 300, 200);
    combo.setBounds (10, 20, 100, 25);
    combo.popup_host = &inner;
    combo.show_popup();
    // The place is worked out in the bounds component as (10, 45), then taken relative to the
    // inner host at (50, 40). A negative x is right here.
    EXPECT_EQ (combo.get_grid().getBounds(), juce::Rectangle<int> (-40, 5, 212, 61));
    combo.close_popup();
    // The inner component ends with this test, the combo later, so the pointer goes back to the
    // fixture's host.
    combo.popup_host = &host;
}

TEST_F (MultiComboTest, ThePopupGuardAndHookDecideWhetherItOpens)
{
    // The keys held at the moment of opening choose which of the three questions is asked; here
    // the plain one says no and the Shift one yes.
    struct Guard : MultiCombo::Popup_Guard
    {
        bool may_open_plain() override { return plain; }
        bool may_open_shift() override { return shift; }
        bool may_open_cmd() override { return false; }
        bool plain = false, shift = true;
    } guard;

    combo.popup_guard = &guard;
    combo.show_popup();
    EXPECT_FALSE (combo.get_grid().isVisible());
    {
        Held_Keys keys (Mods::shiftModifier);
        combo.show_popup();
    }
    EXPECT_TRUE (combo.get_grid().isVisible());
    combo.close_popup();
    // The guard is local to the test, so the combo must not keep its address.
    combo.popup_guard = nullptr;

    std::function<void (bool)> later;
    // The hook takes over the opening: it keeps the continuation, and the grid stays closed until
    // that is called with true. This lets a caller do other work first.
    combo.popup_hook = [&] (std::function<void (bool)> go) { later = go; };
    combo.showPopup();
    EXPECT_FALSE (combo.get_grid().isVisible());
    ASSERT_TRUE (later != nullptr);
    later (true);
    EXPECT_TRUE (combo.get_grid().isVisible());
}

TEST_F (MultiComboTest, TheItemsProviderAndPickFilterShapeThePick)
{
    // Asked when the pop-up opens. It replaces the four items from the set-up, and its second
    // value names the text to select, so "Q" gives index 1.
    combo.items_provider = [] { return std::make_pair (juce::StringArray { "P", "Q", "R" }, juce::String ("Q")); };
    std::vector<int> filtered;
    // Answering false holds back the notification but not the selection, which still moves to the
    // pick.
    combo.pick_filter = [&] (int index, juce::String const&) { filtered.push_back (index); return false; };
    Counting_Listener changes;
    combo.addListener (&changes);

    combo.show_popup();
    EXPECT_EQ (combo.getNumItems(), 3);
    EXPECT_EQ (combo.getText(), "Q");
    EXPECT_EQ (combo.get_grid().get_selected_index(), 1);

    click (*combo.get_grid().get_cell (2));
    EXPECT_EQ (filtered, (std::vector<int> { 2 }));
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    EXPECT_TRUE (changes.changes.empty()) << "the filter said not to notify";
    combo.removeListener (&changes);
}

TEST_F (MultiComboTest, CmdClickPicksTheFirstItemOnceGridsReportOnClick)
{
    // Starts on the last item, so that the move to the first can be seen.
    combo.setSelectedItemIndex (3, juce::dontSendNotification);
    combo.get_grid().report_on_release = false;
    {
        Held_Keys keys (Mods::commandModifier | Mods::leftButtonModifier);
        // The press alone has to do it; no release is sent.
        combo.mouseDown (mouse_event (combo, { 5, 5 }, Mods::currentModifiers));
    }
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);
}

TEST_F (MultiComboTest, MenuEntriesAreGroupedIntoSubMenus)
{
    // Each entry pairs a path with the index of a combo item. The part before the slash names the
    // sub-menu, the part after it the entry there.
    combo.menu_entries = { { "Bass/Sub", 0 }, { "Bass/Reese", 1 }, { "Lead", 2 }, { "Pad/Warm", 3 } };
    auto const menu = combo.build_menu();

    std::vector<juce::String> top;
    std::map<juce::String, std::vector<std::pair<juce::String, int>>> subs;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto const& item = it.getItem();
        top.push_back (item.text);

        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                subs[item.text].emplace_back (sub.getItem().text, sub.getItem().itemID);
    }

    // Entries without a sub-menu come first, so "Lead" stands above "Bass" although it was listed
    // after it.
    EXPECT_EQ (top, (std::vector<juce::String> { "Lead", "Bass", "Pad" }));
    // Menu ids are the item index plus 1, because JUCE reports 0 when a menu closes without a
    // choice. "Reese", index 1, has the id 2.
    EXPECT_EQ (subs["Bass"], (std::vector<std::pair<juce::String, int>> { { "Sub", 1 }, { "Reese", 2 } }));
    EXPECT_EQ (subs["Pad"], (std::vector<std::pair<juce::String, int>> { { "Warm", 4 } }));

    Counting_Listener changes;
    combo.addListener (&changes);
    combo.handle_menu_choice (2);
    EXPECT_EQ (combo.getSelectedItemIndex(), 1) << "Reese is the second entry";
    EXPECT_EQ (changes.changes, (std::vector<int> { 1 })) << "a menu choice is an edit the panel hears of";
    // Neither the 0 of a menu closed without a choice nor an id past the last entry may move the
    // selection.
    combo.handle_menu_choice (0);
    combo.handle_menu_choice (99);
    EXPECT_EQ (combo.getSelectedItemIndex(), 1);
    combo.removeListener (&changes);
}

TEST_F (MultiComboTest, GroupingRulesGatherSubMenusInNaturalOrder)
{
    combo.menu_entries = { { "Osc 10/A", 0 }, { "Osc 2/B", 1 }, { "Osc 1/C", 2 }, { "Osc Mod/D", 3 }, { "Env/E", 4 } };
    // The name before the colon gathers the sub-menus that begin with it, and the one after the
    // colon is left out, so "Osc Mod" stays at the top although it begins with "Osc" too.
    combo.grouping_rules = { "Osc:Osc Mod" };
    auto const menu = combo.build_menu();

    std::vector<juce::String> top, osc;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        top.push_back (it.getItem().text);

        if (it.getItem().text == "Osc" && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                osc.push_back (sub.getItem().text);
    }

    EXPECT_EQ (top, (std::vector<juce::String> { "Env", "Osc", "Osc Mod" }));
    // Numbers are compared as numbers: plain text order would put "Osc 10" before "Osc 2".
    EXPECT_EQ (osc, (std::vector<juce::String> { "Osc 1", "Osc 2", "Osc 10" }));
}

TEST_F (MultiComboTest, MappingModesColourTheComboAndClicksDoNotOpenIt)
{
    using M = kel_app::Mapping_Interface;
    // Declared before the combo that will point to it, and so destroyed after it.
    Recording_Target target;
    Watched_Combo watched ("watched");
    watched.init (2, 2, juce::StringArray { "A", "B", "C", "D" }, fixed_cells());
    host.addAndMakeVisible (watched);
    watched.setBounds (10, 100, 100, 25);

    struct Case { bool with_target; M::MappingMode mode; bool selected; juce::uint32 background; juce::Colour text; };
    // The selected flag does not colour the combo in all modes: picking has the selected colour
    // with the flag off, and XY keeps the plain look with it on.
    Case const cases[] = {
        { false, M::MAPPING_NONE, false, 0xff202020, juce::Colours::white },
        { true, M::MAPPING_EXCLUDE_RAND, true, 0xa08080ff, juce::Colours::white },
        { true, M::MAPPING_EXCLUDE_MORPH, false, 0xb0404040, juce::Colours::grey },
        { true, M::MAPPING_PICK, false, 0xa08080ff, juce::Colours::white },
        { true, M::MAPPING_XY, true, 0xff202020, juce::Colours::white },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        watched.set_mapping_target (c.with_target ? &target : nullptr, c.mode, c.selected);
        EXPECT_EQ (watched.findColour (juce::ComboBox::backgroundColourId).getARGB(), c.background);
        EXPECT_EQ (watched.findColour (juce::ComboBox::textColourId), c.text);
    }

    // Entered as not selected, so the first click selects and reports 1, and the second deselects
    // and reports 0.
    watched.ci_set_mapping_target (&target, M::MAPPING_EXCLUDE_RAND, false);
    click (watched);
    EXPECT_EQ (watched.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xa08080ffu);
    click (watched);
    EXPECT_EQ (watched.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xb0404040u);
    ASSERT_EQ (target.calls.size(), 2u);
    EXPECT_EQ (target.calls[0].selected, 1);
    EXPECT_EQ (target.calls[1].selected, 0);
    EXPECT_EQ (target.calls[1].mode, M::MAPPING_EXCLUDE_RAND);

    watched.set_mapping_target (&target, M::MAPPING_PICK, false);
    click (watched);
    // A pick is a single act: its click reports MAPPING_NONE, not the picking mode the combo was
    // in.
    EXPECT_EQ (target.calls.back().mode, M::MAPPING_NONE);
    // JUCE opens a combo's drop-down through a posted message, so an unwanted one would be counted
    // only after the queue has run.
    kf_test::pump_pending();
    EXPECT_EQ (watched.drop_downs, 0);
    EXPECT_FALSE (watched.isPopupActive());

    // Out of the mapping modes a click opens the drop-down.
    watched.set_mapping_target (nullptr, M::MAPPING_NONE, false);
    click (watched);
    kf_test::pump_pending();
    EXPECT_EQ (watched.drop_downs, 1);
}

TEST_F (MultiComboTest, ControlInterfaceAndXYSourceSetTheSelection)
{
    Counting_Listener changes;
    combo.addListener (&changes);
    // Goes through the interface the parameter model uses, to tell a value set by the model from
    // one picked by the user.
    kel_midi::Parameter::Control_Interface& ci = combo;

    ci.ci_set_value (2);
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    EXPECT_EQ (combo.get_grid().get_selected_index(), 2);
    // Four items end at index 3. The combo falls back to id 0 and does not keep the earlier item
    // 2.
    ci.ci_set_value (7);
    EXPECT_EQ (combo.getSelectedId(), 0) << "out of range selects nothing";
    EXPECT_TRUE (changes.changes.empty()) << "a model value is not an edit";
    EXPECT_TRUE (ci.ci_can_map());
    EXPECT_EQ (ci.ci_get_real_control(), nullptr);

    kel_gui::XYSource_Interface& xy = combo;
    EXPECT_EQ (xy.xy_kind, kel_gui::XYSource_Interface::Kind::combo);
    xy.set_value (3);
    // Runs the queue before reading the selection and the listener, so a change that is posted is
    // included.
    kf_test::pump_pending();
    EXPECT_EQ (combo.getSelectedItemIndex(), 3);
    EXPECT_EQ (changes.changes, (std::vector<int> { 3 })) << "a pad drag notifies";
    EXPECT_EQ (combo.get_grid().get_selected_index(), 3);
    combo.removeListener (&changes);
}

TEST_F (MultiComboTest, ACaptionOnTopKeepsItsFontUnlessGivenOne)
{
    combo.set_has_label_top (true, 20, -1);
    ASSERT_NE (combo.get_caption(), nullptr);
    EXPECT_TRUE (combo.has_label());
    EXPECT_FALSE (combo.is_label_left());
    EXPECT_EQ (combo.get_label_h(), 20);
    // A font size of -1 leaves the caption's font alone, and 15 is the height a JUCE label starts
    // with.
    EXPECT_FLOAT_EQ (combo.get_caption()->getFont().getHeight(), 15.0f);
    EXPECT_EQ (combo.get_caption()->getText(), "combo");
    // Both start as true, so the check below passes only if the caption really reports false.
    bool clicks = true, child_clicks = true;
    combo.get_caption()->getInterceptsMouseClicks (clicks, child_clicks);
    EXPECT_FALSE (clicks) << "the caption lets clicks through to the combo";

    // A second call changes the caption in place, so size and font can be set again later.
    combo.set_has_label_top (true, 18, 11);
    EXPECT_FLOAT_EQ (combo.get_caption()->getFont().getHeight(), 11.0f);
}

// A caption on top ends where the window's look puts the combo's shown value: the two texts lie
// apart, at every size the combo is given.
TEST_F (MultiComboTest, ACaptionOnTopLiesAboveTheShownValue)
{
    kel_gui::KnobforgeLookAndFeel look;
    combo.setLookAndFeel (&look);
    combo.set_has_label_top (true, 17, -1);

    // The sizes go up and then down, so a layout worked out once and kept would fail. At 25 a full
    // caption of 17 would leave 8 for the value.
    for (auto const height : { 40, 60, 25 })
    {
        SCOPED_TRACE (height);
        combo.setBounds (0, 0, 100, height);
        juce::Label* value = nullptr;

        // Caption and value are both labels among the combo's children; the caption is told apart
        // by its address.
        for (auto* child : combo.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label != combo.get_caption())
                value = label;

        ASSERT_NE (value, nullptr);
        ASSERT_NE (combo.get_caption(), nullptr);
        EXPECT_FALSE (combo.get_caption()->getBounds().intersects (value->getBounds()))
            << "caption " << combo.get_caption()->getBounds().toString() << ", value " << value->getBounds().toString();
        EXPECT_GE (combo.get_caption()->getHeight(), 12) << "the caption keeps room for its text";
    }

    // The look ends with this test while the combo lives on, and JUCE requires a look to be let go
    // before it is destroyed.
    combo.setLookAndFeel (nullptr);
}

//==============================================================================
// Bound to the device

// A panel that sends its combos' edits, as the section pages do.
using kf_test::Combo_Panel;

class ComboOnDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override { start_and_fetch (Mode::reruzov); }
};

TEST_F (ComboOnDeviceTest, APickReachesTheDeviceAndADeviceValueSelectsSilently)
{
    auto& p = *m_params->get_param_ ("/s1/filter/drivetype");
    Combo_Panel panel (m_processor->get_app(), "Test");
    panel.setSize (600, 400);
    MultiCombo combo ("drive");
    panel.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 120, 25);
    // One column with a row for each choice and no paging, so the cell number is the choice's
    // index.
    combo.init (1, p.choice_names.size(), p.choice_names, p.selection_options);
    combo.popup_host = combo.popup_bounds = &panel;
    ASSERT_TRUE (panel.add_control_component (&combo, juce::String ("/s1/filter/drivetype"), -1));
    EXPECT_EQ (combo.parameter, &p);

    combo.show_popup();
    click (*combo.get_grid().get_cell (3));
    exchange();
    // One controller message on channel 1: 0xb0 is the status byte and 0x41 is controller 65, the
    // one the device uses below. The value is what the parameter maps choice 3 to, not the index
    // itself.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 0x41, (juce::uint8) p.get_midi_val (3) } }));
    EXPECT_EQ ((int) p.val, 3);

    // Empties the device's list, so that what it holds later can only come from the value it sent
    // itself.
    m_device->clear_received();
    m_device->port().send_to_app (juce::MidiMessage::controllerEvent (1, 65, p.get_midi_val (5)));
    settle();
    // The arriving value is stored first; the controls follow when the parameters are asked to
    // update them, so without this call the combo would keep its old item.
    m_params->update_ui (false);
    exchange();
    EXPECT_EQ (combo.getSelectedItemIndex(), 5);
    EXPECT_TRUE (device_got().empty()) << "a device value is not echoed";

    // The grid follows the device's value when it opens.
    combo.show_popup();
    EXPECT_EQ (combo.get_grid().get_selected_index(), 5);
    combo.close_popup();
}

// Gives the combo a listener for mapping requests that does nothing with them and reports no
// existing mapping.
class Map_Listener : public kel_gui::UIControl::Listener
{
public:
    void uic_map_xy (kel_midi::Parameter const*, bool, int, bool, bool) override {}
    void uic_map_custom (kel_midi::Parameter*, int, bool) override {}
    void uic_map_macro (kel_midi::Parameter*, int, bool) override {}
    void uic_map_mod (kel_midi::Parameter*, int, bool) override {}
    kel_gui::UIControl::MappedInfo uic_get_mapped_info (kel_midi::Parameter const*) override { return {}; }
};

TEST_F (ComboOnDeviceTest, AMappingRequestOpensOnlyTheMappingMenu)
{
    Map_Listener map_listener;

    auto& state = m_processor->get_app()->get_app_state();
    // This is state of the application and not of the combo, so it is switched off again at the
    // end.
    state.set_switch ("has_control_rhm", true);
    Combo_Panel panel (m_processor->get_app(), "Test");
    panel.setSize (600, 400);
    Watched_Combo combo ("drive");
    panel.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 120, 25);
    combo.init (1, 7, m_params->get_param_ ("/s1/filter/drivetype")->choice_names, fixed_cells());
    ASSERT_TRUE (panel.add_control_component (&combo, juce::String ("/s1/filter/drivetype"), -1));
    combo.listener = &map_listener;

    click (combo, 0, Mods::rightButtonModifier);
    kf_test::pump_pending();
    EXPECT_EQ (combo.drop_downs, 0);
    EXPECT_FALSE (combo.isPopupActive());
    // JUCE answers true only if a menu was there to dismiss, so this line both proves that it was
    // open and closes it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the mapping menu was open";
    // Lets the closed menu finish while the combo and the panel it belongs to still exist.
    kf_test::pump_pending();
    state.set_switch ("has_control_rhm", false);
}

// On a tablet the held "select_map" option button makes a plain press a mapping request. It runs
// in the tablet process (gui_tablet).
TEST_F (ComboOnDeviceTest, OnATabletTheMapOptionButtonOpensOnlyTheMappingMenu)
{
    // The flag belongs to the whole process and is not changed here, so elsewhere the test is
    // skipped instead of faked.
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "runs in the tablet process (gui_tablet)";

    Map_Listener map_listener;
    auto& state = m_processor->get_app()->get_app_state();
    Combo_Panel panel (m_processor->get_app(), "Test");
    panel.setSize (600, 400);
    Watched_Combo combo ("drive");
    panel.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 120, 25);
    combo.init (1, 7, m_params->get_param_ ("/s1/filter/drivetype")->choice_names, fixed_cells());
    ASSERT_TRUE (panel.add_control_component (&combo, juce::String ("/s1/filter/drivetype"), -1));
    combo.listener = &map_listener;

    state.set_switch ("has_control_rhm", true);
    // 1 marks the button as held and 0, at the end, as let go. The click that follows carries no
    // modifier keys, so the button alone makes the difference.
    state.add_option_button ("select_map", 1);
    click (combo);
    kf_test::pump_pending();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the mapping menu opened";
    EXPECT_EQ (combo.drop_downs, 0);
    EXPECT_FALSE (combo.isPopupActive());
    state.set_switch ("has_control_rhm", false);
    state.add_option_button ("select_map", 0);
    kf_test::pump_pending();
}

} // namespace

//==============================================================================
// Colours

namespace
{

// The label a combo shows its text in (its caption is another).
juce::Label* shown_text_box (kel_gui::MyCombo& combo)
{
    // Returns the first label that is not the caption, or null if the combo has none. The result
    // is good until the combo makes a new text box.
    for (auto* child : combo.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label != combo.get_caption())
            return label;

    return nullptr;
}

} // namespace

// A colour given to the combo (a tint, a mapping mark) shows on its text, which it keeps; the
// caption keeps its own colour.
TEST (GuiComboColours, AColourChangeShowsOnTheShownTextAndKeepsIt)
{
    kel_gui::MyCombo combo ("Coloured");
    combo.set_has_label_top (true, 15, 12);
    combo.addItem ("One", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    // Read before the first change, to have something to compare with after each one.
    auto const caption_colour = combo.get_caption()->findColour (juce::Label::textColourId);

    for (auto const colour : { juce::Colours::yellow, juce::Colours::grey, juce::Colours::white })
    {
        SCOPED_TRACE (colour.toDisplayString (false).toStdString());
        combo.setColour (juce::ComboBox::textColourId, colour);
        // Looked up anew each time, since a colour change may replace the text box and leave an
        // older pointer dangling.
        auto* box = shown_text_box (combo);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), colour);
        EXPECT_EQ (box->getText(), "One");
        EXPECT_EQ (combo.get_caption()->findColour (juce::Label::textColourId), caption_colour);
    }
}

namespace
{

// A look whose combo text boxes can be told from the default look's.
struct Marked_Look : juce::LookAndFeel_V4
{
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override
    {
        // The default look builds the label, so the name is the one difference. The combo takes
        // ownership of what is returned.
        auto* label = juce::LookAndFeel_V4::createComboBoxTextBox (box);
        label->setName ("marked");
        return label;
    }
};

} // namespace

// A combo keeps its text box while it is moved between parents of one look, and gets a new one,
// made by the new look and showing the same text, when the look it inherits changes.
TEST (GuiComboColours, OnlyAChangeOfLookMakesANewTextBox)
{
    Marked_Look marked;
    juce::Component plain_parent, other_plain_parent, marked_parent;
    marked_parent.setLookAndFeel (&marked);

    kel_gui::MyCombo combo ("Moved");
    combo.addItem ("One", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    // Kept for comparing addresses; it must not be followed once the look has changed and the box
    // may be gone.
    auto* const first_box = shown_text_box (combo);

    plain_parent.addAndMakeVisible (combo);
    // Adding a component to a second parent takes it away from the first, so this is a real move,
    // but both parents use the default look.
    other_plain_parent.addAndMakeVisible (combo);
    EXPECT_EQ (shown_text_box (combo), first_box);

    marked_parent.addAndMakeVisible (combo);
    auto* marked_box = shown_text_box (combo);
    ASSERT_NE (marked_box, nullptr);
    EXPECT_EQ (marked_box->getName(), "marked");
    EXPECT_EQ (marked_box->getText(), "One");

    plain_parent.addAndMakeVisible (combo);
    ASSERT_NE (shown_text_box (combo), nullptr);
    // Compares names and not addresses, because a new label can be given the memory of the one
    // just freed.
    EXPECT_NE (shown_text_box (combo)->getName(), "marked");

    // A look set on the parent later reaches the combo as well.
    plain_parent.setLookAndFeel (&marked);
    // The combo has no look of its own, so a change on its parent is passed down to it without a
    // move.
    EXPECT_EQ (shown_text_box (combo)->getName(), "marked");
    // Taken out before the looks are reset, so the combo ends without a parent and the parents let
    // go of the look while it still exists.
    plain_parent.removeChildComponent (&combo);
    plain_parent.setLookAndFeel (nullptr);
    marked_parent.setLookAndFeel (nullptr);
}
