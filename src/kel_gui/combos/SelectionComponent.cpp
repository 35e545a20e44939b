/*
 * Shows a list of strings as a grid of label cells, with pages, selection and colours. set_items
 * settles the used area, paging and selection, then update_items writes the texts, fetches colours
 * and measures. Selection lives in selected_index, plus a flag per item in multi-select grids;
 * show_selection turns it into cell colours and, when asked, a listener call. Labels are made once
 * the grid is visible, so texts and sizes are also kept without them. Presses arrive through
 * label_clicked, or through the grid's own mouse methods with drag_select.
 */
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/panels/Colours.h"
#include "kel_app/AppState.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/combos/MyCombo.h"

#include <utility>

namespace kel_gui
{

namespace
{
    constexpr int small_label_font = 12;
    constexpr int small_row_max_height = 12;
    constexpr float empty_dim = 1.0f / 1.4f;          // 0.4 darker
    constexpr float small_label_dim = 1.0f / 1.2f;    // 0.2 darker
    constexpr int escape_command = 0;
    constexpr int drag_text_margin = 6;         // pixels each side of a drag picture's text
    constexpr float drag_image_scale = 2.0f;    // drawn at twice the size, sharp on dense screens

    float clamped_font_size (int size)
    {
        return size <= 0 ? 0.1f : juce::jmin ((float) size, 10000.0f);
    }

    // The arrow cells' colour: dark green at two thirds of its brightness.
    juce::Colour default_arrow_colour()
    {
        auto const g = juce::Colours::darkgreen;
        // The product is truncated, so dark green's 100 becomes 66.
        auto const third = [] (juce::uint8 c) { return (juce::uint8) (c * 0.6666667f); };
        return juce::Colour (third (g.getRed()), third (g.getGreen()), third (g.getBlue()), g.getAlpha());
    }

    bool enabled_with_parents (juce::Component const& c)
    {
        for (auto const* p = &c; p != nullptr; p = p->getParentComponent())
            if (! p->isEnabled())
                return false;

        return true;
    }

