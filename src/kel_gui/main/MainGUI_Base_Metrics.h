#pragma once

namespace kel_gui
{

// The window's layout numbers, in one place: the frame (MainGUI_Base_Layout.cpp) and its
// selector bars (MainGUI_Base_Selector.cpp) read them, and so do the tests that check where
// things stand. Pixels are ints; FlexBox sizes and shares are floats, as the layouts hand them to
// juce::FlexItem. The heights of the bars themselves (status bar, sub-panels) stay members of
// MainGUI_Base, which devices set.
// Thread contract: constants only; read from any thread.
struct MainGUI_Base_Metrics
{
    //------------------------------------------------------------------------------------------
    // Frame

    static constexpr int status_gap = 2;                // under the status bar (over it on phones)
    static constexpr int status_rows_tablet_as_phone = 2; // status bar heights a tablet laid out as a phone takes
    static constexpr int sub_panel_gap = 5;             // between the main panel and the sub-panel
    static constexpr int sub_panel_inset = 10;          // the sub-panel's items: less than its height
    static constexpr int button_bar_gap = 10;           // over the button bar in full screen, without a sub-panel
    static constexpr int organiser_extra_h = 170;       // the main panel's extra height for the organiser
    static constexpr float tablet_logo_scale = 1.6f;    // the logo on tablets (and its left-handed x)
    static constexpr float label_font = 20.0f;          // global label text
    static constexpr float label_font_tablet = 15.0f;

    static constexpr int audition_x = 160;              // the audition panel
    static constexpr int audition_y = 50;
    static constexpr int audition_w = 960;
    static constexpr int audition_h = 380;
    static constexpr int help_toggle_inset = 205;       // the help toggle's left, from the main view's right
    static constexpr int help_toggle_w = 200;
    static constexpr int help_toggle_h = 25;
    static constexpr int expand_button_y = 68;          // the expand button on the main selector bar
    static constexpr int expand_button_h = 30;
    static constexpr int patches_button_y = 100;        // the "Patches" button on the main selector bar
    static constexpr int patches_button_y_phone = 50;
    static constexpr int patches_button_h = 30;
    static constexpr int patches_button_h_phone = 25;
    static constexpr int stack_panel_w = 600;           // randomise and morph panels outside the sub-panel
    static constexpr int stack_panel_h = 60;
    static constexpr float stack_heading = 1.0f;        // randomise/morph stack: each heading
    static constexpr float stack_panel = 2.0f;          // randomise/morph stack: each panel
    static constexpr float motion_share = 0.75f;        // motion over the sequencer in the combined view
    static constexpr int motion_gap = 10;               // under motion in the combined view

    //------------------------------------------------------------------------------------------
    // Sub-panel items (desktop limits; touch layouts let them grow)

    static constexpr float panel_max_w = 600.0f;        // XY, control bank, randomise, morph
    static constexpr float xy_max_w_rhm = 780.0f;       // XY beside the bank, with the right-hand macros
    static constexpr float patch_bar_max_w = 400.0f;    // the patch bar joining the items
    static constexpr int item_gap = 10;                 // right of XY; either side of settings
    static constexpr int bank_gap = 5;                  // right of the bank; either side of the patch bar

    //------------------------------------------------------------------------------------------
    // Selector bars

    static constexpr int bar_w = 65;                    // the selector bar on desktops
    static constexpr int bar_w_touch = 100;             // on touch layouts and tablets laid out as phones
    static constexpr float item_max_h = 30.0f;          // a selector item, unless it asks for more
    static constexpr int group_gap = 10;                // over a group of items, and after the page items
    static constexpr int row_gap = 2;                   // between items of a group
    static constexpr int section_gap_phone = 5;         // over "Section" on phones
    static constexpr float column_top = 10.0f;          // over the page items' column (and under it on pages)
    static constexpr float sub_column_top = 10.0f;      // over the sub-panel bar's column
    static constexpr float more_column_top = 5.0f;      // over the "More" column on phones
    static constexpr float page_column = 0.25f;         // the page items' column on the performance pages
    static constexpr float more_column = 0.5f;          // each column with "More" shown
    static constexpr int bar_top = 100;                 // the selector bar's top on desktops
    static constexpr int sub_bar_gap = 5;               // the sub-panel bar: over, and under, its items
    static constexpr int bar_top_tablet = 170;          // the bar's top on tablets
    static constexpr int bar_top_tablet_kf = 130;       // ... with the controller layout
    static constexpr int bar_top_touch = 70;            // the bar's top on phones
    static constexpr int bar_top_perform_kf = 45;       // ... on the performance page with the controller layout
    static constexpr int logo_w = 65;                   // the logo on desktops
    static constexpr int logo_w_touch = 60;
    static constexpr int logo_h = 55;
    static constexpr int logo_h_phone = 45;
    static constexpr int logo_gap = 2;                  // right of a left-handed logo

    // Colour pickers the selector items open.
    static constexpr int picker_w = 500;                // a synth page colour
    static constexpr int picker_h = 350;
    static constexpr int picker_w_large = 600;          // a synth button's colour (several parts)
    static constexpr int picker_h_large = 400;
    static constexpr int picker_w_phone = 400;
    static constexpr int picker_h_phone = 250;
};

} // namespace kel_gui
