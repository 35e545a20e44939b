#pragma once

#include "kel_app/Flags.h"
#include "kel_app/Preset_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_app/Storage_Interface.h"
#include "kel_app/Window_Styles_Interface.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace kel_app
{

class AudioApp_Interface;
class PatternSeqUI_Interface;

// The main editor window as the model sees it.
class MainGUI_Interface : public Storage_Interface,
                          public Preset_Interface::Listener,
                          public Window_Styles_Interface
{
public:
    // Commands the window handles on the message thread (its handleCommandMessage); the model
    // posts them to the window's component.
    static constexpr int command_startup = -100;
    static constexpr int command_fetch_complete = -101;
    static constexpr int command_zoom = -102;
    static constexpr int command_dynamic_content = -103;
    static constexpr int command_monitor_refresh = -104;
    static constexpr int command_preset_names = -105;
    static constexpr int command_plugin_restored = -106;
    static constexpr int command_browser = -107;
    static constexpr int command_mapping_changed = -108;

    // What update_dirty_state refreshes; combine with |. The registry's dirty flag and the
    // patch bar's mark are always recomputed. sections: every parameter section's own mark too;
    // notify: the registry tells its listeners and the patch bar shows the new mark.
    enum class Dirty_Refresh : unsigned
    {
        none = 0,
        sections = 1,
        notify = 2
    };

    // How set_zoom takes a zoom factor; combine with |. none applies it as the display scale.
    // resize: the window's size follows; store_only: the factor is kept and applied later;
    // skip_when_full: nothing happens while the window is full screen.
    enum class Zoom : unsigned
    {
        none = 0,
        resize = 1,
        store_only = 2,
        skip_when_full = 4
    };

    ~MainGUI_Interface() override = default;

    virtual void post_create() = 0;
    virtual void set_midi_connected (bool connected) = 0;
    virtual void set_loading_pattern (bool loading) = 0;
    virtual void set_performance (bool performance) = 0;
    virtual void set_view (bool) = 0;
    virtual void set_synth_enabled (int synth, bool enabled) = 0;
    virtual void show_seq (bool show) = 0;
    virtual void set_pattern (int pattern, bool) = 0;
    virtual void set_pattern_bank (int bank, bool) = 0;
    virtual void save (Preset_Interface& preset) = 0;
    virtual void load (Preset_Interface const& preset) = 0;
    virtual AudioApp_Interface* get_app() = 0;
    virtual void refresh_capabilities() = 0;
    virtual PatternSeqUI_Interface* get_common_seq_ui() = 0;
    virtual PatternSeqUI_Interface* get_seq_ui() = 0;
    virtual juce::Colour get_colour (int index) const = 0;
    virtual int get_size_x() const = 0;
    virtual int get_size_y() const = 0;
    virtual void show_setup (bool show) = 0;
    virtual void update_envelope() = 0;
    virtual void restore_props (juce::PropertiesFile const& properties) = 0;
    virtual void store_props (juce::PropertiesFile& properties) = 0;
    virtual void update_dirty_state (Dirty_Refresh what) = 0;
    virtual int get_main_view_left_pos (bool) = 0;
    virtual juce::Component* get_mixer_component() = 0;
    virtual juce::Component* get_keyboard_component() = 0;
    virtual juce::Component* get_drumpad_component() = 0;
    virtual juce::Component* get_pseq_component() = 0;
    virtual juce::Component* get_user_component() = 0;
    virtual void resized() = 0;
    virtual void phone_mode_changed() = 0;
    virtual void custom_button_pressed (juce::String const& name, int, bool) = 0;
    virtual bool is_full_screen() const = 0;
    virtual bool is_full() const = 0;
    virtual bool show_presets_on_status_bar() const = 0;
    virtual bool is_patch_view() const = 0;
    virtual juce::String get_section_name (int section, bool) const = 0;
    virtual void add_value_listeners() = 0;
    virtual void remove_value_listeners() = 0;
    virtual void do_post_fetch() = 0;
    // A part is compared with the slot the patch bar names, whatever put its values there (a
    // fetch from the device, a recalled favourite): its stored values become that slot's.
    virtual void compare_part_with_slot (int) {}
    // The slot of the bank that the patch bar names, the one Store writes and the part is
    // compared with; -1 while the bar shows another bank's patches (the sessions'). Without a bar
    // the bank's current slot. Message thread.
    virtual int slot_named_by_bar (Presets_Interface const& bank) const { return bank.get_current(); }
    // Whether what the window keeps with a patch (the XY pads' patch set: the axes' parameters
    // and windows, what Store writes) differs from what the slot the bar names keeps; false while
    // the bar names no slot of the bank in use. Part of "changed". Message thread.
    virtual bool kept_with_patch_differs_from_slot() { return false; }
    // Whether a patch fetched from the device waits before it is loaded: until the window's
    // start has reopened the slot the last run left, so that the device's patch always comes
    // over that slot and is compared with it, whether the device answered first or the window
    // started first. The window then has the sysex layer load what waited (load_held_fetches).
    virtual bool holds_fetched_patches() const { return false; }
    virtual void set_zoom (float zoom, Zoom how) = 0;
    virtual int get_main_panel_w() const = 0;
    virtual int get_main_panel_h() const = 0;
    virtual int get_top_line_h() const = 0;
    virtual int get_sub_panel_h() const = 0;
    virtual void enable_browser() = 0;
    virtual void show_organise (bool show) = 0;
    virtual float get_zoom() const = 0;
    virtual void update_window_size() = 0;
    // Width and height.
    virtual std::pair<int, int> get_window_size() const = 0;
    // The editor the window stands in is going (a host closed it): every modal part of the
    // window (a combo's grid, the audition, a colour picker, a section's list) closes as if
    // cancelled, so that none blocks input meanwhile or shows again with the next editor.
    // Message thread.
    virtual void close_modal_parts() = 0;
};

KEL_APP_FLAGS (MainGUI_Interface::Dirty_Refresh)
KEL_APP_FLAGS (MainGUI_Interface::Zoom)

} // namespace kel_app
