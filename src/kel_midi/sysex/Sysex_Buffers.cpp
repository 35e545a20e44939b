#include "kel_midi/sysex/Sysex_Buffers.h"

namespace kel_midi
{

Sysex_Buffer& Sysex_Buffers::add (int part, int index, int type)
{
    auto& slot = m_buffers[key_of (part, index)];
    slot = std::make_unique<Sysex_Buffer> (type);
    return *slot;
}

Sysex_Buffer* Sysex_Buffers::get (int part, int index) const
{
    auto const it = m_buffers.find (key_of (part, index));
    return it != m_buffers.end() ? it->second.get() : nullptr;
}

} // namespace kel_midi
