/*
 * Exercises the sysex code from single bytes up to whole parameter sets. The codec and packing
 * tests work on local byte vectors and check exact bytes as well as round trips. The buffer tests
 * check names, header matching, lookup and what copying does to an image. The processor tests then
 * combine these: a registry of placed parameters is stored into the Patch1 image and loaded back,
 * with range checks, framing and fixed fragments along the way. Their fixture declares the
 * parameters before the processor takes its layouts.
 */
#include "kel_midi/params/Parameters.h"
#include "kel_midi/sysex/Sysex_Codec.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "support/device/StubSysexProcessor.h"
#include "support/device/SysexLayouts.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>
#include <limits>

using Fixed_Kind = kel_midi::Sysex_Buffer::Fixed_Kind;

#include <random>
#include <stdexcept>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using kel_midi::Sysex_Buffer;
using kel_midi::Sysex_Buffers;
using Bytes = std::vector<juce::uint8>;
namespace codec = kel_midi::Sysex_Codec;
using codec::Place;
using kel_midi::SysexType;
using kel_midi::Sysex_Value;
using kel_midi::from_code;
using kel_midi::Set;

// What a read gives when there is no value to report: a code that reads nothing, a place outside
// the image, or a byte outside its parameter's range.
constexpr int unset = codec::unset;
using Test_Processor = kf_test::StubSysexProcessor;
using Region = codec::Packed_Region;
using Order = codec::Bit_Order;
using Ends = Test_Processor::Message_Ends;
using Conversion = kel_midi::Sysex_Processor::Image_Conversion;
using Framing = kel_midi::Sysex_Processor::Framing;

// Collects the announced names in order, so a test can check how often a name was announced as
// well as which one.
class Name_Listener : public kel_midi::Sysex_Processor::Listener
{
public:
    void sl_set_preset_name (juce::String const& name) override { names.add (name); }
    juce::StringArray names;
};

// Copies count bytes starting at offset. Nothing is checked, so offset + count must not exceed the
// image size.
Bytes bytes_at (Bytes const& image, size_t offset, size_t count)
{
    return { image.begin() + static_cast<long> (offset), image.begin() + static_cast<long> (offset + count) };
}

//==============================================================================
// Codec: every code written at offset 1 of a 7-byte image, then read back.

struct Codec_Case
{
    // Passed through from_code to get the codec's type.
    int code;
    int value;
    // True does not promise a changed image: codes 6 and 19 report success and store nothing.
    bool writes;        // write result
    Bytes stored;       // bytes from offset 1; empty: the image stays as it was
    // May differ from value. Code 12 stores only the upper part of 300 and reads 256, and code 15
    // stores its byte but reads as unset.
    int read_back;
};

TEST (SysexCodec, EveryCodeWritesItsBytesAndReadsBack)
{
    // Some rows worked out: code 10 splits 255 into 255 / 2 = 0x7f and the odd bit, stored as
    // 0x40. Code 11 uses 7-bit halves, 300 = 2 * 128 + 44, hence 0x02, 0x2c. Code 13 stores 2 *
    // 1000 = 2000 = 0x07d0. Code 18 gives each hex digit of 0x1234 a byte of its own.
    Codec_Case const cases[] = {
        { 0,  5,          false, {},                       unset },
        { 1,  100,        true,  { 0x64 },                 100 },
        { 2,  0x1234,     true,  { 0x12, 0x34 },           0x1234 },
        { 3,  0x1234,     true,  { 0x34, 0x12 },           0x1234 },
        { 4,  0x12345678, true,  { 0x12, 0x34, 0x56, 0x78 }, 0x12345678 },
        { 5,  5,          false, {},                       unset },
        { 6,  5,          true,  {},                       unset },
        { 7,  100,        true,  { 0x64 },                 100 },
        { 8,  100,        true,  { 0x64 },                 100 },
        { 9,  5,          false, {},                       unset },
        { 10, 255,        true,  { 0x7f, 0x40 },           255 },
        { 11, 300,        true,  { 0x02, 0x2c },           300 },
        { 12, 300,        true,  { 0x02, 0x00 },           256 },
        { 13, 1000,       true,  { 0x07, 0xd0 },           1000 },
        { 14, 200,        true,  { 0xc8 },                 200 },
        { 15, 200,        true,  { 0xc8 },                 unset },
        { 16, 1000,       true,  { 0xe8, 0x03 },           1000 },
        { 17, 1000,       true,  { 0xe8, 0x03 },           1000 },
        { 18, 0x1234,     true,  { 0x01, 0x02, 0x03, 0x04 }, 0x1234 },
        { 19, 5,          true,  {},                       unset },
        { 20, -1,         true,  { 0xff },                 -1 },
        { 21, -1,         true,  { 0xff, 0xff },           -1 },
        { 22, -2,         true,  { 0xfe, 0xff },           -2 },
        { 23, 0x12345678, true,  { 0x78, 0x56, 0x34, 0x12 }, 0x12345678 },
        { 24, 5,          false, {},                       unset },
    };

    for (auto const& c : cases)
    {
        // The rows share the same assertion lines, so the code number is what tells a failing row
        // apart.
        SCOPED_TRACE ("code " + std::to_string (c.code));
        // Filled with 0xaa so that a stray write shows. Even a four-byte value at offset 1 leaves
        // byte 0 and bytes 5 and 6 as guards.
        Bytes image (7, 0xaa);
        auto expected = image;
        // For a row without stored bytes this copies nothing, and the comparison below then
        // demands an untouched image.
        std::copy (c.stored.begin(), c.stored.end(), expected.begin() + 1);

        // The last argument switches 8-bit mode; with false, code 10 takes two bytes instead of
        // one.
        EXPECT_EQ (codec::write ({ image.data(), 7 }, Place::at (1, from_code (c.code)), c.value, false), c.writes);
        EXPECT_EQ (image, expected);

        // Read without options, so signed codes come back signed: 0xff under code 20 is -1, not
        // 255.
        if (! c.stored.empty())
            EXPECT_EQ (codec::read ({ image.data(), 7 }, Place::at (1, from_code (c.code))), c.read_back);
        else
            EXPECT_EQ (codec::read ({ image.data(), 7 }, Place::at (1, from_code (c.code))), unset);
    }
}

