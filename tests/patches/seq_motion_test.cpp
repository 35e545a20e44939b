// Sequence and motion data: their "Seq" and "Motion" elements byte for byte, the merge rules
// of their readers, the patch that owns them only when the options ask for them, and their
// single-element files and the sequencer file through the dialogs.

#include "kel_app/Sequencer_Interface.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/MotionData.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/SynthSeqData.h"
#include "kel_midi/Presets.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"

namespace
{

using kel_midi::FileIO;
using kel_midi::MotionData;
using kel_midi::SynthSeqData;

// The header and line breaks are left out so that an element can be compared with a literal
// expected string, attribute order included.
juce::String one_line (juce::XmlElement const& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// The result is null when the text is not well-formed. The tests that write parse(...) with a
// leading star therefore need well-formed text, and the pointer lives until the end of that full
// expression, long enough for a restore call.
std::unique_ptr<juce::XmlElement> parse (juce::String const& text)
{
    return juce::parseXML (text);
}

// What a stored object holds, as its element text.
template <typename Data>
juce::String stored (Data& data)
{
    // store() appends its own element to the one it is given, so a throwaway parent is needed and
    // its first child is the text wanted. Data that appended nothing would make the dereference
    // below invalid.
    juce::XmlElement parent ("Patch");
    data.store (parent);
    return one_line (*parent.getFirstChildElement());
}

//==============================================================================
TEST (SynthSeqDataTest, StoredElementsByteForByte)
{
    // Each row builds a sequence of the given size, edits it and names the exact text expected.
    // The rows together show what is left out: a track with default content gets no Track element,
    // and a row of default values gets no attribute.
    struct Case
    {
        // Goes into SCOPED_TRACE, so a failure inside the loop names the row it came from.
        char const* what;
        int tracks, steps;
        std::function<void (SynthSeqData&)> edit;
        char const* expected;
    };

    // The on and active strings have one character per step, which is why they are 16 long for 16
    // steps and 4 long for 4. The number rows end each value with a colon, the last one too, while
    // trigs is a plain string of 0 and 1.
    Case const cases[] = {
        { "fresh 4 x 16", 4, 16, [] (SynthSeqData&) {},
          "<Seq on=\"1111111111111111\" active=\"1111111111111111\" len=\"16\" gate=\"0\" bpm=\"20.0\" swing=\"0\" res=\"0\"/>" },
        { "one note at step 0", 1, 4, [] (SynthSeqData& s) { s.tracks[0].steps[0] = { 60, 100, 0, true, false }; },
          "<Seq on=\"1111\" active=\"1111\" len=\"4\" gate=\"0\" bpm=\"20.0\" swing=\"0\" res=\"0\">"
          "<Track index=\"0\" notes=\"60:0:0:0:\" vels=\"100:0:0:0:\" trigs=\"1000\"/></Seq>" },
        { "only a trigger at step 3 of track 2", 4, 16, [] (SynthSeqData& s) { s.tracks[2].steps[3].trigger = true; },
          "<Seq on=\"1111111111111111\" active=\"1111111111111111\" len=\"16\" gate=\"0\" bpm=\"20.0\" swing=\"0\" res=\"0\">"
          "<Track index=\"2\" trigs=\"0001000000000000\"/></Seq>" },
        { "negative note, gates, flags and sequence values", 2, 3, [] (SynthSeqData& s)
          {
              // Only the note and gate rows of track 1 differ from the default, so the expected
              // element has notes "0:-12:0:" and gates "0:0:7:" but neither vels nor trigs. Track
              // 0 is untouched and does not appear.
              s.tracks[1].steps[1].note = -12;
              s.tracks[1].steps[2].gate = 7;
              s.tracks[1].steps[0].flag = true;     // not stored
              // Clearing step 1 of three gives on="101"; clearing step 2 in the next line gives
              // active="110". Different steps are used so that swapped attributes would show.
              s.step_on[1] = false;
              s.step_active[2] = false;
              s.gate = 3;
              s.tempo = 121.5f;
              s.swing = 60;
              s.resolution = 2;
          },
          "<Seq on=\"101\" active=\"110\" len=\"3\" gate=\"3\" bpm=\"121.5\" swing=\"60\" res=\"2\">"
          "<Track index=\"1\" notes=\"0:-12:0:\" gates=\"0:0:7:\"/></Seq>" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new object per row keeps one row's edit from leaking into the next.
        SynthSeqData data (c.tracks, c.steps);
        c.edit (data);
        EXPECT_EQ (stored (data), c.expected);
    }
}

TEST (SynthSeqDataTest, RestoreMergesAsDocumented)
{
    // A sequence whose every track has content, to see what a restore leaves alone.
    auto filled = []
    {
        // Every step becomes note 50, velocity 90, gate 5, with trigger and flag set. These differ
        // from the 0 a missing value is read as, so a check can tell a cleared step from one that
        // was left alone.
        SynthSeqData data (4, 16);

        for (auto& track : data.tracks)
            for (auto& step : track.steps)
                step = { 50, 90, 5, true, true };

        return data;
    };

    struct Case
    {
        char const* what;
        char const* xml;
        // Runs after the row's XML has been restored into a filled sequence, so it can check both
        // what changed and what survived.
        std::function<void (SynthSeqData const&)> check;
    };

    Case const cases[] = {
        { "no attributes: numbers 0, flags cleared, tracks kept", "<Seq/>", [] (SynthSeqData const& s)
          {
              // A new sequence has tempo 20, so 0 here shows that a missing bpm attribute is read
              // as 0 and does not fall back to that starting value.
              EXPECT_EQ (s.tempo, 0.0f);
              EXPECT_EQ (s.gate + s.swing + s.resolution, 0);
              // A missing on or active string counts as no characters, and steps without a
              // character are cleared.
              EXPECT_EQ (std::count (s.step_on.begin(), s.step_on.end(), true), 0);
              EXPECT_EQ (std::count (s.step_active.begin(), s.step_active.end(), true), 0);
              EXPECT_EQ (s.tracks[0].steps[0].note, 50);
          } },
        { "len is not read", "<Seq len=\"4\"><Track index=\"0\" notes=\"1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:\"/></Seq>",
          [] (SynthSeqData const& s)
          {
              // The file says 4 steps and the row has 17 numbers, yet the size stays as
              // constructed. Number 16 lands in step 15 and number 17 has no step to go to, so it
              // is dropped.
              EXPECT_EQ (s.length, 16);
              EXPECT_EQ (s.tracks[0].steps.size(), 16u);
              EXPECT_EQ (s.tracks[0].steps[15].note, 16);
          } },
        { "short notes row fills with 0", "<Seq><Track index=\"1\" notes=\"60:62\"/></Seq>", [] (SynthSeqData const& s)
          {
              // Two numbers are read although the last has no closing colon. Steps 2 to 15 become
              // 0 instead of keeping their 50, because a row that is shorter than the track still
              // covers the whole track.
              EXPECT_EQ (s.tracks[1].steps[0].note, 60);
              EXPECT_EQ (s.tracks[1].steps[1].note, 62);
              EXPECT_EQ (s.tracks[1].steps[2].note, 0);
              EXPECT_EQ (s.tracks[1].steps[15].note, 0);
          } },
        { "bare track clears that track only, keeps its flags", "<Seq><Track index=\"2\"/></Seq>", [] (SynthSeqData const& s)
          {
              // Missing notes, vels, gates and trigs each clear their values. The flag is not part
              // of the stored form, so a restore has nothing to read for it and it stays true.
              for (auto const& step : s.tracks[2].steps)
                  EXPECT_TRUE (step == (SynthSeqData::Step { 0, 0, 0, false, true }));

              // Track 3 is not named in the XML and keeps its content.
              EXPECT_EQ (s.tracks[3].steps[0].note, 50);
          } },
        { "numbers read as their leading integer", "<Seq bpm=\"133.25\" gate=\"12abc\" swing=\"x\"><Track index=\"0\" vels=\"7z:-3:\"/></Seq>",
          [] (SynthSeqData const& s)
          {
              // The tempo keeps its fraction. For the integers, reading stops at the first
              // character that is not part of the number: "12abc" gives 12, "x" gives 0, and in
              // the vels row "7z" gives 7 while the -3 after it still lands in step 1.
              EXPECT_EQ (s.tempo, 133.25f);
              EXPECT_EQ (s.gate, 12);
              EXPECT_EQ (s.swing, 0);
              EXPECT_EQ (s.tracks[0].steps[0].velocity, 7);
              EXPECT_EQ (s.tracks[0].steps[1].velocity, -3);
          } },
        { "tracks whose index names no track are skipped",
          "<Seq><Track index=\"4\"/><Track index=\"-1\"/><Track index=\"99999999999\"/></Seq>", [] (SynthSeqData const& s)
          {
              // Index 4 is the first one past the four tracks, and 99999999999 does not fit a
              // 32-bit int. A bare Track clears the track it names, so a note still at 50 in every
              // track shows that none of the three was matched.
              for (auto const& track : s.tracks)
                  EXPECT_EQ (track.steps[0].note, 50);
          } },
        { "child SEQ found, child track ignored", "<Patch><SEQ on=\"01\"><track index=\"0\"/></SEQ></Patch>", [] (SynthSeqData const& s)
          {
              // The outer element is found below Patch whatever its letter case. Its on string has
              // two characters, so step 0 is off, step 1 is on and step 2 onwards is cleared.
              EXPECT_FALSE (s.step_on[0]);
              EXPECT_TRUE (s.step_on[1]);
              EXPECT_FALSE (s.step_on[2]);
              // Inside the element the tag name must match exactly. Had the lower-case track been
              // accepted, its missing notes would have set this to 0.
              EXPECT_EQ (s.tracks[0].steps[0].note, 50);
          } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every row starts from the filled state, since the checks compare with its 50s.
        auto data = filled();
        data.restore (*parse (c.xml));
        c.check (data);
    }
}

TEST (SynthSeqDataTest, RoundTripAndCopy)
{
    SynthSeqData data (4, 16);
    // The last step of the last track, with a negative note, covers the far corner of the storage.
    // Its flag stays false because a flag does not survive storing, and the step is compared whole
    // further down.
    data.tracks[3].steps[15] = { -7, 127, 99, true, false };
    data.tracks[0].steps[1] = { 61, 0, 0, false, false };
    data.step_on[4] = false;
    data.tempo = 98.5f;
    data.swing = 55;

    juce::XmlElement patch ("Patch");
    data.store (patch);

    SynthSeqData back (4, 16);
    // The parent is passed here, not the Seq element itself; restore() accepts both, as the rows
    // of the merge test show.
    back.restore (patch);
    // Comparing the stored text covers all stored values at once, including the sequence-wide
    // ones.
    EXPECT_EQ (stored (back), stored (data));
    EXPECT_TRUE (back.tracks[3].steps[15] == data.tracks[3].steps[15]);

    // Starts with another size on purpose: assignment has to bring over the track count and the
    // length as well as the contents.
    SynthSeqData copy (1, 2);
    copy = data;
    EXPECT_EQ (copy.length, 16);
    EXPECT_EQ (copy.tracks.size(), 4u);
    EXPECT_EQ (stored (copy), stored (data));
}

//==============================================================================
MotionData make_motion (int steps, int slots, int values)
{
    // The arguments are the step count, the slot count and the number of value columns per step.
    // Each slot then holds steps times values entries.
    MotionData::Description d;
    d.lanes = 1;
    d.steps = steps;
    d.slots = slots;
    d.values_per_step = values;
    return MotionData (d, {});
}

TEST (MotionDataTest, StoredElementsByteForByte)
{
    // Each row gives the sizes, an edit and the exact text. A slot is written only when it has a
    // parameter, so a row has to set param for any other edit of that slot to show.
    struct Case
    {
        char const* what;
        int steps, slots, values;
        std::function<void (MotionData&)> edit;
        char const* expected;
    };

    Case const cases[] = {
        { "fresh 16 steps: no slot has a parameter", 16, 4, 4, [] (MotionData&) {}, "<Motion on=\"0000000000000000\"/>" },
        { "non-smooth slot 1 on parameter 12", 4, 4, 2, [] (MotionData& m)
          {
              auto& slot = m.slots[1];
              // A parameter other than 0 is what makes slot 1 appear in the output. The other
              // three slots keep 0 and are left out.
              slot.param = 12;
              slot.smooth = false;
              slot.steps_on = { true, false, true, false };

              // set_value takes the step, the column and the value. Only column 0 is filled, yet
              // with two columns per step and smooth off, column 1 is written too, as "0:0:0:0:".
              for (int j = 0; j < 4; ++j)
                  slot.set_value (j, 0, std::array<int, 4> { 0, 64, 127, 64 }[(size_t) j]);
          },
          "<Motion on=\"0000\"><Slot index=\"1\" on=\"1\" smooth=\"0\" param=\"12\" steps_on=\"1010\">"
          "<Data index=\"0\" data=\"0:64:127:64:\"/><Data index=\"1\" data=\"0:0:0:0:\"/></Slot></Motion>" },
        { "smooth slot stores column 0 only", 3, 2, 4, [] (MotionData& m)
          {
              m.step_flags[2] = true;
              m.slots[0].param = 5;
              // Step 1 of column 0 gives the row "0:-9:0:". The 33 in column 1 is held in memory
              // but must not be written, because this slot is still smooth.
              m.slots[0].set_value (1, 0, -9);
              m.slots[0].set_value (1, 1, 33);
          },
          "<Motion on=\"001\"><Slot index=\"0\" on=\"1\" smooth=\"1\" param=\"5\" steps_on=\"000\">"
          "<Data index=\"0\" data=\"0:-9:0:\"/></Slot></Motion>" },
        { "no steps: empty rows, no Data", 0, 2, 4, [] (MotionData& m) { m.slots[1].param = 3; },
          "<Motion on=\"\"><Slot index=\"1\" on=\"1\" smooth=\"1\" param=\"3\" steps_on=\"\"/></Motion>" },
        { "six columns are all stored", 1, 1, 6, [] (MotionData& m)
          {
              m.slots[0].param = 1;
              m.slots[0].smooth = false;
              // Being switched off does not keep a slot out of the file; with its parameter set it
              // is stored with on="0".
              m.slots[0].on = false;

              // Column k holds k + 10 for the single step, so the six Data rows read "10:" to
              // "15:" and a missing or swapped column is visible.
              for (int k = 0; k < 6; ++k)
                  m.slots[0].set_value (0, k, k + 10);
          },
          "<Motion on=\"0\"><Slot index=\"0\" on=\"0\" smooth=\"0\" param=\"1\" steps_on=\"0\"><Data index=\"0\" data=\"10:\"/>"
          "<Data index=\"1\" data=\"11:\"/><Data index=\"2\" data=\"12:\"/><Data index=\"3\" data=\"13:\"/>"
          "<Data index=\"4\" data=\"14:\"/><Data index=\"5\" data=\"15:\"/></Slot></Motion>" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto data = make_motion (c.steps, c.slots, c.values);
        c.edit (data);
        EXPECT_EQ (stored (data), c.expected);
    }
}

TEST (MotionDataTest, RestoreMergesAsDocumented)
{
    // S = 4, N = 4, V = 4; slot 2 non-smooth with values 100 + entry and all steps on.
    auto filled = []
    {
        // Values are laid out step by step: entry = step * 4 + column. With 100 + entry stored,
        // entry 5 (step 1, column 1) holds 105, so the checks can tell which cell they are looking
        // at.
        auto data = make_motion (4, 4, 4);
        data.step_flags = { true, true, true, true };

        for (auto& slot : data.slots)
        {
            // Param 7 and smooth off differ from what a bare Slot element leaves behind, which is
            // param 0 and smooth off with its steps cleared. Seeing 7 later therefore means the
            // slot was not touched.
            slot.param = 7;
            slot.smooth = false;
            slot.steps_on = { true, true, true, true };

            for (size_t i = 0; i < slot.values.size(); ++i)
                slot.values[i] = 100 + (int) i;
        }

        return data;
    };

    struct Case
    {
        char const* what;
        char const* xml;
        std::function<void (MotionData const&)> check;
    };

    Case const cases[] = {
        { "without on the global flags stay", "<Motion/>", [] (MotionData const& m)
          { EXPECT_EQ (m.step_flags, (std::vector<bool> { true, true, true, true })); } },
        { "on=1 sets flag 0 and clears the rest", "<Motion on=\"1\"/>", [] (MotionData const& m)
          { EXPECT_EQ (m.step_flags, (std::vector<bool> { true, false, false, false })); } },
        { "a bare slot is off, not smooth, without parameter, values kept", "<Motion><Slot index=\"2\"/></Motion>",
          [] (MotionData const& m)
          {
              // The missing attributes are read as 0, unlike the missing on of the Motion element
              // itself, which leaves the global flags alone. The values stay because only a Data
              // child replaces them.
              auto const& slot = m.slots[2];
              EXPECT_FALSE (slot.on);
              EXPECT_FALSE (slot.smooth);
              EXPECT_EQ (slot.param, 0);
              EXPECT_EQ (slot.steps_on, (std::vector<bool> (4, false)));
              EXPECT_EQ (slot.values[5], 105);
              // A neighbouring slot that the XML does not name keeps its parameter.
              EXPECT_EQ (m.slots[1].param, 7);
          } },
        { "a short data row of column 1", "<Motion><Slot index=\"0\" param=\"9\"><Data index=\"1\" data=\"5:6\"/></Slot></Motion>",
          [] (MotionData const& m)
          {
              // Column 1 occupies entries 1, 5, 9 and 13. The row "5:6" fills the first two and
              // the rest of the column becomes 0, while entry 0 belongs to column 0 and keeps its
              // 100.
              auto const& v = m.slots[0].values;
              EXPECT_EQ (v[1], 5);
              EXPECT_EQ (v[5], 6);
              EXPECT_EQ (v[9], 0);
              EXPECT_EQ (v[13], 0);
              EXPECT_EQ (v[0], 100);
          } },
        { "a smooth slot takes column 0 only",
          "<Motion><Slot index=\"3\" smooth=\"1\"><Data index=\"2\" data=\"1:1:1:1:\"/><Data index=\"0\" data=\"-4:\"/></Slot></Motion>",
          [] (MotionData const& m)
          {
              // The Data for column 2 comes first but is skipped because the slot is smooth, so
              // entries 2 and 6 keep 102 and 106. Column 0 takes -4 at step 0 and 0 for the later
              // steps.
              auto const& v = m.slots[3].values;
              EXPECT_EQ (v[0], -4);
              EXPECT_EQ (v[4], 0);
              EXPECT_EQ (v[2], 102);
              EXPECT_EQ (v[6], 106);
          } },
        { "slots and columns that name no storage are skipped",
          "<Motion><Slot index=\"4\"/><Slot index=\"-1\"/><Slot index=\"4294967296\"/><Slot index=\"1\" on=\"1\" param=\"2\">"
          "<Data index=\"4\" data=\"9:9:9:9:\"/><Data index=\"-1\" data=\"9:9:9:9:\"/></Slot></Motion>",
          [] (MotionData const& m)
          {
              // 4294967296 is 2 to the power of 32 and would become 0 if it were cut to 32 bits.
              // Slot 0 still having param 7 shows that it is not taken for that slot.
              for (int i : { 0, 2, 3 })
                  EXPECT_EQ (m.slots[(size_t) i].param, 7);

              // Slot 1 itself is valid and was read, so its two Data children were reached and
              // skipped for their own index.
              EXPECT_EQ (m.slots[1].param, 2);
              // With four columns, column 4 of step 0 would be entry 4, which is column 0 of step
              // 1. Searching the whole slot for a 9 catches such a spill wherever it lands.
              EXPECT_EQ (std::count (m.slots[1].values.begin(), m.slots[1].values.end(), 9), 0);
          } },
        { "child MOTION found, child slot ignored", "<Patch><MOTION on=\"01\"><slot index=\"0\"/></MOTION></Patch>",
          [] (MotionData const& m)
          {
              // As with the sequence, the element is found in any letter case but its children are
              // not. Two characters set flag 1 and clear the other three.
              EXPECT_EQ (m.step_flags, (std::vector<bool> { false, true, false, false }));
              EXPECT_EQ (m.slots[0].param, 7);
          } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto data = filled();
        data.restore (*parse (c.xml));
        c.check (data);
    }
}

TEST (MotionDataTest, RoundTrip)
{
    // Three different sizes are used so that mixing up steps, slots and columns cannot go
    // unnoticed.
    auto data = make_motion (8, 3, 5);
    data.step_flags[6] = true;
    data.slots[0].param = 4;
    data.slots[0].smooth = false;
    // Slot 2 stays smooth, so both storage forms pass through one file. Slot 1 keeps no parameter
    // and is left out of it.
    data.slots[2].param = 11;
    data.slots[2].steps_on[7] = true;

    // j * 10 - k differs for every cell, for example 29 at step 3, column 1, and is negative in
    // step 0 from column 1 on. A transposed row would not compare equal.
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 5; ++k)
            data.slots[0].set_value (j, k, j * 10 - k);

    // Column 0 is the only one a smooth slot stores, so the value is put there.
    data.slots[2].set_value (3, 0, 77);

    juce::XmlElement patch ("Patch");
    data.store (patch);
    auto back = make_motion (8, 3, 5);
    back.restore (patch);

    EXPECT_EQ (stored (back), stored (data));
    // Slot 0 is not smooth, so all 40 of its values must come back, not just those of column 0.
    EXPECT_EQ (back.slots[0].values, data.slots[0].values);
}

//==============================================================================
// An application whose options may enable motion (S 16, N 4, V 4) and the synth sequencer.
class Step_App : public kf_test::StateOnlyApp
{
public:
    // The options have to be complete before a patch is made, because the patch decides at
    // construction which data it owns.
    Step_App (bool with_motion, bool with_seq) : StateOnlyApp ("Reruzov")
    {
        if (with_motion)
        {
            // The patch is expected to get 4 slots of 64 values, that is 16 steps times 4 values
            // per step, so the 2 here is not the slot count.
            m_options.motion_slots = 2;
            m_options.motion_steps = 16;
            m_options.motion_banks = 4;
            m_options.motion_sub_steps = 4;
        }

        if (with_seq)
            m_options.synth_seq.zezozi = 4;
    }
};

// The patch bank "DozezarEzuvaze" with one patch "Lead" in slot 4, made with or without data.
struct Patch_World
{
    // One switch turns both kinds of data on or off.
    explicit Patch_World (bool enabled) : app (enabled, enabled)
    {
        // The patch is made in the constructor body, when app, hub and bank already exist. The raw
        // pointer goes to the bank; this struct only keeps it for access and does not delete it.
        preset = new kel_midi::Preset (&hub, 4, "Lead", "Reruzov Patch");
        bank.add (preset, false);
    }

    // The order of these members matters: the hub takes the address of app, and destruction runs
    // backwards, so the bank goes before the hub and the hub before the application.
    Step_App app;
    kf_test::TestHub hub { &app };
    kel_midi::Presets bank { { "DozezarEzuvaze", "Patch", "Patches" }, 64, 1, -1 };
    kel_midi::Preset* preset = nullptr;
};

class SeqMotionPatchTest : public kf_test::TempHomeTest {};

TEST_F (SeqMotionPatchTest, PatchOwnsDataOnlyWhenTheOptionsEnableIt)
{
    {
        // The inner scope ends this world before the enabled one below is made.
        Patch_World reruzov (false);
        EXPECT_EQ (reruzov.preset->motion, nullptr);
        EXPECT_EQ (reruzov.preset->seq, nullptr);

        // Without the data, storing must leave out both elements entirely and not write empty
        // ones.
        juce::XmlElement patch ("Patch");
        reruzov.preset->store (patch);
        EXPECT_EQ (patch.getChildByName ("Motion"), nullptr);
        EXPECT_EQ (patch.getChildByName ("Seq"), nullptr);
        reruzov.preset->restore (*parse ("<Patch><Motion on=\"1\"/><Seq/></Patch>"));   // nothing to reach
    }

    Patch_World world (true);
    auto& p = *world.preset;
    ASSERT_NE (p.motion, nullptr);
    ASSERT_NE (p.seq, nullptr);
    EXPECT_EQ (p.motion->slots.size(), 4u);
    // 16 steps times 4 values per step.
    EXPECT_EQ (p.motion->slots[0].values.size(), 64u);
    EXPECT_EQ (p.motion->step_flags.size(), 16u);
    EXPECT_EQ (p.seq->tracks.size(), 4u);
    EXPECT_EQ (p.seq->length, 16);
}

TEST_F (SeqMotionPatchTest, StoreEmbedsBothAndRestoreTakesThemBack)
{
    Patch_World from (true), to (true);
    // Without a parameter the slot would not be stored and the 42 set in the next line would be
    // lost. That value is in column 0, the one a smooth slot writes.
    from.preset->motion->slots[1].param = 8;
    from.preset->motion->slots[1].set_value (2, 0, 42);
    from.preset->seq->tracks[0].steps[5] = { 64, 80, 3, true, false };
    from.preset->seq->tempo = 140.0f;

    juce::XmlElement patch ("Patch");
    from.preset->store (patch);
    ASSERT_NE (patch.getChildByName ("Motion"), nullptr);
    ASSERT_NE (patch.getChildByName ("Seq"), nullptr);

    // The target has fresh data, so equal texts can only come from the restore.
    to.preset->restore (patch);
    EXPECT_EQ (stored (*to.preset->motion), stored (*from.preset->motion));
    EXPECT_EQ (stored (*to.preset->seq), stored (*from.preset->seq));

    // Resetting the patch clears them again.
    to.preset->set_defaults ({});
    EXPECT_EQ (to.preset->motion->slots[1].param, 0);
    EXPECT_EQ (to.preset->seq->tracks[0].steps[5].note, 0);
}

//==============================================================================
// Records the file dialogs and alerts of the file layer; "Cannot open for writing" goes through
// the guarded alert, which arrives through the message queue. An application controller takes
// the file layer's dialogs when it is made, so each test world hands them back.
class SeqMotionFileTest : public kf_test::TempHomeTest
{
protected:
    SeqMotionFileTest() { FileIO::set_dialogs (&dialogs); }
    ~SeqMotionFileTest() override
    {
        // Alerts still waiting in the message queue are delivered first, while the fake dialogs
        // are installed. Open ones are then dismissed, and only after that does the file layer let
        // go of the object, which dies with this fixture.
        kf_test::pump_pending();
        dialogs.dismiss_all();
        FileIO::clear_dialogs (&dialogs);
    }

    juce::File write (juce::String const& name, juce::String const& text)
    {
        auto file = m_home.path().getChildFile (name);
        // Null line endings leave the text as it is, without conversion. The refusal test compares
        // the file with the original string afterwards and relies on this.
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    // Must be called again after each Patch_World is made, since its application puts other
    // dialogs in place. Without it the scripted answers would not be used.
    void take_dialogs() { FileIO::set_dialogs (&dialogs); }

    juce::StringArray alerts() const { return dialogs.alerts(); }

    kf_test::FakeDialogs dialogs;
};

// Completion calls, as a list of results.
struct Calls
{
    // The returned function captures this object, so a Calls must stay in place and outlive any
    // dialog that may still answer.
    std::function<void (bool)> callback() { return [this] (bool ok) { results.push_back (ok); }; }
    std::vector<bool> results;
};

TEST_F (SeqMotionFileTest, SingleElementSaveWritesTheDocumentAndLoadsBack)
{
    Patch_World world (true);
    take_dialogs();
    auto& p = *world.preset;
    p.motion->slots[0].param = 3;
    p.seq->tracks[1].steps[0].note = 72;

    // The patch sits in slot 4 and the file name counts from 1, hence the 5.
    EXPECT_EQ (FileIO::single_element_file_name (p, FileIO::Element_Kind::motion), "5-Lead_motion");
    EXPECT_EQ (FileIO::single_element_file_name (p, FileIO::Element_Kind::seq), "5-Lead_seq");
    p.set_name ("A/B\\C", kel_midi::Preset::Rename::name_only);
    // Both kinds of slash would act as path separators in a file name and become underscores.
    EXPECT_EQ (FileIO::single_element_file_name (p, FileIO::Element_Kind::seq), "5-A_B_C_seq");

    auto const motion_file = m_home.path().getChildFile ("m.xml");
    auto const seq_file = m_home.path().getChildFile ("s.xml");
    Calls calls;
    // The answer has to be queued before the call that opens the dialog; a dialog without one
    // counts as cancelled.
    dialogs.script (motion_file);
    FileIO::save_single_motion ("xml", p, calls.callback());
    dialogs.script (seq_file);
    // A bare "xml" is turned into the pattern "*.xml", while text that already is a pattern is
    // used unchanged.
    FileIO::save_single_synth_seq ("*.mot", p, calls.callback());

    EXPECT_EQ (calls.results, (std::vector<bool> { true, true }));
    // Each save leaves two records, the file dialog and then the success alert. Record 2 is
    // therefore the dialog of the second save.
    ASSERT_EQ (dialogs.records().size(), 4u);
    EXPECT_EQ (dialogs.records()[0].title, "Save");
    EXPECT_EQ (dialogs.records()[0].text, "*.xml");
    EXPECT_EQ (dialogs.records()[2].text, "*.mot");
    EXPECT_EQ (alerts(), (juce::StringArray { "Save Motion | Saved m.xml successfully", "Save Seq | Saved s.xml successfully" }));

    auto const text = motion_file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    auto const root = parse (text);
    ASSERT_NE (root, nullptr);
    // The root name carries both the bank and the kind of element. The loaders compare it, which
    // is how they tell a file for another bank or another kind.
    EXPECT_EQ (root->getTagName(), "Knobforge-DozezarEzuvaze-Motion");
    EXPECT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (parse (seq_file.loadFileAsString())->getTagName(), "Knobforge-DozezarEzuvaze-Seq");

    Patch_World other (true);

    take_dialogs();
    // Drops the records of the two saves so that index 0 below is the first load dialog. The
    // results in calls are not reset and grow to four.
    dialogs.clear();
    dialogs.script (motion_file);
    FileIO::load_single_motion ("xml", *other.preset, calls.callback());
    dialogs.script (seq_file);
    FileIO::load_single_synth_seq ("xml", *other.preset, calls.callback());

    EXPECT_EQ (calls.results, (std::vector<bool> { true, true, true, true }));
    EXPECT_EQ (dialogs.records()[0].title, "Load");
    EXPECT_EQ (dialogs.records()[0].kind, kel_platform::Dialogs::Kind::open_file);
    EXPECT_EQ (stored (*other.preset->motion), stored (*p.motion));
    EXPECT_EQ (stored (*other.preset->seq), stored (*p.seq));
}

TEST_F (SeqMotionFileTest, RefusedElementFilesChangeNothing)
{
    Patch_World world (true);
    take_dialogs();
    auto& p = *world.preset;
    p.motion->slots[2].param = 6;
    p.seq->tracks[0].steps[0].note = 40;

    auto doc = [] (juce::String const& root, juce::String const& children)
    {
        // Root and children are given separately so that a row can pair a right root with a wrong
        // child, or the other way round.
        return "<?xml version=\"1.0\"?>\n<" + root + ">" + children + "</" + root + ">";
    };

    // If this were applied, slot 2 would go from param 6 to 1, and the Seq child below would turn
    // note 40 into 1. A refused file that changed something is thus noticed.
    auto const motion_child = juce::String ("<Motion on=\"1111111111111111\"><Slot index=\"2\" param=\"1\"/></Motion>");
    auto const seq_child = juce::String ("<Seq gate=\"9\"><Track index=\"0\" notes=\"1:\"/></Seq>");

    struct Case
    {
        char const* what;
        FileIO::Element_Kind kind;
        juce::String text;
        juce::String alert;     // empty: accepted
    };

    auto const M = FileIO::Element_Kind::motion;
    auto const S = FileIO::Element_Kind::seq;

    Case const cases[] = {
        { "motion accepted, root in other case", M, doc ("KNOBFORGE-dozezarezuvaze-motion", motion_child), {} },
        { "seq accepted, child in other case", S, doc ("Knobforge-DozezarEzuvaze-Seq", "<SEQ/>"), {} },
        { "not XML", M, "just text", "Cannot parse XML | f.xml: " },
        { "cut short", S, doc ("Knobforge-DozezarEzuvaze-Seq", seq_child).dropLastCharacters (12), "Cannot parse XML | f.xml: " },
        { "motion file through the seq loader", S, doc ("Knobforge-DozezarEzuvaze-Motion", motion_child),
          "Invalid Patch File | f.xml (DozezarEzuvaze)" },
        { "another bank", M, doc ("Knobforge-Favourites-Motion", motion_child), "Invalid Patch File | f.xml (DozezarEzuvaze)" },
        { "single-patch file", M, doc ("Knobforge-DozezarEzuvaze", "<Patch/>"), "Invalid Patch File | f.xml (DozezarEzuvaze)" },
        { "no element of the kind", M, doc ("Knobforge-DozezarEzuvaze-Motion", seq_child), "Invalid XML for Motion | f.xml" },
        { "no element at all", S, doc ("Knobforge-DozezarEzuvaze-Seq", ""), "Invalid XML for Seq | f.xml" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new world per row, because an accepted row changes its patch.
        Patch_World fresh (true);
        take_dialogs();
        fresh.preset->motion->slots[2].param = 6;
        fresh.preset->seq->tracks[0].steps[0].note = 40;
        // Taken after the two edits, as the state a refused file has to leave behind.
        auto const motion_before = stored (*fresh.preset->motion);
        auto const seq_before = stored (*fresh.preset->seq);
        auto const file = write ("f.xml", c.text);

        dialogs.clear();
        Calls calls;
        dialogs.script (file);

        if (c.kind == M)
            FileIO::load_single_motion ("xml", *fresh.preset, calls.callback());
        else
            FileIO::load_single_synth_seq ("xml", *fresh.preset, calls.callback());

        // The callback comes exactly once per load, with true for the rows that expect no alert
        // and false for the others.
        EXPECT_EQ (calls.results, (std::vector<bool> { c.alert.isEmpty() }));
        // Loading must leave the file itself alone, whether it is accepted or refused.
        EXPECT_EQ (file.loadFileAsString(), c.text);

        if (c.alert.isEmpty())
        {
            EXPECT_TRUE (alerts().isEmpty());
            continue;
        }

        // The size is asserted first because the next check reads element 0.
        ASSERT_EQ (alerts().size(), 1);
        // Only the beginning is compared: for text that does not parse, the parser's own message
        // follows the file name.
        EXPECT_TRUE (alerts()[0].startsWith (c.alert)) << alerts()[0];
        EXPECT_EQ (stored (*fresh.preset->motion), motion_before);
        EXPECT_EQ (stored (*fresh.preset->seq), seq_before);
    }
}

TEST_F (SeqMotionFileTest, WithoutDataOrChoiceNothingHappens)
{
    Patch_World reruzov (false);
    take_dialogs();
    Calls calls;

    FileIO::load_single_motion ("xml", *reruzov.preset, calls.callback());
    FileIO::load_single_synth_seq ("xml", *reruzov.preset, calls.callback());
    FileIO::save_single_motion ("xml", *reruzov.preset, calls.callback());
    FileIO::save_single_synth_seq ("xml", *reruzov.preset, calls.callback());
    // All four calls report false straight away, and the empty record list below shows that none
    // of them opened a dialog.
    EXPECT_EQ (calls.results, (std::vector<bool> (4, false)));
    EXPECT_TRUE (dialogs.records().empty());
    // The reader behind the dialogs also answers false when the patch has no data of that kind.
    EXPECT_FALSE (FileIO::read_single_element (write ("m.xml", "<x/>"), "m.xml", *reruzov.preset, FileIO::Element_Kind::motion));

    // A cancelled dialog calls nothing.
    Patch_World world (true);
    take_dialogs();
    // No answer is scripted, so this dialog and the next one are cancelled. Both are recorded, but
    // the results stay at the four from above.
    FileIO::load_single_motion ("xml", *world.preset, calls.callback());
    FileIO::save_single_synth_seq ("xml", *world.preset, calls.callback());
    EXPECT_EQ (calls.results.size(), 4u);
    EXPECT_EQ (dialogs.records().size(), 2u);

    // A patch deleted while its open dialog waits is not reached.
    dialogs.hold_open = true;
    // This patch is owned here and is not added to the bank, so it can be destroyed on its own
    // while its hub lives on.
    auto doomed = std::make_unique<kel_midi::Preset> (&world.hub, 9, "Gone", "Reruzov Patch");
    FileIO::load_single_motion ("xml", *doomed, calls.callback());
    doomed.reset();
    dialogs.script (write ("m.xml", "<x/>"));
    ASSERT_TRUE (dialogs.answer_open());
    // The callback still runs after the patch is gone and adds the fifth false. A caller that
    // waits for the result is therefore answered.
    EXPECT_EQ (calls.results, (std::vector<bool> { false, false, false, false, false }));
}

TEST_F (SeqMotionFileTest, FailedSaveKeepsTheOldFileAndReportsFalse)
{
    Patch_World world (true);
    take_dialogs();
    // A folder at the target path makes the write fail without depending on file permissions.
    auto const folder = m_home.path().getChildFile ("is_a_folder.xml");
    ASSERT_TRUE (folder.createDirectory());
    Calls calls;

    dialogs.script (folder);
    FileIO::save_single_motion ("xml", *world.preset, calls.callback());
    // The result is there as soon as the call returns, but the alert travels through the message
    // queue, so the test pumps messages before it reads the text.
    EXPECT_EQ (calls.results, (std::vector<bool> { false }));
    EXPECT_TRUE (folder.isDirectory());
    ASSERT_TRUE (kf_test::pump_until ([&] { return ! alerts().isEmpty(); }));
    EXPECT_EQ (alerts(), (juce::StringArray { "Cannot open for writing | " + folder.getFullPathName() + "\n\n"
                                              + folder.getFullPathName() + " is a folder" }));
}

//==============================================================================
// A sequencer engine that stores one number.
template <typename Contract>
class Number_Engine : public Contract
{
public:
    // Works for both sequencer contracts, since the tests need just store() and restore() from
    // either.
    explicit Number_Engine (int n) : number (n) {}
    void store (juce::XmlElement& element) override { element.setAttribute ("n", number); }
    // The fallback of -1 matches no number used in these tests, so a restore from an element
    // without n would show.
    void restore (juce::XmlElement const& element) override { number = element.getIntAttribute ("n", -1); }
    int number;
};

using Step_Engine = Number_Engine<kel_app::Sequencer_Interface>;
using Pattern_Engine = Number_Engine<kel_app::PatternSequencer_Interface>;

TEST_F (SeqMotionFileTest, SequencerFileRoundTripAndRefusals)
{
    auto const file = m_home.path().getChildFile ("seq_auto.xml");
    Calls calls;

    // No engine: nothing written, nothing called.
    FileIO::save_seq (file.getFullPathName(), nullptr, nullptr, false, false, calls.callback());
    // With neither engine present there is no content, so not even an empty file is created.
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (calls.results.empty());

    Step_Engine step (3);
    Pattern_Engine pattern (8);
    FileIO::save_seq (file.getFullPathName(), &step, &pattern, false, false, calls.callback());
    // The file layer makes one child per engine and each engine writes only its own attributes, so
    // both can use the name n without a clash.
    EXPECT_EQ (one_line (*parse (file.loadFileAsString())), "<Sequencer><Seq n=\"3\"/><PatternSeq n=\"8\"/></Sequencer>");

    // Starting at 0 means that the 3 and the 8 can only have come from the file.
    Step_Engine step_back (0);
    Pattern_Engine pattern_back (0);
    FileIO::load_seq (file.getFullPathName(), &step_back, &pattern_back, false, calls.callback());
    EXPECT_EQ (step_back.number, 3);
    EXPECT_EQ (pattern_back.number, 8);
    // Without engines the same file changes nothing and reports true.
    FileIO::load_seq (file.getFullPathName(), nullptr, nullptr, false, calls.callback());
    // One true each from the save, the load with engines and the load without.
    EXPECT_EQ (calls.results, (std::vector<bool> { true, true, true }));

    struct Case
    {
        char const* what;
        juce::String text;
        juce::String alert;
    };

    // The last row is well-formed XML with a different root. It is refused without any alert,
    // which its empty text stands for.
    Case const cases[] = {
        { "not XML", "nonsense", "Cannot parse XML | " + file.getFullPathName() + ": " },
        { "cut short", "<Sequencer><Seq n=\"1\"/>", "Cannot parse XML | " + file.getFullPathName() + ": " },
        { "another root", "<Sequence><Seq n=\"1\"/></Sequence>", {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.replaceWithText (c.text);
        dialogs.clear();
        FileIO::load_seq (file.getFullPathName(), &step_back, &pattern_back, false, calls.callback());
        // A refused sequencer file makes no callback at all, so the count stays at three. The
        // single-element loaders differ here: they report false.
        EXPECT_EQ (calls.results.size(), 3u);
        EXPECT_EQ (step_back.number, 3);
        EXPECT_EQ (alerts().size(), c.alert.isEmpty() ? 0 : 1);

        if (! c.alert.isEmpty())
        {
            EXPECT_TRUE (alerts()[0].startsWith (c.alert)) << alerts()[0];
        }
    }

    // A missing file without dialog is silent.
    dialogs.clear();
    FileIO::load_seq (m_home.path().getChildFile ("missing.xml").getFullPathName(), &step_back, nullptr, false, calls.callback());
    EXPECT_TRUE (dialogs.records().empty());
    EXPECT_EQ (calls.results.size(), 3u);
}

TEST_F (SeqMotionFileTest, SequencerFileThroughDialogs)
{
    auto const file = m_home.path().getChildFile ("chosen.seq");
    Step_Engine step (5);
    Calls calls;

    dialogs.script (file);
    // With the dialog switched on, the first argument is the file pattern and not a path; the
    // calls in the round-trip test pass a path and switch it off.
    FileIO::save_seq ("xml", &step, nullptr, true, false, calls.callback());
    EXPECT_EQ (dialogs.last().title, "Save Seq");
    // The last record is still the file dialog, so no success alert followed this save.
    EXPECT_EQ (dialogs.last().text, "*.xml");

    Step_Engine back (0);
    dialogs.script (file);
    FileIO::load_seq ("xml", &back, nullptr, true, calls.callback());
    EXPECT_EQ (dialogs.last().title, "Load Seq");
    EXPECT_EQ (back.number, 5);

    // Cancelled: nothing called. A failed write keeps the old file.
    FileIO::save_seq ("xml", &step, nullptr, true, false, calls.callback());
    auto const before = file.loadFileAsString();
    // Changing the number after reading the old text makes any later write to chosen.seq visible,
    // as it would then hold 6 instead of 5.
    step.number = 6;
    auto const folder = m_home.path().getChildFile ("folder");
    folder.createDirectory();
    FileIO::save_seq (folder.getFullPathName(), &step, nullptr, false, false, calls.callback());
    // True for the save, true for the load, nothing for the cancelled dialog and false for the
    // write onto a folder.
    EXPECT_EQ (calls.results, (std::vector<bool> { true, true, false }));
    EXPECT_EQ (file.loadFileAsString(), before);
    // This alert is queued too, so it is waited for. It also has to arrive before the test's local
    // objects go away.
    ASSERT_TRUE (kf_test::pump_until ([&] { return alerts().contains ("Cannot open for writing | " + folder.getFullPathName() + "\n\n"
                                                                      + folder.getFullPathName() + " is a folder"); }));
}

} // namespace
