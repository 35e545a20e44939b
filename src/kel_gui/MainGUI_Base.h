#pragma once

#include "kel_app/MainGUI_Interface.h"
#include "kel_gui/controls/UIControl.h"

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

class MyLabel;
class UIComponent_Base;
class UIComponent_Section;

// The randomise panel as the sections reach it: randomises one section's parameters.
class Rand_Panel_Interface
{
public:
    virtual ~Rand_Panel_Interface() = default;
    // all: every parameter of the section, not only its dials; update: the controls follow.
    virtual void do_rand (int section_index, juce::String const& key_filter, bool all, bool update) = 0;
};

// The main editor window placed into the processor's editor. It owns its pages and tells the
// model's events apart for them; until the pages exist it shows the application's name and
// whether the device is connected.
//
// It is every bound control's mapping-menu listener; until the performance pages exist it
// reports no mappings and carries none out.
class MainGUI_Base : public juce::Component, public kel_app::MainGUI_Interface, public UIControl::Listener
{
public:
    static constexpr int natural_width = 1200;
    static constexpr int natural_height = 800;

    // Commands the window handles on the message thread. Both apply the window's zoom.
    static constexpr int command_startup = -100;
    static constexpr int command_plugin_restored = -106;
    // A labelled control's mapping status changed (accepted; the window repaints).
    static constexpr int command_mapping_changed = -108;

    // Colours of the connection line; a look-and-feel or a skin may set them.
    enum ColourIds
    {
        connectedTextColourId = 0x4b10100,
        disconnectedTextColourId = 0x4b10101
    };

    explicit MainGUI_Base (kel_app::AudioApp_Interface* app);
    ~MainGUI_Base() override;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override { m_content.setBounds (getLocalBounds()); }
    void handleCommandMessage (int command) override;

    // Storage_Interface
    void restore (juce::XmlElement const&) override {}
    void store (juce::XmlElement&) override {}

    // Preset_Interface::Listener
    void preset_changed (int, int, juce::String const&, bool) override { repaint(); }
    void preset_renamed (int, int, juce::String const&) override { repaint(); }

    // MainGUI_Interface
    void post_create() override {}
    void set_midi_connected (bool connected) override;
    void set_loading_pattern (bool) override {}
    void set_performance (bool) override {}
    void set_view (bool show) override;
    void set_synth_enabled (int, bool) override {}
    void show_seq (bool) override {}
    void set_pattern (int, bool) override {}
    void set_pattern_bank (int, bool) override {}
    void save (kel_app::Preset_Interface&) override {}
    void load (kel_app::Preset_Interface const&) override {}
    kel_app::AudioApp_Interface* get_app() override { return m_app; }
    void refresh_capabilities() override {}
    kel_app::PatternSeqUI_Interface* get_common_seq_ui() override { return nullptr; }
    kel_app::PatternSeqUI_Interface* get_seq_ui() override { return nullptr; }
    juce::Colour get_colour (int index) const override;
    int get_size_x() const override { return natural_width; }
    int get_size_y() const override { return natural_height; }
    void show_setup (bool) override {}
    void update_envelope() override {}
    void restore_props (juce::PropertiesFile const&) override {}
    void store_props (juce::PropertiesFile&) override {}
    void update_dirty_state (Dirty_Refresh) override { repaint(); }
    int get_main_view_left_pos (bool) override { return 0; }
    // No global sizes or colours until a skin sets them: -1 and transparent.
    float get_global_label_font_size() const override { return -1.0f; }
    float get_global_combo_font_size() const override { return -1.0f; }
    float get_global_toggle_font_size() const override { return -1.0f; }
    float get_global_radio_font_size() const override { return -1.0f; }
    juce::Colour get_global_toggle_colour() const override { return juce::Colours::transparentBlack; }
    juce::Colour get_global_radio_colour() const override { return juce::Colours::transparentBlack; }
    juce::Component* get_mixer_component() override { return nullptr; }
    juce::Component* get_keyboard_component() override { return nullptr; }
    juce::Component* get_drumpad_component() override { return nullptr; }
    juce::Component* get_pseq_component() override { return nullptr; }
    juce::Component* get_user_component() override { return nullptr; }
    void phone_mode_changed() override {}
    void custom_button_pressed (juce::String const&, int, bool) override {}
    bool is_full_screen() const override { return false; }
    bool is_full() const override { return false; }
    bool show_presets_on_status_bar() const override { return false; }
    bool is_patch_view() const override { return m_view; }
    juce::String get_section_name (int, bool) const override { return {}; }
    void add_value_listeners() override {}
    void remove_value_listeners() override {}
    void do_post_fetch() override {}
    void set_zoom (float zoom, Zoom how) override;
    int get_main_panel_w() const override { return natural_width; }
    int get_main_panel_h() const override { return natural_height; }
    int get_top_line_h() const override { return 0; }
    int get_sub_panel_h() const override { return 0; }
    void enable_browser() override {}
    void show_organise (bool) override {}
    float get_zoom() const override { return m_zoom; }
    void update_window_size() override;
    std::pair<int, int> get_window_size() const override;

