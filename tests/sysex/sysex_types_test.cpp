// The limit every caller applies to each sysex type, pinned per code: the codec's default
// maximum for image reads, Parameter::get_midi_val's clamp, and the raw limit of the send path
// and randomise. They come from one table; this keeps its rows honest.
#include "kel_midi/params/Parameter.h"
#include "kel_midi/sysex/Sysex_Codec.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

using kel_midi::Parameter;
using kel_midi::SysexType;
using kel_midi::from_code;
using kel_midi::to_code;
namespace codec = kel_midi::Sysex_Codec;

constexpr int no_limit = std::numeric_limits<int>::max();
constexpr int big = 1000000;   // above every bounded limit

struct Type_Row
{
    int code;
    int bytes, bytes_8bit;            // width at the offset with 7-bit and 8-bit data
    int image_max, image_max_8bit;    // the codec's default maximum
    bool range_checked;               // whether image reads check it at all
    int midi_val_of_big;              // get_midi_val (1000000): clamped, or handed on
    int midi_val_of_minus_5;          // get_midi_val (-5): 0, or folded for signed types
    int raw_limit, raw_limit_8bit;    // send path and randomise; byte_range for the 8-bit column
};

// clang-format off
Type_Row const rows[] = {
    //  code bytes 8b  image max  8-bit     checked midi(big)  midi(-5) raw      raw 8-bit
    {  0,  0, 0,  127,      255,      true,   127,       0,     127,      255 },
    {  1,  1, 1,  127,      255,      true,   127,       0,     127,      255 },
    {  2,  2, 2,  65535,    65535,    true,   65535,     0,     65535,    65535 },
    {  3,  2, 2,  65535,    65535,    true,   65535,     0,     65535,    65535 },
    {  4,  4, 4,  no_limit, no_limit, true,   big,       0,     no_limit, no_limit },
    {  5,  0, 0,  127,      255,      true,   127,       0,     127,      255 },
    {  6,  0, 0,  127,      255,      true,   127,       0,     127,      255 },
    {  7,  1, 1,  127,      255,      true,   127,       0,     127,      255 },
    {  8,  1, 1,  127,      255,      true,   127,       0,     127,      255 },
    {  9,  0, 0,  127,      255,      true,   127,       0,     127,      255 },
    { 10,  2, 1,  255,      255,      true,   255,       0,     255,      255 },
    { 11,  2, 2,  16383,    16383,    true,   16383,     0,     16383,    16383 },
    { 12,  2, 2,  16383,    16383,    true,   16383,     0,     16383,    16383 },
    { 13,  2, 2,  65535,    65535,    true,   65535,     0,     65535,    65535 },
    { 14,  1, 1,  255,      255,      true,   255,       0,     255,      255 },
    { 15,  1, 1,  255,      255,      true,   big,       251,   127,      127 },
    { 16,  2, 2,  1023,     1023,     true,   1023,      0,     1023,     1023 },
    { 17,  2, 2,  1023,     1023,     true,   1023,      0,     1023,     1023 },
    { 18,  4, 4,  127,      255,      true,   127,       0,     127,      255 },
    { 19,  0, 0,  127,      255,      true,   127,       0,     127,      255 },
    { 20,  1, 1,  no_limit, no_limit, false,  big,       251,   127,      255 },
    { 21,  2, 2,  no_limit, no_limit, false,  big,       8187,  16383,    16383 },
    { 22,  2, 2,  no_limit, no_limit, false,  big,       8187,  16383,    16383 },
    { 23,  4, 4,  no_limit, no_limit, true,   big,       0,     no_limit, no_limit },
};
// clang-format on

Parameter plain_parameter (int code)
{
    Parameter p ("synth/test/value", 0);
    p.sysex_type = from_code (code);
    return p;
}

TEST (SysexTypes, EveryCallerAppliesTheLimitOfItsRow)
{
    ASSERT_EQ (std::size (rows), static_cast<size_t> (kel_midi::sysex_type_count));

    for (auto const& r : rows)
    {
        SCOPED_TRACE ("code " + std::to_string (r.code));
        auto const type = from_code (r.code);
        EXPECT_EQ (to_code (type), r.code);

        EXPECT_EQ (codec::width_of (type, false), r.bytes);
        EXPECT_EQ (codec::width_of (type, true), r.bytes_8bit);
        EXPECT_EQ (codec::default_max (type, false), r.image_max);
        EXPECT_EQ (codec::default_max (type, true), r.image_max_8bit);
        EXPECT_EQ (codec::is_range_checked (type), r.range_checked);

        auto p = plain_parameter (r.code);
        EXPECT_EQ (p.get_midi_val (big), r.midi_val_of_big);
        EXPECT_EQ (p.get_midi_val (-5), r.midi_val_of_minus_5);
        EXPECT_EQ (p.raw_limit(), r.raw_limit);

        p.byte_range = true;
        EXPECT_EQ (p.raw_limit(), r.raw_limit_8bit);
    }
}

TEST (SysexTypes, FourteenBitAndBytePairsOverrideTheTypesLimit)
{
    for (auto const& r : rows)
    {
        SCOPED_TRACE ("code " + std::to_string (r.code));
        auto const signed_type = r.midi_val_of_minus_5 != 0;

        auto fine = plain_parameter (r.code);
        fine.fourteen_bit = true;
        EXPECT_EQ (fine.raw_limit(), 16383);
        EXPECT_EQ (fine.get_midi_val (big), signed_type ? big : 16383);

        // A byte pair carries 255 on the byte-limited types only, and only without an NRPN.
        auto pair = plain_parameter (r.code);
        pair.byte_cc_pair = true;
        auto const byte_limited = r.raw_limit == 127 && r.raw_limit_8bit == 255;
        EXPECT_EQ (pair.raw_limit(), byte_limited ? 255 : r.raw_limit);

        pair.nrpn_msb = 1;
        EXPECT_EQ (pair.raw_limit(), r.raw_limit);
    }
}

TEST (SysexTypes, CodesOutsideTheTableStoreNothing)
{
    for (int code : { -1, 24, 99 })
    {
        SCOPED_TRACE ("code " + std::to_string (code));
        auto const type = from_code (code);
        EXPECT_EQ (codec::width_of (type, false), 0);
        EXPECT_EQ (codec::default_max (type, false), 127);
        EXPECT_EQ (codec::default_max (type, true), 255);

        juce::uint8 image[4] = { 1, 2, 3, 4 };
        EXPECT_FALSE (codec::write ({ image, 4 }, codec::Place::at (0, type), 9, false));
        EXPECT_EQ (codec::read ({ image, 4 }, codec::Place::at (0, type)), codec::unset);
        EXPECT_EQ (image[0], 1);
    }
}

} // namespace
