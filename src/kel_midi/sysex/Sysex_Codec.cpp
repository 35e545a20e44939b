/*
 * Translates between integers and their byte layouts in a sysex image, and packs or unpacks whole
 * messages between 7-bit and 8-bit data. A read or write looks up the type's table row, checks
 * field and width against the image length, and only then hands a pointer to decode or encode,
 * which do no bounds checks of their own. The two converters stand apart from that path and share
 * the clamping of bounds and the choice of high bit, so that one undoes the other. Nothing is kept
 * between calls.
 */
#include "kel_midi/sysex/Sysex_Codec.h"

#include <algorithm>

namespace kel_midi::Sysex_Codec
{

namespace
{
    using u8 = juce::uint8;
    using u32 = juce::uint32;

    // The stored byte is the low 8 bits of what is written to it.
    u8 low8 (long long v) { return static_cast<u8> (static_cast<u32> (v) & 0xffu); }

    // The defaults describe a whole byte, so bit_range returns them untouched when no range
    // applies. Otherwise lo and hi may be used in shifts only after valid has been checked.
    struct Bit_Range
    {
        bool whole = true;
        bool valid = true;
        int lo = 0, hi = 7;

        // Bits 2 to 4 give a width of 3, so (1 << 3) - 1 = 7, moved up by 2 to 0x1c. An inverted
        // range yields 0, which makes read_byte return 0 for it.
        unsigned mask() const
        {
            if (whole) return 0xffu;
            if (hi < lo) return 0u;
            return ((1u << (hi - lo + 1)) - 1u) << lo;
        }
    };

    Bit_Range bit_range (int bit_lo, int bit_hi, bool whole_byte)
    {
        Bit_Range r;

        // A bit_lo of -1 means the whole byte even if bit_hi is set.
        if (whole_byte || bit_lo == -1)
            return r;

        r.whole = false;
        r.lo = bit_lo;
        r.hi = bit_hi == -1 ? bit_lo : bit_hi;
        // A shift past the byte would be undefined; such a range addresses nothing.
        r.valid = r.lo >= 0 && r.lo <= 7 && r.hi >= 0 && r.hi <= 7;
        return r;
    }

    // Collects in an unsigned value so that a high first byte can be shifted up without signed
    // overflow. Four bytes of FF come back as -1.
    int read_be (u8 const* p, int n)
    {
        u32 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return static_cast<int> (v);
    }

    int read_le (u8 const* p, int n)
    {
        u32 v = 0;
        for (int i = n; --i >= 0;)
            v = (v << 8) | p[i];
        return static_cast<int> (v);
    }

    // Two's complement bytes: for non-negative values these are the quotients the layouts define.
    void write_be (u8* p, int n, int v)
    {
        auto const u = static_cast<u32> (v);
        // Each byte is the low 8 bits of the shifted value, so anything above n bytes is dropped:
        // 0x1234 over two bytes gives 0x12, then 0x34.
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<u8> (u >> (8 * (n - 1 - i)));
    }

    void write_le (u8* p, int n, int v)
    {
        auto const u = static_cast<u32> (v);
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<u8> (u >> (8 * i));
    }

    // Takes the unsigned 16-bit word and moves everything from 0x4000 up below zero: 0xffff
    // becomes -1, while 0x3fff stays 16383.
    int signed_14 (int u) { return u < 0x4000 ? u : u - 65536; }
}

int width_of (SysexType type, bool eight_bit)
{
    return info_of (type).width_for (eight_bit);
}

// Only types bounded by the byte limit depend on eight_bit; byte_split stays at 255 either way,
// and the unchecked signed types give the largest int.
int default_max (SysexType type, bool eight_bit)
{
    return info_of (type).image_max.resolve (eight_bit ? 255 : 127);
}

bool is_range_checked (SysexType type)
{
    return info_of (type).image_max.is_checked();
}

namespace
{
    // device_byte counts as readable here although is_codec_value leaves it out, so the codec
    // serves such a byte to a caller that asks for it directly.
    bool is_readable (SysexField field) { return field == SysexField::value || field == SysexField::device_byte; }

