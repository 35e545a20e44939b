#pragma once

#include <juce_core/juce_core.h>
#include <limits>
#include <vector>

namespace kel_midi
{

// How a value is laid out in a sysex image. The numbers are what the device layouts store.
enum class SysexType : int
{
    none = 0,
    byte = 1,                 // one byte, optionally a bit range of it
    word_be = 2,              // two bytes, big-endian
    word_le = 3,              // two bytes, little-endian
    long_be = 4,              // four bytes, big-endian
    unused = 5,               // occupies nothing
    name = 6,                 // the patch name field, handled by the buffer's name operations
    byte_7 = 7,               // one byte (device-specific meaning)
    byte_8 = 8,               // one byte, packed further by the device layer
    packed = 9,               // packed by the device layer; nothing here
    byte_split = 10,          // 8-bit value over two 7-bit bytes (one byte in 8-bit mode)
    fourteen_bit = 11,        // MSB, LSB of a 14-bit value
    fourteen_bit_coarse = 12, // MSB of a 14-bit value, LSB zero
    word_be_doubled = 13,     // twice the value, big-endian
    byte_full = 14,           // one 8-bit byte
    write_only = 15,          // one byte written, never read back
    word_le_10bit = 16,       // little-endian 10-bit value
    word_le_signed = 17,      // little-endian, high bit of the second byte marks a shifted value
    nibbles = 18,             // four nibbles, most significant first
    text = 19,                // a text field, handled by the image conversions
    signed_byte = 20,         // signed 8-bit
    signed_word_be = 21,      // signed 16-bit big-endian (values of 0x4000 and above are negative)
    signed_word_le = 22,      // signed 16-bit little-endian (same rule)
    long_le = 23              // four bytes, little-endian
};

constexpr int sysex_type_count = 24;

// The stored number of a type, as integer keys and diagnostic lines show it.
constexpr int to_code (SysexType type) { return static_cast<int> (type); }
// A stored number back to its type; numbers outside the table behave as SysexType::none.
constexpr SysexType from_code (int code) { return static_cast<SysexType> (code); }

// The upper bound of a type's values: a fixed number, the byte limit in force (127, or 255
// where bytes carry 8 bits), or none at all (values read signed are never range-checked).
class SysexLimit
{
public:
    static constexpr SysexLimit up_to (int max) { return { Kind::fixed, max }; }
    static constexpr SysexLimit byte_limit() { return { Kind::byte, 0 }; }
    static constexpr SysexLimit unlimited() { return up_to (std::numeric_limits<int>::max()); }
    static constexpr SysexLimit unchecked() { return { Kind::unchecked, 0 }; }

    constexpr bool is_checked() const { return m_kind != Kind::unchecked; }

    // The bound as a number, given the byte limit of the caller's context.
    constexpr int resolve (int byte_limit) const
    {
        switch (m_kind)
        {
            case Kind::fixed:     return m_max;
            case Kind::byte:      return byte_limit;
            case Kind::unchecked: return std::numeric_limits<int>::max();
        }

        return std::numeric_limits<int>::max();
    }

private:
    enum class Kind { fixed, byte, unchecked };

    constexpr SysexLimit (Kind kind, int max) : m_kind (kind), m_max (max) {}

