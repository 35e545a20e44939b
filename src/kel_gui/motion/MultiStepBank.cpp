/*
 * Surrounds a MultiStep with the controls that belong to the whole sequence: track choice, two
 * rows of step flags, length, gate, tempo, swing and resolution. set_info sizes and shows the
 * controls, and set_data then fills them from data the bank borrows, so they are called in that
 * order. Edits made here are written straight into that data and then reported. Step edits are
 * written by the inner MultiStep, and the bank only passes the report on. current_track decides
 * which track the MultiStep works on.
 */
#include "kel_gui/motion/MultiStepBank.h"
#include "kel_gui/motion/MultiStep_Metrics.h"
#include "kel_gui/motion/LaneLayout.h"
#include "kel_app/AppState.h"
#include "kel_midi/patches/SynthSeqData.h"

#include <cmath>

namespace kel_gui
{

namespace
{
    using M = MultiStep_Metrics;

    constexpr int max_length = 16;
    constexpr int max_gate = 100;

    // The sliders' current value as the whole number the data keeps.
    int whole (juce::Slider const& s)
    {
        // Rounds, because a plain cast would turn 7.9999 into 7.
        return juce::roundToInt (s.getValue());
    }

    // Shows a value from the data without reporting it; a value that is no number (a file may
    // hold one) leaves the slider as it is.
    void show_value (juce::Slider& s, double value)
    {
        // The slider fits the value to its range and interval while the data stays as it is: a
        // length of 20 shows as 16, and 20 remains stored until the slider is moved.
        if (std::isfinite (value))
            s.setValue (value, juce::dontSendNotification);
    }
}

MultiStepBank::MultiStepBank (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "MultiSliderBank"), multi_step (application)
{
    addAndMakeVisible (multi_step);
    addAndMakeVisible (track_selector);
    addChildComponent (step_on_selector);
    addChildComponent (step_active_selector);
    multi_step.add_listener (this);

    for (auto* grid : { &track_selector, &step_on_selector, &step_active_selector })
    {
        grid->listener = this;
        grid->report_on_release = false;
    }

    init_controls();
}

MultiStepBank::~MultiStepBank()
{
    // The bank registered itself with these children, so it is taken off them before the members
    // are destroyed.
    multi_step.remove_listener (this);
    res_combo.removeListener (this);

    for (auto* grid : { &track_selector, &step_on_selector, &step_active_selector })
        grid->listener = nullptr;

    for (auto* wrapper : { &len_slider, &gate_slider, &swing_slider, &bpm_slider })
        wrapper->slider.removeListener (this);
}

//==============================================================================
// Building

void MultiStepBank::init_controls()
{
    struct Control
    {
        LabelSlider& wrapper;
        int label_w;
    };

    for (auto const& c : { Control { len_slider, M::length_caption_w }, Control { gate_slider, M::caption_w },
                           Control { swing_slider, M::caption_w }, Control { bpm_slider, M::caption_w } })
    {
        auto& s = c.wrapper.slider;
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::TextBoxRight, false, M::value_box_w, M::value_box_h);
        c.wrapper.set_has_label (true, LabeledControl::Pos::left, c.label_w, -1, M::caption_font, -1, {});
        c.wrapper.caption.setJustificationType (juce::Justification::centredLeft);
        s.addListener (this);
        addChildComponent (c.wrapper);
    }

    // These two ranges are fixed, whatever the description says; those of tempo and swing come
    // with set_info.
    len_slider.slider.setRange (0.0, max_length, 1.0);
    gate_slider.slider.setRange (0.0, max_gate, 1.0);
    len_slider.setVisible (true);
    res_combo.addListener (this);
    addChildComponent (res_combo);
}

void MultiStepBank::init_step_row (SelectionComponent& row, juce::String const& text)
{
    auto const steps = juce::jmax (0, seq_info.steps);
    juce::StringArray items;

    for (int i = 0; i < steps; ++i)
        items.add (text);

    auto options = row.get_options();
    // Several steps can be on at once, so the row allows multiple selection, unlike the track
    // list, which leaves that option alone.
    options.multi_select = true;
    options.fit_width = false;
    options.notify_on_set = false;
    row.init (juce::jmax (1, steps), 1, items, options);
}

