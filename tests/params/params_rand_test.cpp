// Randomise and morph with a scripted random source: the exact values of each mode on plain,
// bipolar, MIDI-ranged, table and 14-bit parameters, the checks before a value is applied, who
// takes part, undo and repeat; then on the emulated device, the bytes each sends, morph's
// positions and the stored exclusions.

#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"
#include "support/device/RecordingHub.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/platform/ScriptedRandom.h"

#include <gtest/gtest.h>

namespace
{

using kel_midi::Parameter;
using kel_midi::Parameters;
using Args = Parameters::Rand_Args;
using Options = Parameters::Rand_Options;

// What a to d mean depends on the mode. In mode 0, a is a percentage and b the affinity. In mode 1
// they are percentage, clip instead of reflect, direction (0 up, 1 down, 2 drawn) and noise. In
// mode 2, a and b are the two slots and c a widening in percent. In mode 3, a is the number of
// slots to choose from. Mode -1 repeats the last call.
Args args (int mode, int a, int b, int c = 0, int d = 0)
{
    Args r;
    r.mode = mode;
    r.a = a;
    r.b = b;
    r.c = c;
    r.d = d;
    return r;
}

// Runs randomise without a device. Random numbers come from a script, one for each draw, so a test
// fixes the result. In modes 0 and 1 a parameter's first draw decides whether it takes part and
// the later ones shape its value.
class RandTest : public ::testing::Test
{
protected:
    RandTest()
    {
        auto random = std::make_unique<kf_test::ScriptedRandom>();
        // Taken before the move: the platform owns the source from then on and rng only refers to
        // it.
        rng = random.get();
        platform.random = std::move (random);
        hub.set_params (&registry);
        // The one image buffer, matching the part 1 and index 0 that add puts in the context.
        registry.get_sysex_buffers().add (1, 0);
        // The last arguments are static and outlive a registry; without this a repeat could pick
        // up those of an earlier test.
        Parameters::forget_last_rand_args();
    }

    // A parameter of ui section 12 unless given; the setup fills its range and encoding.
    Parameter& add (char const* path, std::function<void (Parameter&)> const& setup = {}, int section = 12)
    {
        // The context describes where the next parameter belongs, so it is filled in before the
        // parameter is added.
        registry.context.section = section;
        registry.context.sysex_part = 1;
        registry.context.sysex_index = 0;
        Parameter t (path, 0);
        t.cc = next_cc++;

        // Runs after the CC is assigned and before registration, so a setup may replace the CC, as
        // the 14-bit parameter does with -1, and the registry sees the final range.
        if (setup)
            setup (t);

        t.add (registry);
        // The list holds pointers, so the reference handed back is to the registered parameter and
        // not to the local t.
        auto& p = *registry.get_params().back();
        p.set_val (p.bipolar ? 0 : p.min);
        // Rebuilt after each addition, since tests add their parameters one at a time.
        registry.fill_prefix_map();
        return p;
    }

    // One randomise of that parameter alone, with its value shown (not sent).
    void rand_one (Parameter& p, Args const& args, std::initializer_list<int> draws)
    {
        rng->script (draws);
        Options only;
        // The full key as the name filter leaves p as the one match.
        only.name_filter = p.key;
        only.update = true;
        registry.rand (args, only);
    }

