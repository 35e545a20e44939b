#pragma once

namespace kel_gui
{

// The settings page's layout numbers, in one place: the page's layout (Setup_Layout.cpp) reads
// them. Pixels are ints; FlexBox sizes and shares are floats, as the layout hands them to
// juce::FlexItem. The row height itself comes from the page (row_height()).
// Thread contract: constants only; read from any thread.
struct Setup_Metrics
{
    //------------------------------------------------------------------------------------------
    // Desktop: rows on the left, the combo group and the options on the right

    static constexpr int caption_h = 20;                // a caption over its selector
    static constexpr float left_column = 0.7f;          // the rows' column
    static constexpr float right_column = 0.3f;         // the combo group and options column
    static constexpr int column_gap = 5;                // between the two columns
    static constexpr float group_rows = 3.0f;           // captioned rows in the combo group
    static constexpr float option_min_w = 100.0f;       // an option row, narrowest

    static constexpr float version_grow = 10.0f;        // the about line beside the mode and guide
    static constexpr float mode_w = 150.0f;             // the operation-mode selector
    static constexpr int mode_gap = 5;                  // right of the operation-mode selector
    static constexpr int mode_bottom = 2;               // under the operation-mode selector
    static constexpr float user_guide_w = 100.0f;       // the user guide button
    static constexpr float plugin_mode_min_w = 150.0f;  // the plug-in mode selector, narrowest
    static constexpr float show_all_max_w = 150.0f;     // "Show all MIDI", widest
    static constexpr float rescan_max_w = 100.0f;       // "Rescan", widest
    static constexpr int edge = 1;                      // over and under a button or toggle in a row
    static constexpr int item_gap = 10;                 // between buttons, toggles and channel selectors
    static constexpr float osc_label_grow = 2.0f;       // the OSC listening label beside its two buttons
    static constexpr float channel_grow = 2.0f;         // a channel selector
    static constexpr float channel_max_w = 200.0f;      // ... widest
    static constexpr float midi_ch_max_w = 175.0f;      // the single MIDI channel selector, widest

    //------------------------------------------------------------------------------------------
    // Rows, captions and the selectors' grids (Setup.cpp)

    static constexpr int row_h = 25;                    // a row of the page on desktops
    static constexpr int row_h_touch = 30;              // ... on touch layouts
    static constexpr float caption_font = 15.0f;        // a selector's caption
    static constexpr int port_caption_w = 200;          // the MIDI port selectors' captions, widest
    static constexpr int fixed_caption_w = 130;         // the combo group's captions, widest
    static constexpr int channel_caption_w = 120;       // a channel selector's caption, widest
    static constexpr int grid_cell_h = 25;              // a cell of a selector's grid
    static constexpr int grid_font = 15;                // its text
    static constexpr int grid_font_large = 20;          // the channel and plug-in mode grids' text
    static constexpr int channel_columns = 4;           // a channel selector's grid of 16
    static constexpr int channel_rows = 4;
    static constexpr int zoom_text_w = 30;              // the zoom slider's value box
    static constexpr int zoom_text_h = 20;
    static constexpr int scroll_bar_w = 20;             // the rows' scroll bar, as wide as the other lists'

    //------------------------------------------------------------------------------------------
    // Touch

    static constexpr float touch_status_font = 25.0f;   // the status line
    static constexpr int touch_toggle_font = 20;        // every option toggle
    static constexpr float fine_control_basis = 0.5f;   // "Fine control": its flex basis
};

} // namespace kel_gui
