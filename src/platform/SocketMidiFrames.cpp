/*
 * Puts a four-byte length in front of each message or name and cuts a byte stream back into such
 * frames. The checks judge what a whole frame holds, while the reader judges only its length: bad
 * content can be skipped, but after a bad length the next frame cannot be found.
 */
#include "platform/SocketMidiFrames.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace kel_platform
{

namespace midi_frames
{

std::vector<std::uint8_t> frame_of (std::uint8_t const* data, size_t size)
{
    std::vector<std::uint8_t> frame;
    frame.reserve (size + 4);

    // Highest byte first: a size of 300 is written as 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back ((std::uint8_t) ((size >> shift) & 0xFF));

    frame.insert (frame.end(), data, data + size);
    return frame;
}

juce::Result check_message (std::uint8_t const* data, size_t size)
{
    if (size == 0)
        return juce::Result::fail ("an empty message");

    auto const status = data[0];

    // Running status is not accepted: each frame carries its own status byte.
    if (status < 0x80)
        return juce::Result::fail ("a message that starts with a data byte");

    if (status == 0xF0)
    {
        if (size < 2 || data[size - 1] != 0xF7)
            return juce::Result::fail ("a system-exclusive message without its end");

        // Stops before the last byte, the F7 checked above; F0 F7 with nothing between passes.
        for (size_t i = 1; i + 1 < size; ++i)
            if (data[i] >= 0x80)
                return juce::Result::fail ("a status byte inside a system-exclusive message");

        return juce::Result::ok();
    }

    if (status == 0xF7)
        return juce::Result::fail ("an end of system-exclusive without its start");

    // The first byte fixes the length: 90 needs 3 bytes and C0 needs 2, so two messages in one
    // frame are refused.
    auto const expected = (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (status);

    if (size != expected)
        return juce::Result::fail ("a message of " + juce::String ((int) size) + " bytes where its status needs "
                                   + juce::String ((int) expected));

    for (size_t i = 1; i < size; ++i)
        if (data[i] >= 0x80)
            return juce::Result::fail ("a status byte where a data byte belongs");

    return juce::Result::ok();
}

juce::Result check_name (std::uint8_t const* data, size_t size)
{
    if (size == 0 || size > max_name_size)
        return juce::Result::fail ("a port name of " + juce::String ((int) size) + " bytes");

    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<char const*> (data), (int) size))
        return juce::Result::fail ("a port name that is not UTF-8");

    // Also catches a zero byte, which would cut the name short; bytes from 80 up belong to UTF-8
    // sequences and pass.
    for (size_t i = 0; i < size; ++i)
        if (data[i] < 0x20 || data[i] == 0x7F)
            return juce::Result::fail ("a port name with a control character");

    return juce::Result::ok();
}

// Needs a non-blocking descriptor for the time limit to hold. False may mean that part of the
// frame has gone out, so the caller must not send another after it.
bool write_frame (int fd, std::vector<std::uint8_t> const& frame, int timeout_ms)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    size_t done = 0;

    while (done < frame.size())
    {
        // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end
        // the process.
        auto const written = ::send (fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);

        if (written > 0)
        {
            done += (size_t) written;
            continue;
        }

        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;

        auto const now = juce::Time::getMillisecondCounter();

        if (now >= end)
            return false;

        pollfd p { fd, POLLOUT, 0 };
        ::poll (&p, 1, (int) (end - now));
    }

    return true;
}

} // namespace midi_frames

bool Midi_Frame_Reader::feed (std::uint8_t const* data, size_t size, Frame_Handler const& on_frame)
{
    if (m_broken)
        return false;

    m_buffer.insert (m_buffer.end(), data, data + size);
    size_t used = 0;

    while (m_buffer.size() - used >= 4)
    {
        auto const* head = m_buffer.data() + used;
        auto const length = ((size_t) head[0] << 24) | ((size_t) head[1] << 16) | ((size_t) head[2] << 8) | (size_t) head[3];

        if (length == 0 || length > midi_frames::max_frame_size)
        {
            // Permanent: every later call fails at once. Frames completed earlier in this call
            // have already been handed over.
            m_broken = true;
            m_fault = "a frame of " + juce::String ((juce::int64) length) + " bytes";
            m_buffer.clear();
            return false;
        }

        // With 00 00 00 03 90 3C buffered, 2 of 3 bytes are there, so all six wait for the next
        // call.
        if (m_buffer.size() - used - 4 < length)
            break;

        std::vector<std::uint8_t> const frame (head + 4, head + 4 + length);
        used += 4 + length;
        on_frame (frame);
    }

    // Removes the finished frames in one go, after the loop, because head points into this buffer.
    m_buffer.erase (m_buffer.begin(), m_buffer.begin() + (std::ptrdiff_t) used);
    return true;
}

} // namespace kel_platform