// Code 13 stores twice the value: a value whose double is no int, or outside the type's range,
// is refused and the image stays as it was.
TEST (SysexCodec, DoubledWordRefusesValuesItCannotDouble)
{
    // 1073741824 is 2^30, whose double no longer fits an int; 65536 is one above the 16-bit range
    // and -1 one below it.
    for (int value : { 1073741824, 65536, -1, std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (value);
        Bytes image (7, 0xaa);
        EXPECT_FALSE (codec::write ({ image.data(), 7 }, Place::at (1, SysexType::word_be_doubled), value, false));
        EXPECT_EQ (image, Bytes (7, 0xaa));
    }

    // The limit applies to the value, not to its double: 0xffff is accepted, 2 * 0xffff is
    // 0x1fffe, and its low 16 bits are stored as 0xff, 0xfe.
    Bytes image (7, 0);
    EXPECT_TRUE (codec::write ({ image.data(), 7 }, Place::at (1, SysexType::word_be_doubled), 0xffff, false));
    EXPECT_EQ (bytes_at (image, 1, 2), (Bytes { 0xff, 0xfe }));
}

TEST (SysexCodec, ReadingRulesOfTheSpecialCodes)
{
    struct Read_Case
    {
        int code;
        Bytes bytes;
        // eight_bit reads code 10 from a single byte; raw skips the sign handling, so 0xff under
        // code 20 stays 255.
        bool eight_bit, raw;
        int expected;
    };

    // Two rules are easy to miss. Code 17 puts the low byte first and takes 128 off when the top
    // bit of the second byte is set: 0x10, 0x81 gives 16 + 256 - 128 = 144. Codes 21 and 22 turn
    // negative from 0x4000 on, not from 0x8000: 0x3fff reads 16383, while 0x4000 reads 16384 -
    // 65536 = -49152.
    Read_Case const cases[] = {
        { 10, { 0x7f, 0x01 }, false, false, 255 },      // any non-zero second byte is the low bit
        { 10, { 0x7f, 0x00 }, false, false, 254 },
        { 10, { 0xff },       true,  false, 255 },      // one byte in 8-bit mode
        { 11, { 0x02, 0xc8 }, false, false, 2 * 128 + 127 },  // a second byte above 127 counts as 127
        { 12, { 0x02, 0x55 }, false, false, 256 },      // second byte ignored
        { 17, { 0x10, 0x81 }, false, false, 256 + 16 - 128 },
        { 20, { 0xff },       false, false, -1 },
        { 20, { 0xff },       false, true,  255 },
        { 21, { 0x40, 0x00 }, false, false, 16384 - 65536 },
        { 22, { 0x00, 0x40 }, false, false, 16384 - 65536 },
        { 21, { 0x3f, 0xff }, false, false, 16383 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("code " + std::to_string (c.code));
        auto const options = codec::Read_Options().eight_bit_data (c.eight_bit).raw_value (c.raw);
        EXPECT_EQ (codec::read ({ c.bytes.data(), (int) c.bytes.size() }, Place::at (0, from_code (c.code)), options),
                   c.expected);
    }

    // A one-byte image is enough for code 10 only because 8-bit mode is on; its 7-bit form needs
    // two bytes.
    Bytes one (1, 0);
    EXPECT_TRUE (codec::write ({ one.data(), 1 }, Place::at (0, SysexType::byte_split), 255, true));
    EXPECT_EQ (one, Bytes { 0xff });

    // Writing has no special case at 0x4000: 16384 goes out as its plain 16 bits, the same pair
    // that the table above reads as -49152.
    Bytes two (2, 0);
    codec::write ({ two.data(), 2 }, Place::at (0, SysexType::signed_word_be), 16384, false);
    EXPECT_EQ (two, (Bytes { 0x40, 0x00 }));
}

TEST (SysexCodec, BitRangesReadAndWriteOnlyTheirBits)
{
    // Bits count from 0 at the low end and both ends belong to the range. 0x70 is 0111 0000, so
    // bits 4 to 5 are 11, shifted down to 3.
    Bytes b { 0x70 };
    EXPECT_EQ (codec::read ({ b.data(), 1 }, Place::at (0, SysexType::byte).bits (4, 5)), 3);
    EXPECT_EQ (codec::read ({ b.data(), 1 }, Place::at (0, SysexType::byte).bits (6, -1)), 1);          // bit_hi -1: one bit
    EXPECT_EQ (codec::read ({ b.data(), 1 }, Place::at (0, SysexType::byte).bits (4, 5),
                            codec::Read_Options().ignoring_bits()), 0x70);  // whole byte
    // An inverted range inside the byte reads as 0, whereas a range reaching past bit 7 reads as
    // unset, as the last check shows.
    EXPECT_EQ (codec::read ({ b.data(), 1 }, Place::at (0, SysexType::byte).bits (5, 4)), 0);           // inverted range

    // Starting from all ones shows that the field is cleared before the new value goes in: 0xff
    // without bits 4 and 5 is 0xcf, and 1 << 4 makes it 0xdf.
    Bytes ff { 0xff };
    EXPECT_TRUE (codec::write ({ ff.data(), 1 }, Place::at (0, SysexType::byte).bits (4, 5), 1, false));
    EXPECT_EQ (ff[0], 0xdf);

    // A value too wide for its range stays inside it instead of spilling into neighbours.
    Bytes zero { 0x00 };
    // 7 is 111 in binary; the two-bit range keeps 11, which lands on bits 4 and 5 as 0x30.
    EXPECT_TRUE (codec::write ({ zero.data(), 1 }, Place::at (0, SysexType::byte).bits (4, 5), 7, false));
    EXPECT_EQ (zero[0], 0x30);

    // Ranges outside the byte address nothing.
    Bytes keep { 0x5a };
    EXPECT_FALSE (codec::write ({ keep.data(), 1 }, Place::at (0, SysexType::byte).bits (8, 9), 1, false));
    // This range starts inside the byte and ends outside it. It is refused as a whole, not cut off
    // at bit 7.
    EXPECT_FALSE (codec::write ({ keep.data(), 1 }, Place::at (0, SysexType::byte).bits (3, 40), 1, false));
    EXPECT_EQ (keep[0], 0x5a);
    EXPECT_EQ (codec::read ({ keep.data(), 1 }, Place::at (0, SysexType::byte).bits (3, 40)), unset);
}

TEST (SysexCodec, NothingIsReadOrWrittenPastTheImage)
{
    for (int code = 1; code <= 23; ++code)
    {
        // The width is asked for in 7-bit mode, matching the false passed to the writes below.
        // Codes that occupy no bytes report 0 and have no boundary to test.
        auto const width = codec::width_of (from_code (code), false);

        if (width == 0)
            continue;

        SCOPED_TRACE ("code " + std::to_string (code));
        Bytes image (6, 0x11);
        auto const before = image;

        // Offsets -1, the image length, and (multi-byte codes) the last byte the value would cross.
        std::vector<int> offsets { -1, 6 };
        // For a four-byte code this is 6 - 4 + 1 = 3: bytes 3 to 5 exist and the fourth would be
        // byte 6, one past the end.
        if (width > 1)
            offsets.push_back (6 - width + 1);

        for (auto offset : offsets)
        {
            EXPECT_EQ (codec::read ({ image.data(), 6 }, Place::at (offset, from_code (code))), unset) << offset;
            EXPECT_FALSE (codec::write ({ image.data(), 6 }, Place::at (offset, from_code (code)), 3, false)) << offset;
        }

        // Checked after all refused writes, so a multi-byte value that stored its first bytes
        // before being refused would show here.
        EXPECT_EQ (image, before);

        // The last offset that still holds the whole value works.
        EXPECT_TRUE (codec::write ({ image.data(), 6 }, Place::at (6 - width, from_code (code)), 3, false));
    }

    // A null image reads as unset even when the length given with it is positive.
    EXPECT_EQ (codec::read ({ nullptr, 6 }, Place::at (0, SysexType::byte)), unset);
}

//==============================================================================
// 7-bit packing

TEST (SysexPacking, FixedVectorsInBothBitOrders)
{
    // The first byte of a group carries the top bits of the up to seven bytes after it. In 0x40
    // bit 6 is set: with msb_first that belongs to the first data byte, so 0x01 becomes 0x81. With
    // lsb_first bit 6 belongs to the seventh byte, which this group does not have, so both bytes
    // stay as they are.
    Bytes const packed { 0x40, 0x01, 0x02 };
    EXPECT_EQ (codec::convert_7bit_to_8bit (packed.data(), Region::of (0, 3, 3), Order::msb_first), (Bytes { 0x81, 0x02 }));
    EXPECT_EQ (codec::convert_7bit_to_8bit (packed.data(), Region::of (0, 3, 3), Order::lsb_first), (Bytes { 0x01, 0x02 }));

    Bytes const plain { 0x81, 0x02 };
    EXPECT_EQ (codec::convert_8bit_to_7bit (plain.data(), Region::of (0, 2, 2), Order::msb_first), packed);
    // With lsb_first the top bit of 0x81 moves to bit 0 of the leading byte, hence 0x01 where
    // msb_first gives 0x40.
    EXPECT_EQ (codec::convert_8bit_to_7bit (plain.data(), Region::of (0, 2, 2), Order::lsb_first), (Bytes { 0x01, 0x01, 0x02 }));

    // Header and tail are copied; a full group of 8 gives 7, a trailing group of one gives none.
    Bytes const framed { 0xf0, 0x7f, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x40, 0xf7 };
    // The region starts at 1, ends before 10 and has 11 bytes in total. Of its nine packed bytes
    // the first eight form a full group, with 0x7f setting all seven top bits. The 0x40 left over
    // is a leading byte with no data behind it and vanishes, so the result is 1 + 7 + 1 = 9 bytes.
    auto const out = codec::convert_7bit_to_8bit (framed.data(), Region::of (1, 10, 11), Order::msb_first);
    EXPECT_EQ (out, (Bytes { 0xf0, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0xf7 }));
}

TEST (SysexPacking, RoundTripsAndBoundsAreClamped)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random (7);

    for (bool lsb_first : { false, true })
    {
        // The lengths sit on and around multiples of seven, where the number of groups changes;
        // 340 is the length of a patch image.
        for (int length : { 1, 6, 7, 8, 14, 15, 340 })
        {
            auto const order = lsb_first ? Order::lsb_first : Order::msb_first;
            // Three header bytes go before the region and two tail bytes after it.
            Bytes data (static_cast<size_t> (length + 5));
            for (auto& b : data)
                b = static_cast<juce::uint8> (random());

            auto const packed = codec::convert_8bit_to_7bit (data.data(), Region::of (3, 3 + length, length + 5), order);
            // One extra byte for each group of seven that is started: a length of 7 adds 1, 8 adds
            // 2 and 340 adds 49.
            ASSERT_EQ (packed.size(), data.size() + static_cast<size_t> ((length + 6) / 7));

            // Only the packed region has to stay below 0x80. Header and tail are random bytes
            // copied as they are, so the loop leaves them out.
            for (size_t i = 3; i < packed.size() - 2; ++i)
                EXPECT_LT (packed[i], 0x80);

            // The region has grown by the leading bytes, so its end is counted back from the
            // packed size: everything before the two tail bytes.
            auto const unpacked = codec::convert_7bit_to_8bit (packed.data(),
                                                               Region::of (3, (int) packed.size() - 2, (int) packed.size()),
                                                               order);
            EXPECT_EQ (unpacked, data) << length << (lsb_first ? " lsb" : " msb");
        }
    }

    Bytes const three { 0x40, 0x01, 0x02 };
    EXPECT_TRUE (codec::convert_7bit_to_8bit (nullptr, Region::of (0, 3, 3), Order::msb_first).empty());
    EXPECT_TRUE (codec::convert_7bit_to_8bit (three.data(), Region::of (0, 3, -1), Order::msb_first).empty());
    // A packed end past the total, or a header past it, stays within the data.
    EXPECT_EQ (codec::convert_7bit_to_8bit (three.data(), Region::of (0, 99, 3), Order::msb_first), (Bytes { 0x81, 0x02 }));
    // With the start beyond the total, all three bytes count as header and are copied through, so
    // nothing is unpacked.
    EXPECT_EQ (codec::convert_7bit_to_8bit (three.data(), Region::of (9, 2, 3), Order::msb_first), three);
}

//==============================================================================
// Buffers: names, layouts, copies

class NameTest : public ::testing::Test
{
protected:
    NameTest()
    {
        // The name takes bytes 2 to 17 of a 20-byte image, which leaves two bytes on either side
        // to catch writes outside the field. The 9 header bytes are not part of the image and do
        // not shift these offsets.
        m_buffer.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (9, 20).name_at (2, 16).defaulting_to ("Default"));
    }

    // Reads from a local image and not from the buffer's own. The field may be at most 18
    // characters long, the room left from offset 2.
    juce::String read (std::string const& field)
    {
        Bytes image (20, 0);
        std::copy (field.begin(), field.end(), image.begin() + 2);
        return m_buffer.get_name (image.data());
    }

    // Returns the 16 bytes of the field after checking its neighbours, bytes 0, 1 and 18. The
    // default fill of 32 is the space character.
    std::string write (juce::String const& name, int fill = 32)
    {
        Bytes image (20, 0xee);
        m_buffer.set_name (name, image.data(), fill);
        EXPECT_EQ (image[0], 0xee);
        EXPECT_EQ (image[1], 0xee);
        EXPECT_EQ (image[18], 0xee);
        return std::string (image.begin() + 2, image.begin() + 18);
    }

    Sysex_Buffer m_buffer;
};