    juce::StringArray numbered_items (int count, int first_number)
    {
        juce::StringArray result;

        // A first_number of -1 gives blank items, which still count as items; a count of 3 from 1
        // gives "1", "2", "3".
        for (int i = 0; i < count; ++i)
            result.add (first_number == -1 ? juce::String() : juce::String (first_number + i));

        return result;
    }
}

// Shared by all grids. A press in mouseDown sets it before the first cell is painted, and the rest
// of that drag reuses it.
bool SelectionComponent::drag_paint_value = true;

SelectionComponent::SelectionComponent (juce::String const& name)
    : juce::Component (name)
{
    set_colour (*this, highlightColourId, juce::Colour (default_highlight));
    set_colour (*this, arrowColourId, default_arrow_colour());
    // keyPressed needs the focus to see Escape.
    setWantsKeyboardFocus (true);
}

SelectionComponent::~SelectionComponent()
{
    // With the callbacks gone first, deleting the labels cannot call out through them.
    colour_map_callback = nullptr;
    label_click_callback = nullptr;
    drag_text_callback = nullptr;
    small_labels.clear();
    cells.clear();
}

//==============================================================================
// Set-up

void SelectionComponent::init (int num_columns, int num_rows, Options const& o, int count)
{
    // A count of -1 fills the grid; any other negative count gives no items.
    auto const n = count == -1 ? num_columns * num_rows : juce::jmax (0, count);
    init (num_columns, num_rows, numbered_items (n, o.first_number), o);
}

void SelectionComponent::init (int num_columns, int num_rows, juce::StringArray const& new_items, Options const& o)
{
    options = o;
    columns = juce::jmax (1, num_columns);
    rows = juce::jmax (1, num_rows);
    used_columns = columns;
    used_rows = rows;

    // With keep_selection the old index survives, and set_items below applies it to the new list.
    if (! options.keep_selection)
        selected_index = -1;

    // The colour is taken from the look at this moment, so a later change of look shows in the
    // cells only after another init.
    cell_colour = brightened (getLookAndFeel().findColour (juce::ComboBox::backgroundColourId), 0.1f);

    // A grid that is not shown yet makes its labels when it is (most are pop-ups never opened).
    waiting_click.reset();
    small_labels.clear();
    cells.clear();

    // The cells must exist before set_items, which writes the texts into them.
    if (isVisible())
        build_cells();

    auto const laid_out = set_items (new_items, options.notify_on_set, false);

    // The flags start as the options ask; set_items cleared them for its new list.
    if (options.multi_select)
    {
        selected.assign ((size_t) items.size(), options.multi_initial);
        show_selection (false, false);
    }

    // set_items returns true when it has already laid the cells out from the computed size.
    // Otherwise they are laid out within the component's present size.
    if (! laid_out)
        do_flex_layout (true);
}

juce::Font SelectionComponent::cell_font() const
{
    auto const size = clamped_font_size (options.font_size);

    if (options.font_name.isEmpty())
        return juce::Font (size);

    // The style is read from the name's ending: "Sans Bold" loses its last five characters and
    // becomes a bold "Sans".
    auto const bold = options.font_name.endsWith (" Bold");
    auto const name = bold ? options.font_name.dropLastCharacters (5) : options.font_name;
    return juce::Font (name, size, bold ? juce::Font::bold : juce::Font::plain);
}

// Makes the labels of a grid that got its items while hidden. The order matters: update_items
// fills the new labels and does any measuring that was put off, and resized then places them.
// Before init there are no cells to make, and once labels exist the call does nothing.
void SelectionComponent::ensure_cells()
{
    if (has_cells() || cell_count() == 0)
        return;

    build_cells();
    update_items (false);
    resized();
}

void SelectionComponent::visibilityChanged()
{
    if (isVisible())
        ensure_cells();
}

// Makes labels for the full columns × rows, even when auto_size will use fewer; update_item hides
// the rest. In two-part grids small_labels runs parallel to cells, so one cell number serves both
// arrays.
void SelectionComponent::build_cells()
{
    small_labels.clear();
    cells.clear();

    auto const hover = options.keep_selection && ! options.multi_select;
    auto const touch = kel_app::AppState::is_touch();

    for (int i = 0; i < columns * rows; ++i)
    {
        auto* cell = cells.add (new MyLabel ("cell", {}, hover, this));
        set_colour (*cell, juce::Label::textColourId, juce::Colours::white);
        set_colour (*cell, juce::Label::backgroundColourId, cell_colour);
        cell->base_colours[0] = cell_colour;
        cell->setJustificationType (options.justification);
        cell->setFont (cell_font());

        // A grid whose cells are as wide as their widest text leaves that text the whole cell:
        // within the label's usual side margins a short number would shrink to an ellipsis.
        if (options.fit_width)
            cell->setBorderSize ({ 1, 0, 1, 0 });

        cell->right_click_clicks = options.right_click;
        cell->ignore_mouse = options.drag_select;
        // With drag_select the cells let the mouse through to the grid. JUCE sends a whole drag to
        // the component that was pressed, so a cell taking the press would keep the grid from
        // following the mouse across its neighbours.
        cell->setInterceptsMouseClicks (! options.drag_select, ! options.drag_select);

        if (touch && options.touch_listener != nullptr)
        {
            cell->long_press_enabled = true;
            cell->long_press_listener = options.touch_listener;
        }

        addAndMakeVisible (cell);

        if (options.two_part)
        {
            auto* small = small_labels.add (new MyLabel ("label", "label", false, nullptr));
            small->setFont (juce::Font ((float) small_label_font));
            small->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (small);
        }
    }
}

//==============================================================================
// Items and pages

void SelectionComponent::fit_to_item_count()
{
    auto const n = items.size();
    used_columns = columns;
    used_rows = rows;

    if (! options.auto_size)
        return;

    // The grid fills along its direction first and grows the other way only when that is full.
    // With 4 columns and 3 rows, horizontal: 3 items use 3 × 1, 6 items use 4 columns and 5 / 4 +
    // 1 = 2 rows, and 20 items stop at all 3 rows. An empty list still counts as one cell.
    if (options.direction == Direction::horizontal)
    {
        used_columns = n <= columns ? juce::jmax (1, n) : columns;
        used_rows = n <= columns ? 1 : juce::jmin (rows, (n - 1) / columns + 1);
    }
    else
    {
        used_rows = n <= rows ? juce::jmax (1, n) : rows;
        used_columns = n <= rows ? 1 : juce::jmin (columns, (n - 1) / rows + 1);
    }
}

// A new list starts again at page 0 with a page_count of 0, which means no paging. Grids of fewer
// than three cells do not page, because a middle page gives two cells to arrows and needs a third
// for an item. With 10 cells, a step of 8 and 25 items, the count is 1 + (15 + 7) / 8 = 3.
void SelectionComponent::update_paging()
{
    auto const n = items.size();
    auto const cells_n = cell_count();
    page = 0;
    page_count = 0;

    // Page 0 and the last page hold N - 1 items, the pages between N - 2.
    if (cells_n >= 3 && n > cells_n)
        page_count = 1 + (n - cells_n + page_step() - 1) / page_step();
}

// The arrows shift the items by one, hence index - 1. With 10 cells and a step of 8, item 8 is on
// page 0 (7 / 8) and item 9 on page 1 (8 / 8). The last page has no next arrow and holds one item
// more: of 26 items, item 25 works out as 24 / 8 = 3 and is brought back to page 2.
int SelectionComponent::page_of (int index) const
{
    if (page_count == 0 || index < 1)
        return 0;

    return juce::jmin (page_count - 1, (index - 1) / page_step());
}

void SelectionComponent::set_page (int new_page)
{
    if (page_count == 0)
        return;

    // Out-of-range pages are clamped, so callers may pass page - 1 or page + 1 unchecked. The
    // selection stays as it is, even when its item is no longer on the page shown.
    page = juce::jlimit (0, page_count - 1, new_page);
    update_items (false);
}

// Replaces the list and returns whether the cells were laid out on the way. Paging is settled
// before the selection, because selecting an item may turn to its page. Multi-select flags do not
// carry over to a new list.
bool SelectionComponent::set_items (juce::StringArray const& new_items, bool notify, bool update_bounds,
                                    juce::String const& selected_name)
{
    items = new_items;
    fit_to_item_count();
    update_paging();

    if (options.multi_select)
        selected.assign ((size_t) items.size(), false);

    // An empty name keeps the old index, whatever item now stands there; a name that is not in the
    // list selects nothing. With notify the listener may be called here, while cells still show
    // the previous texts, so it should rely on the items and not on the labels.
    if (! items.isEmpty() && options.keep_selection)
        set_selected_item_index (selected_name.isEmpty() ? selected_index : items.indexOf (selected_name), notify);

    return update_items (update_bounds);
}

// Page 0 has no previous arrow and the last page no next arrow; in those places the corner cell
// holds an item.
bool SelectionComponent::is_arrow_cell (int cell) const
{
    if (page_count == 0)
        return false;

    return (cell == 0 && page != 0) || (cell == cell_count() - 1 && page < page_count - 1);
}

// Rewrites the current page: texts first, then colours, then sizes. The colours have to be fetched
// before show_selection, which paints from them. The result tells whether calc_bounds laid the
// cells out.
bool SelectionComponent::update_items (bool update_bounds)
{
    first_index = page_count > 0 ? page * page_step() : 0;
    auto const has_previous = page_count > 0 && page != 0;
    auto const has_next = page_count > 0 && page < page_count - 1;
    shown.clear();

    for (int c = 0; c < cell_count(); ++c)
    {
        // The main texts are kept even without labels, since the colouring asks them which cells
        // are empty.
        shown.add (update_item (c, true, has_previous, has_next));

        if (options.two_part)
            update_item (c, false, has_previous, has_next);
    }

    request_colours();

    // Measuring each string is put off while a grid has no labels and nobody asks for its bounds;
    // calc_bounds settles it later. In the other branch measure_items stands first in the
    // condition, so its new cell sizes are stored even when the bounds are not wanted.
    if (! has_cells() && ! update_bounds && ! options.auto_size)
        measure_pending = true;
    else if (measure_items() && update_bounds && ! options.auto_size)
        calc_bounds (max_width, max_height);

    if (! items.isEmpty())
        show_selection (false, false);

    if (options.auto_size || update_bounds)
        return calc_bounds (max_width, max_height);

    return false;
}

// Works out the text of one cell, or of its small label, and writes it to the label if there is
// one. The text is returned either way, so the page can be prepared before the labels exist.
juce::String SelectionComponent::update_item (int cell, bool main_label, bool has_previous, bool has_next)
{
    auto const item = item_at_cell (cell);
    auto const previous_arrow = has_previous && cell == 0;
    auto const next_arrow = has_next && cell == cell_count() - 1;
    auto const arrow = previous_arrow || next_arrow;
    auto const has_item = arrow || juce::isPositiveAndBelow (item, items.size());
    auto text = arrow || ! has_item ? juce::String() : items[item];

    if (options.two_part)
    {
        // The part before the first colon goes to the small label and the rest to the main one:
        // "12: Piano" gives "12" and "Piano". Without a colon the main label takes the whole text
        // and the small one stays empty.
        auto const colon = text.indexOfChar (':');
        text = colon < 0 ? (main_label ? text : juce::String())
                         : (main_label ? text.substring (colon + 1).trim() : text.substring (0, colon).trim());
    }

    // Pages count from 0 but are shown from 1, so the previous page's number is page itself and
    // the next one's is page + 2. On the middle page of three the arrows read "<< 1/3" and ">>
    // 3/3".
    if (main_label && previous_arrow)
        text = "<< " + juce::String (page) + "/" + juce::String (page_count);
    else if (main_label && next_arrow)
        text = ">> " + juce::String (page + 2) + "/" + juce::String (page_count);
    else if (options.line_length > 0 && text.isNotEmpty())
        text = wrap_text (text, options.line_length);

    if (auto* label = main_label ? cells[cell] : small_labels[cell])
    {
        // Visibility: cells with items always; others with show_empty, inside the used area.
        auto inside = true;

        if (options.auto_size)
        {
            // This must number the cells as do_flex_layout does. With 4 columns and 3 rows, cell 6
            // is row 1, column 2 when horizontal, and row 0, column 2 when vertical.
            auto const row = options.direction == Direction::horizontal ? cell / columns : cell % rows;
            auto const column = options.direction == Direction::horizontal ? cell % columns : cell / rows;
            inside = row < used_rows && column < used_columns;
        }

        label->setVisible (has_item || (options.show_empty && inside));

        if (main_label)
        {
            label->setTooltip (tooltips.isEmpty() || arrow ? juce::String() : tooltips[item]);
            // label_clicked compares against these two words to jump to an end page, so a change
            // here has to be made there as well.
            label->set_text_for (MyLabel::text_shift, previous_arrow ? "First" : next_arrow ? "Last" : "");
            label->alt_colours[MyLabel::text_shift - 1] = juce::Colours::transparentBlack;
        }

        label->setJustificationType (! main_label ? juce::Justification::left
                                     : arrow      ? juce::Justification::centred
                                                  : options.justification);
        label->setText (text, juce::dontSendNotification);

        // The test runs on the final text, so arrow cells stay enabled although they have no item.
        if (options.disable_empty)
            label->setEnabled (text.isNotEmpty());
    }

    return text;
}

// Breaks a text into lines of at most line_length characters and at most one joined pair of words
// each. With 12, "Grand Piano Bright" becomes "Grand Piano" and "Bright"; with 8, each of the
// three words gets its own line. line_length must be above zero, because at zero the loop would
// add line breaks without moving on; update_item checks this before calling.
juce::String SelectionComponent::wrap_text (juce::String const& text, int line_length)
{
    juce::String out;
    auto const n = text.length();
    int line = 0;
    int i = 0;

    auto const skip_spaces = [&] { while (i < n && text[i] == ' ') ++i; };

    while (i < n)
    {
        auto const ch = text[i];

        // A word longer than the line is cut where the line is full: with 8, "Synthesizer" becomes
        // "Synthesi" and "zer". Spaces at the cut are dropped so that the next line does not begin
        // with one.
        if (line == line_length)
        {
            out << "\n";
            line = 0;
            skip_spaces();
            continue;
        }

        // A space among the first three characters is copied like a letter, so a very short first
        // word does not end up alone on a line.
        if (ch == ' ' && line >= 3)
        {
            // The next word, past any further spaces.
            auto start = i + 1;

            while (start < n && text[start] == ' ')
                ++start;

            auto end = start;

            while (end < n && text[end] != ' ')
                ++end;

            auto const word = text.substring (start, end);

            // The 1 is the joining space: "Grand" and "Piano" need 5 + 1 + 5 = 11 characters.
            // Whether or not the word fits, the line ends after this step.
            if (line + 1 + word.length() <= line_length)
            {
                out << " " << word;
                i = end;
            }

            skip_spaces();

            if (i < n)
                out << "\n";

            line = 0;
            continue;
        }

        out << juce::String::charToString (ch);
        ++line;
        ++i;
    }

    return out;
}

// Derives the cell size from the font and the items, and returns whether it changed. The whole
// list is measured and not just the page shown, so turning pages does not alter the width.
bool SelectionComponent::measure_items()
{
    measure_pending = false;

    if (! options.fit_width && ! options.fit_height)
        return false;

    auto const font = cell_font();
    auto widest = 0;

    for (auto const& item : items)
        widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (item)));

    auto const old_w = options.cell_w;
    auto const old_h = options.cell_h;

    // Blank items leave the width alone rather than shrinking the cells to nothing.
    if (options.fit_width && widest > 0)
    {
        options.cell_w = juce::jmax (options.min_cell_w, widest);

        if (options.fill_width && options.reference != nullptr)
            options.cell_w = juce::jmax (options.cell_w, options.reference->getWidth());
    }

    // The height starts from the present cell_h and so never shrinks here, while the width above
    // is worked out afresh from min_cell_w. A font 14.2 high asks for 15 + 10 = 25.
    if (options.fit_height)
        options.cell_h = juce::jmax (options.cell_h, (int) std::ceil (font.getHeight()) + 10);

    return old_w != options.cell_w || old_h != options.cell_h;
}

