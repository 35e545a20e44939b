// The envelope curve and the envelope editor: the polyline of every envelope type, the frame and
// the disabled curve, the stage callbacks by type, values from other threads through the stage
// attachments (wide values included), teardown while values keep changing, the three layouts of
// the two settings with missing or foreign dials, caption font sizes, dial moves through the
// listener, and a rendered envelope section pair (build/test/screenshots/envelope.png).

#include "kel_app/AppState.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/envelope/Envelope.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/MessagePump.h"
#include "support/device/RecordingHub.h"
#include "support/device/ReruzovOnDevice.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>

namespace
{

using kel_gui::Envelope;
using kel_gui::EnvelopeDisplay;
using kel_midi::Parameter;
using kel_midi::Set;
using Points = std::vector<juce::Point<int>>;
using Seg = EnvelopeDisplay::Segment;
using Stage = EnvelopeDisplay::Stage;

// Turns the points into readable text for a failure message; the streamed call is evaluated when
// the comparison fails.
juce::String describe (Points const& points)
{
    juce::StringArray parts;

    for (auto const& p : points)
        parts.add ("(" + juce::String (p.x) + ", " + juce::String (p.y) + ")");

    return parts.joinIntoString (" ");
}

//==============================================================================
// The curve

TEST (EnvelopeDisplay, PolylineOfEachTypeFollowsTheValues)
{
    struct Value
    {
        Stage stage;
        // Kept as a double, like the display's values, and not limited to the stage's maximum: one
        // case passes a sustain of 200.
        double value;
    };

    struct Case
    {
        char const* name;
        EnvelopeDisplay::Type type;
        std::vector<Value> values;
        Points expected;
    };

    // A 104 x 64 display: drawing area 100 x 60, inset by 2.
    std::vector<Case> const cases {
        { "adsr at the initial values", EnvelopeDisplay::type_adsr, {},
          { { 2, 62 }, { 2, 2 }, { 2, 62 }, { 77, 62 }, { 77, 62 } } },
        { "adsr at full values", EnvelopeDisplay::type_adsr,
          { { Stage::attack_time, 127 }, { Stage::decay_time, 127 }, { Stage::sustain_level, 127 }, { Stage::release_time, 127 } },
          { { 2, 62 }, { 27, 2 }, { 52, 2 }, { 77, 2 }, { 102, 62 } } },
        { "adsr with the sustain above its maximum stops at the top", EnvelopeDisplay::type_adsr,
          { { Stage::sustain_level, 200 } },
          { { 2, 62 }, { 2, 2 }, { 2, 2 }, { 77, 2 }, { 77, 62 } } },
        { "ahd: three columns of 33", EnvelopeDisplay::type_ahd,
          { { Stage::attack_time, 127 }, { Stage::hold_time, 127 }, { Stage::decay_time, 127 } },
          { { 2, 62 }, { 35, 2 }, { 68, 2 }, { 101, 62 } } },
        { "ahdsr with partial times", EnvelopeDisplay::type_ahdsr,
          { { Stage::attack_time, 64 }, { Stage::hold_time, 32 }, { Stage::decay_time, 127 }, { Stage::sustain_level, 64 },
            { Stage::release_time, 127 } },
          { { 2, 62 }, { 12, 2 }, { 17, 2 }, { 37, 31 }, { 82, 31 }, { 102, 62 } } },
        { "aadsr with its two levels", EnvelopeDisplay::type_aadsr,
          { { Stage::attack_time, 127 }, { Stage::attack_level, 100 }, { Stage::attackdecay_time, 64 },
            { Stage::attackdecay_level, 50 }, { Stage::decay_time, 127 }, { Stage::sustain_level, 30 } },
          { { 2, 62 }, { 22, 14 }, { 32, 38 }, { 52, 47 }, { 82, 47 }, { 82, 62 } } },
        { "ad: two columns", EnvelopeDisplay::type_ad, { { Stage::attack_time, 127 }, { Stage::decay_time, 127 } },
          { { 2, 62 }, { 52, 2 }, { 102, 62 } } },
        { "dahdsr: six columns of 16", EnvelopeDisplay::type_dahdsr,
          { { Stage::delay_time, 127 }, { Stage::attack_time, 127 }, { Stage::decay_time, 127 }, { Stage::sustain_level, 127 },
            { Stage::release_time, 127 } },
          { { 2, 62 }, { 18, 62 }, { 34, 2 }, { 34, 2 }, { 50, 2 }, { 82, 2 }, { 98, 62 } } },
        { "dadsr: the delay runs flat along the bottom", EnvelopeDisplay::type_dadsr,
          { { Stage::delay_time, 127 }, { Stage::attack_time, 127 }, { Stage::decay_time, 127 }, { Stage::sustain_level, 127 },
            { Stage::release_time, 127 } },
          { { 2, 62 }, { 22, 62 }, { 42, 2 }, { 62, 2 }, { 82, 2 }, { 102, 62 } } },
        { "ar: the release starts where the attack ends", EnvelopeDisplay::type_ar,
          { { Stage::attack_time, 64 }, { Stage::release_time, 127 } },
          { { 2, 62 }, { 27, 2 }, { 77, 62 } } },
        { "type 0 has no curve", EnvelopeDisplay::type_none, { { Stage::attack_time, 127 } }, {} },
        { "an unknown type has no curve", (EnvelopeDisplay::Type) 9, { { Stage::attack_time, 127 } }, {} },
    };

    kel_midi::Parameters registry;

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The registry is empty, so no parameter feeds this display and the values written below
        // are the sole input.
        EnvelopeDisplay display (registry, c.type, "/env");
        display.setSize (104, 64);

        // Stages a case leaves out stay at 0. In the aadsr case the release is left out, so the
        // curve drops straight down at x 82.
        for (auto const& v : c.values)
            display.values[(size_t) v.stage] = v.value;

        // Traced for "ahdsr with partial times": five stages share 100 pixels, 20 each. Attack 64
        // ends at 2 + 20 * 64 / 127 = 12.08, cut to 12, and hold 32 adds 5 to reach 17. Sustain 64
        // lies at 62 - 60 * 64 / 127 = 31.76, cut to 31. It stretches to the start of the last
        // column, 2 + 4 * 20 = 82, wherever the decay ended.
        auto const got = display.get_polyline();
        EXPECT_EQ (got, c.expected) << describe (got);
    }
}

