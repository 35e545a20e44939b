/*
 * Builds a column of lanes from a sequencer description and keeps them in step with a track it
 * borrows. set_info makes the widgets and forgets the track, so update_ui has to follow before an
 * edit can take effect. From then on the track's fields reach the widgets through show_lane, and a
 * change in a widget comes back through its callback, which finds the lane and step and passes
 * them to set_data_val. The hook, the store and the report to listeners happen there, in that
 * order.
 */
#include "kel_gui/motion/MultiStep.h"
#include "kel_gui/motion/MultiStep_Metrics.h"
#include "kel_gui/motion/LaneLayout.h"
#include "kel_app/AppState.h"

#include <algorithm>

namespace kel_gui
{

namespace
{
    using M = MultiStep_Metrics;

    constexpr int note_start = 36;
    constexpr int bar_max = 127;
}

//==============================================================================
// Building

MultiStep::Lane_Kind MultiStep::kind_of (int description_kind)
{
    switch (description_kind)
    {
        case 0: return Lane_Kind::on_off;
        case 2: return Lane_Kind::notes;
        case 3: return Lane_Kind::bars;
        default: return Lane_Kind::none;
    }
}

MultiStep::MultiStep (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "MultiStep")
{
}

MultiStep::~MultiStep()
{
    clear_lanes();
}

void MultiStep::clear_lanes()
{
    for (auto& row : lane_components)
    {
        if (auto* grid = dynamic_cast<SelectionComponent*> (row.component.get()))
            grid->listener = nullptr;
        else if (auto* bars = dynamic_cast<MultiSlider*> (row.component.get()))
            bars->remove_listener (this);

        for (auto* s : row.note_sliders)
            s->removeListener (this);
    }

    // In each row the sliders are declared after the component, so they are destroyed first, while
    // the parent they remove themselves from still exists.
    lane_components.clear();
}

void MultiStep::set_info (Seq_Info const& info)
{
    clear_lanes();
    seq_info = info;
    // The new lanes show nothing of the old track; with null here, set_data_val refuses edits
    // until update_ui is called.
    track = nullptr;

    for (int i = 0; i < (int) seq_info.lanes.size(); ++i)
    {
        Lane_Row row;
        row.lane = seq_info.get_lane (i);
        row.kind = kind_of (row.lane.kind);
        row.component = build_lane (row, "Lane " + juce::String (i));

        // The sliders take their names from the row's component, so it has to exist first: step 3
        // of lane 0 is "Lane 0 3".
        if (row.kind == Lane_Kind::notes)
            build_note_sliders (row);

        if (row.component != nullptr)
            addAndMakeVisible (*row.component);

        // Rows without a component are kept too, so a row's index equals its lane index. Moving
        // the row leaves the component at the same address, so the pointers that row_of compares
        // stay valid.
        lane_components.push_back (std::move (row));
    }

    // The new children need bounds even when this component's own size is unchanged, in which case
    // JUCE would not call resized.
    resized();
}

std::unique_ptr<juce::Component> MultiStep::build_lane (Lane_Row const& row, juce::String const& name)
{
    // A negative count becomes 0, because the cast to size_t below would turn -1 into a huge size.
    auto const steps = juce::jmax (0, seq_info.steps);

    switch (row.kind)
    {
        case Lane_Kind::on_off:
        {
            auto grid = std::make_unique<SelectionComponent> (name);
            auto options = grid->get_options();
            options.multi_select = true;
            options.fit_width = false;
            options.notify_on_set = false;
            grid->init (juce::jmax (1, steps), 1, repeated (row.lane.name, steps), options);
            grid->set_selected (std::vector<bool> ((size_t) steps, false));
            grid->report_on_release = false;
            grid->listener = this;
            return grid;
        }
        case Lane_Kind::notes:
            return std::make_unique<StepContainer> (name);
        case Lane_Kind::bars:
        {
            auto bars = std::make_unique<MultiSlider> (nullptr);
            bars->setName (name);
            bars->set_num_sliders (steps);
            bars->panel.min_val = 0;
            bars->panel.max_val = bar_max;
            bars->panel.val_range = bar_max;
            bars->add_listener (this);
            return bars;
        }
        case Lane_Kind::none:
            break;
    }

    return {};
}

void MultiStep::build_note_sliders (Lane_Row& row)
{
    auto* container = row.component.get();

    for (int k = 0; k < juce::jmax (0, seq_info.steps); ++k)
    {
        auto* s = row.note_sliders.add (new NoteSlider (container->getName() + " " + juce::String (k),
                                                        seq_info.note_slider_option));
        s->setSliderStyle (juce::Slider::IncDecButtons);
        s->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
        s->setTextBoxStyle (juce::Slider::TextBoxAbove, false, M::note_box_w, M::note_box_h);
        s->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        s->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::black);
        s->setRange (seq_info.note_min, juce::jmax (seq_info.note_min, seq_info.note_max), 1.0);
        s->setValue (note_start, juce::dontSendNotification);
        // Added last, so that none of the set-up above can arrive in sliderValueChanged as an
        // edit.
        s->addListener (this);
        container->addAndMakeVisible (s);
    }
}

