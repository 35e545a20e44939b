#pragma once

namespace kel_gui
{

// The audition panel's layout numbers, in one place: the panel (Audition.cpp) reads them. The
// title row over two columns: the file browser with its buttons, and the page's slots with a
// hint under them. Pixels are ints; FlexBox sizes, shares and margins are floats, as the layout
// hands them to juce::FlexItem.
// Thread contract: constants only; read from any thread.
struct Audition_Metrics
{
    // ---- The title row
    static constexpr float title_max_h = 20.0f;         // the title and bank list's row
    static constexpr float title_gap = 10.0f;           // over and under it
    static constexpr float bank_list_max_w = 75.0f;     // the bank list, widest

    // ---- The browser's column
    static constexpr float left_max_w = 400.0f;         // the column, widest
    static constexpr float browser_left = 20.0f;        // left of the file browser
    static constexpr float buttons_max_h = 25.0f;       // Close and Transfer's row
    static constexpr float buttons_gap = 5.0f;          // over and under it
    static constexpr float close_share = 2.0f;          // Close, and the room left of it
    static constexpr float transfer_share = 1.0f;       // Transfer, and the room left of it

    // ---- The slots' column
    static constexpr int slots_per_column = 16;         // slots in a column of the page ...
    static constexpr int max_columns = 8;               // ... and columns at most
    static constexpr float slots_left = 10.0f;          // left of the slots
    static constexpr float slots_right = 20.0f;         // right of the slots
    static constexpr float slot_gap = 5.0f;             // between two slots, and two columns
    static constexpr float hint_max_h = 25.0f;          // the hint under the slots
    static constexpr float hint_gap = 5.0f;             // over and under it
};

} // namespace kel_gui
