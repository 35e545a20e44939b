/*
 * Feeds lists of raw control changes to NRPN assemblers and checks which completed values come
 * out, on which channel and in which order. Each table case gives input bytes and the expected
 * results; a harness picks the assembler by the channel in the status byte, holds or joins paired
 * controllers, and drops steps that are still pending. The lists are compared whole, so a value
 * that comes too early, twice or on another channel fails its case.
 */
#include "kel_midi/Nrpn_Assembler.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace kel_midi
{

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the assembler's own
// namespace.
static void PrintTo (Nrpn_Assembler::Step const& s, std::ostream* os)
{
    // Indexed by the number of the kind, so the texts must keep the enum's order, and a new kind
    // needs an entry here or the index runs past the end.
    static char const* const kinds[] = { "pending", "controller", "nrpn" };
    *os << kinds[static_cast<int> (s.kind)] << " cc " << s.controller << " nrpn " << s.nrpn_msb << "/" << s.nrpn_lsb
        << " value " << s.value << " value_msb " << s.value_msb;
}

} // namespace kel_midi

namespace
{

using kel_midi::Nrpn_Assembler;
using Step = Nrpn_Assembler::Step;
using Bytes = std::vector<juce::uint8>;

// A completed value, on the channel (1..16) whose control changes made it.
struct Completed
{
    int channel;
    Step step;

    bool operator== (Completed const& o) const { return channel == o.channel && step == o.step; }
};

void PrintTo (Completed const& c, std::ostream* os)
{
    *os << "ch " << c.channel << ": ";
    PrintTo (c.step, os);
}

Completed controller (int channel, int number, int value)
{
    Step s;
    s.kind = Step::Kind::controller;
    s.controller = number;
    s.value = value;
    return { channel, s };
}

// A 14-bit value is MSB * 128 + LSB, with the MSB also kept apart: 64 and 2 give value 8194,
// value_msb 64. The default -1 stands for a 7-bit value.
Completed nrpn (int channel, int msb, int lsb, int value, int value_msb = -1)
{
    Step s;
    s.kind = Step::Kind::nrpn;
    s.nrpn_msb = msb;
    s.nrpn_lsb = lsb;
    s.value = value;
    s.value_msb = value_msb;
    return { channel, s };
}

// Feeds control changes to one assembler per channel, as the hub does: NRPN numbers above 3
// and the numbers listed as 14-bit wait for their data LSB; the listed paired controllers
// hold their MSB for the LSB 32 above.
struct Harness
{
    std::set<std::pair<int, int>> fourteen_bit;
    std::set<int> paired;
    // Index 0 is channel 1. Half-built numbers and held MSBs live here and carry over from one
    // feed call to the next.
    std::array<Nrpn_Assembler, 16> assemblers {};

