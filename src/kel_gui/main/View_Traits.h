#pragma once

namespace kel_gui
{

// What each of the window's view modes (MainGUI_Base::MainViewMode) shows and takes: one row per
// mode in View_Traits.cpp, read by the window's switch points instead of lists of modes. A new
// page adds its row there.
enum class View_Part : unsigned
{
    none = 0,
    synth_page = 1u << 0,    // the synth page, with its macro and mod sub-pages, fills the main area
    patch_bar = 1u << 1,     // the patch bar shows (it shows in the patch view as well)
    status_bar = 1u << 2,    // the status bar shows
    whole_area = 1u << 3,    // the page takes the sub-panel's area too: keyboard and drum pads
    fills_window = 1u << 4,  // the desktop window keeps no room for the sub-panel under the page
    synth_pages = 1u << 5,   // the device's synth pages may show over it
    seq_editor = 1u << 6,    // a motion or synth-sequence editor fills the editor area
};

constexpr View_Part operator| (View_Part a, View_Part b)
{
    return static_cast<View_Part> (static_cast<unsigned> (a) | static_cast<unsigned> (b));
}

// Whether the view mode has the part. A mode that is not a page (17, "previous") or is unknown
// shows the status bar and lets the synth pages show, and nothing else.
bool view_has (int mode, View_Part part);

} // namespace kel_gui
