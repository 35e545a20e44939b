#include "kel_gui/motion/MultiSlider.h"

namespace kel_gui
{

namespace
{
    constexpr int enable_row_h = 30;
    constexpr int label_h = 20;
    constexpr int row_gap = 5;
}

//==============================================================================
// Panel

MultiSliderPanel::MultiSliderPanel()
    : vals ((size_t) max_values, 0)
{
}

void MultiSliderPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (num_sliders <= 0)
        return;

    auto const w = (float) getWidth() / (float) num_sliders;
    auto const h = (float) getHeight();
    auto const range = val_range != 0 ? (float) val_range : 1.0f;

    for (int i = 0; i < num_sliders && i < (int) vals.size(); ++i)
    {
        auto const x = (float) i * w + (float) bar_gap;
        auto const bar_w = juce::jmax (1.0f, w - 2.0f * (float) bar_gap);
        auto const shown = (float) (vals[(size_t) i] + min_val - val_offset);
        auto const level = juce::jlimit (0.0f, 1.0f, (shown - (float) min_val) / range);
        auto const group_alpha = (i / juce::jmax (1, group_size)) % 2 == 0 ? 0.6f : 1.0f;

        g.setColour (background_colour.withMultipliedAlpha (group_alpha));
        g.fillRect (x, 0.0f, bar_w, h * (1.0f - level));
        g.setColour (bar_colour.withMultipliedAlpha ((level * 0.8f + 0.1f) * 0.9f));
        g.fillRect (x, h * (1.0f - level), bar_w, h * level);
    }
}

//==============================================================================
// Row

MultiSlider::MultiSlider (std::vector<bool> const* enables)
    : UIComponent_Base (nullptr, "MultiSlider"), vals ((size_t) 64, 0), global_enables (enables)
{
    addAndMakeVisible (panel);
    addChildComponent (enable_row);
    enable_row.listener = this;
    set_num_sliders (16);
}

MultiSlider::~MultiSlider()
{
    enable_row.listener = nullptr;
}

void MultiSlider::init_enable_row()
{
    Selection_Options options;
    options.multi_select = true;
    options.first_number = -1;
    options.fit_width = false;
    juce::StringArray items;

    for (int i = 0; i < num_sliders; ++i)
        items.add ("On");

    enable_row.init (juce::jmax (1, num_sliders), 1, items, options);
}

void MultiSlider::set_num_sliders (int count, bool, int)
{
    num_sliders = juce::jlimit (0, MultiSliderPanel::max_values, count);
    panel.num_sliders = num_sliders;
    rebuild_labels();
    init_enable_row();
    resized();
    repaint();
}

void MultiSlider::rebuild_labels()
{
    value_labels.clear();
    labels_shown = labels_wanted && num_sliders >= 1 && num_sliders <= max_labels;

    if (! labels_shown)
        return;

    for (int i = 0; i < num_sliders; ++i)
    {
        auto* label = value_labels.add (new MyLabel ("Val" + juce::String (i), nullptr));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (label);
    }

    show_label_values();
}

void MultiSlider::show_label_values()
{
    for (int i = 0; i < value_labels.size() && i < (int) vals.size(); ++i)
        value_labels[i]->setText (juce::String (vals[(size_t) i] - panel.val_offset + panel.min_val), juce::dontSendNotification);
}

void MultiSlider::set_vals (std::vector<int> const& values, std::vector<bool> const& enables, bool)
{
    vals = values;

    if (labels_shown)
        show_label_values();

    auto const n = juce::jmin (values.size(), panel.vals.size());
    std::copy (values.begin(), values.begin() + (std::ptrdiff_t) n, panel.vals.begin());
    panel.repaint();

    if (enables.empty())
    {
        set_enabled (global_enables);
        return;
    }

    slot_enables = enables;

    if (! global_edit)
        set_enabled (&slot_enables);
}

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
        enable_row.setBounds (area.removeFromTop (enable_row_h));
        area.removeFromTop (row_gap);
    }

    if (labels_shown)
    {
        auto row = area.removeFromBottom (label_h);
        auto const w = row.getWidth() / juce::jmax (1, value_labels.size());

        for (auto* label : value_labels)
            label->setBounds (row.removeFromLeft (w));
    }

    panel.setBounds (area);
}

void MultiSlider::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    auto const& shown = enable_row.get_selected_flags();

    if (grid != &enable_row || ! juce::isPositiveAndBelow (index, (int) shown.size()))
        return;

    auto const on = (bool) shown[(size_t) index];

    if (! global_edit)
    {
        if ((size_t) index >= slot_enables.size())
            slot_enables.resize ((size_t) index + 1, true);

        slot_enables[(size_t) index] = on;
    }

    listeners.call ([this, index, on] (Listener& l) { l.enabled_changed (this, global_edit, index, on); });
}

} // namespace kel_gui
