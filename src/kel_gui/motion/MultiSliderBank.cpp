#include "kel_gui/motion/MultiSliderBank.h"

namespace kel_gui
{

namespace
{
    constexpr int side_w = 100;
    constexpr int enable_w = 40;
    constexpr int button_h = 30;
    constexpr int gap = 5;
    constexpr int combo_h = 24;
}

//==============================================================================
// Lane

void MultiSliderBank::Data::set_vals (std::vector<int> const& values, std::vector<bool> const& enable_flags)
{
    vals = values;

    if (enable_flags.empty())
        enables.assign ((size_t) juce::jmax (0, steps), true);
    else
        enables = enable_flags;
}

//==============================================================================
// Bank

MultiSliderBank::MultiSliderBank (std::vector<bool>* shared)
    : UIComponent_Base (nullptr, "MultiSliderBank"), multi_slider (shared), global_enables (shared)
{
    addAndMakeVisible (multi_slider);
    addAndMakeVisible (lane_selector);
    addChildComponent (lane_enable_selector);
    addChildComponent (param_selector);
    addChildComponent (smooth_button);
    addChildComponent (global_button);

    smooth_button.setClickingTogglesState (true);
    smooth_button.setTooltip ("Toggle smoothed data view");
    global_button.setClickingTogglesState (true);
    global_button.setTooltip ("Switch between global motion step edit enable and slot motion step edit enable");

    smooth_button.addListener (this);
    global_button.addListener (this);
    multi_slider.add_listener (this);

    for (auto* grid : { &lane_selector, &lane_enable_selector, &param_selector })
        grid->listener = this;
}

MultiSliderBank::~MultiSliderBank()
{
    smooth_button.removeListener (this);
    global_button.removeListener (this);
    multi_slider.remove_listener (this);

    for (auto* grid : { &lane_selector, &lane_enable_selector, &param_selector })
        grid->listener = nullptr;
}

MultiSliderBank::Parameter MultiSliderBank::get_param (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) params.size()))
        return {};

    return params[(size_t) index];
}

MultiSliderBank::Data* MultiSliderBank::get_current_lane()
{
    if (! juce::isPositiveAndBelow (current_lane, (int) data.size()))
        return nullptr;

    return &data[(size_t) current_lane];
}

void MultiSliderBank::set_params (std::vector<Parameter> const& new_params)
{
    if (&new_params != &params)
        params = new_params;

    if (! params.empty())
    {
        juce::StringArray names;

        for (auto const& p : params)
            names.add (p.name);

        param_selector.init (4, 6, names, param_selector.get_options());
        resized();
    }

    update_bank_names();
}

void MultiSliderBank::update_bank_names()
{
    juce::StringArray names;
    std::vector<bool> on;

    for (auto const& lane : data)
    {
        names.add (get_param (lane.param).name);
        on.push_back (lane.enabled);
    }

    lane_selector.set_items (names, false, false);

    if (has_lane_enables)
        lane_enable_selector.set_selected (on);
}

void MultiSliderBank::update_multi_slider()
{
    auto const* lane = get_current_lane();

    if (lane == nullptr)
        return;

    if (! lane->smoothed || lane->sub_steps <= 1)
    {
        multi_slider.set_vals (lane->vals, lane->enables);
        return;
    }

    std::vector<int> firsts;

    for (size_t i = 0; i < lane->vals.size(); i += (size_t) lane->sub_steps)
        firsts.push_back (lane->vals[i]);

    multi_slider.set_vals (firsts, lane->enables);
}

//==============================================================================
// Layout

void MultiSliderBank::resized()
{
    auto area = getLocalBounds();
    auto side = area.removeFromLeft (side_w);
    area.removeFromLeft (gap);

    smooth_button.setVisible (has_smooth);

    if (has_smooth)
    {
        smooth_button.setBounds (side.removeFromTop (button_h).withTrimmedRight (gap));
        side.removeFromTop (gap);
    }

    lane_selector.setBounds (side);
    lane_enable_selector.setVisible (has_lane_enables);
    global_button.setVisible (has_lane_enables && has_global_switch);

    if (has_lane_enables)
    {
        auto column = area.removeFromLeft (enable_w);
        area.removeFromLeft (gap);

        if (has_global_switch)
        {
            global_button.setBounds (column.removeFromTop (button_h));
            column.removeFromTop (gap);
        }

        lane_enable_selector.setBounds (column);
    }

    if (! param_combos.isEmpty())
    {
        auto row = area.removeFromTop (combo_h);
        area.removeFromTop (gap);
        auto const w = row.getWidth() / param_combos.size();

        for (auto* combo : param_combos)
            combo->setBounds (row.removeFromLeft (w).withTrimmedRight (2));
    }

    multi_slider.setBounds (area);
}

//==============================================================================
// Events

void MultiSliderBank::buttonClicked (juce::Button* button)
{
    if (button == &smooth_button)
    {
        auto const on = smooth_button.getToggleState();

        if (auto* lane = get_current_lane())
            lane->smoothed = on;

        update_multi_slider();
        listeners.call ([on] (Listener& l) { l.smooth_state_changed (on); });
    }
    else if (button == &global_button)
    {
        multi_slider.global_edit = global_button.getToggleState();

        if (multi_slider.global_edit)
            multi_slider.set_enabled (global_enables);
        else
            multi_slider.set_enabled (&multi_slider.slot_enables);
    }
}

void MultiSliderBank::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    if (grid == &lane_selector && juce::isPositiveAndBelow (index, (int) data.size()))
    {
        current_lane = index;
        auto const p = get_param (data[(size_t) index].param);
        multi_slider.panel.min_val = p.min;
        multi_slider.panel.max_val = p.max;
        multi_slider.panel.val_offset = p.offset;
        multi_slider.panel.val_range = p.max - p.min;
        update_multi_slider();

        if (has_smooth)
            smooth_button.setToggleState (data[(size_t) index].smoothed, juce::dontSendNotification);
    }
    else if (grid == &lane_enable_selector && juce::isPositiveAndBelow (index, (int) data.size()))
    {
        auto const& shown = lane_enable_selector.get_selected_flags();

        if (juce::isPositiveAndBelow (index, (int) shown.size()))
            data[(size_t) index].enabled = shown[(size_t) index];

        listeners.call ([index] (Listener& l) { l.enable_state_changed (index); });
    }
}

void MultiSliderBank::slider_updated (MultiSlider*, int step, int value)
{
    auto* lane = get_current_lane();

    if (lane == nullptr)
        return;

    auto const index = (size_t) (smooth_button.getToggleState() ? step * lane->sub_steps : step);

    if (step >= 0 && index < lane->vals.size())
        lane->vals[index] = value;

    tell_parent_slider (step, value);
}

void MultiSliderBank::enabled_changed (MultiSlider*, bool global, int step, bool on)
{
    auto* target = global ? global_enables : (get_current_lane() != nullptr ? &get_current_lane()->enables : nullptr);

    if (target != nullptr && juce::isPositiveAndBelow (step, (int) target->size()))
        (*target)[(size_t) step] = on;

    tell_parent_enabled (global, step, on);
}

void MultiSliderBank::tell_parent_slider (int step, int value)
{
    if (auto* parent = dynamic_cast<MultiSlider::Listener*> (getParentComponent()))
        parent->slider_updated (&multi_slider, step, value);
}

void MultiSliderBank::tell_parent_enabled (bool global, int step, bool on)
{
    if (auto* parent = dynamic_cast<MultiSlider::Listener*> (getParentComponent()))
        parent->enabled_changed (&multi_slider, global, step, on);
}

} // namespace kel_gui
