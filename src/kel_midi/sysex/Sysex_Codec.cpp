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

    struct Bit_Range
    {
        bool whole = true;
        bool valid = true;
        int lo = 0, hi = 7;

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

        if (whole_byte || bit_lo == -1)
            return r;

        r.whole = false;
        r.lo = bit_lo;
        r.hi = bit_hi == -1 ? bit_lo : bit_hi;
        // A shift past the byte would be undefined; such a range addresses nothing.
        r.valid = r.lo >= 0 && r.lo <= 7 && r.hi >= 0 && r.hi <= 7;
        return r;
    }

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
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<u8> (u >> (8 * (n - 1 - i)));
    }

    void write_le (u8* p, int n, int v)
    {
        auto const u = static_cast<u32> (v);
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<u8> (u >> (8 * i));
    }

    int signed_14 (int u) { return u < 0x4000 ? u : u - 65536; }
}

int width_of (int type, bool eight_bit)
{
    switch (type)
    {
        case sysex_byte: case sysex_byte_7: case sysex_byte_8: case sysex_byte_full:
        case sysex_write_only: case sysex_signed_byte:
            return 1;
        case sysex_byte_split:
            return eight_bit ? 1 : 2;
        case sysex_word_be: case sysex_word_le: case sysex_14bit: case sysex_14bit_coarse:
        case sysex_word_be_doubled: case sysex_word_le_10bit: case sysex_word_le_signed:
        case sysex_signed_word_be: case sysex_signed_word_le:
            return 2;
        case sysex_long_be: case sysex_nibbles: case sysex_long_le:
            return 4;
        default:
            return 0;
    }
}

int default_max (int type, bool eight_bit)
{
    switch (type)
    {
        case sysex_word_be: case sysex_word_le: case sysex_word_be_doubled: return 65535;
        case sysex_long_be: case sysex_long_le:                             return 2147483647;
        case sysex_byte_split: case sysex_byte_full: case sysex_write_only: return 255;
        case sysex_14bit: case sysex_14bit_coarse:                          return 16383;
        case sysex_word_le_10bit: case sysex_word_le_signed:                return 1023;
        case sysex_signed_byte: case sysex_signed_word_be: case sysex_signed_word_le:
            return 2147483647;
        default:
            return eight_bit ? 255 : 127;
    }
}

bool is_range_checked (int type)
{
    return type != sysex_signed_byte && type != sysex_signed_word_be && type != sysex_signed_word_le;
}

int read (u8 const* image, int image_length, int offset, int type, int bit_lo, int bit_hi, bool eight_bit,
          bool raw, bool whole_byte)
{
    auto const width = width_of (type, eight_bit);

    // The whole value must lie inside the image, not only its first byte.
    if (image == nullptr || width == 0 || type == sysex_write_only || offset < 0
        || static_cast<long long> (offset) + width > image_length)
        return unset;

    auto const* p = image + offset;

    switch (type)
    {
        case sysex_byte: case sysex_byte_7: case sysex_byte_8: case sysex_byte_full:
        {
            auto const r = bit_range (bit_lo, bit_hi, whole_byte);

            if (! r.valid)
                return unset;

            return r.whole ? p[0] : static_cast<int> ((p[0] & r.mask()) >> r.lo);
        }
        case sysex_word_be:          return read_be (p, 2);
        case sysex_word_le:
        case sysex_word_le_10bit:    return read_le (p, 2);
        case sysex_long_be:          return read_be (p, 4);
        case sysex_byte_split:       return eight_bit ? p[0] : p[0] * 2 + (p[1] != 0 ? 1 : 0);
        case sysex_14bit:            return p[0] * 128 + std::min<int> (p[1], 127);
        case sysex_14bit_coarse:     return p[0] * 128;
        case sysex_word_be_doubled:  return read_be (p, 2) >> 1;
        case sysex_word_le_signed:   return p[1] < 128 ? p[0] + p[1] * 256 : (p[1] - 128) * 256 + p[0] - 128;
        case sysex_nibbles:          return p[0] * 4096 + p[1] * 256 + p[2] * 16 + p[3];
        case sysex_signed_byte:      return raw ? p[0] : static_cast<int> (static_cast<juce::int8> (p[0]));
        case sysex_signed_word_be:   return signed_14 (read_be (p, 2));
        case sysex_signed_word_le:   return signed_14 (read_le (p, 2));
        case sysex_long_le:          return read_le (p, 4);
        default:                     return unset;
    }
}

