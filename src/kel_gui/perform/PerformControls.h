#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

#include <memory>
#include <vector>

namespace kel_midi { class MIDIPort; class MIDIProcessor; class Parameter; }

namespace kel_gui
{

class MainGUI_Base;
class Radio;

// A bank of assignable sliders (the slots) with 16 stored sets of slot values (the value banks).
// The window's custom bank "Perform" binds slot n to the parameter "/custom/" + (n + 1) and lets
// the user map a slot onto any mappable control of another page: the slot then follows that
// control and drives it, both ways. The knob rows of the performance page ("Macro", "Mod", ...)
// are built with a list of parameter keys instead and mirror those parameters' controls.
//
// Threads: the message thread only. MIDI learn is armed here; the control-surface port hears
// the controller on the MIDI input thread and hands the learnt id back to the message thread
// (MIDIPort::Midi_Learn), where the callback registers it and saves.
class PerformControls : public UIComponent_Base,
                        public SelectionComponent::Listener,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Value::Listener
{
public:
    static constexpr int max_slots = 16;
    static constexpr int num_banks = 16;
    // The bound of a restored bank value: far past any slot's range, and far enough from the
    // int's ends that a morph's arithmetic between two values cannot overflow.
    static constexpr int bank_value_limit = 1 << 24;
    static constexpr juce::uint32 frame_colour = 0xff808080;
    static constexpr juce::uint32 map_button_colour = 0xff404050;

    // Result ids of the slot menu.
    enum Slot_Menu_Id : int
    {
        menu_clear = 1,
        menu_learn = 2,
        menu_unlearn = 3,
        menu_assign_base = 1000
    };

    PerformControls (kel_app::AudioApp_Interface* app, juce::String const& name);
    ~PerformControls() override;

    // Makes n slots (at most 16; a second call adds nothing). Empty keys: captioned sliders, the
    // custom bank's bound to "/custom/" + (i + 1). With keys: bars that mirror key i's control.
    void init (Toolkit_Window* gui, kel_midi::MIDIProcessor* hub, int n, bool bipolar, juce::StringArray const& keys);
    using UIComponent_Base::init;

    // Label i on slot i's captions; slots past the list get empty captions.
    void set_labels (juce::StringArray const& labels);
    // Colour i as caption text and thumb colour of slot i (white past the list).
    void set_colours (juce::Array<juce::Colour> const& colours);
    // Bar (true) or vertical slider style for the captioned slots.
    void set_slider_style (bool bar);

    // ---- Mapping and the value path (PerformControls_Mapping.cpp)

    // Maps the slot onto a bound control; false when no parameter is bound to it or the slot
    // does not exist.
    bool map_control (int slot, juce::Component* control);
    // Frees the slot; the control keeps its value and nothing is sent. A free slot or a slot
    // outside the bank is left alone.
    void clear_control (int slot);
    // A mapped control changed: the slot follows (the reverse path).
    void control_moved (juce::Component* control);
    using UIComponent_Base::control_moved;
    bool control_selected (juce::Component* control, MappingMode mode, int state, int) override;
    bool long_press_clicked (juce::Component* component) override;
    // Colours the touch Learn buttons by their controller assignment.
    void refresh_midi_mapped_status();
    void handleCommandMessage (int slot) override;

    // The parameter bound to the control or its parent (registry order), or null.
    kel_midi::Parameter* find_param (juce::Component const* control) const;
    // The slot's slider: the MySlider itself or the LabelSlider's inner one; null outside the bank.
    MySlider* slot_slider (int slot) const;
    // A slot's colour: its thumb, and the fill of its bar or track.
    static void set_slot_colour (juce::Slider& slider, juce::Colour colour);
    int get_num_controls() const { return m_num_controls; }

    // ---- Slot menu and MIDI learn (PerformControls.cpp)

    juce::PopupMenu build_slot_menu (int slot, bool touch);
    void handle_slot_menu (int slot, int id, bool touch);
    // Arms MIDI learn for the slot on the control-surface port; from_learn_button: the touch
    // Learn button asked, and is switched off when the controller arrives.
    void arm_learn (int slot, bool from_learn_button);
    // The registry parameter the port enters for a learnt slot: the custom parameter, or on a
    // knob row the parameter its key names.
    kel_midi::Parameter* learn_param (int slot) const;

    // ---- Value banks, snapshot, reset and morph; saved state (PerformControls_Banks.cpp)

    void store_bank (int bank);   // -1: the current bank
    void load_bank (int bank);
    void selection_clicked (juce::Component*, int index, juce::String const& text, int) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }
    void comboBoxChanged (juce::ComboBox* combo) override;
    virtual void snapshot_mode (bool on);
    virtual void reset_mode (bool on);
    virtual void set_reset_vals();
    // Moves every slot not excluded from bank a towards bank b; position 0..127 (127: bank b).
    void morph (int bank_a, int bank_b, int position, int force);
    void show_exclude (bool on);
    // A drag on a slot slider or a mapped slider holds the host gestures of the slot's
    // parameters from its start to its end (PerformControls_Mapping.cpp); a range slider's drag
    // sets the slot's window at its end.
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    // Appends "Perform" with "Controls" (the mappings) and "Banks" to the parent.
    void store (juce::XmlElement& parent) const;
    void restore (juce::XmlElement const& parent);

