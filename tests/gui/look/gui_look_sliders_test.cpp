// The look and feel's sliders and knobs: the knob face it builds, image knobs and faders from a
// skin made here (each film-strip frame a flat colour that tells its index), the vector knob
// styles, tracks and thumbs, the slider layout and value box, and a skin change at the next
// paint. A sheet of every style is saved as build/test/screenshots/look_sliders.png.

#include "kel_app/AppState.h"
#include "kel_gui/laf/KnobFace.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/params/Parameter.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{

using juce::Slider;
using kel_app::Skin;
using kel_gui::KnobforgeLookAndFeel;
using kel_gui::MySlider;
using Mapping = kel_app::Mapping_Interface;

constexpr juce::uint32 fill_argb = 0xff30a0ff;        // the knobs' fill and thumb colour
constexpr juce::uint32 background_argb = 0xff204020;  // what the look paints over in the probes
// Half transparent, so it can be compared with a pixel only after being laid over the colour
// underneath, as the disabled knob cases do.
constexpr juce::uint32 dimmed_argb = 0x80606060;

juce::Colour const background { background_argb };
juce::Colour const fill { fill_argb };

// Alpha plays no part: two colours match when red, green and blue each differ by no more than the
// tolerance.
bool near (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    auto const close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

// A macro, so that a failure is reported at the line of the calling test. On failure the arguments
// are evaluated again for the message, so a drawing call passed as the actual colour runs a second
// time.
#define EXPECT_COLOUR_NEAR(actual, expected)                                                                     \
    EXPECT_TRUE (near ((actual), (expected))) << "got " << (actual).toDisplayString (false) << ", expected "   \
                                              << (expected).toDisplayString (false)

// Keeps the application's current skin for the test and puts it back after.
struct Skin_Scope
{
    // The skin is global state shared by the whole test program, so a test that left its own
    // behind would change the ones after it.
    ~Skin_Scope() { kel_app::AppState::m_current_skin = saved; }
    Skin const saved = kel_app::AppState::m_current_skin;
};

void use_skin (Skin const& skin) { kel_app::AppState::m_current_skin = skin; }

// Sets the style and adds no knob or slider images, so the style number decides how things are
// drawn.
Skin vector_skin (int style)
{
    Skin skin;
    skin.m_style = style;
    return skin;
}

juce::Image flat_image (juce::uint32 argb, int w = 8, int h = 8)
{
    // The pixels need no clearing when the image is made, because the next line fills the whole of
    // it.
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), juce::Colour (argb));
    return image;
}

//==============================================================================
// An image skin whose strips tell which frame was drawn: frame i of strip k is flat
// (2i, 40 + 50k, 200).

constexpr int frame_side = 16;

// Both varying channels fit in eight bits: frame 127 gives red 254 and strip 3 gives green 190. A
// step of 2 in red and 50 in green keeps neighbours apart after drawing.
juce::Colour frame_colour (int frame, int strip)
{
    return juce::Colour::fromRGB ((juce::uint8) (2 * frame), (juce::uint8) (40 + 50 * strip), 200);
}

struct Shown_Frame
{
    int frame, strip;
};

// The inverse of frame_colour(). Red 200 gives 201 / 2 = 100, and so does 199, so a red that comes
// out one too low still finds its frame. Green is rounded to the nearest strip: 140 gives 125 / 50
// = 2.
Shown_Frame frame_of (juce::Colour c) { return { (c.getRed() + 1) / 2, (c.getGreen() - 40 + 25) / 50 }; }

// Stacks 128 square frames from top to bottom, so frame i starts at y 16i and the strip is 2048
// pixels high.
juce::Image index_strip (int strip)
{
    juce::Image image (juce::Image::ARGB, frame_side, frame_side * 128, true);
    juce::Graphics g (image);

    for (int i = 0; i < 128; ++i)
    {
        g.setColour (frame_colour (i, strip));
        g.fillRect (0, i * frame_side, frame_side, frame_side);
    }

    return image;
}

// The strip number written into the green channel is also the slot in the images array, which lets
// tests compare what they read with enumerators such as Skin::Knob::BIPOLAR.
Skin index_knob_skin (float height_ratio = 1.0f)
{
    Skin skin;
    Skin::Knob knob;

    for (int strip = 0; strip < 4; ++strip)
        knob.images[(size_t) strip] = index_strip (strip);

    knob.height_ratio = height_ratio;
    skin.m_knobs.push_back (knob);
    return skin;
}

// Fader images, each a flat colour.
namespace fader
{
    constexpr juce::uint32 back = 0xff202080, fill = 0xff20c020, fill_dimmed = 0xff106010, cap = 0xffe0e000,
                           cap_dimmed = 0xff808000, meter = 0xffc0c0c0;
}

// Slots 2 to 8 and 9 to 14 repeat the same flat colours, so a probe tells which role an image
// plays, not which group it came from. The meter colour appears in slot 8 alone.
Skin fader_skin()
{
    Skin skin;
    Skin::Slider set;
    auto& images = set.images;
    images[2] = flat_image (fader::back);
    images[4] = flat_image (fader::fill);
    images[5] = flat_image (fader::cap);
    images[6] = flat_image (fader::fill_dimmed);
    images[7] = flat_image (fader::cap_dimmed);
    images[8] = flat_image (fader::meter);
    images[9] = flat_image (fader::back);
    images[11] = flat_image (fader::fill);
    images[12] = flat_image (fader::cap);
    images[13] = flat_image (fader::fill_dimmed);
    images[14] = flat_image (fader::cap_dimmed);
    skin.m_sliders.push_back (set);
    return skin;
}

// The pixel at a distance from the centre, at an angle clockwise from twelve o'clock.
juce::Point<int> polar (float cx, float cy, float radius, float angle)
{
    // Pixel rows grow downwards, hence the minus before the cosine. Around (32, 32), radius 29 at
    // angle 0 gives (32, 3); flooring picks the pixel that contains the point.
    return { (int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)) };
}