    // The order of declaration matters: the hub takes the platform's address and the registry
    // takes the hub's.
    kel_platform::Platform platform;
    kf_test::ScriptedRandom* rng = nullptr;
    kf_test::RecordingHub hub { nullptr, &platform };
    Parameters registry { &hub };
    int next_cc = 20;
};

TEST_F (RandTest, AbsoluteValuesFollowPercentageAffinityAndClip)
{
    auto& plain = add ("synth/rand/plain");
    auto& ranged = add ("synth/rand/ranged", [] (Parameter& t) { t.midi_min = 10; t.midi_max = 100; });

    // raw is the expected MIDI value. The check converts it with the parameter's own
    // get_val_from_midi, because val holds the internal value.
    struct Case { char const* what; Parameter* p; Args args; int draw; int raw; };
    // At 50 percent a draw of 100 becomes 50. Affinity pushes the result towards one end, and the
    // two directions mirror each other: 127 - 102 = 25. The ranged parameter adds its draw to its
    // bottom, 10 + 40 = 50.
    Case const cases[] = {
        { "half, no affinity", &plain, args (0, 50, 0), 100, 50 },
        { "half, affinity up takes it from the top", &plain, args (0, 50, 20), 100, 102 },
        { "half, affinity down", &plain, args (0, 50, -20), 100, 25 },
        { "all of it", &plain, args (0, 100, 0), 127, 127 },
        { "a MIDI range starts at its bottom", &ranged, args (0, 100, 0), 40, 50 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The 500 lets the parameter take part; the second draw gives the value.
        rand_one (*c.p, c.args, { 500, c.draw });
        EXPECT_EQ ((int) c.p->val, c.p->get_val_from_midi (c.raw));
    }
}

TEST_F (RandTest, BipolarValuesAroundTheCentre)
{
    auto& pan = add ("synth/rand/pan", [] (Parameter& t) { t.bipolar = true; t.min = -64; t.max = 63; });
    // Sent as 0..127 around 64.
    pan.midi_offset = 64;
    // Set on the registered parameter, after add has given it its starting value of 0.
    pan.use_midi_offset = true;
    auto& wide = add ("synth/rand/wide", [] (Parameter& t) {
        t.bipolar = true; t.min = -50; t.max = 50; t.midi_min = 0; t.midi_max = 100; });

    struct Case { char const* what; Parameter* p; Args args; std::initializer_list<int> draws; int raw; };
    // Without affinity there are three draws: taking part, side and distance. 600 goes down and
    // 100 goes up, so 64 - 32 = 32 and 64 + 20 = 84. An affinity settles the side and saves that
    // draw; 111 and 16 mirror each other within 0..127. The wide range has its centre at 50,
    // giving 50 + 25 = 75.
    Case const cases[] = {
        { "no affinity, down", &pan, args (0, 100, 0), { 500, 600, 32 }, 32 },
        { "no affinity, up", &pan, args (0, 100, 0), { 500, 100, 20 }, 84 },
        { "affinity up", &pan, args (0, 50, 30), { 500, 40 }, 111 },
        { "affinity down", &pan, args (0, 50, -30), { 500, 40 }, 16 },
        { "MIDI range: mapped onto it", &wide, args (0, 100, 0), { 500, 100, 25 }, 75 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        rand_one (*c.p, c.args, c.draws);
        auto const internal = c.p->get_val_from_midi (c.raw);
        // A converted value outside min..max is expected to end as min, whichever end it passed.
        EXPECT_EQ ((int) c.p->val, internal < c.p->min || internal > c.p->max ? c.p->min : internal);
    }
}

TEST_F (RandTest, RelativeMovesReflectOrClipAtTheEnds)
{
    auto& plain = add ("synth/rand/plain");
    auto& pan = add ("synth/rand/pan", [] (Parameter& t) { t.bipolar = true; t.min = -64; t.max = 63; t.midi_offset = 64; });

    // raw tells whether expected is a MIDI value still to be converted or already the internal
    // one, as in the bipolar row with its negative numbers.
    struct Case { char const* what; Parameter* p; int start; Args args; std::initializer_list<int> draws; int expected; bool raw; };
    // A draw of 100 at 10 percent is a step of 10. From 120 that reaches 130, 3 past the top, and
    // reflects to 127 - 3 = 124 or clips to 127. The bipolar row goes from -60 to -70 and reflects
    // at -64 to -58. A draw of 3 at 5 percent comes to less than one, so the step is raised to 1.
    // In the noise row 30 lies below the noise of 40, and the value moves by 100 instead of 5.
    Case const cases[] = {
        { "up past the top comes back", &plain, 120, args (1, 10, 0, 0), { 500, 100 }, 124, true },
        { "up past the top, clipped", &plain, 120, args (1, 10, 1, 0), { 500, 100 }, 127, true },
        { "down", &plain, 120, args (1, 10, 0, 1), { 500, 100 }, 110, true },
        { "either way: down this time", &plain, 120, args (1, 10, 0, 2), { 500, 100, 600 }, 110, true },
        { "a step is never less than one", &plain, 60, args (1, 5, 0, 0), { 500, 3 }, 61, true },
        { "noise takes the whole range", &plain, 10, args (1, 5, 0, 1, 40), { 500, 30, 100, 100 }, 110, true },
        { "bipolar below the bottom comes back", &pan, -60, args (1, 10, 0, 1), { 500, 100 }, -58, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A relative move depends on the current value and the rows share parameters, so each row
        // sets its own start.
        c.p->set_val (c.start);
        rand_one (*c.p, c.args, c.draws);
        EXPECT_EQ ((int) c.p->val, c.raw ? c.p->get_val_from_midi (c.expected) : c.expected);
    }
}

TEST_F (RandTest, ValuesOutsideTheirLimitsAreNotApplied)
{
    // The draw is an index into the table: entries 0 to 3 exist, and 3 gives 40. Draws range up to
    // max, which is 40 as well, so they can point past the table.
    auto& table = add ("synth/rand/table", [] (Parameter& t) { t.value_table = { 5, 10, 20, 40 }; t.max = 40; });
    // The NRPN address stands in for the CC, which is -1. With 14 bits a value may go up to 16383,
    // so the 16000 drawn below is applied.
    auto& fine = add ("synth/rand/fine", [] (Parameter& t) {
        t.cc = -1; t.nrpn_msb = 1; t.nrpn_lsb = 2; t.fourteen_bit = true; t.max = 16383; });
    auto& wide = add ("synth/rand/wide", [] (Parameter& t) { t.midi_max = 300; });

    rand_one (table, args (0, 100, 0), { 500, 3 });
    EXPECT_EQ ((int) table.val, table.get_val_from_midi (40)) << "the table's entry";
    // Moved away from 40 so that the effect of the second draw shows.
    table.set_val (7);
    rand_one (table, args (0, 100, 0, 0), { 500, 4 });
    auto const from_zero = table.get_val_from_midi (0);
    EXPECT_EQ ((int) table.val, from_zero < table.min || from_zero > table.max ? table.min : from_zero)
        << "draw 4 of 0..40 has no entry: 0";

    rand_one (fine, args (0, 100, 0), { 500, 16000 });
    EXPECT_EQ ((int) fine.val, fine.get_val_from_midi (16000));

    // The 7 is a marker: a value that is refused leaves the parameter untouched instead of moving
    // it to a limit.
    wide.set_val (7);
    rand_one (wide, args (0, 100, 0), { 500, 200 });
    EXPECT_EQ ((int) wide.val, 7) << "200 is past a byte's 127";
}

TEST_F (RandTest, WhoTakesPart)
{
    auto& knob = add ("synth/one/knob");
    // The button and the next two share the knob's section and fail one condition each; the last
    // parameter differs only in its section.
    auto& button = add ("synth/one/button", [] (Parameter& t) { t.kind = kel_midi::Control_Kind::button; });
    auto& excluded = add ("synth/one/excluded", [] (Parameter& t) { t.rand_b = false; });
    auto& never = add ("synth/one/never", [] (Parameter& t) { t.rand_a = false; });
    auto& other = add ("synth/two/other", {}, 14);

    // The mask is indexed by the section within a part, ui_section % 100, so 100 entries cover
    // every section.
    registry.rand_section_mask.assign (100, false);
    registry.rand_section_mask[(size_t) (knob.ui_section % 100)] = true;
    // Answers the draws for which nothing is scripted. 500 lies within 50..950, so whoever may
    // take part does.
    rng->fallback = 500;

    Args dials = args (0, 100, 0);
    dials.dials_only = true;
    Options all;
    all.update = true;
    registry.rand (dials, all);
    EXPECT_NE ((int) knob.val, 0);
    EXPECT_EQ ((int) button.val, 0) << "not a dial";
    EXPECT_EQ ((int) excluded.val, 0);
    EXPECT_EQ ((int) never.val, 0);
    EXPECT_EQ ((int) other.val, 0) << "its section is not in the mask";

    // About one in ten is left alone: a draw outside 50..950.
    knob.set_val (0);
    rng->script ({ 10 });
    registry.rand (dials, all);
    EXPECT_EQ ((int) knob.val, 0);
}

// By the mask, a name filter (the Rand button's shown part) only narrows what the mask takes in:
// a section the mask leaves out stays as it was in every mode. One section asked for by number
// (a section's own "Rand") is taken as asked.
TEST_F (RandTest, ANameFilterNeverTakesInASectionTheMaskLeavesOut)
{
    auto& taken = add ("synth/one/knob", {}, 12);
    auto& left_out = add ("synth/one/left", {}, 14);
    auto& other_part = add ("synth/two/knob", {}, 12);
    registry.rand_section_mask.assign (100, true);
    registry.rand_section_mask[14] = false;
    rng->fallback = 500;

    struct Case { char const* label; Args args; };
    // The order of the rows matters: -1 repeats the arguments of the row before it, so the third
    // row is a relative move again.
    Case const cases[] = { { "Abs", args (0, 100, 0) }, { "Rel", args (1, 20, 1, 0) }, { "again (-1)", args (-1, 0, 0) } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.label);

        for (auto* p : { &taken, &left_out, &other_part })
            p->set_val (0);

        Options by_mask;
        by_mask.name_filter = "/one/";
        by_mask.update = true;
        registry.rand (c.args, by_mask);
        EXPECT_NE ((int) taken.val, 0);
        EXPECT_EQ ((int) left_out.val, 0) << "its section is left out";
        EXPECT_EQ ((int) other_part.val, 0) << "outside the filter";
    }

    // The mask still leaves 14 out at this point, so the change below shows that a section number
    // overrides it.
    Options one;
    one.section = 14;
    one.update = true;
    registry.rand (args (0, 100, 0), one);
    EXPECT_NE ((int) left_out.val, 0);
}

TEST_F (RandTest, RepeatUndoAndItsLimit)
{
    auto& knob = add ("synth/one/knob");
    Options with_undo;
    with_undo.name_filter = knob.key;
    with_undo.update = true;
    with_undo.undo = true;

    // Nothing to repeat yet: nothing happens.
    registry.rand (args (-1, 0, 0), with_undo);
    // Not even a draw was made: a repeat without earlier arguments stops before it reaches a
    // parameter, and leaves no undo step.
    EXPECT_TRUE (rng->asked.empty());
    EXPECT_EQ (registry.num_rand_undo_steps(), 0u);

    knob.set_val (33);
    // 50 percent of this 100 gives 50; the repeat applies the same 50 percent to its draw of 120
    // and gives 60.
    rng->script ({ 500, 100 });
    registry.rand (args (0, 50, 0), with_undo);
    EXPECT_EQ ((int) knob.val, 50);
    rng->script ({ 500, 120 });
    registry.rand (args (-1, 0, 0), with_undo);
    EXPECT_EQ ((int) knob.val, 60) << "the last arguments again";

    // Steps come off newest first: 60 goes back to 50, then to the 33 set by hand. With none left
    // the call returns false.
    EXPECT_TRUE (registry.undo_rand (false));
    EXPECT_EQ ((int) knob.val, 50);
    EXPECT_TRUE (registry.undo_rand (false));
    EXPECT_EQ ((int) knob.val, 33);
    EXPECT_FALSE (registry.undo_rand (false));

    // The steps were used up above, so these 150 calls alone fill the list, and the count stops at
    // max_rand_undo_steps.
    rng->fallback = 500;
    for (int i = 0; i < 150; ++i)
        registry.rand (args (0, 50, 0), with_undo);
    EXPECT_EQ (registry.num_rand_undo_steps(), Parameters::max_rand_undo_steps);
}

//==============================================================================
// On the device

class RandOnDeviceTest : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        // The app and its parameters are needed by the lines below, so the start comes first. The
        // scripted source goes in after it, which keeps start-up from using up a test's draws.
        start_and_fetch (Mode::reruzov);
        auto& layers = dynamic_cast<kel_audio_app::AudioApp_Base*> (m_processor->get_app())->get_platform_layers();
        auto random = std::make_unique<kf_test::ScriptedRandom>();
        rng = random.get();
        layers.random = std::move (random);
        Parameters::forget_last_rand_args();
        cutoff = m_params->get_param_ ("/s1/filter/cutoff");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use cutoff
        // unchecked.
        ASSERT_NE (cutoff, nullptr);
    }

    // Names the section as well as the key, so the call does not depend on the mask, and sends the
    // value to the emulated device.
    Options sending_cutoff() const
    {
        Options o;
        o.section = cutoff->ui_section;
        o.name_filter = cutoff->key;
        o.send = true;
        return o;
    }

    // Slots 0 and 1 hold images that differ only in the filter cutoff of each part.
    void morph_between_cutoffs (int first, int second)
    {
        for (auto const& [index, cut] : { std::pair { 0, first }, std::pair { 1, second } })
        {
            auto const image = kf_test::EmulatedDevice::patch_image ("Same", cut);
            slot (index).sysex_buf.set_image (image.data(), (int) image.size());
        }
    }

    kf_test::ScriptedRandom* rng = nullptr;
    Parameter* cutoff = nullptr;
};

TEST_F (RandOnDeviceTest, BetweenTwoPatchesSendsEachValue)
{
    slot (0).set_val (cutoff->key, 20, false);
    slot (1).set_val (cutoff->key, 60, false);

    // Mode 2 draws a distance within the span between the two slots' values, 60 - 20 = 40. The 50
    // in the second call widens that span by half, to 60.
    rng->script ({ 500, 10 });
    m_hub->get_params()->rand (args (2, 0, 1, 0, 0), sending_cutoff());
    rng->script ({ 500, 5 });
    m_hub->get_params()->rand (args (2, 0, 1, 50, 0), sending_cutoff());
    settle();
    // 0xb0 is a control change on channel 1, followed by controller and value. Both calls are in
    // the record, in order, because settle runs after the second.
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, 30 }, { 0xb0, 74, 55 } }))
        << "20 + 10; then 60 - 5 of a span widened to 60";

    // A patch index past the bank is no patch: nothing happens.
    m_device->clear_received();
    m_hub->get_params()->rand (args (2, 0, 9999, 0, 0), sending_cutoff());
    settle();
    EXPECT_TRUE (device_got().empty());
}

