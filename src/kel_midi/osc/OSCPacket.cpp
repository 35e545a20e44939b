/*
 * Parses one datagram into a JUCE OSC message or bundle, or into a single fault. After a check of
 * the total size, read_element picks read_message or read_bundle by the first byte, and
 * read_bundle calls read_element again for each element it holds. Each reader moves a Cursor that
 * cannot leave its own element. A refusal at any depth is thrown up to read_osc_packet, so one bad
 * element drops the whole packet, with the elements already read.
 */
#include "kel_midi/osc/OSCPacket.h"
#include "kel_app/XmlText.h"

#include <cstring>

namespace kel_midi
{

namespace
{
    struct Refused
    {
        Osc_Fault fault;
    };

    [[noreturn]] void refuse (Osc_Fault fault) { throw Refused { fault }; }

    // Built byte by byte, so neither the host's byte order nor the alignment of p matters: 00 00
    // 01 02 gives 258.
    juce::uint32 big_endian_32 (juce::uint8 const* p)
    {
        return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | juce::uint32 (p[3]);
    }

    // The bytes of one element and the place reading has reached in them.
    class Cursor
    {
    public:
        // begin and end are offsets into the whole packet. begin must not exceed end, or left()
        // would wrap round to a huge count.
        Cursor (juce::uint8 const* data, size_t begin, size_t end) : m_data (data), m_pos (begin), m_end (end) {}

        size_t left() const { return m_end - m_pos; }
        size_t position() const { return m_pos; }
        juce::uint8 const* here() const { return m_data + m_pos; }

        juce::uint8 const* take (size_t count, Osc_Fault fault)
        {
            // Compared with what is left, not added to m_pos first, so a huge count cannot
            // overflow its way past the check.
            if (count > left())
                refuse (fault);

            auto const* start = here();
            m_pos += count;
            return start;
        }

        juce::uint32 take_32 (Osc_Fault fault) { return big_endian_32 (take (4, fault)); }

        // An OSC string: its text, a zero byte and zeros up to a multiple of four.
        std::string_view take_string (Osc_Fault fault)
        {
            auto const* start = here();
            auto const* zero = static_cast<juce::uint8 const*> (std::memchr (start, 0, left()));

            if (zero == nullptr)
                refuse (fault);

            auto const length = (size_t) (zero - start);
            // The zero byte counts towards the padded size: a length of 3 takes 4 bytes, a length
            // of 4 takes 8. The returned text points into the packet and lives only as long as it
            // does.
            take_zeros (length, (length / 4 + 1) * 4, fault);
            return { reinterpret_cast<char const*> (start), length };
        }

        // Skips count bytes of which those from first on must be zero.
        void take_zeros (size_t first, size_t count, Osc_Fault fault)
        {
            auto const* bytes = take (count, fault);

            for (auto i = first; i < count; ++i)
                if (bytes[i] != 0)
                    refuse (fault);
        }

    private:
        juce::uint8 const* m_data;
        size_t m_pos, m_end;
    };

    bool is_address_text (std::string_view text)
    {
        if (text.empty() || text[0] != '/')
            return false;

        // JUCE's address drops empty parts: "/a/", "/a//b" and "/" would be handed on, and
        // written back, as "/a", "/a/b" and an empty address.
        if (text.back() == '/' || text.find ("//") != std::string_view::npos)
            return false;

        // A byte from 0x80 up fails either way: it is negative where char is signed, and above '~'
        // where it is not.
        for (auto const c : text)
            if (c <= ' ' || c > '~' || c == '#')
                return false;

        return true;
    }

    // Takes the cursor by reference, so that each argument starts where the one before it ended.
    juce::OSCArgument read_argument (Cursor& c, char type)
    {
        constexpr auto fault = Osc_Fault::argument;

        switch (type)
        {
            case 'i': return juce::OSCArgument ((juce::int32) c.take_32 (fault));
            case 'r': return juce::OSCArgument (juce::OSCColour::fromInt32 (c.take_32 (fault)));

            case 'f':
            {
                auto const bits = c.take_32 (fault);
                float value;
                // Copies the bits unchanged: 3F800000 becomes 1.0, and NaN or infinity is passed
                // on as well.
                std::memcpy (&value, &bits, sizeof (value));
                return juce::OSCArgument (value);
            }

            case 's':
            {
                auto const text = c.take_string (fault);

                if (kel_app::check_utf8 (text.data(), text.size()).failed())
                    refuse (fault);

                return juce::OSCArgument (juce::String::fromUTF8 (text.data(), (int) text.size()));
            }

            default:   // 'b'; the type tags hold no other
            {
                auto const size = (juce::int32) c.take_32 (fault);

                // The sign is tested before the cast, which would turn -1 into a huge size. The
                // block is made only after this, so a false size allocates nothing.
                if (size < 0 || (size_t) size > c.left())
                    refuse (fault);

                juce::MemoryBlock blob (c.here(), (size_t) size);
                // The padding must be present and zero: a size of 5 takes 8 bytes, of which 5 to 7
                // are checked.
                c.take_zeros ((size_t) size, ((size_t) size + 3) / 4 * 4, fault);
                return juce::OSCArgument (blob);
            }
        }
    }

