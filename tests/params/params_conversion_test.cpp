/*
 * Checks how a parameter converts between its internal value and the number sent or received over
 * MIDI, and which values its setters accept, store and mark as dirty. The tests are mostly tables:
 * a row configures a parameter, declare registers it in a registry made for that row, and the
 * registered object is then exercised. Registration has to come first because it applies rules of
 * its own to the configured fields. Conversion is tested without side effects first, then the
 * receiving path that stores the result, then the setters that take a fraction, a number or a
 * text.
 */
#include "kel_midi/params/Parameters.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using kel_midi::Midi_Encoding;
using kel_midi::Set;
using Kind = kel_midi::Control_Kind;

using Declaration = std::function<void (Parameter&, Parameters::Builder_Context&)>;

// Declares one parameter through the builder path (template, context, add) so that
// registration applies its rules, such as turning a MIDI centre into the offset.
Parameter* declare (Parameters& registry, Declaration const& setup)
{
    // This template lives only until the function returns. The pointer handed back is to the
    // registry's own entry, so it is good only while that registry exists.
    Parameter t ("synth/test/value", 0);

    // A row may give {} for its setup, and calling an empty std::function throws, so such a row
    // keeps the default 0..127 parameter.
    if (setup)
        setup (t, registry.context);

    t.add (registry);
    return registry.get_params().back();
}

// Makes the internal value an index into the table: four entries give the range 0..3. A test that
// wants a narrower range has to change min or max after this call, as it overwrites both.
void with_table (Parameter& t, std::vector<int> table)
{
    // The size is read from the member below, since the argument is empty or unspecified once it
    // has been moved from.
    t.value_table = std::move (table);
    t.min = 0;
    t.max = (int) t.value_table.size() - 1;
}

// An NRPN choice knob that may use 14 bits.
void fourteen_bit_choice (Parameter& t, kel_midi::Control_Kind kind)
{
    // The entries stay in 7-bit units. In 14-bit mode they stand for 128 times as much, so 32 is
    // sent as 4096 and 64 as 8192. The mode itself is a switch in the registry's context, which a
    // row has to turn on separately.
    with_table (t, { 0, 32, 64, 96 });
    t.nrpn_msb = 3;
    t.fourteen_bit = true;
    t.fourteen_bit_enabled = true;
    t.kind = kind;
}

// Passed as the value to send, this asks for the parameter's current value instead.
constexpr int no_value = Parameter::no_value;

// A reading and the internal value it should give. The flag selects the alternative range only, as
// reading does not use the alternative table.
struct From_Midi { int midi; bool alternative; int expected; };
// An internal value and the MIDI number it should give. Table and range have separate flags
// because sending can switch either one alone.
struct To_Midi { int value; bool alt_table; bool alt_range; int expected; };

// The encoding a case's table and range columns ask for.
Midi_Encoding encoding (bool alt_table, bool alt_range)
{
    // The two choices are independent flags, so both can be set at once, and with neither the
    // result is the standard encoding.
    return (alt_table ? Midi_Encoding::alternative_table : Midi_Encoding::standard)
           | (alt_range ? Midi_Encoding::alternative_range : Midi_Encoding::standard);
}

// One configuration with its expected results in both directions. Either list may be left empty
// when a rule concerns one direction only.
struct Conversion_Case
{
    // Printed with a failure, since the rows share the same assertion lines.
    char const* name;
    Declaration setup;
    std::vector<From_Midi> from_midi;
    std::vector<To_Midi> to_midi;
};