    // ---- Layout (PerformControls_Layout.cpp)

    void paint (juce::Graphics& g) override;
    void resized() override;
    std::vector<std::array<int, 4>> perform_layout (int) override;
    void show_sliders (bool relayout);
    void select_zoom (bool on);
    void lookAndFeelChanged() override;

    // juce listeners
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void valueChanged (juce::Value& value) override;

private:
    // Draws a slot's caption turned a quarter, reading upwards along the slider; declared
    // before the slots, which use it.
    class Caption_Look : public juce::LookAndFeel_V4
    {
    public:
        void drawLabel (juce::Graphics& g, juce::Label& label) override;
    };
    Caption_Look m_caption_look;

public:
    std::vector<int> m_bank_vals;        // bank b, slot i at b * n + i
    std::vector<int> m_snapshot_vals;
    bool m_snapshot_taken = false;       // snapshot off restores only values that were stored
    juce::String m_name;
    int m_num_controls = -1;
    int m_num_banks = num_banks;
    bool m_bar_layout = false;           // set by the performance page
    bool m_in_sub_panel = false;         // set by the main window
    // The most width and height the window's sub-panel gives the bank (-1: no limit); the
    // window sets them by view and form. The performance page gives the bank its whole column.
    int m_max_width = -1;
    int m_max_height = -1;
    int m_current_bank = 0;
    bool m_show_ranges = false;
    bool m_show_bank_bar = false;
    bool m_is_custom = false;
    bool m_bipolar = false;
    int m_map_slot = -1;
    bool m_mapping = false;
    bool m_store_to = false;
    bool m_select_mode = false;
    bool m_exclude_mode = false;
    std::vector<int> m_range_min = std::vector<int> (max_slots, 0);
    std::vector<int> m_range_max = std::vector<int> (max_slots, 100);
    std::vector<bool> m_excluded = std::vector<bool> (max_slots, false);
    std::vector<bool> m_inverted;
    std::vector<bool> m_shown = std::vector<bool> (max_slots, false);
    juce::OwnedArray<juce::Component> m_controls;       // LabelSlider or MySlider
    juce::OwnedArray<MyTextButton> m_map_buttons;
    juce::OwnedArray<MyTextButton> m_learn_buttons;     // touch only
    std::vector<juce::Component::SafePointer<juce::Component>> m_mapped;
    juce::OwnedArray<MyTextButton> m_exclude_buttons;
    juce::OwnedArray<juce::Label> m_learn_labels;       // touch only
    juce::OwnedArray<juce::Slider> m_range_sliders;     // custom bank only
    juce::StringArray m_labels;
    juce::StringArray m_keys;
    std::unique_ptr<juce::TextButton> m_page_button;    // touch only
    juce::TextButton m_store_button { "Store" };
    juce::TextButton m_store_to_button { "StoreTo" };
    MyTextButton m_init_button { "Init" };
    MultiCombo m_bank_combo { "Preset 1" };

private:
    // What a mapped control is made of: the part that holds its value.
    struct Target
    {
        juce::Slider* slider = nullptr;     // slider-like, the radio group's hidden slider
        juce::ComboBox* combo = nullptr;
        juce::Button* button = nullptr;
        Radio* radio = nullptr;
        int value() const;                  // no_value for anything else
        int maximum() const;
    };
    static Target target_of (juce::Component* control);

