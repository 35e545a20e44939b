#pragma once

namespace kel_gui
{

// The motion page's layout numbers, in one place: its editor buttons (EditorButtons.cpp, which
// the step page shares), the lane bank (MultiSliderBank.cpp) and the bars (MultiSlider.cpp) read
// them. Pixels unless said otherwise.
// Thread contract: constants only; read from any thread.
struct Motion_Metrics
{
    // ---- Editor buttons (Send, Copy, Paste, Load, Save): a column at the left (desktop) ...
    static constexpr int editor_gap = 5;                // round the page, and between the buttons and the rest
    static constexpr int editor_column_w = 75;          // the column
    static constexpr int editor_button_max_h = 40;      // a button in it, highest
    static constexpr int editor_button_gap = 2;         // under (desktop) or right of (touch) each button
    static constexpr int editor_row_h = 25;             // ... or a row at the top (touch)

    // ---- The lane bank: the lane list and the lanes' enables beside (desktop) or over (touch) the bars
    static constexpr int bank_gap = 5;                  // between its parts, and beside the parameter list
    static constexpr int side_w = 100;                  // the lane list's column (and the touch smooth button)
    static constexpr int enable_w = 40;                 // the enables' column (and the touch global button)
    static constexpr int button_h = 30;                 // the smooth and global buttons (desktop)
    static constexpr int touch_row_h = 30;              // a row of the lane list, the enables and their buttons (touch)
    static constexpr int param_cell_w = 120;            // a cell of the parameter list
    static constexpr int param_columns = 4;             // its columns at most ...
    static constexpr int touch_param_columns = 3;       // ... on touch layouts ...
    static constexpr int param_rows = 6;                // ... and rows at most

    // ---- The bars
    static constexpr int enable_row_h = 30;             // the steps' enables over the bars
    static constexpr int enable_row_gap = 5;            // ... and under them
    static constexpr int label_h = 20;                  // the values' row under the bars
};

} // namespace kel_gui
