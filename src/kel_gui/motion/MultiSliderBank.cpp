/*
 * Keeps several lanes of step values and shows one of them at a time in a single MultiSlider row.
 * Choosing a lane runs show_lane, which loads the parameter's range into the panel and goes on
 * through set_smooth to update_multi_slider, where the values reach the row. Edits come back
 * through slider_updated and enabled_changed, which write into the current lane or the shared step
 * enables and then tell the parent component. The state behind all this is data, params and
 * current_lane; lookups check their index, so an empty bank or a stale lane number leads to an
 * early return or a blank entry.
 */
#include "kel_gui/motion/MultiSliderBank.h"
#include "kel_gui/motion/Motion_Metrics.h"
#include "kel_gui/motion/LaneLayout.h"
#include "kel_app/AppState.h"
#include "kel_midi/params/Parameters.h"

#include <cmath>
#include <limits>

namespace kel_gui
{

namespace
{
    using M = Motion_Metrics;
}

//==============================================================================
// Lane

void MultiSliderBank::Data::set_vals (std::vector<int> const& values, std::vector<bool> const& enable_flags)
{
    vals = values;

    // The default flags are sized from steps, so steps must be set before a call with an empty
    // enable list; a negative count gives no flags.
    if (enable_flags.empty())
        enables.assign ((size_t) juce::jmax (0, steps), true);
    else
        enables = enable_flags;
}

//==============================================================================
// Bank

MultiSliderBank::MultiSliderBank (std::vector<bool>* shared, kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "MultiSliderBank"), multi_slider (shared), global_enables (shared)
{
    addAndMakeVisible (multi_slider);
    addAndMakeVisible (lane_selector);
    // Added hidden: resized() shows the lane enables and both switches according to the has_
    // flags, and show_params() shows the parameter list.
    addChildComponent (lane_enable_selector);
    addChildComponent (param_selector);
    addChildComponent (smooth_button);
    addChildComponent (global_button);

    smooth_button.setClickingTogglesState (true);
    smooth_button.setTooltip ("Toggle smoothed data view");
    global_button.setClickingTogglesState (true);
    global_button.setTooltip ("Switch between global motion step edit enable and slot motion step edit enable");

    // Both switches show "on" as the selected cells of the lists beside them do.
    for (auto* button : { &smooth_button, &global_button })
    {
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (SelectionComponent::default_highlight));
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->addListener (this);
    }

    multi_slider.add_listener (this);

    // Each grid acts on the click: a lane shown, a lane switched, a parameter chosen.
    for (auto* grid : { &lane_selector, &lane_enable_selector, &param_selector })
    {
        grid->listener = this;
        grid->report_on_release = false;
    }
}

MultiSliderBank::~MultiSliderBank()
{
    // The bank is registered as a listener with its own members, which outlive this body, so it
    // detaches from each of them before they are destroyed.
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
    // The pointer returned below points into data, so it must not be kept across a change to that
    // vector's size.
    if (! juce::isPositiveAndBelow (current_lane, (int) data.size()))
        return nullptr;

    return &data[(size_t) current_lane];
}

