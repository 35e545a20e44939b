#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace kel_platform
{

// MIDI messages over a byte stream (the socket of SocketMidiBackend): each frame is a length of
// four bytes, most significant first, then that many bytes. The first frame a peer sends names
// its port; every frame after it holds one whole MIDI message.
namespace midi_frames
{
    // The longest frame either side accepts: more than any message the devices exchange.
    constexpr size_t max_frame_size = 1 << 20;
    constexpr size_t max_name_size = 64;

    std::vector<std::uint8_t> frame_of (std::uint8_t const* data, size_t size);

    // Whether the bytes are one whole MIDI message: a system-exclusive message from F0 to F7 with
    // only data bytes between, or a channel or system message of its own length.
    juce::Result check_message (std::uint8_t const* data, size_t size);
    // Whether the bytes are a port's name: printable, 1 to max_name_size bytes of UTF-8.
    juce::Result check_name (std::uint8_t const* data, size_t size);

    // Writes the whole frame to a non-blocking socket, waiting at most timeout_ms for room;
    // false when the peer is gone or the time ran out (the frame may then be cut: the caller
    // closes the connection).
    bool write_frame (int fd, std::vector<std::uint8_t> const& frame, int timeout_ms);
}

// Cuts a byte stream into frames. A frame whose length is 0 or beyond max_frame_size breaks the
// stream (nothing after it can be framed again): the reader refuses everything from then on.
//
// Threads: one reading thread at a time; it has no lock of its own.
class Midi_Frame_Reader
{
public:
    using Frame_Handler = std::function<void (std::vector<std::uint8_t> const&)>;

    // Hands each whole frame to on_frame; false once the stream is broken (and stays so).
    bool feed (std::uint8_t const* data, size_t size, Frame_Handler const& on_frame);

    bool broken() const { return m_broken; }
    // Why the stream broke; empty while it reads.
    juce::String const& fault() const { return m_fault; }
    // Bytes held of a frame not yet whole.
    size_t pending() const { return m_buffer.size(); }

private:
    std::vector<std::uint8_t> m_buffer;
    bool m_broken = false;
    juce::String m_fault;
};

} // namespace kel_platform