    Kind m_kind;
    int m_max;
};

// What a type's field in the image is, and who reads and writes it.
enum class SysexField
{
    none,         // stores nothing: reads give unset, writes refuse (codes 0, 5 and unknown ones)
    value,        // read and written by the codec
    write_only,   // written by the codec, never read back
    device_byte,  // a byte the codec reads and writes, but the image conversions leave to the device layer
    device_packed,// packed by the device layer; the codec stores nothing
    name,         // the patch name: the buffer's name operations
    text          // a text field: the image conversions
};

// How a parameter of the type carries negative values in its device value.
enum class SysexSign
{
    none,         // unsigned
    byte,         // 8-bit: -128..127, negatives read from 65 up and sent plus 256
    word          // 14-bit on the wire (16-bit in the image): negatives read from 4097 up, sent plus 8192
};

// Everything the program knows about one sysex type, in one place.
//
// Two limits, because the image and the device value genuinely differ for the signed types:
// - image_max is the default maximum of a value read from an image. Values the codec reads
//   signed (20, 21, 22) are not range-checked; 15 is written as a whole byte.
// - device_max is the largest device value (a parameter's get_midi_val result, a CC or NRPN
//   value, a randomised raw value) the type carries. get_midi_val clamps unsigned types to it and
//   hands signed ones on unchanged; the send path and randomise refuse anything above it.
// A parameter with fourteen_bit set uses 16383 for device values instead (Parameter::raw_limit).
struct SysexTypeInfo
{
    SysexType type;
    int width;              // bytes at the offset with 7-bit data (0: nothing stored there)
    int width_8bit;         // bytes at the offset with 8-bit data
    SysexField field;
    SysexSign sign;
    SysexLimit image_max;
    SysexLimit device_max;
    // A controller value received on the synth port for a parameter without a MIDI range is
    // the parameter's value less its minimum; false where the device sends the value itself.
    bool received_from_min;

    // The conversions of the sysex layer read and write this value through the codec.
    constexpr bool is_codec_value() const { return field == SysexField::value || field == SysexField::write_only; }
    constexpr bool is_signed() const { return sign != SysexSign::none; }
    constexpr int width_for (bool eight_bit) const { return eight_bit ? width_8bit : width; }
};

namespace detail
{
    using F = SysexField;
    using S = SysexSign;
    using L = SysexLimit;
    using T = SysexType;

    inline constexpr SysexTypeInfo sysex_types[sysex_type_count] = {
        //  type                   bytes 8-bit field             sign     image max          device max         from min
        { T::none,                    0,  0, F::none,          S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::byte,                    1,  1, F::value,         S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::word_be,                 2,  2, F::value,         S::none, L::up_to (65535),  L::up_to (65535),  true },
        { T::word_le,                 2,  2, F::value,         S::none, L::up_to (65535),  L::up_to (65535),  true },
        { T::long_be,                 4,  4, F::value,         S::none, L::unlimited(),    L::unlimited(),    true },
        { T::unused,                  0,  0, F::none,          S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::name,                    0,  0, F::name,          S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::byte_7,                  1,  1, F::value,         S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::byte_8,                  1,  1, F::device_byte,   S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::packed,                  0,  0, F::device_packed, S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::byte_split,              2,  1, F::value,         S::none, L::up_to (255),    L::up_to (255),    true },
        { T::fourteen_bit,            2,  2, F::value,         S::none, L::up_to (16383),  L::up_to (16383),  true },
        { T::fourteen_bit_coarse,     2,  2, F::value,         S::none, L::up_to (16383),  L::up_to (16383),  true },
        { T::word_be_doubled,         2,  2, F::value,         S::none, L::up_to (65535),  L::up_to (65535),  true },
        { T::byte_full,               1,  1, F::value,         S::none, L::up_to (255),    L::up_to (255),    true },
        { T::write_only,              1,  1, F::write_only,    S::byte, L::up_to (255),    L::up_to (127),    false },
        { T::word_le_10bit,           2,  2, F::value,         S::none, L::up_to (1023),   L::up_to (1023),   false },
        { T::word_le_signed,          2,  2, F::value,         S::none, L::up_to (1023),   L::up_to (1023),   false },
        { T::nibbles,                 4,  4, F::value,         S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::text,                    0,  0, F::text,          S::none, L::byte_limit(),   L::byte_limit(),   true },
        { T::signed_byte,             1,  1, F::value,         S::byte, L::unchecked(),    L::byte_limit(),   true },
        { T::signed_word_be,          2,  2, F::value,         S::word, L::unchecked(),    L::up_to (16383),  true },
        { T::signed_word_le,          2,  2, F::value,         S::word, L::unchecked(),    L::up_to (16383),  false },
        { T::long_le,                 4,  4, F::value,         S::none, L::unlimited(),    L::unlimited(),    true },
    };