void MultiSliderBank::set_params (std::vector<Parameter> const& new_params)
{
    // The caller may edit params in place and pass it back in; then there is nothing to copy and
    // the call just refreshes the lists.
    if (&new_params != &params)
        params = new_params;

    if (! params.empty())
    {
        juce::StringArray names;

        for (auto const& p : params)
            names.add (p.name);

        // A page of a few columns and rows at most, no more than the names need.
        auto const columns = juce::jmin (kel_app::AppState::is_touch() ? M::touch_param_columns : M::param_columns, names.size());
        // Rounds up so that a part-filled last row counts: 10 names in 4 columns give (10 + 3) / 4
        // = 3 rows, then limited to param_rows. The names are not empty here, which keeps the
        // divisor from being 0 through their count.
        auto const rows = juce::jlimit (1, M::param_rows, (names.size() + columns - 1) / columns);
        auto options = param_selector.get_options();
        options.fit_width = false;
        options.cell_w = M::param_cell_w;
        options.notify_on_set = false;   // a new list chooses no parameter
        param_selector.init (columns, rows, names, options);
        // Lays out again so that a parameter list that is open gets bounds that fit its new cells.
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

    // With one value or none per step there is nothing to thin out. The test also guards the loop
    // below, which would not advance with sub_steps at 0.
    if (! lane->smoothed || lane->sub_steps <= 1)
    {
        multi_slider.set_vals (lane->vals, lane->enables);
        return;
    }

    std::vector<int> firsts;

    // With sub_steps 4 and 12 values this picks indices 0, 4 and 8, one bar per step.
    for (size_t i = 0; i < lane->vals.size(); i += (size_t) lane->sub_steps)
        firsts.push_back (lane->vals[i]);

    multi_slider.set_vals (firsts, lane->enables);
}

void MultiSliderBank::set_smooth (bool on)
{
    auto* lane = get_current_lane();

    if (lane == nullptr)
        return;

    auto const sub = juce::jmax (1, lane->sub_steps);

    // Runs on the change from smoothed to full alone, so it must come before lane->smoothed is
    // overwritten; showing a lane that is already full keeps its fine values. With sub 4, index 6
    // reads 6 - 2 = 4, the first value of its step, which the loop leaves unchanged.
    if (lane->smoothed != on && ! on && lane->steps > 0)
        for (size_t i = 0; i < lane->vals.size(); ++i)
            lane->vals[i] = lane->vals[i - i % (size_t) sub];

    // The flag is set first because update_multi_slider() reads it, and the bar count next so that
    // the row has the right length when the values arrive: 16 steps of 4 values give 16 bars
    // smoothed and 64 in full.
    lane->smoothed = on;
    multi_slider.set_num_sliders (on ? lane->steps : lane->steps * sub);
    update_multi_slider();
}

std::vector<int> MultiSliderBank::rescaled (std::vector<int> const& values, Parameter const& from, Parameter const& to)
{
    std::vector<int> out;
    out.reserve (values.size());

    for (auto const v : values)
    {
        // Widened to 64 bits so that subtracting the offset cannot overflow an int.
        auto const d = (juce::int64) v - from.offset;
        double w = 0.0;

        // An example from 0..127 with offset 0 to 0..63 with offset 10: 100 becomes 100 / 127 * 63
        // = 49.6, cut to 49, plus 10 is 59. The equality test avoids a division by zero.
        if (d >= from.min && d <= from.max)
            w = from.max != from.min ? (double) (d - from.min) / ((double) from.max - from.min) * ((double) to.max - to.min) + to.min
                                     : to.min;

        // The cast drops the fraction towards zero. The sum is limited while still a double, since
        // converting an out-of-range double to int is undefined.
        out.push_back ((int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                                           (double) (juce::int64) w + to.offset));
    }

    return out;
}

//==============================================================================
// Layout

void MultiSliderBank::resized()
{
    auto area = getLocalBounds();
    auto const touch = kel_app::AppState::is_touch();
    // The has_ flags take effect here, so an owner that changes one must have resized() run before
    // the controls follow.
    smooth_button.setVisible (has_smooth);
    lane_enable_selector.setVisible (has_lane_enables);
    global_button.setVisible (has_lane_enables && has_global_switch);

    // Desktop: columns at the left of the row; touch screens: rows above it.
    auto take = [&area, touch] (int size)
    {
        auto const part = touch ? area.removeFromTop (size) : area.removeFromLeft (size);
        touch ? area.removeFromTop (M::bank_gap) : area.removeFromLeft (M::bank_gap);
        return part;
    };

    // On touch screens with the switch, the block is two rows and a gap: the switch and the gap
    // come off the top, which leaves one row for the lane list.
    auto side = take (touch ? (has_smooth ? 2 * M::touch_row_h + M::bank_gap : M::touch_row_h) : M::side_w);

    if (has_smooth)
    {
        smooth_button.setBounds (touch ? side.removeFromTop (M::touch_row_h).withWidth (M::side_w)
                                       : side.removeFromTop (M::button_h).withTrimmedRight (M::bank_gap));
        side.removeFromTop (M::bank_gap);
    }

    lane_selector.setBounds (side);

    if (has_lane_enables)
    {
        auto column = take (touch ? (has_global_switch ? 2 * M::touch_row_h + M::bank_gap : M::touch_row_h) : M::enable_w);

        if (has_global_switch)
        {
            global_button.setBounds (touch ? column.removeFromTop (M::touch_row_h).withWidth (M::enable_w)
                                           : column.removeFromTop (M::button_h));
            column.removeFromTop (M::bank_gap);
        }

        lane_enable_selector.setBounds (column);
    }

    multi_slider.setBounds (area);

    // The open list is placed relative to the lane list, so it has to be placed again once that
    // has moved.
    if (param_selector.isVisible())
        show_params (true);
}

void MultiSliderBank::show_params (bool show)
{
    if (! show || param_selector.get_items().isEmpty())
        return param_selector.setVisible (false);

    auto const selector = lane_selector.getBounds();
    auto const at = kel_app::AppState::is_touch() ? juce::Point<int> (0, selector.getBottom() + M::bank_gap)
                                   : juce::Point<int> (selector.getRight() + M::bank_gap, selector.getY());
    // The computed size read below is the result of this call, which is given the space left
    // beyond the anchor point.
    param_selector.calc_bounds (juce::jmax (0, getWidth() - at.x), juce::jmax (0, getHeight() - at.y));
    auto const w = juce::jmin (param_selector.get_computed_width(), getWidth());
    auto const h = juce::jmin (param_selector.get_computed_height(), getHeight());
    auto x = at.x, y = at.y;

    // A list that would cross the right edge moves left by its own width, but not past 0. In a
    // bank 400 wide, an anchor at 250 with a list 200 wide gives x = 50. The same is done for the
    // height.
    if (x + w > getWidth())
        x = juce::jmax (0, x - w);

    if (y + h > getHeight())
        y = juce::jmax (0, y - h);

    param_selector.setBounds (x, y, w, h);

    if (auto const* lane = get_current_lane())
        param_selector.set_selected_item_index (lane->param, false);

    param_selector.toFront (false);
    param_selector.setVisible (true);
}

//==============================================================================
// Events

bool MultiSliderBank::long_press_clicked (juce::Component*)
{
    show_params (true);
    return true;
}

void MultiSliderBank::buttonClicked (juce::Button* button)
{
    if (button == &smooth_button)
    {
        // The button flips its state before it calls its listeners, so this is already the new
        // state.
        auto const on = smooth_button.getToggleState();
        set_smooth (on);
        listeners.call ([on] (Listener& l) { l.smooth_state_changed (on); });
    }
    else if (button == &global_button)
    {
        // Switches which flags the row shows: the shared vector, or the row's own copy of the
        // shown lane's enables. enabled_changed() receives the matching global argument and picks
        // the vector to write.
        multi_slider.global_edit = global_button.getToggleState();

        if (multi_slider.global_edit)
            multi_slider.set_enabled (global_enables);
        else
            multi_slider.set_enabled (&multi_slider.slot_enables);
    }
}

void MultiSliderBank::selection_clicked (juce::Component* grid, int index, juce::String const&, int modifiers)
{
    if (grid == &lane_selector)
    {
        // The lane is changed first so that the parameter list, if opened, marks the new lane's
        // parameter. A click without Shift closes a list that is open.
        show_lane (index);
        show_params ((modifiers & juce::ModifierKeys::shiftModifier) != 0);
    }
    else if (grid == &param_selector)
    {
        choose_param (index);
    }
    else if (grid == &lane_enable_selector && juce::isPositiveAndBelow (index, (int) data.size()))
    {
        // The grid holds the state after the click, so the lane copies the flag from it instead of
        // toggling its own.
        auto const& shown = lane_enable_selector.get_selected_flags();

        if (juce::isPositiveAndBelow (index, (int) shown.size()))
            data[(size_t) index].enabled = shown[(size_t) index];

        listeners.call ([index] (Listener& l) { l.enable_state_changed (index); });
        mark_dirty();
    }
}

void MultiSliderBank::show_lane (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) data.size()))
        return;

    current_lane = index;
    auto const& lane = data[(size_t) index];
    auto const p = get_param (lane.param);
    auto& panel = multi_slider.panel;
    // The range is set before set_smooth() hands over the values, because the panel turns stored
    // values into shown ones with min_val and val_offset.
    panel.min_val = p.min;
    panel.max_val = p.max;
    panel.val_offset = p.offset;
    panel.val_range = p.max - p.min;
    // -64..63 gives 0, bars from the middle. -10..0 gives -1, bars from the bottom, because a
    // bipolar maximum of 0 would draw flat bars.
    panel.centre_offset = p.max >= 1 && p.min < 0 ? 0 : -1;

    // Without a notification buttonClicked() does not run, so showing a lane is not reported as a
    // change of its smooth state.
    if (has_smooth)
        smooth_button.setToggleState (lane.smoothed, juce::dontSendNotification);

    // Passing the lane's own state rebuilds the row and changes none of the lane's values.
    set_smooth (lane.smoothed);
}

