#pragma once

// The morph panel's layout numbers (MorphControls.cpp), in pixels unless said otherwise. Tests
// read the same numbers from here.

namespace kel_gui
{

struct MorphControls_Metrics
{
    // A control's place in the one row a fresh panel shows before it is first laid out.
    struct Place
    {
        int x, w;
    };

    // ---- A fresh panel's row (all at y 0)
    static constexpr int first_row_h = 20;
    static constexpr Place first_noise { 0, 82 };      // "Noise"
    static constexpr Place first_list1 { 84, 48 };     // the 1st item
    static constexpr Place first_morph { 137, 254 };   // the position
    static constexpr Place first_list2 { 394, 48 };    // the 2nd item
    static constexpr Place first_dials { 448, 88 };    // "Dials Only"
    static constexpr Place first_exclude { 548, 52 };  // "Exclude Morph"

    // ---- Vertical layout (the performance page's column): lists over the position's ends
    static constexpr int list_w = 50;                  // the 1st and 2nd item lists
    static constexpr int list_h = 20;
    static constexpr int slider_top = 22;              // the position starts under the 1st list
    static constexpr int slider_room = 47;             // the position's height is the panel's less this ...
    static constexpr int exclude_room = 43;            // ... and less this while the exclusion button shows
    static constexpr int exclude_h = 40;               // the exclusion button at the bottom, as wide as the panel:
                                                       // its text on two lines

    // ---- Horizontal layout
    static constexpr float touch_list_margin = 10.0f;  // above and below each list on touch layouts
    static constexpr float list_max_w = 100.0f;        // the two lists ...
    static constexpr float row_max_h = 25.0f;          // ... and each row's height at most (desktop)
    static constexpr float noise_share = 1.5f;         // "Noise" beside a list's 1
    static constexpr int slider_gap = 10;              // right of "Noise" and each side of the position
    static constexpr float morph_share = 5.0f;         // the position
    static constexpr float phone_morph_share = 3.0f;   // ... on phones
    static constexpr float dials_share = 1.5f;         // "Dials Only" (desktop and tablet)
    static constexpr float exclude_share = 1.2f;       // "Exclude Morph" (desktop and tablet)
    static constexpr int exclude_gap = 2;              // left of "Exclude Morph"
    static constexpr int row_gap = 5;                  // between the two rows (desktop)
    static constexpr float touch_morph_share = 4.0f;   // touch: the morph row beside the options' 1
    static constexpr float phone_options_max_w = 75.0f; // phone: the options' column at most ...
    static constexpr int phone_options_gap = 5;        // ... and left of it
};

} // namespace kel_gui