    // What a mapped slot works with, found once when it is mapped.
    struct Link
    {
        Target target;
        kel_midi::Parameter* param = nullptr;    // P, the mapped control's parameter
        kel_midi::Parameter* custom = nullptr;   // Q, the slot's custom parameter (custom bank)
    };
    // The slot's link while its control exists, else null.
    Link const* link (int slot) const;

    int slot_of_control (juce::Component const* control) const;
    // Whether the control is (a part of) the one mapped to the slot.
    bool is_mapped_to (juce::Component const* control, int slot) const;
    int bank_index (int bank) const;
    kel_midi::MIDIPort* surface_port() const;
    kel_midi::Parameter* custom_param (int slot) const;
    void make_slot (int i, bool touch, int font_size);
    void add_slot_buttons (int i, bool touch);
    void slot_moved (int slot);
    void reverse_to_slot (int slot);
    void tell_host (Link const& l, int followed, int value);
    void tell_host_mapped (Link const& l, int value);
    void push_to_control (int slot, int value);
    int mirrored (int slot, int value) const;
    void watch (int slot, juce::Component* control);
    void unwatch (int slot);
    void send_osc (juce::OSCMessage const& message) const;
    bool osc_allowed (bool need_startup) const;
    void announce_mapping (int slot, kel_midi::Parameter const& p, juce::Colour colour) const;
    void save_settings() const;
    void set_captions (int slot, juce::String const& text);
    void map_button_clicked (int slot, bool on);
    void learn_button_clicked (int slot, bool on);
    void forget_learnt (int slot);
    void bank_bar_clicked (juce::Button* button);
    void layout_bar (juce::FlexBox& column);
    void layout_desktop_sub_panel (juce::FlexBox& column);
    void layout_touch_sub_panel (juce::FlexBox& column);
    void place_range_sliders();
    bool any_shown() const;

    kel_midi::MIDIProcessor* m_hub = nullptr;
    std::vector<juce::Value> m_watched;           // per slot: the mapped control's value object
    std::vector<Link> m_links;                    // per slot; valid while m_mapped holds the control
    // A host gesture a slider drag holds open (sliderDragStarted), with what it stands on: the
    // slot whose parameter it is, and the components whose going ends it (the dragged slider,
    // the slot's mapped control and its slider). Message thread.
    struct Drag_Gesture
    {
        int slot = -1;
        std::vector<juce::Component*> causes;
        std::unique_ptr<kel_midi::Host_Gesture> gesture;
    };
    // Ends the drag's gestures of the slot (-1: all of them): at the drag's end, or mid-drag when
    // the slot is unmapped or remapped, the bank changes, or a cause goes (componentBeingDeleted).
    void end_drag_gestures (int slot = -1);
    void settle_drag_in_host();
    void componentBeingDeleted (juce::Component& component) override;

    // The host gestures the current drag holds open, and the components watched for their going
    // for that alone (not the ones UIComponent_Base binds, which it listens to already).
    std::vector<Drag_Gesture> m_drag_gestures;
    std::vector<juce::Component::SafePointer<juce::Component>> m_drag_watched;
    // The mapped control's slider being dragged, if that is what is dragged. Message thread.
    juce::Component::SafePointer<juce::Slider> m_dragged_control;
    int m_reverse_slot = -1;                      // the slot the reverse path is moving
    std::vector<juce::FlexBox> m_rows;

    JUCE_DECLARE_NON_COPYABLE (PerformControls)
};

} // namespace kel_gui
