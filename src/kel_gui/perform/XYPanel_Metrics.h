#pragma once

// The XY pads' panel layout numbers (XYPanel.cpp): the pads' grid and the Copy and Paste buttons
// at its left, in pixels. The pad and its strip inside a cell follow XYUI_Metrics.
// Thread contract: constants only; read from any thread.

namespace kel_gui
{

struct XYPanel_Metrics
{
    // ---- The pads' grid
    static constexpr int wide_columns = 4;           // the four pads in a row ...
    static constexpr int narrow_columns = 2;         // ... or two rows of two (any other column count)

    // ---- Copy and Paste, one over the other at the panel's left (desktop)
    static constexpr int button_x = 2;
    static constexpr int button_w = 54;
    static constexpr int button_h = 16;
    static constexpr int copy_y = 152;
    static constexpr int paste_y = 173;
    // ... on touch layouts, at the top
    static constexpr int touch_button_w = 70;
    static constexpr int touch_button_h = 21;
    static constexpr int touch_copy_y = 0;
    static constexpr int touch_paste_y = 22;

    // ---- Room kept at the left for them, when they show
    static constexpr int copy_room_tablet = 76;      // on tablets
    static constexpr int copy_room = 60;             // without a window to give its main view's left
};

} // namespace kel_gui