TEST (EnvelopeDisplay, AZeroMaximumDrawsTheStageAsEmpty)
{
    // A maximum of 0 would divide by zero: the stage takes no time instead of an endless one.
    kel_midi::Parameters registry;
    EnvelopeDisplay display (registry, EnvelopeDisplay::type_adsr, {});
    display.setSize (104, 64);
    display.values[Stage::attack_time] = 50;
    display.maxima[Stage::attack_time] = 0;
    display.values[Stage::release_time] = 127;
    // A negative maximum has to count as empty too. Used as it stands, 127 / -5 of a 25 pixel
    // column would send the release 635 pixels to the left.
    display.maxima[Stage::release_time] = -5;

    // The same points as an adsr with nothing set: the attack rises straight up at x 2 and the
    // release has no width at x 77.
    EXPECT_EQ (display.get_polyline(), (Points { { 2, 62 }, { 2, 2 }, { 2, 62 }, { 77, 62 }, { 77, 62 } }));
}

TEST (EnvelopeDisplay, TypesBuildTheirSegmentsAndKeepTheValues)
{
    struct Case
    {
        EnvelopeDisplay::Type type;
        std::vector<Seg::Type> stages;
    };

    Case const cases[] = {
        { EnvelopeDisplay::type_none, {} },
        { EnvelopeDisplay::type_adsr, { Seg::attack, Seg::decay, Seg::sustain, Seg::release } },
        { EnvelopeDisplay::type_ahd, { Seg::attack, Seg::hold, Seg::decay } },
        { EnvelopeDisplay::type_ahdsr, { Seg::attack, Seg::hold, Seg::decay, Seg::sustain, Seg::release } },
        { EnvelopeDisplay::type_aadsr, { Seg::attack, Seg::attack_decay, Seg::decay, Seg::sustain, Seg::release } },
        { EnvelopeDisplay::type_ad, { Seg::attack, Seg::decay } },
        { EnvelopeDisplay::type_dahdsr, { Seg::delay, Seg::attack, Seg::hold, Seg::decay, Seg::sustain, Seg::release } },
        { EnvelopeDisplay::type_dadsr, { Seg::delay, Seg::attack, Seg::decay, Seg::sustain, Seg::release } },
        { EnvelopeDisplay::type_ar, { Seg::attack, Seg::release } },
        { (EnvelopeDisplay::Type) -1, {} },
    };

    kel_midi::Parameters registry;
    EnvelopeDisplay display (registry, EnvelopeDisplay::type_dahdsr, {});
    // Set once, before the loop, and read after each change of type. It has to survive even the
    // types that have no sustain or no segments.
    display.values[Stage::sustain_level] = 99;

    for (auto const& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        display.set_type (c.type);
        std::vector<Seg::Type> got;

        for (auto const& s : display.get_segments())
        {
            got.push_back (s.type);
            // The sustain's handle position differs from the other segments', and this holds in
            // whichever type the segment appears.
            EXPECT_EQ (s.handle_pos, s.type == Seg::sustain ? 2 : 3);
        }

        // The order counts as well as the content, since the polyline is drawn from the segments
        // one after the other.
        EXPECT_EQ (got, c.stages);
        EXPECT_EQ (display.values[Stage::sustain_level], 99.0);
    }

    // The last case left no segments, so this one is alone in the list. It shows that a position
    // passed in is used in place of the usual 3 for a decay.
    display.add_segment (Seg::decay, 5);
    EXPECT_EQ (display.get_segments().back().handle_pos, 5);
}