juce::Colour at (juce::Image const& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

// The rows of a column whose pixels are near the colour, as [first, last]; none when there are none.
std::optional<juce::Range<int>> rows_of (juce::Image const& image, int x, juce::Colour colour)
{
    // The end of this range is the last matching row itself, unlike JUCE's usual exclusive end:
    // rows 49 to 99 come back as (49, 99). Gaps between matches are bridged, so the result gives
    // the extent and does not prove a solid fill.
    std::optional<juce::Range<int>> rows;

    for (int y = 0; y < image.getHeight(); ++y)
        if (near (image.getPixelAt (x, y), colour, 6))
            rows = rows ? rows->getUnionWith (juce::Range<int> (y, y)) : juce::Range<int> (y, y);

    return rows;
}

// Stands in where a knob needs a mapping target that is not null; it accepts whatever is selected.
struct Null_Target : Mapping
{
    bool control_selected (juce::Component*, MappingMode, int, int) override { return true; }
};

//==============================================================================
// One knob and one fader drawn straight through the look into images.

class LookSliders : public ::testing::Test
{
protected:
    // Sets up the common ground of the tests: a 64 pixel knob without a value box and a slider,
    // both running 0 to 127 in whole steps and sharing the same fill, thumb and track colours.
    LookSliders()
    {
        knob.setSliderStyle (Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 127.0, 1.0);
        knob.setSize (64, 64);

        for (auto* s : { &knob, &slider })
        {
            s->setColour (Slider::rotarySliderFillColourId, fill);
            s->setColour (Slider::thumbColourId, fill);
            s->setColour (Slider::trackColourId, juce::Colour (0xff505050));
        }

        slider.setRange (0.0, 127.0, 1.0);
    }

    // The knob drawn at its value in a square of the side, on the probe background.
    juce::Image draw_knob (int side = 64)
    {
        // Calls the look directly instead of painting the component, so no slider layout comes
        // between the given square and the knob. The value becomes a proportion of its range: 64
        // of 0 to 127 is about 0.504.
        knob.setSize (side, side);
        auto const position = (float) knob.valueToProportionOfLength (knob.getValue());
        auto const angles = knob.getRotaryParameters();
        return paint (side, side, [&] (juce::Graphics& g)
                      { look.drawRotarySlider (g, 0, 0, side, side, position, angles.startAngleRadians,
                                               angles.endAngleRadians, knob); });
    }

    // The slider's background (track) or thumb over the whole image, at a pixel position.
    enum class Part { track, thumb };

    // The position is a pixel coordinate that the caller picks; it is not worked out from the
    // slider's value. Vector tracks and horizontal image faders follow the position, while
    // vertical image faders follow the value, so their tests pass 0.
    juce::Image draw_linear (Slider::SliderStyle style, int w, int h, float position, Part part)
    {
        slider.setSliderStyle (style);
        slider.setSize (w, h);
        return paint (w, h, [&] (juce::Graphics& g)
                      {
                          if (part == Part::track)
                              look.drawLinearSliderBackground (g, 0, 0, w, h, position, 0.0f, 0.0f, style, slider);
                          else
                              look.drawLinearSliderThumb (g, 0, 0, w, h, position, 0.0f, 0.0f, style, slider);
                      });
    }

    // Starts from an opaque, evenly filled image, so a pixel that the painter leaves alone still
    // equals the background exactly.
    template <typename Paint>
    static juce::Image paint (int w, int h, Paint&& paint_with)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (background);
        paint_with (g);
        return image;
    }

    // The first member, so it saves the skin before the look and sliders exist and restores it
    // after they are gone.
    Skin_Scope skin_scope;
    // Declared ahead of the two sliders so that it outlives them.
    KnobforgeLookAndFeel look;
    MySlider knob { "Knob" };
    MySlider slider { "Fader" };
};

//==============================================================================
// Construction and the knob face

TEST (LookConstruction, TheFaceFitsItsSquareAndEachLookOwnsItsOwn)
{
    // Both looks are alive at the same time, so different addresses mean two separate faces.
    KnobforgeLookAndFeel first, second;
    ASSERT_NE (first.get_knob_face(), nullptr);
    ASSERT_NE (second.get_knob_face(), nullptr);
    EXPECT_NE (first.get_knob_face(), second.get_knob_face());

    auto const bounds = first.get_knob_face()->getDrawableBounds();
    EXPECT_GE (bounds.getX(), 0.0f);
    EXPECT_GE (bounds.getY(), 0.0f);
    EXPECT_LE (bounds.getRight(), kel_gui::KnobFace::side);
    EXPECT_LE (bounds.getBottom(), kel_gui::KnobFace::side);
    EXPECT_GT (bounds.getWidth(), 1200.0f);   // the black disc spans nearly the whole square
}

TEST (LookConstruction, OnlyAnSvgDocumentBecomesAFace)
{
    struct Case
    {
        char const* text;
        bool parses;
    };

    // The cases pin down that the tag's case does not matter, that a cut-off document is refused
    // although it starts as SVG, and that empty text yields null.
    Case const cases[] = {
        { "<svg viewBox=\"0 0 10 10\"><circle cx=\"5\" cy=\"5\" r=\"5\"/></svg>", true },
        { "<SVG viewBox=\"0 0 10 10\"><circle cx=\"5\" cy=\"5\" r=\"5\"/></SVG>", true },
        { "<html><body/></html>", false },
        { "<svg viewBox=\"0 0 10 10\"><circle", false },
        { "not a document", false },
        { "", false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (kel_gui::KnobFace::parse (c.text) != nullptr, c.parses);
    }
}

TEST_F (LookSliders, FaceStylesWithoutAFaceDrawAsTheFilledStyle)
{
    knob.setValue (90);
    use_skin (vector_skin (0));
    auto const filled = draw_knob();

    // With the face, below the centre lies its dark lower half; the filled style leaves it bare.
    use_skin (vector_skin (2));
    auto const with_face = draw_knob();
    // Eight pixels below the centre: dark where the face is drawn, plain background in the filled
    // style. This shows that the two styles really differ before the fallback is compared.
    EXPECT_COLOUR_NEAR (with_face.getPixelAt (32, 40), juce::Colour (46, 46, 46));
    EXPECT_COLOUR_NEAR (filled.getPixelAt (32, 40), background);

    // Both reference images have to be drawn before this, since from here on the look has no face.
    look.set_knob_face (nullptr);

    for (int style : { 2, 3 })
    {
        SCOPED_TRACE (style);
        use_skin (vector_skin (style));
        auto const fallback = draw_knob();

        // The fallback must match the filled style exactly, without a tolerance. The assertion
        // stops at the first differing pixel, which avoids up to 4096 reports for one cause.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ (fallback.getPixelAt (x, y), filled.getPixelAt (x, y)) << x << ", " << y;
    }
}

//==============================================================================
// Image knobs

TEST_F (LookSliders, ImageKnobShowsTheFrameOfTheValueFromTheStripOfItsState)
{
    enum class State { enabled, disabled, disabled_keeps_look };

    struct Case
    {
        char const* name;
        double min, max, value;
        bool bipolar;
        State state;
        int frame, strip;
    };

    // The wide range computes 500 / 1000 x 127 = 63.5 and expects 63. For -64 to 63, zero lies 64
    // steps up, giving frame 64. A bipolar knob at value 0 shows frame 64 even when 0 is its
    // minimum.
    Case const cases[] = {
        { "minimum", 0, 127, 0, false, State::enabled, 0, Skin::Knob::ENABLED },
        { "maximum", 0, 127, 127, false, State::enabled, 127, Skin::Knob::ENABLED },
        { "middle", 0, 127, 64, false, State::enabled, 64, Skin::Knob::ENABLED },
        { "wide range truncates", 0, 1000, 500, false, State::enabled, 63, Skin::Knob::ENABLED },
        { "bipolar at zero", -64, 63, 0, true, State::enabled, 64, Skin::Knob::BIPOLAR },
        { "bipolar minimum", -64, 63, -64, true, State::enabled, 0, Skin::Knob::BIPOLAR },
        { "bipolar maximum", -64, 63, 63, true, State::enabled, 127, Skin::Knob::BIPOLAR },
        { "bipolar at its minimum of 0", 0, 127, 0, true, State::enabled, 64, Skin::Knob::BIPOLAR },
        { "disabled", 0, 127, 100, false, State::disabled, 100, Skin::Knob::DISABLED },
        { "bipolar disabled", -64, 63, 0, true, State::disabled, 64, Skin::Knob::BIPOLAR_DISABLED },
        { "disabled keeping its look", 0, 127, 100, false, State::disabled_keeps_look, 100, Skin::Knob::ENABLED },
    };

    use_skin (index_knob_skin());

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The range goes first because a slider clamps a new value to the range in force. The knob
        // is shared by the cases, so each one sets range, value and flags afresh.
        knob.setRange (c.min, c.max, 1.0);
        knob.setValue (c.value);
        knob.bipolar = c.bipolar;
        knob.setEnabled (c.state == State::enabled);
        knob.keep_enabled_look = c.state == State::disabled_keeps_look;

        // Frames are flat, so a single pixel at the centre identifies both frame and strip.
        auto const shown = frame_of (draw_knob().getPixelAt (32, 32));
        EXPECT_EQ (shown.frame, c.frame);
        EXPECT_EQ (shown.strip, c.strip);
    }
}

