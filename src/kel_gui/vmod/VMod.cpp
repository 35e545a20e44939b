/*
 * Turns the section's five parameters into settings of the hub's modulator with the same index.
 * The constructor sets up the controls and the destination range, then attaches a callback to each
 * parameter; values go through apply(), and a destination goes on to choose_dest(), which command
 * messages reach as well. current_dest holds the last destination, so that a repeated one is not
 * written to the engine again. The range and grid must be ready before follow(), because attaching
 * applies the current value at once.
 */
#include "kel_gui/vmod/VMod.h"
#include "kel_gui/vmod/VModSections.h"
#include "kel_gui/labelled/LabelMultiCombo.h"
#include "kel_gui/panels/Value_Attachment.h"
#include "kel_gui/vmod/VMods.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

namespace
{
    // The controls, in the order the parameters are registered.
    enum Control : int { source1 = 0, source2 = 1, dest = 2, depth = 3, bypass = 4 };

    // Index 0 gives "a" and index 7 gives "h".
    juce::String letter_of (int index)
    {
        return juce::String::charToString ((juce::juce_wchar) ('a' + index));
    }
}

VMod::VMod (kel_app::AudioApp_Interface* application, VMods& page, int index, juce::StringArray const& dest_names,
            juce::Array<kel_midi::Parameter*> const& destinations)
    : UIComponent_Section (application, "/vmod", "V-Mod ", 1025, vmod_section_options (index)),
      vmods_page (page),
      dest_params (destinations)
{
    // Index 2 gives "/vmodc" and the filter "/vmodc/". param() puts this prefix before each
    // suffix, so it must be set before the first lookup.
    prefix = "/vmod" + letter_of (index);
    key_filter = prefix + "/";

    // Construction goes on after a mismatch, so the lookups below test for null.
    if (set_parameters (vmods_page.registry, prefix, false) != num_params)
        dump();

    fill_dest_grid (dest_names);

    // The dest value is an index into the page's list.
    if (auto* p = param ("/dest"))
    {
        // With 21 names the range is 0 to 20; jmax keeps the maximum at 0 for an empty list.
        p->min = 0;
        p->max = juce::jmax (0, dest_names.size() - 1);
        p->scale = 1.0;
    }

    follow ("/source1", Value_Kind::source);
    follow ("/source2", Value_Kind::source);
    follow ("/dest", Value_Kind::dest);
    follow ("/depth", Value_Kind::depth);
    follow ("/bypass", Value_Kind::bypass);

    set_label_colour (vmods_page.colour_index, 1.0f);
}

VMod::~VMod() = default;

void VMod::follow (juce::String const& suffix, Value_Kind kind)
{
    // A missing parameter gets no attachment, so followed_keys() may return fewer than five keys.
    if (auto* p = param (suffix))
        attachments.push_back (std::make_unique<Value_Attachment> (p, [this, kind] (int value) { apply (kind, value); },
                                                                   Value_Attachment::Options::applying_current()));
}

juce::StringArray VMod::followed_keys() const
{
    juce::StringArray keys;

    for (auto const& a : attachments)
        keys.add (a->get_parameter()->key);

    return keys;
}

void VMod::fill_dest_grid (juce::StringArray const& dest_names)
{
    auto* labelled = dynamic_cast<LabelMultiCombo*> (get_control (Control::dest));

    if (labelled == nullptr)
        return;

    auto& box = labelled->combo;
    // Read before init() and handed back to it, so the refilled grid keeps its options.
    auto const grid_options = box.get_options();
    box.init (dest_columns, dest_rows, dest_names, grid_options);
    box.setSelectedItemIndex (0, juce::dontSendNotification);
}

kel_midi::Parameter* VMod::param (juce::String const& suffix)
{
    return vmods_page.registry.get_param_ (prefix + suffix);
}

kel_midi::VMod* VMod::engine_mod()
{
    auto* hub = get_hub();
    return hub != nullptr && juce::isPositiveAndBelow (get_index(), kel_midi::MIDIProcessor::num_vmods) ? hub->get_vmod (get_index())
                                                                                                        : nullptr;
}

void VMod::handleCommandMessage (int command)
{
    if (command >= 0)
        choose_dest (command);
    else
        UIComponent_Section::handleCommandMessage (command);
}

void VMod::apply (Value_Kind kind, int value)
{
    // Handled before the engine lookup, since choose_dest() must set the controls' enabled state
    // even when there is no modulator.
    if (kind == Value_Kind::dest)
    {
        choose_dest (value);
        return;
    }

    auto* mod = engine_mod();

    if (mod == nullptr)
        return;

    switch (kind)
    {
        case Value_Kind::source: mod->set_source (0, { value, -1 }); break;
        case Value_Kind::depth:  mod->depth = value; break;
        case Value_Kind::bypass: mod->bypass = value == 1; break;
        case Value_Kind::dest:   break;
    }
}

void VMod::choose_dest (int d)
{
    // Done before the test for a repeat, so the enabled state is refreshed on every call.
    for (auto c : { Control::source1, Control::source2, Control::depth })
        if (auto* control = get_control (c))
            control->setEnabled (d != 0);

    if (d == current_dest)
        return;

    // Entry 0 has no parameter. In a list of 21 entries, 20 is the last index accepted.
    if (d != 0 && juce::isPositiveAndBelow (d, dest_params.size()) && dest_params[d] != nullptr)
        if (auto* mod = engine_mod())
        {
            auto* p = dest_params[d];
            mod->dest = p;
            mod->dest_min = p->min;
            mod->dest_max = p->max;
        }

    current_dest = d;
}

void VMod::resized()
{
    simple_layout (juce::FlexBox::Direction::column, { { 1, 1, 1 }, { 4, 1 } }, {}, {}, {}, {});
}

} // namespace kel_gui
