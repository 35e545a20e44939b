#pragma once

#include "kel_app/Window_Styles_Interface.h"
#include "kel_gui/controls/UIControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace kel_app { class AudioApp_Interface; }

namespace kel_gui
{

class MainGUI_Base;
class MyLabel;
class Rand_Panel_Interface;
class UIComponent_Base;
class UIComponent_Section;

// What the toolkit (panels, sections, controls) needs of the main window: where panels and
// sections register, the window-wide font sizes and colours, the layer pop-ups open on, and a
// few facts of its layout. The window implements it; the toolkit reaches the window only
// through it (and pages, which know the window, through main_window()).
//
// Threads: the message thread.
class Toolkit_Window : public kel_app::Window_Styles_Interface
{
public:
    virtual kel_app::AudioApp_Interface* get_app() = 0;
    // The window itself, for the pages that hold the toolkit's handle to it.
    virtual MainGUI_Base* main_window() = 0;
    virtual juce::Component& window_component() = 0;
    // Hears the mapping menus of the controls sections build.
    virtual UIControl::Listener* control_listener() = 0;

    // Panels and sections register while they live.
    virtual void add_panel (UIComponent_Base* panel) = 0;
    virtual void remove_panel (UIComponent_Base* panel) = 0;
    virtual void add_section (UIComponent_Section* section) = 0;
    virtual void remove_section (UIComponent_Section* section) = 0;
    virtual void add_section_title (MyLabel* title) = 0;
    virtual void remove_section_title (MyLabel* title) = 0;
    // The randomise panel, when there is one.
    virtual Rand_Panel_Interface* get_rand_panel() = 0;
    // A section's mark changed; with notify the patch bar shows the patch's state again.
    virtual void show_dirty_state (bool notify) = 0;
    virtual int get_num_synth_instances() const = 0;


    // The parent of pop-up grids and section preset lists, over the whole window.
    virtual juce::Component& get_content_component() = 0;
    // Width and height.
    virtual std::pair<int, int> get_window_size() const = 0;
    virtual int get_main_view_left_pos (bool with_extra) = 0;
    // The widths kept free at the window's left and right edges, added.
    virtual int side_insets() const = 0;
    virtual bool is_full_screen() const = 0;

protected:
    ~Toolkit_Window() = default;
};

} // namespace kel_gui
