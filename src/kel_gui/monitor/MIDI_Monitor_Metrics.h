#pragma once

namespace kel_gui
{

// The MIDI monitor's layout numbers, in one place: the monitor (MIDI_Monitor.cpp) reads them, and
// so do the tests that check where its rows stand. The button strip on top, the rows under it;
// a row is its number, direction, hex (and a sysex message's characters), description and
// comment. Pixels are ints; font heights are floats, as juce::Font takes them.
// Thread contract: constants only; read from any thread.
struct MIDI_Monitor_Metrics
{
    // ---- The monitor
    static constexpr int button_strip_h = 30;           // Clear, Save Output and Save Sysex
    static constexpr int button_gap = 5;                // right of Clear and Save Output
    static constexpr int rows_top = 35;                 // the rows' top
    static constexpr int scroll_bar_w = 20;             // the rows' scroll bar
    static constexpr int line_height = 15;              // a row's line (a long message takes several)

    // ---- A row
    static constexpr int scroll_bar_room = 30;          // kept free at each row's right edge
    static constexpr int index_w = 25;                  // the number
    static constexpr int dir_w = 25;                    // the direction
    static constexpr int hex_w = 300;                   // the hex column of a short message
    static constexpr int desc_w = 75;                   // the description of a short message
    static constexpr int text_w = 300;                  // the character column of a sysex message
    static constexpr int comment_w = 200;               // the comment
    static constexpr int line_border = 2;               // left and right of a hex or character line

    // ---- Text
    static constexpr float small_font_h = 10.0f;        // number, direction, label and text
    static constexpr float line_font_h = 14.0f;         // hex and character lines, when they fit
    static constexpr float line_min_font_h = 9.0f;      // the smallest a long line is written
    static constexpr float line_min_scale = 0.6f;       // below that, long lines are narrowed this far before they are cut
};

} // namespace kel_gui