// A parent that can be disabled, on a black ground so that a transparent display shows it.
struct Display_Board : juce::Component
{
    Display_Board()
    {
        addAndMakeVisible (display);
        display.setBounds (0, 0, 104, 64);
        setSize (104, 64);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::Image snapshot() { return createComponentSnapshot (getLocalBounds()); }

    // Declared before the display, which is built with a reference to it; members are made in this
    // order and destroyed in reverse.
    kel_midi::Parameters registry;
    EnvelopeDisplay display { registry, EnvelopeDisplay::type_adsr, {} };
};

TEST (EnvelopeDisplay, PaintsTheFrameAndTheCurveGreyWhenDisabled)
{
    juce::Colour const section_colour (0xff40c0ff);
    juce::Colour const grey (EnvelopeDisplay::disabled_curve_colour);
    Display_Board board;
    board.display.foreground = section_colour;
    board.display.values[Stage::sustain_level] = 127;

    // The sustain runs along the top of the drawing area (y 2) from x 2 to x 77; the stroke is two
    // pixels wide, so rows 1 and 2 are covered. The frame is row 0.
    auto const enabled = board.snapshot();
    EXPECT_EQ (enabled.getPixelAt (50, 0), section_colour);
    EXPECT_EQ (enabled.getPixelAt (0, 30), section_colour);
    EXPECT_EQ (enabled.getPixelAt (60, 2), section_colour);
    // Well below the sustain line and away from the frame, so the board's black must show through.
    EXPECT_EQ (enabled.getPixelAt (60, 30), juce::Colours::black) << "the background is transparent";

    // The parent is disabled, not the display. In JUCE a child counts as disabled when its parent
    // is, so this is how a whole section greys its curve.
    board.setEnabled (false);
    auto const disabled = board.snapshot();
    EXPECT_EQ (disabled.getPixelAt (60, 2), grey);
    EXPECT_EQ (disabled.getPixelAt (60, 1), grey);
    EXPECT_EQ (disabled.getPixelAt (50, 0), section_colour) << "the frame keeps the foreground colour";

    // Without segments only the frame is drawn.
    board.setEnabled (true);
    board.display.set_type (EnvelopeDisplay::type_none);
    auto const frame_only = board.snapshot();
    EXPECT_EQ (frame_only.getPixelAt (50, 0), section_colour);
    // The area covers x 2 to 101 and y 1 to 62, which leaves out the frame's own pixels at the
    // edges. The row that held the upper half of the sustain stroke is inside it.
    EXPECT_EQ (kf_test::pixels_near (frame_only, { 2, 1, 100, 62 }, section_colour, 40), 0);
}

//==============================================================================
// The editor on a registry of its own: every stage key exists under one prefix

class EnvelopeRegistry : public ::testing::Test
{
protected:
    // Builds one parameter for each stage key, plus attack2 and release2 for the test of the name
    // suffix. The range is wide enough for the extremes the tests set, -3000 and 5000, so those
    // values arrive unchanged.
    void SetUp() override
    {
        for (auto const* stage : { "delay", "attack", "attacklevel", "adtime", "adlevel", "hold", "decay", "sustain", "release",
                                   "attack2", "release2" })
        {
            Parameter t (juce::String ("synth/veg/") + stage, 0);
            t.min = -3000;
            t.max = 5000;
            t.add (m_registry);
        }

        // The prefix is taken from the key as the registry holds it, not from the text passed in.
        // This relies on "delay" being the first parameter added, which the assertion below
        // confirms.
        auto const& key = m_registry.get_params().front()->key;
        prefix = key.upToLastOccurrenceOf ("/", false, false);
        ASSERT_EQ (key, prefix + "/delay");
    }

    // The stage is given with its leading slash, as in "/attack". It must be a key made in SetUp,
    // because the pointer is used without a check.
    Parameter& param (juce::String const& stage) { return *m_registry.get_param_ (prefix + stage); }

    // Sets the stage's value on a thread of its own, as the MIDI input thread does.
    void set_from_thread (juce::String const& stage, int value)
    {
        // The parameter is looked up on the calling thread, so the new thread does nothing but set
        // the value. The join means the value is in place on return, while whatever was posted to
        // the message thread still waits for a pump.
        auto& p = param (stage);
        std::thread ([&p, value] { p.set_val (value, Set::no_dirty_notice); }).join();
    }