    bool is_writable (SysexField field)
    {
        return field == SysexField::value || field == SysexField::device_byte || field == SysexField::write_only;
    }

    // Codes that this layer does not store: the name and text fields are someone else's.
    bool is_left_to_others (SysexField field) { return field == SysexField::name || field == SysexField::text; }

    int read_byte (u8 const* p, Place const& place, bool whole_byte)
    {
        auto const r = bit_range (place.bit_lo, place.bit_hi, whole_byte);

        if (! r.valid)
            return unset;

        return r.whole ? p[0] : static_cast<int> ((p[0] & r.mask()) >> r.lo);
    }

    bool write_byte (u8* p, Place const& place, int v)
    {
        auto const r = bit_range (place.bit_lo, place.bit_hi, false);

        if (! r.valid)
            return false;

        if (r.whole)
        {
            p[0] = low8 (v);
        }
        else if (r.hi < r.lo)
        {
            // An inverted range clears nothing; the value lands at bit_lo.
            p[0] = low8 (p[0] | (static_cast<u32> (v) << r.lo));
        }
        else
        {
            // Bits of the value beyond the range are cut off instead of spilling into neighbours:
            // writing 9 to bits 2 to 4 stores 9 & 7, which reads back as 1.
            auto const mask = r.mask();
            p[0] = low8 ((p[0] & ~mask) | ((static_cast<u32> (v) << r.lo) & mask));
        }

        return true;
    }

    // In 7-bit form the first byte holds the upper seven bits and the second holds the lowest bit
    // as 64 or 0. 201 becomes 100 and 64, and decode returns 100 * 2 + 1 = 201, taking any
    // non-zero second byte as 1.
    void write_split (u8* p, int v, bool eight_bit)
    {
        if (eight_bit)
        {
            p[0] = low8 (v);
            return;
        }

        p[0] = low8 ((v & 255) >> 1);
        p[1] = (v & 1) != 0 ? 64 : 0;
    }

    // Spreads 0x1234 as 1, 2, 3, 4. Each nibble fits its byte for values from 0 to 65535.
    void write_nibbles (u8* p, int v)
    {
        p[0] = low8 (v / 4096);
        p[1] = low8 ((v % 4096) / 256);
        p[2] = low8 ((v % 256) / 16);
        p[3] = low8 (v % 16);
    }

    // The bytes of a value at p, which the caller has checked to lie inside the image.
    int decode (u8 const* p, Place const& place, Read_Options const& options)
    {
        switch (place.type)
        {
            case SysexType::byte: case SysexType::byte_7: case SysexType::byte_8: case SysexType::byte_full:
                return read_byte (p, place, options.whole_byte);
            case SysexType::word_be:          return read_be (p, 2);
            case SysexType::word_le:
            case SysexType::word_le_10bit:    return read_le (p, 2);
            case SysexType::long_be:          return read_be (p, 4);
            case SysexType::byte_split:       return options.eight_bit ? p[0] : p[0] * 2 + (p[1] != 0 ? 1 : 0);
            // The second byte is capped at 127 so that a stray high bit cannot carry into the
            // upper part: 1 and 200 read as 255, not 328.
            case SysexType::fourteen_bit:     return p[0] * 128 + std::min<int> (p[1], 127);
            case SysexType::fourteen_bit_coarse: return p[0] * 128;
            case SysexType::word_be_doubled:  return read_be (p, 2) >> 1;
            // With the high bit of the second byte set, that bit is removed and 128 is taken off
            // the result: bytes 10 and 130 give 2 * 256 + 10 - 128 = 394.
            case SysexType::word_le_signed:   return p[1] < 128 ? p[0] + p[1] * 256 : (p[1] - 128) * 256 + p[0] - 128;
            case SysexType::nibbles:          return p[0] * 4096 + p[1] * 256 + p[2] * 16 + p[3];
            // Byte 0xf6 reads as -10, or as 246 when the raw option is set.
            case SysexType::signed_byte:      return options.raw ? p[0] : static_cast<int> (static_cast<juce::int8> (p[0]));
            case SysexType::signed_word_be:   return signed_14 (read_be (p, 2));
            case SysexType::signed_word_le:   return signed_14 (read_le (p, 2));
            case SysexType::long_le:          return read_le (p, 4);
            // Codes that store nothing here, or are never read back.
            case SysexType::none: case SysexType::unused: case SysexType::name: case SysexType::packed:
            case SysexType::write_only: case SysexType::text:
            default:                          return unset;
        }
    }