TEST (ParamConversion, BetweenInternalAndMidiValues)
{
    // A table reading picks the last entry not above it, so 50 in { 0, 32, 64, 96 } gives index 1,
    // but 120 lies beyond the last entry and falls back to 0. The signed word types read 4097 as
    // 4097 - 8192 = -4095, and send -1 as 8191, or as 65535 in the alternative range. The signed
    // byte types read 65 as 65 - 128 = -63 and send -1 as 255. A 14-bit choice knob divides first:
    // 8200 / 128 is 64, which is index 2.
    Conversion_Case const cases[] = {
        { "plain 0..127", {},
          { { 0, false, 0 }, { 127, false, 127 }, { 200, false, 0 }, { -1, false, 0 } },
          { { 127, false, false, 127 }, { 200, false, false, 127 }, { -5, false, false, 0 } } },
        { "out of range to max", [] (Parameter& t, auto&) { t.clamp_to_max = true; },
          { { 200, false, 127 }, { -1, false, 127 } }, {} },
        { "value offset", [] (Parameter& t, auto&) { t.value_offset = 1; t.max = 15; },
          { { 1, false, 0 }, { 16, false, 15 }, { 0, false, 0 } },
          { { 0, false, false, 1 }, { 15, false, false, 16 } } },

        // MIDI range: linear rescaling, MIDI values outside the range read as 0.
        { "midi 0..127 over 0..10", [] (Parameter& t, auto&) { t.max = 10; t.midi_min = 0; t.midi_max = 127; },
          { { 64, false, 5 }, { 127, false, 10 }, { 0, false, 0 }, { 200, false, 0 }, { -1, false, 0 } },
          { { 10, false, false, 127 }, { 0, false, false, 0 }, { 11, false, false, 0 }, { -1, false, false, 0 } } },
        { "midi 10..20 over 0..100", [] (Parameter& t, auto&) { t.max = 100; t.midi_min = 10; t.midi_max = 20; },
          { { 15, false, 50 }, { 10, false, 0 }, { 20, false, 100 }, { 9, false, 0 }, { 21, false, 0 } },
          { { 50, false, false, 15 }, { 0, false, false, 10 }, { 100, false, false, 20 } } },
        // Halves go to the even neighbour, in both directions and below zero.
        { "ties reading", [] (Parameter& t, auto&) { t.max = 10; t.midi_min = 0; t.midi_max = 4; },
          { { 1, false, 2 }, { 3, false, 8 } }, {} },
        { "ties sending", [] (Parameter& t, auto&) { t.max = 4; t.midi_min = 0; t.midi_max = 10; },
          {}, { { 1, false, false, 2 }, { 3, false, false, 8 } } },
        { "ties around zero", [] (Parameter& t, auto&) { t.min = -2; t.max = 2; t.midi_min = 0; t.midi_max = 8; },
          { { 1, false, -2 }, { 3, false, 0 }, { 5, false, 0 }, { 7, false, 2 } }, {} },
        // The alternative encoding replaces whichever bound it sets.
        { "alternative upper bound",
          [] (Parameter& t, auto&) { t.midi_min = 0; t.midi_max = 127; t.alt_midi_max = 254; t.sysex_type = kel_midi::SysexType::byte_split; },
          { { 254, true, 127 }, { 254, false, 0 }, { 127, true, 64 }, { 127, false, 127 } },
          { { 127, false, true, 254 }, { 127, false, false, 127 }, { 64, true, true, 128 } } },
        { "alternative lower bound",
          [] (Parameter& t, auto&) { t.max = 63; t.midi_min = 0; t.midi_max = 127; t.alt_midi_min = 64; },
          { { 64, true, 0 }, { 127, true, 63 }, { 10, true, 0 }, { 64, false, 32 } },
          { { 0, false, true, 64 }, { 63, false, true, 127 }, { 0, false, false, 0 } } },

        // Bipolar ranges.
        { "bipolar, centre 64",
          [] (Parameter& t, auto&) { t.bipolar = true; t.midi_centre = 64; t.midi_offset = 5; t.min = -64; t.max = 63; },
          { { 0, false, -64 }, { 64, false, 0 }, { 127, false, 63 } },
          { { -64, false, false, 0 }, { 0, false, false, 64 }, { 63, false, false, 127 } } },
        { "centre without bipolar keeps the builder's offset",
          [] (Parameter& t, auto&) { t.midi_centre = 64; t.midi_offset = 10; t.min = -10; t.max = 117; },
          { { 20, false, 10 }, { 0, false, -10 } }, { { 10, false, false, 20 } } },
        { "bipolar, value offset 0",
          [] (Parameter& t, auto&) { t.bipolar = true; t.value_offset = 0; t.min = -64; t.max = 63; },
          { { 0, false, -64 }, { 127, false, 63 } }, { { -64, false, false, 0 }, { 63, false, false, 127 } } },
        { "bipolar, value offset 12",
          [] (Parameter& t, auto&) { t.bipolar = true; t.value_offset = 12; t.min = -12; t.max = 12; },
          { { 0, false, -12 }, { 24, false, 12 }, { 30, false, -12 } },
          { { 0, false, false, 12 }, { -12, false, false, 0 } } },
        // For a bipolar parameter the unset offset -1 is an offset like any other.
        { "bipolar, value offset unset", [] (Parameter& t, auto&) { t.bipolar = true; t.min = -64; t.max = 63; },
          { { 0, false, 1 } }, { { 1, false, false, 0 } } },

        // Value tables: the internal value is the index.
        { "value table", [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); },
          { { 64, false, 2 }, { 50, false, 1 }, { 0, false, 0 }, { 31, false, 0 }, { 96, false, 3 }, { 120, false, 0 } },
          { { 2, false, false, 64 }, { 3, false, false, 96 }, { 4, false, false, 0 }, { -1, false, false, 0 },
            // asked for the alternative table when there is none: the index goes out as it is
            { 2, true, false, 2 } } },
        { "value table to max", [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); t.clamp_to_max = true; },
          { { 120, false, 3 }, { -5, false, 3 } }, {} },
        { "alternative value table",
          [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); t.alt_value_table = { 5, 6, 7, 8 }; },
          // reading always goes through the main table
          { { 32, true, 1 }, { 6, true, 0 } },
          { { 1, true, false, 6 }, { 1, false, false, 32 }, { 4, true, false, 0 }, { -1, true, false, 0 } } },

        // Signed sysex encodings come before any MIDI range and are never clamped.
        { "sysex type 21", [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::signed_word_be; t.min = -8192; t.max = 8191; },
          { { 4096, false, 4096 }, { 4097, false, -4095 }, { 8191, false, -1 }, { 0, false, 0 } },
          { { -1, false, false, 8191 }, { -1, false, true, 65535 }, { -4095, false, false, 4097 },
            { 4096, false, false, 4096 }, { 20000, false, false, 20000 } } },
        { "sysex type 22", [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::signed_word_le; t.min = -8192; t.max = 8191; },
          { { 4097, false, -4095 }, { 4096, true, 4096 } }, { { -1, false, false, 8191 }, { -1, true, true, 65535 } } },
        { "sysex type 21, result out of range", [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::signed_word_be; t.min = -100; t.max = 100; },
          { { 4096, false, -100 } }, {} },
        { "sysex type 20", [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::signed_byte; t.min = -128; t.max = 127; },
          { { 64, false, 64 }, { 65, false, -63 }, { 127, false, -1 } },
          { { -1, false, false, 255 }, { -1, false, true, 255 }, { -128, false, false, 128 }, { 300, false, false, 300 } } },
        { "sysex type 15", [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::write_only; t.min = -128; t.max = 127; },
          { { 65, false, -63 } }, { { -1, false, false, 255 } } },
        { "sysex type 20 ignores the MIDI range",
          [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::signed_byte; t.min = -64; t.max = 63; t.midi_min = 0; t.midi_max = 127; },
          { { 65, false, -63 } }, { { -1, false, false, 255 } } },

        // 14-bit choice knobs: the table is in 7-bit units and widened on the way.
        { "14-bit choice knob",
          [] (Parameter& t, auto& c) { fourteen_bit_choice (t, Kind::fine_choice_knob); c.fourteen_bit_mode = true; },
          { { 8192, false, 2 }, { 8200, false, 2 }, { 4096, false, 1 }, { 127, false, 0 } },
          { { 2, false, false, 8192 }, { 3, false, false, 12288 } } },
        { "14-bit choice, plain choice knob",
          [] (Parameter& t, auto& c) { fourteen_bit_choice (t, Kind::choice_knob); c.fourteen_bit_mode = true; },
          { { 8192, false, 2 } }, { { 2, false, false, 8192 } } },
        // Reading divides only for the choice-knob kinds; sending multiplies for any kind.
        { "14-bit, plain knob kind",
          [] (Parameter& t, auto& c) { fourteen_bit_choice (t, Kind::rotary_knob); c.fourteen_bit_mode = true; },
          { { 8192, false, 0 }, { 64, false, 2 } }, { { 2, false, false, 8192 } } },
        { "14-bit choice, mode off", [] (Parameter& t, auto&) { fourteen_bit_choice (t, Kind::fine_choice_knob); },
          { { 8192, false, 0 }, { 64, false, 2 } }, { { 2, false, false, 64 } } },
        { "14-bit choice, not enabled",
          [] (Parameter& t, auto& c) { fourteen_bit_choice (t, Kind::fine_choice_knob); t.fourteen_bit_enabled = false; c.fourteen_bit_mode = true; },
          { { 64, false, 2 } }, { { 2, false, false, 64 } } },

        // No value: the current value is converted, or 0 when there is none either.
        { "no value, current 5", [] (Parameter& t, auto&) { t.max = 10; t.midi_min = 0; t.midi_max = 127; t.val = 5; },
          {}, { { no_value, false, false, 64 } } },
        { "no value, current from a table", [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); t.val = 2; },
          {}, { { no_value, false, false, 64 }, { no_value, true, false, 2 } } },
        { "no value, no current value", [] (Parameter& t, auto&) { t.val = no_value; },
          {}, { { no_value, false, false, 0 }, { no_value, true, true, 0 } } },
    };

    // Each row is checked against the parameter after registration. That matters for the centre
    // rows: with bipolar set, the centre 64 replaces the offset 5 given by the row, so -64 is sent
    // as 0, while without bipolar the offset 10 stays and 20 reads as 10.
    for (auto const& c : cases)
    {
        // A new registry for each row, because some rows switch on 14-bit mode in its context and
        // that would otherwise carry over to the rows after them.
        Parameters registry;
        auto* p = declare (registry, c.setup);

        // The table flag is fixed to false here, so the rows vary only the range. That an
        // alternative table is ignored when reading shows in the row where 6 gives index 0 of the
        // main table, not index 1 of the other.
        for (auto const& f : c.from_midi)
            EXPECT_EQ (p->get_val_from_midi (f.midi, encoding (false, f.alternative)), f.expected)
                << c.name << ": from MIDI " << f.midi << (f.alternative ? " (alternative)" : "");

        // Values outside the parameter's range are passed on purpose, as the conversion has to
        // cope with them without help from a setter.
        for (auto const& t : c.to_midi)
            EXPECT_EQ (p->get_midi_val (t.value, encoding (t.alt_table, t.alt_range)), t.expected)
                << c.name << ": to MIDI " << t.value << (t.alt_table ? " (alt table)" : "")
                << (t.alt_range ? " (alt range)" : "");
    }
}