    // Declared ahead of the registry, which takes its address and so must be destroyed first.
    kf_test::RecordingHub m_hub;
    kel_midi::Parameters m_registry { &m_hub };
    juce::String prefix;
};

TEST_F (EnvelopeRegistry, CallbacksAreRegisteredByType)
{
    struct Case
    {
        EnvelopeDisplay::Type type;
        juce::StringArray stages;
    };

    Case const cases[] = {
        { EnvelopeDisplay::type_none, {} },
        { EnvelopeDisplay::type_adsr, { "/attack", "/decay", "/sustain", "/release" } },
        { EnvelopeDisplay::type_ahd, { "/attack", "/hold", "/decay" } },
        { EnvelopeDisplay::type_ahdsr, { "/attack", "/hold", "/decay", "/sustain", "/release" } },
        { EnvelopeDisplay::type_aadsr, { "/attack", "/attacklevel", "/adtime", "/adlevel", "/decay", "/sustain", "/release" } },
        { EnvelopeDisplay::type_ad, { "/attack", "/decay" } },
        { EnvelopeDisplay::type_dahdsr, { "/delay", "/attack", "/hold", "/decay", "/sustain", "/release" } },
        { EnvelopeDisplay::type_dadsr, { "/delay", "/attack", "/decay", "/sustain", "/release" } },
        { EnvelopeDisplay::type_ar, { "/attack", "/release" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        Envelope envelope (m_registry);
        // The -1 asks for plain keys; a number such as 2 is appended to some of them, as a later
        // test shows.
        envelope.set_type (c.type, prefix, -1);
        juce::StringArray expected;

        for (auto const& s : c.stages)
            expected.add (prefix + s);

        // StringArray compares in order, so the callbacks must be registered in the order listed.
        // The aadsr type has seven keys for its five segments, because the attack and the attack
        // decay each bring a level besides a time.
        EXPECT_EQ (envelope.get_registered_keys(), expected);
        EXPECT_EQ (envelope.display.get_type(), c.type);
        EXPECT_TRUE (envelope.display.isVisible());
        EXPECT_EQ (envelope.display.getParentComponent(), &envelope);
    }
}

TEST_F (EnvelopeRegistry, TheCurveStartsFromTheValuesAndFollowsOnlyItsStages)
{
    param ("/attack").set_val (40, Set::no_dirty_notice);
    param ("/sustain").set_val (90, Set::no_dirty_notice);

    Envelope envelope (m_registry);
    envelope.set_type (EnvelopeDisplay::type_adsr, prefix, -1);
    auto& values = envelope.display.values;
    EXPECT_EQ (values[Stage::attack_time], 40.0) << "the callbacks run once at registration";
    EXPECT_EQ (values[Stage::sustain_level], 90.0);

    // On the message thread the value is shown at once; a stage the type lacks changes nothing.
    param ("/decay").set_val (70, Set::no_dirty_notice);
    param ("/delay").set_val (55, Set::no_dirty_notice);
    param ("/hold").set_val (56, Set::no_dirty_notice);
    // No pump is needed here: the value was set on the message thread, so the callback has already
    // run.
    EXPECT_EQ (values[Stage::decay_time], 70.0);
    EXPECT_EQ (values[Stage::delay_time], 0.0);
    EXPECT_EQ (values[Stage::hold_time], 0.0);

    // A second set_type replaces the callbacks of the first.
    envelope.set_type (EnvelopeDisplay::type_dadsr, prefix, -1);
    // The 55 was stored while the adsr curve ignored it. Registering the delay stage runs its
    // callback, which brings the stored value in.
    EXPECT_EQ (values[Stage::delay_time], 55.0);
    // Five keys, not nine: the four of the adsr type are gone.
    EXPECT_EQ (envelope.get_registered_keys().size(), 5);
}

TEST_F (EnvelopeRegistry, ANameSuffixGoesOnTheAttackAndReleaseKeysOnly)
{
    Envelope envelope (m_registry);
    envelope.set_type (EnvelopeDisplay::type_adsr, prefix, 2);

    EXPECT_EQ (envelope.get_param_name ("/attack"), prefix + "/attack2");
    EXPECT_EQ (envelope.get_registered_keys(),
               juce::StringArray (prefix + "/attack2", prefix + "/decay", prefix + "/sustain", prefix + "/release2"));

    // The plain attack key still exists in the registry, but this envelope does not listen to it,
    // so the curve must stay at 0.
    param ("/attack").set_val (11, Set::no_dirty_notice);
    EXPECT_EQ (envelope.display.values[Stage::attack_time], 0.0);
    param ("/attack2").set_val (12, Set::no_dirty_notice);
    EXPECT_EQ (envelope.display.values[Stage::attack_time], 12.0);

    // The dial moves go to the suffixed keys for attack and release, to the plain ones otherwise.
    juce::Slider attack, attack2, release2, decay;

    // The range comes first, since a JUCE slider starts with 0 to 10 and would hold a value of 21
    // at 10.
    for (auto* s : { &attack, &attack2, &release2, &decay })
        s->setRange (-3000, 5000, 1);

    param ("/attack").control = &attack;
    param ("/attack2").control = &attack2;
    param ("/release2").control = &release2;
    param ("/decay").control = &decay;
    // The envelope finds the slider through the parameter's control pointer. With the suffix 2,
    // the move for attack goes to attack2, and the slider on the plain key keeps its 0.
    envelope.attack_updated (21);
    envelope.release_updated (22);
    envelope.decay_updated (23);
    EXPECT_EQ (attack.getValue(), 0.0);
    EXPECT_EQ (attack2.getValue(), 21.0);
    EXPECT_EQ (release2.getValue(), 22.0);
    EXPECT_EQ (decay.getValue(), 23.0);

    // The sliders are locals and die before the registry, so the parameters must let go of them.
    for (auto const* stage : { "/attack", "/attack2", "/release2", "/decay" })
        param (stage).control = nullptr;
}

// Each stage of each type shows its own parameter's value, set on another thread, and no other:
// small values, values past 1023 and negative ones alike; a stage the type lacks shows nothing.
TEST_F (EnvelopeRegistry, EachStageShowsOnlyItsOwnParameterWhateverTheValue)
{
    using D = EnvelopeDisplay;

    struct Case
    {
        D::Type type;
        char const* stage;
        int value;
        Stage shown;   // num_stages: nothing changes
    };

    Case const cases[] = {
        { D::type_aadsr, "/attack", 5, Stage::attack_time },
        { D::type_dahdsr, "/hold", 1023, Stage::hold_time },
        { D::type_ahd, "/decay", 7, Stage::decay_time },
        { D::type_adsr, "/sustain", 100, Stage::sustain_level },
        { D::type_ar, "/release", 9, Stage::release_time },
        { D::type_aadsr, "/attacklevel", 3, Stage::attack_level },
        { D::type_aadsr, "/adlevel", 4, Stage::attackdecay_level },
        { D::type_aadsr, "/adtime", 6, Stage::attackdecay_time },
        { D::type_dadsr, "/delay", -3000, Stage::delay_time },
        { D::type_adsr, "/hold", 12, Stage::num_stages },
        { D::type_ar, "/sustain", 11, Stage::num_stages },
        { D::type_dahdsr, "/sustain", -5, Stage::sustain_level },
        { D::type_ahdsr, "/decay", 4000, Stage::decay_time },
        { D::type_dadsr, "/release", 5000, Stage::release_time },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stage) + " " + juce::String (c.value));
        Envelope envelope (m_registry);
        envelope.set_type (c.type, prefix, -1);
        // Copied after set_type, because the registry keeps values from earlier cases and
        // registration loads them. The last sustain case, for example, starts from the 11 that the
        // ar case stored although its curve did not show it.
        auto const before = envelope.display.values;

        set_from_thread (c.stage, c.value);
        kf_test::pump_pending();
        auto expected = before;

        if (c.shown != Stage::num_stages)
            expected[(size_t) c.shown] = c.value;

        // The whole array is compared, so a value that lands in a second stage fails just as one
        // that lands in the wrong stage does.
        EXPECT_EQ (envelope.display.values, expected);
    }
}

TEST_F (EnvelopeRegistry, ValuesFromAnotherThreadArriveOnTheMessageThreadInTheirOwnStage)
{
    Envelope envelope (m_registry);
    envelope.set_type (EnvelopeDisplay::type_aadsr, prefix, -1);
    // Clears anything still queued from the registration, so the changes seen below come from the
    // values set in the loop.
    kf_test::pump_pending();
    auto& values = envelope.display.values;

    struct Case
    {
        char const* stage;
        int value;
        Stage shown;
    };

    // Values outside 0..1023 once spilled into a neighbouring stage (1500 as decay reads as
    // sustain 476, -5 as sustain reads as decay 1019).
    Case const cases[] = {
        { "/sustain", 100, Stage::sustain_level },
        { "/decay", 1500, Stage::decay_time },
        { "/sustain", -5, Stage::sustain_level },
        { "/attack", 1024, Stage::attack_time },
        { "/adlevel", -3000, Stage::attackdecay_level },
        { "/release", 5000, Stage::release_time },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stage) + " " + juce::String (c.value));
        // A copy, although values is a reference: auto drops the reference, so the comparison
        // after the set is against the old state.
        auto const before = values;
        set_from_thread (c.stage, c.value);
        // The setting thread has been joined by now, so this is no race: the curve can change only
        // when this thread runs its messages.
        EXPECT_EQ (values, before) << "the other thread only posts";

