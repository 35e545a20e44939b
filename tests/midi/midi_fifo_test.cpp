/*
 * Exercises a byte ring that stores whole MIDI messages, first on one thread and then with a
 * writer and a reader running together. Messages go in through push(), which reports whether they
 * fitted, and come back through a callback given to pop_all(). Refused messages raise a count that
 * take_dropped() returns and clears.
 */
#include "kel_midi/MIDI_Fifo.h"

#include <gtest/gtest.h>
#include <thread>

using kel_midi::MIDI_Fifo;
using Bytes = std::vector<juce::uint8>;

namespace
{
    std::vector<Bytes> pop_all (MIDI_Fifo& fifo)
    {
        std::vector<Bytes> got;
        fifo.pop_all ([&] (juce::uint8 const* data, int size) { got.emplace_back (data, data + size); });
        return got;
    }

    bool push (MIDI_Fifo& fifo, Bytes const& bytes) { return fifo.push (bytes.data(), (int) bytes.size()); }
}

TEST (MidiFifo, MessagesComeOutWholeAndInOrderAcrossTheRingsEnd)
{
    // 64 bytes: every record is a 4-byte length and its bytes, so the third round wraps.
    MIDI_Fifo fifo (64);
    // These four records take 7 + 6 + 5 + 10 = 28 bytes, so two rounds end at 56 and the next one
    // crosses byte 64.
    std::vector<Bytes> const round { { 0x90, 60, 100 }, { 0xc0, 5 }, { 0xf8 }, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 } };

    for (int r = 0; r < 5; ++r)
    {
        SCOPED_TRACE (r);

        for (auto const& m : round)
            ASSERT_TRUE (push (fifo, m));

        EXPECT_EQ (pop_all (fifo), round);
        EXPECT_TRUE (fifo.is_empty());
    }

    EXPECT_EQ (fifo.take_dropped(), 0);
}

TEST (MidiFifo, WhatDoesNotFitIsDroppedWholeAndCounted)
{
    MIDI_Fifo fifo (64);
    // With its length this takes 44 of the 64 bytes, leaving 20: too few for a second one, enough
    // for the 7-byte note.
    Bytes const sysex (40, 0x11);
    Bytes const note { 0x90, 1, 2 };

    EXPECT_TRUE (push (fifo, sysex));
    EXPECT_FALSE (push (fifo, sysex)) << "no room for a second one";
    EXPECT_FALSE (push (fifo, Bytes (200, 0x22))) << "larger than the ring";
    EXPECT_FALSE (fifo.push (nullptr, 3));
    EXPECT_FALSE (push (fifo, {}));
    EXPECT_TRUE (push (fifo, note)) << "a small one still fits";

    // The four refusals above all count: no room, larger than the ring, null data and an empty
    // message.
    EXPECT_EQ (fifo.take_dropped(), 4);
    EXPECT_EQ (fifo.take_dropped(), 0) << "the count starts again";
    EXPECT_EQ (pop_all (fifo), (std::vector<Bytes> { sysex, note }));
    EXPECT_TRUE (push (fifo, sysex)) << "room again once read";
}

TEST (MidiFifo, OneWriterAndOneReaderAtOnceLoseNothing)
{
    MIDI_Fifo fifo (256);
    constexpr int count = 20000;

    std::thread writer ([&]
    {
        for (int i = 0; i < count;)
        {
            // Both threads derive the content from the index: message 130 has 1 + 130 % 4 = 3
            // bytes and carries 2 as its second.
            Bytes const m { 0xb0, (juce::uint8) (i % 128), (juce::uint8) ((i / 128) % 128), 0x00 };
            // The index moves on only after a successful push, so a full ring delays a message and
            // never skips it.
            if (push (fifo, Bytes (m.begin(), m.begin() + 1 + i % 4)))
                ++i;
            else
                std::this_thread::yield();
        }
    });

    int next = 0;
    bool in_order = true;

    while (next < count)
        fifo.pop_all ([&] (juce::uint8 const* data, int size)
        {
            in_order = in_order && size == 1 + next % 4 && (size < 2 || data[1] == next % 128);
            ++next;
        });

    writer.join();
    EXPECT_TRUE (in_order);
    EXPECT_TRUE (fifo.is_empty());
}