// Values read from a damaged file may be any int: converting one never overflows, it ends at
// the limit of the encoding.
TEST (ParamConversion, ExtremeStoredValuesSaturate)
{
    // The value goes straight to the conversion, so no setter can bring it into range first.
    struct Case { char const* name; Declaration setup; int value; int expected; };
    // Each row pairs an extreme value with an offset that pushes it further out. Adding 64 to the
    // largest int would overflow, which is undefined for signed integers in C++, so the sum has to
    // saturate before it is limited to 0..127.
    Case const cases[] = {
        { "MIDI offset", [] (Parameter& t, auto&) { t.min = -64; t.max = 63; t.use_midi_offset = true; t.midi_offset = 64; },
          std::numeric_limits<int>::max(), 127 },
        { "bipolar from min", [] (Parameter& t, auto&) { t.min = -64; t.max = 63; t.bipolar = true; t.value_offset = 0; },
          std::numeric_limits<int>::max(), 127 },
        { "value offset", [] (Parameter& t, auto&) { t.min = 0; t.max = 100; t.value_offset = 27; },
          std::numeric_limits<int>::max(), 127 },
        { "offset below", [] (Parameter& t, auto&) { t.min = -64; t.max = 63; t.use_midi_offset = true; t.midi_offset = -64; },
          std::numeric_limits<int>::min(), 0 },
    };

    for (auto const& c : cases)
    {
        // Adds the row's name to any failure below it in this pass of the loop.
        SCOPED_TRACE (c.name);
        Parameters registry;
        auto* p = declare (registry, c.setup);
        EXPECT_EQ (p->get_midi_val (c.value), c.expected);
    }
}

