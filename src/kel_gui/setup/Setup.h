#pragma once

#include "kel_app/AppState.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/widgets/Indicator.h"
#include "kel_gui/widgets/Text_Field.h"
#include "kel_midi/MIDIPort.h"
#include "kel_midi/MIDIProcessor.h"

#include <array>
#include <map>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kel_gui
{

class Async_Calls;

// The desktop settings page: the synth's MIDI port and channels, the control-surface port, OSC,
// the behaviour toggles, zoom, skin, double-click, remote and operation modes, load and save of
// the whole state, the user guide and the update check. The window's create_settings_page makes
// it (the device window makes its own kind); the main window prepares it at start-up (synth names, port lists, toggles from the settings, modes,
// about text); the touch page wraps it and the device page derives from it.
//
// The work is split by topic: construction here (Setup.cpp), the handlers and the read-back
// (Setup_Toggles.cpp), the layout, zoom, user guide and whole-state load/save (Setup_Layout.cpp),
// the port lists, port choice, status and lamps (Setup_Ports.cpp).
//
// The controls are children of the rows component, which the page's viewport shows: a page
// lower than its rows scrolls them like a list (the wheel anywhere over the page, the scroll bar).
//
// Threads: the message thread, except for the port listener's status and traffic reports
// (midi_port_status_update, midi_port_msg_in, midi_port_msg_out, midi_port_opened), which may
// come from the MIDI input thread: there they only hand the report over to the message thread
// (m_calls, in the order the reports came) and light the lamps.
class Setup : public UIComponent_Base,
              public juce::TextEditor::Listener,
              public juce::ComboBox::Listener,
              public juce::Button::Listener,
              public kel_midi::MIDIPort::Listener,
              public kel_midi::MIDIProcessor::Listener
{
public:
    // What the device window configures; copied into the page.
    struct Options
    {
        bool has_channel_selectors = false;      // one channel selector per part
        bool channel_selectors_enabled = true;   // the per-part selectors can be changed
        bool show_track_pc = true;               // "Track Prog Change" gets a row
        bool show_track_pc_refresh = false;      // "Track PC Refresh" gets a row
        bool show_load_at_startup = true;        // plug-ins: "Load at startup", else "Write global"
        bool further_flag = true;                // carried; not read by the page
        bool show_auto_upload = true;            // "Auto Upload" with the window's upload flag
        bool show_auto_send = false;             // "Auto Send" with the window's send flag
        int num_channel_selectors = 0;
        juce::StringArray channel_selector_labels;
        juce::StringArray operation_modes;       // items of "Mode"; empty: no "Mode" selector
        std::vector<int> default_channels;       // carried with the options; the port's slots win
    };

    // Colours of the port status (list and status line backgrounds).
    static constexpr juce::uint32 colour_connected = 0xff204020;
    static constexpr juce::uint32 colour_line_idle = 0xff202020;
    static constexpr juce::uint32 colour_failed = 0xffff0000;
    static constexpr juce::uint32 colour_handshake_failed = 0xff800080;
    static constexpr juce::uint32 colour_status_5 = 0xff0000ff;
    static constexpr juce::uint32 colour_handshaking = 0xffb8860b;
    static constexpr juce::uint32 colour_none = 0xff000000;
    static constexpr juce::uint32 colour_editor_background = 0xff323232;

    static constexpr int synth_port = 0;
    static constexpr int control_port = 2;
    static constexpr int command_refresh_channels = -1;
    static constexpr int num_lamps = 7;

    // Rows: 25 pixels on desktops, 30 on tablets and phones.
    static int row_height();
    // The height the options column needs for all its rows in one column.
    int options_height() const { return options_column.items.size() * row_height(); }
    // The height the desktop layout needs to show every row: the taller of the left column's rows
    // and the right column's combo group over its option rows (0 before the first layout).
    int desktop_height() const { return juce::jmax (m_left_column_h, m_group_h + options_height()); }

    // The text, list colour and status-line colour of a port status.
    struct Status_Look
    {
        juce::String text;
        juce::Colour list;
        juce::Colour line;
    };
    static Status_Look status_look (int status);

    // Without options: the defaults above.
    explicit Setup (kel_app::AudioApp_Interface* app);
    Setup (kel_app::AudioApp_Interface* app, Options options);
    ~Setup() override;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;
    // -1 refreshes the channel selectors; an id of 0 or more is a packed status: status + 16 × port.
    void handleCommandMessage (int id) override;

    // Does nothing: the zoom is committed when its drag ends.
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider* slider) override;

    // The viewport over the whole page and the rows it shows, which hold every control. A
    // desktop page lower than its rows scrolls them; the wheel moves them in steps of a row's
    // height, as in the other lists.
    juce::Viewport& get_viewport() { return m_viewport; }
    juce::Component& get_rows() { return m_rows; }

    // Rebuilds the flex layout for the current device class; the flag is not read.
    void setup_flex (bool) override;
    void setup_controls() override {}

    // juce::TextEditor::Listener: the OSC fields (focus loss does what Return does).
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

    // kel_midi::MIDIPort::Listener
    void midi_port_msg_in (int) override;
    void midi_port_msg_out (int) override;
    void midi_port_status_update (kel_midi::MIDIPort* port, kel_midi::MIDIPort::MIDIStatus status) override;
    void midi_port_opened (kel_midi::MIDIPort* port, juce::String const& device, juce::String const& display,
                           bool is_input) override;
    void midi_port_closed (kel_midi::MIDIPort*, juce::String const&, juce::String const&, bool) override {}
    void midi_port_open_failed (kel_midi::MIDIPort*, juce::String const&, juce::String const&, bool) override {}
    void midi_port_channel_changed (kel_midi::MIDIPort*, int, int) override {}

    // kel_midi::MIDIProcessor::Listener: the read-back of the stored state into the controls.
    void midi_processor_state_changed (kel_midi::MIDIProcessor* hub) override;
    // After a Load All: every toggle that is a setting shows the loaded value, and the window
    // follows the ones that changed (a device page adds its own).
    virtual void read_back_settings();
    void midi_pc_received (int, int, int) override {}
    void midi_host_out() override {}
    void midi_in_received (kel_midi::Parameter*, int) override {}
    void midi_monitor_updated() override {}
    void midi_update_needs_send (bool) override {}
    void midi_preset_loaded (kel_app::Preset_Interface&, int, bool) override {}

    // For port 0, the status line's text; other ports are ignored.
    virtual void set_status (int port, juce::String const& text);
    // Shows a status: text, list colour, line colour and the window's connected state.
    virtual void set_midi_status (int port, int status);

    // Opens the device at that position of the port's device list, checked against its name:
    // a position that no longer holds the name (a rescan moved or removed it) is looked up by
    // name again; a name no longer listed refills the lists and opens nothing (false). changed
    // is set when the port was closed for the new choice.
    virtual bool select_midi (int port, int index, juce::String const& name, bool input_only, bool& changed);
    // The same by name.
    virtual bool select_midi (int port, juce::String const& name, bool input_only, bool& changed);

    // Opens the user guide (asking first on touch screens); disabled without a guide host.
    virtual void launch_user_guide();

    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    virtual juce::String get_status_msg (int status);

    // Port lists. The arguments are not read.
    void get_midi_outputs (int = 0, bool = false, std::vector<juce::String> const& = {});
    void get_midi_inputs (int = 0);

    // Copies the lamps' visibility where the traffic reports read it; call after showing or
    // hiding a lamp. Message thread.
    void lamp_visibility_changed();

    // Touch screens: loads (flag set) or saves the whole state; nothing on desktops.
    void load_save_all (bool load, bool);

    // The address of the user guide: setting "user_guide_host" or the environment
    // KF_USER_GUIDE_HOST; empty when neither is set.
    juce::String user_guide_address() const;
    // Opens the address in the web browser, or says why it could not and shows the address.
    void open_user_guide (juce::String const& address);

    // The position in the port's device list of the entry whose display name (or, for input_only,
    // input name) is name; -1 when it is not listed.
    int find_device_position (int port, juce::String const& name, bool input_only) const;

    Options options;
    // The operation modes, as the touch page reads them.
    juce::StringArray const& operation_modes = options.operation_modes;
    juce::String app_name, year_range;
    float zoom = 1.0f;
    bool osc_shown = false;
    std::vector<std::string> synth_names;   // 8-bit names used when listing the synth's ports

    juce::ToggleButton load_at_startup_toggle { "Load at startup" };
    juce::ToggleButton show_env_toggle { "Show Envelope" };
    juce::ToggleButton show_env_controls_toggle { "Show Envelope Controls" };
    juce::ToggleButton auto_upload_toggle { "Auto Upload" };
    juce::ToggleButton auto_send_toggle { "Auto Send" };
    juce::ToggleButton writes_auto_save_toggle { "Write global" };
    juce::ToggleButton desktop_touch_toggle { "Perform" };
    juce::ToggleButton track_pc_toggle { "Track Prog Change" };
    juce::ToggleButton track_pc_refresh_toggle { "Track PC Refresh" };
    juce::ToggleButton send_state_on_pc_toggle { "Send state/PC" };
    juce::ToggleButton send_pc_on_load_toggle { "Send PC" };
    juce::ToggleButton midi_thru_toggle { "MIDI Thru" };
    juce::ToggleButton midi_in_toggle { "MIDI In" };
    juce::ToggleButton osc_enable_toggle { "Enable OSC" };
    juce::ToggleButton local_off_toggle { "Local Off" };
    juce::ToggleButton pattern_play_toggle { "Pattern" };
    juce::ToggleButton show_vals_toggle { "Show Vals" };
    juce::ToggleButton show_val_toggle { "Show Val" };
    juce::ToggleButton show_vals_above_toggle { "Show Vals Above" };
    juce::ToggleButton confirm_unmap_toggle { "Confirm Unmap" };
    juce::ToggleButton fine_control_toggle { "Fine Control" };
    juce::ToggleButton confirm_init_rand_toggle { "Confirm init/rand" };
    juce::ToggleButton show_all_midi_toggle { "Show all MIDI" };
    juce::ToggleButton midi_sets_dirty_toggle { "MIDI Sets Dirty" };
    juce::ToggleButton load_session_at_startup_toggle { "Load session at startup" };
    juce::ToggleButton phone_mode_toggle { "Phone Mode" };
    juce::ToggleButton use_host_midi_toggle { "Host MIDI" };
    juce::ToggleButton show_macro_mod_map_toggle { "Show Mapped" };
    juce::ToggleButton combine_macros_toggle { "Combine Macros" };
    juce::ToggleButton param_show_dirty_toggle { "Show dirty params" };
    juce::ToggleButton show_midi_monitor_toggle { "MIDI Monitor" };

    juce::TextButton bluetooth_button { "Bluetooth" };
    juce::TextButton dump_params_button { "D" };
    juce::TextButton rescan_button { "Rescan" };
    juce::TextButton load_all_button { "Load" };
    juce::TextButton save_all_button { "Save" };
    juce::TextButton user_guide_button { "User Guide" };
    juce::TextButton osc_button { "OSC" };
    juce::TextButton save_defaults_button { "Save Defaults" };
    juce::TextButton check_updates_button { "Check for Updates" };

    MultiCombo synth_midi_combo { "Synth MIDI" };
    MultiCombo midi_ch_combo { "MIDI Ch" };
    MultiCombo control_surface_combo { "Control Surface MIDI" };
    MultiCombo remote_mode_combo { "Rmt" };
    MultiCombo dc_mode_combo { "DblClk" };
    MultiCombo skin_combo { "Skin" };
    MultiCombo mode_combo { "Mode" };
    MultiCombo plugin_mode_combo { "PluginMode" };
    std::vector<std::unique_ptr<MultiCombo>> channel_combos;

    Text_Field osc_host_editor { "Host" };
    Text_Field osc_out_port_editor { "Out Port" };
    Text_Field osc_in_port_editor { "In Port" };
    Text_Field osc_prefix_editor { "Prefix" };
    Text_Field long_press_editor { "Long Press" };

    juce::Label version_label { "version", "Version" };
    juce::Label status_label;
    // While OSC is open: the port it listens on, open to the whole local network.
    juce::Label osc_listening_label;
    juce::Label support_label { "Support", "Support: support@knobforge.invalid" };

    std::array<Indicator, num_lamps> activity_indicators;
    juce::Slider zoom_slider { "Zoom" };

    // The caption shown above a selector (its text is also the combo's caption_text), or null.
    juce::Label* caption_of (juce::Component const& combo) const;

protected:
    // The page's toggles, buttons and selectors that the port controls are (Host MIDI's group).
    std::vector<juce::Component*> port_controls();
    // The application state, or null.
    kel_app::AppState* state();
    kel_midi::MIDIPort* port (int index);
    kel_platform::Dialogs* dialogs();
    // Writes a setting and saves the settings file at once.
    void store_setting (juce::String const& key, juce::var const& value);
    // The controller's settings-only auto-save.
    void auto_save();
    // The main window as a MainGUI_Base, or null.
    MainGUI_Base* window();
    bool has_switch (char const* name);
    // Whether a stored key decides a read-back value, and its value as a bool or an int.
    bool stored (char const* key);
    // Gives the combo a caption of that text above it, w wide (-1: the combo's width) and h high.
    void add_caption (MultiCombo& combo, juce::String const& text, int w, int h, juce::String const& tooltip = {});
    // The combo under its caption, as one flex item of row height h plus the caption's height.
    juce::FlexItem captioned (MultiCombo& combo, int h);
    // A new horizontal box owned by the page.
    juce::FlexBox* new_row();
    // The options column: rows of option toggles, wrapping into further columns (the device
    // page appends rows to it). Rebuilt by setup_flex.
    juce::FlexBox options_column;

private:
    void build_toggles();
    void build_buttons();
    void build_selectors();
    void build_channel_selectors();
    void build_text_fields();
    void build_labels_and_lamps();
    void apply_form_factor();
    juce::String channel_caption (int part) const;

    // Handlers, one per group of controls.
    bool handle_setting_toggle (juce::Button* button, bool on);
    bool handle_hub_toggle (juce::Button* button, bool on);
    bool handle_display_toggle (juce::Button* button, bool on);
    bool handle_window_toggle (juce::Button* button, bool on);
    bool handle_action_button (juce::Button* button);
    void update_value_display();
    void set_fine_control (bool on);
    void set_host_midi (bool on);
    void toggle_show_all_midi (bool on);
    void ask_load_all();
    void commit_osc_field (juce::TextEditor& editor);
    void show_osc_listening();
    void combo_port_chosen (int port, MultiCombo& combo, bool input_only);
    void remote_mode_chosen (int index);
    void skin_chosen (int index);
    void mode_chosen (juce::String const& text);
    void read_back_combos (kel_midi::MIDIProcessor& hub);
    void read_back_toggles (kel_midi::MIDIProcessor& hub);
    void read_back_midi_ch (kel_midi::MIDIProcessor& hub);
    struct Setting_Toggle { juce::ToggleButton& toggle; char const* key; bool fallback; };
    std::vector<Setting_Toggle> setting_toggles();
    void read_back_setting_toggles();

    // Layout parts.
    void layout_desktop (int h);
    int m_left_column_h = 0;   // the desktop layout's left rows, and its right column's combo group
    int m_group_h = 0;
    void build_viewport();
    void place_rows();
    void layout_touch (int h);
    void add_options_rows (int h);
    bool window_allows_auto_upload();
    bool window_allows_auto_send();
    void place_osc_fields();

    // Ports.
    void attach_grid (MultiCombo& combo);
    // The surface list without every open input and without opening, the input being opened.
    void fill_control_surface_list (int cell_w, juce::String const& opening);
    void refresh_channel_selectors();
    void report_failed_open (int port, juce::String const& name, bool in_ok, bool out_ok, bool input_only);
    // After a rescan that found no device: what is missing and what to do.
    void report_no_ports();
    bool finish_select (int port, juce::String const& name, bool in_ok, bool out_ok, bool input_only, bool none);
    void flash (Indicator& lamp, int lamp_index);
    // Message thread: the port's list (and the synth port's, its name) shows the opened device.
    void show_port_opened (int index, juce::String const& device, juce::String const& display, bool is_input);

    // The rows hold every control and caption; the viewport over the whole page shows them.
    juce::Component m_rows { "Rows" };
    juce::Viewport m_viewport { "Viewport" };

    juce::OwnedArray<juce::Label> m_captions;
    std::map<juce::Component const*, juce::Label*> m_caption_of;   // combo -> its caption
    std::map<juce::Component const*, int> m_caption_w;             // combo -> caption width (-1 full)

    // The lamps' visibility as the input thread may read it; written on the message thread.
    std::array<std::atomic<bool>, num_lamps> m_lamp_shown {};
    // The reports other threads hand over; last, so none is left to reach the page as it goes.
    std::unique_ptr<Async_Calls> const m_calls;

    JUCE_DECLARE_NON_COPYABLE (Setup)
};

class Toolkit_Window;

// The settings page of the "setup" row: the window's create_settings_page (which a device window
// overrides) makes it. The window's settings state shows and places it (View_Part::follows_settings).
std::unique_ptr<juce::Component> build_setup_page (Toolkit_Window& window);

} // namespace kel_gui
