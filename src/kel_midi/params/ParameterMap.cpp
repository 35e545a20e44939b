#include "kel_midi/params/ParameterMap.h"
#include "kel_midi/params/Parameters.h"

namespace kel_midi
{

void ParameterMap::add (juce::String const& entry_label, juce::String const& group_path, juce::StringArray const& entry_names,
                        std::vector<int> const& values, std::vector<int> values_2)
{
    if (values_2.size() == 1 && values_2[0] == -1)
        values_2 = values;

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
        auto const second = values_2.empty() ? static_cast<int> (entries.size()) : values_2[position];

        if (key == "/dummy")
        {
            entries.push_back ({ {}, values[position], second });
            continue;
        }

        auto* parameter = owner != nullptr ? owner->get_param_ (key) : nullptr;

        if (parameter == nullptr)
            continue;

        auto const n = static_cast<int> (entries.size());

        if (record_macro)
        {
            parameter->macro_dest_index = n;
            parameter->macro_dest_instance = instance;
        }

        if (record_mod)
        {
            parameter->mod_dest_index = n;
            parameter->mod_dest_instance = instance;
            parameter->mod_dest_group = group;
        }

        entries.push_back ({ entry_label + "/" + parameter->display_name, values[position], second });
    }
}

void ParameterMap::add (juce::String const& name, int, int)
{
    entries.push_back ({ name, 0, static_cast<int> (entries.size()) });
}

} // namespace kel_midi