// Checks the upper limit each encoding puts on an outgoing number, and the common lower limit of
// 0. The limit follows from the sysex type unless one of the flags changes it.
TEST (ParamConversion, SendLimitsBySysexType)
{
    // The type is kept as its numeric code and turned into the enum at registration. An nrpn_msb
    // of -1 means that the parameter does not travel as NRPN.
    struct Case { int type; bool fourteen_bit, byte_range, byte_cc_pair; int nrpn_msb; int value; int expected; };
    // The 14-bit flag overrides the type in both directions: type 4 passes 1000000 without it but
    // stops at 16383 with it, while type 1 rises from 127 and lets 200 through. A CC pair loses
    // its limit of 255 once nrpn_msb is set, so 200 becomes 127, but byte_range keeps that limit
    // even then.
    Case const cases[] = {
        { 2, false, false, false, -1, 70000, 65535 },
        { 3, false, false, false, -1, 70000, 65535 },
        { 13, false, false, false, -1, 70000, 65535 },
        { 4, false, false, false, -1, 1000000, 1000000 },
        { 23, false, false, false, -1, 1000000, 1000000 },
        { 10, false, false, false, -1, 300, 255 },
        { 14, false, false, false, -1, 300, 255 },
        { 11, false, false, false, -1, 20000, 16383 },
        { 12, false, false, false, -1, 20000, 16383 },
        { 16, false, false, false, -1, 2000, 1023 },
        { 17, false, false, false, -1, 2000, 1023 },
        { 1, false, false, false, -1, 200, 127 },
        { 9, false, false, false, -1, 200, 127 },
        { 18, false, false, false, -1, 200, 127 },
        // the byte limit: 255 for an 8-bit range, or a CC pair that does not travel as NRPN
        { 1, false, true, false, -1, 200, 200 },
        { 1, false, true, false, -1, 300, 255 },
        { 1, false, false, true, -1, 200, 200 },
        { 1, false, false, true, -1, 300, 255 },
        { 1, false, false, true, 5, 200, 127 },
        { 1, false, true, true, 5, 200, 200 },
        // 14-bit parameters stop at 16383 whatever their type
        { 2, true, false, false, -1, 20000, 16383 },
        { 4, true, false, false, -1, 20000, 16383 },
        { 1, true, false, false, -1, 200, 200 },
        // nothing goes out below 0
        { 4, false, false, false, -1, -5, 0 },
        { 2, false, false, false, -1, -1, 0 },
        { 1, false, true, false, -1, -1, 0 },
        { 4, true, false, false, -1, -1, 0 },
    };

    for (auto const& c : cases)
    {
        Parameters registry;
        // The lambda captures the row by reference, which is fine because declare calls it before
        // returning.
        auto* p = declare (registry, [&] (Parameter& t, auto&)
        {
            t.sysex_type = kel_midi::from_code (c.type);
            t.fourteen_bit = c.fourteen_bit;
            t.byte_range = c.byte_range;
            t.byte_cc_pair = c.byte_cc_pair;
            t.nrpn_msb = c.nrpn_msb;
            // The range is wider than the values tried, -5 and 1000000 included, so a changed
            // result comes from the encoding's limit and not from the parameter's own bounds.
            t.min = -10;
            t.max = 2000000;
        });

        EXPECT_EQ (p->get_midi_val (c.value), c.expected)
            << "type " << c.type << (c.fourteen_bit ? " 14-bit" : "") << (c.byte_range ? " byte range" : "")
            << (c.byte_cc_pair ? " CC pair" : "") << " nrpn " << c.nrpn_msb << " value " << c.value;
    }
}