        kf_test::pump_pending();
        auto expected = before;
        expected[(size_t) c.shown] = c.value;
        EXPECT_EQ (values, expected);
    }
}

TEST_F (EnvelopeRegistry, ADestroyedEnvelopeIsNeverReached)
{
    // The envelope lives in storage the test owns; after it is destroyed the storage is filled
    // with a pattern. A callback left behind would write into it, or crash on it.
    alignas (Envelope) unsigned char storage[sizeof (Envelope)];
    // Built in place so that the memory outlives the object and can be examined afterwards. It
    // also means the destructor has to be called by hand.
    auto* envelope = new (storage) Envelope (m_registry);
    envelope->set_type (EnvelopeDisplay::type_dahdsr, prefix, -1);

    // A value posted while it lived, delivered after it died, is dropped.
    set_from_thread ("/decay", 33);
    envelope->~Envelope();
    std::memset (storage, 0x5a, sizeof (storage));

    for (auto const* stage : { "/delay", "/attack", "/hold", "/decay", "/sustain", "/release" })
    {
        SCOPED_TRACE (stage);
        // Tries both routes to a callback: a set on this thread, which would call it directly, and
        // one on another thread, which would post it. The values differ, so the second set is a
        // real change as well.
        param (stage).set_val (77, Set::no_dirty_notice);
        set_from_thread (stage, 78);
    }

    kf_test::pump_pending();

    // Any byte that is not the pattern means something wrote to the envelope after its end.
    for (auto const byte : storage)
        ASSERT_EQ (byte, 0x5a);
}

//==============================================================================
// The editor in an envelope section, on the Reruzov's synth-1 parameters

// A plain envelope section: labelled dials bound to the stage parameters, laid out side by side,
// and the envelope laid over them at the end of the section's layout.
struct Env_Section : kel_gui::UIComponent_Base
{
    Env_Section (kel_app::AudioApp_Interface* application, kel_midi::Parameters& registry, juce::String const& title,
                 juce::String const& path_prefix, EnvelopeDisplay::Type type, juce::StringArray const& stages)
        : UIComponent_Base (application, title), envelope (registry), prefix (path_prefix)
    {
        for (auto const& stage : stages)
        {
            // The same key is used twice: here for the parameter handed to the dial, and below to
            // bind the dial to it.
            auto* p = registry.get_param_ (prefix + "/" + stage);
            auto* dial = new kel_gui::LabelSlider (stage.substring (0, 1).toUpperCase() + stage.substring (1), false, p);
            // The owned array deletes the dial; adding it to the section as a child does not pass
            // ownership.
            dials.add (dial);
            addAndMakeVisible (dial);
            dial->slider.setSliderStyle (juce::Slider::LinearVertical);
            dial->slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            dial->set_has_label (true, kel_gui::LabeledControl::Pos::above, -1, 16, 15, -1, {});
            bound.add (add_control_component (dial, prefix + "/" + stage, -1));
        }

        // Fixed here, so dials that a test appends later are neither placed by resized nor passed
        // on as stages.
        stage_count = stages.size();
        envelope.set_type (type, prefix, -1);
        add_component (&envelope);
    }

    void paint (juce::Graphics& g) override
    {
        UIComponent_Base::paint (g);
        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        // The title ends at y 20, just above the dials, which start at 22.
        g.drawText (getName(), 8, 2, getWidth() - 16, 18, juce::Justification::centredLeft);
    }

    // The section's own layout: the dials side by side under the title, then the envelope.
    void resized() override
    {
        // Puts the dials back to full height on each layout. The envelope may have shrunk them to
        // a strip last time, and it derives its own area from where they stand, so it has to come
        // last.
        for (int j = 0; j < stage_count; ++j)
            if (auto* dial = dynamic_cast<juce::Component*> (dials[j]))
                dial->setBounds (dial_x (j), dial_y, dial_w, getHeight() - dial_y - 6);

        // An empty order means the dials are taken as they stand in the array; a test fills it to
        // choose other indexes.
        envelope.set_bounds (dials, stage_count, order);
    }

    // With the gap of 4 that the expected bounds use, the dials start at 8, 62, 116 and 170.
    static int dial_x (int j) { return 8 + j * (dial_w + Envelope::dial_gap); }

    static constexpr int dial_y = 22;
    static constexpr int dial_w = 50;

    juce::OwnedArray<kel_gui::UIControl> dials;
    std::vector<int> order;
    juce::Array<bool> bound;
    int stage_count = 0;   // the stage dials: the first entries of dials
    Envelope envelope;
    juce::String prefix;
};

class EnvelopeOnDevice : public kf_test::ReruzovOnDeviceTest
{
protected:
    void SetUp() override
    {
        start_and_fetch (Mode::reruzov);
        show (true, true);
    }

