#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"

#include <functional>
#include <vector>

namespace kel_midi { class MIDIProcessor; }

namespace kel_gui
{

class MainGUI_Base;

// The performance control bank: a row of assignable controls, each a slider with its mapping
// toggle and an optional range slider. A control is assigned to another control of the editor
// (a parameter's bound control); moving the slider then sets that control through its XY
// source, as an XY pad does. Assignments are kept by parameter key so they survive a restart.
//
// Threads: the message thread only.
class PerformControls : public UIComponent_Base, public juce::Button::Listener
{
public:
    using Change_Callback = std::function<void (int control, double value)>;

    enum ColourIds
    {
        frameColourId = 0x4b31100
    };

    static constexpr int max_controls = 64;

    PerformControls (kel_app::AudioApp_Interface* app, juce::String const& name);
    ~PerformControls() override;

    // Creates count slots (clamped to 0..max_controls; earlier slots and their assignments
    // go), labelled from labels where given, else "1", "2" ... on_change hears every slider move
    // (may be empty). The first flag is not read; nor is the second.
    void init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub, int count, bool, bool,
               juce::StringArray const& labels, Change_Callback on_change);
    using UIComponent_Base::init;

    // Rotary knobs (true) or horizontal faders (false).
    void set_slider_style (bool knobs);

    // Assigns control to the target (an editor control; null clears). An index outside the
    // bank is refused.
    juce::Result map_control (int control, juce::Component* target);
    juce::Result clear_control (int control);
    // The component assigned to a control (null: none, or the index is outside the bank).
    juce::Component* get_assigned (int control) const;
    // The parameter key kept for a control (empty: none).
    juce::String get_assigned_key (int control) const;
    int get_num_controls() const { return (int) slots.size(); }

    // Marks each mapping toggle on when its control is assigned, and repaints the bank.
    void refresh_midi_mapped_status();

    // Writes one child "control" per slot with attributes "index" and "key" (assigned slots only).
    void store (juce::XmlElement& element) const;
    // Reads those children; a key that names no parameter of the registry is kept and written
    // again by store. A child whose index is outside the bank is skipped.
    void restore (juce::XmlElement const& element);

    // juce::Button::Listener: the mapping toggles.
    void buttonClicked (juce::Button* button) override;
    // juce::Slider::Listener: a moved slider drives its assigned control and the callback.
    void sliderValueChanged (juce::Slider* slider) override;
    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool assigned_only = true;     // a bank named "Perform" shows only its assigned controls
    bool frameless = false;        // no grey frame, compact layout
    bool range_mode = false;       // the range sliders are shown
    bool knob_style = true;        // what set_slider_style chose
    juce::OwnedArray<MySlider> sliders;          // one per control
    juce::OwnedArray<MyTextButton> map_buttons;  // one mapping toggle per control
    juce::OwnedArray<MySlider> range_sliders;    // one per control, hidden unless range_mode

private:
    struct Slot
    {
        juce::Component::SafePointer<juce::Component> assigned;
        juce::String key;      // the parameter key of the assigned control, when known
    };

    bool slot_shown (int control) const;
    juce::String key_for (juce::Component* target);
    juce::Component* control_for_key (juce::String const& key);
    void clear_slots();
    void style_slider (MySlider& slider);

    std::vector<Slot> slots;
    Change_Callback on_change;

    JUCE_DECLARE_NON_COPYABLE (PerformControls)
};

} // namespace kel_gui
