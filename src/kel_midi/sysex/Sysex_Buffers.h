#pragma once

#include "kel_midi/sysex/Sysex_Buffer.h"

#include <memory>

namespace kel_midi
{

// The sysex image layouts of a device, keyed by part * 16 + index - 16 (part 1 synth patch,
// 2 session; index 0 or 1).
class Sysex_Buffers
{
public:
    static int key_of (int part, int index) { return part * 16 + index - 16; }

    Sysex_Buffer& add (int part, int index, int type);
    // Null when the device has no image for that part and index.
    Sysex_Buffer* get (int part, int index) const;

private:
    std::map<int, std::unique_ptr<Sysex_Buffer>> m_buffers;
};

} // namespace kel_midi
