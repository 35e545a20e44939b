#pragma once

namespace kel_gui
{

// A section's layout numbers, in one place: its header (UIComponent_Section_Header.cpp), its
// sizes (UIComponent_Section.cpp), its controls' grid (Section_Layout.cpp,
// UIComponent_Section_Build.cpp), its button strip (UIComponent_Section_Menu.cpp) and its
// presets list (UIComponent_Section_Presets.cpp) read them. Pixels are ints; FlexBox sizes,
// margins and width factors are floats, as the layouts hand them to juce::FlexItem.
// Thread contract: constants only; read from any thread.
struct Section_Metrics
{
    //------------------------------------------------------------------------------------------
    // Sizes on tablets; other layouts take them from the caption's font

    static constexpr int tablet_label_font_size = 25;   // the title
    static constexpr int tablet_button_font_size = 20;  // a header button's text
    static constexpr int tablet_button_width = 46;      // a header button ...
    static constexpr int tablet_compact_button_width = 18; // ... beside a title on the left side
    static constexpr double button_font_share = 0.8;    // a header button's text, of the title's font
    static constexpr double button_width_fonts = 2.5;   // a header button's width, in its text's fonts

    //------------------------------------------------------------------------------------------
    // The header

    static constexpr int body_inset = 3;                // the body inside the section's edge
    static constexpr int min_body = 7;                  // a body narrower or lower than this is empty
    static constexpr int second_row_offset = 25;        // the double header's second row under the first
    static constexpr int header_row_inset = 4;          // the header's button rows, in from either side
    static constexpr int title_inset = 2;               // the title, in from either side
    static constexpr int title_gap = 4;                 // between a title kept clear of a header group and the group
    static constexpr int left_title_gap = 10;           // a left-justified title after the custom buttons
    static constexpr float button_gap = 2.0f;           // right of a header button
    static constexpr float button_pad = 1.0f;           // over and under a header button
    static constexpr float combo_width = 1.5f;          // the header's list, in button widths
    static constexpr float ab_width = 0.85f;            // "A/B", in button widths
    static constexpr float narrow_opt_width = 0.7f;     // "Opt" in a narrow header, in button widths ...
    static constexpr float desktop_opt_width = 1.2f;    // ... and widened by this on desktops
    static constexpr int side_button_max = 18;          // ">" under a title on the left side, highest

    //------------------------------------------------------------------------------------------
    // The controls' grid

    static constexpr int combo_default_extra = 25;      // a captioned list without its own font: over its caption
    static constexpr int wrapper_combo_height = 19;     // a wrapped list without its own font
    static constexpr int combo_font_extra = 4;          // a list with its own font: over the font
    static constexpr float button_side = 3.0f;          // left and right of a button in the grid
    static constexpr int button_font_extra = 5;         // a button with its own font: over the font, lowest
    static constexpr float row_gap = 2.0f;              // under each row but the last of a row layout
    static constexpr int default_grid_font_size = 15;   // a list's grid text without its own font

    //------------------------------------------------------------------------------------------
    // The button strip and the presets list

    static constexpr int strip_margin = 5;              // round each strip button ...
    static constexpr int strip_margin_narrow = 2;       // ... on phones and the narrow touch layout
    static constexpr float strip_button_width = 1.5f;   // a strip button, narrowest, in header button widths
    static constexpr float strip_button_fonts = 2.0f;   // a strip button's height, in its text's fonts
    static constexpr int presets_rows = 10;             // the presets list's grid
    static constexpr int presets_w = 100;               // the presets list's box ...
    static constexpr int presets_h = 200;
    static constexpr int presets_w_touch = 200;         // ... on touch layouts
    static constexpr int presets_h_touch = 400;
};

} // namespace kel_gui