TEST_F (RandOnDeviceTest, FromStoredPatchesFallsBackToTheBankWithoutADatabase)
{
    slot (2).set_val (cutoff->key, 77, false);
    // In this mode the first draw picks the slot, 2 out of 0..3, which holds the 77.
    rng->script ({ 2, 0 });
    m_hub->get_params()->rand (args (3, 4, 100, 0, 1), sending_cutoff());
    settle();
    EXPECT_EQ (device_got(), (std::vector<Bytes> { { 0xb0, 74, 77 } }));
    EXPECT_EQ (rng->asked.front(), 4) << "a slot of the first four";
}

// From stored patches over the mask (the Rand button's call, with the shown part's keys): each
// section the mask takes in gets the patch's values, a section left out keeps its own.
TEST_F (RandOnDeviceTest, FromStoredPatchesOverTheMaskLeavesOutWhatTheMaskLeavesOut)
{
    auto* osc = m_params->get_param_ ("/s1/osc1/semi");
    ASSERT_NE (osc, nullptr);
    auto& mask = m_params->rand_section_mask;
    // Both sections must be in the mask to begin with, or taking one out below would prove
    // nothing.
    ASSERT_TRUE (mask[(size_t) (osc->ui_section % 100)] && mask[(size_t) (cutoff->ui_section % 100)]);
    mask[(size_t) (cutoff->ui_section % 100)] = false;

    // The slot gets the end of the range where the editor's value is not, so a parameter that
    // takes over the patch's value is bound to change.
    for (auto* p : { osc, cutoff })
        slot (0).set_val (p->key, p->val == p->max ? p->min : p->max, false);

    auto const cutoff_before = (int) cutoff->val;
    auto const osc_before = (int) osc->val;
    // Draws come out as 0, and with a count of one the patch can only be slot 0.
    rng->fallback = 0;
    Options by_mask;
    by_mask.name_filter = "/s1/";
    by_mask.update = true;
    m_params->rand (args (3, 1, 100, 0, 0), by_mask);

    EXPECT_EQ ((int) cutoff->val, cutoff_before) << "the filter is left out";
    EXPECT_NE ((int) osc->val, osc_before);
    EXPECT_EQ ((int) osc->val, slot (0).get_val0 (osc->key, -1, "t"));
}

