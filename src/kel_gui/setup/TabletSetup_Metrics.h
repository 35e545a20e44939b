#pragma once

namespace kel_gui
{

// The touch settings page's layout numbers, in one place: the page (TabletSetup.cpp) reads them.
// Pixels are ints; FlexBox sizes and margins are floats, as the layout hands them to
// juce::FlexItem. The column runs top to bottom: Load/Save All, the layouts, the operation mode,
// the channel selectors, the control list, the settings and the help.
// Thread contract: constants only; read from any thread.
struct TabletSetup_Metrics
{
    //------------------------------------------------------------------------------------------
    // The selectors' grids

    static constexpr int layout_cell_w = 100;           // a layout name's cell
    static constexpr int layout_cell_h = 25;
    static constexpr int layout_font = 15;
    static constexpr int mode_cell_w = 100;             // an operation mode's cell
    static constexpr int mode_cell_h = 35;
    static constexpr int mode_font = 20;
    static constexpr int channel_cell = 50;             // a channel's square cell
    static constexpr int channel_font = 20;
    static constexpr int channel_columns = 4;           // the channel grid of 16
    static constexpr int channel_rows = 4;
    static constexpr int channel_caption_h = 15;        // a channel selector's caption over it
    static constexpr int channel_caption_font = 13;

    //------------------------------------------------------------------------------------------
    // The column

    static constexpr float buttons_max_h = 50.0f;       // the Load All / Save All row
    static constexpr float button_outer_gap = 10.0f;    // left of Load All, right of Save All
    static constexpr float button_inner_gap = 5.0f;     // between them, on each side
    static constexpr float caption_max_h = 25.0f;       // the view modes' caption
    static constexpr float caption_top = 10.0f;         // ... over it
    static constexpr float caption_bottom = 5.0f;       // ... under it
    static constexpr float row_max_h = 35.0f;           // the layouts, the operation mode and the channel row
    static constexpr float side_gap = 10.0f;            // left and right of the rows, the settings and the controls
    static constexpr float row_bottom = 10.0f;          // under the layouts and the operation mode
    static constexpr float channel_row_gap = 10.0f;     // over and under the channel row
    static constexpr float channel_gap = 10.0f;         // right of each of several channel selectors
    static constexpr int control_h = 50;                // the control list: per control
    static constexpr float control_max_h = 70.0f;       // a control, highest
    static constexpr float control_gap = 5.0f;          // over and under a control
    static constexpr int settings_min_h = 150;          // the settings, lowest
    static constexpr float help_caption_h = 30.0f;      // tablets: the help's caption ...
    static constexpr float help_h = 300.0f;             // ... and text
};

} // namespace kel_gui
