#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kel_midi
{

// A queue of MIDI messages held as bytes in a ring of fixed size, for one writer and one reader
// that never wait for each other: neither side locks or allocates. A message is a length word
// followed by its bytes; a message that does not fit is dropped whole and counted.
//
// Threads: push from one thread at a time, pop from one thread at a time (callers that share a
// side serialise it themselves); the two sides may run at once. The ring is sized once.
class MIDI_Fifo
{
public:
    static constexpr int default_capacity = 1 << 16;

    explicit MIDI_Fifo (int capacity_bytes = default_capacity);

    // Copies a message in. False, and the message counted as dropped, when it is empty or the
    // ring has no room for it.
    bool push (juce::uint8 const* data, int size);
    bool push (juce::MidiMessage const& message) { return push (message.getRawData(), message.getRawDataSize()); }

    // Hands each queued message, oldest first, to read (data, size); the pointer is valid only
    // during the call. Returns how many were read.
    template <typename Reader>
    int pop_all (Reader&& read)
    {
        int count = 0;

        while (pop_one())
        {
            read (m_scratch.data(), m_scratch_size);
            ++count;
        }

        return count;
    }

    bool is_empty() const { return m_fifo.getNumReady() == 0; }
    // Messages dropped since the last call; resets the count.
    int take_dropped() { return m_dropped.exchange (0); }

private:
    using Length = std::uint32_t;

    bool pop_one();
    void read_bytes (void* data, int size);

    juce::AbstractFifo m_fifo;
    std::vector<juce::uint8> m_ring;      // written by the writer, read by the reader, through m_fifo
    std::vector<juce::uint8> m_scratch;   // reader only: one message, unwrapped
    int m_scratch_size = 0;               // reader only
    std::atomic<int> m_dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE (MIDI_Fifo)
};

} // namespace kel_midi
