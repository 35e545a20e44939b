#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/motion/MultiSlider.h"

#include <vector>

namespace kel_gui
{

// Several lanes of per-step values (the motion lanes): the lane list ("Banks"), the lane on
// flags ("EnableBanks"), the parameter list of the lanes ("Params", hidden until asked for),
// the "Smooth" and "Global" switches and the MultiSlider that shows the current lane.
//
// Choosing a lane shows it with its parameter's range (bipolar bars for a range across 0);
// edits in the row are written into the lane. A Shift-click on a lane (a long press on touch
// screens) opens the parameter list; choosing another parameter rescales the lane's values
// into the new range. The bank reaches the parameter registry through the application's MIDI
// hub to mark the patch changed.
//
// Threads: the message thread only.
class MultiSliderBank : public UIComponent_Base,
                        public juce::Button::Listener,
                        public SelectionComponent::Listener,
                        public MultiSlider::Listener
{
public:
    // What the bank reports; every operation has an empty default body, so a receiver
    // overrides only what it handles.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameter_changed (int /*param*/) {}
        virtual void smooth_state_changed (bool /*on*/) {}
        virtual void enable_state_changed (int /*lane*/) {}
    };

    // One entry of the parameter list.
    struct Parameter
    {
        juce::String name;
        int min = 0;
        int max = 127;
        int offset = 0;
    };

    // One lane.
    struct Data
    {
        // Replaces the stored values and the step enables; an empty enable list turns all
        // `steps` step enables on.
        void set_vals (std::vector<int> const& values, std::vector<bool> const& enabled);

        int index = 0;                      // lane number from 0
        int param = 0;                      // index into params
        bool enabled = true;                // lane on
        bool smoothed = true;               // smoothed view: one value per step
        int steps = 0;
        int sub_steps = 0;                  // values per step
        std::vector<int> vals;              // steps × sub_steps stored values
        std::vector<bool> enables;          // step enables
    };

    // global_enables: the step enables shared by all lanes; may be null. Not owned.
    explicit MultiSliderBank (std::vector<bool>* global_enables, kel_app::AudioApp_Interface* app = nullptr);
    ~MultiSliderBank() override;

    // Replaces the parameter list, fills the "Params" list and refreshes the lane names.
    void set_params (std::vector<Parameter> const& new_params);
    // The lane list shows each lane's parameter name; with lane enables the "EnableBanks"
    // flags become the lanes' on flags.
    void update_bank_names();
    // Shows the current lane in the row: all values, or the first value of each step while
    // the lane is smoothed, with the lane's step enables.
    void update_multi_slider();
    // Shows lane index: its parameter's range, its view (smoothed or full) and its values.
    void show_lane (int index);
    // The smoothed (one value per step) or full view of the current lane. Leaving the smoothed
    // view copies each step's first value over the step's other values.
    void set_smooth (bool on);
    // Shows (placed beside the lane list, kept inside the bank) or hides the parameter list.
    void show_params (bool show);
    // The lane's values rescaled from one parameter's range into another's: a value outside
    // the old range becomes the new offset; an empty old range maps to the new minimum.
    static std::vector<int> rescaled (std::vector<int> const& values, Parameter const& from, Parameter const& to);
    // The entry at index, or a blank 0..127 entry when the index names none.
    Parameter get_param (int index) const;
    // The current lane, or null when there is none.
    Data* get_current_lane();

    // juce::Component
    void resized() override;

    // Touch_Base::Listener: a long press on a lane opens the parameter list.
    bool long_press_clicked (juce::Component* component) override;

    // juce::Button::Listener: "Smooth" and "Global".
    void buttonClicked (juce::Button* button) override;
    // SelectionComponent::Listener: the lane list and the lane on flags.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    // MultiSlider::Listener: edits of the current lane.
    void slider_updated (MultiSlider* slider, int step, int value) override;
    void enabled_changed (MultiSlider* slider, bool global, int step, bool on) override;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    MultiSlider multi_slider;
    std::vector<Data> data;                 // one per lane
    std::vector<Data> copied_data;          // the Copy and Paste clipboard
    std::vector<Parameter> params;
    int current_lane = 0;
    bool has_lane_enables = false;          // "EnableBanks" shown
    bool has_smooth = false;                // "Smooth" shown
    bool has_global_switch = false;         // "Global" shown
    SelectionComponent lane_selector { "Banks" };
    SelectionComponent lane_enable_selector { "EnableBanks" };
    SelectionComponent param_selector { "Params" };
    MyTextButton smooth_button { "Smooth" };
    MyTextButton global_button { "Global", "G" };   // shows "G" where "Global" does not fit
    std::vector<bool>* global_enables;      // not owned; may be null
    juce::ListenerList<Listener> listeners;

private:
    void choose_param (int index);
    void light_lane_enable();
    void mark_dirty();
    void tell_parent_slider (int step, int value);
    void tell_parent_enabled (bool global, int step, bool on);

    JUCE_DECLARE_NON_COPYABLE (MultiSliderBank)
};

} // namespace kel_gui