//==============================================================================
// Selection and colours

void SelectionComponent::set_selected_item_index (int index, bool notify)
{
    // In a multi-select grid this leaves at most one flag set; an index outside the list, such as
    // -1, clears them all.
    if (options.multi_select)
    {
        std::fill (selected.begin(), selected.end(), false);

        if (juce::isPositiveAndBelow (index, (int) selected.size()))
            selected[(size_t) index] = true;
    }

    selected_index = index;

    // The page is turned before the last show_selection, so a listener told of the selection finds
    // the grid already on that item's page.
    if (page_count > 0 && index >= 0 && page_of (index) != page)
    {
        page = page_of (index);
        update_items (false);
    }

    show_selection (notify, false);
}

// Puts back the selection that handle_item_click saved before it changed anything. The listener is
// not told, so it can call this from within its own callback without being called again.
void SelectionComponent::take_back_click()
{
    // The items may have been refilled since: a pick is kept only where an item still is.
    selected = before_click.flags;
    selected.resize ((size_t) items.size(), false);
    selected_index = juce::isPositiveAndBelow (before_click.index, items.size()) ? before_click.index : -1;
    show_selection (false, false);
}

void SelectionComponent::set_selected (std::vector<bool> const& new_flags, bool)
{
    // The flags are made as long as the item list whatever the caller passes: missing ones are
    // false and surplus ones are dropped. selected_index is left alone, so it anchors a range only
    // if its own flag is set.
    selected.assign ((size_t) items.size(), false);
    std::copy_n (new_flags.begin(), std::min (new_flags.size(), selected.size()), selected.begin());
    show_selection (false, false);
}

