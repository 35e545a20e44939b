#pragma once

#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"

#include <vector>

namespace kel_gui
{

// The bar area of a MultiSlider: one vertical bar per step, drawn from the stored values.
// Dragging values with the mouse is not built yet; the panel only shows them.
//
// Threads: the message thread only.
class MultiSliderPanel : public juce::Component
{
public:
    static constexpr int max_values = 128;

    MultiSliderPanel();

    void paint (juce::Graphics& g) override;

    int num_sliders = 16;                   // steps shown
    int min_val = 0, max_val = 127;         // shown range
    int val_range = 127;                    // max_val - min_val
    int val_offset = 0;                     // stored value = shown value - min_val + val_offset
    int bar_gap = 1;                        // free pixels on each side of a bar
    int group_size = 4;                     // steps per shading group
    juce::Colour background_colour { juce::Colours::black };
    juce::Colour bar_colour { juce::Colours::white };
    std::vector<int> vals;                  // stored value per step (max_values of them)

private:
    JUCE_DECLARE_NON_COPYABLE (MultiSliderPanel)
};

// A row of per-step values: an optional row of step-enable cells ("EnableSteps"), the bar
// panel and, for up to 16 steps, a row of value labels. The step enables shown are the lane's
// own or, while global_edit is on, the shared vector given to the constructor.
//
// Threads: the message thread only.
class MultiSlider : public UIComponent_Base, public SelectionComponent::Listener
{
public:
    static constexpr int max_labels = 16;

    // What the row reports; every operation has an empty default body, so a receiver overrides
    // only what it handles.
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

    // Rebuilds the row for count steps (limited to 0 ... MultiSliderPanel::max_values); value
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

    // SelectionComponent::Listener: a click in the enable row.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    MultiSliderPanel panel;
    SelectionComponent enable_row { "EnableSteps" };
    juce::OwnedArray<MyLabel> value_labels;  // "Val0" ...
    int num_sliders = 0;
    bool labels_wanted = true;
    bool labels_shown = false;
    bool show_enable_row = false;            // set by the owner
    bool global_edit = false;                // the enable row edits the shared vector
    std::vector<int> vals;                   // stored value per step
    std::vector<bool> slot_enables;          // the shown lane's step enables
    std::vector<bool> const* global_enables; // shared step enables; may be null, not owned
    juce::ListenerList<Listener> listeners;

private:
    void rebuild_labels();
    void show_label_values();
    void init_enable_row();

    JUCE_DECLARE_NON_COPYABLE (MultiSlider)
};

} // namespace kel_gui