void MultiStepBank::init_track_list()
{
    juce::StringArray tracks;

    // Labels count from 1 and indices from 0, so "Track 1" is current_track 0. The number of
    // entries comes from zezozi, not from the data.
    for (int i = 0; i < seq_info.zezozi; ++i)
        tracks.add ("Track " + juce::String (i + 1));

    auto const count = juce::jmax (1, tracks.size());
    auto options = track_selector.get_options();
    options.fit_width = false;
    options.notify_on_set = false;
    // One row of tracks on touch, one column otherwise. resized makes the same choice when it
    // places the list, so the two must change together.
    track_selector.init (kel_app::AppState::is_touch() ? count : 1, kel_app::AppState::is_touch() ? 1 : count, tracks, options);
}

void MultiStepBank::set_info (Seq_Info const& info)
{
    seq_info = info;
    // This also drops the track the MultiStep was showing. Even if the data is the same as before,
    // set_data has to be called again to bring it back.
    multi_step.set_info (seq_info);
    init_track_list();
    init_step_row (step_on_selector, "On");
    init_step_row (step_active_selector, "Active");
    step_on_selector.setVisible (seq_info.has_step_on);
    step_active_selector.setVisible (seq_info.has_step_active);

    // A maximum below the minimum is raised to it, so the range cannot run backwards: 60 and 0
    // give 60 to 60.
    bpm_slider.slider.setRange (seq_info.bpm_min, juce::jmax (seq_info.bpm_min, seq_info.bpm_max), 1.0);
    swing_slider.slider.setRange (seq_info.swing_min, juce::jmax (seq_info.swing_min, seq_info.swing_max), 1.0);
    bpm_slider.setVisible (seq_info.has_bpm);
    gate_slider.setVisible (seq_info.has_gate);
    swing_slider.setVisible (seq_info.has_swing);

    MultiCombo::Options options;
    options.fit_width = false;
    res_combo.init (juce::jmax (1, seq_info.res_names.size()), 1, seq_info.res_names, options);
    res_combo.setVisible (seq_info.has_res && ! seq_info.res_names.isEmpty());

    current_track = 0;
    resized();
}

//==============================================================================
// Showing the data

kel_midi::SynthSeqData::Track* MultiStepBank::get_current_track() const
{
    if (seq_data == nullptr || ! juce::isPositiveAndBelow (current_track, (int) seq_data->tracks.size()))
        return nullptr;

    // The MultiStep keeps this pointer, so after anything that moves or removes tracks in the
    // data, set_data must be called again.
    return &seq_data->tracks[(size_t) current_track];
}

void MultiStepBank::set_data (kel_midi::SynthSeqData* data)
{
    seq_data = data;

    if (seq_data == nullptr)
    {
        multi_step.update_ui (nullptr);
        return;
    }

    // The new data may have fewer tracks: with index 3 and two tracks the choice falls back to 0.
    // With no tracks at all, get_current_track gives null.
    if (! juce::isPositiveAndBelow (current_track, (int) seq_data->tracks.size()))
        current_track = 0;

    // The list is sized by the description, so it can be shorter than the data's tracks.
    if (juce::isPositiveAndBelow (current_track, track_selector.get_items().size()))
        track_selector.set_selected_item_index (current_track, false);

    multi_step.update_ui (get_current_track());
    step_on_selector.set_selected (seq_data->step_on);
    step_active_selector.set_selected (seq_data->step_active);
    show_controls();
}

void MultiStepBank::show_controls()
{
    // seq_data is used unchecked here; set_data, the caller, has already returned if it is null.
    show_value (len_slider.slider, seq_data->length);
    show_value (gate_slider.slider, seq_data->gate);

    if (seq_info.has_bpm)
        show_value (bpm_slider.slider, seq_data->tempo);

    if (seq_info.has_swing)
        show_value (swing_slider.slider, seq_data->swing);

    // A stored index that the combo has no entry for leaves the selection unchanged. Sending no
    // notification keeps comboBoxChanged from treating this as an edit.
    if (juce::isPositiveAndBelow (seq_data->resolution, res_combo.getNumItems()))
        res_combo.setSelectedItemIndex (seq_data->resolution, juce::dontSendNotification);
}

//==============================================================================
// Edits

void MultiStepBank::set_step_flag (std::vector<bool>& step_flags, SelectionComponent const& row, int step)
{
    auto const& shown = row.get_selected_flags();

    // The row and the data can differ in length, so the step must exist in both before it is
    // copied.
    if (juce::isPositiveAndBelow (step, (int) step_flags.size()) && juce::isPositiveAndBelow (step, (int) shown.size()))
        step_flags[(size_t) step] = shown[(size_t) step];
}