std::vector<int> SelectionComponent::get_selected_indexes (bool, bool) const
{
    std::vector<int> result;

    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i])
            result.push_back ((int) i);

    return result;
}

// Storing the callback does not run it. The colours change at the next update_items or
// refresh_colour_map.
void SelectionComponent::set_colour_map_callback (Colour_Map_Callback callback)
{
    colour_map_callback = std::move (callback);
}

void SelectionComponent::request_colours()
{
    colours.clear();
    colour_first = 0;

    if (! colour_map_callback)
        return;

    // The items the page shows.
    auto first = 0;
    auto end = items.size();

    if (page_count > 0)
    {
        // On later pages the first cell is an arrow, so the items start one further on. With 10
        // cells, a step of 8 and 25 items, page 1 has first_index 8 and asks for items 9 to 16,
        // that is 8 colours from 9.
        first = page == 0 ? 0 : first_index + 1;
        end = juce::jmin (items.size(), first_index + cell_count() - (page < page_count - 1 ? 1 : 0));
    }

    // The callback's first colour belongs to this item; map_colour subtracts it again to find the
    // place in the array.
    colour_first = first;
    colours = colour_map_callback (items, first, juce::jmax (0, end - first));
}

void SelectionComponent::refresh_colour_map (bool)
{
    request_colours();
    show_selection (false, false);
}

