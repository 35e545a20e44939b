#pragma once

#include "kel_app/Skin.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <array>
#include <atomic>
#include <map>

namespace kel_app
{

// The process's store of configuration: capability switches fixed at construction,
// user settings (kept in the attached settings file, or in memory until one is attached),
// the colour map, the application's names and the option-button values.
//
// Threads: used on the message thread; the patch-slot auto-save reads switches and settings
// from a worker. Switches and the colour map are written only while the application is
// built and are not locked. Settings go through juce::PropertySet, which locks itself.
class AppState
{
public:
    AppState (juce::String app_name, juce::String display_name, juce::String short_display_name,
              juce::StringArray const& extra_auto_keys = {});
    virtual ~AppState();

    // Attaches the settings file. A missing file is created, so settings persist from the
    // first start; a file that cannot be read is left untouched and the state stays in memory.
    // Attaching deletes the temporary files that killed saves of the file left beside it.
    virtual bool load_settings (juce::PropertiesFile* file);
    virtual void save_settings (bool save_now);

    bool get_switch (juce::String const& name) const;
    bool has_switch (juce::String const& name) const { return m_switches.contains (name); }
    void set_switch (juce::String const& name, bool value);

    juce::var get_setting (juce::String const& key, bool = false) const;
    juce::String get_setting (juce::String const& key, juce::String const& default_value, bool = false) const;
    // Without this a literal default would pick the bool overload above.
    juce::String get_setting (juce::String const& key, char const* default_value, bool = false) const
    {
        return get_setting (key, juce::String (default_value));
    }
    juce::var get_setting_with_default (juce::String const& key, juce::var const& default_value, bool = false) const;
    bool has_setting (juce::String const& key) const;
    void set_setting (juce::String const& key, juce::var const& value, bool save_now = false);
    // Many settings at once, in time that grows with their number (set_setting looks its key up
    // among all the others). A key the store holds keeps its place; the others follow in the
    // order of their names. A change marks the settings file for the next save_settings.
    void merge_settings (std::map<juce::String, juce::String> const& values);
    void remove_setting (juce::String const& key, bool = false);
    void set_default_setting (juce::String const& key, juce::var const& value);
    // Every setting key in the store in use.
    juce::StringArray get_setting_keys() const;
    bool is_memory_mode() const { return m_settings_file == nullptr; }
    juce::PropertiesFile* get_settings_file() const { return m_settings_file; }

    void set_settings (juce::StringArray const& keys);
    juce::StringArray const& get_auto_keys() const { return m_auto_keys; }

    void add_option_button (juce::String const& name, int value) { m_option_button_vals[name] = value; }
    void set_option_button_val (juce::String const& name, int value);
    int get_option_button_val (juce::String const& name, int default_value = 0) const;

    void init_colour_map (juce::Array<juce::Colour> const& defaults, bool = false);
    juce::Colour get_colour (int index) const { return m_colour_map[index]; }
    // Replaces the entry, or appends the colour when index is past the end; a negative index is
    // ignored.
    void set_colour (int index, juce::Colour colour);
    int get_num_colours() const { return m_colour_map.size(); }

    static juce::String get_apptype_suffix();

    // Renames the application: the device controller does so for the device variant it runs.
    void set_names (juce::String app_name, juce::String display_name, juce::String short_display_name)
    {
        m_app_name = std::move (app_name);
        m_display_name = std::move (display_name);
        m_short_display_name = std::move (short_display_name);
    }

    juce::String const& get_app_name() const { return m_app_name; }
    juce::String const& get_display_name() const { return m_display_name; }
    juce::String get_short_app_display_name (bool short_form) const;
    juce::String const& get_about_years() const { return m_about_years; }

    // While set, the file operations read a chosen single patch, bank, whole-state or element
    // file as XML only when its name ends in ".xml". The device layer sets it when its
    // initialisation ends, on the thread that builds, which for a plug-in may run beside the
    // message thread. Any thread.
    std::atomic<bool> xml_ext_check { false };

    // Layout numbers read by the section panels.
    int m_layout_x = 0;
    int m_layout_y = 35;
    int m_section_layout = 20;
    int m_device_id = 0;
    juce::String m_version_suffix;

    juce::Colour m_extra_colour { 0x00000000 };
    juce::Colour m_option_colour { juce::Colours::white };
    juce::Colour m_mapping_colour { 0x00000000 };

    // The randomise and the morph panel's exclusion modes: while one is on, a click on a
    // section header's title toggles that section in the registry's randomise or morph mask.
    // Set by the panels. Message thread.
    bool m_exclude_rand = false;
    bool m_exclude_morph = false;

    // Process-wide: the instance the processor created, and the wrapper it runs in.
    static AppState* m_p_instance;
    static bool m_standalone, m_vst, m_vst3, m_au;
    // Whether this process runs as a plug-in of a host.
    static bool is_plugin() { return m_vst || m_vst3 || m_au; }
    static bool m_tablet, m_phone, m_tablet_as_phone;
    // The form factor, chosen once at start: a touch layout (a tablet or a phone), and a
    // tablet's screen (also when it is laid out as a phone).
    static bool is_touch() { return m_tablet || m_phone; }
    static bool is_desktop() { return ! is_touch(); }
    static bool is_tablet_screen() { return m_tablet || m_tablet_as_phone; }
    // Non-zero in beta builds: start-up writes its port scan to the MIDI monitor as if
    // "log_port_scan" were set.
    static int m_beta_version;
    // Where the windows start, chosen by the build of the process's instances; a plug-in built
    // beside its message thread leaves it to the message thread. Message thread (or a thread
    // holding it).
    static juce::Rectangle<int> m_startup_bounds;
    // Product option flags. Entry 9 (`keyboard_arp_option`) offers the keyboard's arpeggiator
    // and places the drum pads' note-repeat controls; this application sets none.
    static constexpr int num_product_options = 11;
    static constexpr int keyboard_arp_option = 9;
    static std::array<bool, num_product_options> m_product_options;
    static Skin m_current_skin;
    static bool m_has_init;
    static AppState* m_p_instances[16];
    // How many application states there are (each plug-in instance has its own, and the process
    // one more): the last one to go resets the skin. Any thread that builds or deletes one.
    static std::atomic<int> m_live_states;

private:
    juce::PropertySet& store();
    juce::PropertySet const& store() const;

    std::map<juce::String, int> m_option_button_vals;
    juce::StringArray m_auto_keys;
    juce::PropertiesFile* m_settings_file = nullptr;  // not owned; null: memory mode
    juce::NamedValueSet m_switches;
    juce::PropertySet m_mem_settings;                  // locks itself
    juce::Array<juce::Colour> m_colour_map;
    juce::String m_app_name, m_display_name, m_short_display_name;
    juce::String m_about_years { "2017-23" };

    JUCE_DECLARE_NON_COPYABLE (AppState)
};

} // namespace kel_app
