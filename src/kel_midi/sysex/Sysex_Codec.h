#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace kel_midi
{

// How a value is laid out in a sysex image. The numbers are what the device layouts store.
enum SysexType : int
{
    sysex_none = 0,
    sysex_byte = 1,              // one byte, optionally a bit range of it
    sysex_word_be = 2,           // two bytes, big-endian
    sysex_word_le = 3,           // two bytes, little-endian
    sysex_long_be = 4,           // four bytes, big-endian
    sysex_unused = 5,            // occupies nothing
    sysex_name = 6,              // the patch name field, handled by the buffer's name operations
    sysex_byte_7 = 7,            // one byte (device-specific meaning)
    sysex_byte_8 = 8,            // one byte, packed further by the device layer
    sysex_packed = 9,            // packed by the device layer; nothing here
    sysex_byte_split = 10,       // 8-bit value over two 7-bit bytes (one byte in 8-bit mode)
    sysex_14bit = 11,            // MSB, LSB of a 14-bit value
    sysex_14bit_coarse = 12,     // MSB of a 14-bit value, LSB zero
    sysex_word_be_doubled = 13,  // twice the value, big-endian
    sysex_byte_full = 14,        // one 8-bit byte
    sysex_write_only = 15,       // one byte written, never read back
    sysex_word_le_10bit = 16,    // little-endian 10-bit value
    sysex_word_le_signed = 17,   // little-endian, high bit of the second byte marks a shifted value
    sysex_nibbles = 18,          // four nibbles, most significant first
    sysex_text = 19,             // a text field, handled by the image conversions
    sysex_signed_byte = 20,      // signed 8-bit
    sysex_signed_word_be = 21,   // signed 16-bit big-endian (values of 0x4000 and above are negative)
    sysex_signed_word_le = 22,   // signed 16-bit little-endian (same rule)
    sysex_long_le = 23           // four bytes, little-endian
};

// The value codec of the sysex images: pure functions over a byte array of known length.
namespace Sysex_Codec
{
    // Marks "no value", as parameters do.
    constexpr int unset = static_cast<int> (0x80000001u);

    // Bytes a value of this type occupies at its offset (0 when the type stores nothing here).
    int width_of (int type, bool eight_bit);
    // The upper bound of a value's range when the layout gives none.
    int default_max (int type, bool eight_bit);
    // Codes 20, 21 and 22 are signed and never range-checked.
    bool is_range_checked (int type);

    // Reads one value; unset when the type stores nothing, the offset is negative or the value
    // would reach past the end of the image, or the bit range is not within one byte.
    // With raw, code 20 reads unsigned. With whole_byte the bit range is ignored.
    int read (juce::uint8 const* image, int image_length, int offset, int type, int bit_lo, int bit_hi,
              bool eight_bit, bool raw = false, bool whole_byte = false);

    // Writes one value. True when written, and for the name and text codes, which this layer
    // leaves to others; false (nothing written) for codes that store nothing, for a value that
    // would reach past the end of the image, and for a bit range not within one byte.
    // A value written into a bit range is masked to the range, so neighbouring bits survive.
    bool write (juce::uint8* image, int image_length, int offset, int type, int value, int bit_lo, int bit_hi,
                bool eight_bit);

    // Unpacks 7-bit sysex data: bytes [header_length, packed_end) come in groups of a high-bits
    // byte and up to seven data bytes; the rest is copied. With lsb_first the first data byte
    // takes bit 0 of the high-bits byte, otherwise bit 6. Out-of-order or out-of-range bounds are
    // clamped to the data; null data or a non-positive length gives an empty result.
    std::vector<juce::uint8> convert_7bit_to_8bit (juce::uint8 const* data, int header_length, int packed_end,
                                                   int total_length, bool lsb_first);
    // The inverse: bytes [header_length, packed_end) in groups of up to seven become a high-bits
    // byte followed by the low seven bits of each.
    std::vector<juce::uint8> convert_8bit_to_7bit (juce::uint8 const* data, int header_length, int packed_end,
                                                   int total_length, bool lsb_first);
}

} // namespace kel_midi