TEST_F (LookSliders, ImageKnobFramesStayInTheStripAndAnEmptyRangeShowsTheFirst)
{
    struct Case
    {
        double value, min, max;
        bool bipolar;
        int frame;
    };

    // Values outside the range are tested on strip_frame() itself, because a slider would clamp
    // them before drawing. With no extent to divide by, the expected result is frame 0, unless the
    // knob is bipolar and its value is 0.
    Case const cases[] = {
        { 200, 0, 127, false, 127 },  // above the range: the last frame
        { -5, 0, 127, false, 0 },     // below: the first
        { 1e9, -64, 63, true, 127 },
        { 5, 5, 5, false, 0 },        // an empty range
        { 7, 5, 5, false, 0 },
        { 0, 0, 0, true, 64 },        // bipolar at zero keeps its centre frame
        { 5, 10, 0, false, 0 },       // a reversed range has no extent either
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " in " + juce::String (c.min) + ".." + juce::String (c.max));
        EXPECT_EQ (KnobforgeLookAndFeel::strip_frame (c.value, c.min, c.max, c.bipolar), c.frame);
    }

    // A knob whose parameter has a single value draws the first frame.
    use_skin (index_knob_skin());
    knob.setRange (5.0, 5.0, 1.0);
    knob.setValue (5.0);
    // The same rule seen through a drawn knob whose range holds just the value 5.
    EXPECT_EQ (frame_of (draw_knob().getPixelAt (32, 32)).frame, 0);
}

TEST_F (LookSliders, ImageKnobHeightRatioRunsThePictureBelowItsSquare)
{
    for (float ratio : { 1.0f, 1.2f })
    {
        SCOPED_TRACE (ratio);
        use_skin (index_knob_skin (ratio));
        knob.setValue (10);
        // The position passed is 0 while the value is 10, yet frame 10 is expected: an image knob
        // takes its frame from the slider's value.
        auto const image = paint (60, 90, [&] (juce::Graphics& g)
                                  { look.drawRotarySlider (g, 0, 0, 60, 90, 0.0f, 0.0f, 1.0f, knob); });

        // The square is 60 wide from y 15; at 1.2 it is 72 high and ends at 87.
        EXPECT_COLOUR_NEAR (image.getPixelAt (30, 18), frame_colour (10, 0));
        // At ratio 1 the picture ends at 15 + 60 = 75, so row 84 is bare. At 1.2 it reaches 87 and
        // covers that row.
        EXPECT_EQ (near (image.getPixelAt (30, 84), frame_colour (10, 0)), ratio > 1.0f);
        // Row 89 lies below the picture at both ratios, which bounds the overflow.
        EXPECT_COLOUR_NEAR (image.getPixelAt (30, 89), background);
    }
}

TEST_F (LookSliders, ImageKnobShowsTheMappingHighlight)
{
    struct Case
    {
        Mapping::MappingMode mode;
        bool selected;
        std::optional<juce::Colour> corner;   // none: the background stays
    };

    // The highlight colour is blended over the background, because that is how it reaches the
    // image.
    auto const on = background.overlaidWith (juce::Colour (kel_gui::UIControl::mapping_on_colour));
    // Unselected knobs in the exclude and select modes get a grey highlight, macro mode shows the
    // on colour without being selected, and XY mode draws none.
    Case const cases[] = {
        { Mapping::MAPPING_EXCLUDE_RAND, false, juce::Colour (0xff555555) },
        { Mapping::MAPPING_EXCLUDE_RAND, true, on },
        { Mapping::MAPPING_SELECT, false, juce::Colour (0xff555555) },
        { Mapping::MAPPING_MACRO, false, on },
        { Mapping::MAPPING_XY, false, std::nullopt },
    };

    Null_Target target;
    use_skin (index_knob_skin());
    // Taller than wide on purpose: the 64 pixel picture is centred with 8 rows free above it, so
    // the probe at y 2 sees the highlight and not the knob.
    knob.setSize (64, 80);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.mode) + (c.selected ? " selected" : ""));
        knob.mapping_target = &target;
        knob.mapping_mode = c.mode;
        knob.mapping_target_selected = c.selected;
        auto const image = paint (64, 80, [&] (juce::Graphics& g)
                                  { look.drawRotarySlider (g, 0, 0, 64, 80, 0.0f, 0.0f, 1.0f, knob); });
        EXPECT_COLOUR_NEAR (image.getPixelAt (32, 2), c.corner.value_or (background));
    }
}

//==============================================================================
// Vector knobs (64 x 64: radius 30, centre 32, 32)

