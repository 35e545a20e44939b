#pragma once

// The randomise panel's layout numbers (RandControls.cpp), in pixels unless said otherwise.

namespace kel_gui
{

struct RandControls_Metrics
{
    // ---- Items of the mode row
    static constexpr int slider_gap = 10;              // each side of a slider
    static constexpr float touch_list_margin = 10.0f;  // above and below each list on touch layouts
    static constexpr float row_max_h = 25.0f;          // a list, a desktop button and each desktop row at most
    static constexpr float mode_share = 0.5f;          // the mode list
    static constexpr float list_min_w = 50.0f;         // the mode and direction lists at least
    static constexpr float preset_list_min_w = 15.0f;  // the two preset lists at least
    static constexpr float rel_slider_share = 2.5f;    // "Rel": "Max movement" and "Noise"
    static constexpr float direction_share = 0.9f;     // "Rel": the direction list
    static constexpr float slider_share = 3.0f;        // "Abs" and "Preset": each slider

    // ---- Button row
    static constexpr float button_min_w = 50.0f;       // "Dials Only", the toggles and each desktop button at least
    static constexpr float button_share = 1.5f;        // each desktop button beside the toggles' 1
    static constexpr float touch_buttons_min_w = 40.0f; // touch: the column of Exclude and Rand at least

    // ---- The panel
    static constexpr int row_gap = 5;                  // between the two rows (desktop)
    static constexpr float touch_mode_share = 4.0f;    // touch: the mode row beside the buttons' 1
    static constexpr float phone_mode_share = 3.0f;    // ... on phones
};

} // namespace kel_gui