void MultiStepBank::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    if (grid == &track_selector)
    {
        if (seq_data != nullptr && juce::isPositiveAndBelow (index, (int) seq_data->tracks.size()))
        {
            // Choosing a track changes only the view: no data is written and no listener is told.
            current_track = index;
            multi_step.update_ui (get_current_track());
        }

        return;
    }

    if (seq_data == nullptr)
        return;

    // Only a step both the row and the data have is written and reported.
    if (grid == &step_on_selector && juce::isPositiveAndBelow (index, (int) seq_data->step_on.size()))
    {
        set_step_flag (seq_data->step_on, step_on_selector, index);
        // The cast matters: indexing a std::vector<bool> gives a proxy, and auto alone would keep
        // a reference into the data instead of a plain bool.
        auto const on = (bool) seq_data->step_on[(size_t) index];
        listeners.call ([index, on] (Listener& l) { l.global_enable_updated (index, on); });
    }
    else if (grid == &step_active_selector && juce::isPositiveAndBelow (index, (int) seq_data->step_active.size()))
    {
        set_step_flag (seq_data->step_active, step_active_selector, index);
        auto const on = (bool) seq_data->step_active[(size_t) index];
        listeners.call ([index, on] (Listener& l) { l.global_activate_updated (index, on); });
    }
}

void MultiStepBank::report (ParamType type, int value)
{
    listeners.call ([type, value] (Listener& l) { l.param_updated (type, value); });
}

void MultiStepBank::sliderValueChanged (juce::Slider* slider)
{
    if (seq_data == nullptr)
        return;

    if (slider == &len_slider.slider)
    {
        seq_data->length = whole (*slider);
        report (ParamType::length, seq_data->length);
    }
    else if (slider == &gate_slider.slider)
    {
        seq_data->gate = whole (*slider);
        report (ParamType::gate, seq_data->gate);
    }
    else if (slider == &bpm_slider.slider)
    {
        seq_data->tempo = (float) whole (*slider);
        // Tempo is stored as a float but reported as an int, so the whole number is taken from the
        // slider again.
        report (ParamType::tempo, whole (*slider));
    }
    else if (slider == &swing_slider.slider)
    {
        seq_data->swing = whole (*slider);
        report (ParamType::swing, seq_data->swing);
    }
}

void MultiStepBank::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &res_combo || seq_data == nullptr)
        return;

    auto const index = res_combo.getSelectedItemIndex();

    // The combo gives -1 when nothing is selected, which must not be stored as a resolution.
    if (index < 0)
        return;

    seq_data->resolution = index;
    report (ParamType::resolution, index);
}

void MultiStepBank::step_updated (int step, Seq_Info::LaneData data, int value)
{
    // The MultiStep has already stored the value in the track, so nothing is written here.
    listeners.call ([step, data, value] (Listener& l) { l.step_updated (step, data, value); });
}

//==============================================================================
// Layout

juce::Rectangle<int> MultiStepBank::lay_out_controls (juce::Rectangle<int> column)
{
    for (auto* wrapper : { &bpm_slider, &len_slider, &gate_slider, &swing_slider })
    {
        if (! wrapper->isVisible())
            continue;

        // The gap is cut from the slot, so a control advances the column by control_max_h in
        // total. Hidden controls are skipped above and leave no hole.
        wrapper->setBounds (column.removeFromTop (M::control_max_h).withTrimmedBottom (M::control_gap));
    }

    if (res_combo.isVisible())
    {
        res_combo.setBounds (column.removeFromTop (M::combo_h));
        column.removeFromTop (M::gap);
    }

    return column;
}

void MultiStepBank::resized()
{
    auto area = getLocalBounds();
    auto const touch = kel_app::AppState::is_touch();
    auto const row_h = touch ? M::touch_row_h : M::list_row_h;

    auto column = lay_out_controls (area.removeFromLeft (M::controls_w));
    area.removeFromLeft (M::gap);

    if (touch)
    {
        track_selector.setBounds (area.removeFromTop (row_h));
        area.removeFromTop (M::gap);
    }
    else
    {
        // The list goes under the controls, in the column that lay_out_controls returned, with one
        // row_h per track: four tracks take 4 * row_h. An empty list still gets one row.
        track_selector.setBounds (column.removeFromTop (row_h * juce::jmax (1, track_selector.get_items().size())));
    }

    for (auto* row : { &step_on_selector, &step_active_selector })
    {
        if (! row->isVisible())
            continue;

        row->setBounds (area.removeFromTop (row_h));
        area.removeFromTop (M::gap);
    }

    // The lanes come last because they take whatever the visible rows have left.
    multi_step.setBounds (area);
}

} // namespace kel_gui
