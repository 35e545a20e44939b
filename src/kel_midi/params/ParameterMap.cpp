/*
 * Builds the list of destinations a slot may pick and answers two lookups on it, by number and by
 * list position. Adding a group turns each name into a key, finds the parameter through the owner
 * and, when the record flags are set, writes the number back into that parameter. Owner, instance,
 * group and record flags are read during the add, so they must be set beforehand, and the
 * parameters must already be registered with the owner.
 */
#include "kel_midi/params/ParameterMap.h"
#include "kel_midi/params/Parameters.h"

namespace kel_midi
{

void ParameterMap::add (Group const& g)
{
    auto const& entry_label = g.label;
    auto const& group_path = g.prefix;
    auto const& entry_names = g.names;
    auto const& values = g.values;
    auto const values_2 = (g.values_2.size() == 1 && g.values_2[0] == -1) ? g.values : g.values_2;

    for (int j = 0; j < entry_names.size(); ++j)
    {
        auto const position = static_cast<size_t> (j);

        // Every name needs its value; a short list ends the entries rather than reading past it.
        if (position >= values.size() || (! values_2.empty() && position >= values_2.size()))
        {
            jassertfalse;
            return;
        }

        auto const& name = entry_names[j];
        auto const key = group_path.startsWithChar (':')
                             ? group_path.substring (1) + "/" + name
                             : (owner != nullptr ? owner->get_instance_param_name (group_path + "/" + name, instance)
                                                 : group_path + "/" + name);
        // Names that resolve to no parameter use up no index: if the second of three names is
        // skipped in an empty map, the third gets 1.
        auto const second = values_2.empty() ? static_cast<int> (entries.size()) : values_2[position];

        // The prefix ":" with the name "dummy" gives exactly this key, with no instance put in
        // front.
        if (key == "/dummy")
        {
            entries.push_back ({ {}, values[position], second });
            continue;
        }

        auto* parameter = owner != nullptr ? owner->get_param_ (key) : nullptr;

        if (parameter == nullptr)
            continue;

        // The parameter learns the number that selects it: what a slot aiming at it holds.
        auto const number = values[position];

        if (record_macro)
        {
            parameter->macro_dest_index = number;
            parameter->macro_dest_instance = instance;
        }

        if (record_mod)
        {
            parameter->mod_dest_index = number;
            parameter->mod_dest_instance = instance;
            parameter->mod_dest_group = group;
        }

        entries.push_back ({ entry_label + "/" + parameter->display_name, values[position], second });
    }
}

void ParameterMap::add (juce::String const& name)
{
    entries.push_back ({ name, 0, static_cast<int> (entries.size()) });
}

ParameterMap::Entry const* ParameterMap::entry_of (int number) const
{
    // When several entries share a value, the first one added wins.
    for (auto const& entry : entries)
        if (entry.value == number)
            return &entry;

    return nullptr;
}

int ParameterMap::value_at (int position) const
{
    return juce::isPositiveAndBelow (position, (int) entries.size()) ? entries[(size_t) position].value : -1;
}

} // namespace kel_midi
