#pragma once

#include <memory>
#include <vector>

namespace juce
{
class Component;
}

namespace kel_gui
{

class Toolkit_Window;

// What each of the window's view modes (MainGUI_Base::MainViewMode) shows, takes and how it is
// opened: one row per mode in View_Traits.cpp, in mode order, read by the window's switch points
// instead of lists of modes. A page with a builder in its row is built by the window, which opens
// it from its item, shows it in its mode and places it, all from the row.
enum class View_Part : unsigned
{
    none = 0,
    synth_view = 1u << 0,        // the synth editor is the page (its synth, macro and mod views)
    patch_bar = 1u << 1,         // the patch bar shows (it shows in the patch view as well)
    status_bar = 1u << 2,        // the status bar shows
    whole_area = 1u << 3,        // the page takes the sub-panel's area too: keyboard and drum pads
    fills_window = 1u << 4,      // the desktop window keeps no room for the sub-panel under the page
    synth_stays = 1u << 5,       // the device window leaves its synth part pages up under the page
    motion_editor = 1u << 6,     // the motion editor fills the editor area
    synth_seq_editor = 1u << 7,  // the synth-sequence editor fills the editor area
    seq_editor = motion_editor | synth_seq_editor,  // either of them: a full-screen editor
    mapping_tools = 1u << 8,     // touch layouts offer "Section", "Map" and "All" on the bar
    shows_item = 1u << 9,        // the main bar marks the page's own item as the selected one
    extra_stays = 1u << 10,      // touch layouts leave the "Extra" combo where it is
    vpage = 1u << 11,            // a virtual macro or modulator editor of the edited synth
    keeps_device_view = 1u << 12, // the device window does not restore its own view on entering
    base_height = 1u << 13,      // the desktop main panel keeps its base height (no full synth)
    part_press_rebuilds = 1u << 14, // a device part or view press rebuilds the main bar
    to_front = 1u << 15,         // a built page comes to the front (under the pop-up layer) as it shows
    built_in_init = 1u << 16,    // the builder runs in the first init, once the device window exists:
                                 // it may ask the window's virtual factories (create_vmacros ...)
                                 // and its sections follow the device window's fonts and colours
    follows_settings = 1u << 17, // the built page is the window's settings page: the settings state
                                 // (show_setup, the sub-panel's "Settings") shows it, places it and
                                 // gives it its parent (the window, or the touch settings page that
                                 // wraps it), not its mode
    part_pages = 1u << 18,       // the row's builder makes the device window's part pages (the synth
                                 // view: a page per synth part and the pages that show in their
                                 // place), first thing in init, as the window reads their height
                                 // next; the part items and the device window's own view modes show
                                 // them (show_synth) and its layout places them, not the mode
};

constexpr View_Part operator| (View_Part a, View_Part b)
{
    return static_cast<View_Part> (static_cast<unsigned> (a) | static_cast<unsigned> (b));
}

// What the main bar carries in the mode.
enum class View_Bar
{
    full,         // the page items, the window's custom items and the sub-panel items
    page_items,   // the page items only
    no_custom,    // the page items and the sub-panel items
    page_owned,   // the page adds its own items and hears the presses; "Back" stays the window's
};

// What a press on the page's item does.
enum class View_Open
{
    none,            // the window opens it its own way (or nothing opens it from the bar)
    toggle,          // on: the page; off: the synth view
    guarded_toggle,  // a toggle that asks first whether the edited patch may be left
    with_return,     // remembers the page it leaves for going back
    with_back,       // remembers the page it leaves and offers "Back" in place of the other items
    option,          // an option of the row's item opens it: the option whose text is the row's label
};

// Makes a page that the window owns and binds it to what it shows (the window's application and
// hub); called once, while the window is built: from the constructor, before the window joins its
// application, or, for a row with View_Part::built_in_init, from init, where the device window's
// overrides answer. A page that needs more of the window than the toolkit's side reaches it
// through main_window(). No page (nullptr): the window's options or its application leave it out.
using Page_Builder = std::unique_ptr<juce::Component> (*) (Toolkit_Window& window);

// Makes the several pages one mode chooses among (a row with View_Part::part_pages), which the
// window owns; none: the device window lists pages it owns itself (or has one page).
using Built_Pages = std::vector<std::unique_ptr<juce::Component>>;
using Pages_Builder = Built_Pages (*) (Toolkit_Window& window);

struct View_Traits
{
    char const* name = "";           // for messages and tests
    View_Part parts = View_Part::none;
    View_Bar bar = View_Bar::full;
    int item = -1;                   // the window's item (MainGUI_Base::Item) that opens it
    View_Open open = View_Open::none;
    char const* label = nullptr;     // the text of the item a built page without a window item
                                     // brings (after the played pages' items), or of the
                                     // "Motion" item's option that opens an editor
    Page_Builder build = nullptr;    // makes the page (nullptr: the window or the device window
                                     // makes it its own way)
    View_Part shared_by = View_Part::none; // the built page also shows in the modes whose rows have
                                           // this part (a page two modes show together)
    int sub_mode = -1;               // the sub mode (MainGUI_Base::SubMode) whose sub-panel also
                                     // shows the built page (-1: none)
    Pages_Builder build_parts = nullptr; // makes the part pages of a row with View_Part::part_pages
};

// The number of view modes: modes run from 0 to one below it.
int num_view_modes();

// The mode's row. A mode that is not a page (17, "previous") or is unknown shows the status bar
// and lets the synth part pages stay, and nothing else.
View_Traits const& view_traits (int mode);

// Whether the view mode has (any of) the part.
bool view_has (int mode, View_Part part);

// Whether the page built from the mode's row shows in view_mode with sub_mode: in its own mode,
// in the modes that share it, and as its sub-panel content.
bool built_page_shows (int mode, int view_mode, int sub_mode);

// The mode whose row names the item (an item whose options open pages opens none by itself), or
// whose label is the text; -1 when there is none.
int view_mode_of_item (int item);
int view_mode_labelled (char const* label);

} // namespace kel_gui
