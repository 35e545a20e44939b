#pragma once

#include "kel_gui/section/UIComponent_Section.h"

namespace kel_gui
{

// The numbered sections of the V-Mod page ("V-Mod  1", "LFO  1", "Env  1"): the number follows
// the title after a blank and ends the parameter prefix; no load/save or A/B buttons.
inline UIComponent_Section::Options vmod_section_options (int index)
{
    UIComponent_Section::Options o;
    o.number = index;
    o.number_offset = 1;
    o.number_in_title = true;
    o.number_space = true;
    o.number_in_prefix = true;
    o.load_save = false;
    o.ab_button = false;
    return o;
}

// A strip of sections side by side, equal in width, gap pixels between neighbours.
template <typename Section>
void lay_out_strip (juce::OwnedArray<Section> const& sections, juce::Rectangle<int> area, int gap)
{
    juce::FlexBox row;

    for (int i = 0; i < sections.size(); ++i)
        row.items.add (juce::FlexItem (*sections[i]).withFlex (1.0f).withMargin (
            { 0, i + 1 < sections.size() ? (float) gap : 0.0f, 0, 0 }));

    row.performLayout (area);
}

} // namespace kel_gui