    // UIControl::Listener
    void uic_map_xy (kel_midi::Parameter const*, bool, int, bool, bool) override {}
    void uic_map_custom (kel_midi::Parameter*, int, bool) override {}
    void uic_map_macro (kel_midi::Parameter*, int, bool) override {}
    void uic_map_mod (kel_midi::Parameter*, int, bool) override {}
    UIControl::MappedInfo uic_get_mapped_info (kel_midi::Parameter const*) override { return {}; }

    // Every live panel, from its construction to its destruction.
    void add_panel (UIComponent_Base* panel) { m_panels.push_back (panel); }
    void remove_panel (UIComponent_Base* panel);
    std::vector<UIComponent_Base*> const& get_panels() const { return m_panels; }
    // The registered sections and their titles, from a section's construction to its
    // destruction. Message thread.
    void add_section (UIComponent_Section* section) { m_sections.push_back (section); }
    void remove_section (UIComponent_Section* section);
    void add_section_title (MyLabel* title) { m_section_titles.push_back (title); }
    void remove_section_title (MyLabel* title);
    std::vector<UIComponent_Section*> const& get_sections() const { return m_sections; }
    std::vector<MyLabel*> const& get_section_titles() const { return m_section_titles; }
    // Recomputes the overall dirty state from the sections; with post a patch bar would be told
    // (none yet). The number of refreshes counts every call.
    virtual void show_dirty_state (bool post);
    bool get_shown_dirty_state() const { return m_shown_dirty; }
    int get_dirty_refreshes() const { return m_dirty_refreshes; }
    // Colours every section title by its entry (section index modulo 100) in the randomise
    // (mode 1) or morph section mask; off restores the titles' normal colours.
    void highlight_section_labels (bool on, int mode);
    // The touch option strips of the sections that follow the window (its option button).
    void show_section_options (bool show);
    // The randomise panel, when the window has one (none yet).
    virtual Rand_Panel_Interface* get_rand_panel() { return nullptr; }
    // The exclusion mode the randomise or morph panel is in (MAPPING_NONE: none).
    kel_app::Mapping_Interface::MappingMode exclusion_mode = kel_app::Mapping_Interface::MAPPING_NONE;
    // The synth parts the window edits: set, or two when the registry qualifies keys by part.
    void set_num_synth_instances (int count) { m_num_synth_instances = count; }
    int get_num_synth_instances() const;
    int get_mapping_refreshes() const { return m_mapping_refreshes; }

    // The parent of pop-up grids and section preset lists, over the whole window.
    juce::Component& get_content_component() { return m_content; }
    // What a grid that fills the window's width leaves at each side.
    int inset_left = 0, inset_right = 0;

    bool is_midi_connected() const { return m_midi_connected; }
    // Where paint writes the connection line.
    juce::Rectangle<int> get_connection_text_area() const;
    bool has_started() const { return m_started; }
    // The start-up command last handled (command_startup or command_plugin_restored), 0 before.
    int get_startup_command() const { return m_startup_command; }

protected:
    kel_app::AudioApp_Interface* m_app;   // not owned

private:
    std::vector<UIComponent_Base*> m_panels;   // not owned
    std::vector<UIComponent_Section*> m_sections;   // not owned
    std::vector<MyLabel*> m_section_titles;         // not owned
    bool m_shown_dirty = false;
    int m_dirty_refreshes = 0;
    int m_mapping_refreshes = 0;
    int m_num_synth_instances = -1;
    juce::Component m_content;
    bool m_midi_connected = false;
    bool m_view = false;
    bool m_started = false;
    int m_startup_command = 0;
    float m_zoom = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (MainGUI_Base)
};

} // namespace kel_gui
