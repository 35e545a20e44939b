#pragma once

#include <juce_core/juce_core.h>
#include <map>

namespace kel_midi
{

class Parameter;

// The layout of one sysex image (a synth patch or the session) and the parameters placed in it.
class Sysex_Buffer
{
public:
    explicit Sysex_Buffer (int type = 0) : m_type (type) {}

    int get_type() const { return m_type; }

    // The first parameter registered under an integer key keeps it; false when taken.
    bool add_int_key (juce::int64 int_key, int param_index);
    // A later parameter at the same offset or under the same key replaces the earlier one.
    void add_param (Parameter* parameter);

    int get_index_for_int_key (juce::int64 int_key) const;
    Parameter* get_param_at_offset (int offset) const;
    Parameter* get_param_for_key (juce::String const& key) const;

private:
    int m_type;
    std::map<juce::int64, int> m_index_by_int_key;
    std::map<int, Parameter*> m_param_by_offset;
    std::map<juce::String, Parameter*> m_param_by_key;
};

} // namespace kel_midi