void MultiSliderBank::choose_param (int index)
{
    show_params (false);
    auto* lane = get_current_lane();

    // Choosing the parameter the lane already has stops here, so its values are not reset and the
    // patch is not marked as changed.
    if (lane == nullptr || ! juce::isPositiveAndBelow (index, (int) params.size()) || index == lane->param)
        return;

    mark_dirty();
    // Rescaling needs the old parameter, so lane->param is replaced afterwards. The empty enable
    // list turns all the lane's step enables on again.
    lane->set_vals (rescaled (lane->vals, get_param (lane->param), get_param (index)), {});
    lane->param = index;
    show_lane (current_lane);
    update_bank_names();
    listeners.call ([index] (Listener& l) { l.parameter_changed (index); });
}

void MultiSliderBank::slider_updated (MultiSlider*, int step, int value)
{
    auto* lane = get_current_lane();

    if (lane == nullptr)
        return;

    // The smoothed view shows the first value of each step.
    auto const smoothed = lane->smoothed && lane->sub_steps > 1;
    // With 4 values per step, an edit of smoothed bar 3 goes to index 12. The other three values
    // of the step stay as they are until set_smooth() leaves the smoothed view.
    auto const index = (size_t) (smoothed ? step * lane->sub_steps : step);

    // step is tested for its sign because a negative one becomes a huge index when cast to size_t.
    if (step >= 0 && index < lane->vals.size())
        lane->vals[index] = value;

    light_lane_enable();
    // The parent receives the bar number as shown, not the index into the lane's values.
    tell_parent_slider (step, value);
}