TEST_F (RandOnDeviceTest, MorphWalksFromTheFirstPatchToTheSecond)
{
    morph_between_cutoffs (20, 80);
    auto& registry = *m_hub->get_params();

    struct Case { float position; int expected; };
    // Positions run from 0 to 127: 63.5 is halfway, 20 + (80 - 20) / 2 = 50. Position 0 has to
    // come last, as the check after the loop relies on it.
    for (auto const c : { Case { 63.5f, 50 }, Case { 127.0f, 80 }, Case { 0.0f, 20 } })
    {
        SCOPED_TRACE (c.position);
        m_device->clear_received();
        Parameters::Morph_Options how;
        how.position = c.position;
        how.send = true;
        registry.morph (slot (0), slot (1), how);
        settle();
        auto const got = device_got();
        // Searches the record instead of comparing all of it, since the second part's cutoff
        // differs between the slots too.
        EXPECT_NE (std::find (got.begin(), got.end(), Bytes { 0xb0, 74, (juce::uint8) c.expected }), got.end());
        EXPECT_EQ (value ("/s1/filter/cutoff"), c.expected);
    }

    // Nothing to do where both patches agree and there is no noise.
    m_device->clear_received();
    Parameters::Morph_Options again;
    again.position = 0.0f;
    again.send = true;
    // The loop left the values at position 0, so the same position changes nothing and the count
    // is 0.
    EXPECT_EQ (registry.morph (slot (0), slot (1), again), 0);
}

