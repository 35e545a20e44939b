/*
 * Empties the parameter set ahead of a rebuild and derives data from the new one: flags and
 * section masks from the application's settings, and two destination lists. retire_parameter_set
 * must run before params is filled again, the other two methods afterwards, since both walk
 * params. Those two can run in either order: apply_exclusions clears rand_b and morph_include, and
 * collect_destinations tests neither.
 */
#include "kel_midi/params/Parameters.h"
#include "kel_app/AppState.h"

namespace kel_midi
{

namespace
{
    // The items of a comma-separated setting; an empty text has none, two commas in a row
    // give an empty item.
    juce::StringArray split_items (juce::String const& text)
    {
        juce::StringArray items;

        if (text.isNotEmpty())
            items.addTokens (text, ",", {});

        return items;
    }

    // A registration index: optional blanks, an optional sign and at least one digit, nothing else.
    bool read_index (juce::String const& item, int& index_out)
    {
        auto const text = item.trim();
        auto const digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;

        // Nine digits at most keep the value inside an int; leading zeros count towards them. "-5"
        // passes here and fails the range test in exclude_listed.
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 9)
            return false;

        index_out = text.getIntValue();
        return true;
    }

    // Each listed parameter that exists gets the flag cleared.
    template <typename Clear>
    void exclude_listed (std::vector<Parameter*> const& params, juce::String const& list, Clear clear)
    {
        for (auto const& item : split_items (list))
        {
            int index = -1;

            if (read_index (item, index) && juce::isPositiveAndBelow (index, (int) params.size()))
                clear (*params[(size_t) index]);
        }
    }

    // One bit per item, set only for the item "1"; padded with clear bits to the old length.
    void read_section_mask (juce::String const& list, std::vector<bool>& mask)
    {
        std::vector<bool> read;

        // Not trimmed, unlike an index: "1, 1" sets the first bit only.
        for (auto const& item : split_items (list))
            read.push_back (item == "1");

        // A short list clears the rest: "1,0,1" on a mask of 4 gives 1,0,1,0. A longer list
        // lengthens the mask.
        if (read.size() < mask.size())
            read.resize (mask.size(), false);

        mask = std::move (read);
    }
}

void Parameters::retire_parameter_set()
{
    param_count = 0;
    m_dirty = false;

    // Skipped when params is already empty, so a second call in a row keeps the controls the first
    // one saved.
    if (! params.empty())
    {
        saved_controls.clear();

        for (auto* p : params)
            if (p != nullptr && p->control != nullptr)
                saved_controls[p->key] = p->control;
    }

    for (auto* p : params)
        m_retired.emplace_back (p);

    params.clear();
    params_by_index.clear();
    params_by_key.clear();
    params_by_mapping_name.clear();
    params_by_xml_name.clear();
    params_by_prefix.clear();
    vmacro_destinations.clear();
    vmod_destinations.clear();

    for (auto const& entry : sysex_buffers->get_all())
        entry.second->clear_params();
}

// A missing setting changes nothing. An empty one excludes no parameter but clears the whole
// section mask. Flags are only cleared, so taking an index off a list does not set its flag again
// here.
void Parameters::apply_exclusions (kel_app::AppState const& state)
{
    if (state.has_setting ("exclude_rand"))
        exclude_listed (params, state.get_setting ("exclude_rand").toString(), [] (Parameter& p) { p.rand_b = false; });

    if (state.has_setting ("exclude_morph"))
        exclude_listed (params, state.get_setting ("exclude_morph").toString(),
                        [] (Parameter& p) { p.morph_include = false; });

    if (state.has_setting ("rand_sections"))
        read_section_mask (state.get_setting ("rand_sections").toString(), rand_section_mask);

    if (state.has_setting ("morph_sections"))
        read_section_mask (state.get_setting ("morph_sections").toString(), morph_section_mask);
}

void Parameters::collect_destinations()
{
    vmacro_destinations.clear();
    vmod_destinations.clear();

    for (auto* p : params)
    {
        if (p == nullptr || p->application_level || p->global_a || p->global_b || ! p->rand_a)
            continue;

        // Two separate tests: a parameter with both flags set goes into both lists, in params
        // order.
        if (p->device_flags[0])
            vmacro_destinations.push_back (p);

        if (p->device_flags[1])
            vmod_destinations.push_back (p);
    }
}

} // namespace kel_midi