//==============================================================================
// Showing a track

int MultiStep::shown_steps (Lane_Row const& row) const
{
    if (track == nullptr)
        return 0;

    auto widgets = 0;

    if (auto* grid = dynamic_cast<SelectionComponent*> (row.component.get()))
        widgets = grid->get_items().size();
    else if (row.kind == Lane_Kind::notes)
        widgets = row.note_sliders.size();
    else if (auto* bars = dynamic_cast<MultiSlider*> (row.component.get()))
        widgets = bars->num_sliders;

    // The smaller count bounds the loops in show_lane: 16 widgets and 12 steps give 12, 8 widgets
    // and 12 steps give 8. A lane that built nothing gives 0.
    return juce::jmin (widgets, (int) track->steps.size());
}

void MultiStep::show_lane (Lane_Row& row)
{
    auto const n = shown_steps (row);
    auto const data = row.lane.lane_data;
    // The lambda uses track without a check. It is called only for k below n, and n is 0 when
    // there is no track.
    auto field = [this, data] (int k) { return read_field (track->steps[(size_t) k], data); };

    if (auto* grid = dynamic_cast<SelectionComponent*> (row.component.get()))
    {
        // Works on a copy of the grid's flags, so cells from n on keep their state.
        auto flags = grid->get_selected_flags();
        flags.resize ((size_t) grid->get_items().size(), false);

        for (int k = 0; k < n; ++k)
            flags[(size_t) k] = field (k) == 1;

        grid->set_selected (flags);
        grid->show_selection (false, false);
    }
    else if (row.kind == Lane_Kind::notes)
    {
        // Without dontSendNotification a value shown would come back through sliderValueChanged as
        // an edit. The slider also limits what it shows: with note_max 72, a stored 80 appears as
        // 72 while the track keeps 80.
        for (int k = 0; k < n; ++k)
            row.note_sliders[k]->setValue (field (k), juce::dontSendNotification);
    }
    else if (auto* bars = dynamic_cast<MultiSlider*> (row.component.get()))
    {
        auto values = bars->vals;
        values.resize ((size_t) bars->num_sliders, 0);

        for (int k = 0; k < n; ++k)
            values[(size_t) k] = field (k);

        bars->set_vals (values, {});
    }
}

void MultiStep::update_ui (Track* shown)
{
    track = shown;

    if (track == nullptr)
        return;

    for (auto& row : lane_components)
        show_lane (row);
}

//==============================================================================
// Step fields

int MultiStep::read_field (kel_midi::SynthSeqData::Step const& step, LaneData data)
{
    switch (data)
    {
        case Seq_Info::LANE_NOTE: return step.note;
        case Seq_Info::LANE_VELOCITY: return step.velocity;
        case Seq_Info::LANE_GATE: return step.gate;
        case Seq_Info::LANE_STEP_FLAG: return step.flag ? 1 : 0;
        case Seq_Info::LANE_TRIGGER: return step.trigger ? 1 : 0;
    }

    return -1;
}

void MultiStep::write_field (kel_midi::SynthSeqData::Step& step, LaneData data, int value)
{
    // A flag is set by exactly 1 and cleared by any other number, so a hook that returns 2 for a
    // trigger clears it.
    switch (data)
    {
        case Seq_Info::LANE_NOTE: step.note = value; break;
        case Seq_Info::LANE_VELOCITY: step.velocity = value; break;
        case Seq_Info::LANE_GATE: step.gate = value; break;
        case Seq_Info::LANE_STEP_FLAG: step.flag = value == 1; break;
        case Seq_Info::LANE_TRIGGER: step.trigger = value == 1; break;
    }
}