TEST_F (LookSliders, ArcKnobDrawsABlackRingAndTheValueArcOnly)
{
    use_skin (vector_skin (3));

    for (int value : { 0, 127 })
    {
        SCOPED_TRACE (value);
        // Twelve o'clock is halfway along the knob's sweep, so the value arc covers it at 127 and
        // leaves it bare at 0.
        knob.setValue (value);
        auto const image = draw_knob();

        EXPECT_COLOUR_NEAR (at (image, polar (32, 32, 29.0f, 0.0f)), juce::Colours::black);
        // Radius 26.7 lands on pixel (32, 5), inside the value band. At 0 the black ring shows
        // there instead of the fill.
        EXPECT_COLOUR_NEAR (at (image, polar (32, 32, 26.7f, 0.0f)), value == 0 ? juce::Colours::black : fill);
        // No pointer and no face.
        EXPECT_COLOUR_NEAR (image.getPixelAt (32, 32), background);
        EXPECT_COLOUR_NEAR (at (image, polar (32, 32, 12.0f, 0.0f)), background);
    }
}

TEST_F (LookSliders, StepAutomationDrawsTheValueBandInRed)
{
    use_skin (vector_skin (0));
    knob.getProperties().set ("has_inner_ring", false);
    knob.setValue (127);
    // The normal band is nine tenths opaque, so over the background it comes out at about (46,
    // 151, 233). The automated band is expected as plain red.
    auto const lit = background.overlaidWith (fill.withAlpha (0.9f));

    for (bool automated : { false, true })
    {
        SCOPED_TRACE (automated);
        knob.step_auto = automated;
        EXPECT_COLOUR_NEAR (at (draw_knob(), polar (32, 32, 25.0f, 0.0f)), automated ? juce::Colours::red : lit);
    }
}

TEST_F (LookSliders, DisabledKnobsAreDimmedUnlessTheyKeepTheEnabledLook)
{
    struct Case
    {
        char const* name;
        int style;
        bool inner_ring;
        int side;
        float radius;            // where the value is probed, at twelve o'clock
        juce::Colour under;      // what the value is drawn over
        juce::Colour dimmed;     // the value's colour when disabled
        juce::Colour enabled;
    };

    auto const lit = fill.withAlpha (0.9f);
    auto const grey = juce::Colour (0xff808080);
    // Each radius hits the value band of its style, and the colour beneath differs with it: a grey
    // ring, bare background or a black ring. The face case uses side 200, where the knob's radius
    // is 200 / 2 - 2 = 98 and the probe sits 1.5 inside it.
    Case const cases[] = {
        { "filled, inner ring", 0, true, 64, 28.4f, grey, juce::Colour (dimmed_argb), lit },
        { "filled, no ring", 0, false, 64, 25.0f, background, juce::Colour (0x80808080), lit },
        { "arc", 3, true, 64, 26.7f, juce::Colours::black, juce::Colour (dimmed_argb), fill },
        { "face", 2, true, 200, 96.5f, background, juce::Colour (dimmed_argb), fill },
    };

    // At the maximum the arc passes twelve o'clock, where each case is probed.
    knob.setValue (127);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        use_skin (vector_skin (c.style));
        knob.getProperties().set ("has_inner_ring", c.inner_ring);
        auto const centre = (float) c.side / 2.0f;
        auto const probe = polar (centre, centre, c.radius, 0.0f);

        knob.setEnabled (false);
        knob.keep_enabled_look = false;
        EXPECT_COLOUR_NEAR (at (draw_knob (c.side), probe), c.under.overlaidWith (c.dimmed));

        // The knob is still disabled here; the flag alone has to bring the enabled colour back.
        knob.keep_enabled_look = true;
        EXPECT_COLOUR_NEAR (at (draw_knob (c.side), probe), c.under.overlaidWith (c.enabled));
        knob.setEnabled (true);
    }
}

TEST_F (LookSliders, BipolarKnobsStartTheirArcAtTheCentreOfACentredRange)
{
    struct Case
    {
        char const* name;
        double min, max, value;
        float angle;   // probed at radius 25, clockwise from twelve o'clock
        bool lit;
    };

    auto const start = juce::MathConstants<float>::pi * 1.2f;
    // Over -64 to 63, the value 20 ends its arc about 0.8 radians right of twelve and -20 about as
    // far left, so probes at 0.3 fall well inside. Over 0 to 127, the value 20 sweeps about 0.79
    // radians from the start, which covers the probe 0.1 past it.
    Case const cases[] = {
        { "centre: no arc right", -64, 63, 0, 0.3f, false },
        { "centre: no arc left", -64, 63, 0, -0.3f, false },
        { "up: arc right of twelve", -64, 63, 20, 0.3f, true },
        { "up: nothing left of twelve", -64, 63, 20, -0.3f, false },
        { "down: arc left of twelve", -64, 63, -20, -0.3f, true },
        { "down: nothing right of twelve", -64, 63, -20, 0.3f, false },
        { "uncentred range: arc from the start", 0, 127, 20, start + 0.1f, true },
    };

    use_skin (vector_skin (0));
    knob.getProperties().set ("has_inner_ring", false);
    // Stays on for the uncentred case as well, so that case shows that the flag alone does not
    // move the start of the arc to the centre.
    knob.bipolar = true;
    auto const lit = background.overlaidWith (fill.withAlpha (0.9f));

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        knob.setRange (c.min, c.max, 1.0);
        knob.setValue (c.value);
        auto const pixel = at (draw_knob(), polar (32, 32, 25.0f, c.angle));
        EXPECT_COLOUR_NEAR (pixel, c.lit ? lit : background);
    }
}

TEST_F (LookSliders, TinyKnobsDrawNothing)
{
    for (int style : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (style);
        use_skin (vector_skin (style));
        knob.setValue (100);
        // With a side of 6 the radius is 6 / 2 - 2 = 1. The value of 100 would give a larger knob
        // a visible arc, so an untouched image shows that drawing was skipped.
        auto const image = draw_knob (6);   // radius 1

        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ (image.getPixelAt (x, y), background);
    }
}

//==============================================================================
// Linear sliders