TEST_F (RandOnDeviceTest, MorphNoiseDrawsFromTheRangeOrBetweenThePatches)
{
    morph_between_cutoffs (20, 80);
    auto& registry = *m_hub->get_params();
    auto* cutoff_2 = m_params->get_param_ ("/s2/filter/cutoff");

    // Both parts' cutoffs read byte 64 of the images, so both differ; each draws in turn.
    Parameters::Morph_Options up;
    up.position = 0.0f;
    up.noise = 50;
    // Each cutoff takes two draws here: 10 is under the noise of 50 and lets noise in, then 99 or
    // 98 is brought into the range by the remainder.
    rng->script ({ 10, 99, 10, 98 });
    registry.morph (slot (0), slot (1), up);
    EXPECT_EQ (value ("/s1/filter/cutoff"), cutoff->min + 99 % (cutoff->max - cutoff->min));
    EXPECT_EQ ((int) cutoff_2->val, cutoff_2->min + 98 % (cutoff_2->max - cutoff_2->min));

    // Negative noise stays between the two patches' values; a draw of 50 or more keeps the position's.
    Parameters::Morph_Options between;
    between.position = 0.0f;
    between.noise = -50;
    // For the first part 10 lets noise in and the 30 is added to 20, which stays below the other
    // patch's 80. The second part draws 60, which is not under 50, so it needs no further draw.
    rng->script ({ 10, 30, 60 });
    registry.morph (slot (0), slot (1), between);
    EXPECT_EQ (value ("/s1/filter/cutoff"), 20 + 30);
    EXPECT_EQ ((int) cutoff_2->val, 20);
}