TEST_F (NameTest, ReadingTrimsAndReplaces)
{
    struct Case { std::string field; juce::String expected; };
    // Fields with a NUL inside are built with an explicit length of 16, because a plain literal
    // would end at the NUL. "A\x01" and "B" are separate literals because B would otherwise be
    // read as another hex digit. The NUL ends the name before trailing spaces are trimmed, and the
    // 0xff and 0xfe at the end are dropped, whereas 0xe9 inside the text becomes a question mark.
    Case const cases[] = {
        { "Bass Lead       ", "Bass Lead" },
        { "Pad!            ", "Pad" },
        { "Pad*            ", "Pad*" },
        { "Pad 1           ", "Pad 1" },
        { "                ", "Default" },
        { std::string (16, '\0'), "Default" },
        { std::string ("AB\0CD           ", 16), "AB" },
        { std::string ("AB  \0CD         ", 16), "AB" },
        { "Caf\xe9 Noir       ", "Caf? Noir" },
        { "A\x01" "B             ", "A?B" },
        { "Lead\xff\xfe          ", "Lead" },
        { "Sixteen chars ok", "Sixteen chars ok" },
    };

    for (auto const& c : cases)
        EXPECT_EQ (read (c.field), c.expected) << c.field;
}

TEST_F (NameTest, WritingPadsTruncatesAndKeepsToAscii)
{
    EXPECT_EQ (write ("Init"), "Init            ");
    EXPECT_EQ (write ("Init", 0), std::string ("Init\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    // The 19 characters are cut to the 16 that fit, with no terminator added.
    EXPECT_EQ (write ("A name of twenty ch"), "A name of twenty");
    EXPECT_EQ (write (""), "Default         ");
    // Replacement goes by character and not by byte: each of the two letters outside ASCII takes
    // two bytes in UTF-8 and still yields a single question mark.
    EXPECT_EQ (write (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xd0\x96"))), "Caf? ?          ");
    EXPECT_EQ (write ("Tab\there"), "Tab?here        ");

    // What is written reads back.
    Bytes image (20, 0);
    m_buffer.set_name ("Pad 1", image.data());
    EXPECT_EQ (m_buffer.get_name (image.data()), "Pad 1");
}

TEST_F (NameTest, OwnImageAndFieldsOutsideTheImage)
{
    // Without an image argument both calls work on the buffer's own image.
    m_buffer.set_name ("Own");
    EXPECT_EQ (m_buffer.get_name(), "Own");

    // A name field that would cross the image end is neither read nor written.
    Sysex_Buffer crossing;
    // 10 + 16 = 26 goes past the 20 bytes. The field is refused as a whole: reading gives the
    // default name, and writing leaves even byte 10, which lies inside the image, alone.
    crossing.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (0, 20).name_at (10, 16).defaulting_to ("Default"));
    std::fill (crossing.get_image(), crossing.get_image() + 20, juce::uint8 { 'x' });
    EXPECT_EQ (crossing.get_name(), "Default");
    crossing.set_name ("Nope");
    EXPECT_EQ (crossing.get_image()[10], 'x');

    // A layout without a name field and without a default name gives an empty string.
    Sysex_Buffer no_name;
    no_name.set_payload (16, 2, 0, Sysex_Buffer::Layout::of (0, 80));
    EXPECT_EQ (no_name.get_name(), "");
}

TEST (SysexBuffers, KeysLayoutAndLookup)
{
    Sysex_Buffers buffers;
    Bytes const header { 0xf0, 0x00, 0x20, 0x29, 0x01, 0xff, 0xff, 0xff, 0x00 };
    buffers.add (1, 0, "Patch1", Sysex_Buffer::Layout::of (9, 340).name_at (0, 16).headed_by (header));
    buffers.add (1, 1, "Patch2", Sysex_Buffer::Layout::of (9, 340).name_at (0, 16).headed_by (header));
    buffers.add (2, 0, "Session", Sysex_Buffer::Layout::of (0, 80));

    // The three keys fit 16 * (type - 1) + index.
    EXPECT_EQ (Sysex_Buffers::key_of (1, 0), 0);
    EXPECT_EQ (Sysex_Buffers::key_of (1, 1), 1);
    EXPECT_EQ (Sysex_Buffers::key_of (2, 0), 16);
    EXPECT_EQ (buffers.at_key (16).get_buffer_name(), "Session");
    EXPECT_EQ (buffers.at (1, 1).get_key(), 1);

    auto const& patch = buffers.at (1, 0);
    // 350 is the 9 header bytes plus the 340 image bytes plus one more.
    EXPECT_EQ (patch.get_dump_size(), 350);
    EXPECT_EQ (patch.get_image_length(), 340);
    EXPECT_EQ (patch.get_header_length(), 9);
    EXPECT_EQ (Bytes (patch.get_image(), patch.get_image() + 340), Bytes (340, 0));

    // get is for buffers that may be absent and returns null; at treats an absent one as an error
    // and throws.
    EXPECT_EQ (buffers.get (3, 0), nullptr);
    EXPECT_THROW (buffers.at (3, 0), std::out_of_range);

    // FF matches any byte; shorter data or another byte does not match.
    Bytes reply { 0xf0, 0x00, 0x20, 0x29, 0x01, 0x11, 0x22, 0x33, 0x00, 0x05 };
    // Only the length of the header is compared, so the tenth byte of the reply does not matter.
    EXPECT_TRUE (patch.matches_header (reply.data(), (int) reply.size()));
    reply[3] = 0x28;
    EXPECT_FALSE (patch.matches_header (reply.data(), (int) reply.size()));
    // Even the header itself fails when only 8 of its 9 bytes are offered.
    EXPECT_FALSE (patch.matches_header (header.data(), 8));

    Sysex_Buffer early;
    // 0xfe in a header template ends the comparison with a match. The two bytes before it agree,
    // so the two-byte reply matches although the template has four entries, and the 0x55 is not
    // compared.
    early.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (0, 1).headed_by ({ 0xf0, 0x7e, 0xfe, 0x55 }));
    Bytes const short_reply { 0xf0, 0x7e };
    EXPECT_TRUE (early.matches_header (short_reply.data(), 2));
}

TEST (SysexBuffers, AddingAgainStartsFresh)
{
    Sysex_Buffers buffers;
    buffers.add (1, 0, "Patch1", Sysex_Buffer::Layout::of (9, 340).name_at (0, 16));
    auto& first = buffers.at (1, 0);
    first.get_image()[5] = 9;
    // Gives the buffer an entry in its maps as well as a changed image byte, so the second add has
    // both to discard.
    first.add_int_key (100, 3);

    buffers.add (1, 0, "Patch1", Sysex_Buffer::Layout::of (9, 340).name_at (0, 16));
    // The same type and index replace the existing entry instead of adding a second one. The
    // checks look the buffer up again and do not go through the earlier reference.
    EXPECT_EQ (buffers.size(), 1u);
    EXPECT_EQ (buffers.at (1, 0).get_image()[5], 0);
    EXPECT_FALSE (buffers.at (1, 0).has_params());
}

TEST (SysexBuffers, CopiesNeverShareTheImage)
{
    // Buffers keep plain pointers to parameters and do not own them, so this one is declared
    // before the buffers and outlives them. It belongs to no registry, which is why its offset and
    // key are set by hand.
    Parameter placed ("synth/osc/level", 1);
    placed.sysex_offset = 20;
    placed.key = "level";

    Sysex_Buffer source;
    source.set_buffer_name ("Patch1");
    source.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (9, 40).name_at (0, 16).headed_by ({ 0xf0 })
                                     .defaulting_to ("Init").second ({ 0x01 }));
    source.get_image()[3] = 0x33;
    source.add_int_key (500, 7);
    source.add_param (&placed);
    source.fixed_data.add ({ Fixed_Kind::every_image, 30, 2, { 1, 2 } });

    // set_payload from a source: its layout, a zeroed image, own maps and name kept.
    Sysex_Buffer payload;
    payload.set_buffer_name ("Mine");
    payload.set_payload (source);
    EXPECT_EQ (payload.get_image_length(), 40);
    EXPECT_EQ (payload.get_default_name(), "Init");
    EXPECT_EQ (payload.get_header_template(), Bytes { 0xf0 });
    EXPECT_EQ (payload.get_image()[3], 0);
    EXPECT_EQ (payload.get_buffer_name(), "Mine");
    EXPECT_FALSE (payload.has_params());

    // Assignment copies layout, maps and fixed data; the target keeps its own image bytes.
    Sysex_Buffer assigned;
    // The image is as long as the source's, so assignment has no need to grow it, and the 0x44
    // must survive.
    assigned.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (0, 40));
    assigned.get_image()[3] = 0x44;
    assigned = source;
    EXPECT_EQ (assigned.get_buffer_name(), "Patch1");
    EXPECT_EQ (assigned.get_index_for_int_key (500), 7);
    EXPECT_EQ (assigned.get_param_at_offset (20), &placed);
    EXPECT_EQ (assigned.get_param_for_key ("level"), &placed);
    EXPECT_EQ (assigned.fixed_data.size(), 1);
    EXPECT_EQ (assigned.get_image()[3], 0x44);
    EXPECT_NE (assigned.get_image(), source.get_image());

    // A target with a shorter image, or none, grows to the new layout, zero-filled, so the
    // length it reports is always backed by its image.
    Sysex_Buffer short_target;
    // Four bytes against the source's 40: the length taken over with the layout would otherwise
    // exceed what is allocated.
    short_target.set_payload (0, 1, 0, Sysex_Buffer::Layout::of (0, 4));
    short_target.get_image()[3] = 0x66;
    short_target = source;
    Sysex_Buffer bare;
    bare = source;

    for (auto* target : { &short_target, &bare })
    {
        ASSERT_TRUE (target->has_image());
        // The temporary vector is gone after this statement, so set_image has to copy its bytes
        // during the call. Reading byte 39 afterwards reaches the end of the grown image.
        EXPECT_TRUE (target->set_image (Bytes (40, 0x11).data(), 40));
        EXPECT_EQ (target->get_image()[39], 0x11);
    }

    // A copy gets a zeroed image of its own.
    Sysex_Buffer copied (source);
    EXPECT_EQ (copied.get_image()[3], 0);
    copied.get_image()[3] = 0x55;
    EXPECT_EQ (source.get_image()[3], 0x33);

    Sysex_Buffers many;
    many.add (1, 0, "Patch1", Sysex_Buffer::Layout::of (9, 40).name_at (0, 16));
    many.at (1, 0).get_image()[1] = 1;
    // Copying the whole collection follows the same rule for the buffers inside it.
    Sysex_Buffers other (many);
    EXPECT_EQ (other.at (1, 0).get_image()[1], 0);
    EXPECT_NE (other.at (1, 0).get_image(), many.at (1, 0).get_image());
}