TEST_F (LookSliders, ThumbRadiusFollowsTheSmallerSide)
{
    struct Case
    {
        int w, h, radius;
    };

    // The radii fit half the smaller side, rounded down and capped at 7, plus 2: a width of 9
    // gives 4 + 2 = 6, and a side of 20 gives 7 + 2 = 9.
    for (auto const& c : { Case { 20, 20, 9 }, Case { 200, 6, 5 }, Case { 100, 100, 9 }, Case { 9, 40, 6 } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        slider.setSize (c.w, c.h);
        EXPECT_EQ (look.getSliderThumbRadius (slider), c.radius);
    }
}

TEST_F (LookSliders, ArcStyleTracksAreBlackWithTheValueFill)
{
    use_skin (vector_skin (3));

    // Horizontal, 200 x 20: the groove is 7 high around y 10; the value fills up to x 100.
    auto const across = draw_linear (Slider::LinearHorizontal, 200, 20, 100.0f, Part::track);
    EXPECT_COLOUR_NEAR (across.getPixelAt (50, 10), fill.withMultipliedSaturation (0.9f));
    EXPECT_COLOUR_NEAR (across.getPixelAt (150, 10), juce::Colours::black);

    // Vertical, 20 x 200: the value fills from y 100 down.
    auto const up = draw_linear (Slider::LinearVertical, 20, 200, 100.0f, Part::track);
    EXPECT_COLOUR_NEAR (up.getPixelAt (10, 150), fill.withMultipliedSaturation (0.9f));
    EXPECT_COLOUR_NEAR (up.getPixelAt (10, 50), juce::Colours::black);

    // No thumb in this style.
    auto const thumb = draw_linear (Slider::LinearVertical, 20, 200, 100.0f, Part::thumb);
    // Tolerance 0 over the whole image: each of the 4000 pixels must still be background.
    EXPECT_EQ (kf_test::pixels_near (thumb, thumb.getBounds(), background, 0), 20 * 200);
}

TEST_F (LookSliders, VerticalBipolarFillRunsFromTheZeroLine)
{
    struct Case
    {
        char const* name;
        double min, max;
        float position;
        std::optional<juce::Range<int>> rows;   // the rows of the value fill at x 10
    };

    // In a centred range the zero line is at row 100, and the fill runs from there to the
    // position, upwards or downwards. A range of 0 to 0 has no zero line to work out, so no fill
    // is expected.
    Case const cases[] = {
        { "centred, above", -64, 64, 50.0f, juce::Range<int> (49, 99) },
        { "centred, below", -64, 64, 150.0f, juce::Range<int> (100, 149) },
        // 128 units over 200 pixels: zero lies 150 pixels down.
        { "uncentred, above zero", -32, 96, 100.0f, juce::Range<int> (99, 150) },
        { "uncentred, below zero", -32, 96, 180.0f, juce::Range<int> (150, 179) },
        { "no extent", 0, 0, 100.0f, std::nullopt },
    };

    use_skin (vector_skin (2));
    slider.bipolar = true;
    auto const value_colour = fill.withMultipliedSaturation (0.9f);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setRange (c.min, c.max, 1.0);
        auto const rows = rows_of (draw_linear (Slider::LinearVertical, 20, 200, c.position, Part::track), 10,
                                   value_colour);
        // An assertion rather than an expectation, because the block below reads both optionals
        // once it knows that one of them has a value.
        ASSERT_EQ (rows.has_value(), c.rows.has_value());

        if (rows)
        {
            // One row of slack on each end allows for the softened edges of the fill.
            EXPECT_NEAR (rows->getStart(), c.rows->getStart(), 1);
            EXPECT_NEAR (rows->getEnd(), c.rows->getEnd(), 1);
        }
    }
}

TEST_F (LookSliders, LevelMarkRisesUpTheVerticalTrack)
{
    struct Case
    {
        int level;
        bool white;
    };

    use_skin (vector_skin (0));
    kel_midi::Parameter level ("synth/mixer/level", 0);
    // The slider keeps a plain pointer to this local parameter and outlives it as a member of the
    // fixture, so the pointer is cleared at the end of the test.
    slider.parameter = &level;

    for (auto const& c : { Case { 127, true }, Case { 64, false } })
    {
        SCOPED_TRACE (c.level);
        // Set again on each pass, because the end of the loop body turns it off.
        level.level_mark = true;
        level.mark_level = c.level;
        level.mark_white = c.white;
        // 21 wide: the one-pixel line lies on pixel column 10.
        auto const image = draw_linear (Slider::LinearVertical, 21, 200, 100.0f, Part::track);
        // For level 127 the mark should start at 203 - 203 = 0. For 64, 203.5 x 64 / 127 is about
        // 102.5, cut to 102, so it should start at row 101.
        auto const rows = rows_of (image, 10, c.white ? juce::Colours::white : juce::Colours::red);
        ASSERT_TRUE (rows.has_value());

        // From the bottom (y 203, out of sight) up by (200 + 3.5) x level / 127.
        EXPECT_NEAR (rows->getStart(), 203 - (int) (203.5f * (float) c.level / 127.0f), 1);
        // The foot of the mark lies below the image, so the last visible row is 199, the bottom
        // one.
        EXPECT_EQ (rows->getEnd(), 199);

        // With the flag off the level and colour are not drawn.
        level.level_mark = false;
        auto const plain = draw_linear (Slider::LinearVertical, 21, 200, 100.0f, Part::track);
        EXPECT_FALSE (rows_of (plain, 10, c.white ? juce::Colours::white : juce::Colours::red).has_value());
    }

    // A level beyond 127 stops at the top; a slider without a parameter has no mark.
    level.level_mark = true;
    // Without a limit, 500 would put the top of the mark far above the image; it is expected to
    // stop at row 0.
    level.mark_level = 500;
    level.mark_white = false;
    auto const rows = rows_of (draw_linear (Slider::LinearVertical, 21, 200, 100.0f, Part::track), 10, juce::Colours::red);
    ASSERT_TRUE (rows.has_value());
    EXPECT_NEAR (rows->getStart(), 0, 1);

    slider.parameter = nullptr;
    EXPECT_FALSE (rows_of (draw_linear (Slider::LinearVertical, 21, 200, 100.0f, Part::track), 10, juce::Colours::red)
                      .has_value());
}

//==============================================================================
// Image faders (40 x 200: thumb radius 9, track 7 wide from x 16.5, from y 10 to the bottom;
// the cap is 40 high and travels 175 pixels)

