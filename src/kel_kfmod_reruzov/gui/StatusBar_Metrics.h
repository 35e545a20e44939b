#pragma once

namespace kel_kf::Reruzov
{

// The Reruzov status bar's layout numbers, in one place: the bar (StatusBar.cpp) reads them, and
// so do the tests that check where its groups stand. Pixels are ints; FlexBox sizes and shares
// are floats, as the layout hands them to juce::FlexItem.
// Thread contract: constants only; read from any thread.
struct StatusBar_Metrics
{
    static constexpr int patch_bar_gap = 2;             // between the patch bar's end and the information (desktop)
    static constexpr int gap = 2;                       // between the patch bar and the information (touch), and the lists
    static constexpr float touch_bar_share = 0.6f;      // the patch bar's share of the width on tablets

    // The right-hand group: zoom slider, version label and help button.
    static constexpr int zoom_w = 100;                  // the zoom slider
    static constexpr int version_w = 80;                // the version label
    static constexpr int help_min_w = 44;               // the help button, narrowest
    static constexpr int help_max_w = 55;               // the help button, widest
    static constexpr int desktop_right_w = zoom_w + version_w + help_max_w; // the whole group on desktops
    static constexpr int expanded_right_w = zoom_w + help_max_w; // ... without the version, beside the expanded patch bar
    static constexpr float right_spacer = 4.0f;         // the empty room left of the group
    static constexpr float patch_bar_grow = 4.0f;       // the patch bar in its row

    // The information row over the page's columns.
    static constexpr float name_share = 0.2f;           // patch name
    static constexpr float genre_share = 0.2f;          // genre list
    static constexpr float category_share = 0.2f;       // category list
    static constexpr float mode_list_share = 0.3f;      // the session's load-mode list
    static constexpr float patch_list_share = 0.2f;     // each of the session's two patch lists
};

} // namespace kel_kf::Reruzov