TEST (SysexBuffers, ParameterMapsKeepTheirPrecedence)
{
    Parameter a ("synth/osc/a", 1), b ("synth/osc/b", 2);
    // Both parameters claim the same offset and the same key, so each map has to choose one of
    // them.
    a.sysex_offset = b.sysex_offset = 4;
    a.key = b.key = "same";

    Sysex_Buffer buffer;
    // For integer keys the first entry wins: the second add returns false and the index stays 1.
    // For parameters, below, the later one wins in both maps.
    EXPECT_TRUE (buffer.add_int_key (42, 1));
    EXPECT_FALSE (buffer.add_int_key (42, 2));
    EXPECT_EQ (buffer.get_index_for_int_key (42), 1);
    EXPECT_EQ (buffer.get_index_for_int_key (43), -1);

    buffer.add_param (&a);
    buffer.add_param (&b);
    EXPECT_EQ (buffer.get_param_at_offset (4), &b);
    EXPECT_EQ (buffer.get_param_for_key ("same"), &b);
}

//==============================================================================
// The processor: single values through the buffers, and the registry's parameters

class ProcessorTest : public ::testing::Test
{
protected:
    ProcessorTest()
    {
        // The shared layout places the name at bytes 0 to 15, cutoff at 16, tune at 17 and 18, and
        // mode and wave together in byte 19.
        std::tie (name, cutoff, tune, mode, wave) = kf_test::SysexLayouts (m_registry).placed();
        // Code 20 is a signed byte, so negative values survive the trip through the image.
        offset = declare ("synth/osc/offset", 20, 20, [] (Parameter& t) { t.min = -64; t.max = 63; });

        // Runs after the declarations, so what the processor takes from the registry includes
        // them.
        m_proc.take_layouts (m_registry);
        m_proc.add_listener (&m_names);
    }