    // A code outside the table stores nothing, like code 0.
    inline constexpr SysexTypeInfo unknown_sysex_type { T::none, 0, 0, F::none, S::none, L::byte_limit(),
                                                        L::byte_limit(), true };
}

constexpr SysexTypeInfo const& info_of (SysexType type)
{
    auto const code = to_code (type);
    return code >= 0 && code < sysex_type_count ? detail::sysex_types[code] : detail::unknown_sysex_type;
}

// The value codec of the sysex images: pure functions over a byte array of known length.
namespace Sysex_Codec
{
    // Marks "no value", as parameters do.
    constexpr int unset = static_cast<int> (0x80000001u);

    // An image: its bytes and their number.
    template <typename Byte>
    struct Image_Span
    {
        Byte* bytes = nullptr;
        int length = 0;
    };

    using Image_View = Image_Span<juce::uint8 const>;
    using Image_Ref = Image_Span<juce::uint8>;

    // Where one value sits in an image: its offset, type and bit range.
    struct Place
    {
        int offset = -1;
        SysexType type = SysexType::none;
        int bit_lo = -1;   // first bit of a range within the byte; -1: the whole byte
        int bit_hi = -1;   // last bit of the range; -1: bit_lo alone

        static Place at (int offset, SysexType type)
        {
            Place p;
            p.offset = offset;
            p.type = type;
            return p;
        }

        Place& bits (int lo, int hi)
        {
            bit_lo = lo;
            bit_hi = hi;
            return *this;
        }
    };

    // How a value is read.
    struct Read_Options
    {
        bool eight_bit = false;   // the device's bytes carry 8 bits: code 10 is one byte
        bool raw = false;         // code 20 unsigned (and, for the processor, no mapping or range check)
        bool whole_byte = false;  // the bit range is ignored

        Read_Options& eight_bit_data (bool on = true) { eight_bit = on; return *this; }
        Read_Options& raw_value (bool on = true) { raw = on; return *this; }
        Read_Options& ignoring_bits (bool on = true) { whole_byte = on; return *this; }
    };

    // Bytes a value of this type occupies at its offset (0 when the type stores nothing here).
    int width_of (SysexType type, bool eight_bit);
    // The upper bound of a value read from an image when the layout gives none.
    int default_max (SysexType type, bool eight_bit);
    // Values the codec reads signed (codes 20, 21 and 22) are never range-checked.
    bool is_range_checked (SysexType type);

    // Reads one value; unset when the type stores nothing, the offset is negative or the value
    // would reach past the end of the image, or the bit range is not within one byte.
    int read (Image_View image, Place const& place, Read_Options const& options = {});

    // Writes one value. True when written, and for the name and text codes, which this layer
    // leaves to others; false (nothing written) for codes that store nothing, for a value that
    // would reach past the end of the image, and for a bit range not within one byte.
    // A value written into a bit range is masked to the range, so neighbouring bits survive.
    // eight_bit: the device's bytes carry 8 bits.
    bool write (Image_Ref image, Place const& place, int value, bool eight_bit);

    // Where the packed bytes of a message lie: [header_length, packed_end) of total_length bytes.
    struct Packed_Region
    {
        int header_length = 0;
        int packed_end = 0;
        int total_length = 0;

        static Packed_Region of (int header, int end, int total)
        {
            Packed_Region r;
            r.header_length = header;
            r.packed_end = end;
            r.total_length = total;
            return r;
        }
    };

    // Which bit of a group's high-bits byte the group's first data byte takes: bit 6 or bit 0.
    enum class Bit_Order { msb_first, lsb_first };

    // Unpacks 7-bit sysex data: the region's packed bytes come in groups of a high-bits byte and
    // up to seven data bytes; the rest is copied. Out-of-order or out-of-range bounds are
    // clamped to the data; null data or a non-positive length gives an empty result.
    std::vector<juce::uint8> convert_7bit_to_8bit (juce::uint8 const* data, Packed_Region const& region,
                                                   Bit_Order order);
    // The inverse: the region's bytes in groups of up to seven become a high-bits byte followed
    // by the low seven bits of each.
    std::vector<juce::uint8> convert_8bit_to_7bit (juce::uint8 const* data, Packed_Region const& region,
                                                   Bit_Order order);
}

} // namespace kel_midi