// An item the callback gave no colour for gets juce::Colour(), whose ARGB is 0. The colouring
// methods read that as "no map colour" and use the plain cell colour.
juce::Colour SelectionComponent::map_colour (int item) const
{
    auto const i = item - colour_first;
    return juce::isPositiveAndBelow (i, colours.size()) ? colours[i] : juce::Colour();
}

juce::Colour SelectionComponent::scaled (juce::Colour colour, float factor)
{
    auto const f = [factor] (juce::uint8 c) { return (juce::uint8) juce::jlimit (0, 255, (int) (c * factor)); };
    return juce::Colour (f (colour.getRed()), f (colour.getGreen()), f (colour.getBlue()), colour.getAlpha());
}

// Moves each channel towards 255 by shrinking its distance from it. With an amount of 0.1, 32
// becomes 255 - 202 = 53 and 255 stays as it is.
juce::Colour SelectionComponent::brightened (juce::Colour colour, float amount)
{
    auto const f = [amount] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) / (1.0f + amount))); };
    return juce::Colour (f (colour.getRed()), f (colour.getGreen()), f (colour.getBlue()), colour.getAlpha());
}

// Recolours the cells from the selection state. clear draws a single-select grid without its
// highlight but leaves selected_index alone; multi-select grids ignore it.
void SelectionComponent::show_selection (bool notify, bool clear)
{
    auto const arrow = find_colour (*this, arrowColourId);
    auto const highlight = find_colour (*this, highlightColourId);

    for (int c = 0; c < cell_count(); ++c)
    {
        if (is_arrow_cell (c))
            apply_colour (c, arrow, false);
        else if (options.multi_select)
            colour_cell_multi (c, highlight);
        else
            colour_cell (c, clear, highlight);
    }

    // The report waits when report_on_release is set, and label_released makes it then. The
    // modifiers sent are those held now, not the ones stored with a click.
    if (notify && ! report_on_release && juce::isPositiveAndBelow (selected_index, items.size()))
        report_clicked (selected_index, juce::ModifierKeys::currentModifiers.getRawFlags());
}

void SelectionComponent::colour_cell (int cell, bool clear, juce::Colour highlight)
{
    auto const item = item_at_cell (cell);
    auto const map = map_colour (item);
    auto normal = cell_colour;

    if (map.getARGB() != 0)
    {
        // Unselected cells get the map colour darkened, which lets the plain map colour stand out
        // as the highlight. With darken at 1, a channel of 200 becomes 100.
        normal = scaled (map, 1.0f / (1.0f + options.darken));
        highlight = options.selected_colour.getARGB() != 0 ? options.selected_colour : map;
    }

    if (options.disable_empty && shown[cell].isEmpty())
        normal = scaled (normal, empty_dim);

    // A selected item whose text is blank is not highlighted.
    auto const highlighted = ! clear && item == selected_index && get_selected_text().isNotEmpty();

    // Keeps the colour the selected cell would have without its highlight. It is updated only when
    // that cell is among those drawn.
    if (highlighted)
        selected_item_colour = normal;

    apply_colour (cell, highlighted ? highlight : normal, highlighted);
}

void SelectionComponent::colour_cell_multi (int cell, juce::Colour highlight)
{
    auto const item = item_at_cell (cell);
    auto const map = map_colour (item);
    auto normal = cell_colour;

    if (map.getARGB() != 0)
    {
        highlight = options.selected_colour.getARGB() != 0 ? options.selected_colour : map;

        // Without exclusive_click the map colour appears just on flagged cells, and the others
        // keep the plain cell colour.
        if (options.exclusive_click)
            normal = scaled (map, 1.0f / (1.0f + options.darken));
    }

    if (options.disable_empty && shown[cell].isEmpty())
        normal = scaled (normal, empty_dim);

    auto const flagged = juce::isPositiveAndBelow (item, (int) selected.size()) && selected[(size_t) item];
    apply_colour (cell, flagged ? highlight : normal, flagged);
}

void SelectionComponent::apply_colour (int cell, juce::Colour colour, bool highlighted)
{
    auto* label = cells[cell];

    // A grid without labels passes through here too, and then there is nothing to paint.
    if (label == nullptr)
        return;

    label->base_colours[0] = colour;
    set_colour (*label, juce::Label::backgroundColourId, colour);
    // The text colour is chosen again for each background, so a light map colour does not swallow
    // its text.
    set_colour (*label, juce::Label::textColourId, MyLabel::contrasting_text (colour));

    if (options.mark_selected)
        label->box_outline = highlighted && ! options.multi_select;

    if (auto* small = small_labels[cell])
    {
        auto const dim = scaled (colour, small_label_dim);
        set_colour (*small, juce::Label::backgroundColourId, dim);
        set_colour (*small, juce::Label::textColourId, MyLabel::contrasting_text (dim));
    }

    label->repaint();
}

void SelectionComponent::report_clicked (int index, int modifiers)
{
    if (listener != nullptr)
        listener->selection_clicked (this, index, juce::isPositiveAndBelow (index, items.size()) ? items[index] : juce::String(),
                                     modifiers);
}

//==============================================================================
// Clicks

