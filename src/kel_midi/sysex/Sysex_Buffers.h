#pragma once

#include "kel_midi/sysex/Sysex_Buffer.h"
#include "kel_midi/sysex/Sysex_Kind.h"

#include <memory>

namespace kel_midi
{

// The sysex image layouts of a device, keyed by type * 16 + index - 16 (the type a Sysex_Kind's
// number; index 0 to 15). Copies are deep: every copied buffer gets a zeroed image of its own.
class Sysex_Buffers
{
public:
    static int key_of (int type, int index) { return type * 16 + index - 16; }

    Sysex_Buffers() = default;
    Sysex_Buffers (Sysex_Buffers const& other) { copy_from (other); }
    Sysex_Buffers& operator= (Sysex_Buffers const& other);

    // A fresh buffer of that type and index with no layout yet, replacing one already there.
    Sysex_Buffer& add (int type, int index);
    // A fresh buffer named name with this layout and a zeroed image, replacing one already there
    // (its parameter placements are dropped).
    Sysex_Buffer& add (int type, int index, juce::String const& name, Sysex_Buffer::Layout layout);
    Sysex_Buffer& add (Sysex_Kind kind, int index, juce::String const& name, Sysex_Buffer::Layout layout)
    {
        return add (kind_number (kind), index, name, std::move (layout));
    }

    // Null when the device has no image for that type and index.
    Sysex_Buffer* get (int type, int index) const;
    Sysex_Buffer* get (Sysex_Kind kind, int index) const { return get (kind_number (kind), index); }
    // The buffer under a type and index; std::out_of_range when there is none.
    Sysex_Buffer& at (int type, int index) const;
    Sysex_Buffer& at_key (int key) const;

    bool empty() const { return m_buffers.empty(); }
    size_t size() const { return m_buffers.size(); }
    std::map<int, std::unique_ptr<Sysex_Buffer>> const& get_all() const { return m_buffers; }

    // Replaces every buffer with a copy of the other's: layouts and placements, zeroed images.
    void copy_from (Sysex_Buffers const& other);

private:
    std::map<int, std::unique_ptr<Sysex_Buffer>> m_buffers;
};

} // namespace kel_midi
