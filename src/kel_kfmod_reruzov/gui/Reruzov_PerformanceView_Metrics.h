#pragma once

// The Reruzov performance page's layout numbers (Reruzov_PerformanceView.cpp), in pixels unless
// said otherwise. Tests read the same numbers from here.

namespace kel_kf::Reruzov
{

struct Reruzov_PerformanceView_Metrics
{
    // ---- The top band: the row of state buttons ("Synth 1" ... "Session")
    static constexpr int top_band_h = 25;             // the band's height ...
    static constexpr int tablet_top_band_h = 35;      // ... on tablets
    static constexpr int button_font = 20;            // a state button's text ...
    static constexpr int phone_button_font = 14;      // ... on phones
    static constexpr float button_gap = 1.0f;         // each side of a state button
    static constexpr int mixer_side_gap = 2;          // each side of the mixer below the band

    // ---- The knob rows' height at most, by layout
    static constexpr int slider_controls_h = 296;     // "Slider" ...
    static constexpr int tablet_slider_controls_h = 370; // ... on tablets
    static constexpr int controls_h = 170;            // "All" and the rest ...
    static constexpr int tablet_controls_h = 240;     // ... on tablets

    // ---- The list a state button opens
    static constexpr int list_font = 14;
    static constexpr int synth_list_columns = 16;     // the bank's patches ...
    static constexpr int session_list_columns = 8;    // ... the sessions ...
    static constexpr int drum_list_columns = 8;       // ... a drum part's choices
    static constexpr int list_cell_w = 80;            // a patch's cell ...
    static constexpr int session_list_cell_w = 110;   // ... a session's ...
    static constexpr int drum_list_cell_w = 30;       // ... a drum choice's
};

} // namespace kel_kf::Reruzov