bool MultiStep::set_data_val (int step, LaneData data, int value, ValueHook const& hook, juce::Component* lane)
{
    // Checked before the hook runs, so a hook is never called for a step the track does not have.
    if (track == nullptr || ! juce::isPositiveAndBelow (step, (int) track->steps.size()))
        return false;

    auto const asked = value;

    if (hook)
    {
        // The hook returns whether to use its value, then the value. Asked for 1, {true, 0} stores
        // 0, while {false, 0} leaves the 1 standing: a hook can replace an edit but not cancel it.
        auto const [use, replaced] = hook (step, value, lane);

        if (use)
            value = replaced;
    }

    // Stored before the redraw and the report, because show_lane reads the value back from the
    // track and a listener may do the same.
    write_field (track->steps[(size_t) step], data, value);

    // A hook that changed the value: the lane shows what was stored, not what was clicked.
    if (value != asked)
        if (auto const r = row_of (lane); r >= 0)
            show_lane (lane_components[(size_t) r]);

    listeners.call ([step, data, value] (Listener& l) { l.step_updated (step, data, value); });
    return true;
}

//==============================================================================
// Edits

int MultiStep::row_of (juce::Component const* component) const
{
    // Lanes that built nothing hold a null component, so without this check a null argument would
    // match the first of them.
    if (component == nullptr)
        return -1;

    for (size_t i = 0; i < lane_components.size(); ++i)
        if (lane_components[i].component.get() == component)
            return (int) i;

    return -1;
}

void MultiStep::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    auto const r = row_of (grid);
    auto* cells = dynamic_cast<SelectionComponent*> (grid);

    if (r < 0 || cells == nullptr)
        return;

    // The new state is read from the grid's flags, as the click brings only the index. An index
    // outside them counts as off.
    auto const& flags = cells->get_selected_flags();
    auto const on = juce::isPositiveAndBelow (index, (int) flags.size()) && flags[(size_t) index];
    auto const& row = lane_components[(size_t) r];
    // The row's hook is passed by reference and runs during this call, so it must not rebuild the
    // lanes with set_info.
    set_data_val (index, row.lane.lane_data, on ? 1 : 0, row.lane.value_hook, grid);
}

void MultiStep::slider_updated (MultiSlider* slider, int step, int value)
{
    auto const r = row_of (slider);

    if (r < 0)
        return;

    auto const& row = lane_components[(size_t) r];
    set_data_val (step, row.lane.lane_data, value, row.lane.value_hook, slider);
}

void MultiStep::sliderValueChanged (juce::Slider* slider)
{
    for (auto const& row : lane_components)
    {
        // The slider's place in its row is the step. A slider that is no NoteSlider casts to null,
        // and indexOf then gives -1.
        auto const k = row.note_sliders.indexOf (dynamic_cast<NoteSlider*> (slider));

        if (k >= 0)
        {
            set_data_val (k, row.lane.lane_data, (int) slider->getValue());
            return;
        }
    }

    UIComponent_Base::sliderValueChanged (slider);
}

//==============================================================================
// Access

juce::Component* MultiStep::get_lane_component (int index) const
{
    return juce::isPositiveAndBelow (index, (int) lane_components.size()) ? lane_components[(size_t) index].component.get()
                                                                           : nullptr;
}

StepContainer* MultiStep::get_note_row (int index) const
{
    return dynamic_cast<StepContainer*> (get_lane_component (index));
}

NoteSlider* MultiStep::get_note_slider (int index, int step) const
{
    if (! juce::isPositiveAndBelow (index, (int) lane_components.size()))
        return nullptr;

    // OwnedArray returns null for an index out of range, so step needs no check, and a lane
    // without note sliders gives null.
    return lane_components[(size_t) index].note_sliders[step];
}

MultiSlider* MultiStep::get_bar_row (int index) const
{
    return dynamic_cast<MultiSlider*> (get_lane_component (index));
}

SelectionComponent* MultiStep::get_on_off_row (int index) const
{
    return dynamic_cast<SelectionComponent*> (get_lane_component (index));
}

//==============================================================================
// Drawing and layout

void MultiStep::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void MultiStep::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    auto const note_h = (float) (kel_app::AppState::is_touch() ? M::note_max_h_touch : M::note_max_h);

    for (auto& row : lane_components)
    {
        if (row.component == nullptr)
            continue;

        // Lanes share the height equally until one reaches its maximum; what it cannot use goes to
        // the others. Bar lanes have no maximum and so take up the slack. The margin applies above
        // and below each lane.
        auto item = juce::FlexItem (*row.component).withFlex (1.0f).withMargin ({ M::lane_gap, 0, M::lane_gap, 0 });

        if (row.kind == Lane_Kind::on_off)
            item = item.withMaxHeight ((float) M::on_off_max_h);
        else if (row.kind == Lane_Kind::notes)
            item = item.withMaxHeight (note_h);

        column.items.add (item);
    }

    column.performLayout (getLocalBounds());
}

} // namespace kel_gui