    Parameter* declare (juce::String const& path, int at, int type, std::function<void (Parameter&)> setup = {})
    {
        return kf_test::SysexLayouts::declare (m_registry, path, at, type, setup);
    }

    // Returns a copy of the Patch1 image, so a result taken earlier does not change with later
    // stores.
    Bytes image() const
    {
        auto const& buffer = m_proc.get_buffers().at (1, 0);
        return { buffer.get_image(), buffer.get_image() + buffer.get_image_length() };
    }

    // A null image makes the processor store into the buffer's own image.
    int store() { return m_proc.store_sysex_buffer_from_gui (&m_registry, nullptr); }

    // Only a pointer is passed on, without a length, so from must hold the full 340 bytes of the
    // patch image.
    int load (Bytes const& from, bool notify_all = false)
    {
        return m_proc.load_sysex_buffer_to_gui (&m_registry, from.data(), Conversion().notifying_all (notify_all));
    }

    juce::StringArray monitor_texts() const { return kf_test::monitor_texts (m_hub); }

    static inline juce::Array<int> const none;

    // Declared first because the registry and the processor both hold its address; members are
    // destroyed in reverse order, so the hub outlives them.
    kf_test::TestHub m_hub;
    Parameters m_registry { &m_hub };
    Test_Processor m_proc { &m_hub };
    Name_Listener m_names;
    Parameter *name, *cutoff, *tune, *mode, *wave, *offset;
};