    juce::OSCMessage read_message (Cursor c)
    {
        auto const address = c.take_string (Osc_Fault::address);

        if (! is_address_text (address))
            refuse (Osc_Fault::address);

        auto const tags = c.take_string (Osc_Fault::type_tags);

        // A lone "," is accepted and gives a message without arguments. Checking every tag here is
        // what lets read_argument treat its default case as a blob.
        if (tags.empty() || tags[0] != ',' || tags.find_first_not_of ("ifsbr", 1) != std::string_view::npos)
            refuse (Osc_Fault::type_tags);

        juce::OSCMessage message { juce::OSCAddressPattern (juce::String (address.data(), address.size())) };

        for (auto const type : tags.substr (1))
            message.addArgument (read_argument (c, type));

        if (c.left() != 0)
            refuse (Osc_Fault::trailing);

        return message;
    }

    juce::OSCBundle::Element read_element (juce::uint8 const* data, size_t begin, size_t end, int depth);

    juce::OSCBundle read_bundle (juce::uint8 const* data, size_t begin, size_t end, int depth)
    {
        // The outermost bundle has depth 1. Refusing before anything is read bounds the recursion,
        // however the packet is built.
        if (depth > max_osc_bundle_depth)
            refuse (Osc_Fault::nesting);

        Cursor c (data, begin, end);
        // Eight bytes of tag, its zero included, then the 8-byte time tag. A bundle that ends here
        // is valid and empty.
        auto const* header = c.take (16, Osc_Fault::bundle);

        if (std::memcmp (header, "#bundle\0", 8) != 0)
            refuse (Osc_Fault::bundle);

        juce::OSCBundle bundle (juce::OSCTimeTag ((juce::uint64 (big_endian_32 (header + 8)) << 32) | big_endian_32 (header + 12)));

        while (c.left() > 0)
        {
            auto const size = (juce::int32) c.take_32 (Osc_Fault::bundle);

            // Zero is refused because read_element looks at the first byte of its range without a
            // check. With 32 bytes in the bundle, the first size may be 4, 8 or 12: the header
            // takes 16 and the size itself 4.
            if (size <= 0 || size % 4 != 0 || (size_t) size > c.left())
                refuse (Osc_Fault::bundle);

            bundle.addElement (read_element (data, c.position(), c.position() + (size_t) size, depth));
            // read_element works on a cursor of its own, so this one has to be moved past the
            // element by hand to reach the next size.
            c.take ((size_t) size, Osc_Fault::bundle);
        }

        return bundle;
    }

    // The element in [begin, end), inside bundles depth deep.
    juce::OSCBundle::Element read_element (juce::uint8 const* data, size_t begin, size_t end, int depth)
    {
        if (data[begin] == '/')
            return juce::OSCBundle::Element (read_message (Cursor (data, begin, end)));

        if (data[begin] == '#')
            return juce::OSCBundle::Element (read_bundle (data, begin, end, depth + 1));

        refuse (Osc_Fault::content);
    }
}

Osc_Packet read_osc_packet (void const* data, size_t size)
{
    // The shortest message has 8 bytes: "/a" and "," padded to 4 each.
    if (data == nullptr || size < 8 || size > max_osc_packet_bytes || size % 4 != 0)
        return { Osc_Fault::size, std::nullopt };

    try
    {
        return { Osc_Fault::none, read_element (static_cast<juce::uint8 const*> (data), 0, size, 0) };
    }
    catch (Refused const& refused)
    {
        return { refused.fault, std::nullopt };
    }
    catch (juce::OSCFormatError const&)   // JUCE's own address check; the check above is stricter
    {
        return { Osc_Fault::address, std::nullopt };
    }
}

// Does the full parse and discards the content, so its answer cannot differ from that of
// read_osc_packet.
Osc_Fault check_osc_packet (void const* data, size_t size)
{
    return read_osc_packet (data, size).fault;
}

char const* describe (Osc_Fault fault)
{
    switch (fault)
    {
        case Osc_Fault::none:      return "none";
        case Osc_Fault::size:      return "a size under 8 bytes, too large, or not a multiple of 4";
        case Osc_Fault::content:   return "an element that is neither a message nor a bundle";
        case Osc_Fault::address:   return "an address that is not \"/\" and printable ASCII";
        case Osc_Fault::type_tags: return "type tags that are missing or of an unknown type";
        case Osc_Fault::argument:  return "an argument that runs past its message or is not UTF-8";
        case Osc_Fault::trailing:  return "bytes after the last argument";
        case Osc_Fault::bundle:    return "a bundle header or element size that does not fit";
        case Osc_Fault::nesting:   return "bundles nested more than 8 deep";
    }

    // Reached only by a value outside the enumerators listed above.
    return "?";
}

} // namespace kel_midi
