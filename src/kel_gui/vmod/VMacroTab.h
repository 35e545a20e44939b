#pragma once

#include "kel_gui/section/UIComponent_Section.h"
#include "kel_midi/params/Parameter.h"

#include <memory>
#include <vector>

namespace kel_midi { class Preset; class VMacro; }

namespace kel_gui
{

class LabelMultiCombo;
class VMacro;
class Value_Attachment;

// One destination of a virtual macro ("Dest A" to "Dest D"): the destination choice, and the
// start, end and depth the engine macro drives that destination with. The tab follows its four
// parameters into the engine macro's destination record, whoever sets them (the user, a patch
// load, paste, reset, randomise).
//
// Threads: the message thread. Values set on other threads arrive through the attachments (the
// setting thread touches no component and no engine field), so every change reaches the engine
// record on the message thread, in the order the values were set.
class VMacroTab : public UIComponent_Section
{
public:
    // Told after the destination changed.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dest_changed() = 0;
    };

    // The value a start, end or depth command carries.
    enum class Field { start = 0, end = 1, depth = 2 };

    // Control positions of the four bound parameters.
    enum Control : int { control_dest = 0, control_start = 1, control_end = 2, control_depth = 3 };

    VMacroTab (kel_app::AudioApp_Interface& app, VMacro& owner, int macro_index, int tab_index, int section_number,
               juce::StringArray const& dest_names, juce::Array<kel_midi::Parameter*> const& dest_params,
               Listener* listener);
    ~VMacroTab() override;

    // A destination index (0 or more), or the section's own.
    void handleCommandMessage (int command) override;
    // A patch was loaded into the parameters (without their callbacks): the tab takes its
    // destination, and the start and end the patch holds, into the controls and the engine.
    void load_from (kel_midi::Preset const& patch);

    void resized() override;
    int control_changed (int index, int value) override;
    void update_dirty_state (bool show, bool) override;
    // juce::ComboBox::Listener: a pick in the destination grid is the user's own choice.
    void comboBoxChanged (juce::ComboBox* box) override;

    // The destination in the engine: whether the tab drives a parameter.
    bool has_dest() const;
    kel_midi::Parameter* get_dest_param() const { return dest_param; }
    kel_midi::Parameter* get_start_param() const { return start_param; }
    kel_midi::Parameter* get_end_param() const { return end_param; }
    kel_midi::Parameter* get_depth_param() const { return depth_param; }
    juce::Slider* get_slider (Control control) const;
    LabelMultiCombo* get_dest_control() const;

    VMacro& vmacro;
    juce::Array<kel_midi::Parameter*> const& dest_params;   // the page's, entry 0 null ("None")
    int const vmacro_index;
    int const tab_index;
    int current_dest = 0;
    bool single_view = false;
    Listener* dest_listener;

private:
    // A range start or end takes: a destination's, or their own without one.
    struct Range
    {
        int min = 0;
        int max = 127;
        bool bipolar = false;
        int value_offset = -1;
    };

    static Range range_of (kel_midi::Parameter const& dest);

    // Applies a destination choice; a user's own choice starts the range afresh, any other
    // keeps the start and end the parameters hold (a patch brings them).
    void apply_dest (int dest, bool user_choice);
    void apply_field (Field field, int value);
    // Gives start or end the destination's range; the value is min or max for a user's choice,
    // else the parameter's own, kept inside the range.
    int take_range (kel_midi::Parameter& target, Control control, kel_midi::Parameter const& dest, int fresh_value,
                    bool user_choice);
    void set_range (kel_midi::Parameter& target, Control control, Range const& range, int value);
    void enable_values (bool on);
    kel_midi::VMacro* engine_macro();
    // A value of the dest parameter (kind 0) or of a field (kind 1 + the field).
    void apply_value (int kind, int value);

    kel_midi::Parameter* dest_param = nullptr;
    kel_midi::Parameter* start_param = nullptr;
    kel_midi::Parameter* end_param = nullptr;
    kel_midi::Parameter* depth_param = nullptr;
    Range start_range, end_range;   // their own ranges, as the registry built them
    bool picking = false;   // message thread: a grid pick is being applied
    bool loading = false;   // message thread: load_from is applying a patch
    std::vector<std::unique_ptr<Value_Attachment>> attachments;   // last: they go before what they reach

    JUCE_DECLARE_NON_COPYABLE (VMacroTab)
};

} // namespace kel_gui
