/*
 * Drives an arpeggiator and note-repeat engine with hand-fired ticks and checks the note messages
 * that reach the hub. Rig ties the test platform, a recording hub and the engine together: a test
 * sets the engine up, run fires ticks one by one, Note_Hub stamps what comes out with the tick
 * reached, and helpers such as on_ticks and on_notes reduce that record to what is compared. The
 * arp_ and repeat_ calls count keyboard channels from 1, while the set_ calls and the records they
 * change count from 0. Because notes sound only on ticks, settings made before the first run can
 * be read back before anything is heard. The last tests swap the hand-fired ticks for real ones on
 * another thread and wait on condition variables instead of sleeping.
 */
#include "kel_midi/ArpRepeat.h"
#include "support/platform/ScriptedRandom.h"
#include "support/device/TestHub.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <ostream>
#include <set>
#include <tuple>

namespace
{

using kel_midi::ArpRepeat;
using Apply = ArpRepeat::Apply;
using Note_List = ArpRepeat::Note_List;
using Notes = std::vector<int>;

// One message handed to the hub's note output, with the tick at which it went.
struct Sent
{
    int tick;
    // Status, note and velocity in that order; note_ons and on_notes read them by position.
    std::vector<int> bytes;

    bool operator== (Sent const& o) const { return tick == o.tick && bytes == o.bytes; }
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Sent. The tick
// is printed before the switch to hex: a note-on of 60 at tick 1 on status 0x92 shows tick 1 in
// decimal, then 92 3c 64. The stream is set back to decimal so that later numbers in the same
// failure message read normally.
[[maybe_unused]] void PrintTo (Sent const& s, std::ostream* os)
{
    *os << "@" << s.tick << " " << std::hex;

    for (auto b : s.bytes)
        *os << " " << b;

    *os << std::dec;
}

// The default of 100 is the velocity the tests expect when notes are given without a velocity
// list.
Sent on (int tick, int status, int note, int velocity = 100) { return { tick, { status, note, velocity } }; }
// The engine ends a note with the status of its note-on and velocity 0, so both ends of a note on
// MIDI channel 3 carry 0x92, not 0x82.
Sent off (int tick, int status, int note) { return { tick, { status, note, 0 } }; }

// Velocity is the only thing that tells a start from an end here, since both share one status
// byte.
std::vector<Sent> note_ons (std::vector<Sent> const& all)
{
    std::vector<Sent> result;
    std::copy_if (all.begin(), all.end(), std::back_inserter (result), [] (Sent const& s) { return s.bytes[2] > 0; });
    return result;
}

// Start ticks only, for tests that check the timing grid and not the gate.
std::vector<int> on_ticks (std::vector<Sent> const& all)
{
    std::vector<int> ticks;

    for (auto const& s : note_ons (all))
        ticks.push_back (s.tick);

    return ticks;
}

// Pitches in the order they started, for tests that check the walk through the sequence and not
// its timing.
std::vector<int> on_notes (std::vector<Sent> const& all)
{
    std::vector<int> notes;

    for (auto const& s : note_ons (all))
        notes.push_back (s.bytes[1]);

    return notes;
}

// A hub that records every note message with the tick number the test has reached.
class Note_Hub : public kf_test::TestHub
{
public:
    using TestHub::TestHub;

    // May be called from a tick thread while a test reads the record, hence the lock. Three raw
    // bytes are read without a length check, so it serves note messages only.
    bool output_note_msg (int port, juce::MidiMessage const& message, kel_midi::Note_Channel which) override
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        auto const* raw = message.getRawData();
        m_sent.push_back ({ tick.load(), { raw[0], raw[1], raw[2] } });

        // Counted instead of asserted on the spot, so one check in Rig's destructor covers a whole
        // test.
        if (port != 0 || which != kel_midi::Note_Channel::own)
            ++other_ports;

        return true;
    }

    // Hands out a copy taken under the lock, so a test can walk through it while more messages
    // arrive.
    std::vector<Sent> sent() const
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        return m_sent;
    }

    // Set by Rig::run before it fires a tick. The test with real ticks leaves it at 0, so its
    // messages carry no useful time, only their order.
    std::atomic<int> tick { 0 };
    std::atomic<int> other_ports { 0 };

private:
    mutable std::mutex m_lock;
    std::vector<Sent> m_sent;   // guarded by m_lock
};

// An engine on a hub of the test platform, ticked by hand.
struct Rig
{
    // The fixed seed makes runs repeatable. The engine is built from test and hub, which are
    // declared before it and so exist first and are destroyed after it; keep that order of
    // members.
    explicit Rig (std::unique_ptr<kel_platform::Random_Source> random = std::make_unique<kel_platform::Seeded_Random> (1))
        : arp (hub, test.ticks, std::move (random))
    {
    }

    ~Rig() { EXPECT_EQ (hub.other_ports, 0) << "every note goes to port 0"; }

    // Fires ticks one at a time; messages are stamped with the tick's number (the first is 1).
    void run (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves before the tick fires, so what the tick sends carries its own
            // number. A message sent straight from a call between two runs carries the last tick
            // fired: a release after run (126) is stamped 126.
            hub.tick = ++now;
            test.ticks->fire (1);
        }
    }

    // Takes an absolute tick, not a count. A tick already reached fires nothing, because the count
    // is then zero or negative.
    void run_to (int tick) { run (tick - now); }

    // A copy of the record as it stands now, so read it again after each change. The optional is
    // dereferenced unchecked: pass 0 to 15 only, and use channel_record itself to test a refused
    // index.
    ArpRepeat::Channel channel (int ch = 0) const { return *arp.channel_record (ch); }
    ArpRepeat::Repeat repeat (int rec = 0) const { return *arp.repeat_record (rec); }
    // MIDI channels count from 1 here: 3 gives status 0x92. Slot 0 belongs to keyboard channel 1.
    void set_slot (int slot, int midi_channel) { hub.get_port (0)->set_channel (slot, midi_channel, false); }

    kf_test::TestPlatform test = kf_test::make_test_platform();
    Note_Hub hub { nullptr, test.platform.get() };
    ArpRepeat arp;
    int now = 0;
};

// Consecutive notes from 60, so an index in an order is the note less 60: range (3) is 60, 61, 62.
Notes range (int n)
{
    Notes notes ((size_t) n);
    std::iota (notes.begin(), notes.end(), 60);
    return notes;
}