void SelectionComponent::label_clicked (MyLabel* label, juce::String const& text, int modifiers, bool flag)
{
    auto const cell = cell_of (label);

    // A label that is not one of the cells is ignored.
    if (cell < 0)
        return;

    auto const mods = juce::ModifierKeys (modifiers);

    if (is_arrow_cell (cell))
    {
        // The word is the one update_item gave the arrow for Shift; a plain click turns a single
        // page. Arrow clicks also go on to label_click_callback below.
        if (text == "First")
            set_page (0);
        else if (text == "Last")
            set_page (page_count - 1);
        else
            set_page (cell == 0 ? page - 1 : page + 1);
    }
    else if (waits_for_release (*label, mods))
    {
        // Nothing is selected or reported yet; label_released completes the click through
        // finish_waiting_click.
        waiting_click = Waiting_Click { cell, text, modifiers, flag };
        return;
    }
    else if (! handle_item_click (item_at_cell (cell), mods))
    {
        return;
    }

    if (label_click_callback)
        label_click_callback (label, text, modifiers, flag);
}

// A Shift press on a cell that starts drags: Shift may mean how the drag lands rather than a
// range, so the range is picked only by a click that ends without a drag.
bool SelectionComponent::waits_for_release (MyLabel const& label, juce::ModifierKeys mods) const
{
    // Shift picks a range only with exclusive_click and without Cmd, and a right-click has to act
    // at the press, so the other presses are not held back.
    return options.multi_select && options.exclusive_click && mods.isShiftDown() && ! mods.isCommandDown()
           && ! mods.isRightButtonDown() && label.texts[MyLabel::text_drag].isNotEmpty();
}

void SelectionComponent::finish_waiting_click (MyLabel* label)
{
    // The waiting click is taken out before it is used, so it can run once at most. It is dropped
    // if the release comes from another cell or if the label started a drag.
    auto const click = std::exchange (waiting_click, std::nullopt);

    if (! click || click->cell != cell_of (label) || label->drag_started())
        return;

    if (handle_item_click (item_at_cell (click->cell), juce::ModifierKeys (click->modifiers)) && label_click_callback)
        label_click_callback (label, click->text, click->modifiers, click->flag);
}

// Returns whether label_click_callback should follow. A click that leaves a multi-select grid
// unchanged returns false; one that switches a single selection off returns true, as it did change
// something.
bool SelectionComponent::handle_item_click (int item, juce::ModifierKeys mods)
{
    // A cell without an item selects nothing.
    if (! juce::isPositiveAndBelow (item, items.size()))
        return false;

    // The copy must be made before the selection changes, since take_back_click restores from it.
    before_click = { selected, selected_index };

    if (options.multi_select)
    {
        if (! click_multi (item, mods))
            return false;
    }
    else if (! click_single (item))
    {
        return true;
    }

    show_selection (true, false);
    return true;
}

// Applies a click to the flags and returns whether show_selection should redraw and report. With
// exclusive_click a plain click leaves one item flagged, Shift adds a range and Cmd flips one
// item; without it each click flips one item.
bool SelectionComponent::click_multi (int item, juce::ModifierKeys mods)
{
    if (selected.size() != (size_t) items.size())
        selected.resize ((size_t) items.size(), false);

    auto const exclusive = options.exclusive_click && ! mods.isCommandDown();

    // A right-click on any selected cell keeps the selection, so its menu acts on all of it.
    if (exclusive && selected[(size_t) item] && (item == selected_index || mods.isRightButtonDown()))
    {
        // The report names the item under the mouse, which may differ from selected_index, and the
        // flags stay as they are. A left click on the current item is not reported at all.
        if (mods.isRightButtonDown() && ! report_on_release)
            report_clicked (item, mods.getRawFlags());

        return false;
    }

    if (exclusive && mods.isShiftDown())
    {
        // Flags outside the range are kept. From anchor 2 a Shift click on 5 flags 2 to 5, and 5
        // then becomes the anchor for the next range. Without an anchor the range is the clicked
        // item alone.
        auto const from = anchor() != -1 ? anchor() : item;

        for (auto i = juce::jmin (from, item); i <= juce::jmax (from, item); ++i)
            selected[(size_t) i] = true;
    }
    else if (exclusive)
    {
        std::fill (selected.begin(), selected.end(), false);
        selected[(size_t) item] = true;
    }
    else
    {
        selected[(size_t) item] = ! selected[(size_t) item];
    }

    // The clicked item is reported whether the click picked or unpicked it; a cell it unpicked
    // shows no highlight, so it anchors no range (anchor()).
    selected_index = item;
    return true;
}

int SelectionComponent::anchor() const
{
    auto const flagged = juce::isPositiveAndBelow (selected_index, (int) selected.size()) && selected[(size_t) selected_index];
    return flagged ? selected_index : -1;
}

// Returns false when the click switched the selected item off, in which case the listener has
// already been told through selection_released.
bool SelectionComponent::click_single (int item)
{
    if (options.toggle_off && item == selected_index)
    {
        show_selection (false, true);

        if (listener != nullptr)
            listener->selection_released (this, item, items[item]);

        // The index is cleared after the listener call, so the listener can still read it there,
        // but a new selection made inside that call is overwritten.
        selected_index = -1;
        return false;
    }

    selected_index = item;
    return true;
}

void SelectionComponent::label_released (MyLabel* label, juce::String const&, bool long_press_fired)
{
    // This comes before the listener check and the release report, so a range held back at the
    // press is already picked when the release is reported.
    finish_waiting_click (label);

    if (listener == nullptr)
        return;

    // These grids keep their selection after the release. A long press that has fired replaces the
    // release report.
    if (report_on_release || options.keep_selection)
    {
        if (! long_press_fired)
            listener->selection_released (this, selected_index, get_selected_text());

        return;
    }

    if (selected_index < 0)
        return;

    // A momentary grid is highlighted only while pressed: the highlight goes, the listener hears
    // of the release with the index still set, and then the index is dropped.
    show_selection (false, true);
    listener->selection_released (this, selected_index, get_selected_text());
    selected_index = -1;
}

