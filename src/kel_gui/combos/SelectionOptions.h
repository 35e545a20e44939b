#pragma once

#include "kel_gui/controls/Touch_Base.h"

#include <juce_graphics/juce_graphics.h>

namespace kel_gui
{

// The settings of a selection grid (the drop-down of a grid combo, an inline list, a
// multi-selection grid). A parameter keeps one as the layout of its choice grid; the section
// builder hands it to the combo it makes. The grid copies the record it is given.
//
// Threads: a plain value; whoever holds a copy owns it.
struct Selection_Options
{
    // Horizontal: cells are numbered row by row; vertical: column by column.
    enum class Direction : int
    {
        horizontal = 0,
        vertical = 1
    };

    Direction direction = Direction::horizontal;
    // The choice grid's size as a parameter asks for it (-1: unset). The section builder reads
    // them; the grid itself takes its columns and rows from init.
    int columns = -1;
    int rows = -1;
    int col_gap = 2;             // pixels between columns, for the grid's size
    int row_gap = 1;             // pixels between rows
    int margin_x = 5;            // outer margins, for the grid's size
    int margin_y = 5;
    int cell_w = 100;
    int cell_h = 25;
    int min_cell_w = 0;          // fit_width: the cells at least this wide however short the texts
    int first_number = 1;        // numbered items start here; -1 gives blank items
    int font_size = 15;          // cell font height, clamped to 0.1 ... 10000
    int line_length = -1;        // wrap cell texts into lines of at most this many characters
    juce::Justification justification { juce::Justification::centred };
    bool show_empty = true;      // cells without an item stay visible
    bool auto_size = false;      // shrink the used columns or rows to the number of items
    bool disable_empty = true;   // cells with empty text are disabled and drawn darker
    bool fit_width = true;       // cell width from the widest item text
    bool fit_height = false;     // cell height at least the font height + 10
    bool fill_width = false;     // the grid takes the width of reference (or of its parent)
    bool fill_height = false;    // the grid takes the height of reference (or of its parent)
    bool match_combo = false;    // at least as wide per column as the owning combo
    bool fill_combo = true;      // a grid combo loads the items into its own list too
    // The parameter's grid pops up over the main window rather than inside its section; the
    // section builder reads it.
    bool in_main_window = true;
    // Carried for the section builder; the grid does not read it. The mod and macro destination
    // grids clear it.
    bool further_flag = true;
    bool multi_select = false;   // one selected flag per item instead of one index
    bool multi_initial = true;   // the initial value of every selected flag
    // Multi-select: a plain click selects only the clicked item, Cmd toggles, Shift selects a
    // range; the colour map colours unselected items.
    bool exclusive_click = false;
    bool keep_selection = true;  // keep and highlight a current item; off: none (-1)
    bool toggle_off = false;     // single-select: clicking the selected item deselects it
    bool mark_selected = false;  // the highlighted cell also gets an outline
    bool notify_on_set = true;   // set_items reports the restored selection
    bool drag_select = false;    // cells let the mouse through; press and drag paint flags
    bool right_click = false;    // cells also react to the right button
    bool two_part = false;       // a small label above each cell ("small: large" texts)
    float darken = 0.0f;         // colour-map colours shown × 1 / (1 + darken)
    juce::String font_name;      // empty: the default font; " Bold" at the end: bold
    juce::Colour selected_colour { 0 };   // highlight of a colour-map cell; 0: its map colour
    juce::Component* combo = nullptr;     // the owning combo, for match_combo
    juce::Component* reference = nullptr; // whose size fill_width and fill_height follow
    Touch_Base::Listener* touch_listener = nullptr;   // long presses on tablets and phones
    // What a parameter's choice control shows besides the grid; the section builder reads them.
    int caption_width = -1;
    int popup_font_size = -1;
};

} // namespace kel_gui
