#pragma once

// The performance mixer's layout numbers (PerformanceMixer.cpp), in pixels unless said
// otherwise. The strip's caption height is the page's top band (PerformanceView's row height).

namespace kel_gui
{

struct PerformanceMixer_Metrics
{
    // ---- A strip's controls
    static constexpr int value_box_w = 80;              // the level bar's and the knobs' value box (hidden)
    static constexpr int value_box_h = 20;
    static constexpr float strip_caption_font = 20.0f;  // the strip's name at its top

    // ---- A strip, top to bottom: caption, level bar, knob rows, mute
    static constexpr float level_side_share = 1.0f;     // the space each side of the level bar ...
    static constexpr float phone_level_side_share = 0.5f; // ... on phones
    static constexpr float level_share = 1.5f;          // the level bar between them
    static constexpr float level_row_share = 4.0f;      // the level bar's row beside a knob row's 1
    static constexpr float phone_level_row_share = 3.0f; // ... on phones
    static constexpr float level_top_gap = 5.0f;        // above the level bar
    static constexpr float level_bottom_gap = 5.0f;     // below the level bar when knobs follow ...
    static constexpr float phone_level_bottom_gap = 2.0f; // ... on phones
    static constexpr float knob_top_gap = 2.0f;         // above each knob (or captioned knob)
    static constexpr int knob_caption_gap = 2;          // between a knob's caption and the knob
    static constexpr float caption_room = 2.0f;         // a knob caption's height over its font size
    static constexpr float mute_max_h = 50.0f;          // the mute button at most ...
    static constexpr float phone_mute_max_h = 25.0f;    // ... on phones

    // ---- The strips' row
    static constexpr float strip_gap = 5.0f;            // right of each strip ...
    static constexpr float phone_strip_gap = 2.0f;      // ... on phones
};

} // namespace kel_gui
