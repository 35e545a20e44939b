#pragma once

namespace kel_gui
{

// The virtual macros' page layout numbers, in one place: the page (VMacros.cpp), each macro's
// section (VMacro.cpp) and its tabs (VMacroTab.cpp) read them. Pixels are ints; FlexBox shares
// and the tab buttons' width factors are floats.
// Thread contract: constants only; read from any thread.
struct VMacro_Metrics
{
    // ---- The page: two rows of equal sections
    static constexpr int page_rows = 2;
    static constexpr int page_gap = 5;                  // between neighbouring sections and between the rows

    // ---- A macro's section under its header
    static constexpr int margin = 5;                    // left, right and under its contents
    static constexpr float tab_share = 6.0f;            // the tab over the knob's 1 (and the name's 1)
    static constexpr float single_tab_share = 8.0f;     // the tab beside the knob in the single view, and on phones
    static constexpr float name_max_h = 15.0f;          // the name under the knob, highest
    static constexpr int phone_tab_gap = 2;             // phones: between the four tabs, two over two
    static constexpr float tab_button_factor = 0.5f;    // the header's tab buttons, in the header's widths ...
    static constexpr float tablet_button_factor = 0.7f; // ... in the tablet's single view
    static constexpr int picker_columns = 4;            // the single view's macro list
    static constexpr int picker_rows = 2;

    // ---- A tab: the destination beside start, end and depth
    static constexpr int dest_columns = 6;              // the destination list's grid
    static constexpr int dest_rows = 10;
    static constexpr float dest_share = 1.0f;           // the destination's column ...
    static constexpr float values_share = 2.0f;         // ... beside the three knobs'
    static constexpr float linear_dest_share = 0.5f;    // tablet single view: the destination beside each slider's 1
};

} // namespace kel_gui