// Follows a reading through to the stored value. The receiving path has a bounds check of its own
// in front of the result, so it can store something other than what the plain conversion returns.
TEST (ParamConversion, ReceivedValuesAreStoredWithinTheBounds)
{
    // The parameter begins at start with a clear dirty flag. The column changed is the expected
    // return value, and stored is the value expected afterwards.
    struct Case
    {
        char const* name;
        Declaration setup;
        int start;
        int midi;
        bool alternative;
        bool changed;
        int stored;
    };
    // A rejected reading becomes 0 and is then moved into the range: 20 on 1..16 stores 1, and 3
    // on -20..-5 stores -5. The check comes before clamp_to_max can act, so 120 on a table that
    // ends at 96 stores 0, although converting it alone gives index 3. For the signed byte type
    // the raw 127 is compared with -64..63 and rejected, even though it would decode to -1.
    Case const cases[] = {
        { "plain", {}, 0, 100, false, true, 100 },
        { "unchanged", {}, 100, 100, false, false, 100 },
        // A reading outside the bounds falls back to 0, moved into the range.
        { "1..16, reading above", [] (Parameter& t, auto&) { t.min = 1; t.max = 16; }, 5, 20, false, true, 1 },
        { "1..16, reading 0", [] (Parameter& t, auto&) { t.min = 1; t.max = 16; }, 5, 0, false, true, 1 },
        { "-20..-5, reading above", [] (Parameter& t, auto&) { t.min = -20; t.max = -5; }, -10, 3, false, true, -5 },
        { "0..15 with offset 1", [] (Parameter& t, auto&) { t.max = 15; t.value_offset = 1; }, 0, 16, false, true, 15 },
        { "0..15 with offset 1, above", [] (Parameter& t, auto&) { t.max = 15; t.value_offset = 1; }, 3, 17, false, true, 0 },
        // With a MIDI range the converted value itself is checked.
        { "MIDI range", [] (Parameter& t, auto&) { t.max = 10; t.midi_min = 0; t.midi_max = 127; }, 0, 64, false, true, 5 },
        { "MIDI range, outside", [] (Parameter& t, auto&) { t.max = 10; t.midi_min = 0; t.midi_max = 127; },
          3, 200, false, true, 0 },
        { "alternative range",
          [] (Parameter& t, auto&) { t.midi_min = 0; t.midi_max = 127; t.alt_midi_max = 254; }, 0, 254, true, true, 127 },
        { "bipolar centre", [] (Parameter& t, auto&) { t.bipolar = true; t.midi_centre = 64; t.min = -64; t.max = 63; },
          0, 0, false, true, -64 },
        { "bipolar offset 0", [] (Parameter& t, auto&) { t.bipolar = true; t.value_offset = 0; t.min = -64; t.max = 63; },
          0, 127, false, true, 63 },
        { "bipolar offset 0, above",
          [] (Parameter& t, auto&) { t.bipolar = true; t.value_offset = 0; t.min = -64; t.max = 63; },
          10, 200, false, true, 0 },
        // Value tables: the reading is checked against the table entries from the one at min.
        { "table", [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); }, 0, 50, false, true, 1 },
        { "table, above the last entry", [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); },
          2, 120, false, true, 0 },
        { "table to max, above the last entry",
          [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); t.clamp_to_max = true; }, 1, 120, false, true, 0 },
        { "table from index 1, below its entry",
          [] (Parameter& t, auto&) { with_table (t, { 0, 32, 64, 96 }); t.min = 1; t.clamp_to_max = true; },
          2, 10, false, true, 1 },
        // A 14-bit choice knob checks the reading against the widened table.
        { "14-bit choice knob",
          [] (Parameter& t, auto& c) { fourteen_bit_choice (t, Kind::fine_choice_knob); c.fourteen_bit_mode = true; }, 0, 8192, false, true, 2 },
        // Signed encodings: the check uses the raw reading.
        { "sysex type 21", [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::signed_word_be; t.min = -8192; t.max = 8191; },
          0, 4097, false, true, -4095 },
        { "sysex type 20, raw reading outside", [] (Parameter& t, auto&) { t.sysex_type = kel_midi::SysexType::signed_byte; t.min = -64; t.max = 63; },
          5, 127, false, true, 0 },
    };

    for (auto const& c : cases)
    {
        Parameters registry;
        auto* p = declare (registry, c.setup);
        // Value and stored value are made equal and the flag is cleared last, since setting the
        // value may itself mark the parameter dirty. From here the flag can only show what the
        // reading did.
        p->set_val (c.start);
        p->stored_val = c.start;
        p->dirty = false;

        // The return value tells whether the value changed, not whether the reading was valid: a
        // rejected reading that moves 5 to 1 still returns true.
        EXPECT_EQ (p->set_val_from_midi (c.midi, Set::no_dirty_notice, encoding (false, c.alternative)), c.changed) << c.name;
        EXPECT_EQ (p->val.load(), c.stored) << c.name;
        // Dirty means different from the stored value, which is start here, so the expected flag
        // follows from the row.
        EXPECT_EQ (p->dirty.load(), c.stored != c.start) << c.name;
    }
}