juce::ScaledImage SelectionComponent::drag_image (MyLabel* label)
{
    auto const cell = cell_of (label);

    if (cell < 0)
        return {};

    // The callback may supply its own text for what is dragged; an empty answer falls back to the
    // cell's text.
    auto text = drag_text_callback ? drag_text_callback (item_at_cell (cell)) : juce::String();

    if (text.isEmpty())
        text = label->getText();

    // In the highlight's colour, opaque so that the cells it passes over do not show through its
    // text: the picture stands for the highlighted cells it carries. The framework's own picture
    // of the cell would be see-through.
    auto const font = label->getFont();
    // The picture is at least as large as the cell and grows for a longer text. A text 50.3 wide
    // in a cell of 40 gives 51 + 12 = 63, drawn on 126 pixels.
    auto const w = juce::jmax (label->getWidth(), (int) std::ceil (font.getStringWidthFloat (text)) + 2 * drag_text_margin);
    auto const h = juce::jmax (label->getHeight(), (int) std::ceil (font.getHeight()) + 4);
    auto const colour = find_colour (*this, highlightColourId);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * drag_image_scale),
                       juce::roundToInt ((float) h * drag_image_scale), true);
    juce::Graphics g (image);
    // Drawing below stays in unscaled units. The returned ScaledImage carries the same factor, so
    // the picture appears at w × h.
    g.addTransform (juce::AffineTransform::scale (drag_image_scale));
    g.setColour (colour.withAlpha (1.0f));
    g.fillRect (0, 0, w, h);
    g.setColour (MyLabel::contrasting_text (colour));
    g.drawRect (0, 0, w, h, 1);
    g.setFont (font);
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, juce::jmax (1, juce::StringArray::fromLines (text).size()), 1.0f);
    return juce::ScaledImage (image, drag_image_scale);
}

//==============================================================================
// Drag painting

int SelectionComponent::cell_at (juce::Point<int> position) const
{
    // Hidden cells keep their bounds, so they have to be skipped. A position in the margin between
    // cells gives -1.
    for (int c = 0; c < cells.size(); ++c)
        if (cells[c]->isVisible() && cells[c]->getBounds().contains (position))
            return c;

    return -1;
}

// Gives the item the drag's value instead of flipping it, so passing over a cell again changes
// nothing. The report is repeated for each drag event over an item, so a listener must cope with
// the same index several times.
void SelectionComponent::paint_cell (int cell)
{
    auto const item = item_at_cell (cell);

    if (cell < 0 || is_arrow_cell (cell) || ! juce::isPositiveAndBelow (item, (int) selected.size()))
        return;

    selected[(size_t) item] = drag_paint_value;
    selected_index = item;
    show_selection (true, false);
}

void SelectionComponent::mouseDown (juce::MouseEvent const& e)
{
    if (! options.drag_select || ! enabled_with_parents (*this))
        return;

    auto const cell = cell_at (e.getPosition());

    if (cell < 0)
        return;

    // The arrows still turn pages while the cells let the mouse through.
    if (is_arrow_cell (cell))
        return set_page (e.mods.isShiftDown() ? (cell == 0 ? 0 : page_count - 1) : (cell == 0 ? page - 1 : page + 1));

    auto const item = item_at_cell (cell);
    // The first cell decides for the whole drag: starting on an unflagged item sets flags,
    // starting on a flagged one clears them.
    drag_paint_value = juce::isPositiveAndBelow (item, (int) selected.size()) ? ! selected[(size_t) item] : true;
    paint_cell (cell);
}

void SelectionComponent::mouseDrag (juce::MouseEvent const& e)
{
    if (! options.drag_select || ! enabled_with_parents (*this))
        return;

    // Arrow cells and gaps are passed over by paint_cell, so a drag does not turn pages.
    paint_cell (cell_at (e.getPosition()));
}

//==============================================================================
// Size and layout

bool SelectionComponent::calc_bounds (int max_w, int max_h)
{
    // Works out the size the grid wants and stores it in computed_w and computed_h; the component
    // itself is not resized. Put-off measuring has to come first, because it may change cell_w and
    // cell_h.
    settle_measure();
    auto const cols = options.auto_size ? used_columns : columns;
    auto const rws = options.auto_size ? used_rows : rows;
    // Gaps lie between cells and margins on both sides: 4 columns of 40 with gaps of 2 and margins
    // of 3 give 160 + 6 + 6 = 172.
    auto w = cols * options.cell_w + (cols - 1) * options.col_gap + 2 * options.margin_x;
    auto h = rws * options.cell_h + (rws - 1) * options.row_gap + 2 * options.margin_y;
    auto* parent = getParentComponent();

    if (options.fill_width)
    {
        if (auto* ref = options.reference)
        {
            w = ref->getWidth();

            if (auto* window = dynamic_cast<Toolkit_Window*> (ref))
                w = juce::jmax (0, w - window->side_insets());
        }
        else if (parent != nullptr)
        {
            w = parent->getWidth();
        }

        if (max_w != -1)
            w = juce::jmin (w, max_w);
    }

    // Each column becomes at least as wide as the combo without its left-hand caption. This is
    // applied after max_w, so the result can exceed that limit.
    if (auto* owner = dynamic_cast<MyCombo*> (options.combo); owner != nullptr && options.match_combo)
        w = juce::jmax (w, cols * (owner->getWidth() - (owner->is_label_left() ? owner->get_label_w() : 0)));

    if (options.fill_height)
    {
        auto const ref_h = options.reference != nullptr ? options.reference->getHeight() : parent != nullptr ? parent->getHeight() : 0;

        if (ref_h != 0)
            h = max_h != -1 ? juce::jmin (ref_h, max_h) : ref_h;
    }

    // A size of zero leaves the last usable one in place.
    if (w != 0)
        computed_w = w;

    if (h != 0)
        computed_h = h;

    // False means that no layout was done, and resized then lays the cells out within the
    // component's actual size.
    if (! options.fit_width && ! options.fit_height && ! options.auto_size)
        return false;

    do_flex_layout (false);
    return true;
}