TEST_F (RandOnDeviceTest, ExclusionsAreStoredEvenWhenEmpty)
{
    auto& registry = *m_hub->get_params();
    auto* attack = m_params->get_param_ ("/s1/env2/attack");

    // Starts with nothing excluded, so that the stored list holds just the two parameters excluded
    // below.
    for (auto* p : registry.get_params())
        p->rand_b = true;

    cutoff->rand_b = false;
    attack->rand_b = false;
    registry.rand_section_mask = { true, false, true };
    registry.store_exclude_maps (Parameters::Exclusion::randomise);

    auto& state = m_processor->get_app()->get_app_state();
    // The list comes out in index order, so the expected text is sorted the same way, whichever of
    // the two has the lower index.
    auto const low = juce::jmin (cutoff->index, attack->index), high = juce::jmax (cutoff->index, attack->index);
    EXPECT_EQ (state.get_setting ("exclude_rand", juce::String()), juce::String (low) + "," + juce::String (high));
    EXPECT_EQ (state.get_setting ("rand_sections", juce::String()), "1,0,1");

    cutoff->rand_b = true;
    attack->rand_b = true;
    registry.store_exclude_maps (Parameters::Exclusion::randomise);
    // has_setting tells an empty list from a missing one; get_setting with an empty fallback would
    // give the same text for both.
    EXPECT_TRUE (state.has_setting ("exclude_rand")) << "taken back in: an empty list, not the old one";
    EXPECT_EQ (state.get_setting ("exclude_rand", juce::String()), "");

    // The next start reads them back.
    cutoff->morph_include = false;
    registry.store_exclude_maps (Parameters::Exclusion::morph);
    // Turned back on in memory, so that only the stored list can clear it again.
    cutoff->morph_include = true;
    registry.apply_exclusions (state);
    EXPECT_FALSE (cutoff->morph_include);
    // The morph list leaves the randomise flag alone, and the stored randomise list is empty.
    EXPECT_TRUE (cutoff->rand_b);
    EXPECT_EQ (registry.rand_section_mask[0], true);
    EXPECT_EQ (registry.rand_section_mask[1], false);
}

} // namespace

