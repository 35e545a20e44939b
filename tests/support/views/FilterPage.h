#pragma once

// A synth page for tests against the Reruzov registry: one section per synth part holding that
// part's filter parameters (drive, tracking, envelope amount, Q, drive type, filter type,
// routing, resonance, cutoff), bound to the registry like the device page's controls.

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_gui/synth/SynthMain_Base.h"
#include "kel_midi/params/Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kf_test
{

// The page lays its filter sections side by side under the patch name, each in rows of three
// controls. Threads: the message thread only.
class FilterPage : public kel_gui::SynthMain_Base
{
public:
    static constexpr int section_index = 4;   // the filter sections' registry section
    static constexpr int name_h = 24;
    static constexpr int per_row = 3;

    // instance: the synth part the page shows (0-based, as the sections count it).
    FilterPage (kel_gui::MainGUI_Base& window, int synth_part) : SynthMain_Base (window, synth_part, "FilterPage")
    {
        auto const parts = juce::jmax (1, get_num_instances());

        for (int part = 0; part < parts; ++part)
            add_filter (part);
    }

    ~FilterPage() override
    {
        // The sections leave before the base forgets their list.
        sections.clear();
        filters.clear();
    }

    // The key of a part's filter parameter ("cutoff" of part 0: "/s1/filter/cutoff").
    static juce::String key (int part, juce::String const& name)
    {
        return "/s" + juce::String (part + 1) + "/filter/" + name;
    }

    // The section of a part, or null.
    kel_gui::UIComponent_Section* filter (int part) const { return filters[part]; }

    void resized() override
    {
        SynthMain_Base::resized();

        if (getWidth() == 0 || getHeight() == 0 || filters.isEmpty())
            return;

        auto area = getLocalBounds();
        patch_name.setBounds (area.removeFromTop (name_h));
        auto const w = area.getWidth() / filters.size();

        for (auto* section : filters)
        {
            section->setBounds (area.removeFromLeft (w).reduced (2));
            lay_out (*section);
        }
    }

    juce::OwnedArray<kel_gui::UIComponent_Section> filters;

private:
    void add_filter (int part)
    {
        kel_gui::UIComponent_Section::Options o;
        o.synth_instance = part;
        auto* section = filters.add (new kel_gui::UIComponent_Section (this, "/filter", "Filter " + juce::String (part + 1),
                                                                       section_index, o));
        section->set_parameters (part_parameters (*section, part), kel_gui::UIComponent_Section::Build::clear);
        addAndMakeVisible (section);
        sections.push_back (section);
    }

    // The part's filter parameters in registry order; none without a registry.
    static juce::Array<kel_midi::Parameter*> part_parameters (kel_gui::UIComponent_Section& section, int part)
    {
        juce::Array<kel_midi::Parameter*> list;
        auto* registry = section.get_registry();

        if (registry == nullptr)
            return list;

        auto const head = key (part, {});

        for (auto* p : registry->get_params())
            if (p != nullptr && p->key.startsWith (head))
                list.add (p);

        return list;
    }

    static void lay_out (kel_gui::UIComponent_Section& section)
    {
        auto const count = section.num_controls();

        if (count == 0)
        {
            section.draw_label();
            return;
        }

        std::vector<std::vector<float>> rows ((size_t) ((count + per_row - 1) / per_row));

        for (int i = 0; i < count; ++i)
            rows[(size_t) (i / per_row)].push_back (1.0f);

        section.simple_layout (juce::FlexBox::Direction::row, rows, {}, {}, {}, {});
    }
};

} // namespace kf_test
