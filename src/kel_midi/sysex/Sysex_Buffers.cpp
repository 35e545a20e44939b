/*
 * Keeps one heap-allocated buffer per key in an ordered map and replaces, finds or copies them by
 * type and index. A reference handed out stays good while other keys are added, because the map
 * holds pointers, but dies once its own key is added again or copy_from runs.
 */
#include "kel_midi/sysex/Sysex_Buffers.h"

#include <stdexcept>

namespace kel_midi
{

Sysex_Buffers& Sysex_Buffers::operator= (Sysex_Buffers const& other)
{
    if (this != &other)
        copy_from (other);

    return *this;
}

Sysex_Buffer& Sysex_Buffers::add (int type, int index)
{
    auto& slot = m_buffers[key_of (type, index)];
    slot = std::make_unique<Sysex_Buffer> (type);
    slot->set_payload (key_of (type, index), type, index, Sysex_Buffer::Layout::of (0, 0));
    return *slot;
}

Sysex_Buffer& Sysex_Buffers::add (int type, int index, juce::String const& name, Sysex_Buffer::Layout layout)
{
    // An index of 16 would collide with the next type: type 1, index 16 and type 2, index 0 both
    // give key 16.
    auto const key = key_of (type, index);
    auto& slot = m_buffers[key];
    slot = std::make_unique<Sysex_Buffer> (type);
    slot->set_buffer_name (name);
    slot->set_payload (key, type, index, std::move (layout));
    return *slot;
}

Sysex_Buffer* Sysex_Buffers::get (int type, int index) const
{
    auto const it = m_buffers.find (key_of (type, index));
    return it != m_buffers.end() ? it->second.get() : nullptr;
}

Sysex_Buffer& Sysex_Buffers::at (int type, int index) const
{
    return at_key (key_of (type, index));
}

Sysex_Buffer& Sysex_Buffers::at_key (int key) const
{
    auto const it = m_buffers.find (key);

    if (it == m_buffers.end())
        throw std::out_of_range ("no sysex buffer under key " + std::to_string (key));

    return *it->second;
}

void Sysex_Buffers::copy_from (Sysex_Buffers const& other)
{
    if (this == &other)
        return;

    // Built aside and then swapped in, so an exception during copying leaves the present buffers
    // untouched.
    std::map<int, std::unique_ptr<Sysex_Buffer>> copies;

    for (auto const& [key, buffer] : other.m_buffers)
        copies.emplace (key, std::make_unique<Sysex_Buffer> (*buffer));

    m_buffers.swap (copies);
}

} // namespace kel_midi