bool write (u8* image, int image_length, int offset, int type, int v, int bit_lo, int bit_hi, bool eight_bit)
{
    if (image == nullptr || offset < 0 || offset >= image_length)
        return false;

    // Codes that this layer does not store: the name and text fields are someone else's.
    if (type == sysex_name || type == sysex_text)
        return true;

    auto const width = width_of (type, eight_bit);

    if (width == 0 || static_cast<long long> (offset) + width > image_length)
        return false;

    auto* p = image + offset;

    switch (type)
    {
        case sysex_byte: case sysex_byte_7: case sysex_byte_8: case sysex_byte_full:
        {
            auto const r = bit_range (bit_lo, bit_hi, false);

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
                auto const mask = r.mask();
                p[0] = low8 ((p[0] & ~mask) | ((static_cast<u32> (v) << r.lo) & mask));
            }

            return true;
        }
        case sysex_word_be:          write_be (p, 2, v); return true;
        case sysex_word_le:
        case sysex_word_le_10bit:
        case sysex_word_le_signed:   write_le (p, 2, v); return true;
        case sysex_long_be:          write_be (p, 4, v); return true;
        case sysex_byte_split:
            if (eight_bit)
            {
                p[0] = low8 (v);
            }
            else
            {
                p[0] = low8 ((v & 255) >> 1);
                p[1] = (v & 1) != 0 ? 64 : 0;
            }
            return true;
        case sysex_14bit:            p[0] = low8 (v / 128); p[1] = low8 (v % 128); return true;
        case sysex_14bit_coarse:     p[0] = low8 (v / 128); p[1] = 0; return true;
        case sysex_word_be_doubled:  write_be (p, 2, v * 2); return true;
        case sysex_write_only:       p[0] = low8 (v); return true;
        case sysex_nibbles:
            p[0] = low8 (v / 4096);
            p[1] = low8 ((v % 4096) / 256);
            p[2] = low8 ((v % 256) / 16);
            p[3] = low8 (v % 16);
            return true;
        case sysex_signed_byte:      p[0] = low8 (v); return true;
        case sysex_signed_word_be:   write_be (p, 2, v < 0 ? v + 65536 : v); return true;
        case sysex_signed_word_le:   write_le (p, 2, v < 0 ? v + 65536 : v); return true;
        case sysex_long_le:          write_le (p, 4, v); return true;
        default:                     return false;
    }
}

namespace
{
    struct Packed_Bounds
    {
        int header = 0, packed_end = 0, total = 0;
    };

    Packed_Bounds clamp_bounds (int header_length, int packed_end, int total_length)
    {
        Packed_Bounds b;
        b.total = std::max (0, total_length);
        b.header = std::clamp (header_length, 0, b.total);
        b.packed_end = std::clamp (packed_end, b.header, b.total);
        return b;
    }

    int high_bit_of (int k, bool lsb_first) { return lsb_first ? k - 1 : 7 - k; }
}

std::vector<u8> convert_7bit_to_8bit (u8 const* data, int header_length, int packed_end, int total_length,
                                      bool lsb_first)
{
    std::vector<u8> out;

    if (data == nullptr || total_length <= 0)
        return out;

    auto const b = clamp_bounds (header_length, packed_end, total_length);
    out.reserve (static_cast<size_t> (b.total));
    out.insert (out.end(), data, data + b.header);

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

std::vector<u8> convert_8bit_to_7bit (u8 const* data, int header_length, int packed_end, int total_length,
                                      bool lsb_first)
{
    std::vector<u8> out;

    if (data == nullptr || total_length <= 0)
        return out;

    auto const b = clamp_bounds (header_length, packed_end, total_length);
    out.reserve (static_cast<size_t> (b.total + (b.packed_end - b.header + 6) / 7));
    out.insert (out.end(), data, data + b.header);

    for (int group = b.header; group < b.packed_end; group += 7)
    {
        auto const end = std::min (group + 7, b.packed_end);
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

    out.insert (out.end(), data + b.packed_end, data + b.total);
    return out;
}

} // namespace kel_midi::Sysex_Codec