    // Writes the bytes of a value at p, which the caller has checked to lie inside the image.
    bool encode (u8* p, Place const& place, int v, bool eight_bit)
    {
        switch (place.type)
        {
            case SysexType::byte: case SysexType::byte_7: case SysexType::byte_8: case SysexType::byte_full:
                return write_byte (p, place, v);
            case SysexType::word_be:          write_be (p, 2, v); return true;
            case SysexType::word_le:
            case SysexType::word_le_10bit:
            case SysexType::word_le_signed:   write_le (p, 2, v); return true;
            case SysexType::long_be:          write_be (p, 4, v); return true;
            case SysexType::byte_split:       write_split (p, v, eight_bit); return true;
            // 300 is stored as 2 and 44, and 2 * 128 + 44 restores it.
            case SysexType::fourteen_bit:     p[0] = low8 (v / 128); p[1] = low8 (v % 128); return true;
            // The low seven bits are lost: 300 is stored as 2 and 0 and reads back as 256.
            case SysexType::fourteen_bit_coarse: p[0] = low8 (v / 128); p[1] = 0; return true;
            // Doubled only within the type's range, where twice the value is still a number.
            case SysexType::word_be_doubled:  if (v < 0 || v > 0xffff) return false; write_be (p, 2, v * 2); return true;
            case SysexType::write_only:       p[0] = low8 (v); return true;
            case SysexType::nibbles:          write_nibbles (p, v); return true;
            case SysexType::signed_byte:      p[0] = low8 (v); return true;
            // -1 becomes 65535, stored as FF FF, which signed_14 turns back into -1.
            case SysexType::signed_word_be:   write_be (p, 2, v < 0 ? v + 65536 : v); return true;
            case SysexType::signed_word_le:   write_le (p, 2, v < 0 ? v + 65536 : v); return true;
            case SysexType::long_le:          write_le (p, 4, v); return true;
            // Codes that store nothing here.
            case SysexType::none: case SysexType::unused: case SysexType::name: case SysexType::packed:
            case SysexType::text:
            default:                          return false;
        }
    }
}

// A two-byte value at offset 9 of a 10-byte image would need 11 bytes, so it reads as unset. The
// sum is made in long long so that an offset near the largest int cannot overflow past the check.
int read (Image_View image, Place const& place, Read_Options const& options)
{
    auto const& info = info_of (place.type);
    auto const width = info.width_for (options.eight_bit);

    // The whole value must lie inside the image, not only its first byte.
    if (image.bytes == nullptr || width == 0 || ! is_readable (info.field) || place.offset < 0
        || static_cast<long long> (place.offset) + width > image.length)
        return unset;

    return decode (image.bytes + place.offset, place, options);
}

bool write (Image_Ref image, Place const& place, int v, bool eight_bit)
{
    if (image.bytes == nullptr || place.offset < 0 || place.offset >= image.length)
        return false;

    auto const& info = info_of (place.type);

    // Must come before the width test, since name and text have width 0 and would be refused
    // there. The offset has already been checked, so even these types fail when it lies outside
    // the image.
    if (is_left_to_others (info.field))
        return true;

    auto const width = info.width_for (eight_bit);

    if (width == 0 || ! is_writable (info.field) || static_cast<long long> (place.offset) + width > image.length)
        return false;

    return encode (image.bytes + place.offset, place, v, eight_bit);
}

namespace
{
    struct Packed_Bounds
    {
        int header = 0, packed_end = 0, total = 0;
    };