TEST_F (ProcessorTest, SingleValuesUseTheCurrentBufferTablesAndRange)
{
    auto& patch = m_proc.get_buffer (1, 0);
    auto* bytes = patch.get_image();
    bytes[40] = 20;
    bytes[41] = 30;
    bytes[42] = 15;
    // The value table is deliberately one entry shorter. 20 is at position 1 and gives 2, 30 is at
    // position 2 and finds no entry, and 15 is not a listed code and passes through.
    juce::Array<int> const codes { 10, 20, 30 }, values { 1, 2 };

    // Code table: the position's entry of the value table, 0 past its end; absent values stay.
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (40, SysexType::byte).in (1, 0).named ("t").mapped (codes, values)), 2);
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (41, SysexType::byte).in (1, 0).named ("t").mapped (codes, values)), 0);
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (42, SysexType::byte).in (1, 0).named ("t").mapped (codes, values)), 15);
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (40, SysexType::byte).in (1, 0).named ("t").mapped (codes, values)
                                         .raw_value()), 20);

    // -1 picks the hub's current buffer; offset -1 and the image end give nothing.
    m_hub.set_current_sysex_buf (2, 0);
    // No buffer is named, so the hub's current one is used. 79 is the last byte of the 80-byte
    // Session image.
    EXPECT_TRUE (m_proc.set_sysex_buf (Sysex_Value::at (79, SysexType::byte).named ("s"), 77));
    EXPECT_EQ (m_proc.get_buffers().at (2, 0).get_image()[79], 77);
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (79, SysexType::byte).named ("s")), 77);
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (80, SysexType::byte).named ("s")), unset);
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (-1, SysexType::byte).named ("s")), unset);
    EXPECT_FALSE (m_proc.set_sysex_buf (Sysex_Value::at (80, SysexType::byte).named ("s"), 1));
    // The word would need byte 80 as well. It is refused as a whole, and the next line checks that
    // its first half was not written either.
    EXPECT_FALSE (m_proc.set_sysex_buf (Sysex_Value::at (79, SysexType::word_be).named ("s"), 1));
    EXPECT_EQ (m_proc.get_buffers().at (2, 0).get_image()[79], 77);

    // A buffer that does not exist throws, unlike a bad offset, which only gives unset or false.
    EXPECT_THROW (m_proc.get_sysex_buf (Sysex_Value::at (0, SysexType::byte).in (3, 0).named ("x")),
                  std::out_of_range);
    EXPECT_THROW (m_proc.set_sysex_buf (Sysex_Value::at (0, SysexType::byte).in (1, 5).named ("x"), 0), std::out_of_range);
}

