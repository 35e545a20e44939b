/*
 * Draws a row of value bars, turns mouse movement and typed numbers into values, and shows an
 * on/off cell above each step. The panel works in shown values, while the row and its listeners
 * use stored ones: shown = stored + min_val - val_offset. An edit by mouse or label ends in the
 * panel's store(), which reports the stored value to the row; the row updates its own copy and
 * label and tells its listeners. Values set from code come in through set_vals and are not
 * reported back. The panel caches a pixel height for each bar, which must be worked out again when
 * the size or range changes.
 */
#include "kel_gui/motion/MultiSlider.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/motion/Motion_Metrics.h"
#include "kel_gui/sliders/MySlider.h"

#include <cmath>
#include <limits>

namespace kel_gui
{

namespace
{
    using M = Motion_Metrics;

    juce::uint8 alpha_times (juce::Colour colour, double factor)
    {
        // Full alpha 255 times 0.6 gives 153. The limit keeps a factor above 1 from wrapping round
        // in the 8-bit result.
        return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (colour.getAlpha() * factor));
    }
}

//==============================================================================
// Panel

MultiSliderPanel::MultiSliderPanel()
{
    set_num_sliders (num_sliders);
}

void MultiSliderPanel::set_num_sliders (int count)
{
    num_sliders = juce::jlimit (0, max_sliders, count);
    // Bars that remain keep their values, and new ones start at the minimum. Bar positions are not
    // updated here; resized() does that.
    vals.resize ((size_t) num_sliders, min_val);
    heights.resize ((size_t) num_sliders, 0);
    last_drag_y = -1;
}

void MultiSliderPanel::set_stored_vals (std::vector<int> const& stored)
{
    // val_offset is the stored form of min_val, so steps missing from the list show the minimum.
    // Surplus stored values are ignored.
    vals.assign ((size_t) num_sliders, val_offset);
    std::copy_n (stored.begin(), juce::jmin (stored.size(), vals.size()), vals.begin());
    calc_internal_vals (true);
    repaint();
}

void MultiSliderPanel::set_shown_val (int step, int value)
{
    if (! juce::isPositiveAndBelow (step, num_sliders))
        return;

    // Takes a shown value and, unlike set_stored_vals, goes through store, so listeners hear of
    // it. The two ends are sorted first because jlimit needs the lower one first.
    auto const v = juce::jlimit (juce::jmin (min_val, max_val), juce::jmax (min_val, max_val), value);
    store (step, v, height_for_value (v));
}

int MultiSliderPanel::height_for_value (int value) const
{
    // Without a height there is no pixel scale. paint_step draws nothing then, and resized() works
    // out the heights again.
    if (slider_height == 0)
        return value;

    double h = 0.0;

    // Zero sits at mid-height in the bipolar case: with a maximum of 63 and 200 pixels, 0 gives
    // 100, 63 gives 200, and -64 falls just below 0 and is limited to 0. In the other case, 50 in
    // a range of 100 from 0 also gives 100.
    if (is_bipolar())
        h = max_val != 0 ? ((double) value / max_val) * slider_height * 0.5 + slider_height * 0.5 : slider_height * 0.5;
    else
        h = val_range != 0 ? slider_height * (((double) value - min_val) / val_range) : 0.0;

    return juce::jlimit (0, juce::jmax (0, slider_height), (int) h);
}

int MultiSliderPanel::value_for_height (int h) const
{
    if (slider_height <= 0)
        return min_val;

    if (! is_bipolar())
        return (int) (min_val + val_range * ((double) h / slider_height));

    // Each half is scaled to its own end, so both ends can be reached although they differ in
    // size. With -64..63 over 200 pixels, height 0 gives -64, 50 gives -32, 100 gives 0 and 150
    // gives 31, as 31.5 is cut towards zero.
    auto const half = slider_height * 0.5;
    auto const v = h <= half ? min_val * ((half - h) / half) : max_val * ((h - half) / half);
    return (int) v;
}

