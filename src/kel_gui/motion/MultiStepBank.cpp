#include "kel_gui/motion/MultiStepBank.h"
#include "kel_midi/patches/SynthSeqData.h"

namespace kel_gui
{

namespace
{
    constexpr int track_w = 100;
    constexpr int row_h = 25;
    constexpr int gap = 5;
}

MultiStepBank::MultiStepBank (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "MultiSliderBank")
{
    addAndMakeVisible (track_selector);
    addChildComponent (step_on_selector);
    addChildComponent (step_active_selector);

    for (auto* grid : { &track_selector, &step_on_selector, &step_active_selector })
        grid->listener = this;
}

MultiStepBank::~MultiStepBank()
{
    for (auto* grid : { &track_selector, &step_on_selector, &step_active_selector })
        grid->listener = nullptr;
}

void MultiStepBank::init_step_row (SelectionComponent& row, juce::String const& text)
{
    auto const steps = juce::jmax (0, seq_info.steps);
    juce::StringArray items;

    for (int i = 0; i < steps; ++i)
        items.add (text);

    auto options = row.get_options();
    options.multi_select = true;
    options.fit_width = false;
    row.init (juce::jmax (1, steps), 1, items, options);
}

void MultiStepBank::set_info (kel_app::AudioApp_Interface::Options::SynthSeq const& info)
{
    seq_info = info;

    juce::StringArray tracks;

    for (int i = 0; i < seq_info.zezozi; ++i)
        tracks.add ("Track " + juce::String (i + 1));

    auto options = track_selector.get_options();
    options.fit_width = false;
    track_selector.init (1, juce::jmax (1, tracks.size()), tracks, options);

    init_step_row (step_on_selector, "On");
    init_step_row (step_active_selector, "Active");
    step_on_selector.setVisible (seq_info.has_step_on);
    step_active_selector.setVisible (seq_info.has_step_active);
    resized();
}

void MultiStepBank::set_data (kel_midi::SynthSeqData* data)
{
    seq_data = data;

    if (seq_data == nullptr)
        return;

    if (! juce::isPositiveAndBelow (current_track, (int) seq_data->tracks.size()))
        current_track = 0;

    if (! seq_data->step_on.empty())
        step_on_selector.set_selected (seq_data->step_on);

    if (! seq_data->step_active.empty())
        step_active_selector.set_selected (seq_data->step_active);
}

void MultiStepBank::set_step_flag (std::vector<bool>& step_flags, SelectionComponent const& row, int step)
{
    auto const& shown = row.get_selected_flags();

    if (juce::isPositiveAndBelow (step, (int) step_flags.size()) && juce::isPositiveAndBelow (step, (int) shown.size()))
        step_flags[(size_t) step] = shown[(size_t) step];
}

void MultiStepBank::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    if (grid == &track_selector)
    {
        if (seq_data != nullptr && juce::isPositiveAndBelow (index, (int) seq_data->tracks.size()))
            current_track = index;

        return;
    }

    if (seq_data == nullptr)
        return;

    if (grid == &step_on_selector)
    {
        set_step_flag (seq_data->step_on, step_on_selector, index);
        auto const on = juce::isPositiveAndBelow (index, (int) seq_data->step_on.size()) && seq_data->step_on[(size_t) index];
        listeners.call ([index, on] (Listener& l) { l.global_enable_updated (index, on); });
    }
    else if (grid == &step_active_selector)
    {
        set_step_flag (seq_data->step_active, step_active_selector, index);
        auto const on = juce::isPositiveAndBelow (index, (int) seq_data->step_active.size()) && seq_data->step_active[(size_t) index];
        listeners.call ([index, on] (Listener& l) { l.global_activate_updated (index, on); });
    }
}

void MultiStepBank::resized()
{
    auto area = getLocalBounds();
    track_selector.setBounds (area.removeFromLeft (track_w));
    area.removeFromLeft (gap);

    for (auto* row : { &step_on_selector, &step_active_selector })
    {
        if (! row->isVisible())
            continue;

        row->setBounds (area.removeFromTop (row_h));
        area.removeFromTop (gap);
    }
}

} // namespace kel_gui
