#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/labelled/LabeledControl.h"
#include "kel_gui/panels/Rand_Panel_Interface.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/synth/SynthMain_Interface.h"
#include "kel_midi/params/Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace kel_gui
{

class Async_Calls;

// The construction record of a section.
struct Section_Options
{
    juce::String text;           // not read
    int unused_a = -1;           // not read
    int number = -1;             // -1: none; else the section is one of a numbered family
    int unused_b = -1;           // not read
    int label_text_size = -1;    // caption size of the controls; -1: the window's, else 20
    int synth_instance = -1;     // 0 or 1; -1: asked from the synth page
    int number_offset = 1;       // added to number for the appended text
    bool copy_paste = true;      // "Copy" and "Paste" in the header menu
    bool load_save = true;       // "Load" and "Save": the section has presets
    bool ab_button = true;       // the "A/B" header button
    bool has_menu = true;        // a header menu with "Init", "Reset" and randomise
    bool number_in_title = true;
    bool number_in_prefix = true;
    bool number_space = true;
    bool spare_flag = true;      // not read
};

// A titled block of parameter controls (an oscillator, a filter, the session delay): a header
// with the title, "A/B", an options menu, custom buttons and a combo; the controls its builder
// makes from a list of parameters; the section's identity in the registry (section index and
// key filter) through which init, reset, copy, paste, randomise and the section presets act on
// its parameters alone; and a dirty mark ("*" before the title) that follows those parameters.
//
// Threads: the message thread, except update_dirty_state, which any thread may call: off the
// message thread it only hands command_dirty over to the message thread (m_calls: no component,
// parameter text or weak reference touched); the state is computed and shown when the command
// is handled there. One still on its way when the section goes is dropped.
class UIComponent_Section : public UIComponent_Base,
                            public juce::ComboBox::Listener,
                            public juce::Button::Listener,
                            public SelectionComponent::Listener,
                            public MyLabel::Listener,
                            public juce::Value::Listener,
                            public juce::KeyListener,
                            public juce::Label::Listener
{
public:
    using Options = Section_Options;

    // Told by subclasses when the section changed; the toolkit itself never calls it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void section_changed (int) = 0;
    };

    // Ids of the header menu.
    enum Menu_Id : int
    {
        id_copy = 1,
        id_paste = 2,
        id_load = 3,
        id_save = 4,
        id_init = 5,
        id_reset = 6,
        id_rand_dials = 7,
        id_rand_all = 8,
        id_ab = 9,
        id_custom = 100   // + the custom button's index
    };

    // The control a parameter's kind makes (kinds above note_slider make none).
    enum class Built_Kind : int
    {
        bare_slider = 0, rotary = 1, vertical = 2, combo = 3, rotary_popup = 4, toggle = 5,
        horizontal_popup = 6, radio = 7, horizontal = 8, label = 9, note_slider = 10
    };

    // How the builder treats the list it is given.
    enum class Build : unsigned
    {
        plain = 0,
        mirror = 1u << 0,             // second views following the parameters' bound controls
        prefixed_captions = 1u << 1,  // captions carry the device name
        clear = 1u << 2               // delete the controls made before first
    };

    static constexpr int command_dirty = -101;
    static constexpr juce::uint32 header_button_colour = 0xff303030;
    static constexpr juce::uint32 title_modifier_colour = 0xa08080ff;
    static constexpr juce::uint32 mask_on_colour = 0xa0c080ff;
    static constexpr juce::uint32 mask_off_colour = 0xb0404040;
    static constexpr juce::uint32 touch_outline_colour = 0xff404040;
    static constexpr int max_layout_rows = 16;
    static constexpr int default_caption_size = 20;

    // The dimming of every section header, from the setting "ui_dim".
    static float m_ui_dim;

    UIComponent_Section (kel_app::AudioApp_Interface* app, juce::String const& prefix, juce::String const& name,
                         int section_index, Options const& options = {});
    UIComponent_Section (SynthMain_Interface* page, juce::String const& prefix, juce::String const& name,
                         int section_index, Options const& options = {});
    ~UIComponent_Section() override;

    // ---- Set-up (UIComponent_Section.cpp)
    void set_options (juce::String const& prefix, int section_index, Options const& options);
    // The registry's parameters under prefix, built into controls.
    int set_parameters (kel_midi::Parameters& registry, juce::String const& prefix, bool replace, bool = false);
    // The builder (UIComponent_Section_Build.cpp): one control per parameter; the count made.
    int set_parameters (juce::Array<kel_midi::Parameter*> const& list, Build how);
    void set_custom_buttons (juce::StringArray const& names, bool relayout, juce::Array<float> const& widths,
                             bool inline_buttons, bool radio, int selected);
    void enable_custom_button (juce::String const& name, bool enabled);
    void set_combo_contents (juce::StringArray const& items, int columns, int rows, bool relayout, int width);
    void show_label (int index, bool show);
    void set_has_label (int index, bool on, LabeledControl::Pos position, int size, int, int, int);
    void set_fixed_control_colour (int colour_index, float);
    kel_midi::Parameter* get_param (juce::String const& suffix);
    bool has_param (juce::String const& suffix) { return get_param (suffix) != nullptr; }
    void dump() const {}

    // ---- Header and colours
    juce::Rectangle<int> draw_label();
    int header_height() const;
    void set_label_colour (int index, float dim);
    void set_label_colour (juce::Colour colour);
    void update_control_colours (int index);
    void show_dirty();

    // juce::Component
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override { draw_label(); }
    void handleCommandMessage (int command) override;

    // UIComponent_Base
    void ui_post_create() override;
    bool control_selected (juce::Component*, MappingMode, int, int) override { return false; }
    bool long_press_clicked (juce::Component* component) override;
    void long_press_released (juce::Component* component) override;
    bool option_button_clicked (juce::Component*, juce::String const&) override { return false; }
    int control_changed (int index, int value) override;

    // The section's own operations
    virtual void update_dirty_state (bool check, bool);
    // With check: whether one of the section's parameters differs from the slot the patch bar
    // names (Parameters::differs_from_stored); without: the forced mark.
    virtual bool is_dirty (bool check) const;
    virtual void custom_button_pressed (int index, bool state);
    virtual void combo_changed (int) {}
    virtual void process_ab (bool on, bool keep_values);
    virtual void populate_custom_buttons (bool) {}
    void valueChanged (juce::Value& value) override;
    virtual void parameter_updated (kel_app::Parameter_Interface const*) {}
    bool keyPressed (juce::KeyPress const& key, juce::Component* origin) override;
    using juce::Component::keyPressed;
    // Up and down arrows move the slider under the mouse pointer by 1, or by 10 with Shift, as a
    // drag would, where the input gate lets a drag through (`Input_Gate`). Whether the key was
    // used: any plain or Shifted Up or Down, over a dial or not, and over a dial the gate refuses
    // too (it turns nothing and reaches no other control). With Ctrl, Alt or Cmd held, no key
    // is used.
    static bool nudge_under_pointer (juce::KeyPress const& key);
    void labelTextChanged (juce::Label* label) override { label_changed (label); }
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void label_clicked (MyLabel* label, juce::String const& text, int modifiers, bool) override;
    void label_released (MyLabel*, juce::String const&, bool) override {}
    void selection_clicked (juce::Component* grid, int slot, juce::String const& name, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }
    virtual int get_section_label_font_size() const;
    virtual int get_section_label_height_adjust() const { return 1; }
    virtual int get_button_font_size() const;
    virtual int get_button_width() const;
    virtual bool paste() { return false; }
    virtual void do_init();
    virtual void do_reset();
    virtual void do_rand (Rand_Scope scope);

    // ---- Header menu and actions (UIComponent_Section_Menu.cpp)
    void setup_label_menu();
    void process_menu (int id);
    void show_mobile_options (bool show, bool from_main_window);
    bool is_strip_open() const { return strip_open; }

    // ---- Section presets (UIComponent_Section_Presets.cpp)
    // Whether the preset type has slots in the application state.
    bool has_preset_slots() const;
    void show_load_save_popup (bool load);

    // ---- Layout (Section_Layout.cpp)
    void simple_layout (juce::FlexBox::Direction direction, std::vector<std::vector<float>> const& rows,
                        std::vector<float> const& row_weights, std::vector<int> const& order,
                        std::vector<int> const& cell_margins, juce::Rectangle<int> bounds, bool = false, bool = false);

    // ---- Reading the section
    juce::String const& get_prefix() const { return prefix; }
    juce::String const& get_name() const { return name; }
    int get_section_index() const { return section_index; }
    int get_preset_kind() const { return preset_kind; }
    int get_control_label_size() const { return control_label_size; }
    int num_controls() const { return controls.size(); }
    juce::Component* get_control (int index) const { return controls[index]; }
    juce::Array<kel_midi::Parameter*> const& get_params() const { return params; }
    bool is_ab_on() const { return ab_on; }
    bool is_dirty_reported() const { return dirty_reported; }
    juce::PopupMenu const& get_menu() const { return menu; }
    Options const& get_options() const { return options; }
    juce::Rectangle<int> get_body() const { return body; }
    int get_header_left() const { return header_left; }
    int get_header_width() const { return header_width; }
    juce::Colour get_header_colour() const { return header_colour; }
    MyTextButton* get_custom_button (int index) const { return custom_buttons[index]; }
    int num_custom_buttons() const { return custom_buttons.size(); }
    juce::Array<bool> const& get_custom_enabled() const { return custom_enabled; }
    // What the header menu's operations and the section presets act on: the section's number,
    // narrowed by key_filter.
    kel_midi::Parameters::Bulk_Options section_ops() const;

    // ---- Fields subclasses and pages set
    juce::String key_filter;           // narrows the registry's section operations to these keys
    int header_height_adjust = -1;     // -1: get_section_label_height_adjust
    int combo_width = -1;
    int button_width = -1;             // -1: get_button_width
    int header_spare = -1;
    int layout_gap_x = 2;
    int layout_gap_y = 2;
    bool show_header = false;
    bool compact_header = false;       // side header: the title strip on the left
    bool narrow_header = false;        // phone
    bool double_header = false;
    bool window_options = true;        // the strip opens with the main window's option button
    bool desktop_look = false;         // touch devices: custom buttons stay on the header
    bool custom_buttons_inline = false;
    bool no_ab_entry = true;           // no "A/B" menu item ("A/B" is a header button)
    bool keep_button_colour = true;
    bool show_name = true;
    bool label_left = false;           // the title left-justified, after the custom buttons
    bool label_right = false;          // the title right-justified, ending before the right group
    bool custom_left = true;           // custom buttons in the header's left group
    bool outline = true;
    float outline_shade = 0.0f;
    bool dirty = false;                // forced dirty; "Reset" clears it
    int mobile_layout_mode = 0;
    float dim = 0.1f;

    MyLabel title;
    MyTextButton ab_btn { "A/B" };
    MyTextButton rand_btn { "Rand" };
    MyTextButton init_btn { "Init" };
    MyTextButton reset_btn { "Reset" };
    MyTextButton opt_btn { "Opt" };
    MultiCombo combo;
    SelectionComponent preset_list { "Select" };

protected:
    // The colour-map entry (white when the map is empty or the index outside it).
    juce::Colour colour_map_entry (int index);
    // Records the enablement of every control into the record and disables them all.
    void lock_controls (std::vector<bool>& record);
    void unlock_controls (std::vector<bool> const& record);

    juce::OwnedArray<juce::Component> controls;   // null entries keep the slots of empty entries
    juce::Array<kel_midi::Parameter*> params;
    SynthMain_Interface* synth_page = nullptr;
    std::vector<bool> ab_states;                  // enablement while A/B holds the controls
    std::vector<bool> strip_states;               // enablement while the touch strip holds them
    kel_midi::Parameters::Value_Store ab_store;
    juce::String name;
    juce::String base_name;
    juce::String prefix;
    juce::String base_prefix;
    int section_index = -1;
    int preset_kind = -1;
    int control_label_size = default_caption_size;
    int header_left = 0, header_width = 0;
    bool load_save_mode = false;
    bool ab_on = false;
    bool fixed_colour = false;
    bool strip_open = false;
    bool registered = false;                      // the window lists the section and its title
    bool dirty_reported = false;                  // message thread
    int section_colour_index = -1;
    juce::Colour header_colour { 0x00000000 };
    juce::Rectangle<int> body;
    juce::PopupMenu menu;
    juce::StringArray custom_names;
    juce::OwnedArray<MyTextButton> custom_buttons;
    juce::Array<float> custom_widths;
    juce::Array<bool> custom_enabled;
    Options options;

private:
    void construct (Options const& options, juce::String const& prefix, int section_index);
    void qualify_by_instance();
    void register_title();
    void header_top (int h, int area_h);
    // The title's span in a top header between x and right_edge: the whole of it, unless a
    // centred title's letters would run under the header's left or right group (the custom
    // buttons and the chooser, A/B and Opt); then the room between the groups.
    juce::Range<int> centred_title_span (int x, int right_edge) const;
    void header_side (int h);
    void apply_touch_button_colours (juce::Colour colour);
    bool is_bound_toggle (juce::Button* button);
    void toggle_moved (MyTextButton& button);
    void rebuild_custom_menu_items();
    // Whether one of the section's parameters may ever be randomised: the menu's "Rand Dials"
    // and "Rand All" are offered only then (a macro destination holds none).
    bool has_randomisable() const;
    void toggle_section_mask (kel_midi::Parameters& registry, std::vector<bool>& mask);
    void paste_now();
    // After a bulk operation on the section: the registry's recheck, then the section's mark.
    void recheck_patch();
    // Section presets: the pick of the pop-up in load or save mode.
    void load_preset (int slot);
    void ask_preset_name (int slot);
    void store_preset (int slot, juce::String const& preset_name);
    void clear_preset (int slot);
    void replace_preset (int slot, juce::String const& preset_name, kel_midi::Parameters::Value_Store values);
    void layout_strip();

    // The builder's steps.
    struct Build_Context;
    juce::Component* build_control (kel_midi::Parameter& p, Build_Context const& context);
    juce::Component* build_slider (kel_midi::Parameter& p, Build_Context const& context, juce::String const& caption);
    juce::Component* build_toggle (kel_midi::Parameter& p, Build_Context const& context, juce::String const& caption);
    juce::Component* build_label (kel_midi::Parameter& p, juce::String const& caption);
    void add_popup_combo (class MySlider& slider, kel_midi::Parameter& p, Build_Context const& context);

    std::unique_ptr<Async_Calls> const m_calls;   // what other threads hand over

    JUCE_DECLARE_NON_COPYABLE (UIComponent_Section)
};

KEL_APP_FLAGS (UIComponent_Section::Build)

} // namespace kel_gui