// With from_stored, vals holds stored numbers and is converted in place, so a second such call
// without new stored values would shift them again. Without it, vals is already in shown form and
// is just limited and measured.
void MultiSliderPanel::calc_internal_vals (bool from_stored)
{
    vals.resize ((size_t) num_sliders, from_stored ? val_offset : min_val);
    heights.assign ((size_t) num_sliders, 0);

    // A value outside the range (from a file, or a range that changed) shows at its end.
    auto const low = (juce::int64) juce::jmin (min_val, max_val);
    auto const high = (juce::int64) juce::jmax (min_val, max_val);

    for (size_t i = 0; i < vals.size(); ++i)
    {
        // Stored 64 with min_val -64 and offset 0 shows as 0. The 64-bit sum keeps an extreme
        // stored value from overflowing before it is limited.
        auto const shown = from_stored ? (juce::int64) vals[i] + min_val - val_offset : (juce::int64) vals[i];
        vals[i] = (int) juce::jlimit (low, high, shown);
        heights[i] = height_for_value (vals[i]);
    }
}

void MultiSliderPanel::resized()
{
    auto const width = getWidth() - x_origin;
    slider_width = num_sliders > 0 ? width / num_sliders : 0;
    slider_height = getHeight() - y_origin;
    bar_starts.clearQuick();
    bar_ends.clearQuick();

    // Equal items across the width, each with bar_gap free pixels at either side (none when the
    // items are too narrow to keep a bar between the gaps).
    auto const item = num_sliders > 0 ? (double) width / num_sliders : 0.0;
    auto const gap = item >= 3.0 * bar_gap ? bar_gap : 0;

    for (int i = 0; i < num_sliders; ++i)
    {
        // Rounding each edge spreads the leftover pixels: 16 bars in 300 pixels are 18.75 wide, so
        // the first runs from 0 to 19 and the second from 19 to 38 before gaps, counted from
        // x_origin, and the last ends at 300.
        auto const left = x_origin + (int) std::lround (i * item);
        auto const right = x_origin + (int) std::lround ((i + 1) * item);
        bar_starts.add (left + gap);
        bar_ends.add (juce::jmax (left + gap, right - gap));
    }

    // The values are already in shown form; only their heights depend on the new size.
    calc_internal_vals (false);
    repaint();
}

// x counts from x_origin. With equal widths the result can lie past the last bar: 300 pixels over
// 16 bars give a width of 18, and x = 290 gives 16, so callers must check it. With variable
// widths, a position in a gap gives -1.
int MultiSliderPanel::step_at (int x) const
{
    if (! variable_widths)
        return slider_width > 0 ? x / slider_width : -1;

    for (int i = 0; i < bar_starts.size() && i < bar_ends.size(); ++i)
        if (x + x_origin >= bar_starts[i] && x + x_origin < bar_ends[i])
            return i;

    return -1;
}

void MultiSliderPanel::mouseDown (juce::MouseEvent const& e)
{
    press_taken = Input_Gate::takes_press (*this);
    drag_to (e);
}

void MultiSliderPanel::mouseDrag (juce::MouseEvent const& e)
{
    // JUCE hands the bars the drag of a press they never saw (the press that closed an open
    // grid, which is gone by the drag): such a drag sets nothing.
    if (press_taken)
        drag_to (e);
}

void MultiSliderPanel::mouseUp (juce::MouseEvent const&)
{
    // The next Shift drag then starts from a fresh reference height.
    last_drag_y = -1;
    press_taken = false;
}

