#pragma once

namespace kel_gui
{

// The patch bar's layout numbers, in one place: the bar (Presets_UI.cpp) reads them, and so do
// the tests that check where its rows and controls stand. Pixels are ints; FlexBox shares are
// floats, as the layout hands them to juce::FlexItem.
// Thread contract: constants only; read from any thread.
struct Presets_UI_Metrics
{
    //------------------------------------------------------------------------------------------
    // Rows

    static constexpr int row_h = 30;                    // tallest a row of controls grows
    static constexpr int min_row_h = 22;                // lowest a row of controls is laid out
    static constexpr int gap = 2;                       // between controls, between rows, and round the bar
    static constexpr int default_patch_view_inset = 70; // left of the patch view without a selector bar
    static constexpr int arrow_w = 20;                  // a text-less button (the arrows)
    static constexpr int arrow_box_w = 30;              // the expand arrow's box: drawn 10 px in, 20 px wide
    static constexpr int text_pad = 4;                  // beside a button's text, over its indents
    static constexpr float text_pad_font = 0.6f;        // a button's text indent on each side, in font heights ...
    static constexpr int text_indent_cap = 2;           // ... at most a quarter of its height and this (as the look draws it)

    //------------------------------------------------------------------------------------------
    // The compact row in the status bar (max widths apply once expanded, unless said)

    static constexpr int compact_bank_min_w = 25;       // bank list
    static constexpr int compact_bank_max_w = 40;
    static constexpr float compact_patch_grow = 4.0f;   // patch list
    static constexpr int compact_patch_min_w = 100;
    static constexpr int compact_patch_max_w = 150;
    static constexpr int compact_number_w = 30;         // patch number
    static constexpr int compact_arrow_max_w = 25;      // previous and next (always)
    static constexpr float compact_button_grow = 1.5f;  // store, init and transfer buttons
    static constexpr int compact_button_max_w = 75;     // store, store to, fetch, send, upload
    static constexpr int compact_init_max_w = 50;       // init
    static constexpr int compact_upload_min_w = 40;     // the upload lists
    static constexpr int compact_upload_max_w = 50;

    //------------------------------------------------------------------------------------------
    // The full form: the patch choice on top, the buttons in rows under it

    static constexpr float bank_share = 0.15f;          // bank list
    static constexpr int bank_min_w = 40;
    static constexpr int bank_combo_w = 90;             // widest the bank list grows
    static constexpr float patch_share = 0.6f;          // patch list
    static constexpr int patch_min_w = 100;             // narrowest the patch list is, over rows
    static constexpr int patch_min_w_one_row = 150;     // ... and on one row
    static constexpr int combo_w = 200;                 // half the widest patch list on one row
    static constexpr int number_w = 36;                 // patch number
    static constexpr float arrow_share = 0.3f;          // previous and next
    static constexpr int arrow_min_w = 30;
    static constexpr int arrow_max_w = 40;
    static constexpr float upload_share = 0.5f;         // the upload lists
    static constexpr int upload_min_w = 45;
    static constexpr int upload_max_w = 60;

    //------------------------------------------------------------------------------------------
    // Grids and the patch view

    static constexpr int patch_grid_columns = 8;        // the patch list's grid on desktops
    static constexpr int patch_grid_rows = 20;          // ... at most
    static constexpr int patch_grid_columns_tablet = 4; // on tablets
    static constexpr int patch_grid_columns_tablet_large = 6; // ... from patch_grid_large_from patches on
    static constexpr int patch_grid_large_from = 65;
    static constexpr int patch_grid_rows_tablet = 24;   // ... at most
    static constexpr int patch_grid_columns_phone = 4;  // on phones
    static constexpr int patch_grid_rows_phone = 12;    // ... at most
    static constexpr int grid_columns = 8;              // the upload list's grid
    static constexpr int max_upload_rows = 16;
    static constexpr int upload_cell_w = 50;
    static constexpr int viewer_columns = 8;            // desktop patch view: columns of names
    static constexpr int viewer_touch_columns = 4;      // touch patch view
    static constexpr int touch_column_w = 160;          // touch patch view: the button column, widest
    static constexpr int touch_column_top_tablet = 175; // ... its top on tablets
    static constexpr int touch_column_top_phone = 75;   // ... and on phones
    static constexpr float touch_button_min_h = 25.0f;  // a button in that column, lowest
    static constexpr float touch_bank_share = 1.1f;     // load and save bank in that column
    static constexpr float touch_upload_gap = 10.0f;    // over "Upload" in that column
    static constexpr float touch_upload_gap_phone = 5.0f;
    static constexpr float touch_list_gap = 2.0f;       // under the upload bank list
    static constexpr float touch_list_share = 0.5f;     // each upload list in that column
    static constexpr int touch_page_names = 64;         // names on a page of the touch patch view
    static constexpr int touch_page_names_phone = 32;   // ... on phones
};

} // namespace kel_gui