// An edit lights the lane's cell in the lane-enable list; the lane's own flag stays.
void MultiSliderBank::light_lane_enable()
{
    if (! has_lane_enables)
        return;

    auto flags = lane_enable_selector.get_selected_flags();

    if (! juce::isPositiveAndBelow (current_lane, (int) flags.size()))
        return;

    flags[(size_t) current_lane] = true;
    lane_enable_selector.set_selected (flags);
}

void MultiSliderBank::enabled_changed (MultiSlider*, bool global, int step, bool on)
{
    // Null when the shared vector is absent or no lane is current. Then nothing is written, but
    // the parent is still told.
    auto* target = global ? global_enables : (get_current_lane() != nullptr ? &get_current_lane()->enables : nullptr);

    if (target != nullptr && juce::isPositiveAndBelow (step, (int) target->size()))
        (*target)[(size_t) step] = on;

    tell_parent_enabled (global, step, on);
}

void MultiSliderBank::mark_dirty()
{
    if (auto* registry = get_registry())
        registry->update_dirty_state (true, nullptr);
}

void MultiSliderBank::tell_parent_slider (int step, int value)
{
    // The parent is looked up at each call, so it needs no registration: it must be the direct
    // parent and implement MultiSlider::Listener, otherwise the edit goes no further.
    if (auto* parent = dynamic_cast<MultiSlider::Listener*> (getParentComponent()))
        parent->slider_updated (&multi_slider, step, value);
}

void MultiSliderBank::tell_parent_enabled (bool global, int step, bool on)
{
    if (auto* parent = dynamic_cast<MultiSlider::Listener*> (getParentComponent()))
        parent->enabled_changed (&multi_slider, global, step, on);
}

} // namespace kel_gui