    // The sections refer to the application and its registry, so they are destroyed while both
    // still exist. The two settings are then switched back on, whatever a test left them at.
    void TearDown() override
    {
        sections.clear();
        show (true, true);
    }

    kel_app::AppState& state() { return m_processor->get_app()->get_app_state(); }

    void show (bool curve, bool dials)
    {
        state().set_setting ("show_env", curve);
        state().set_setting ("show_env_controls", dials);
    }

    Env_Section& amp_section (int w = 240, int h = 150)
    {
        // Held by pointer, so the references handed out stay valid when a second section makes the
        // vector grow.
        sections.push_back (std::make_unique<Env_Section> (m_processor->get_app(), *m_params, "Amp Envelope", "/s1/env1",
                                                           EnvelopeDisplay::type_adsr,
                                                           juce::StringArray { "attack", "decay", "sustain", "release" }));
        auto& s = *sections.back();
        // Giving the section its size runs resized, so it is already laid out, under the settings
        // in force now, when the caller gets it.
        s.setSize (w, h);
        return s;
    }

    Env_Section& mod_section (int w = 300, int h = 150)
    {
        sections.push_back (std::make_unique<Env_Section> (m_processor->get_app(), *m_params, "Mod Envelope", "/s1/env3",
                                                           EnvelopeDisplay::type_dadsr,
                                                           juce::StringArray { "delay", "attack", "decay", "sustain", "release" }));
        auto& s = *sections.back();
        s.setSize (w, h);
        return s;
    }

    // The entry must be a labelled slider: the result of the cast is used unchecked, so an index
    // of the button or of the null entry is not allowed.
    kel_gui::LabelSlider& dial (Env_Section& s, int j) { return *dynamic_cast<kel_gui::LabelSlider*> (s.dials[j]); }

    std::vector<std::unique_ptr<Env_Section>> sections;
};

TEST_F (EnvelopeOnDevice, TheCurveFollowsDialsThreadsAndTheDevice)
{
    auto& section = amp_section();
    ASSERT_EQ (section.bound, juce::Array<bool> ({ true, true, true, true }));
    auto& values = section.envelope.display.values;
    EXPECT_EQ (values[Stage::attack_time], (double) value ("/s1/env1/attack"));
    EXPECT_EQ (values[Stage::sustain_level], (double) value ("/s1/env1/sustain"));

    // A dial moved by the user changes the parameter, which moves the curve at once.
    dial (section, 1).slider.setValue (21.0, juce::sendNotificationSync);
    EXPECT_EQ (value ("/s1/env1/decay"), 21);
    EXPECT_EQ (values[Stage::decay_time], 21.0);

    // A value set on another thread reaches the curve only through the message loop.
    auto& release = *m_params->get_param_ ("/s1/env1/release");
    std::thread ([&release] { release.set_val (99, Set::no_dirty_notice); }).join();
    // Also guards the test itself: a release already at 99 would make the check after the pump
    // meaningless.
    EXPECT_NE (values[Stage::release_time], 99.0);
    kf_test::pump_pending();
    EXPECT_EQ (values[Stage::release_time], 99.0);

    // A controller from the device is applied on the MIDI input thread.
    m_device->port().send_to_app (kf_test::EmulatedDevice::to_message ({ 0xb0, 73, 33 }));
    settle();
    EXPECT_EQ (value ("/s1/env1/attack"), 33);
    // The parameter is set on the input thread and the curve follows by a posted message, so the
    // wait here is for the second step.
    EXPECT_TRUE (kf_test::pump_until ([&values] { return values[Stage::attack_time] == 33.0; }));
}

TEST_F (EnvelopeOnDevice, SetBoundsShowsTheThreeSettingCases)
{
    struct Case
    {
        char const* name;
        bool curve, dials;
        bool envelope_visible;
        // Four dials with three gaps span 4 * 54 - 4 = 212. With dials shown, the curve gives up
        // 42 of the 122 pixels: 40 for the strip of dials and 2 between them. It then ends at y
        // 102 and the dials start at 104.
        juce::Rectangle<int> envelope_bounds;   // checked when visible
        bool dials_visible;
        int dial_y, dial_h;
        juce::Slider::SliderStyle style;
    };

    // Four dials 50 wide at y 22, 122 high (section 150 high).
    Case const cases[] = {
        { "curve and dials", true, true, true, { 8, 22, 4 * 54 - 4, 122 - 42 }, true, 22 + 122 - 40, 40,
          juce::Slider::LinearHorizontal },
        { "curve without dials", true, false, true, { 8, 22, 4 * 54 - 4, 122 - 2 }, false, 22, 122,
          juce::Slider::LinearHorizontal },
        { "no curve", false, true, false, {}, true, 22, 122, juce::Slider::LinearVertical },
        { "no curve: dials shown even when switched off", false, false, false, {}, true, 22, 122,
          juce::Slider::LinearVertical },
    };

    auto& section = amp_section();

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (c.curve, c.dials);
        // Called by hand because a changed setting does not alter the section's size, and the new
        // setting takes effect in the layout.
        section.resized();
        auto& envelope = section.envelope;
        EXPECT_EQ (envelope.isVisible(), c.envelope_visible);

        if (c.envelope_visible)
        {
            EXPECT_EQ (envelope.getBounds(), c.envelope_bounds);
            EXPECT_EQ (envelope.display.getBounds(), c.envelope_bounds.withZeroOrigin());
            // Both start as the opposite of what is expected, so the check cannot pass on values
            // the getter left alone.
            bool self = true, children = false;
            envelope.getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self);
            EXPECT_TRUE (children);
        }

        for (int j = 0; j < section.dials.size(); ++j)
        {
            SCOPED_TRACE (j);
            auto& d = dial (section, j);
            EXPECT_EQ (d.isVisible(), c.dials_visible);
            EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (Env_Section::dial_x (j), c.dial_y, 50, c.dial_h));
            EXPECT_EQ (d.slider.getSliderStyle(), c.style);
        }
    }

    // Five dials 50 wide: the curve spans 5 x 54 - 4 pixels.
    show (true, true);
    auto& mod = mod_section();
    mod.resized();
    EXPECT_EQ (mod.envelope.getWidth(), 266);
}

