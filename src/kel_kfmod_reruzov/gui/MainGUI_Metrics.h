#pragma once

namespace kel_kf::Reruzov
{

// The Reruzov window's own layout numbers, in one place: its layout (MainGUI_Layout.cpp) reads
// them; the frame's shared numbers are kel_gui::MainGUI_Base_Metrics. Pixels are ints; shares of
// the start-up height are doubles, as they are multiplied into it.
// Thread contract: constants only; read from any thread.
struct MainGUI_Metrics
{
    //------------------------------------------------------------------------------------------
    // The control bank outside the performance page (desktops and phones)

    static constexpr int bank_max_w_perform = 1200;     // widest on the performance page ...
    static constexpr int bank_max_w = 600;              // ... and elsewhere
    static constexpr int bank_max_h = 170;              // highest elsewhere
    static constexpr int sub_bank_slider_max_h = 370;   // in the Perf sub-panel: the "Slider" layout ...
    static constexpr int sub_bank_max_h = 240;          // ... and the others

    //------------------------------------------------------------------------------------------
    // The main panel's height on the editor pages

    static constexpr int editor_h = 550;                // synth and session pages
    static constexpr int editor_h_macro_bar = 625;      // ... with the macro bar over the sections
    static constexpr int editor_h_full_synth = 760;     // the full synth page

    //------------------------------------------------------------------------------------------
    // The sequencer's place

    static constexpr double tablet_common_share = 0.2;  // tablets: the common bar, of the start-up height ...
    static constexpr double tablet_seq_share = 0.8;     // ... and the sequencer under it
    static constexpr int seq_sub_gap = 5;               // desktop, under the sub-panel: over the sequencer
    static constexpr int seq_sub_h = 390;               // ... and its height
    static constexpr int common_x = 670;                // desktop: the common bar's left ...
    static constexpr int common_top_gap = 10;           // ... its distance under the main panel ...
    static constexpr int common_room = 5;               // ... and the sub-panel's height less this
};

} // namespace kel_kf::Reruzov
