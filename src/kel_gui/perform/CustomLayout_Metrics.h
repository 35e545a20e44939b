#pragma once

// The user layouts' layout numbers (CustomLayout.cpp), in pixels unless said otherwise. The
// grid limits (columns and rows a page may have) are CustomLayout::limits_for. Tests read the
// same numbers from here.

namespace kel_gui
{

struct CustomLayout_Metrics
{
    // ---- The page
    static constexpr int bar_row_h = 30;               // the page row, the snapshot row and the edit header
    static constexpr int row_gap = 5;                  // around the page and between its rows and header items

    // ---- The edit header: Cols and Rows one unit each, Clear, Copy, Paste and the half button two
    static constexpr int header_units = 10;            // units across the header ...
    static constexpr int header_gaps = 5;              // ... after this many row gaps
    static constexpr int header_button_units = 2;      // a button's width in units

    // ---- The edit view: per grid position the Param and Display lists and the Min and Max sliders
    static constexpr int edit_columns_per_half = 6;    // columns shown at once; wider grids edit in two halves
    static constexpr int edit_width_room = 18;         // a column is at most (page width less this) / edit_columns_per_half
    static constexpr int edit_item_h = 20;             // each of the four items (and a half's column numbers)
    static constexpr int edit_margin = 3;              // each side of a column; below each list
    static constexpr int slider_gap = 10;              // below the Min and the Max slider
    // One edit position with its gaps; shorter rows squeeze their items evenly.
    static constexpr int edit_cell_h = 3 * (edit_item_h + edit_margin) + 2 * (edit_item_h + slider_gap);
    static constexpr int slider_value_w = 30;          // the Min and Max sliders' value box
    static constexpr int slider_value_h = 20;
    static constexpr int param_list_columns = 8;       // the Param list's grid ...
    static constexpr int touch_param_list_columns = 4; // ... on touch layouts ...
    static constexpr int param_list_rows = 10;         // ... of this many rows

    // ---- The window's selector bar
    static constexpr float bar_share = 2.0f;           // the column of Edit, Pages and Snapshots
    static constexpr float pages_gap = 5.0f;           // above "Pages"
};

} // namespace kel_gui
