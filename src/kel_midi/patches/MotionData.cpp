/*
 * Holds step sequences of parameter values, arranged in slots, and converts them to and from XML.
 * The description fixes the dimensions: each slot keeps one flat array of steps times values per
 * step, plus a flag per step, and MotionData adds its own flags across the steps. Storing writes
 * only slots with a non-zero param, one Data row per column. Restoring overwrites what the XML
 * mentions and leaves the rest alone, so an exact copy needs freshly constructed or cleared slots
 * as its starting point.
 */
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/StepText.h"
#include "kel_app/XmlText.h"

namespace kel_midi
{

// The names differ between the two sides: motion_banks becomes slots and motion_sub_steps becomes
// values_per_step. Negative counts turn into 0.
MotionData::Description MotionData::Description::from_options (kel_app::AudioApp_Interface::Options const& options)
{
    Description d;
    d.lanes = options.motion_slots;
    d.steps = juce::jmax (0, options.motion_steps);
    d.max_value = options.motion_max;
    d.slots = juce::jmax (0, options.motion_banks);
    d.values_per_step = juce::jmax (0, options.motion_sub_steps);
    d.type = options.motion_type;
    d.smooth = options.motion_smooth;
    d.colours = options.motion_colours;
    return d;
}

//==============================================================================
MotionData::MotionSlot::MotionSlot (int position, Description const& d, juce::StringArray const& slot_names)
    : index (position), description (d), names (slot_names)
{
    // Must come before clear, which casts both counts to size_t; a negative one would turn into an
    // enormous size.
    description.steps = juce::jmax (0, description.steps);
    description.values_per_step = juce::jmax (0, description.values_per_step);
    clear();
}

void MotionData::MotionSlot::clear (int)
{
    param = 0;
    on = true;
    smooth = true;
    values.assign ((size_t) description.steps * (size_t) description.values_per_step, 0);
    steps_on.assign ((size_t) description.steps, false);
}

int MotionData::MotionSlot::value (int step, int column) const
{
    // Values lie step by step: with 4 per step, step 2 column 3 is at 11. Widening to 64 bits
    // comes before the multiplication, so large steps cannot overflow. Column is checked only
    // against the whole array, so callers keep it below values_per_step. Outside the array, reads
    // give 0 and writes do nothing.
    auto const at = (juce::int64) step * description.values_per_step + column;
    return step >= 0 && column >= 0 && at < (juce::int64) values.size() ? values[(size_t) at] : 0;
}

void MotionData::MotionSlot::set_value (int step, int column, int v)
{
    auto const at = (juce::int64) step * description.values_per_step + column;

    if (step >= 0 && column >= 0 && at < (juce::int64) values.size())
        values[(size_t) at] = v;
}

//==============================================================================
MotionData::MotionData (Description const& d, juce::StringArray motion_names)
    : description (d), names (std::move (motion_names))
{
    // Limited before the loop, because each slot receives this description.
    description.steps = juce::jmax (0, description.steps);
    description.slots = juce::jmax (0, description.slots);
    description.values_per_step = juce::jmax (0, description.values_per_step);

    for (int i = 0; i < description.slots; ++i)
        slots.emplace_back (i, description, names);

    step_flags.assign ((size_t) description.steps, false);
}

void MotionData::store (juce::XmlElement& parent)
{
    auto* motion = parent.createNewChildElement ("Motion");
    motion->setAttribute ("on", StepText::flags_text (step_flags));

    // A param of 0 marks a slot as not worth storing, even if it holds values.
    for (int i = 0; i < (int) slots.size(); ++i)
        if (slots[(size_t) i].param != 0)
            store_slot (*motion, i);
}

void MotionData::store_slot (juce::XmlElement& motion, int position) const
{
    auto const& slot = slots[(size_t) position];
    auto* element = motion.createNewChildElement ("Slot");
    element->setAttribute ("index", position);
    element->setAttribute ("on", slot.on ? 1 : 0);
    element->setAttribute ("smooth", slot.smooth ? 1 : 0);
    element->setAttribute ("param", slot.param);

    auto const steps = num_steps();
    auto const v = values_per_step();
    // A smooth slot keeps column 0 only (when there is a column at all).
    auto const columns = slot.smooth ? juce::jmin (1, v) : v;

    // Brought to exactly num_steps() flags, cut or padded with false, whatever length the slot's
    // own list has.
    std::vector<bool> steps_on ((size_t) steps, false);
    std::copy_n (slot.steps_on.begin(), juce::jmin (slot.steps_on.size(), steps_on.size()), steps_on.begin());
    element->setAttribute ("steps_on", StepText::flags_text (steps_on));

    if (steps < 1)
        return;

    // One row per column, running across the steps. With 16 steps and 4 values per step, a slot
    // that is not smooth gives 4 rows of 16 numbers, a smooth one gives a single row.
    for (int k = 0; k < columns; ++k)
    {
        std::vector<int> row;

        for (int j = 0; j < steps; ++j)
            row.push_back (slot.value (j, k));

        auto* data = element->createNewChildElement ("Data");
        data->setAttribute ("index", k);
        data->setAttribute ("data", StepText::values_text (row));
    }
}

void MotionData::restore (juce::XmlElement const& parent)
{
    auto const* found = kel_app::find_child_ignoring_case (parent, "Motion");
    // Accepts either an element that contains Motion or the Motion element itself.
    auto const& motion = found != nullptr ? *found : parent;

    if (motion.hasAttribute ("on"))
        StepText::read_flags (motion.getStringAttribute ("on"), step_flags, num_steps());

    for (auto const* child : motion.getChildIterator())
        if (child->getTagName() == "Slot")
            restore_slot (*child);
}

void MotionData::restore_slot (juce::XmlElement const& element)
{
    auto const position = StepText::read_index (element.getStringAttribute ("index"));

    if (position < 0 || position >= (int) slots.size())
        return;

    auto& slot = slots[(size_t) position];
    // The switches count as on only for exactly 1. Smooth has to be read before the Data children,
    // since restore_data uses it to decide which columns to accept.
    slot.on = StepText::read_int (element.getStringAttribute ("on")) == 1;
    slot.smooth = StepText::read_int (element.getStringAttribute ("smooth")) == 1;
    slot.param = StepText::read_int (element.getStringAttribute ("param"));
    StepText::read_flags (element.getStringAttribute ("steps_on"), slot.steps_on, num_steps());

    for (auto const* child : element.getChildIterator())
        if (child->getTagName() == "Data")
            restore_data (slot, *child);
}

void MotionData::restore_data (MotionSlot& slot, juce::XmlElement const& element) const
{
    auto const column = StepText::read_index (element.getStringAttribute ("index"));

    // Mirrors store_slot: a smooth slot takes column 0 only.
    if (column < 0 || column >= values_per_step() || (slot.smooth && column != 0))
        return;

    auto const row = StepText::read_values (element.getStringAttribute ("data"), num_steps());

    // A row shorter than the step count leaves the remaining steps unchanged.
    for (int j = 0; j < (int) row.size(); ++j)
        slot.set_value (j, column, row[(size_t) j]);
}

} // namespace kel_midi