// Places the cells in rows, either in the component's actual size or in the one calc_bounds
// computed. An actual size above zero also becomes the computed one, and this is recorded even
// when there are no labels to place yet.
void SelectionComponent::do_flex_layout (bool take_component_size)
{
    auto w = computed_w;
    auto h = computed_h;

    if (take_component_size)
    {
        w = getWidth();
        h = getHeight();

        if (w > 0 && h > 0)
        {
            computed_w = w;
            computed_h = h;
        }
    }

    if (! has_cells())
        return;

    auto const row_count = options.auto_size ? used_rows : rows;
    auto const column_count = options.auto_size ? used_columns : columns;
    // The vector gets its full size here and must not grow later: the flex items added to outer
    // refer to these boxes, and a reallocation would leave them pointing at freed memory. In
    // two-part grids, row r uses box 2r for its small labels and 2r + 1 for its cells.
    std::vector<juce::FlexBox> row_boxes ((size_t) (row_count * (options.two_part ? 2 : 1)));
    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;

    for (int r = 0; r < row_count; ++r)
    {
        auto& main_row = row_boxes[(size_t) (options.two_part ? 2 * r + 1 : r)];
        auto* small_row = options.two_part ? &row_boxes[(size_t) (2 * r)] : nullptr;

        for (int col = 0; col < column_count; ++col)
        {
            // The full columns or rows are used as the stride, not the used ones, so a cell keeps
            // its number when auto_size shrinks the grid. With 4 rows, column 1 and row 2 give
            // cell 6.
            auto const cell = options.direction == Direction::horizontal ? r * columns + col : col * rows + r;

            if (auto* label = cells[cell])
                main_row.items.add (juce::FlexItem (*label).withFlex (1.0f, 1.0f).withMargin (1.0f));

            if (small_row != nullptr)
                if (auto* small = small_labels[cell])
                    small_row->items.add (juce::FlexItem (*small).withFlex (1.0f, 1.0f).withMargin (1.0f));
        }

        if (small_row != nullptr)
            outer.items.add (juce::FlexItem (*small_row).withFlex (1.0f, 1.0f).withMaxHeight ((float) small_row_max_height));

        outer.items.add (juce::FlexItem (main_row).withFlex (1.0f, 1.0f));
    }

    // One pixel is left free on each side for the outline that paint draws. The limit at 0 keeps a
    // very small grid from getting a negative size.
    outer.performLayout (juce::Rectangle<int> (1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2)));
}

// Grids that fit their items are laid out inside calc_bounds; the others take the size they were
// given.
void SelectionComponent::resized()
{
    if (! calc_bounds (max_width, max_height))
        do_flex_layout (true);
}

void SelectionComponent::set_font_size (int size)
{
    options.font_size = size;

    for (auto* cell : cells)
        cell->setFont (juce::Font (clamped_font_size (size)));

    // The measured cell size depends on the font, so the list is set again to measure it. That has
    // the effects of a new list: paging starts over, multi-select flags are cleared and a kept
    // selection may be reported.
    if (options.fit_width || options.fit_height)
        set_items (juce::StringArray (items), true, true);
}

//==============================================================================
// Painting, keys, modal dismissal, drops

void SelectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.drawRect (getLocalBounds(), 1);
}

// Escape counts as a click outside the modal grid; other keys are left for someone else to handle.
bool SelectionComponent::keyPressed (juce::KeyPress const& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    inputAttemptWhenModal();
    return true;
}

void SelectionComponent::inputAttemptWhenModal()
{
    // Posted and not called directly, so the listener hears of it after the current key or mouse
    // event has finished and may then close the grid. JUCE drops the message if the component is
    // gone by then.
    postCommandMessage (escape_command);
}

void SelectionComponent::handleCommandMessage (int command)
{
    if (command == escape_command)
        dismiss();
}

// An index of -1 with an empty text tells the listener that the grid was left without a pick.
// selected_index is not touched.
void SelectionComponent::dismiss()
{
    if (listener != nullptr)
        listener->selection_clicked (this, -1, {}, juce::ModifierKeys::currentModifiers.getRawFlags());
}

bool SelectionComponent::isInterestedInDragSource (SourceDetails const& details)
{
    // Without a drop handler the grid refuses drags.
    return drop_handler != nullptr && drop_handler->is_interested (details);
}

void SelectionComponent::itemDropped (SourceDetails const& details)
{
    if (drop_handler != nullptr)
        drop_handler->item_dropped (details);
}

} // namespace kel_gui
