#pragma once

// The performance page's layout numbers (PerformanceView.cpp), in pixels unless said
// otherwise. The page's top band (its row height) comes from the device's page.

namespace kel_gui
{

struct PerformanceView_Metrics
{
    // ---- The page: the morph column at the left, then knob row, control bank and XY pads
    static constexpr float morph_share = 0.1f;          // the morph column beside the rest's ...
    static constexpr float column_share = 0.9f;         // ... share
    static constexpr float morph_max_w = 90.0f;         // the morph column at most: "Exclude Morph" on two lines
    static constexpr int column_gap = 2;                // right of the morph column and of the page's column
    static constexpr int mixer_left_gap = 2;            // left of the mixer when no morph column stands there
    static constexpr float panel_gap = 2.0f;            // above the control bank and the XY pads below another part
    static constexpr int morph_first_w = 55;            // the morph column before its first layout
    static constexpr int morph_first_h = 535;
    static constexpr int controls_h = 200;              // the knob row's height at most (a device's page may say otherwise)
    static constexpr int xy_columns = 4;                // XY pads side by side
    static constexpr int tablet_slider_xy_columns = 2;  // ... in the tablet's "Slider" layout

    // ---- The selector bar's column of buttons
    static constexpr float group_gap = 5.0f;            // below the last button of a group

    // ---- The "XY Patch" grid of patch numbers
    static constexpr int xy_patch_margin = 5;           // around the grid
    static constexpr int xy_patch_cell_w = 60;          // a number's cell ...
    static constexpr int xy_patch_cell_h = 25;
    static constexpr int phone_xy_patch_cell_w = 36;    // ... on phones
    static constexpr int phone_xy_patch_cell_h = 15;
    static constexpr int xy_patch_col_gap = 4;
    static constexpr int xy_patch_row_gap = 2;
    static constexpr int xy_patch_font = 20;
    static constexpr int xy_patch_columns = 8;          // numbers in a row
};

} // namespace kel_gui
