#include "kel_midi/sysex/Sysex_Buffer.h"
#include "kel_midi/params/Parameter.h"

namespace kel_midi
{

bool Sysex_Buffer::add_int_key (juce::int64 int_key, int param_index)
{
    return m_index_by_int_key.emplace (int_key, param_index).second;
}

void Sysex_Buffer::add_param (Parameter* parameter)
{
    m_param_by_offset[parameter->sysex_offset] = parameter;
    m_param_by_key[parameter->key] = parameter;
}

int Sysex_Buffer::get_index_for_int_key (juce::int64 int_key) const
{
    auto const it = m_index_by_int_key.find (int_key);
    return it != m_index_by_int_key.end() ? it->second : -1;
}

Parameter* Sysex_Buffer::get_param_at_offset (int offset) const
{
    auto const it = m_param_by_offset.find (offset);
    return it != m_param_by_offset.end() ? it->second : nullptr;
}

Parameter* Sysex_Buffer::get_param_for_key (juce::String const& key) const
{
    auto const it = m_param_by_key.find (key);
    return it != m_param_by_key.end() ? it->second : nullptr;
}

} // namespace kel_midi