TEST_F (LookSliders, ImageFaderFillAndCapFollowTheValueWithinTheTrack)
{
    struct Case
    {
        char const* name;
        double min, max, value;
        bool bipolar;
        std::optional<juce::Range<int>> fill;   // rows of the fill at x 20
        int cap_top;                            // first row of the cap at x 5
    };

    // The cap's top is 175 x (1 - proportion): 64 of 127 gives about 87, and 32 in -64 to 64 gives
    // 175 x 0.25, about 44. The fill's top is 10 + 190 x (1 - proportion), so 64 gives about 104.
    // An empty range looks like the minimum.
    Case const cases[] = {
        { "maximum", 0, 127, 127, false, juce::Range<int> (10, 199), 0 },
        { "minimum", 0, 127, 0, false, std::nullopt, 175 },
        { "middle", 0, 127, 64, false, juce::Range<int> (104, 199), 87 },
        { "empty range", 5, 5, 5, false, std::nullopt, 175 },
        { "bipolar up", -64, 64, 32, true, juce::Range<int> (57, 104), 44 },
        { "bipolar down", -64, 64, -32, true, juce::Range<int> (105, 151), 131 },
    };

    use_skin (fader_skin());

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setRange (c.min, c.max, 1.0);
        slider.setValue (c.value);
        slider.bipolar = c.bipolar;

        auto const back = draw_linear (Slider::LinearVertical, 40, 200, 0.0f, Part::track);
        // Row 12 is just below the top of the track, so it shows the fill only at the maximum and
        // the empty track image otherwise. Testing the optional first guards the read of its
        // start.
        EXPECT_COLOUR_NEAR (back.getPixelAt (20, 12), c.fill && c.fill->getStart() <= 12 ? juce::Colour (fader::fill)
                                                                                      : juce::Colour (fader::back));
        auto const fill_rows = rows_of (back, 20, juce::Colour (fader::fill));
        ASSERT_EQ (fill_rows.has_value(), c.fill.has_value());

        if (fill_rows)
        {
            EXPECT_NEAR (fill_rows->getStart(), c.fill->getStart(), 1);
            EXPECT_NEAR (fill_rows->getEnd(), c.fill->getEnd(), 1);
        }

        // Column 5 lies left of the track, so the cap is the one part expected there.
        auto const cap_rows = rows_of (draw_linear (Slider::LinearVertical, 40, 200, 0.0f, Part::thumb), 5,
                                       juce::Colour (fader::cap));
        ASSERT_TRUE (cap_rows.has_value());
        EXPECT_NEAR (cap_rows->getStart(), c.cap_top, 1);
    }
}

TEST_F (LookSliders, ImageFaderMeterScaleKeepsTheFillAboveItsFoot)
{
    kel_midi::Parameter level ("synth/mixer/level", 0);
    // Switches the fader to its meter look, with the scale picture beside the track.
    level.level_style = true;
    slider.parameter = &level;
    slider.setValue (127);
    use_skin (fader_skin());

    auto const image = draw_linear (Slider::LinearVertical, 40, 200, 0.0f, Part::track);
    EXPECT_COLOUR_NEAR (image.getPixelAt (8, 100), juce::Colour (fader::meter));   // beside the track
    auto const rows = rows_of (image, 20, juce::Colour (fader::fill));
    ASSERT_TRUE (rows.has_value());
    // The plain fader's fill runs down to row 199; here it has to stop 8 rows earlier, at the foot
    // of the scale.
    EXPECT_NEAR (rows->getEnd(), 191, 1);
    slider.parameter = nullptr;
}

TEST_F (LookSliders, DisabledImageFadersUseTheDimmedImages)
{
    struct Case
    {
        char const* name;
        Slider::SliderStyle style;
        bool enabled, keep_look;
        juce::Point<int> fill_at, cap_at;
        juce::uint32 fill, cap;
    };

    // Vertical at 127: fill below the cap; horizontal 200 x 20 at x 100: fill left of the cap.
    Case const cases[] = {
        { "vertical", Slider::LinearVertical, true, false, { 20, 150 }, { 5, 20 }, fader::fill, fader::cap },
        { "vertical disabled", Slider::LinearVertical, false, false, { 20, 150 }, { 5, 20 }, fader::fill_dimmed, fader::cap },
        { "vertical keeping its look", Slider::LinearVertical, false, true, { 20, 150 }, { 5, 20 }, fader::fill, fader::cap },
        { "horizontal", Slider::LinearHorizontal, true, false, { 50, 10 }, { 100, 2 }, fader::fill, fader::cap },
        { "horizontal disabled", Slider::LinearHorizontal, false, false, { 50, 10 }, { 100, 2 }, fader::fill_dimmed,
          fader::cap_dimmed },
    };

    use_skin (fader_skin());
    // At 127 the vertical cap sits at the top, covering the probe at y 20, with the fill showing
    // below it. The horizontal fader goes by the position of 100 passed to the draw call instead.
    slider.setValue (127);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        slider.setEnabled (c.enabled);
        slider.keep_enabled_look = c.keep_look;
        auto const vertical = c.style == Slider::LinearVertical;
        auto const w = vertical ? 40 : 200, h = vertical ? 200 : 20;
        slider.setSliderStyle (c.style);
        slider.setSize (w, h);
        // Draws through drawLinearSlider(), which lays track and thumb into one image, so the fill
        // and the cap can be probed together.
        auto const image = paint (w, h, [&] (juce::Graphics& g)
                                  { look.drawLinearSlider (g, 0, 0, w, h, 100.0f, 0.0f, 0.0f, c.style, slider); });

        EXPECT_COLOUR_NEAR (at (image, c.fill_at), juce::Colour (c.fill));
        EXPECT_COLOUR_NEAR (at (image, c.cap_at), juce::Colour (c.cap));
    }
}

TEST_F (LookSliders, HorizontalImageFaderFillsToTheCapOrFromTheCentre)
{
    struct Case
    {
        bool bipolar;
        float position;
        juce::Range<int> fill;   // columns of the fill at y 10
    };

    use_skin (fader_skin());

    // The unipolar fill starts at the left edge and stops a few pixels short of the position,
    // where the cap takes over. The bipolar fill lies between the centre at 100 and the position,
    // on whichever side that is.
    for (auto const& c : { Case { false, 100.0f, { 0, 95 } }, Case { true, 60.0f, { 60, 99 } },
                           Case { true, 150.0f, { 100, 149 } } })
    {
        SCOPED_TRACE (juce::String (c.position) + (c.bipolar ? " bipolar" : ""));
        slider.bipolar = c.bipolar;
        auto const image = draw_linear (Slider::LinearHorizontal, 200, 20, c.position, Part::track);
        // The counterpart of rows_of() for columns, again with the last match as the range's end.
        std::optional<juce::Range<int>> columns;

        for (int x = 0; x < 200; ++x)
            if (near (image.getPixelAt (x, 10), juce::Colour (fader::fill), 6))
                columns = columns ? columns->getUnionWith ({ x, x }) : juce::Range<int> (x, x);

        ASSERT_TRUE (columns.has_value());
        EXPECT_NEAR (columns->getStart(), c.fill.getStart(), 1);
        EXPECT_NEAR (columns->getEnd(), c.fill.getEnd(), 1);
    }
}

//==============================================================================
// Layout and the value box