void MultiSliderPanel::drag_to (juce::MouseEvent const& e)
{
    // JUCE hands presses and drags to a disabled panel too.
    if (! Input_Gate::takes_press (*this))
        return;

    auto const x = e.x - x_origin;

    // This must come before step_at, whose division would round a small negative x to step 0.
    if (x < 0)
        return;

    auto const y = e.y - y_origin;
    auto const step = step_at (x);

    if (! juce::isPositiveAndBelow (step, juce::jmin (num_sliders, (int) vals.size())))
        return;

    if (e.mods.isShiftDown())
        return nudge (step, y);

    auto const clear = clear_val();
    // y grows downwards, so the height is turned round: y = 50 of 200 gives 150, and positions
    // above or below the bars are limited to the ends. Height 0, used for clearing, becomes
    // min_val.
    auto const h = clear ? 0 : slider_height - juce::jlimit (0, juce::jmax (0, slider_height), y);

    // Moving sideways within a bar, or holding still, reports nothing.
    if (h == heights[(size_t) step])
        return;

    // The pointer's height is kept rather than recomputed from the value, so the bar follows the
    // mouse smoothly: in a 0..10 range over 200 pixels, heights 100 to 119 all give 5.
    store (step, value_for_height (h), h);
}

// Fine adjustment: the first event only sets the reference height, and each later one at a
// different height moves the value by exactly 1, however far the mouse went. The reference is
// shared by all steps, so it carries over when the drag crosses to another bar.
void MultiSliderPanel::nudge (int step, int y)
{
    if (last_drag_y == -1 || y == last_drag_y)
    {
        last_drag_y = y;
        return;
    }

    auto const up = y < last_drag_y;
    last_drag_y = y;
    auto const value = vals[(size_t) step];
    auto const next = up ? juce::jmin (max_val, value + 1) : juce::jmax (min_val, value - 1);

    if (next == value)
        return;

    store (step, next, height_for_value (next));
}

// Mouse, Shift and label edits all end here. Callers must pass a valid step and a value already
// within the range.
void MultiSliderPanel::store (int step, int value, int height)
{
    vals[(size_t) step] = value;
    heights[(size_t) step] = height;
    update_slider (step, value);
    // Back to stored form: with min_val -64 and offset 0, a shown 0 is reported as 64. The sum is
    // done in 64 bits and limited to what an int can hold.
    auto const stored = (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                                            (juce::int64) val_offset + value - min_val);
    listeners.call ([step, stored] (Listener& l) { l.slider_updated (step, stored); });
    auto const span = bar_span (step);
    // Repaints this bar's strip alone, with the gaps at both sides.
    repaint (span.getStart() - bar_gap, 0, span.getLength() + 2 * bar_gap, getHeight());
}

juce::Range<int> MultiSliderPanel::bar_span (int step) const
{
    if (variable_widths && step < bar_starts.size() && step < bar_ends.size())
        return { bar_starts[step], bar_ends[step] };

    // Equal whole-pixel widths; a bar narrower than its two gaps gets length 0 and is not painted.
    auto const left = x_origin + step * slider_width + bar_gap;
    return { left, left + juce::jmax (0, slider_width - 2 * bar_gap) };
}

void MultiSliderPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    for (int i = 0; i < num_sliders && i < (int) heights.size(); ++i)
        paint_step (g, i);
}

