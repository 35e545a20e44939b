#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/perform/XYUI.h"

#include <array>
#include <vector>

namespace kel_midi { class MIDIProcessor; class Parameter; }

namespace kel_gui
{

class MainGUI_Base;

// The four XY pads with their two assignment sets: the global set (kept in the settings) and
// the patch's set (kept in each patch). Each set names eight parameters by mapping name, two
// axes per pad (slot pad * 2 + axis, axis false = X, true = Y); the pads show one set at a
// time. "Copy" takes the shown set, "Paste" puts it into the shown set.
//
// Threads: the message thread only.
class XYPanel : public UIComponent_Base, public juce::Button::Listener
{
public:
    // What the panel asks its owner (the main window); every method has a neutral default so a
    // listener overrides only what it answers.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual juce::StringArray xyp_get_rand_assignments() { return {}; }
        virtual kel_midi::Parameter* xyp_get_rand_assignment (juce::String const&, bool) { return nullptr; }
    };

    static constexpr int num_pads = 4;
    static constexpr int num_slots = num_pads * 2;
    static constexpr int selector_room = 70;   // left margin kept for the selector bar
    static constexpr int default_range_low = 0;
    static constexpr int default_range_high = 100;

    using Assignments = std::array<juce::String, num_slots>;

    explicit XYPanel (kel_app::AudioApp_Interface* app);
    ~XYPanel() override;

    // Keeps the window and hub, hands the mappable names to the pads and shows the current set.
    void init (MainGUI_Base* window, kel_midi::MIDIProcessor* hub) override;

    // The pads show the global set (true) or the patch's set (false). The second flag is not read.
    void use_global (bool global, bool);
    // The eight parameters of one set, resolved by mapping name through the registry (null for
    // an empty slot, an unknown name or no registry).
    std::vector<kel_midi::Parameter const*> get_mapped (bool global) const;
    // Puts the mapping name on slot (pad 0..3) and axis of a set; the pads follow when that set
    // is shown. An out-of-range slot is refused.
    juce::Result map_control (bool global, int slot, bool axis, juce::String const& mapping_name);
    // Empties slot and axis of the shown set. An out-of-range slot is refused.
    juce::Result unmap (int slot, bool axis);

    // Writes the global set into the element as attributes "x0", "y0" ... "x3", "y3".
    void store (juce::XmlElement& element) const;
    // Reads the global set from those attributes; a missing attribute leaves its slot.
    void restore (juce::XmlElement const& element);

    Assignments const& get_assignments (bool of_global) const { return of_global ? global_set : patch_set; }
    static int slot_index (int pad, bool axis) { return pad * 2 + (axis ? 1 : 0); }

    // juce::Button::Listener: "Copy" and "Paste".
    void buttonClicked (juce::Button* button) override;
    // juce::Component: "Copy" and "Paste" in a column at the right, the pads in a row.
    void resized() override;

    Listener* listener = nullptr;                 // not owned
    juce::StringArray mappable_names;             // the names the pads' axis lists offer
    juce::OwnedArray<XYUI> xy_pads;               // the four pads
    bool global = false;                          // the pads show the global set
    bool leave_selector_room = true;              // room for the selector bar on the left, "Copy" shown
    Assignments global_set;                       // mapping names; empty: none
    Assignments patch_set;
    Assignments clipboard;                        // what "Copy" took
    bool has_clipboard = false;
    std::array<int, num_slots> range_low;         // per slot, the patch's range (low)
    std::array<int, num_slots> range_high;        // per slot, the patch's range (high)

    MyTextButton copy_button { "Copy" };
    MyTextButton paste_button { "Paste" };

private:
    void show_set();
    Assignments& set_for (bool g) { return g ? global_set : patch_set; }

    JUCE_DECLARE_NON_COPYABLE (XYPanel)
};

} // namespace kel_gui