    // The order matters: each bound limits the next, giving 0 <= header <= packed_end <= total,
    // and std::clamp needs its lower limit not to exceed the upper. Header 12, end 5 and total 10
    // all become 10, an empty region, so the message is copied unchanged.
    Packed_Bounds clamp_bounds (int header_length, int packed_end, int total_length)
    {
        Packed_Bounds b;
        b.total = std::max (0, total_length);
        b.header = std::clamp (header_length, 0, b.total);
        b.packed_end = std::clamp (packed_end, b.header, b.total);
        return b;
    }

    // k is the data byte's place in its group, 1 to 7. The first takes bit 6 and the seventh bit
    // 0, or the reverse with lsb_first; bit 7 is never used, so the high-bits byte stays valid
    // 7-bit data.
    int high_bit_of (int k, bool lsb_first) { return lsb_first ? k - 1 : 7 - k; }
}

std::vector<u8> convert_7bit_to_8bit (u8 const* data, Packed_Region const& region, Bit_Order order)
{
    auto const total_length = region.total_length;
    auto const lsb_first = order == Bit_Order::lsb_first;

    std::vector<u8> out;

    if (data == nullptr || total_length <= 0)
        return out;

    auto const b = clamp_bounds (region.header_length, region.packed_end, total_length);
    out.reserve (static_cast<size_t> (b.total));
    out.insert (out.end(), data, data + b.header);

    // The last group may be short, and one with only its high-bits byte yields nothing. With
    // msb_first, 0x40 0x01 0x02 unpacks to 0x81 0x02, because bit 6 belongs to the first data
    // byte.
    for (int group = b.header; group < b.packed_end; group += 8)
    {
        auto const high = data[group];
        auto const end = std::min (group + 8, b.packed_end);

        for (int k = 1; group + k < end; ++k)
        {
            auto const bit = (high >> high_bit_of (k, lsb_first)) & 1;
            out.push_back (static_cast<u8> ((data[group + k] & 0x7f) | (bit << 7)));
        }
    }

    out.insert (out.end(), data + b.packed_end, data + b.total);
    return out;
}

std::vector<u8> convert_8bit_to_7bit (u8 const* data, Packed_Region const& region, Bit_Order order)
{
    auto const total_length = region.total_length;
    auto const lsb_first = order == Bit_Order::lsb_first;

    std::vector<u8> out;

    if (data == nullptr || total_length <= 0)
        return out;

    auto const b = clamp_bounds (region.header_length, region.packed_end, total_length);
    // Adds one byte for each started group: 10 region bytes need (10 + 6) / 7 = 2 more. To unpack
    // the result, packed_end and total_length must be raised by the same number.
    out.reserve (static_cast<size_t> (b.total + (b.packed_end - b.header + 6) / 7));
    out.insert (out.end(), data, data + b.header);

    for (int group = b.header; group < b.packed_end; group += 7)
    {
        auto const end = std::min (group + 7, b.packed_end);
        // Holds the place of the high-bits byte, which is filled in as the group's data bytes are
        // appended after it.
        auto const high_at = out.size();
        out.push_back (0);

        for (int k = 1; group + k - 1 < end; ++k)
        {
            auto const byte = data[group + k - 1];

            if ((byte & 0x80) != 0)
                out[high_at] = static_cast<u8> (out[high_at] | (1 << high_bit_of (k, lsb_first)));

            out.push_back (static_cast<u8> (byte & 0x7f));
        }
    }

    // Bytes behind the region, such as a closing F7, pass through unmasked, so packed_end must
    // exclude them.
    out.insert (out.end(), data + b.packed_end, data + b.total);
    return out;
}

} // namespace kel_midi::Sysex_Codec
