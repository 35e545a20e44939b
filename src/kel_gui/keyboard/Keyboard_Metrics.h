#pragma once

// The keyboard and drum pads' layout numbers: every size, gap, margin, grid shape and flex share
// the surface's layout uses (Keyboard_Layout.cpp, Keyboard_Handlers.cpp), in pixels unless said
// otherwise. Tests read the same numbers from here.

namespace kel_gui
{

struct Keyboard_Metrics
{
    // ---- Columns and edges
    static constexpr int control_column_w = 180;     // the controls' column beside the cells
    static constexpr int repeat_column_w = 250;      // the drum pads' column with note repeat
    static constexpr int desktop_right_edge = 25;    // kept free right of the cells on the desktop
    static constexpr int column_gap = 5;             // between the controls, the chord column and the cells
    static constexpr int left_hand_piano_gap = 10;   // right of the piano when left-handed
    static constexpr int left_hand_chord_room = 70;  // left-handed drum pads: kept free where the chord column would stand
    static constexpr int vel_caption_room = 5;       // drum pads: above the column, room for the "Vel" caption

    // ---- Cells and pads
    static constexpr int iso_hidden_rows = 3;        // velocity-sensitive cells: top rows hidden in the Iso layout
    static constexpr int other_hidden_rows = 4;      // ... and in the other cell layouts
    static constexpr double pad_slider_start = 0.7;  // a pad's velocity slider starts this far across the pad
    static constexpr double pad_slider_share = 0.3;  // ... and takes this share of the pad's width
    static constexpr int channel_selector_h = 30;    // the channel row above the cells
    static constexpr int channel_selector_gap = 5;   // below the channel row

    // ---- Octave selector grid (columns, rows) by its number of entries
    static constexpr int octave_grid_small = 2;      // four entries: 2 x 2
    static constexpr int octave_grid_columns = 3;    // more entries: three columns
    static constexpr int octave_grid_rows = 3;       // ... of three rows below ten entries
    static constexpr int octave_grid_tall_rows = 4;  // ... of four rows from ten entries

    // ---- Chord column (keyboard)
    static constexpr float chord_button_h = 30.0f;   // "Latch" above and "Conf" below the chord slots
    static constexpr int chord_button_gap = 5;       // between those buttons and the slots
    static constexpr int chord_column_max_w = 70;    // the column's width at most ...
    static constexpr int chord_column_share = 5;     // ... and at most this part (1/n) of the area

    // ---- Drum pads: the "Fixed" button and the note-repeat column
    static constexpr int fixed_vel_h = 40;             // "Fixed" below the "Vel" slider
    static constexpr float repeat_latch_h = 40.0f;     // "Latch"
    static constexpr float repeat_select_h = 50.0f;    // "Select"
    static constexpr int repeat_button_gap = 2;        // below "Latch" and "Select"
    static constexpr int repeat_grid_gap = 5;          // below the rate grid and the "Vel" slider
    static constexpr float repeat_vel_max_w = 50.0f;   // the "Vel" slider beside the buttons
    static constexpr float repeat_row_h = 40.0f;       // "Tempo" and the Link / Quant row
    static constexpr int repeat_link_gap = 5;          // between Link and Quant

    // ---- Upright slider row ("Vel", "Mod", "Bend", "AT")
    static constexpr float slider_over_button = 10.0f; // a slider's share over the button below it ("Fixed", "Auto")
    static constexpr int bend_auto_gap = 5;            // between "Bend" and "Auto"

    // ---- Controls column beside the piano
    static constexpr float top_row_h = 30.0f;          // the view-mode list (and "Vel Sens" beside it with cells)
    static constexpr int view_mode_gap = 10;           // below the view-mode list
    static constexpr float key_width_share = 2.0f;     // the key-width slider's share beside the list's 1
    static constexpr float top_max_h = 100.0f;         // the top part at most (desktop)
    static constexpr float sliders_share = 4.0f;       // the slider row's share of the column
    static constexpr float piano_button_share = 0.5f;  // "Hold" and "Send Off" each

    // ---- Controls column beside the cells
    static constexpr float touch_top_max_h = 30.0f;    // the top part at most on touch layouts
    static constexpr int view_mode_right_gap = 2;      // between the view-mode list and "Vel Sens"
    static constexpr float list_share = 1.5f;          // root and scale lists beside their toggle's 1
    static constexpr int list_toggle_gap = 5;          // between a list and its toggle
    static constexpr float hold_share = 1.5f;          // "Hold" and "Send Off" each
    static constexpr int send_off_gap = 3;             // below "Send Off"
    static constexpr float octave_share = 3.0f;        // the octave grid
    static constexpr int octave_gap = 3;               // above and below the octave grid
    static constexpr int root_row_gap = 5;             // below the root row
    static constexpr int scale_editor_gap = 5;         // above the custom scale editor
    static constexpr float arp_share = 7.0f;           // the arpeggiator's column in place of the sliders
    static constexpr float editing_sliders_share = 1.0f; // the slider row while the scale editor edits
    static constexpr float lower_share = 4.0f;         // the lower part (Hold ... scale editor)
    static constexpr int lower_gap = 5;                // above the lower part

    // ---- Arpeggiator column
    static constexpr float arp_type_share = 1.4f;      // "Type" beside "Rate"'s 1
    static constexpr float arp_item_gap = 5.0f;        // between the items of a row
    static constexpr int arp_row_gap = 2;              // below each row
    static constexpr int arp_top_gap = 5;              // above the type and rate row
    static constexpr float arp_type_rate_h = 30.0f;    // type and rate
    static constexpr float arp_toggle_h = 20.0f;       // "Include Boundary" and "Skip Rhythm Notes"
    static constexpr float arp_links_h = 25.0f;        // Link and Quant
    static constexpr float arp_shift_h = 40.0f;        // the step shift and the octave shift rows
    static constexpr int steps_per_row = 8;            // rhythm steps in each of the two rows
    static constexpr float step_gap = 2.0f;            // between two steps and between the two rows
    static constexpr float steps_share = 0.3f;         // the steps' share of the column ...
    static constexpr float steps_max_h = 50.0f;        // ... and their height at most

    // ---- Value boxes and list grids (Keyboard_Handlers.cpp)
    static constexpr int named_value_w = 80;           // "Tempo 120" beside a lying slider
    static constexpr int value_box_h = 20;             // every slider's value box
    static constexpr int slider_value_w = 50;          // the performance sliders' value box
    static constexpr int note_value_w = 40;            // the note sliders' value box above their buttons
    static constexpr int arp_type_columns = 2, arp_type_rows = 8;          // "Type" list
    static constexpr int arp_reset_columns = 3, arp_reset_rows = 3;        // "Reset" list
    static constexpr int chord_config_columns = 6, chord_config_rows = 4;  // the chord configuration grid
    static constexpr int chord_inv_columns = 2, chord_inv_rows = 2;        // the inversion grid
    static constexpr int rate_columns = 2, rate_rows = 7;                  // "Rate" list and the drum pads' repeat grid
};

} // namespace kel_gui