// The LFO flags travel only inside a part's image: a morph that changes one sends the image
// once, when the move ends; a randomise that changes one sends it at its end.
TEST_F (RandOnDeviceTest, AFlagThatTravelsOnlyInTheImageReachesTheDeviceOnceTheMoveEnds)
{
    auto& registry = *m_hub->get_params();
    auto* flag = m_params->get_param_ ("/s1/lfo1/oneshot");
    ASSERT_NE (flag, nullptr);
    // The test depends on this: a flag with a message of its own would reach the device during the
    // move.
    ASSERT_TRUE (flag->image_only);

    for (auto const& [index, on] : { std::pair { 0, 0 }, std::pair { 1, 1 } })
    {
        slot (index).set_val (flag->key, on, false);
        // Renders the slot's values into its image, so it has to follow set_val.
        slot (index).to_sysex();
    }

    // The part's image as the editor's values render it.
    auto const image_dump = [this]
    {
        // Filled from the editor's values at the moment of the call, so the helper must run after
        // the change it is compared with.
        Bytes image (kf_test::EmulatedDevice::patch_size, 0);
        m_params->store_gui_to_sysex (image.data());
        return kf_test::EmulatedDevice::patch_dump (Mode::reruzov, 0, image);
    };

    m_device->clear_received();
    Parameters::Morph_Options how;
    how.send = true;

    // Steps of 1.0 are exact in a float, so the loop reaches 127 itself.
    for (float position = 0.0f; position <= 127.0f; position += 1.0f)
    {
        how.position = position;
        registry.morph (slot (0), slot (1), how);
    }

    settle();
    EXPECT_EQ (value (flag->key), 1) << "the editor follows the morph";
    EXPECT_TRUE (sysex_got().empty()) << "nothing while the move goes on";

    EXPECT_TRUE (registry.end_morph());
    settle();
    EXPECT_EQ (sysex_got(), std::vector<Bytes> { image_dump() });

    m_device->clear_received();
    EXPECT_FALSE (registry.end_morph()) << "sent once";
    settle();
    EXPECT_TRUE (sysex_got().empty());

    // A randomise of the flag alone sends the image at its end.
    m_device->clear_received();
    Options only_flag;
    only_flag.section = flag->ui_section;
    only_flag.name_filter = flag->key;
    only_flag.send = true;
    rng->script ({ 500, 0 });   // taken part; drawn at the bottom of its range
    registry.rand (args (0, 100, 0, 0, 0), only_flag);
    settle();
    // The morph left the flag at 1, so 0 is a real change. The image then goes out without a call
    // to end_morph.
    ASSERT_EQ (value (flag->key), 0);
    EXPECT_EQ (sysex_got(), std::vector<Bytes> { image_dump() });
}

