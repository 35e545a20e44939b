#pragma once

#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <vector>

namespace kel_gui
{

// The bar area of a MultiSlider: one vertical bar per step. A press or a drag sets the value of
// each step the pointer passes over from its height; with Shift held each vertical move nudges
// the step by one. Bars grow from the bottom (unipolar) or up and down from the middle
// (bipolar, centre_offset not -1).
//
// Values have two forms: the panel keeps shown values (min_val ... max_val) in vals; listeners
// are told stored values, shown - min_val + val_offset. A range of zero width (min_val equal to
// max_val, or a bipolar maximum of 0) draws flat bars and maps every drag to min_val.
//
// Threads: the message thread only.
class MultiSliderPanel : public juce::Component
{
public:
    // Most steps a panel shows (128 steps of 64 values each).
    static constexpr int max_sliders = 128 * 64;

    // What a drag reports: the step and its new stored value.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void slider_updated (int step, int value) = 0;
    };

    MultiSliderPanel();

    // Shows count steps (limited to 0 ... max_sliders); values and heights follow the count.
    void set_num_sliders (int count);
    // Takes stored values, one per step; missing steps show min_val, extra values are ignored.
    void set_stored_vals (std::vector<int> const& stored);
    // Sets one step to a shown value (clamped to the range) as a drag would, telling the
    // listeners. A step outside the panel does nothing.
    void set_shown_val (int step, int value);
    // Recomputes the bar heights; from_stored first turns vals from stored into shown values.
    void calc_internal_vals (bool from_stored);
    // The step under x (panel coordinates), or -1.
    int step_at (int x) const;
    bool is_bipolar() const { return centre_offset != -1; }

    // Hooks for a panel that clears on a press (clear_val) or reacts to each edit.
    virtual bool clear_val() { return false; }
    virtual int update_slider (int /*step*/, int value) { return value; }

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (juce::MouseEvent const& e) override;
    void mouseDrag (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const& e) override;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    int num_sliders = 16;                   // steps shown
    int slider_width = 20;                  // step width in pixels (from the layout)
    int slider_height = 100;                // bar area height in pixels (from the layout)
    int min_val = 0, max_val = 127;         // shown range
    int val_range = 127;                    // max_val - min_val, kept in step by the owner
    int val_offset = 0;                     // stored value = shown value - min_val + val_offset
    int bar_gap = 1;                        // free pixels on each side of a bar
    int group_size = 4;                     // steps per shading group
    int centre_offset = -1;                 // -1: unipolar; otherwise bars grow from the middle
    int x_origin = 0, y_origin = 0;         // top-left of the first bar
    int last_drag_y = -1;                   // y of the previous Shift-drag event
    bool press_taken = false;               // the press of the gesture going on reached the bars
    bool variable_widths = true;            // bar positions from bar_starts and bar_ends
    bool shade_by_value = true;             // bar brightness follows the value
    juce::Colour background_colour { juce::Colours::black };
    juce::Colour bar_colour { juce::Colours::white };
    std::vector<int> vals;                  // shown value per step, num_sliders of them
    std::vector<int> heights;               // bar height per step in pixels
    juce::Array<int> bar_starts, bar_ends;  // left and right x of each bar

private:
    void drag_to (juce::MouseEvent const& e);
    void nudge (int step, int y);
    void store (int step, int value, int height);
    // The value a bar of height h shows, and the height a value gets.
    int value_for_height (int h) const;
    int height_for_value (int value) const;
    juce::Range<int> bar_span (int step) const;
    void paint_step (juce::Graphics& g, int step) const;

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (MultiSliderPanel)
};

// A row of per-step values: an optional row of step-enable cells ("Enable"), the bar panel
// and, for up to 16 steps, a row of value labels ("Val0" ...), which a user may type into. The
// step enables shown are the lane's own or, while global_edit is on, the shared vector given to
// the constructor.
//
// Threads: the message thread only.
class MultiSlider : public UIComponent_Base,
                    public SelectionComponent::Listener,
                    public MultiSliderPanel::Listener,
                    public juce::Label::Listener
{
public:
    static constexpr int max_labels = 16;

    // What the row reports; every operation has an empty default body, so a receiver overrides
    // only what it handles. Values are stored values.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void slider_updated (MultiSlider*, int /*step*/, int /*value*/) {}
        virtual void enabled_changed (MultiSlider*, bool /*global*/, int /*step*/, bool /*on*/) {}
    };

    // enables: the step enables shared by all lanes; may be null. Not owned.
    explicit MultiSlider (std::vector<bool> const* enables);
    ~MultiSlider() override;

    // Rebuilds the row for count steps (limited to 0 ... MultiSliderPanel::max_sliders); value
    // labels exist only for 1 ... 16 steps. The other two arguments are not read.
    void set_num_sliders (int count, bool = false, int = 0);
    // Shows stored values and the lane's step enables; empty enables show the shared vector.
    // The bool is not read.
    void set_vals (std::vector<int> const& values, std::vector<bool> const& enables, bool = false);
    // The enable row shows these flags; null or an empty vector changes nothing.
    void set_enabled (std::vector<bool> const* step_flags);

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // MultiSliderPanel::Listener: a drag set a step.
    void slider_updated (int step, int value) override;
    // SelectionComponent::Listener: a click in the enable row.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    // juce::Label::Listener: a typed value moves its bar as a drag would.
    void labelTextChanged (juce::Label* label) override;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    MultiSliderPanel panel;
    SelectionComponent enable_row { "Enable" };
    juce::OwnedArray<MyLabel> value_labels;  // "Val0" ...
    int num_sliders = 0;
    bool labels_wanted = true;
    bool labels_shown = false;
    bool show_enable_row = false;            // set by the owner
    bool global_edit = false;                // the enable row edits the shared vector
    std::vector<int> vals;                   // stored value per step, num_sliders of them
    std::vector<bool> slot_enables;          // the shown lane's step enables
    std::vector<bool> const* global_enables; // shared step enables; may be null, not owned
    juce::ListenerList<Listener> listeners;

private:
    void rebuild_labels();
    void show_label (int step);
    void init_enable_row();

    JUCE_DECLARE_NON_COPYABLE (MultiSlider)
};

} // namespace kel_gui