TEST_F (EnvelopeOnDevice, SetBoundsSkipsMissingAndForeignDials)
{
    auto& section = amp_section();
    auto* button = new kel_gui::MyTextButton ("Not a dial");
    // From here on the array holds the stage dials at 0 to 3, the button at 4 and the null entry
    // at 5; 17 lies past the end.
    section.dials.add (button);
    section.addAndMakeVisible (button);
    section.dials.add (nullptr);
    auto const button_bounds = juce::Rectangle<int> (300, 22, 50, 122);

    struct Case
    {
        char const* name;
        std::vector<int> order;
        int count;
        juce::Rectangle<int> envelope_bounds;   // empty: left as it was
        std::vector<int> laid_out;              // dials that moved into the strip
    };

    // The width stays 212 in the first four rows, even when entries are skipped or too few are
    // given: it follows from the count of 4, not from how many dials were found. The first entry
    // is different, because without it the envelope has no starting point and lays out nothing.
    Case const cases[] = {
        { "an index past the end and a null entry", { 0, 17, 5, 3 }, 4, { 8, 22, 212, 80 }, { 0, 3 } },
        { "the button is not a dial", { 0, 1, 4, 2 }, 4, { 8, 22, 212, 80 }, { 0, 1, 2 } },
        { "fewer indexes than dials", { 0, 1 }, 4, { 8, 22, 212, 80 }, { 0, 1 } },
        { "a negative index", { 0, -1, 2, 3 }, 4, { 8, 22, 212, 80 }, { 0, 2, 3 } },
        { "the first dial is missing", { 17, 1, 2, 3 }, 4, {}, {} },
        { "the first dial is null", { 5, 1, 2, 3 }, 4, {}, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        section.order = c.order;
        button->setBounds (button_bounds);
        // A size no layout would produce, so bounds that were left alone can be told from bounds
        // that were set.
        section.envelope.setBounds (1, 1, 1, 1);
        // The section first gives the four stage dials their full height, then the envelope
        // shrinks the ones it accepts. The button is outside the stage count, so a move of it
        // could come only from the envelope.
        section.resized();

        EXPECT_TRUE (section.envelope.isVisible());
        EXPECT_EQ (section.envelope.getBounds(), c.envelope_bounds.isEmpty() ? juce::Rectangle<int> (1, 1, 1, 1) : c.envelope_bounds);
        EXPECT_EQ (button->getBounds(), button_bounds);
        EXPECT_TRUE (button->isVisible());

        for (int j = 0; j < 4; ++j)
        {
            SCOPED_TRACE (j);
            auto const moved = std::find (c.laid_out.begin(), c.laid_out.end(), j) != c.laid_out.end();
            // The strip is 40 high; a dial the envelope passed over keeps the full 150 - 22 - 6 =
            // 122.
            EXPECT_EQ (dial (section, j).getHeight(), moved ? 40 : 122);
        }
    }
}

TEST_F (EnvelopeOnDevice, DialCaptionsTakeTheFontSize)
{
    auto& section = amp_section();
    auto* vel = new kel_gui::LabelSlider ("Vel", true, m_params->get_param_ ("/s1/env1/vel"));
    // Appended after the layout that told the envelope its four dials, so this one is not among
    // them although it is bound to a parameter under the same prefix.
    section.dials.add (vel);
    section.addAndMakeVisible (vel);
    vel->set_has_label (true, kel_gui::LabeledControl::Pos::above, -1, 16, 15, -1, {});
    ASSERT_TRUE (section.add_control_component (vel, juce::String ("/s1/env1/vel"), -1));

    struct Case
    {
        int size;
        float height;
    };

    // JUCE does not allow a font of no height and holds it at 0.1, which is what a size of 0 must
    // lead to without harm. The dials still store the 0 itself.
    for (auto const c : { Case { 11, 11.0f }, Case { 0, 0.1f }, Case { 15, 15.0f } })
    {
        SCOPED_TRACE (c.size);
        section.envelope.font_size = c.size;
        // The envelope's own layout passes the size on, so setting font_size has no effect on the
        // captions until this runs.
        section.envelope.resized();

        for (int j = 0; j < 4; ++j)
        {
            SCOPED_TRACE (j);
            EXPECT_EQ (dial (section, j).caption_font_size, c.size);
            EXPECT_EQ (dial (section, j).slider.caption_font_size, c.size);
            EXPECT_FLOAT_EQ (dial (section, j).caption.getFont().getHeight(), c.height);
        }

        EXPECT_EQ (vel->caption_font_size, 15) << "not a stage dial";
        EXPECT_FLOAT_EQ (vel->caption.getFont().getHeight(), 15.0f);
    }
}

TEST_F (EnvelopeOnDevice, ListenerOperationsMoveTheDialsAsTheUserWould)
{
    auto& section = mod_section();
    // Drops what was exchanged while the device was fetched, so a message found below was sent by
    // the moves that follow.
    m_device->clear_received();

    section.envelope.attack_updated (50);
    section.envelope.sustain_updated (60);
    section.envelope.delay_updated (70);
    exchange();

    // Index 1, since this section's first dial is the delay.
    EXPECT_EQ (dial (section, 1).slider.getValue(), 50.0);
    EXPECT_EQ (value ("/s1/env3/attack"), 50);
    EXPECT_EQ (value ("/s1/env3/sustain"), 60);
    EXPECT_EQ (value ("/s1/env3/delay"), 70);
    EXPECT_EQ (section.envelope.display.values[Stage::sustain_level], 60.0);

    // NRPN 0:15 (attack), 0:17 (sustain), 0:14 (delay) went out to the device.
    auto const got = device_got();
    // Looks for three messages in a row: controllers 0x63 and 0x62 choose the parameter, and 0x06
    // carries its value. Attack 50 is thus b0 63 00, b0 62 0f, b0 06 32. The condition i + 2 <
    // size also holds off the loop when fewer than three messages arrived, where size - 2 would
    // wrap around.
    auto const sent = [&got] (int lsb, int v)
    {
        for (size_t i = 0; i + 2 < got.size(); ++i)
            if (got[i] == Bytes { 0xb0, 0x63, 0x00 } && got[i + 1] == Bytes { 0xb0, 0x62, (juce::uint8) lsb }
                && got[i + 2] == Bytes { 0xb0, 0x06, (juce::uint8) v })
                return true;

        return false;
    };

    EXPECT_TRUE (sent (15, 50));
    EXPECT_TRUE (sent (17, 60));
    EXPECT_TRUE (sent (14, 70));

    // Stages without a parameter (or without a dial) are left alone.
    section.envelope.hold_updated (10);
    section.envelope.attacklevel_updated (10);
    section.envelope.attackdecay_updated (10);
    section.envelope.attackdecaylevel_updated (10);
    EXPECT_EQ (section.envelope.display.values[Stage::hold_time], 0.0);
}

//==============================================================================
// Rendered for review

struct Envelope_Board : juce::Component
{
    Envelope_Board() { setLookAndFeel (&look); }
    // The look is a member and goes before the component base does, so the component must stop
    // using it first.
    ~Envelope_Board() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    kel_gui::KnobforgeLookAndFeel look;
};

TEST_F (EnvelopeOnDevice, ScreenshotOfAnEnvelopeAndADisabledOne)
{
    juce::Colour const amp_colour (0xff40c0ff);
    juce::Colour const mod_colour (0xffffa040);

    struct Preset
    {
        char const* key;
        int value;
    };

    Preset const values[] = {
        { "/s1/env1/attack", 20 }, { "/s1/env1/decay", 80 },  { "/s1/env1/sustain", 90 }, { "/s1/env1/release", 60 },
        { "/s1/env3/delay", 40 },  { "/s1/env3/attack", 30 }, { "/s1/env3/decay", 60 },   { "/s1/env3/sustain", 70 },
        { "/s1/env3/release", 100 },
    };

    Envelope_Board board;
    board.setSize (600, 180);
    auto& amp = amp_section (250, 180);
    auto& mod = mod_section (310, 180);
    amp.envelope.display.foreground = amp_colour;
    mod.envelope.display.foreground = mod_colour;
    // The board does not own the sections. It is a local and goes first, which detaches them, and
    // TearDown then destroys them.
    board.addAndMakeVisible (amp);
    board.addAndMakeVisible (mod);
    amp.setTopLeftPosition (0, 0);
    mod.setTopLeftPosition (270, 0);
    mod.setEnabled (false);

    // The values change after the sections are built, as a loaded patch does; the window's
    // refresh brings the dials along.
    for (auto const& v : values)
        m_params->get_param_ (v.key)->set_val (v.value, Set::no_dirty_notice);

    m_params->update_ui (false);
    kf_test::pump_pending();
    // Dial 4 of this section is the release. Its value shows that the refresh reached the dials of
    // a disabled section too.
    EXPECT_EQ (dial (mod, 4).slider.getValue(), 100.0);

    auto const image = board.createComponentSnapshot (board.getLocalBounds());
    kf_test::save_png (image, "envelope.png");

    // The frames in the section colours, the curves where the values put them.
    auto const amp_frame = amp.envelope.getBounds() + amp.getPosition();
    auto const mod_frame = mod.envelope.getBounds() + mod.getPosition();
    EXPECT_EQ (image.getPixelAt (amp_frame.getCentreX(), amp_frame.getY()), amp_colour);
    EXPECT_EQ (image.getPixelAt (mod_frame.getCentreX(), mod_frame.getY()), mod_colour);

    // Both sustains are flat: probe the middle of each, on the stroke's lower row.
    auto const sustain_mid = [] (Envelope& e, juce::Point<int> origin)
    {
        // Both types end with sustain and release, so the last three points are the start of the
        // sustain, its end and the end of the release. The probe lies halfway between the first
        // two, which share one height.
        auto const points = e.display.get_polyline();
        auto const from = points[points.size() - 3], to = points[points.size() - 2];
        return origin + e.getPosition() + juce::Point<int> ((from.x + to.x) / 2, from.y);
    };

    auto const amp_probe = sustain_mid (amp.envelope, amp.getPosition());
    auto const mod_probe = sustain_mid (mod.envelope, mod.getPosition());
    EXPECT_EQ (image.getPixelAt (amp_probe.x, amp_probe.y), amp_colour);
    EXPECT_EQ (image.getPixelAt (mod_probe.x, mod_probe.y), juce::Colour (EnvelopeDisplay::disabled_curve_colour));

    // The dials sit in their strip under the curves, captions above the bars.
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_TRUE (dial (amp, j).isVisible());
        // The same gap of 2 between curve and strip as in the smaller sections, here with dials of
        // full height 180 - 22 - 6 = 152.
        EXPECT_EQ (dial (amp, j).getY(), amp.envelope.getBottom() + 2);
    }
}

} // namespace