TEST_F (LookSliders, LayoutLeavesRoomForTheCaptionAndPutsTheArcValueInsideTheKnob)
{
    struct Case
    {
        char const* name;
        Slider::SliderStyle style;
        Slider::TextEntryBoxPosition box;
        int w, h, knob_style;
        bool caption;
        juce::Rectangle<int> slider_bounds;
        int box_top;   // -1: no box
    };

    // A box 18 high under a knob 100 high starts at 100 - 18 = 82. The arc style centres it
    // instead, at 82 / 2 = 41. A caption moves the slider's top from 1 to 19 and leaves its bottom
    // at 99.
    Case const cases[] = {
        { "knob, value below", Slider::RotaryHorizontalVerticalDrag, Slider::TextBoxBelow, 80, 100, 0, false, { 1, 1, 78, 98 }, 82 },
        { "arc knob, value inside", Slider::RotaryHorizontalVerticalDrag, Slider::TextBoxBelow, 80, 100, 3, false, { 1, 1, 78, 98 }, 41 },
        { "knob under a caption", Slider::RotaryHorizontalVerticalDrag, Slider::TextBoxBelow, 80, 100, 0, true, { 1, 19, 78, 80 }, 82 },
        { "knob, value above", Slider::RotaryHorizontalVerticalDrag, Slider::TextBoxAbove, 80, 100, 0, false, { 1, 14, 78, 95 }, 0 },
        { "horizontal", Slider::LinearHorizontal, Slider::NoTextBox, 200, 30, 0, false, { 8, 0, 184, 30 }, -1 },
        { "vertical", Slider::LinearVertical, Slider::NoTextBox, 30, 200, 0, false, { 1, 0, 28, 193 }, -1 },
        { "bar", Slider::LinearBar, Slider::TextBoxLeft, 100, 20, 0, false, { 1, 1, 98, 18 }, 0 },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The skin must be current before getSliderLayout() is called, since the knob style
        // decides where the value box goes.
        use_skin (vector_skin (c.knob_style));
        MySlider s ("Layout");
        s.setSliderStyle (c.style);
        s.setTextBoxStyle (c.box, false, 60, 18);
        s.set_has_label (c.caption, -1, 15, 0, 0, {});
        s.setSize (c.w, c.h);

        auto const layout = look.getSliderLayout (s);
        EXPECT_EQ (layout.sliderBounds, c.slider_bounds);

        // A top of -1 marks a style without a value box, so there is no position to check.
        if (c.box_top >= 0)
        {
            EXPECT_EQ (layout.textBoxBounds.getY(), c.box_top);
        }
    }
}

TEST_F (LookSliders, ValueBoxIsABoldCentredLabelThatAvoidsTheKeyboard)
{
    juce::Component container, moved;
    knob.container = &container;
    knob.setColour (Slider::textBoxTextColourId, juce::Colours::yellow);
    knob.setColour (Slider::textBoxBackgroundColourId, juce::Colours::navy);

    // The cast gives both entries the same pointer type, without which the braced list could not
    // be looped over.
    for (auto* moved_one : { static_cast<juce::Component*> (nullptr), &moved })
    {
        knob.moved_component = moved_one;
        std::unique_ptr<juce::Label> box (look.createSliderTextBox (knob));
        // The look returns a plain label pointer that the caller owns; the keyboard handling
        // checked below belongs to the derived label, hence the cast.
        auto* label = dynamic_cast<kel_gui::MyLabel*> (box.get());
        ASSERT_NE (label, nullptr);

        EXPECT_EQ (label->container, &container);
        // When the knob names no component to move, its container takes that role.
        EXPECT_EQ (label->moved_component, moved_one != nullptr ? moved_one : &container);
        EXPECT_TRUE (label->getText().isEmpty());
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 14.0f);
        EXPECT_TRUE (label->getFont().isBold());
        EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (1));
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::yellow);
        // The label itself stays clear so that the knob shows through; the knob's background
        // colour goes to the text editor used while typing.
        EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (label->findColour (juce::TextEditor::backgroundColourId), juce::Colours::navy);
    }

    knob.setSliderStyle (Slider::LinearBar);
    std::unique_ptr<juce::Label> bar_box (look.createSliderTextBox (knob));
    // On a bar the box lies over the bar itself, so the editor's background is let through a
    // little: 0xb2 is 178, about 70 percent of 255.
    EXPECT_EQ (bar_box->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 0xb2);
    EXPECT_EQ (look.getSliderPopupPlacement (knob), juce::BubbleComponent::above);
}

//==============================================================================
// The skin at paint time

TEST_F (LookSliders, ASkinChangeShowsAtTheNextPaint)
{
    // Snapshots go through the component's own paint here, so the knob has to be given the look
    // explicitly.
    knob.setLookAndFeel (&look);
    knob.setValue (127);

    use_skin (index_knob_skin());
    auto const before = knob.createComponentSnapshot (knob.getLocalBounds());
    EXPECT_EQ (frame_of (before.getPixelAt (32, 32)).frame, 127);

    // Nothing tells the knob about the change; the second snapshot has to pick up the new skin by
    // itself.
    use_skin (vector_skin (3));
    auto const after = knob.createComponentSnapshot (knob.getLocalBounds());
    EXPECT_FALSE (near (after.getPixelAt (32, 32), frame_colour (127, 0)));
    EXPECT_COLOUR_NEAR (at (after, polar (32, 32, 29.0f, 0.0f)), juce::Colours::black);
    // The slider's layout takes a pixel off each side, which makes the radius 62 / 2 - 2 = 29
    // instead of 30. The band is therefore probed at 25.7, one pixel further in than on a knob
    // drawn directly.
    EXPECT_COLOUR_NEAR (at (after, polar (32, 32, 25.7f, 0.0f)), fill);

    knob.setLookAndFeel (nullptr);
}

//==============================================================================
// The review sheet

// A film strip that looks like a knob: a dark disc with a light pointer turning with the frame.
juce::Image pointer_strip (bool bipolar, bool disabled)
{
    constexpr int side = 48;
    juce::Image image (juce::Image::ARGB, side, side * 128, true);
    juce::Graphics g (image);

    for (int i = 0; i < 128; ++i)
    {
        // The middle of frame i within the tall strip: frame 1 has its centre at 48 + 24 = 72.
        auto const cy = (float) (i * side) + side * 0.5f;
        // Runs from 1.2 pi at frame 0, pointing to the lower left, through twelve o'clock to 2.8
        // pi at frame 127.
        auto const angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) i / 127.0f);
        g.setColour (juce::Colour (disabled ? 0xff404040 : 0xff2a2a2a));
        // A radius of 20 in a frame of 48 leaves 4 pixels free on each side, so a disc cannot
        // spill into the frame above or below. The pointer's 18 keeps it inside the disc.
        g.fillEllipse (4.0f, cy - 20.0f, 40.0f, 40.0f);
        g.setColour (juce::Colour (bipolar ? 0xffffa040 : 0xffe0e0e0).withAlpha (disabled ? 0.5f : 1.0f));
        g.drawLine (juce::Line<float> ({ 24.0f, cy }, juce::Point<float> (24.0f, cy).getPointOnCircumference (18.0f, angle)),
                    3.0f);
    }

    return image;
}

