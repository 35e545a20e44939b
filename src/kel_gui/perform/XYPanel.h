#pragma once

#include "kel_app/Storage_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/perform/XYPanel_Listener.h"
#include "kel_gui/perform/XYPanel_Metrics.h"
#include "kel_gui/perform/XYUI.h"

#include <array>
#include <vector>

namespace kel_midi { class MIDIProcessor; class Parameter; }

namespace kel_gui
{

class MainGUI_Base;

// One mapping set of the XY pads: slot = pad * 2 + axis (0 X, 1 Y), pads 0..3. An id counts
// into the panel's name list (-1: unmapped); the window is in percent of the parameter's range.
struct XYMapping
{
    static constexpr int num_slots = 8;

    XYMapping() { reset(); }
    void reset();
    // The set as a patch's XY records give it: an id the name list (num_names long) does not
    // hold is unmapped, a window is clamped to 0..100.
    template <typename Records>
    static XYMapping of_records (Records const& records, int num_names);
    // The same axes on the same parameters, each mapped axis with the same window: what a
    // patch keeps of a set (the inversion stays out, as does the window of an unmapped axis).
    bool same_in_patch (XYMapping const& other) const;

    std::array<int, num_slots> ids;
    std::array<int, num_slots> mins;
    std::array<int, num_slots> maxs;
    std::array<bool, num_slots> inverted;
};

template <typename Records>
XYMapping XYMapping::of_records (Records const& records, int num_names)
{
    XYMapping set;

    for (size_t slot = 0; slot < set.ids.size() && slot < records.size(); ++slot)
    {
        auto const& record = records[slot];
        set.ids[slot] = juce::isPositiveAndBelow (record.param, num_names) ? record.param : -1;
        set.maxs[slot] = juce::jlimit (0, 100, record.max);
        set.mins[slot] = juce::jlimit (0, set.maxs[slot], record.min);
    }

    return set;
}

// The four XY strips and the two mapping sets they show: the patch set (kept in each patch's XY
// slots by the main window) and the global set (kept in the settings as "xy_global"). One set is
// active; switching applies it to every pad. Axes are mapped by the pad menu, by a control's
// mapping menu (through the main window), by pick mode (a Map button, then a control) or at
// random. "Copy" takes the active set's ids, "Paste" puts them into the active set.
//
// Threads: the message thread only.
class XYPanel : public UIComponent_Base, public kel_app::Storage_Base, public juce::Button::Listener
{
public:
    // Declared in XYPanel_Listener.h, which the window includes instead of this header.
    using Listener = XYPanelListener;

    static constexpr int num_pads = 4;
    static constexpr int num_slots = XYMapping::num_slots;

    explicit XYPanel (kel_app::AudioApp_Interface* app);
    ~XYPanel() override;

    static int slot_of (int pad, bool axis_y) { return pad * 2 + (axis_y ? 1 : 0); }

    // Keeps window and hub, binds every pad's hidden sliders to its axis parameters by key.
    void init (Toolkit_Window* gui, kel_midi::MIDIProcessor* hub) override;
    // Sets the name list (registry order, no "[None]") on the panel and every strip.
    void set_names (juce::StringArray const& names);

    // Maps m_names[index] onto a pad axis through the active set (-1 unmaps). False, with the
    // axis left as it was, for a pad or index out of range, an unknown name or a parameter
    // without a control that a pad can drive. Unless quiet (a set shown again), the mapping is
    // an edit: the patch's changed state is taken again (raise_dirty), since the patch set goes
    // with the patch and a changed one is what the next Store writes.
    bool map_control (int pad, bool axis_y, int index, bool quiet);
    // Maps by mapping name onto the given set (the other set is shown only for the moment).
    bool map_control (bool global, int pad, bool axis_y, juce::String const& name);
    // Clears an axis in the active set; its window and inversion stay. Unless quiet, an edit as
    // above.
    void unmap (int pad, bool axis_y, bool quiet = false);
    // Makes a set active and applies it to the pads; push_host: every host parameter is pushed
    // to a plug-in host.
    void use_global (bool global, bool push_host);
    // The eight parameters of a set (null: unmapped or not found), pad 1 X, pad 1 Y, ...
    std::vector<kel_midi::Parameter*> get_mapped (bool global) const;

    // Pick mode for a pad axis (pad -1 ends it), or a random assignment.
    void map (int pad, bool axis_y, juce::ComboBox*, bool random);
    bool control_selected (juce::Component* c, MappingMode, int, int) override;
    bool long_press_clicked (juce::Component* c) override;
    bool option_button_clicked (juce::Component*, juce::String const&) override { return false; }
    // Each pad's home for reset mode: the values its axes' controls have now.
    void set_reset_vals();

    XYMapping& active_set() { return m_global ? m_global_xy : m_patch_xy; }
    // The registry takes the patch's changed state again and tells the patch bar (after an edit
    // of a set: the patch set counts against the slot the bar names, the global set never).
    void raise_dirty();
    // After an edit of the global set: the application saves its settings.
    void save_global();

    // "xy_global": a child "GlobalXY" with the global set's slots.
    void store (juce::XmlElement& parent) override;
    void restore (juce::XmlElement const& parent) override;

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    bool m_global = false;
    int m_columns = XYPanel_Metrics::wide_columns;
    bool m_show_copy = false;
    int m_map_pad = -1;
    bool m_map_axis_y = false;
    juce::StringArray m_names;
    std::vector<XYUI*> m_strips;
    XYMapping m_patch_xy, m_global_xy;
    std::array<int, num_slots> m_copied_ids;
    std::array<XYUI, num_pads> m_strip_parts;
    MyTextButton m_copy { "Copy" };
    MyTextButton m_paste { "Paste" };
    Listener* m_listener = nullptr;   // not owned

private:
    void apply_slot_windows (int pad, XYMapping const& set);
    void switch_map_buttons_off (MyTextButton const* except);
    kel_midi::Parameter* find_picked (juce::Component* c) const;
    void push_host_values();

    JUCE_DECLARE_NON_COPYABLE (XYPanel)
};

} // namespace kel_gui
