#pragma once

// The XY strip's and its pad's layout numbers (XYUI.cpp), in pixels unless said otherwise.
// Tests read the same numbers from here.

namespace kel_gui
{

struct XYUI_Metrics
{
    // ---- The pad
    static constexpr int pad_first_w = 160;          // a pad before its strip first lays it out
    static constexpr int pad_first_h = 170;
    static constexpr int puck_size = 7;              // the square puck; it travels the pad's size less this

    // ---- The strip, top to bottom (desktop): the pad, then the two Map buttons
    static constexpr float pad_share = 0.8f;         // the pad's cell (the pad is the square inside it)
    static constexpr float map_share = 0.1f;         // each Map button
    // Touch layouts show two rows instead of the pad: a Map button beside its caption.
    static constexpr float touch_map_share = 0.3f;
    static constexpr float touch_caption_share = 0.7f;
    static constexpr float caption_font = 15.0f;     // the touch rows' captions

    // ---- Range sliders over the pad while ranges are edited
    static constexpr int range_x_left = 40;          // the X range: from the pad's left ...
    static constexpr int range_x_h = 30;             // ... this high, its top range_room above the pad's bottom
    static constexpr int range_y_left = 20;          // the Y range: from the pad's left and top ...
    static constexpr int range_y_w = 30;             // ... this wide
    static constexpr int range_room = 50;            // each range is the pad's size less this long
};

} // namespace kel_gui