// A registry that counts what it is told.
class Counting_Registry : public Parameters, public Parameters::Listener
{
public:
    using Parameters::Parameters;

    // Records the parameter named in each dirty notice instead of handling it, so a test can check
    // both how many notices came and whom they concerned.
    bool update_dirty_state (bool, kel_app::Parameter_Interface* changed) override
    {
        notified.push_back (changed);
        return true;
    }

    // Counts the calls a listener would get. The class is its own listener, but only after it has
    // been added to itself.
    void pl_parameter_updated (Parameter*) override { ++listener_calls; }

    std::vector<kel_app::Parameter_Interface*> notified;
    int listener_calls = 0;
};

// Separates the two effects of a reading. The value and the dirty flag are updated at once, and a
// dirty notice goes out if asked for, but value callbacks and listeners are not called from this
// path.
TEST (ParamConversion, ReceivingStoresWithoutCallbacks)
{
    // Declared before the registry, which is given its address, so that it outlives the registry.
    kf_test::TestHub hub;
    Counting_Registry registry (&hub);
    // Without this the listener count would stay 0 whatever the registry did, and the last check
    // would prove nothing.
    registry.add_listener (&registry);
    auto* p = declare (registry, {});
    int callbacks = 0;
    p->set_value_updated_callback ([&] (int) { ++callbacks; return true; }, false);

    // A patch was loaded with 5 and the dirty flag cleared, as restoring does: the same
    // reading again changes nothing, dirty included.
    p->set_val (5);
    // The value is now 5 while the stored value is still 0, so the flag disagrees with them on
    // purpose. If an equal reading worked the flag out again, it would come back as true.
    p->dirty = false;
    EXPECT_FALSE (p->set_val_from_midi (5, Set::notify_dirty));
    EXPECT_FALSE (p->dirty);
    EXPECT_TRUE (registry.notified.empty());

    // A real change from 5 to 9 differs from the stored 0, so the flag is set and exactly one
    // notice names this parameter.
    EXPECT_TRUE (p->set_val_from_midi (9, Set::notify_dirty));
    EXPECT_EQ (p->val.load(), 9);
    EXPECT_TRUE (p->dirty);   // stored value is still 0
    EXPECT_EQ (registry.notified, (std::vector<kel_app::Parameter_Interface*> { p }));

    // Going back to the stored value clears the flag again, so dirty is a comparison and not a
    // record that something was once changed.
    EXPECT_TRUE (p->set_val_from_midi (0, Set::no_dirty_notice));
    EXPECT_FALSE (p->dirty);
    EXPECT_EQ (registry.notified.size(), 1u);   // not asked to notify

    // Checked at the end, so these counts cover the earlier readings as well, both the changed and
    // the unchanged ones.
    EXPECT_EQ (callbacks, 0);
    EXPECT_EQ (registry.listener_calls, 0);
}

