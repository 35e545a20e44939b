#include "kel_midi/MIDI_Fifo.h"

#include <cstring>

namespace kel_midi
{

MIDI_Fifo::MIDI_Fifo (int capacity_bytes)
    : m_fifo (juce::jmax (64, capacity_bytes)),
      m_ring ((size_t) m_fifo.getTotalSize()),
      m_scratch ((size_t) m_fifo.getTotalSize())
{
}

bool MIDI_Fifo::push (juce::uint8 const* data, int size)
{
    auto const needed = (int) sizeof (Length) + size;

    if (data == nullptr || size <= 0 || m_fifo.getFreeSpace() < needed)
    {
        ++m_dropped;
        return false;
    }

    // One write commits the length and the bytes together, so the reader never sees half.
    int start1, size1, start2, size2;
    m_fifo.prepareToWrite (needed, start1, size1, start2, size2);
    auto const length = (Length) size;
    juce::uint8 head[sizeof (Length)];
    std::memcpy (head, &length, sizeof (Length));

    auto const byte_at = [&] (int i) { return i < (int) sizeof (Length) ? head[i] : data[i - (int) sizeof (Length)]; };
    auto i = 0;
    for (auto at = start1; at < start1 + size1; ++at)
        m_ring[(size_t) at] = byte_at (i++);
    for (auto at = start2; at < start2 + size2; ++at)
        m_ring[(size_t) at] = byte_at (i++);

    m_fifo.finishedWrite (needed);
    return true;
}

bool MIDI_Fifo::pop_one()
{
    if (m_fifo.getNumReady() < (int) sizeof (Length))
        return false;

    Length length = 0;
    read_bytes (&length, (int) sizeof (Length));

    // The writer commits whole records, so the bytes are there; a length the ring cannot hold
    // would mean a broken ring, and reading stops rather than running past it.
    if (length == 0 || (int) length > m_fifo.getNumReady() || length > m_scratch.size())
    {
        jassertfalse;
        m_fifo.finishedRead (m_fifo.getNumReady());
        return false;
    }

    read_bytes (m_scratch.data(), (int) length);
    m_scratch_size = (int) length;
    return true;
}

void MIDI_Fifo::read_bytes (void* data, int size)
{
    int start1, size1, start2, size2;
    m_fifo.prepareToRead (size, start1, size1, start2, size2);
    auto* out = static_cast<juce::uint8*> (data);
    std::memcpy (out, m_ring.data() + start1, (size_t) size1);
    std::memcpy (out + size1, m_ring.data() + start2, (size_t) size2);
    m_fifo.finishedRead (size1 + size2);
}

} // namespace kel_midi