TEST_F (ProcessorTest, OutOfRangeByteOfAParameterIsUnsetAndLogged)
{
    m_hub.show_midi_monitor = true;
    auto* bytes = m_proc.get_buffer (1, 0).get_image();
    bytes[16] = 200;
    // Lies beyond cutoff's own byte and is set only because the log line also shows the following
    // byte, as b2.
    bytes[17] = 5;
    bytes[50] = 200;

    EXPECT_EQ (m_proc.get_sysex_buf (*cutoff), unset);
    auto const texts = monitor_texts();
    ASSERT_EQ (texts.size(), 1);
    EXPECT_EQ (texts[0], "get_sysex_buf: Invalid value: " + cutoff->key + ", type: 1, val: 200, offset: 16, b1: 200, b2: 5");

    // Nobody placed at 50: the byte is what it is. Raw reads skip the check.
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (50, SysexType::byte).in (1, 0).named ("free")), 200);
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::of (*cutoff).raw_value()), 200);
    // Still one line: neither of the two reads above logged anything.
    EXPECT_EQ (monitor_texts().size(), 1);

    // In 8-bit mode the byte codes range to 255.
    m_proc.set_8bit_data (true);
    // The flag is kept in the hub, where other code that has the hub can see it.
    EXPECT_TRUE (m_hub.sysex_8bit_data);
    EXPECT_EQ (m_proc.get_sysex_buf (*cutoff), 200);

    // The last byte of the image has no byte after it to show.
    m_proc.set_8bit_data (false);
    auto& session = m_proc.get_buffers().at (2, 0);
    Parameter edge ("session/mix/edge", 0);
    edge.sysex_offset = 79;
    edge.key = "edge";
    // The range check applies to bytes that a parameter occupies, so one has to be placed at 79
    // for the read below to be refused.
    session.add_param (&edge);
    session.get_image()[79] = 150;
    EXPECT_EQ (m_proc.get_sysex_buf (Sysex_Value::at (79, SysexType::byte).in (2, 0).named ("edge").range (-1, 100)), unset);
    EXPECT_TRUE (monitor_texts().contains ("get_sysex_buf: Invalid value: edge, type: 1, val: 150, offset: 79, b1: 150, b2: -"));
}