// The fraction is turned into a whole number of steps above min, rounded with ties to even. On
// -64..63 a half is 63.5 steps, which becomes 64 and gives the value 0.
TEST (ParamSetters, FractionOfTheRange)
{
    // The column accepted is false both for a refused fraction and for one that leads to the value
    // already held, so expected is needed to tell what happened.
    struct Case { int min, max, start; double fraction; bool accepted; int expected; };
    // The test for a negative input comes after rounding: on 0..127, -0.1 is -12.7 steps and is
    // refused, while -0.001 is -0.127 steps, rounds to 0 and is accepted. A refused fraction
    // leaves the start value of 10 in place instead of moving it to the nearest end.
    Case const cases[] = {
        { 0, 127, 0, 0.5, true, 64 },    // 63.5 goes to the even 64
        { 0, 3, 0, 0.5, true, 2 },       // 1.5 goes to 2
        { 0, 2, 2, 0.25, true, 0 },      // 0.5 goes to 0
        { 10, 20, 10, 0.5, true, 15 },
        { -64, 63, 5, 0.5, true, 0 },    // 63.5 steps go to 64
        { -64, 63, 0, 0.5, false, 0 },   // unchanged
        { 0, 127, 10, -0.1, false, 10 },
        { 0, 127, 10, -0.001, true, 0 }, // rounds to no steps, which is not negative
        { 0, 127, 10, 1.2, false, 10 },
        { 0, 127, 10, 1.0, true, 127 },
    };

    for (auto const& c : cases)
    {
        Parameters registry;
        auto* p = declare (registry, [&] (Parameter& t, auto&) { t.min = c.min; t.max = c.max; });
        p->set_val (c.start);

        // The double argument selects the setter that takes a fraction. An integer 1 would be
        // taken as the value 1, not as the top of the range.
        EXPECT_EQ (p->set_val (c.fraction, Set::no_dirty_notice), c.accepted) << c.min << ".." << c.max << " " << c.fraction;
        EXPECT_EQ (p->val.load(), c.expected) << c.min << ".." << c.max << " " << c.fraction;
    }
}

