#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kel_app { class AudioApp_Interface; }

namespace kel_gui
{

class UIComponent_Section;

// What the main window and the sections ask of a synth page: the application, the synth part
// the page shows, its dirty state, its overlays (macros and mod slots) and its layout. A page
// that has no overlays or colour keeps the defaults.
//
// Threads: the message thread only.
class SynthMain_Interface
{
public:
    virtual ~SynthMain_Interface() = default;

    virtual kel_app::AudioApp_Interface* get_app() = 0;
    // The synth part shown (1-based on the device pages); -1 when single_check is set and the
    // window has only one synth instance.
    virtual int get_instance (bool single_check) = 0;
    virtual void custom_button_pressed (juce::String const& prefix, int index, bool state) = 0;

    virtual int get_num_instances() { return 1; }
    virtual void custom_button_pressed (int, bool) {}
    virtual juce::Colour get_colour() const { return juce::Colours::white; }
    virtual void setup_flex (bool) {}
    virtual void resized() {}
    virtual void set_child_visibility() {}
    virtual bool is_visible() const { return false; }
    virtual bool is_full_screen() const { return false; }
    virtual void post_command_message (int) {}
    virtual void handleCommandMessage (int) {}

    // Dirty state: the page's own flag follows its sections.
    virtual bool is_dirty (bool) const { return false; }
    virtual void clear_dirty (bool) {}
    virtual void refresh_dirty (bool) {}
    virtual void update_dirty_against_preset (bool) {}
    // Every section the dirty refresh visits: the page's own, then its macro panel's and its
    // mod panel's.
    virtual std::vector<UIComponent_Section*> all_sections() const { return {}; }

    // Overlays: the macro panel and the mod-slot panel, full or one macro or slot alone.
    virtual void show_macros (bool) {}
    virtual void show_mods (bool) {}
    virtual void show_single_macro (bool, int, int) {}
    virtual void show_single_mod (bool, int, int) {}

    virtual void set_enabled (bool) {}
    // The page became the shown synth instance.
    virtual void selected() {}
    virtual void update_dynamic_content() {}
    virtual void update_envelope() {}
    virtual int get_mobile_layout() { return -1; }
    virtual void set_mobile_layout (int) {}
    virtual void mod_depth_changed (int, int) {}
};

} // namespace kel_gui
