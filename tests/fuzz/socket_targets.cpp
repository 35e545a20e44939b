// Entry point of the MIDI socket's reader (the screen tests' device connection): a byte stream
// cut into frames, each checked as the application's backend and the test's bridge check it.

#include "fuzz/targets.h"

#include "platform/SocketMidiFrames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kf_fuzz
{

int midi_socket_frames (uint8_t const* data, size_t size)
{
    using namespace kel_platform;

    // The stream in pieces of varied sizes, as reads hand it on.
    Midi_Frame_Reader reader;
    size_t offset = 0, piece = 1, framed = 0;

    while (offset < size)
    {
        auto const n = std::min (piece, size - offset);
        reader.feed (data + offset, n, [&framed] (std::vector<std::uint8_t> const& frame) {
            if (frame.empty() || frame.size() > midi_frames::max_frame_size)
                std::abort();

            framed += 4 + frame.size();
            midi_frames::check_name (frame.data(), frame.size());

            // A message that passes the check is one whole message for JUCE too.
            if (midi_frames::check_message (frame.data(), frame.size()).wasOk())
            {
                juce::MidiMessage const message (frame.data(), (int) frame.size());

                if (message.getRawDataSize() != (int) frame.size())
                    std::abort();
            }
        });
        offset += n;
        piece = piece * 3 % 17 + 1;
    }

    // Every byte is framed, held for a frame still to come, or the stream broke.
    if (! reader.broken() && framed + reader.pending() != size)
        std::abort();

    // A frame written reads back as it was.
    auto const frame = midi_frames::frame_of (data, std::min (size, midi_frames::max_frame_size));

    if (size > 0)
    {
        Midi_Frame_Reader again;
        size_t seen = 0;
        again.feed (frame.data(), frame.size(), [&seen, data] (std::vector<std::uint8_t> const& f) {
            if (std::memcmp (f.data(), data, f.size()) != 0)
                std::abort();
            seen = f.size();
        });

        if (seen != std::min (size, midi_frames::max_frame_size))
            std::abort();
    }

    return 0;
}

} // namespace kf_fuzz
