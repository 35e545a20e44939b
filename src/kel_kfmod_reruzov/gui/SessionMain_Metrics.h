#pragma once

namespace kel_kf::Reruzov
{

// The session page's layout numbers, in one place: the page (SessionMain.cpp) and its sections
// (Sections_Session.cpp) read them, and so do the tests that check where things stand. Pixels
// are ints; FlexBox shares are floats, as the layouts hand them to juce::FlexItem; the phone
// strip's split is a double, as it is multiplied into the page width.
// Thread contract: constants only; read from any thread.
struct SessionMain_Metrics
{
    //------------------------------------------------------------------------------------------
    // Desktop and tablet: two columns of sections

    static constexpr float column_share = 0.5f;         // each of the two columns
    static constexpr float delay_share = 1.0f;          // delay in the left column
    static constexpr float reverb_share = 1.0f;         // reverb in the left column
    static constexpr float pan_share = 0.5f;            // pan in the left column
    static constexpr float master_share = 0.9f;         // master in the left column

    //------------------------------------------------------------------------------------------
    // Phone: the top strip of lists and the three pages

    static constexpr int strip_h = 20;                  // the lists' strip without a window to ask
    static constexpr int gap = 2;                       // between the lists and the page buttons
    static constexpr double phone_strip_split = 0.6;    // share of the width left of the page buttons
    static constexpr double phone_buttons_split = 0.4;  // share of the width the page buttons take
    static constexpr float phone_mode_list = 1.0f;      // the load-mode list in the strip
    static constexpr float phone_patch_list = 0.5f;     // each part's patch list in the strip
    static constexpr float phone_section = 0.5f;        // delay, reverb and each drum on their pages

    //------------------------------------------------------------------------------------------
    // Session name and the list grids

    static constexpr float name_font_tablet = 20.0f;    // the session name on tablets
    static constexpr int mode_cell_w = 100;             // a load-mode grid cell
    static constexpr int mode_cell_h = 25;
    static constexpr int mode_columns = 1;              // the load-mode grid
    static constexpr int mode_rows = 3;
    static constexpr int patch_cell_w = 150;            // a patch-name grid cell
    static constexpr int patch_cell_h = 30;
    static constexpr int patch_cell_h_phone = 25;
    static constexpr int program_cell_w = 60;           // a program-number grid cell
    static constexpr int program_cell_h = 30;
    static constexpr int patch_columns = 5;             // the patch and program grids
    static constexpr int patch_rows = 13;

    //------------------------------------------------------------------------------------------
    // Sections

    static constexpr int delay_caption_w = 45;          // delay captions left of its lists
    static constexpr float delay_list_min_w = 80.0f;    // a delay list's choice beside its caption
    static constexpr float delay_upper = 0.4f;          // delay: lists and knobs over the rest
    static constexpr float delay_lower = 0.6f;
    static constexpr float reverb_upper = 0.4f;         // reverb: the row of three over six
    static constexpr float reverb_lower = 0.6f;
    static constexpr float sidechain_phone_lists = 2.0f;// phone sidechain: the lists' column beside the knobs
    static constexpr float sidechain_phone_amount = 2.0f;// phone sidechain: the lower list under the upper
};

} // namespace kel_kf::Reruzov
