#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace kel_midi
{

class Parameters;

// A dynamic choice list: the destinations a macro knob or mod-matrix slot may pick, each
// naming a target parameter and the MIDI value that selects it. That value is the destination
// number itself: the value a slot's destination parameter holds, shows, stores and sends. The
// entries' order is only the order they are listed in; it need not follow the numbers.
struct ParameterMap
{
    struct Entry
    {
        juce::String name;   // empty for a placeholder
        int value = 0;       // MIDI value that selects this choice
        int value_2 = 0;     // second value: the caller's second list, or the entry's own index

        bool operator== (Entry const& other) const
        {
            return name == other.name && value == other.value && value_2 == other.value_2;
        }
    };

    // A group of destinations: the label their entries are shown under, the key prefix of their
    // parameters (an instance key unless it starts with ":"), the parameters' names and the
    // MIDI values that select them. The second values: empty gives each entry its own index,
    // {-1} the same as the values.
    struct Group
    {
        juce::String label;
        juce::String prefix;
        juce::StringArray names;
        std::vector<int> values;
        std::vector<int> values_2 {};
    };

    // One entry per name that resolves to a parameter of the map's instance; "/dummy" makes an
    // unnamed placeholder. With record_macro or record_mod the parameter keeps its entry's value
    // (macro_dest_index, mod_dest_index): the number a slot aiming at it holds.
    void add (Group const& group);
    // One entry with value 0 and the entry's own index as second value.
    void add (juce::String const& name);

    // The entry whose value is number; null when none has it.
    Entry const* entry_of (int number) const;
    // The value of the entry at position in the list (what a slot held when its value was the
    // entry's position); -1 when there is no such entry.
    int value_at (int position) const;

    Parameters* owner = nullptr;
    bool record_macro = false;
    bool record_mod = false;
    int group = 0;
    int instance = -1;
    juce::String label;
    juce::StringArray names;
    std::vector<Entry> entries;
    int extra = 0;
};

} // namespace kel_midi
