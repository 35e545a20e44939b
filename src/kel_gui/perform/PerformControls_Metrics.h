#pragma once

// The control bank's layout numbers (PerformControls_Layout.cpp), in pixels unless said
// otherwise. Tests read the same numbers from here.

namespace kel_gui
{

struct PerformControls_Metrics
{
    // ---- Bars on the performance page
    static constexpr float bank_bar_max_w = 70.0f;   // the value-bank strip (bank list, Init, Store, Store To)
    static constexpr int bank_bar_gap = 5;           // right of the value-bank strip
    static constexpr float exclude_row_share = 0.1f; // the exclude buttons' row below the bars' 1
    static constexpr int bar_caption_h = 50;         // a bar's two caption lines, kept clear of its range slider

    // ---- Range sliders over the slots
    static constexpr int range_slider_x = 25;        // from the slot's left edge
    static constexpr int range_slider_w = 20;

    // ---- Desktop sub-panel
    static constexpr float learn_slot_share = 0.8f;  // the slots' row with MIDI learn ...
    static constexpr float slot_share = 0.9f;        // ... and without it
    static constexpr float map_row_share = 0.1f;     // the Map buttons' row
    static constexpr float map_button_gap = 1.0f;    // between two Map buttons

    // ---- Touch sub-panel: two rows of four slots per page
    static constexpr int touch_page_size = 8;        // slots on one page
    static constexpr int touch_rows = 2;
    static constexpr int touch_columns = 4;
    static constexpr float touch_row_margin = 80.0f; // left of each row
    static constexpr float touch_map_share = 0.2f;   // a slot's Map button ...
    static constexpr float touch_learn_share = 0.1f; // ... its Learn button ...
    static constexpr float touch_label_share = 0.7f; // ... and its learnt controller's label
    static constexpr int page_button_x = 2;          // the page button ("1 - 8") at the top left
    static constexpr int page_button_w = 70;
    static constexpr int page_button_h = 46;
};

} // namespace kel_gui