Skin sheet_image_skin()
{
    auto skin = fader_skin();
    Skin::Knob knob;
    // The order has to match the state slots of Skin::Knob: enabled, bipolar, disabled, bipolar
    // disabled.
    knob.images = { pointer_strip (false, false), pointer_strip (true, false), pointer_strip (false, true),
                    pointer_strip (true, true) };
    knob.height_ratio = 1.0f;
    skin.m_knobs.push_back (knob);
    return skin;
}

struct Sheet_Cell
{
    juce::String caption;
    Slider::SliderStyle style;
    double min, max, value;
    bool bipolar, enabled, step_auto;
    int w, h;
};

TEST_F (LookSliders, ReviewSheetOfEveryStyle)
{
    // A cell must hold the widest control, 100, and a row the tallest: drawn 4 down, it ends at
    // 104, above the caption that starts at 110.
    constexpr int cell_w = 110, row_h = 130, label_w = 70;
    Sheet_Cell const knobs[] = {
        { "enabled", Slider::RotaryHorizontalVerticalDrag, 0, 127, 90, false, true, false, 80, 100 },
        { "disabled", Slider::RotaryHorizontalVerticalDrag, 0, 127, 90, false, false, false, 80, 100 },
        { "bipolar +20", Slider::RotaryHorizontalVerticalDrag, -64, 63, 20, true, true, false, 80, 100 },
        { "bipolar 0", Slider::RotaryHorizontalVerticalDrag, -64, 63, 0, true, true, false, 80, 100 },
        { "bipolar -30", Slider::RotaryHorizontalVerticalDrag, -64, 63, -30, true, true, false, 80, 100 },
        { "step auto", Slider::RotaryHorizontalVerticalDrag, 0, 127, 90, false, true, true, 80, 100 },
    };
    Sheet_Cell const faders[] = {
        { "fader", Slider::LinearVertical, 0, 127, 90, false, true, false, 40, 100 },
        { "disabled", Slider::LinearVertical, 0, 127, 90, false, false, false, 40, 100 },
        { "bipolar", Slider::LinearVertical, -64, 64, -30, true, true, false, 40, 100 },
        { "horizontal", Slider::LinearHorizontal, 0, 127, 90, false, true, false, 100, 30 },
        { "bar", Slider::LinearBar, 0, 127, 70, false, true, false, 100, 22 },
        { "vertical bar", Slider::LinearBarVertical, -64, 63, 30, true, true, false, 30, 100 },
    };

    struct Row
    {
        juce::String name;
        Skin skin;
    };

    std::vector<Row> rows;

    for (int style = 0; style < 4; ++style)
        rows.push_back ({ "style " + juce::String (style), vector_skin (style) });

    rows.push_back ({ "image", sheet_image_skin() });

    // Six knobs and six faders make 12 columns, so the sheet is 70 + 12 x 110 = 1390 pixels wide
    // and, with five rows, 650 high.
    auto const columns = (int) std::size (knobs) + (int) std::size (faders);
    juce::Image sheet (juce::Image::RGB, label_w + columns * cell_w, (int) rows.size() * row_h, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff282828));
    g.setFont (13.0f);
    // Set on the look, where the sheet's sliders find the text box colours they do not set
    // themselves.
    look.setColour (Slider::textBoxTextColourId, juce::Colours::white);
    look.setColour (Slider::textBoxBackgroundColourId, juce::Colour (0xff202020));
    look.setColour (Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    // Builds a slider for one cell, snapshots it and lets it go. It paints under whichever skin is
    // current, so the row loop has to choose the skin before calling it.
    auto draw_cell = [&] (Sheet_Cell const& c, int column, int row)
    {
        MySlider s ("Sheet");
        s.setLookAndFeel (&look);
        s.setSliderStyle (c.style);
        auto const rotary = c.style == Slider::RotaryHorizontalVerticalDrag;
        auto const bar = c.style == Slider::LinearBar || c.style == Slider::LinearBarVertical;
        s.setTextBoxStyle (rotary ? Slider::TextBoxBelow : bar ? Slider::TextBoxLeft : Slider::NoTextBox, false, 60, 18);
        s.setRange (c.min, c.max, 1.0);
        s.setValue (c.value);
        s.bipolar = c.bipolar;
        s.step_auto = c.step_auto;
        s.setEnabled (c.enabled);
        s.setColour (Slider::rotarySliderFillColourId, fill);
        s.setColour (Slider::thumbColourId, fill);
        s.setColour (Slider::trackColourId, juce::Colour (0xff505050));
        s.setColour (Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        // The ring is left out for the step automation cell, the same setup in which the red band
        // is tested above.
        s.getProperties().set ("has_inner_ring", ! c.step_auto);
        s.setSize (c.w, c.h);

        auto const x = label_w + column * cell_w, y = row * row_h;
        // Centres the control across its cell: a fader 40 wide is moved in by (110 - 40) / 2 = 35.
        g.drawImageAt (s.createComponentSnapshot (s.getLocalBounds()), x + (cell_w - c.w) / 2, y + 4);
        g.setColour (juce::Colours::white);
        g.drawText (c.caption, x, y + row_h - 20, cell_w, 16, juce::Justification::centred);
        s.setLookAndFeel (nullptr);
    };

    for (int row = 0; row < (int) rows.size(); ++row)
    {
        use_skin (rows[(size_t) row].skin);
        g.setColour (juce::Colours::white);
        g.drawText (rows[(size_t) row].name, 4, row * row_h + 40, label_w - 8, 16, juce::Justification::centredLeft);
        // Runs on through both loops, so the faders continue at column 6 after the knobs.
        int column = 0;

        for (auto const& c : knobs)
            draw_cell (c, column++, row);

        for (auto const& c : faders)
            draw_cell (c, column++, row);
    }

    kf_test::save_png (sheet, "look_sliders.png");

    // The style 3 row shows its knobs' black rings; the image row its pointer strip's discs.
    EXPECT_GT (kf_test::pixels_near (sheet, { label_w, 3 * row_h, cell_w, 100 }, juce::Colours::black, 2), 200);
    EXPECT_GT (kf_test::pixels_near (sheet, { label_w, 4 * row_h, cell_w, 100 }, juce::Colour (0xff2a2a2a), 2), 200);
}

} // namespace
