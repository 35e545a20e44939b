#pragma once

namespace kel_gui
{

// The step page's layout numbers, in one place: the bank (MultiStepBank.cpp) with its controls'
// column, track list and step rows, and the lanes under them (MultiStep.cpp) read them. Its
// editor buttons are the motion page's (Motion_Metrics). Pixels unless said otherwise.
// Thread contract: constants only; read from any thread.
struct MultiStep_Metrics
{
    // ---- The controls' column at the left: Tempo, Length, Gate and Swing, then the resolution
    static constexpr int controls_w = 190;              // the column
    static constexpr int control_max_h = 40;            // a slider with its caption ...
    static constexpr int control_gap = 2;               // ... under it
    static constexpr int combo_h = 25;                  // the resolution list
    static constexpr int gap = 5;                       // under the list, right of the column, under each row
    static constexpr int length_caption_w = 40;         // "Length"'s caption left of its slider ...
    static constexpr int caption_w = 50;                // ... and the others'
    static constexpr int caption_font = 15;
    static constexpr int value_box_w = 40;              // a slider's value box at its right
    static constexpr int value_box_h = 20;

    // ---- The track list and the step rows
    static constexpr int list_row_h = 25;               // a track in the column (desktop), a step row
    static constexpr int touch_row_h = 30;              // the tracks' row and a step row (touch)

    // ---- The lanes, one under the other
    static constexpr float lane_gap = 1.0f;             // over and under each lane
    static constexpr int on_off_max_h = 25;             // an on/off lane, highest
    static constexpr int note_max_h = 40;               // a note lane, highest ...
    static constexpr int note_max_h_touch = 60;         // ... on touch layouts
    static constexpr int note_box_w = 60;               // a note slider's value box over it
    static constexpr int note_box_h = 30;
};

} // namespace kel_gui