//==============================================================================
TEST (ArpOrder, EveryTypeWithAndWithoutBoundary)
{
    // The order holds indices into the sequence, not notes. The boundary flag matters for the
    // types that turn round: with it, the notes at the turning points are played again on the way
    // back.
    struct Case { int type; int n; bool boundary; Notes order; };
    // For type 2 with five notes, the plain walk climbs 0 to 4 and returns 3, 2, 1, leaving the 0
    // to the next cycle; with boundary it returns 4, 3, 2, 1, 0, so 4 sounds twice in a row and so
    // does 0 across the wrap. The fixed-note types, such as 7, put one end note between the
    // others.
    Case const cases[] = {
        { 0, 5, false, { 0, 1, 2, 3, 4 } },
        { 1, 5, false, { 4, 3, 2, 1, 0 } },
        { 2, 5, false, { 0, 1, 2, 3, 4, 3, 2, 1 } },
        { 2, 5, true, { 0, 1, 2, 3, 4, 4, 3, 2, 1, 0 } },
        { 3, 5, false, { 4, 3, 2, 1, 0, 1, 2, 3 } },
        { 3, 5, true, { 4, 3, 2, 1, 0, 0, 1, 2, 3, 4 } },
        { 4, 5, false, { 0, 4, 1, 3, 2 } },
        { 4, 6, false, { 0, 5, 1, 4, 2, 3 } },
        { 5, 5, false, { 2, 1, 3, 0, 4 } },
        { 5, 6, false, { 2, 3, 1, 4, 0, 5 } },
        { 6, 5, false, { 0, 4, 1, 3, 2, 1, 3 } },
        { 6, 5, true, { 0, 4, 1, 3, 2, 1, 3, 0, 4 } },
        { 6, 6, false, { 0, 5, 1, 4, 2, 3, 1, 4 } },
        { 6, 6, true, { 0, 5, 1, 4, 2, 3, 2, 3, 1, 4, 0, 5 } },
        { 7, 5, false, { 0, 4, 1, 4, 2, 4, 3, 4 } },
        { 8, 5, false, { 3, 4, 2, 4, 1, 4, 0, 4 } },
        { 9, 5, false, { 0, 4, 1, 4, 2, 4, 3, 4, 2, 4, 1, 4 } },
        { 9, 5, true, { 0, 4, 1, 4, 2, 4, 3, 4, 3, 4, 2, 4, 1, 4, 0, 4 } },
        { 10, 5, false, { 0, 1, 0, 2, 0, 3, 0, 4 } },
        { 11, 5, false, { 0, 4, 0, 3, 0, 2, 0, 1 } },
        { 12, 5, false, { 0, 1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 2 } },
        { 12, 5, true, { 0, 1, 0, 2, 0, 3, 0, 4, 0, 4, 0, 3, 0, 2, 0, 1 } },
        { 15, 5, false, { 0, 1, 2, 3, 4 } },
        { 16, 5, false, {} },
        // Fewer than two notes: the pair orders are empty and the channel repeats its one note.
        { 2, 1, false, { 0 } },
        { 2, 1, true, { 0, 0 } },
        { 6, 1, false, { 0 } },
        { 7, 1, false, {} },
        { 9, 1, true, {} },
        { 12, 1, true, {} },
        { 12, 2, false, { 0, 1 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (std::string (ArpRepeat::order_name (c.type)) + " n=" + std::to_string (c.n)
                      + (c.boundary ? " with boundary" : " without boundary"));
        Rig rig;
        // Set before the notes, while the channel is stopped: on a running channel a new type
        // would only be pending until the cycle starts again.
        rig.arp.arp_type (1, c.type);
        rig.arp.arp_include_boundary_notes (1, c.boundary);
        // The order is built within this call, so no tick is needed before it is read.
        rig.arp.arp_notes (1, range (c.n), {}, 0);
        EXPECT_EQ (rig.channel().order, c.order);
    }
}

TEST (ArpOrder, OneNoteRepeatsAndPairOrdersPlayThroughTheirPairs)
{
    Rig rig;
    rig.arp.arp_type (1, 7);   // Pinky Up, one note: empty order
    rig.arp.arp_notes (1, { 64 }, {}, 0);
    // Steps fall on 1, 126, 251 and 376, so 400 ticks hold four.
    rig.run (400);
    EXPECT_EQ (on_notes (rig.hub.sent()), (Notes { 64, 64, 64, 64 }));

    Rig thumb;
    thumb.arp.arp_type (1, 10);   // Thumb Up on C E G: C E C G
    // The notes are sorted to 60, 64, 67 first. The order for three notes is 0, 1, 0, 2, and then
    // the walk starts over.
    thumb.arp.arp_notes (1, { 67, 60, 64 }, {}, 0);
    // The sixth step falls on 1 + 5 * 125 = 626, so this is the shortest run that hears it.
    thumb.run (626);
    EXPECT_EQ (on_notes (thumb.hub.sent()), (Notes { 60, 64, 60, 67, 60, 64 }));
}

TEST (ArpOrder, RandomOrders)
{
    {
        SCOPED_TRACE ("Rand 1 takes each draw as it comes, repeats included");
        auto random = std::make_unique<kf_test::ScriptedRandom>();
        random->script ({ 3, 1, 3, 0 });
        // Ownership of the generator passes to the rig below; this plain pointer is good only as
        // long as that rig lives.
        auto* script = random.get();
        Rig rig (std::move (random));
        rig.arp.arp_type (1, ArpRepeat::order_random_1);
        rig.arp.arp_notes (1, range (4), {}, 0);
        EXPECT_EQ (rig.channel().order, (Notes { 3, 1, 3, 0 }));
        // One draw for each place in the order, each made with the number of notes as its
        // argument. An extra or missing draw would shift all that a script feeds in later.
        EXPECT_EQ (script->asked, (Notes { 4, 4, 4, 4 }));
    }

    {
        SCOPED_TRACE ("Rand 2 uses each index once");
        std::set<Notes> seen;

        // A single seed could give the identity by chance. Twenty seeds, with at least six
        // different results among them, show that the draws really shape the order.
        for (int seed = 1; seed <= 20; ++seed)
        {
            Rig rig (std::make_unique<kel_platform::Seeded_Random> (seed));
            rig.arp.arp_type (1, ArpRepeat::order_random_2);
            rig.arp.arp_notes (1, range (6), {}, 0);
            auto order = rig.channel().order;
            seen.insert (order);
            // Sorting after the original has been put in the set leaves 0 to 5 only if each index
            // occurs exactly once.
            std::sort (order.begin(), order.end());
            EXPECT_EQ (order, (Notes { 0, 1, 2, 3, 4, 5 })) << "seed " << seed;
        }

        EXPECT_GT (seen.size(), 5u) << "the permutations vary with the generator";
    }
}

TEST (ArpOrder, RandomOrdersAreDrawnAgainAtEveryCycleStart)
{
    for (auto const type : { ArpRepeat::order_random_1, ArpRepeat::order_random_2 })
    {
        SCOPED_TRACE (ArpRepeat::order_name (type));
        auto random = std::make_unique<kf_test::ScriptedRandom>();
        // No script is set: this test looks at how many draws are made, not at what they give.
        random->fallback = 1;
        auto* script = random.get();
        Rig rig (std::move (random));
        rig.arp.arp_type (1, type);
        rig.arp.arp_notes (1, range (3), {}, 0);
        // Giving the notes already draws the first cycle's order, so this is the cost of one
        // cycle, whichever of the two types is on trial.
        auto const draws = script->asked.size();
        EXPECT_GT (draws, 0u);

        rig.run_to (250);   // steps at 1 and 126: no wrap yet
        EXPECT_EQ (script->asked.size(), draws);

        // The redraw belongs to the last step of a cycle, at 1 + 2 * 125 = 251, and not to the
        // first step of the next one at 376.
        rig.run_to (251);   // the third step wraps the walk
        EXPECT_EQ (script->asked.size(), 2 * draws);

        rig.run_to (626);   // and again three steps later
        EXPECT_EQ (script->asked.size(), 3 * draws);
    }
}

TEST (ArpOrder, RandTwoSoundsEveryNoteOncePerCycle)
{
    Rig rig (std::make_unique<kel_platform::Seeded_Random> (7));
    rig.arp.arp_type (1, ArpRepeat::order_random_2);
    rig.arp.arp_notes (1, range (4), {}, 0);
    // Twelve steps of 125 ticks, three full cycles of four notes; the last step starts at 1376.
    rig.run (125 * 12);

    auto const heard = on_notes (rig.hub.sent());
    ASSERT_EQ (heard.size(), 12u);

    for (size_t cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE (cycle);
        // Cuts the heard notes into fours from the start, which works because the walk wraps after
        // exactly four steps.
        Notes notes (heard.begin() + (long) (4 * cycle), heard.begin() + (long) (4 * cycle + 4));
        std::sort (notes.begin(), notes.end());
        EXPECT_EQ (notes, range (4));
    }
}

//==============================================================================
TEST (ArpSequence, DistinctAscendingOrAsPlayed)
{
    // Three lists are kept apart: the sequence with its velocities, as stored, and the notes heard
    // in the first three steps, which wrap for the two-note sequence.
    struct Case { int type; Notes seq, seq_vels, heard; };
    Case const cases[] = {
        { 0, { 60, 64 }, { 80, 90 }, { 60, 64, 60 } },           // Up: each note once, velocity where it first occurs
        { 15, { 64, 60, 60 }, { 90, 80, 70 }, { 64, 60, 60 } },  // Played: as given
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (ArpRepeat::order_name (c.type));
        Rig rig;
        rig.arp.arp_type (1, c.type);
        // In the sorted case the second 60 is dropped together with its velocity 70; the first 60,
        // with 80, stands for both.
        rig.arp.arp_notes (1, { 64, 60, 60 }, { 90, 80, 70 }, 0);
        EXPECT_EQ (rig.channel().seq_notes, c.seq);
        EXPECT_EQ (rig.channel().seq_vels, c.seq_vels);
        rig.run (251);
        EXPECT_EQ (on_notes (rig.hub.sent()), c.heard);
        EXPECT_EQ (note_ons (rig.hub.sent()).front().bytes[2], c.seq_vels.front());
    }
}

TEST (ArpSequence, OctaveSpread)
{
    // The steps value counts octaves added above the held notes: 1 turns two notes into four, 2
    // turns them into six.
    struct Case { char const* what; int type; int steps; Notes held, held_vels, seq, seq_vels; };
    // 120 an octave up would be 132, past the MIDI range, so the note before it is used again. The
    // sorted type then drops the repeat and keeps one 120, while the played type keeps both. A
    // velocity list that runs out gives 0 to the notes without one: of 64 and 60 with the single
    // velocity 90, the 60 gets 0.
    Case const cases[] = {
        { "one octave", 0, 1, { 60, 64 }, {}, { 60, 64, 72, 76 }, {} },
        { "above 127 repeats the note before", 0, 1, { 120 }, {}, { 120 }, {} },
        { "above 127, played", 15, 1, { 120 }, {}, { 120, 120 }, {} },
        { "velocities follow their notes", 0, 2, { 60, 64 }, { 90, 80 }, { 60, 64, 72, 76, 84, 88 }, { 90, 80, 90, 80, 90, 80 } },
        { "short velocity list", 0, 1, { 64, 60 }, { 90 }, { 60, 64, 72, 76 }, { 0, 90, 0, 90 } },
        { "negative: no notes", 0, -1, { 60, 64 }, {}, {}, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.arp.arp_type (1, c.type);
        rig.arp.arp_steps (1, c.steps);
        rig.arp.arp_notes (1, c.held, c.held_vels, 0);
        // The held notes stay as given, unsorted and unspread, so that a later change of type or
        // steps can build a new sequence from them.
        EXPECT_EQ (rig.channel().held_notes, c.held);
        EXPECT_EQ (rig.channel().seq_notes, c.seq);
        EXPECT_EQ (rig.channel().seq_vels, c.seq_vels);
        // No tick has fired yet: with no delay, a non-empty sequence marks the channel running at
        // once, and an empty one starts neither the channel nor the engine.
        EXPECT_EQ (rig.channel().running, ! c.seq.empty());
        EXPECT_EQ (rig.arp.is_engine_running(), ! c.seq.empty());
    }
}

//==============================================================================
TEST (ArpTiming, UpAt120EveryQuarterBeat)
{
    Rig rig;
    rig.set_slot (0, 3);
    rig.arp.arp_notes (1, { 67, 60, 64 }, {}, 0);
    rig.run (400);

    // A step lasts 125 ticks and the gate is 100. The note-off comes on the tick after the gate
    // has run out: 1 + 100 + 1 = 102. The fourth note would end at 477, after the run.
    std::vector<Sent> const expected {
        on (1, 0x92, 60), off (102, 0x92, 60),
        on (126, 0x92, 64), off (227, 0x92, 64),
        on (251, 0x92, 67), off (352, 0x92, 67),
        on (376, 0x92, 60),
    };
    EXPECT_EQ (rig.hub.sent(), expected);
}

TEST (ArpTiming, NinetyBpmKeepsItsRemainder)
{
    // 166 ms and 666 µs a step: the remainder adds a tick to some steps so the grid holds.
    Rig rig;
    rig.arp.arp_tempo (90);
    rig.arp.arp_notes (1, { 60 }, {}, 0);
    constexpr int steps = 120;
    // Each step is counted as 167 ticks, rounded up, so the run surely covers all 120 of them.
    rig.run (steps * 167);

    auto const ticks = on_ticks (rig.hub.sent());
    ASSERT_GE (ticks.size(), (size_t) steps);

    for (int k = 0; k < steps; ++k)
    {
        SCOPED_TRACE ("step " + std::to_string (k));
        // Multiplying before dividing keeps the microseconds: steps 0 to 3 fall on 1, 167, 334 and
        // 500, gaps of 166, 167 and 166. Adding 166 at each step would lose two thirds of a tick
        // each time, about 79 ticks by the last step.
        EXPECT_EQ (ticks[(size_t) k], 1 + k * 166666 / 1000);
        // The exact step is 500 / 3 ms. At step 3 the engine has 499 against an exact 500, because
        // 3 * 166666 µs is just short of half a second; that is the full tick of earliness
        // allowed.
        auto const late = ticks[(size_t) k] - 1 - k * 500.0 / 3.0;
        EXPECT_TRUE (late <= 0.0 && late >= -1.0) << late << " ms: within a tick before the exact grid";
    }
}

TEST (ArpTiming, SwingAlternatesLongAndShortSteps)
{
    // Swing moves time between the two steps of a pair. The first lasts period * (50 + swing) /
    // 100 and the second period * (150 - swing) / 100: at 60, 137.5 and 112.5, both cut to whole
    // ticks, so the pair takes 249.
    struct Case { int swing; std::vector<int> ticks; };
    Case const cases[] = {
        { 60, { 1, 138, 250, 387, 499 } },    // 137, 112
        { 40, { 1, 113, 250, 362, 499 } },    // 112, 137
        { 0, { 1, 63, 250, 312, 499 } },      // 62, 187
        { 150, { 1, 188, 250, 437, 499 } },   // limited to 100: 187, 62
        { 50, { 1, 126, 251, 376, 501 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("swing " + std::to_string (c.swing));
        Rig rig;
        rig.arp.arp_swing (1, c.swing);
        rig.arp.arp_notes (1, { 60, 64 }, {}, 0);
        // Long enough for the fifth step in each case, the latest being at 501 with even steps.
        rig.run (510);
        EXPECT_EQ (on_ticks (rig.hub.sent()), c.ticks);
    }
}

TEST (ArpTiming, DerivedInEveryLayoutAndLimited)
{
    {
        SCOPED_TRACE ("as constructed");
        Rig rig;
        EXPECT_EQ (rig.arp.get_bpm(), 120);
        EXPECT_EQ (rig.channel (15).period, 125);
        EXPECT_EQ (rig.channel (15).gate_length, 100);
        // Repeats start out at one a beat, 500 ms at 120 BPM, and the arpeggiator at four a beat.
        EXPECT_EQ (rig.repeat (15).period, 500);
        EXPECT_EQ (rig.repeat (15).gate_length, 400);
    }

    // The inputs come first, then what the engine keeps of them after limiting, then the timing
    // derived from the kept values.
    struct Case { int bpm, rate, gate; int bpm_kept, rate_kept, gate_kept, period, gate_length, fraction_us; };
    // At 90 BPM a beat is 666.666 ms, so a quarter of it is 166 ms with 666 µs left over, and 80
    // percent of 166 is 132, cut down. Out of range values go to the nearest limit: 0 BPM becomes
    // 1, 5000 becomes 999, rate 13 becomes 12, and gates stay within 0 to 100. At 999 BPM, rate 12
    // gives 2 ms and 502 µs.
    Case const cases[] = {
        { 120, 7, 80, 120, 7, 80, 125, 100, 0 },
        { 90, 7, 80, 90, 7, 80, 166, 132, 666 },
        { 60, 3, 50, 60, 3, 50, 1000, 500, 0 },
        { 90, 11, 80, 90, 11, 80, 41, 32, 666 },
        { 0, 0, 80, 1, 0, 80, 240000, 192000, 0 },
        { 5000, 12, 100, 999, 12, 100, 2, 2, 502 },
        { 120, 13, 150, 120, 12, 100, 20, 20, 833 },
        { 120, -3, -1, 120, 0, 0, 2000, 0, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("bpm " + std::to_string (c.bpm) + " rate " + std::to_string (c.rate) + " gate " + std::to_string (c.gate));
        Rig rig;
        rig.arp.arp_tempo (c.bpm);
        rig.arp.arp_rate (1, c.rate, Apply::now);
        rig.arp.arp_gate (1, c.gate);
        rig.arp.repeat_rate (1, c.rate, Apply::now);
        rig.arp.repeat_gate (1, c.gate);

        // Arpeggiator channel and note repeat are held to the same figures, so a change to the
        // timing of one alone shows up here.
        for (auto const& [period, gate_length, fraction, rate, gate] :
             { std::make_tuple (rig.channel().period, rig.channel().gate_length, rig.channel().fraction_us, rig.channel().rate, rig.channel().gate_percent),
               std::make_tuple (rig.repeat().period, rig.repeat().gate_length, rig.repeat().fraction_us, rig.repeat().rate, rig.repeat().gate_percent) })
        {
            EXPECT_EQ (rig.arp.get_bpm(), c.bpm_kept);
            EXPECT_EQ (rate, c.rate_kept);
            EXPECT_EQ (gate, c.gate_kept);
            EXPECT_EQ (period, c.period);
            EXPECT_EQ (gate_length, c.gate_length);
            EXPECT_EQ (fraction, c.fraction_us);
        }
    }
}

TEST (ArpTiming, DeferredRateWaitsForTheResync)
{
    Rig rig;
    rig.arp.arp_notes (1, { 60 }, {}, 0);
    rig.run (1);
    // The channel is running, so the rate is only noted as pending. The old one still places the
    // step at 126.
    rig.arp.arp_rate (1, 5, Apply::deferred);   // two steps a beat, once resynchronised
    EXPECT_EQ (rig.channel().rate, 7);
    EXPECT_EQ (rig.channel().pending_rate, 5);

    rig.run_to (200);
    // The restart replaces the old step due at 251. From 210 on the steps are 250 ticks apart:
    // 460, then 710.
    rig.arp.arp_resync (1, 10);   // restarts at tick 210 at the new rate
    rig.run_to (800);
    EXPECT_EQ (on_ticks (rig.hub.sent()), (std::vector<int> { 1, 126, 210, 460, 710 }));
    // -1 stands for nothing pending, which is why it can't be a rate itself.
    EXPECT_EQ (rig.channel().pending_rate, -1);
}

//==============================================================================
TEST (ArpCycle, RhythmWithAndWithoutSkippingNotes)
{
    // The sounding ticks are the same in both cases; the flag only decides whether a rest uses up
    // a note.
    struct Case { bool skips; Notes heard; };
    Case const cases[] = {
        { false, { 60, 64, 60, 64 } },   // the rests swallow 62 and 65
        { true, { 60, 62, 64, 65 } },    // the rests hold the walk
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.skips ? "skipping" : "not skipping");
        Rig rig;
        // Every second of the sixteen steps is a rest, so sound falls on each second step, 250
        // ticks apart.
        rig.arp.arp_rhythm (1, { true, false, true, false, true, false, true, false,
                                 true, false, true, false, true, false, true, false });
        rig.arp.arp_rhythm_skips_notes (1, c.skips);
        rig.arp.arp_notes (1, { 60, 62, 64, 65 }, {}, 0);
        rig.run (800);
        EXPECT_EQ (on_notes (rig.hub.sent()), c.heard);
        EXPECT_EQ (on_ticks (rig.hub.sent()), (std::vector<int> { 1, 251, 501, 751 }));
    }
}

TEST (ArpCycle, ShortRhythmPatternLeavesTheRest)
{
    Rig rig;
    rig.arp.arp_rhythm (1, { false, true });
    auto const rhythm = rig.channel().rhythm;
    EXPECT_FALSE (rhythm[0]);
    // The search starts at the second entry, which the pattern set to true; the fourteen after it
    // keep the value they were constructed with.
    EXPECT_TRUE (std::all_of (rhythm.begin() + 1, rhythm.end(), [] (bool on) { return on; }));
}

TEST (ArpCycle, ResetRestartsTheWalk)
{
    Rig rig;
    // The walk goes back to the start after three steps, so the last two of the five notes are not
    // reached.
    rig.arp.arp_reset (1, 3);
    rig.arp.arp_notes (1, range (5), {}, 0);
    // 875 ticks hold seven steps, the last at 751: two rounds of three and the start of a third.
    rig.run (7 * 125);
    EXPECT_EQ (on_notes (rig.hub.sent()), (Notes { 60, 61, 62, 60, 61, 62, 60 }));
}

TEST (ArpCycle, TypeChangeWaitsForTheCycleStart)
{
    Rig rig;
    rig.arp.arp_notes (1, { 60, 64, 67 }, {}, 0);
    // The first step has sounded and the cycle is under way, which is what makes the next change
    // wait.
    rig.run (2);
    rig.arp.arp_type (1, 1);   // Down
    EXPECT_EQ (rig.channel().type, 0);
    EXPECT_EQ (rig.channel().pending_type, 1);

    // Six steps, the last at 626. The three upward notes finish first, and the second cycle starts
    // at 376 with the new type.
    rig.run_to (6 * 125);
    EXPECT_EQ (on_notes (rig.hub.sent()), (Notes { 60, 64, 67, 67, 64, 60 }));
    EXPECT_EQ (rig.channel().type, 1);
    EXPECT_EQ (rig.channel().pending_type, -1);
}

TEST (ArpCycle, TypeChangeOnAStoppedChannelIsImmediate)
{
    Rig rig;
    rig.arp.arp_type (1, 1);
    // No cycle is in progress that a change could cut short, so there is nothing to wait for.
    EXPECT_EQ (rig.channel().type, 1);
    EXPECT_FALSE (rig.arp.is_engine_running()) << "no held notes: nothing starts";
}

TEST (ArpCycle, DeferredStepsWaitForTheCycleStart)
{
    Rig rig;
    rig.arp.arp_notes (1, { 60, 64 }, {}, 0);
    rig.run (2);
    rig.arp.arp_steps (1, 1);
    // The wider sequence is worked out at once but kept aside. The running walk goes on with the
    // old two notes and changes over at 251.
    EXPECT_EQ (rig.channel().pending_notes, (Notes { 60, 64, 72, 76 }));
    EXPECT_EQ (rig.channel().seq_notes, (Notes { 60, 64 }));

    rig.run_to (6 * 125);
    EXPECT_EQ (on_notes (rig.hub.sent()), (Notes { 60, 64, 60, 64, 72, 76 }));
}

//==============================================================================
TEST (ArpShift, ScaleDegreesAndOctaves)
{
    // Offsets from the root, with the octave, 12, as the last entry, which is what lets the 7th
    // degree, 11, move up to the next root: 71 becomes 72.
    Notes const major { 0, 2, 4, 5, 7, 9, 11, 12 };
    Notes const pentatonic { 0, 2, 4, 7, 9, 12 };

    struct Case { char const* what; Notes held; int root, amount; Notes scale; Notes result; bool changes; };
    // With root 2, note 66 lies 4 above the root; the next degree is 5, which gives 67. An amount
    // of 12 or -12 moves by an octave and needs no scale. The shift is all or nothing: one note
    // that leaves 0 to 127 or lies on no degree, such as 61 beside 60, leaves the whole chord
    // where it was.
    Case const cases[] = {
        { "a degree up", { 60, 64, 67 }, 0, 1, major, { 62, 65, 69 }, true },
        { "a degree down", { 60, 64, 67 }, 0, -1, major, { 59, 62, 65 }, true },
        { "two degrees up", { 60, 64, 67 }, 0, 2, major, { 64, 67, 71 }, true },
        { "over the octave", { 71 }, 0, 1, major, { 72 }, true },
        { "from another root", { 62, 66 }, 2, 1, major, { 64, 67 }, true },
        { "wider steps", { 64, 69 }, 0, 1, pentatonic, { 67, 72 }, true },
        { "octave up", { 60, 64, 67 }, 0, 12, major, { 72, 76, 79 }, true },
        { "octave down", { 60, 64, 67 }, 0, -12, {}, { 48, 52, 55 }, true },
        { "above 127", { 60, 120 }, 0, 12, major, { 60, 120 }, false },
        { "below 0", { 0 }, 0, -1, major, { 0 }, false },
        { "on no degree", { 60, 61 }, 0, 1, major, { 60, 61 }, false },
        { "scale of one entry", { 60 }, 0, 1, { 0 }, { 60 }, false },
        { "no scale", { 60 }, 0, 1, {}, { 60 }, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.arp.arp_notes (1, c.held, {}, 0);
        EXPECT_EQ (rig.arp.arp_shift (1, c.root, c.amount, c.scale), c.result);
        // A refused shift leaves nothing pending, although the call still returns the unmoved
        // notes. The return value alone thus does not say whether anything will change.
        EXPECT_EQ (rig.channel().pending_notes, c.changes ? c.result : Notes {});
        // The held notes change only when the cycle starts again, even for a shift that was
        // accepted.
        EXPECT_EQ (rig.channel().held_notes, c.held);
    }
}

TEST (ArpShift, PendingNotesShiftFurtherAndPlayFromTheCycleStart)
{
    Notes const major { 0, 2, 4, 5, 7, 9, 11, 12 };
    Rig rig;
    rig.arp.arp_notes (1, { 60, 64, 67 }, {}, 0);
    rig.run (2);
    EXPECT_EQ (rig.arp.arp_shift (1, 0, 1, major), (Notes { 62, 65, 69 }));
    EXPECT_EQ (rig.arp.arp_shift (1, 0, 1, major), (Notes { 64, 67, 71 })) << "the pending notes move on";

    // The first cycle ends with the step at 251, and the one from 376 plays the notes shifted
    // twice. The chord in between, 62, 65, 69, is not heard.
    rig.run_to (6 * 125);
    EXPECT_EQ (on_notes (rig.hub.sent()), (Notes { 60, 64, 67, 64, 67, 71 }));
    EXPECT_EQ (rig.channel().held_notes, (Notes { 64, 67, 71 }));
}

//==============================================================================
TEST (ArpNotes, ReleasingAllKeysEndsEverySoundingNoteAtOnce)
{
    Rig rig;
    rig.set_slot (0, 5);
    rig.arp.arp_gate (1, 100);   // each note lasts until just after the next step
    rig.arp.arp_notes (1, { 60, 64 }, {}, 0);
    // The run ends on the second step, when the first note still sounds: with a gate of 125 ticks
    // its own note-off would come at 127.
    rig.run (126);
    // An empty note list with an empty velocity list is a release. Both notes end within this
    // call, so their note-offs carry the last tick fired, 126, in the order the notes began.
    rig.arp.arp_notes (1, {}, {}, 0);
    rig.run (300);

    std::vector<Sent> const expected {
        on (1, 0x94, 60), on (126, 0x94, 64), off (126, 0x94, 60), off (126, 0x94, 64),
    };
    EXPECT_EQ (rig.hub.sent(), expected);
    EXPECT_FALSE (rig.channel().running);
    EXPECT_FALSE (rig.arp.is_engine_running());
    EXPECT_EQ (rig.test.ticks->stops, 1);
}

TEST (ArpNotes, ChannelStoppedAtItsCycleStartStopsTheTicksFromInsideATick)
{
    Rig rig;
    // A spread list sets the sequence directly and leaves the held notes empty. Without this the
    // channel could not be running with nothing to rebuild its sequence from.
    rig.arp.set_notes (0, { 60 }, {}, Note_List::spread, 0);   // running without held notes
    rig.arp.arp_type (1, 1);                                    // at the cycle start: the held notes, none
    rig.run (300);

    // A one-note sequence wraps on its very first step. The note starts, the pending type rebuilds
    // the sequence from no held notes, and the channel stops, ending the note in that same tick.
    EXPECT_EQ (rig.hub.sent(), (std::vector<Sent> { on (1, 0x90, 60), off (1, 0x90, 60) }));
    EXPECT_FALSE (rig.arp.is_engine_running());
    EXPECT_EQ (rig.test.ticks->starts, 1);
    EXPECT_EQ (rig.test.ticks->stops, 1);
    // 300 ticks were asked for, but the source was stopped from within the first and fired no
    // more.
    EXPECT_EQ (rig.test.ticks->fired, 1);
}

TEST (ArpNotes, ReleasedChannelIgnoresAPendingResync)
{
    Rig rig;
    rig.arp.arp_notes (1, { 60 }, {}, 0);
    rig.run (1);
    rig.arp.arp_resync (1, 20);
    rig.arp.arp_notes (1, {}, {}, 0);
    // The second channel keeps the ticks coming past the resync due at 20. Without it the engine
    // would stop and the test would prove nothing.
    rig.arp.arp_notes (2, { 62 }, {}, 0);
    rig.run (50);
    EXPECT_FALSE (rig.channel (0).running) << "an empty list never marks a channel running later";

    rig.arp.arp_notes (2, {}, {}, 0);
    EXPECT_FALSE (rig.arp.is_engine_running());
}

TEST (ArpNotes, ADelayedStartOutlivesTheLastRunningChannel)
{
    Rig rig;
    rig.arp.arp_notes (1, { 60 }, {}, 0);
    rig.arp.arp_notes (2, { 72 }, {}, 200);
    rig.run_to (10);
    // A channel waiting for its start is not marked running. The decision to stop the ticks must
    // count it as well, or its delay would never run out.
    rig.arp.arp_notes (1, {}, {}, 0);   // the only running channel stops

    rig.run_to (300);
    EXPECT_TRUE (rig.arp.is_engine_running()) << "channel 2 still waits for its start";
    EXPECT_TRUE (rig.channel (1).running);
    auto const ons = note_ons (rig.hub.sent());
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[1].bytes[1], 72);
    // A delay of 200 sounds on tick 200 itself, not a tick later; with no delay the first note
    // falls on tick 1.
    EXPECT_EQ (ons[1].tick, 200) << "given at tick 0 with a delay of 200";
}

TEST (ArpNotes, DelayedStartAndVelocityUpdates)
{
    Rig rig;
    rig.arp.arp_notes (1, { 60, 64 }, { 90, 70 }, 50);
    EXPECT_TRUE (rig.arp.is_engine_running());
    // The engine ticks while the channel waits, since ticks are what count the delay down.
    EXPECT_FALSE (rig.channel().running);

    rig.run (50);
    // No notes but some velocities is an update, unlike the release, where both lists are empty.
    // The next step, at 50 + 125 = 175, plays 64 with the new 20.
    rig.arp.arp_notes (1, {}, { 30, 20 }, 0);   // the same notes, new velocities
    rig.run_to (175);

    EXPECT_EQ (note_ons (rig.hub.sent()), (std::vector<Sent> { on (50, 0x90, 60, 90), on (175, 0x90, 64, 20) }));
    EXPECT_EQ (rig.channel().held_notes, (Notes { 60, 64 }));
}

//==============================================================================
TEST (ArpNoteRepeat, RepeatsOnChannelTenWithItsGate)
{
    // Here the note-off comes exactly a gate length after the start, 1 + 400 = 401, where the
    // arpeggiator's comes a tick later. With gate 0 the note still sounds, and it ends within its
    // own tick.
    struct Case { char const* what; int gate; int velocity; std::vector<Sent> expected; };
    Case const cases[] = {
        { "gate 80", 80, 110, { on (1, 0x99, 38, 110), off (401, 0x99, 38), on (501, 0x99, 38, 110), off (901, 0x99, 38) } },
        { "gate 0: off in the same tick", 0, 110, { on (1, 0x99, 38, 110), off (1, 0x99, 38), on (501, 0x99, 38, 110), off (501, 0x99, 38) } },
        { "velocity limited", 80, 300, { on (1, 0x99, 38, 127), off (401, 0x99, 38), on (501, 0x99, 38, 127), off (901, 0x99, 38) } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.set_slot (0, 4);   // the arpeggiator's channel does not move the repeats off 10
        rig.arp.repeat_gate (1, c.gate);
        rig.arp.repeat_note (1, 38, c.velocity, 0);
        // Slot 0 is set to MIDI channel 4, so keyboard channel 1 drives record 4; the notes still
        // go out with status 0x99.
        ASSERT_TRUE (rig.repeat (4).active);
        rig.run (1000);
        EXPECT_EQ (rig.hub.sent(), c.expected);
    }
}

TEST (ArpNoteRepeat, StoppingOrRenotingEndsTheSoundingNoteFirst)
{
    Rig rig;
    rig.arp.set_repeat (0, 38, 100, 0);
    rig.run (10);
    // A velocity of -1 keeps the 100 given earlier. The sounding 38 is ended at once, while the
    // new note waits for the next beat of the running repeat, at 501.
    rig.arp.set_repeat (0, 40, -1, 0);   // 38 still sounds
    rig.run_to (510);
    // Note -1 stops the record, and the stop sends the note-off for the note still sounding.
    rig.arp.set_repeat (0, -1, -1, 0);   // 40 sounds since 501

    std::vector<Sent> const expected {
        on (1, 0x99, 38), off (10, 0x99, 38), on (501, 0x99, 40), off (510, 0x99, 40),
    };
    EXPECT_EQ (rig.hub.sent(), expected);
    EXPECT_FALSE (rig.arp.is_engine_running());

    Rig quiet;
    quiet.arp.set_repeat (0, 38, 100, 0);
    quiet.run (450);                        // its note ended at 401
    quiet.arp.set_repeat (0, -1, -1, 0);
    EXPECT_EQ (quiet.hub.sent().size(), 2u) << "no second note-off";
}

TEST (ArpNoteRepeat, StoppedRecordsStaySilent)
{
    Rig rig;
    rig.arp.set_repeat (3, -1, 100, 0);
    EXPECT_FALSE (rig.repeat (3).active);
    EXPECT_FALSE (rig.arp.is_engine_running());

    // The arpeggiator keeps the ticks running, so a repeat that wrongly outlived its cancelling
    // would be heard.
    rig.arp.arp_notes (1, { 60 }, {}, 0);
    rig.arp.set_repeat (5, 38, 100, 100);   // a delayed start, cancelled before it comes
    // Half of the delay of 100 has passed when the start is cancelled; the 600 ticks after that go
    // well beyond the time it was due.
    rig.run (50);
    rig.arp.set_repeat (5, -1, -1, 0);
    rig.run (600);

    auto const sent = rig.hub.sent();
    EXPECT_TRUE (std::none_of (sent.begin(), sent.end(), [] (Sent const& s) { return s.bytes[0] == 0x99; }));
    EXPECT_FALSE (rig.repeat (3).active);
    EXPECT_FALSE (rig.repeat (5).active);
}

TEST (ArpNoteRepeat, KeyboardChannelPicksTheRecordFromItsMidiChannel)
{
    Rig rig;
    rig.set_slot (0, 10);   // record 10
    rig.set_slot (1, 16);   // record 16: none
    rig.set_slot (2, -1);   // no channel: none
    // slot 3 unset: record 0

    struct Case { int k; int record; };
    // Keyboard channel k looks at slot k - 1 and takes the MIDI channel set there as the record's
    // index. Records end at 15, so channel 16 has none. 0 and 17 are outside the sixteen keyboard
    // channels.
    Case const cases[] = { { 1, 10 }, { 2, -1 }, { 3, -1 }, { 4, 0 }, { 0, -1 }, { 17, -1 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ("keyboard channel " + std::to_string (c.k));
        EXPECT_EQ (rig.arp.repeat_record_for (c.k), c.record);
    }

    // Neither of these two has a record, so the calls must be dropped and not fall back to record
    // 0.
    rig.arp.repeat_note (2, 38, 100, 0);
    rig.arp.repeat_note (3, 38, 100, 0);
    EXPECT_FALSE (rig.arp.is_engine_running());

    rig.arp.repeat_note (1, 42, 100, 0);
    EXPECT_TRUE (rig.repeat (10).active);
    EXPECT_EQ (rig.repeat (10).note, 42);
}

//==============================================================================
TEST (ArpEngine, TicksRunFromTheFirstUserToTheLast)
{
    Rig rig;
    auto& ticks = *rig.test.ticks;

    // The counts are running totals over the whole table, so the order of the rows matters: each
    // row starts from the state the one before it left.
    struct Step { char const* what; std::function<void()> action; int starts, stops; bool running; };
    Step const steps[] = {
        { "channel 1 starts", [&] { rig.arp.arp_notes (1, { 60 }, {}, 0); }, 1, 0, true },
        { "channel 2 starts", [&] { rig.arp.arp_notes (2, { 62 }, {}, 0); }, 1, 0, true },
        { "a repeat starts", [&] { rig.arp.set_repeat (0, 38, 100, 0); }, 1, 0, true },
        { "channel 1 stops", [&] { rig.arp.arp_notes (1, {}, {}, 0); }, 1, 0, true },
        { "channel 2 stops", [&] { rig.arp.arp_notes (2, {}, {}, 0); }, 1, 0, true },
        { "the repeat stops", [&] { rig.arp.set_repeat (0, -1, -1, 0); }, 1, 1, false },
        { "an empty list starts nothing", [&] { rig.arp.arp_notes (3, {}, {}, 0); }, 1, 1, false },
        { "channel 3 starts", [&] { rig.arp.arp_notes (3, { 64 }, {}, 0); }, 2, 1, true },
    };

    for (auto const& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.action();
        // A few ticks after each action bring to light a start or stop that would only come from
        // inside a tick.
        rig.run (3);
        EXPECT_EQ (ticks.starts, s.starts);
        EXPECT_EQ (ticks.stops, s.stops);
        EXPECT_EQ (ticks.any_running(), s.running);
        EXPECT_EQ (rig.arp.is_engine_running(), s.running);
    }

    EXPECT_EQ (ticks.period_ms, 1);
}

TEST (ArpEngine, ShutDownStopsTheTicksForGood)
{
    Rig rig;
    rig.arp.arp_notes (1, { 60 }, {}, 0);
    rig.arp.shut_down();
    EXPECT_FALSE (rig.test.ticks->any_running());

    // Calls after the shutdown are accepted without effect: the ticks are not started a second
    // time, so nothing can sound.
    rig.arp.arp_notes (2, { 62 }, {}, 0);
    rig.arp.set_repeat (0, 38, 100, 0);
    rig.run (10);
    EXPECT_FALSE (rig.test.ticks->any_running());
    EXPECT_EQ (rig.test.ticks->starts, 1);
    // The note given before the shutdown is silent as well, since no tick had come to play it.
    EXPECT_TRUE (rig.hub.sent().empty());
}

//==============================================================================
TEST (ArpInputs, BadChannelsAndRecordsAreRefused)
{
    Rig rig;
    Notes const major { 0, 2, 4, 5, 7, 9, 11, 12 };

    // One below, one above and one far beyond the valid 0 to 15. An index let through would touch
    // memory outside the records.
    for (auto const ch : { -1, 16, 1000 })
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        rig.arp.set_notes (ch, { 60 }, {}, Note_List::held, 0);
        rig.arp.set_steps (ch, 1, Apply::now, 0);
        rig.arp.set_note_seq (ch);
        EXPECT_TRUE (rig.arp.shift (ch, 0, 1, major).empty());
        EXPECT_FALSE (rig.arp.channel_record (ch).has_value());
        rig.arp.set_repeat (ch, 38, 100, 0);
        EXPECT_FALSE (rig.arp.repeat_record (ch).has_value());
    }

    // Counted from 1 here, so 0 is already wrong and 17 is the first one past the end.
    for (auto const k : { 0, 17, -1 })
    {
        SCOPED_TRACE ("keyboard channel " + std::to_string (k));
        rig.arp.arp_notes (k, { 60 }, {}, 0);
        rig.arp.arp_type (k, 3);
        rig.arp.arp_rate (k, 1, Apply::now);
        rig.arp.arp_gate (k, 10);
        rig.arp.arp_steps (k, 1);
        rig.arp.arp_reset (k, 2);
        EXPECT_TRUE (rig.arp.arp_shift (k, 0, 1, major).empty());
        rig.arp.repeat_note (k, 38, 100, 0);
        rig.arp.repeat_rate (k, 1, Apply::now);
    }

    // 128 is above the MIDI range. -2 must be refused as well: only -1 has a meaning of its own,
    // to stop.
    rig.arp.set_repeat (0, 128, 100, 0);
    rig.arp.set_repeat (0, -2, 100, 0);

    rig.run (10);
    EXPECT_TRUE (rig.hub.sent().empty());
    EXPECT_FALSE (rig.arp.is_engine_running());
    EXPECT_EQ (rig.test.ticks->starts, 0);

    // Goes through all the records, so a refused call that was instead applied to some other
    // channel is found too.
    for (int ch = 0; ch < ArpRepeat::num_channels; ++ch)
    {
        auto const c = rig.channel (ch);
        EXPECT_EQ (c.type, 0);
        EXPECT_EQ (c.rate, 7);
        EXPECT_EQ (c.gate_percent, 80);
        EXPECT_EQ (c.reset_steps, 0);
        EXPECT_EQ (c.steps, 0);
        EXPECT_TRUE (c.held_notes.empty());
        EXPECT_EQ (rig.repeat (ch).rate, 3);
        EXPECT_EQ (rig.repeat (ch).note, -1);
    }
}

TEST (ArpInputs, NotesOutsideTheMidiRangeAreDroppedWithTheirVelocities)
{
    for (auto const type : { 0, ArpRepeat::order_played })
    {
        SCOPED_TRACE (ArpRepeat::order_name (type));
        Rig rig;
        rig.arp.arp_type (1, type);
        // Pairs are dropped as pairs: 200 goes with 1 and -5 with 3, which leaves 64 with 90 and
        // 60 with 80. Removing the notes alone would give 64 the velocity 1.
        rig.arp.arp_notes (1, { 200, 64, -5, 60, 128 }, { 1, 90, 3, 80 }, 0);
        EXPECT_EQ (rig.channel().held_notes, (Notes { 64, 60 }));
        EXPECT_EQ (rig.channel().held_vels, (Notes { 90, 80 }));
        rig.run (126);
        auto const expected = type == 0 ? std::vector<Sent> { on (1, 0x90, 60, 80), on (126, 0x90, 64, 90) }
                                        : std::vector<Sent> { on (1, 0x90, 64, 90), on (126, 0x90, 60, 80) };
        EXPECT_EQ (note_ons (rig.hub.sent()), expected);
    }

    Rig high;
    high.arp.arp_vel (1, 300);
    high.arp.arp_notes (1, { 60 }, {}, 0);
    high.run (1);
    EXPECT_EQ (high.hub.sent(), (std::vector<Sent> { on (1, 0x90, 60, 127) })) << "velocity limited on the way out";
}

TEST (ArpInputs, StepPastTheSequenceIsARest)
{
    Rig rig;
    // As in the test of a channel stopped at its cycle start, a spread list makes the channel run
    // without held notes.
    rig.arp.set_notes (0, { 60 }, {}, Note_List::spread, 0);   // no held notes
    rig.run (1);
    // The update rebuilds the sequence from the held notes, of which there are none, yet the
    // channel stays running. That makes a step with no note to read.
    rig.arp.arp_notes (1, {}, { 90 }, 0);                       // new velocities for no held notes: an empty sequence
    ASSERT_TRUE (rig.channel().running);
    ASSERT_TRUE (rig.channel().seq_notes.empty());

    rig.run (400);
    // The note already sounding still gets its note-off at 102, and the empty steps from 126 on
    // send nothing.
    EXPECT_EQ (rig.hub.sent(), (std::vector<Sent> { on (1, 0x90, 60), off (102, 0x90, 60) })) << "no note 0";
    // -1 marks an entry with no note-off due; a rest must not start a countdown.
    EXPECT_EQ (rig.channel().note_off_countdown[0], -1);
}

//==============================================================================
// Real ticks counted, so a test can wait for the next one instead of sleeping.
class Counted_Ticks : public kel_platform::Tick_Factory
{
public:
    // Wraps a real source in a counting one. The source keeps a reference to this factory, so the
    // factory has to outlive the engine that uses it.
    std::unique_ptr<kel_platform::Tick_Source> make() override { return std::make_unique<Source> (*this); }

    // True once a tick came after the count seen; false after a generous limit.
    bool wait_past (long seen)
    {
        // The count is raised under this same lock, so a tick can't slip in unseen between the
        // check and the wait.
        std::unique_lock<std::mutex> lock (m_lock);
        return m_ticked.wait_for (lock, std::chrono::seconds (5), [&] { return count > seen; });
    }

    // Atomic as well as guarded, because the test reads it without the lock when it takes the
    // count to wait past.
    std::atomic<long> count { 0 };
    // The source made most recently, not owned; read it only while the engine it was made for is
    // alive.
    std::atomic<kel_platform::Tick_Source*> last { nullptr };

private:
    class Source : public kel_platform::Tick_Source
    {
    public:
        explicit Source (Counted_Ticks& owner) : m_inner (kel_platform::Thread_Tick_Factory().make())
        {
            owner.last = this;
            // The engine sets its callback on this outer source, and the real one calls it from
            // here. Counting comes after the engine's work, so a count that has gone up means that
            // a whole tick is done.
            m_inner->on_tick = [this, &owner]
            {
                on_tick();
                std::lock_guard<std::mutex> const lock (owner.m_lock);
                ++owner.count;
                owner.m_ticked.notify_all();
            };
        }

        void start (int period) override { m_inner->start (period); }
        void stop() override { m_inner->stop(); }
        bool is_running() const override { return m_inner->is_running(); }

    private:
        std::unique_ptr<kel_platform::Tick_Source> m_inner;
    };

    std::mutex m_lock;
    std::condition_variable m_ticked;   // waited on under m_lock
};

TEST (ArpThreads, MessageThreadChangesWhileTheRealTicksRun)
{
    Counted_Ticks ticks;
    kf_test::TestPlatform test = kf_test::make_test_platform();
    // Declared outside the block, as are the tick factory and the platform, so that all three
    // outlive the engine.
    Note_Hub hub { nullptr, test.platform.get() };

    {
        ArpRepeat arp (hub, &ticks, std::make_unique<kel_platform::Seeded_Random> (7));
        arp.arp_tempo (999);
        arp.arp_rate (1, 12, Apply::now);   // a step every 2 or 3 ms
        arp.arp_rate (2, 11, Apply::now);
        arp.repeat_rate (1, 12, Apply::now);

        // Each call changes state that the tick thread uses at the same time. The different
        // periods in i keep the combinations shifting: channel 2 is released every 50th round and
        // the repeat is stopped every 25th.
        for (int i = 0; i < 300; ++i)
        {
            arp.arp_notes (1, { 60 + i % 5, 64, 67 - i % 3 }, { 100, 90 }, 0);
            arp.arp_notes (2, i % 50 == 49 ? Notes {} : Notes { 48, 55 }, {}, 0);
            arp.arp_type (1, i % ArpRepeat::num_orders);
            arp.arp_tempo (900 + i % 99);
            arp.arp_rhythm (1, { i % 2 == 0, true, i % 3 == 0 });
            arp.arp_steps (2, i % 3);
            arp.repeat_note (1, i % 25 == 24 ? -1 : 36 + i % 4, 100, 0);

            if (arp.is_engine_running())
            {
                // At least one tick passes between rounds, so the changes land among real ticks
                // and don't all rush by before the first.
                ASSERT_TRUE (ticks.wait_past (ticks.count)) << "the ticks stopped coming";
            }
        }

        arp.arp_notes (1, {}, {}, 0);
        arp.arp_notes (2, {}, {}, 0);
        arp.repeat_note (1, -1, -1, 0);

        EXPECT_FALSE (arp.is_engine_running());
        EXPECT_FALSE (ticks.last.load()->is_running());
        // Each round that found the engine running waited for a tick, so 100 out of 300 rounds is
        // a loose bound.
        EXPECT_GT (ticks.count, 100);
    }

    // The last message of every note that sounded is its note-off.
    std::map<std::pair<int, int>, int> last_velocity;
    // Guards the check at the end, which would pass with nothing proved if no note had sounded.
    int ons = 0;

    for (auto const& s : hub.sent())
    {
        // Later messages overwrite earlier ones for the same status and note, so what stays is the
        // last word on each: 0 if the note was ended.
        last_velocity[{ s.bytes[0], s.bytes[1] }] = s.bytes[2];
        ons += s.bytes[2] > 0 ? 1 : 0;
    }

    EXPECT_GT (ons, 50);

    for (auto const& [key, velocity] : last_velocity)
        EXPECT_EQ (velocity, 0) << "status " << key.first << " note " << key.second;
}

//==============================================================================
// The real tick source.
struct Tick_Probe
{
    Tick_Probe()
    {
        source->on_tick = [this]
        {
            // Raised for the length of the callback, so that a test can tell whether a stop from
            // outside returned in the middle of a tick.
            in_tick = true;
            auto const n = ++count;

            // Stops the source from its own callback, where waiting for the running tick to end
            // would mean waiting for itself.
            if (n == stop_at)
                source->stop();

            // The count went up outside the lock. Taking the lock before notifying still keeps a
            // waiter from missing it, since a waiter holds the lock from its check until it
            // sleeps.
            std::lock_guard<std::mutex> const lock (m_lock);
            in_tick = false;
            m_ticked.notify_all();
        };
    }

    // The lock and the condition variable are declared after the source and so are destroyed
    // before it. Without this stop a late tick could use them when they are gone.
    ~Tick_Probe() { source->stop(); }

    // False after five seconds, so a source that has gone quiet fails the test instead of hanging
    // it.
    bool wait_for (int n)
    {
        std::unique_lock<std::mutex> lock (m_lock);
        return m_ticked.wait_for (lock, std::chrono::seconds (5), [&] { return count >= n; });
    }

    std::unique_ptr<kel_platform::Tick_Source> source = kel_platform::make_tick_source (nullptr);
    std::atomic<int> count { 0 };
    // The count is 1 at the first tick, so the initial 0 means no stop from inside.
    std::atomic<int> stop_at { 0 };
    std::atomic<bool> in_tick { false };

private:
    std::mutex m_lock;
    std::condition_variable m_ticked;   // waited on under m_lock
};

TEST (ArpTicks, StopFromInsideATickThenStartAgain)
{
    Tick_Probe probe;
    probe.stop_at = 5;
    probe.source->start (1);
    ASSERT_TRUE (probe.wait_for (5));
    EXPECT_FALSE (probe.source->is_running());

    // The count carries on from 5, so this allows five more ticks. It is set before the start, so
    // the new run can't get past it unseen.
    probe.stop_at = 10;
    probe.source->start (1);   // the thread may still be on its way out
    EXPECT_TRUE (probe.source->is_running());
    ASSERT_TRUE (probe.wait_for (10));
    EXPECT_FALSE (probe.source->is_running());

    // The count is already past the last stop_at, so this run goes on until it is stopped from
    // outside.
    probe.source->start (2);
    ASSERT_TRUE (probe.wait_for (12));
    probe.source->stop();
    EXPECT_FALSE (probe.source->is_running());
    EXPECT_FALSE (probe.in_tick) << "an outside stop returns once no tick runs";
}

} // namespace
