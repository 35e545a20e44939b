#pragma once

#include "kel_gui/status/StatusBar.h"

namespace kel_kf::Reruzov
{

class MainGUI;

// The Reruzov window's status bar. It owns only the generic controls ("Version", "Zoom",
// "Help"); at every layout it takes in the window's patch bar in its compact form and the
// patch information of the edited part: synth page 1's name, genre and category (whatever synth
// is edited), or in the session view the session page's three patch-load lists. On the desktop
// its areas follow the columns of the page below: the patch bar ends a small gap before synth
// page 1's "Amp Env", the information stands over that section and "Zoom", "Version" and "Help"
// over "Chorus" (the first drum and sidechain sections in the session view). Phones hold only
// the patch bar.
//
// Threads: the message thread only.
class StatusBar : public kel_gui::StatusBar
{
public:
    // Gaps and widths of the groups: StatusBar_Metrics.

    StatusBar (kel_app::AudioApp_Interface* app, MainGUI& window);
    ~StatusBar() override;

    void resized() override;
    // The patch-information group laid out in area (nothing on phones).
    void format_patch_info (juce::Rectangle<int> const& area) override;

    // The areas the last layout gave: the patch bar's width, the information and the right-hand
    // controls (x and width; y 0 and the bar's height).
    struct Areas
    {
        int patch_bar_w = 0;
        juce::Rectangle<int> info, right;
    };
    Areas const& get_areas() const { return areas; }

private:
    // Places the patch bar when the window lets the status bar hold it; true when it does.
    bool host_patch_bar();
    // The information controls (not laid out) in a row; adds them as children.
    void fill_info_row (juce::FlexBox& row);
    Areas compute_areas (bool session_view, bool tablet_perform) const;
    bool tablet_perform() const;

    MainGUI& reruzov_window;
    Areas areas;
};

} // namespace kel_kf::Reruzov