    std::vector<Completed> feed (std::vector<Bytes> const& messages)
    {
        std::vector<Completed> out;

        for (auto const& m : messages)
        {
            auto const channel = (m[0] & 0x0f) + 1;
            auto& a = assemblers[(size_t) channel - 1];
            // The callback answers whether a number waits for its LSB. With 1/6 listed, 1/6 stays
            // pending until controller 38 comes, 1/5 completes on controller 6, and 127/127 waits
            // because 127 is above 3.
            auto step = a.take (m[1], m[2], [this] (int msb, int lsb) { return msb > 3 || fourteen_bit.count ({ msb, lsb }) > 0; });

            if (step.kind == Step::Kind::controller && paired.count (step.controller) > 0)
            {
                a.hold_pair_msb (step.controller, step.value);
                continue;
            }

            // The result keeps the LSB's controller number: 100 on 12, then 64 on 44, comes out as
            // controller 44 with 201, and 20 then 0 as 40. Without a held MSB the join gives -1
            // and the LSB's own value stays.
            if (step.kind == Step::Kind::controller && paired.count (step.controller - 32) > 0)
                if (auto const joined = a.join_pair_lsb (step.controller, step.value); joined != -1)
                    step.value = joined;

            if (step.kind != Step::Kind::pending)
                out.push_back ({ channel, step });
        }

        return out;
    }
};

TEST (NrpnAssembler, CaseTable)
{
    struct Case
    {
        char const* name;
        std::vector<Bytes> in;
        std::vector<Completed> out;
    };

    std::vector<Case> const cases {
        { "14-bit NRPN", { { 0xb0, 99, 1 }, { 0xb0, 98, 6 }, { 0xb0, 6, 64 }, { 0xb0, 38, 2 } }, { nrpn (1, 1, 6, 8194, 64) } },
        { "7-bit NRPN", { { 0xb0, 99, 1 }, { 0xb0, 98, 5 }, { 0xb0, 6, 64 } }, { nrpn (1, 1, 5, 64) } },
        { "a completed number is forgotten",
          { { 0xb0, 99, 1 }, { 0xb0, 98, 5 }, { 0xb0, 6, 16 }, { 0xb0, 6, 17 } }, { nrpn (1, 1, 5, 16), controller (1, 6, 17) } },
        { "data-entry LSB only completes nothing", { { 0xb0, 99, 1 }, { 0xb0, 98, 6 }, { 0xb0, 38, 9 } }, {} },
        { "a data LSB before the number is a controller", { { 0xb0, 38, 9 } }, { controller (1, 38, 9) } },
        { "stray data entry without an NRPN number", { { 0xb0, 6, 5 } }, { controller (1, 6, 5) } },
        { "data entry with only the number's MSB", { { 0xb0, 99, 1 }, { 0xb0, 6, 5 } }, { controller (1, 6, 5) } },
        { "interleaved channels",
          { { 0xb0, 99, 1 }, { 0xb1, 99, 2 }, { 0xb0, 98, 5 }, { 0xb1, 98, 1 }, { 0xb1, 6, 33 }, { 0xb0, 6, 11 } },
          { nrpn (2, 2, 1, 33), nrpn (1, 1, 5, 11) } },
        { "14-bit interleaved with a 7-bit on another channel",
          { { 0xb0, 99, 1 }, { 0xb0, 98, 6 }, { 0xb0, 6, 1 }, { 0xb2, 99, 0 }, { 0xb2, 98, 3 }, { 0xb2, 6, 7 }, { 0xb0, 38, 1 } },
          { nrpn (3, 0, 3, 7), nrpn (1, 1, 6, 129, 1) } },
        { "NRPN null 127/127: its data waits and completes no parameter's number",
          { { 0xb0, 99, 127 }, { 0xb0, 98, 127 }, { 0xb0, 6, 0 }, { 0xb0, 38, 0 } }, { nrpn (1, 127, 127, 0, 0) } },
        { "a number after the null starts afresh",
          { { 0xb0, 99, 127 }, { 0xb0, 98, 127 }, { 0xb0, 99, 1 }, { 0xb0, 98, 5 }, { 0xb0, 6, 16 } }, { nrpn (1, 1, 5, 16) } },
        { "paired CC MSB and LSB", { { 0xb0, 12, 100 }, { 0xb0, 44, 64 } }, { controller (1, 44, 201) } },
        { "a new MSB replaces the held one", { { 0xb0, 12, 10 }, { 0xb0, 12, 20 }, { 0xb0, 44, 0 } }, { controller (1, 44, 40) } },
        { "a paired LSB without its MSB keeps its value", { { 0xb0, 44, 64 } }, { controller (1, 44, 64) } },
        { "an MSB held on one channel is not another's", { { 0xb0, 12, 100 }, { 0xb1, 44, 64 } }, { controller (2, 44, 64) } },
        { "plain controller", { { 0xbf, 74, 90 } }, { controller (16, 74, 90) } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new harness for each case, so no number or MSB left waiting by one case can complete
        // in the next.
        Harness harness;
        harness.fourteen_bit = { { 1, 6 } };
        harness.paired = { 12 };
        EXPECT_EQ (harness.feed (c.in), c.out);
    }
}

} // namespace