void MultiSliderPanel::paint_step (juce::Graphics& g, int step) const
{
    auto const span = bar_span (step);
    auto const x = span.getStart();
    auto const w = span.getLength();
    // Groups of steps alternate in background strength: with a group size of 4, steps 0 to 3 use
    // 0.6 and steps 4 to 7 use 1.0.
    auto const group_alpha = (step / juce::jmax (1, group_size)) % 2 == 0 ? 0.6 : 1.0;
    auto const background = background_colour.withAlpha (alpha_times (background_colour, group_alpha));
    auto const h = heights[(size_t) step];
    auto const top = y_origin;

    if (slider_height <= 0 || w <= 0)
        return;

    if (! is_bipolar())
    {
        g.setColour (background);
        g.fillRect (x, top, w, slider_height - h);
        // The shade runs from 0.09 for an empty bar to 0.81 for a full one.
        auto const shade = shade_by_value ? ((std::abs ((double) h) / slider_height) * 0.8 + 0.1) * 0.9 : 1.0;
        g.setColour (bar_colour.withAlpha (alpha_times (bar_colour, shade)));
        g.fillRect (x, top + slider_height - h, w, h);
        return;
    }

    g.setColour (background);
    g.fillRect (x, top, w, slider_height - 1);
    auto const half = slider_height / 2;
    // Bipolar bars grow from the middle line. With half = 100, height 150 draws 50 pixels upwards,
    // less centre_offset, and height 50 draws 50 downwards; exactly 100 draws no bar.
    auto const middle = top + slider_height - half;
    auto const up = h > half;
    auto const length = up ? h - (centre_offset + half) : half - h;
    auto const shade = shade_by_value && half > 0 ? ((double) length / half) * 0.8 + 0.2 : 1.0;
    g.setColour (bar_colour.withAlpha (alpha_times (bar_colour, shade)));

    if (up)
        g.fillRect (x, middle - length, w, length);
    else
        g.fillRect (x, middle, w, length);
}

//==============================================================================
// Row

MultiSlider::MultiSlider (std::vector<bool> const* enables)
    : UIComponent_Base (nullptr, "MultiSlider"), global_enables (enables)
{
    // The enables pointer is kept but not owned, so the vector must outlive this row. It may be
    // null, which set_enabled ignores.
    addAndMakeVisible (panel);
    addChildComponent (enable_row);
    enable_row.listener = this;
    enable_row.report_on_release = false;   // a step switches on the click
    panel.add_listener (this);
    set_num_sliders (16);
}

MultiSlider::~MultiSlider()
{
    enable_row.listener = nullptr;
    panel.remove_listener (this);

    for (auto* label : value_labels)
        label->removeListener (this);
}

void MultiSlider::init_enable_row()
{
    Selection_Options options;
    options.multi_select = true;
    options.first_number = -1;
    options.fit_width = false;
    options.notify_on_set = false;   // a rebuilt row switches no step
    juce::StringArray items;

    for (int i = 0; i < num_sliders; ++i)
        items.add ("On");

    // With no steps the grid still gets one column, though no items.
    enable_row.init (juce::jmax (1, num_sliders), 1, items, options);
}

void MultiSlider::set_num_sliders (int count, bool, int)
{
    num_sliders = juce::jlimit (0, MultiSliderPanel::max_sliders, count);
    // The panel and vals take the new count before the labels are rebuilt, because show_label
    // reads both. labels_shown must in turn be settled before resized() reserves room for the
    // labels. Added steps start with stored value 0.
    panel.set_num_sliders (num_sliders);
    vals.resize ((size_t) num_sliders, 0);
    rebuild_labels();
    init_enable_row();
    resized();
    panel.resized();    // the bars follow the count even when the panel keeps its size
    repaint();
}

void MultiSlider::rebuild_labels()
{
    for (auto* label : value_labels)
        label->removeListener (this);

    value_labels.clear();
    labels_shown = labels_wanted && num_sliders >= 1 && num_sliders <= max_labels;

    if (! labels_shown)
        return;

    for (int i = 0; i < num_sliders; ++i)
    {
        auto* label = value_labels.add (new MyLabel ("Val" + juce::String (i), nullptr));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        // One click opens the editor, and losing the focus discards the typed text.
        label->setEditable (true, true, true);
        label->addListener (this);
        addAndMakeVisible (label);
        show_label (i);
    }
}

void MultiSlider::show_label (int step)
{
    // Converts the stored value to the shown one. Without dontSendNotification the new text could
    // come back as a user edit through labelTextChanged.
    if (juce::isPositiveAndBelow (step, value_labels.size()) && juce::isPositiveAndBelow (step, (int) vals.size()))
        value_labels[step]->setText (juce::String ((juce::int64) vals[(size_t) step] - panel.val_offset + panel.min_val),
                                     juce::dontSendNotification);
}