TEST_F (ProcessorTest, RegistryToImageAndBack)
{
    name->set_val (juce::String ("Bass Lead"), Set::no_dirty_notice);
    cutoff->set_val (100);
    tune->set_val (300);
    mode->set_val (2);
    wave->set_val (9);
    offset->set_val (-5);

    // The name is written but not counted.
    EXPECT_EQ (store(), 5);
    // A copy, because storing again clears the buffer's own image first.
    auto const stored = image();
    EXPECT_EQ (std::string (stored.begin(), stored.begin() + 16), "Bass Lead       ");
    // 300 is split into 2 and 44 (0x2c), mode 2 and wave 9 share 0x29, and -5 is stored as 256 - 5
    // = 251 = 0xfb.
    EXPECT_EQ (bytes_at (stored, 16, 5), (Bytes { 100, 0x02, 0x2c, 0x29, 0xfb }));
    // Everything after byte 20 is zero, so no parameter wrote outside its place.
    EXPECT_EQ (std::count (stored.begin() + 21, stored.end(), 0), 340 - 21);

    // Storing again over the own image rewrites everything (it is cleared first).
    EXPECT_EQ (store(), 5);

    // Moves each value away from the stored one, so that the load has five changes to count. The
    // name is cleared for the same reason but is not part of the count.
    for (auto* p : { cutoff, tune, mode, wave, offset })
        p->set_val (0);

    name->set_val (juce::String(), Set::no_dirty_notice);

    EXPECT_EQ (load (stored), 5);
    EXPECT_EQ (cutoff->val, 100);
    EXPECT_EQ (tune->val, 300);
    EXPECT_EQ (mode->val, 2);
    EXPECT_EQ (wave->val, 9);
    EXPECT_EQ (offset->val, -5);
    EXPECT_EQ (name->text_val, "Bass Lead");
    // The load announced the name to the listener exactly once.
    EXPECT_EQ (m_names.names, juce::StringArray ("Bass Lead"));
    EXPECT_TRUE (cutoff->awaiting_update);
    EXPECT_TRUE (m_hub.ui_needs_update);

    // Nothing changes the second time unless every value is to be announced.
    EXPECT_EQ (load (stored), 0);
    // With notify_all the result counts the values announced and not the values changed.
    EXPECT_EQ (load (stored, true), 5);

    // A given image becomes the buffer's own.
    EXPECT_EQ (image(), stored);
}

TEST_F (ProcessorTest, ChangedOnlyAndUnreadableValues)
{
    cutoff->set_val (10);
    tune->set_val (20);
    // A value counts as changed when val differs from stored_val: 10 against 10 is left out, 20
    // against 0 is stored.
    cutoff->stored_val = 10;   // unchanged since stored
    tune->stored_val = 0;

    Bytes given (340, 0);
    EXPECT_EQ (m_proc.store_sysex_buffer_from_gui (&m_registry, given.data(), Conversion().changed_values_only()), 1);
    EXPECT_EQ (given[16], 0);
    EXPECT_EQ (bytes_at (given, 17, 2), (Bytes { 0, 20 }));

    // An unchanged value still goes while its refresh is pending.
    cutoff->awaiting_update = true;
    // The count is 1 and not 2: tune was stored by the first call and no longer counts as changed.
    EXPECT_EQ (m_proc.store_sysex_buffer_from_gui (&m_registry, given.data(), Conversion().changed_values_only()), 1);
    EXPECT_EQ (given[16], 10);

    // Loading skips unreadable (out-of-range) bytes and leaves the parameter alone.
    given[16] = 0xc8;
    cutoff->set_val (33);
    cutoff->stored_val = 0;
    m_proc.load_sysex_buffer_to_gui (&m_registry, given.data());
    EXPECT_EQ (cutoff->val, 33);

    // With a header the values sit after it.
    Bytes framed (9 + 340, 0);
    // Index 25 here: the 9 header bytes plus cutoff's offset of 16.
    framed[9 + 16] = 77;
    m_proc.load_sysex_buffer_to_gui (&m_registry, framed.data(), Conversion().framed (Framing::with_header));
    EXPECT_EQ (cutoff->val, 77);
}

TEST_F (ProcessorTest, FixedFragmentsCommandsAndFetchCounter)
{
    m_proc.fixed_data.add ({ Fixed_Kind::every_image, 300, 2, { 0x11, 0x22 } });
    m_proc.fixed_data.add ({ Fixed_Kind::kept_with_patch, 310, 1, { 0x33 } });      // kept with a patch: not written
    m_proc.fixed_data.add ({ Fixed_Kind::every_image, 339, 2, { 0x44, 0x55 } }); // would cross the end
    store();
    auto const bytes = image();
    EXPECT_EQ (bytes_at (bytes, 300, 2), (Bytes { 0x11, 0x22 }));
    EXPECT_EQ (bytes[310], 0);
    EXPECT_EQ (bytes[339], 0);

    // The closing 0xf7 is added only when the message does not already end with it, so complete
    // messages can be passed in unchanged; unterminated() turns this off.
    EXPECT_EQ (m_proc.get_sysex_cmd_msg ({ 0x01, 0x02 }, Ends::complete()), (Bytes { 0x01, 0x02, 0xf7 }));
    EXPECT_EQ (m_proc.get_sysex_cmd_msg ({ 0x01, 0xf7 }, Ends::complete()), (Bytes { 0x01, 0xf7 }));
    EXPECT_EQ (m_proc.get_sysex_cmd_msg ({ 0x01 }, Ends::complete().unterminated()), (Bytes { 0x01 }));

    // The argument decides whether the counter is cleared: completing with 4 leaves it at 4,
    // completing with 2 sets it to 0.
    m_proc.fetch_counter = 4;
    m_proc.operation_completed (4);
    EXPECT_EQ (m_proc.fetch_counter, 4);
    m_proc.operation_completed (2);
    EXPECT_EQ (m_proc.fetch_counter, 0);

    Bytes const packed { 0x40, 0x01, 0x02 };
    EXPECT_EQ (m_proc.convert_7bit_to_8bit (packed.data(), 0, 3, 3), (Bytes { 0x81, 0x02 }));
    // The processor's conversion takes the bit order from this flag at the time of the call, so
    // the same three packed bytes now unpack to 0x01 instead of 0x81.
    m_proc.packed_lsb_first = true;
    EXPECT_EQ (m_proc.convert_7bit_to_8bit (packed.data(), 0, 3, 3), (Bytes { 0x01, 0x02 }));
}

} // namespace