// A 14-bit knob checks a new value against the wide range instead of min..max. This takes a fine
// choice knob, a set nrpn_msb and the enabled flag together, and the rows that lack one of these
// refuse 128.
TEST (ParamSetters, FourteenBitKnobAcceptsTheWideRange)
{
    // A MIDI bound of -1 is unset. With both bounds unset the wide range is 0..16256, that is 127
    // * 128, and otherwise the two bounds are the limits, both included.
    struct Case { Kind kind; int nrpn_msb; bool enabled; int midi_min, midi_max; int value; bool accepted; };
    // Values sit on the edge and one step beyond it, such as 16000 and 16001, so a limit that is
    // off by one shows up.
    Case const cases[] = {
        { Kind::fine_choice_knob, 3, true, -1, -1, 127 * 128, true },
        { Kind::fine_choice_knob, 3, true, -1, -1, 127 * 128 + 1, false },
        { Kind::fine_choice_knob, 3, true, -1, -1, -1, false },
        { Kind::fine_choice_knob, 3, true, 100, 16000, 16000, true },
        { Kind::fine_choice_knob, 3, true, 100, 16000, 16001, false },
        { Kind::fine_choice_knob, 3, true, 100, 16000, 99, false },
        // not a 14-bit knob: the plain range
        { Kind::rotary_knob, 3, true, -1, -1, 128, false },
        { Kind::choice_knob, 3, true, -1, -1, 128, false },
        { Kind::fine_choice_knob, -1, true, -1, -1, 128, false },
        { Kind::fine_choice_knob, 3, false, -1, -1, 128, false },
        { Kind::rotary_knob, 3, true, -1, -1, 127, true },
    };

    for (auto const& c : cases)
    {
        Parameters registry;
        auto* p = declare (registry, [&] (Parameter& t, auto&)
        {
            t.kind = c.kind;
            t.nrpn_msb = c.nrpn_msb;
            // Set in every row, so the rows show that this flag alone does not open the wide
            // range.
            t.fourteen_bit = true;
            t.fourteen_bit_enabled = c.enabled;
            t.midi_min = c.midi_min;
            t.midi_max = c.midi_max;
        });

        EXPECT_EQ (p->set_val (c.value, Set::no_dirty_notice), c.accepted)
            << "kind " << static_cast<int> (c.kind) << " nrpn " << c.nrpn_msb << (c.enabled ? " enabled" : "") << " midi " << c.midi_min
            << ".." << c.midi_max << " value " << c.value;
    }
}

// Setting a text that is already there has to return before the dirty flag is worked out again,
// the same rule as for an equal reading.
TEST (ParamSetters, SameTextLeavesDirtyAlone)
{
    Parameters registry;
    auto* p = declare (registry, {});
    // Differs from the text set below, so the first call has a reason to mark the parameter dirty.
    p->stored_text = "Init";

    // The explicit juce::String selects the setter that takes a text.
    EXPECT_TRUE (p->set_val (juce::String ("Bass"), Set::no_dirty_notice));
    EXPECT_TRUE (p->dirty);
    p->dirty = false;   // as after a store that kept the text
    // The stored text is still Init, so comparing again would set the flag. That it stays clear
    // shows that the equal text ended the call early.
    EXPECT_FALSE (p->set_val (juce::String ("Bass"), Set::no_dirty_notice));
    EXPECT_FALSE (p->dirty);
}

} // namespace