// A whole sweep between two patches that differ in every value of the first part: the device
// gets each changed value once, every controller's values in one direction, and the editor
// ends on the second patch.
TEST_F (RandOnDeviceTest, AMorphSweepSendsEachChangedValueOnceInOrder)
{
    auto& registry = *m_hub->get_params();

    // Values sent on their own (the image-only flags have their own test above).
    auto const differing = [] (kel_midi::Parameter const* p)
    {
        // A parameter whose min equals its max cannot differ between the slots, so it is left out.
        return p != nullptr && p->key.startsWith ("/s1/") && p->max > p->min && ! p->image_only;
    };

    for (auto* p : registry.get_params())
        if (differing (p))
        {
            slot (0).set_val (p->key, p->min, false);
            slot (1).set_val (p->key, p->max, false);
        }

    // Done once all values are set, so that each image is rendered with every one of them.
    slot (0).to_sysex();
    slot (1).to_sysex();
    m_device->clear_received();

    Parameters::Morph_Options how;
    how.send = true;
    int changed = 0;

    // 128 positions with both ends included, so the last one is the second patch itself.
    for (int step = 0; step <= 127; ++step)
    {
        how.position = (float) step;
        // morph returns how many values it changed; the sum is held against the number of values
        // the device received.
        changed += registry.morph (slot (0), slot (1), how);
    }

    registry.end_morph();
    settle();
    // Guards the checks below, which would also pass on an empty record.
    ASSERT_GT (changed, 1000);

    // Every controller's values as the device got them, by channel: plain CCs by number, NRPNs
    // by address.
    std::map<int, std::vector<int>> by_controller;
    // The address stays selected between messages: a data entry message carries none and belongs
    // to the last one set.
    int nrpn = 0;
    int sent = 0;

    for (auto const& m : device_got())
    {
        // Leaves out everything but three-byte control changes, such as system exclusive messages.
        if (m.size() != 3 || (m[0] & 0xf0) != 0xb0)
            continue;

        // The channel sits in bits 20 to 23, above the NRPN mark 0x10000 and the 14-bit address,
        // so keys cannot clash: status 0xb1 with address 130 gives 0x110082.
        auto const channel = (m[0] & 0x0f) << 20;

        // 0x63 and 0x62 set the high and low seven bits of the address. 0x06 opens a value with
        // its high seven bits and 0x26 completes that same value: 2 then 44 makes 2 * 128 + 44 =
        // 300. Only the first of the pair adds to sent, so the value counts once.
        if (m[1] == 0x63)
            nrpn = (m[2] << 7) | (nrpn & 0x7f);
        else if (m[1] == 0x62)
            nrpn = (nrpn & ~0x7f) | m[2];
        else if (m[1] == 0x06)
            by_controller[channel | 0x10000 | nrpn].push_back (m[2] << 7), ++sent;
        else if (m[1] == 0x26 && ! by_controller[channel | 0x10000 | nrpn].empty())
            by_controller[channel | 0x10000 | nrpn].back() |= m[2];
        else
            by_controller[channel | m[1]].push_back (m[2]), ++sent;
    }

    EXPECT_EQ (sent, changed) << "each changed value once";

    for (auto const& [controller, values] : by_controller)
    {
        SCOPED_TRACE (controller);
        // The direction is read from the two ends, so a controller may run downwards as long as it
        // does so throughout.
        auto const rising = values.back() >= values.front();

        // The comparison is strict, so a value sent twice in a row fails too. A controller with a
        // single value has nothing to compare.
        for (size_t i = 1; i < values.size(); ++i)
            EXPECT_TRUE (rising ? values[i] > values[i - 1] : values[i] < values[i - 1]) << i;
    }

    // Every value the sweep moved ends on the second patch's.
    for (auto* p : registry.get_params())
        if (differing (p) && (int) p->val != p->min)
            EXPECT_EQ ((int) p->val, slot (1).get_val (p->key)) << p->key;
}