void MultiSlider::set_vals (std::vector<int> const& values, std::vector<bool> const& enables, bool)
{
    vals.assign ((size_t) num_sliders, panel.val_offset);
    std::copy_n (values.begin(), juce::jmin (values.size(), vals.size()), vals.begin());

    for (int i = 0; i < value_labels.size(); ++i)
        show_label (i);

    panel.set_stored_vals (vals);
    repaint();

    // Without enables of its own, a lane shows the shared ones, and slot_enables keeps its earlier
    // content.
    if (enables.empty())
    {
        set_enabled (global_enables);
        return;
    }

    slot_enables = enables;

    // In global mode the lane's enables are just remembered, and the row goes on showing the
    // shared flags.
    if (! global_edit)
        set_enabled (&slot_enables);
}

// Changes what the row shows, not slot_enables. A null or empty list leaves the row as it is.
void MultiSlider::set_enabled (std::vector<bool> const* step_flags)
{
    if (step_flags == nullptr || step_flags->empty())
        return;

    enable_row.set_selected (*step_flags);
}

void MultiSlider::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void MultiSlider::resized()
{
    if (num_sliders <= 0)
        return;

    auto area = getLocalBounds();
    enable_row.setVisible (show_enable_row);

    if (show_enable_row)
    {
        enable_row.setBounds (area.removeFromTop (M::enable_row_h));
        area.removeFromTop (M::enable_row_gap);
    }

    if (labels_shown)
    {
        auto row = area.removeFromBottom (M::label_h);
        auto const w = (double) row.getWidth() / juce::jmax (1, value_labels.size());

        for (int i = 0; i < value_labels.size(); ++i)
        {
            // Edges are rounded like those of the bars, so neighbouring labels meet without gaps
            // or overlaps.
            auto const left = row.getX() + (int) std::lround (i * w);
            auto const right = row.getX() + (int) std::lround ((i + 1) * w);
            value_labels[i]->setBounds (left, row.getY(), right - left, row.getHeight());
        }
    }

    panel.setBounds (area);
}

void MultiSlider::slider_updated (int step, int value)
{
    if (! juce::isPositiveAndBelow (step, (int) vals.size()))
        return;

    // value arrives in stored form, as vals keeps it, and is passed on unchanged.
    vals[(size_t) step] = value;
    show_label (step);
    listeners.call ([this, step, value] (Listener& l) { l.slider_updated (this, step, value); });
}

void MultiSlider::labelTextChanged (juce::Label* label)
{
    // A label that is not in the row gives -1. Typing 200 into a 0..127 row stores 127, and the
    // label then shows 127.
    auto const step = value_labels.indexOf (dynamic_cast<MyLabel*> (label));

    if (step < 0)
        return;

    // The panel clamps into the range and reports the stored value back through slider_updated;
    // a text that is not a number sets nothing, and the label shows the value again.
    if (auto const typed = MySlider::typed_number (label->getText()))
        panel.set_shown_val (step, (int) *typed);

    show_label (step);
    repaint();
}

void MultiSlider::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    auto const& shown = enable_row.get_selected_flags();

    if (grid != &enable_row || ! juce::isPositiveAndBelow (index, (int) shown.size()))
        return;

    auto const on = (bool) shown[(size_t) index];

    if (! global_edit)
    {
        // Steps not yet in the list count as on: switching step 5 off in an empty list makes steps
        // 0 to 4 on and step 5 off.
        if ((size_t) index >= slot_enables.size())
            slot_enables.resize ((size_t) index + 1, true);

        slot_enables[(size_t) index] = on;
    }

    // The shared flags are not written here; global_edit tells the listener which set the change
    // belongs to.
    listeners.call ([this, index, on] (Listener& l) { l.enabled_changed (this, global_edit, index, on); });
}

} // namespace kel_gui
