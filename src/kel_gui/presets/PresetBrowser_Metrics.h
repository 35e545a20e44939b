#pragma once

namespace kel_gui
{

// The patch browser's layout numbers, in one place: the browser (PresetBrowser.cpp) reads them,
// and so do the tests that check where its columns stand. Pixels are ints; FlexBox sizes are
// floats, as the layout hands them to juce::FlexItem.
// Thread contract: constants only; read from any thread.
struct PresetBrowser_Metrics
{
    static constexpr int column_w = 100;                // each of the two filter columns, widest
    static constexpr float gap = 5.0f;                  // between items of a column, and between columns
    static constexpr int inset = 2;                     // over and under the whole browser
    static constexpr float button_h = 25.0f;            // "Source" and "Organise", tallest
    static constexpr float small_h = 20.0f;             // "Database", "Files" and the search text, tallest
    static constexpr float label_h = 15.0f;             // the search caption, tallest
    static constexpr float combo_h = 40.0f;             // a filter list with its caption, tallest
    static constexpr int combo_caption_h = 15;          // a filter list's caption
    static constexpr int combo_caption_font = 13;
    static constexpr int list_cell_h = 20;              // a filter list's grid cell
    static constexpr int pack_columns = 16;             // the pack list's grid
    static constexpr int pack_rows = 16;
    static constexpr int result_cell_w = 50;            // a result cell, narrowest
    static constexpr int result_cell_h = 25;
    static constexpr int result_font = 15;
    static constexpr int files_share_num = 2;           // the file browser's share of the width, as a fraction
    static constexpr int files_share_den = 5;
    static constexpr int transfer_column_w = 40;        // the ">>" button's column beside the file browser
    static constexpr int transfer_w = 36;               // the ">>" button, centred in its column
    static constexpr int transfer_h = 30;
    static constexpr int transfer_text_indent = 2;      // its text's inset from either side
};

} // namespace kel_gui
