// The look and feel's buttons, toggles, tick boxes, combos, labels, progress bar, bubble, tooltip
// and alert windows: shapes and colours probed at flat spots, texts compared against renders of
// the text expected, and one board of everything saved as build/test/screenshots/look_buttons.png.

#include "kel_app/AppState.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/combos/MyCombo.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/laf/Arrows.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "support/platform/FakeClock.h"
#include "support/views/Legibility.h"
#include "support/views/Screenshots.h"
#include "support/device/StateOnlyApp.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{

using kel_gui::KnobforgeLookAndFeel;
using kel_gui::MyTextButton;
using Form = KnobforgeLookAndFeel::Form_Factor;

// Draws controls through the look and judges the resulting pixels. The fixture owns a look with
// the application's colours; a test either puts a control on a Board and takes its part of the
// snapshot, or calls a drawing method straight into an image. The helpers near, pixel_is and
// same_pixels then compare with a computed colour or with a second render. The current skin is
// static state shared by the tests, so the fixture saves and restores it. The colours here are
// written out as literals, so a changed application colour makes the probes fail.
constexpr juce::uint32 board_colour = 0xff405060;
constexpr juce::uint32 button_off = 0xff303030;
constexpr juce::uint32 button_on = 0xffa0a0a0;
constexpr juce::uint32 combo_background = 0xff202020;
constexpr juce::uint32 combo_outline = 0xff555555;
constexpr juce::uint32 progress_background = 0xff202020;
constexpr juce::uint32 progress_foreground = 0xffff0000;
constexpr juce::uint32 bubble_background = 0xff202020;
constexpr juce::uint32 tooltip_background = 0xff303030;

// The colours the application gives its look at start-up (the probes' constants above are
// among them), with white toggle texts as the pages set them.
void use_app_colours (juce::LookAndFeel& look)
{
    kel_audio_app::AudioApp_Base::apply_laf_colours (look);
    // Set after the application's colours, so white holds whatever they contain for this id.
    look.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
}

// Components on a flat background, drawn by the look under test.
struct Board : juce::Component
{
    // The look is referred to, not owned, and must outlive the board. Children added later find it
    // through their parent, so they need no look of their own.
    explicit Board (juce::LookAndFeel& look, int w = 200, int h = 60)
    {
        setLookAndFeel (&look);
        setSize (w, h);
    }

    // The framework requires that no component still refers to a look when that look is destroyed,
    // so the board lets go of it here.
    ~Board() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (board_colour)); }

    // Adds the control without taking ownership, and it remains a child after the call. A second
    // control rendered on the same board is painted above the first wherever their bounds overlap.
    juce::Image render (juce::Component& c)
    {
        addAndMakeVisible (c);
        return snapshot_of (c);
    }

    juce::Image snapshot_of (juce::Component& c)
    {
        // Takes the whole board and then cuts out the control, so the board's colour shows
        // wherever the control is transparent. The cut-out starts at the control's corner: for
        // bounds (40, 0, 110, 30), pixel (0, 0) of the result is board pixel (40, 0).
        return createComponentSnapshot (getLocalBounds()).getClippedImage (c.getBounds());
    }
};

// A component that paints itself through a callback (the look's free drawing calls).
struct Painted : juce::Component
{
    // Must be set before the first paint, since calling an empty std::function throws.
    std::function<void (juce::Graphics&, Painted&)> draw;
    void paint (juce::Graphics& g) override { draw (g, *this); }
};

// Reports a fixed content size and paints no content, so what appears in an image is only the
// frame drawn by the look.
struct Test_Bubble : juce::BubbleComponent
{
    void getContentSize (int& w, int& h) override { w = 60; h = 20; }
    void paintContent (juce::Graphics&, int, int) override {}
};

// Compares red, green and blue one by one, with the tolerance included: at 12, 0x40 matches 0x4c
// but not 0x4d. Alpha is ignored, so a transparent pixel can match an opaque one of the same
// channels.
bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    auto const close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

::testing::AssertionResult pixel_is (juce::Image const& image, int x, int y, juce::Colour expected, int tolerance = 12)
{
    // A point outside the image reads as transparent black instead of failing. With an expected
    // colour close to black, a wrong coordinate would therefore go unnoticed.
    auto const actual = image.getPixelAt (x, y);

    if (near (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

// An exact comparison, alpha included, with no tolerance for smoothing. Images of different size
// are unequal, and testing that first also keeps the reads of b inside its bounds.
bool same_pixels (juce::Image const& a, juce::Image const& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::Colour over_board (juce::Colour c)
{
    // Gives the opaque colour seen when a translucent one lies on the board. 0xa0a0a0 at alpha 0.4
    // over 0x405060 comes to about (102, 112, 122), for example 64 + 0.4 * 96 for red.
    return juce::Colour (board_colour).overlaidWith (c);
}

// The body colour of an enabled, unfocused vector button of that height at that row, over the
// dark outer shape.
juce::Colour vector_body (juce::Colour background, int button_height, int row)
{
    // The factor on the saturation changes nothing for a grey, so for the grey button colours only
    // the alpha factor counts.
    auto const base = background.withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f);
    // The gradient spans the height less 3. For a button 24 high that is 21, so row 12 is read at
    // 12.5 / 21, about 0.6 of the way from the lighter to the darker end. The half moves the
    // position to the middle of the pixel row.
    auto const h = (float) button_height - 3.0f;
    juce::ColourGradient const gradient (base.brighter (0.2f), 0.0f, 0.0f, base.darker (0.25f), 0.0f, h, false);
    auto const at = gradient.getColourAtPosition (((double) row + 0.5) / h);
    // At alpha 0.9 a tenth of the outer shape still shows through, so the outer colour has to be
    // part of the expected value.
    return juce::Colour (KnobforgeLookAndFeel::vector_button_outer_colour).overlaidWith (at);
}

// A look with the application's colours; the current skin is restored after each test.
class LookButtonsTest : public ::testing::Test
{
protected:
    LookButtonsTest() { use_app_colours (look); }
    ~LookButtonsTest() override { kel_app::AppState::m_current_skin = saved_skin; }

    // The background of a button drawn straight into an image of its size over the board.
    juce::Image background_of (juce::Button& button, bool highlighted = false, bool down = false)
    {
        // Starts with the board's colour, so parts the look leaves unpainted, such as rounded
        // corners, can be told from the body.
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (board_colour));
        // The colour is asked of the button, not of the look under test. A test that predicts the
        // body colour has to ask the same way, as the selector test does.
        auto const colour = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                       : juce::TextButton::buttonColourId);
        // Calling the look directly lets a test choose the highlighted and pressed states without
        // a pointer, and leaves the button's text out of the image.
        look.drawButtonBackground (g, button, colour, highlighted, down);
        return image;
    }

    KnobforgeLookAndFeel look;
    // Copied while the fixture is built, before the test body can change the skin. The framework
    // builds a new fixture for each test, so the copy is taken anew each time.
    kel_app::Skin saved_skin = kel_app::AppState::m_current_skin;
};

//==============================================================================
// The button shape

TEST_F (LookButtonsTest, VectorButtonIsADarkRoundedShapeWithTheColourOfItsStateInside)
{
    struct Case { bool on; juce::uint32 colour; };
    Case const cases[] = { { false, button_off }, { true, button_on } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.on);
        Board board (look);
        // With no text, column 20 shows nothing but the body at the three probed rows.
        MyTextButton button ("");
        button.setBounds (0, 0, 40, 24);
        button.setToggleState (c.on, juce::dontSendNotification);
        auto const image = board.render (button);

        for (int row : { 6, 12, 18 })
            EXPECT_TRUE (pixel_is (image, 20, row, vector_body (juce::Colour (c.colour), 24, row)));

        // The 39 x 23 shape from (0.5, 0.5) reaches every edge of the button, but not its
        // corners, rounded with the default corner size 7.
        for (auto const corner : { juce::Point<int> (0, 0), { 39, 0 }, { 0, 23 }, { 39, 23 } })
            EXPECT_TRUE (pixel_is (image, corner.x, corner.y, juce::Colour (board_colour), 4));

        // The bare board cannot pass as an edge: its blue is 0x60, 64 above the expected 0x20, and
        // the tolerance is only 20.
        for (auto const edge : { juce::Point<int> (20, 0), { 20, 23 }, { 0, 12 }, { 39, 12 } })
            EXPECT_TRUE (pixel_is (image, edge.x, edge.y, juce::Colour (0xff202020), 20));
    }
}

TEST_F (LookButtonsTest, CornersAreSquareWhereTheButtonIsConnectedOrTheSkinHasNoCornerSize)
{
    using Flags = juce::Button::ConnectedEdgeFlags;
    struct Case
    {
        char const* name;
        int edges;
        int corner_size;
        // The order must match that of the corners array below, since one index runs through both.
        bool rounded[4];   // top-left, top-right, bottom-left, bottom-right
    };

    Case const cases[] = {
        { "alone", 0, 7, { true, true, true, true } },
        { "left", Flags::ConnectedOnLeft, 7, { false, true, false, true } },
        { "right", Flags::ConnectedOnRight, 7, { true, false, true, false } },
        { "top", Flags::ConnectedOnTop, 7, { false, false, true, true } },
        { "bottom", Flags::ConnectedOnBottom, 7, { true, true, false, false } },
        { "left and right", Flags::ConnectedOnLeft | Flags::ConnectedOnRight, 7, { false, false, false, false } },
        { "alone, corner size 0", 0, 0, { false, false, false, false } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The look takes the corner size from the shared skin, so it has to be set before the
        // drawing; the fixture's destructor puts the old skin back.
        kel_app::AppState::m_current_skin.m_corner_size = c.corner_size;
        MyTextButton button ("");
        button.setSize (40, 24);
        button.setConnectedEdges (c.edges);
        auto const image = background_of (button);
        // One pixel in from each corner. With size 7 the arc's centre is at (7.5, 7.5), and the
        // middle of pixel (1, 1) is about 8.5 away from it, outside the shape. A square corner
        // covers that pixel.
        juce::Point<int> const corners[] = { { 1, 1 }, { 38, 1 }, { 1, 22 }, { 38, 22 } };

        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (i);
            // Board colour means the corner is cut away. Comparing the two booleans makes a square
            // corner fail as well if the board shows there.
            EXPECT_EQ (near (image.getPixelAt (corners[i].x, corners[i].y), juce::Colour (board_colour), 4),
                       c.rounded[i]);
        }
    }
}

TEST_F (LookButtonsTest, ASelectedSelectorButtonInARadioGroupHasAnInnerOutline)
{
    struct Case { char const* name; bool selector; int group; bool on; bool outlined; };
    // All three conditions are needed for the outline: being a selector, being in a radio group
    // and being on. The last three rows each drop one of them.
    Case const cases[] = {
        { "selected selector", true, 1, true, true },
        { "selector not on", true, 1, false, false },
        { "selector outside a group", true, 0, true, false },
        { "plain button on", false, 1, true, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        MyTextButton button ("");
        button.setSize (60, 30);
        button.selector = c.selector;
        button.setRadioGroupId (c.group, juce::dontSendNotification);
        button.setToggleState (c.on, juce::dontSendNotification);
        auto const image = background_of (button);
        // Predicted for the middle row of a button 30 high, the same row that both probes below
        // read.
        auto const body = vector_body (button.findColour (c.on ? juce::TextButton::buttonOnColourId
                                                               : juce::TextButton::buttonColourId), 30, 15);
        // The outline runs 2.5 to 4.5 pixels in from the left.
        EXPECT_EQ (! near (image.getPixelAt (3, 15), body, 10), c.outlined);
        // The middle keeps the body colour in all four cases, so the outline is a line near the
        // edge and not a fill.
        EXPECT_TRUE (pixel_is (image, 30, 15, body));
    }
}

TEST_F (LookButtonsTest, ButtonShapeFillsFlatOrWithAGradient)
{
    // One image holds both shapes, the flat one in columns 0 to 29 and the raised one in 30 to 59,
    // so columns 15 and 45 run through their middles.
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (image);
    juce::Path flat, raised;
    flat.addRectangle (0.5f, 0.5f, 29.0f, 29.0f);
    raised.addRectangle (30.5f, 0.5f, 29.0f, 29.0f);
    kel_gui::drawButtonShape (g, flat, juce::Colour (0xff2060c0), 29.0f, false);
    kel_gui::drawButtonShape (g, raised, juce::Colour (0xff2060c0), 29.0f, true);

    for (int row : { 4, 15, 25 })
        EXPECT_TRUE (pixel_is (image, 15, row, juce::Colour (0xff2060c0), 2));

    // Brightness runs from 0 to 1. The top of the raised shape must exceed the bottom by more than
    // a tenth of that range, so a flat fill fails.
    EXPECT_GT (image.getPixelAt (45, 4).getBrightness(), image.getPixelAt (45, 25).getBrightness() + 0.1f);
}

//==============================================================================
// Image buttons and arrows

TEST_F (LookButtonsTest, ImageButtonsShowTheSkinSetWithTintsAndTheirOnTextColour)
{
    // A picture of one colour looks the same at any scale. At 8 x 8 it is smaller than the 40 x 24
    // button, so finding its colour at both the corner and the centre shows that it was stretched.
    auto const flat_image = [] (juce::uint32 argb)
    {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        image.clear (image.getBounds(), juce::Colour (argb));
        return image;
    };

    auto& skin = kel_app::AppState::m_current_skin;
    // Each set holds the off picture, the on picture and the text colour for on. Set 0 is
    // complete, set 1 lacks its off picture, and index 2 lies past the end.
    skin.m_buttons = { { flat_image (0xff00a000), flat_image (0xffa00000), juce::Colour (0xffffff00) },
                       { juce::Image(), flat_image (0xffa00000), juce::Colour (0xffffff00) } };

    auto const off = juce::Colour (0xff00a000), on = juce::Colour (0xffa00000), tint = juce::Colour (0xff0000ff);
    // Alpha 0x4c is 76 of 255, about 0.3. The green off picture (0, 160, 0) under the blue tint
    // becomes about (0, 112, 76).
    auto const tinted = [tint] (juce::Colour c) { return c.overlaidWith (tint.withAlpha ((juce::uint8) 0x4c)); };
    // A dark grey at a quarter strength laid over the picture: the red on picture (160, 0, 0)
    // becomes about (132, 12, 12).
    auto const pressed = [] (juce::Colour c) { return c.overlaidWith (juce::Colour (0x40303030)); };

    struct Case
    {
        char const* name;
        int index;
        bool on, tint_on, tint_off, highlighted;
        std::optional<juce::Colour> expected;   // none: a vector button
    };

    // Two rules are easy to miss. A button that is on and tinted when on uses the off picture as
    // its base, not the on picture. Highlighting replaces the tint: the tinted and highlighted row
    // expects the plain off picture darkened.
    Case const cases[] = {
        { "off", 0, false, false, false, false, off },
        { "on", 0, true, false, false, false, on },
        { "on, tinted when on", 0, true, true, false, false, tinted (off) },
        { "off, tinted when off", 0, false, false, true, false, tinted (off) },
        { "on, tinted when off", 0, true, false, true, false, on },
        { "on and highlighted", 0, true, false, false, true, pressed (on) },
        { "tinted and highlighted", 0, false, false, true, true, pressed (off) },
        { "index past the sets", 2, false, false, false, false, std::nullopt },
        { "negative index", -1, false, false, false, false, std::nullopt },
        { "set without its off image", 1, false, false, false, false, std::nullopt },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        MyTextButton button ("");
        button.setSize (40, 24);
        button.image_index = c.index;
        button.tint_when_on = c.tint_on;
        button.tint_when_off = c.tint_off;
        button.on_colour = tint;
        button.setToggleState (c.on, juce::dontSendNotification);
        auto const image = background_of (button, c.highlighted);

        // Pixel (0, 0) tells the two kinds apart: a picture covers it, while the rounded vector
        // shape leaves the board visible there.
        if (c.expected.has_value())
        {
            // Stretched over the whole button, corners included.
            EXPECT_TRUE (pixel_is (image, 0, 0, *c.expected, 3));
            EXPECT_TRUE (pixel_is (image, 20, 12, *c.expected, 3));
        }
        else
        {
            EXPECT_TRUE (pixel_is (image, 0, 0, juce::Colour (board_colour), 4));
        }
    }

    // The text of an image button that is on takes the set's "on" text colour.
    Board board (look);
    // Leaves image_index at its default, which selects set 0, whose text colour for on is yellow.
    MyTextButton button ("ON");
    button.setBounds (0, 0, 60, 30);
    button.setToggleState (true, juce::dontSendNotification);
    // Counts pixels close to yellow instead of probing one, as the place of the strokes depends on
    // the font. The red on picture has no green and cannot be counted.
    EXPECT_GT (kf_test::pixels_near (board.render (button), { 0, 0, 60, 30 }, juce::Colour (0xffffff00), 30), 10);
}

TEST_F (LookButtonsTest, ArrowButtonsDrawOnlyTheirArrowDimmedWhenDisabled)
{
    struct Case { char const* key; bool enabled; juce::Point<int> solid, empty; };
    // The arrows sit in the square (10, 5, 20, 20) of a 100 x 30 button: a point by the tip is
    // solid, the same height by the tail end of the shaft's far corner is not.
    Case const cases[] = {
        { "left_arrow", true, { 13, 15 }, { 28, 8 } },
        { "right_arrow", true, { 26, 15 }, { 12, 8 } },
        { "left_arrow", false, { 13, 15 }, { 28, 8 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + (c.enabled ? " enabled" : " disabled"));
        MyTextButton button ("Next");
        button.setSize (100, 30);
        button.getProperties().set (c.key, true);
        button.setEnabled (c.enabled);
        auto const image = background_of (button);
        // A disabled arrow is the same colour at half alpha, so the expected pixel is that colour
        // mixed with the board.
        auto const fill = juce::Colour (kel_gui::arrows::fill_colour).withMultipliedAlpha (c.enabled ? 1.0f : 0.5f);

        EXPECT_TRUE (pixel_is (image, c.solid.x, c.solid.y, over_board (fill), 4));
        EXPECT_TRUE (pixel_is (image, c.empty.x, c.empty.y, juce::Colour (board_colour), 2));
        // No button body anywhere else.
        EXPECT_EQ (kf_test::pixels_near (image, { 32, 0, 68, 30 }, juce::Colour (board_colour), 0), 68 * 30);
        // The arrow's square starts at row 5, so the four rows above it must hold the board's
        // exact colour over the full width.
        EXPECT_EQ (kf_test::pixels_near (image, { 0, 0, 100, 4 }, juce::Colour (board_colour), 0), 100 * 4);
    }
}

TEST (LookArrows, GlyphsPointTheirWayAndFitTheirSquare)
{
    using kel_gui::arrows::Direction;
    juce::Rectangle<float> const area (10.0f, 5.0f, 20.0f, 20.0f);
    auto const left = kel_gui::arrows::make_arrow (Direction::left, area);
    auto const right = kel_gui::arrows::make_arrow (Direction::right, area);

    // Tests the paths themselves without drawing them. The whole bounding box must lie in the
    // area, so no point of the glyph can reach outside the square it is given.
    EXPECT_TRUE (area.contains (left.getBounds()));
    EXPECT_TRUE (area.contains (right.getBounds()));
    // Close to the tip the glyph is solid at half height, y 15 in an area from 5 to 25. Near the
    // other end the point high above the middle is empty, which tells left from right.
    EXPECT_TRUE (left.contains (12.0f, 15.0f));
    EXPECT_FALSE (left.contains (28.0f, 7.0f));
    EXPECT_TRUE (right.contains (28.0f, 15.0f));
    EXPECT_FALSE (right.contains (12.0f, 7.0f));
    // An area without size gives an empty path, so there is nothing to draw and no division by a
    // zero size shows up.
    EXPECT_TRUE (kel_gui::arrows::make_arrow (Direction::left, {}).isEmpty());
    // A wide area keeps the glyph square and centred.
    auto const wide = kel_gui::arrows::make_arrow (Direction::left, { 0.0f, 0.0f, 60.0f, 20.0f }).getBounds();
    EXPECT_NEAR (wide.getCentreX(), 30.0f, 0.5f);
    EXPECT_LE (wide.getWidth(), 20.0f);
}

//==============================================================================
// Button text

TEST_F (LookButtonsTest, TextButtonFontFollowsTheButtonsSizeAndHeight)
{
    struct Case { int font_size; int height; float expected; };
    // A size of -1 selects the default of 20, and -12 counts as 12. The button's height caps the
    // result: at height 20 both 20 and 30 come down to 14. Nothing goes below 0.1, neither for
    // size 0 nor for height 0.
    Case const cases[] = {
        { -1, 100, 20.0f }, { -1, 20, 14.0f }, { 30, 100, 30.0f }, { 30, 20, 14.0f },
        { -12, 100, 12.0f }, { 8, 100, 8.0f }, { 0, 100, 0.1f }, { -1, 0, 0.1f },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.font_size) + " at " + juce::String (c.height));
        MyTextButton button ("A");
        button.font_size = c.font_size;
        EXPECT_FLOAT_EQ (look.getTextButtonFont (button, c.height).getHeight(), c.expected);
    }

    // A framework button has no font_size member and gets the default of 20.
    juce::TextButton plain ("A");
    EXPECT_FLOAT_EQ (look.getTextButtonFont (plain, 100).getHeight(), 20.0f);
}

TEST_F (LookButtonsTest, ButtonTextFallsBackToItsShortTextAndIsLeftOutWhenTheIndentsLeaveNoRoom)
{
    // Builds a board for each call, so earlier buttons cannot show in the picture. The board is
    // destroyed on return and lets go of the button without deleting it; the image keeps its own
    // hold on the pixels.
    auto const render = [this] (MyTextButton& button, int w)
    {
        Board board (look);
        button.setBounds (0, 0, w, 24);
        return board.render (button);
    };

    struct Case
    {
        char const* name;
        juce::String text, short_text;
        int width, indent_x;
        juce::String looks_like;   // the button whose render it matches
    };

    // An indent of -1 asks for the default indents, which use up a button 8 wide; an indent of 0
    // leaves room for the letter at the same width.
    Case const cases[] = {
        { "too long: short text", "Envelope", "Env", 40, -1, "Env" },
        { "fits: its text", "Envelope", "Env", 140, -1, "Envelope" },
        { "no short text: its text", "Envelope", "", 40, -1, "Envelope" },
        { "indents fill the button: no text", "A", "", 8, -1, "" },
        { "no indent: text", "A", "", 8, 0, "A" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        MyTextButton button (c.text, c.short_text);
        button.text_indent_x = c.indent_x;
        // Has the wanted text as its main text and no short text, so it is drawn without any
        // fallback. It gets the same indent, as a different one would move the text.
        MyTextButton expected (c.looks_like);
        expected.text_indent_x = c.indent_x;
        EXPECT_TRUE (same_pixels (render (button, c.width), render (expected, c.width)));
    }

    // A short text shown actually differs from the long one squeezed in.
    MyTextButton squeezed ("Envelope");
    MyTextButton short_one ("Env");
    EXPECT_FALSE (same_pixels (render (squeezed, 40), render (short_one, 40)));
}

// A two-word text too wide for one line in a button too short for two lines at its own font (a
// selector button in a window the screen's bottom edge shortens once read "Rand M..."): the font
// is made smaller until both words show whole on two lines. A button with room keeps its font.
TEST_F (LookButtonsTest, AButtonTooShortForTwoLinesMakesItsTextSmallerToShowItWhole)
{
    struct Case { char const* text; int width, height, lines; bool smaller; };
    // The first two rows mark the limit: at height 37 the font has to shrink, one pixel more and
    // it stays. The single words show that a low button alone does not make the font smaller.
    Case const cases[] = {
        { "Rand Morph", 65, 37, 2, true },
        { "Rand Morph", 65, 38, 2, false },
        { "Settings", 65, 33, 1, false },
        { "Browse", 65, 24, 1, false },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (c.width) + " x " + juce::String (c.height));
        MyTextButton button (c.text);
        button.font_size = 15;   // as the desktop's selector bars set it
        button.setBounds (0, 0, c.width, c.height);
        // The font before fitting, used as the reference: fitted_button_font must return a smaller
        // height only where the case says so.
        auto const own = look.getTextButtonFont (button, c.height).getHeight();
        EXPECT_EQ (look.fitted_button_font (button).getHeight() < own, c.smaller);
        EXPECT_TRUE (kf_test::legibility_detail::reads_whole (button));
        Board board (look);
        auto const image = board.render (button);
        // Counts the lines as bands of rows with ink. The area is reduced by 6 and 2 pixels so
        // that the button's own edges are not taken for text.
        EXPECT_EQ (kf_test::ink_bands (image, image.getBounds().reduced (6, 2), 0.6f), c.lines);
    }
}

// Under the framework's look (the selector bar's) a button's short text replaces the text that
// does not fit, drawn as the framework draws a text; buttons without one are the framework's own.
TEST (LookFrameworkButtons, ShortTextReplacesATextThatDoesNotFit)
{
    // The look is the framework's own, so the short text cannot come from an override in
    // KnobforgeLookAndFeel.
    juce::LookAndFeel_V4 framework;
    use_app_colours (framework);
    auto const render = [&framework] (MyTextButton& button, int w)
    {
        Board board (framework);
        button.setBounds (0, 0, w, 36);
        return board.render (button);
    };

    struct Case { char const* name; juce::String text, short_text; int width; bool on; juce::String looks_like; };
    Case const cases[] = {
        { "bar width: short text", "Snapshots", "Snaps", 65, false, "Snaps" },
        { "bar width, on: short text", "Snapshots", "Snaps", 65, true, "Snaps" },
        { "wide: its text", "Snapshots", "Snaps", 160, false, "Snapshots" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        MyTextButton button (c.text, c.short_text);
        MyTextButton expected (c.looks_like);

        // Both buttons get the same state, since on and off differ in colour and would make the
        // exact comparison fail for a reason other than the text.
        for (auto* b : { &button, &expected })
            b->setToggleState (c.on, juce::dontSendNotification);

        // The expected button has no short text: the framework draws it by itself.
        EXPECT_TRUE (same_pixels (render (button, c.width), render (expected, c.width)));
    }

    MyTextButton squeezed ("Snapshots");
    MyTextButton short_one ("Snaps");
    EXPECT_FALSE (same_pixels (render (squeezed, 65), render (short_one, 65))) << "the long text is cut at bar width";
}

TEST_F (LookButtonsTest, DisabledButtonTextIsHalfAlpha)
{
    struct Case { bool enabled; juce::Colour text; };
    Case const cases[] = { { true, juce::Colours::white }, { false, juce::Colours::white.withAlpha (0.5f) } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.enabled);
        Board board (look);
        // The letters are plain vertical strokes, so the middle row crosses them whatever their
        // exact place.
        MyTextButton button ("IIII");
        button.setBounds (0, 0, 80, 40);
        button.setEnabled (c.enabled);
        auto const image = board.render (button);
        auto brightest = 0.0f;

        for (int x = 20; x < 60; ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, 20).getBrightness());

        // White at half alpha over a body near 48 gives about 152 of 255, or 0.59, which lies
        // between 0.5 and 0.75. Brightness never exceeds 1, so the limit of 1.01 leaves the
        // enabled text unrestricted above.
        EXPECT_GT (brightest, c.enabled ? 0.9f : 0.5f);
        EXPECT_LT (brightest, c.enabled ? 1.01f : 0.75f);
    }
}

//==============================================================================
// Toggles and tick boxes

TEST_F (LookButtonsTest, ToggleTickBoxSizeStateAndEnabledLook)
{
    // An enabled box without the pointer over it is the on colour at alpha 0.4, so the board is
    // part of the expected colour.
    auto const box = over_board (juce::Colour (button_on).withAlpha (0.4f));
    auto const tick = juce::Colours::white;
    auto const board_c = juce::Colour (board_colour);
    auto const dark = juce::Colour (KnobforgeLookAndFeel::disabled_tick_box_colour);
    auto const grey = juce::Colour (KnobforgeLookAndFeel::disabled_tick_colour);

    struct Probe { int x, y; juce::Colour colour; };
    struct Case
    {
        char const* name;
        juce::String text;
        int width;
        bool ticked, enabled, keep_enabled_look;
        // An empty value means that the property is not set at all, which is how the defaults are
        // tested; false is a value of its own.
        juce::var square, font_size;
        std::vector<Probe> probes;
    };

    // With text at height 24: font 15, a box of 16.5 holding a square of 14.85 at (4, 4.6). A
    // ticked box draws a tick: its rising stroke crosses (13, 12); the box shows around it, at
    // its top left and bottom right corners, where a filled box would be all tick.
    Case const cases[] = {
        { "text, off", "Arp", 100, false, true, false, {}, {}, { { 11, 12, box }, { 2, 12, board_c } } },
        { "text, on", "Arp", 100, true, true, false, {}, {},
          { { 13, 12, tick }, { 4, 12, box }, { 6, 6, box }, { 16, 17, box } } },
        { "disabled, on", "Arp", 100, true, false, false, {}, {}, { { 13, 12, grey }, { 4, 12, dark }, { 16, 17, dark } } },
        { "disabled but keeps the enabled look", "Arp", 100, true, false, true, {}, {}, { { 13, 12, tick }, { 16, 17, box } } },
        { "font size 10: a smaller box", "Arp", 100, false, true, false, {}, 10, { { 8, 12, box }, { 15, 12, board_c } } },
        { "no text: square by default", "", 60, false, true, false, {}, {}, { { 15, 12, box }, { 40, 12, board_c } } },
        { "no text, not square: wide, inside the height less 4", "", 60, false, true, false, false, {},
          { { 40, 12, box }, { 40, 3, box }, { 40, 1, board_c }, { 40, 22, board_c } } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Board board (look);
        kel_gui::MyToggleButton toggle ("toggle");
        toggle.setButtonText (c.text);
        toggle.setBounds (0, 0, c.width, 24);
        toggle.setToggleState (c.ticked, juce::dontSendNotification);
        toggle.setEnabled (c.enabled);
        toggle.keep_enabled_look = c.keep_enabled_look;

        // Only a given value is passed on. Storing the empty one would create the property and
        // might no longer count as the default.
        if (! c.square.isVoid())
            toggle.getProperties().set ("square", c.square);

        if (! c.font_size.isVoid())
            toggle.getProperties().set ("font_size", c.font_size);

        auto const image = board.render (toggle);

        // In the font size 10 case the board at x 15 is the telling probe: at the default size the
        // square runs from 4 to 18.85 and would cover it.
        for (auto const& p : c.probes)
            EXPECT_TRUE (pixel_is (image, p.x, p.y, p.colour, 6));
    }
}

// A window on the desktop, so that a real mouse move puts the pointer over its toggle.
struct Hover_Window : juce::Component
{
    explicit Hover_Window (juce::LookAndFeel& look)
    {
        setLookAndFeel (&look);
        setBounds (100, 100, 200, 60);
        toggle.setBounds (10, 10, 100, 24);
        addAndMakeVisible (toggle);
        // Creates the native window that move_to needs to deliver events. Style 0 asks for no
        // title bar or border, so positions in the component are positions in the window.
        addToDesktop (0);
        setVisible (true);
    }

    ~Hover_Window() override
    {
        // Moves the real pointer away from the window's place, so that it does not hover over
        // whatever a later test opens there.
        juce::Desktop::setMousePosition ({ 0, 0 });
        removeFromDesktop();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (board_colour)); }

    // The pointer itself moves too: the framework asks the display where it is.
    void move_to (juce::Point<float> pos)
    {
        // Desktop positions are on the screen, so the window's own position is added: with the
        // window at (100, 100), position (20, 20) becomes (120, 120).
        juce::Desktop::setMousePosition ((getScreenPosition().toFloat() + pos).roundToInt());
        // Hands the move to the window at once instead of waiting for the system's event. The time
        // goes up with each call, so the events arrive in order. The window must have a peer,
        // which the test asserts first.
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, {},
                                     juce::MouseInputSource::defaultPressure, 0.0f, ++time);
    }

    juce::ToggleButton toggle { "Arp" };
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F (LookButtonsTest, TickBoxIsFullyLitUnderThePointer)
{
    Hover_Window window (look);
    ASSERT_NE (window.getPeer(), nullptr);
    // Takes a new snapshot on each call, so it shows the state at that moment. The area is the
    // toggle's bounds, which makes (11, 12) a point inside the tick box.
    auto const box_at = [&window] { return window.createComponentSnapshot (window.toggle.getBounds()).getPixelAt (11, 12); };

    // A point inside the window but outside the toggle, which spans (10, 10) to (110, 34). The
    // dimmed colour is confirmed first, so the later one must come from the move.
    window.move_to ({ 190.0f, 50.0f });
    EXPECT_TRUE (near (box_at(), over_board (juce::Colour (button_on).withAlpha (0.4f)), 6));

    // Falls inside the toggle. The assertion that follows separates a pointer that never arrived
    // from a box drawn in the wrong colour.
    window.move_to ({ 20.0f, 20.0f });
    ASSERT_TRUE (window.toggle.isMouseOver());
    EXPECT_TRUE (near (box_at(), juce::Colour (button_on), 6));
}

//==============================================================================
// Combo boxes

TEST_F (LookButtonsTest, ComboTextSitsBesideOrBelowTheCaptionAndBesideTheArrow)
{
    struct Case
    {
        char const* name;
        // A factory and not a combo, because components cannot be copied and the cases need two
        // different classes.
        std::function<std::unique_ptr<juce::ComboBox>()> make;
        juce::Rectangle<int> expected;
    };

    // Wraps a set-up step into a factory. The inner lambda keeps its own copy of set, as it runs
    // later, when the parameter of the outer one is gone.
    auto const my_combo = [] (std::function<void (kel_gui::MyCombo&)> set)
    {
        return [set]
        {
            auto combo = std::make_unique<kel_gui::MyCombo> ("combo");
            set (*combo);
            return std::unique_ptr<juce::ComboBox> (std::move (combo));
        };
    };

    // The box is 120 x 24 and the arrow takes 16 of the width, which leaves 104. A caption of 15
    // on top moves the text down by 17 and leaves 24 - 17 = 7 in height. A caption 40 wide on the
    // left leaves 104 - 40 = 64. Font size 14 gives a height of 16.
    Case const cases[] = {
        { "framework combo", [] { return std::make_unique<juce::ComboBox>(); }, { 0, 0, 104, 24 } },
        { "framework combo ignores font_size",
          []
          {
              auto combo = std::make_unique<juce::ComboBox>();
              combo->getProperties().set ("font_size", 12);
              return combo;
          },
          { 0, 0, 104, 24 } },
        { "plain", my_combo ([] (kel_gui::MyCombo&) {}), { 0, 0, 104, 24 } },
        { "no arrow: full width", my_combo ([] (kel_gui::MyCombo& c) { c.arrow_shown = false; }), { 0, 0, 120, 24 } },
        { "caption on top: below it by its height and margin",
          my_combo ([] (kel_gui::MyCombo& c) { c.set_has_label_top (true, 15, 12); }), { 0, 17, 113, 7 } },
        { "caption on the left: beside it",
          my_combo ([] (kel_gui::MyCombo& c)
          {
              c.set_has_label_top (true, 15, 12);
              c.caption_on_top = false;
              c.caption_w = 40;
          }),
          { 40, 0, 64, 24 } },
        { "hidden caption", my_combo ([] (kel_gui::MyCombo& c)
          {
              c.set_has_label_top (true, 15, 12);
              c.caption_visible = false;
          }),
          { 0, 0, 104, 24 } },
        { "pop-up offset height", my_combo ([] (kel_gui::MyCombo& c) { c.popup_offset_h = 20; }), { 0, 0, 104, 20 } },
        { "font_size: its size and the margin",
          my_combo ([] (kel_gui::MyCombo& c) { c.getProperties().set ("font_size", 14); }), { 0, 0, 104, 16 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto combo = c.make();
        combo->setSize (120, 24);
        // A bare label without a parent: positionComboBoxText sets its bounds from the combo, and
        // those bounds are the result under test.
        juce::Label label;
        look.positionComboBoxText (*combo, label);
        EXPECT_EQ (label.getBounds(), c.expected);
    }
}

TEST_F (LookButtonsTest, ComboBoxBackgroundOutlineAndArrowBlock)
{
    struct Case { char const* name; bool arrow, caption; };
    Case const cases[] = { { "with arrow", true, false }, { "arrow flag clear", false, false }, { "caption on top", true, true } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Board board (look, 200, 60);
        kel_gui::MyCombo combo ("combo");
        combo.arrow_shown = c.arrow;

        if (c.caption)
            combo.set_has_label_top (true, 15, 12);

        // The caption and its margin take 17, so a height of 41 leaves the same box of 24 as
        // without a caption. All probes are then shifted by top.
        combo.setBounds (0, 0, 120, c.caption ? 41 : 24);
        auto const image = board.render (combo);
        auto const top = c.caption ? 17 : 0;
        // Columns 106 to 117, just inside the right edge of the box, where the white arrow is
        // looked for.
        juce::Rectangle<int> const arrow_block (106, top + 3, 12, 18);

        EXPECT_TRUE (pixel_is (image, 50, top + 12, juce::Colour (combo_background), 2));
        EXPECT_TRUE (pixel_is (image, 50, top, juce::Colour (combo_outline), 2));
        EXPECT_TRUE (pixel_is (image, 0, top + 12, juce::Colour (combo_outline), 2));
        EXPECT_EQ (kf_test::pixels_near (image, arrow_block, juce::Colours::white, 40) > 10, c.arrow);
        // Column 104, where the text area ends, carries a dividing line in the outline colour only
        // if the arrow is shown.
        EXPECT_EQ (near (image.getPixelAt (104, top + 20), juce::Colour (combo_outline), 2), c.arrow);

        if (c.caption)
        {
            // A point beside the caption and above the box, where the combo's background must not
            // reach.
            EXPECT_FALSE (near (image.getPixelAt (110, 8), juce::Colour (combo_background), 2));
        }
    }
}

TEST (LookComboFont, FontHeightByFormFactorSizeAndRoom)
{
    struct Case { Form form; int font_size; float available; float expected; };
    // The result is 2 less than the chosen size: a given 12 becomes 10 and 18 becomes 16. Without
    // a given size the room decides, up to 16 on the desktop and 20 on a tablet. The last two rows
    // show the limits, 0.1 at the bottom and 10000 at the top.
    Case const cases[] = {
        { Form::desktop, -1, 24.0f, 14.0f },   // min (20.4, 16) - 2
        { Form::desktop, -1, 12.0f, 8.2f },    // min (10.2, 16) - 2
        { Form::desktop, 12, 24.0f, 10.0f },
        { Form::tablet, -1, 30.0f, 18.0f },
        { Form::tablet, -1, 12.0f, 10.0f },
        { Form::phone, -1, 30.0f, 13.0f },
        { Form::phone, 18, 30.0f, 16.0f },
        { Form::desktop, -1, 0.0f, 0.1f },
        { Form::phone, 20000, 30000.0f, 10000.0f },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.form) + " " + juce::String (c.font_size) + " " + juce::String (c.available));
        EXPECT_NEAR (KnobforgeLookAndFeel::combo_font_height (c.form, c.font_size, c.available), c.expected, 1e-4);
    }
}

TEST_F (LookButtonsTest, ComboFontOnDesktopLeavesOutTheCaption)
{
    // The next test asks the same flag the other way round, so a given set-up runs one of the two
    // and skips the other.
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop layout";

    kel_gui::MyCombo combo ("combo");
    combo.setSize (120, 24);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (combo).getHeight(), 14.0f);
    combo.set_has_label_top (true, 15, 12);
    combo.setSize (120, 41);   // 24 under the caption and its margin
    EXPECT_FLOAT_EQ (look.getComboBoxFont (combo).getHeight(), 14.0f);
}

TEST_F (LookButtonsTest, ComboFontOnATabletFillsTheBox)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout";

    kel_gui::MyCombo combo ("combo");
    combo.setSize (120, 30);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (combo).getHeight(), 18.0f);
    // A given size takes precedence over the room: 14 less 2 makes 12, where the height of 30
    // alone gave 18.
    combo.getProperties().set ("font_size", 14);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (combo).getHeight(), 12.0f);
}

//==============================================================================
// Labels

// Brightest pixel of the image: how strongly white text shows.
float brightest (juce::Image const& image)
{
    // Starts at 0, the result for an image that is black or has no pixels. It looks at the whole
    // image, so it is useful only where the text is the brightest thing.
    auto result = 0.0f;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, image.getPixelAt (x, y).getBrightness());

    return result;
}

// The bounds of the pixels brighter than the threshold.
juce::Rectangle<int> bright_area (juce::Image const& image, float threshold = 0.5f)
{
    // The first bright pixel starts the area and later ones widen it; with none it stays empty.
    // Pixels at (6, 7) and (9, 20) give x 6, y 7, width 4 and height 14.
    juce::Rectangle<int> area;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > threshold)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area;
}

// Returns the label it was given, so that a caller can set one more member in the same statement.
// White on black gives the brightness measurements their widest range.
kel_gui::MyLabel& black_label (kel_gui::MyLabel& label, juce::String const& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    return label;
}

TEST_F (LookButtonsTest, BoxOutlinedLabelsHaveARoundedOutlineInTheirTextColour)
{
    for (bool outlined : { false, true })
    {
        SCOPED_TRACE (outlined);
        Board board (look);
        kel_gui::MyLabel label ("cell", nullptr);
        // An empty text leaves the outline as the only white thing that can be in the picture.
        black_label (label, "");
        label.box_outline = outlined;
        label.setBounds (0, 0, 100, 24);
        auto const image = board.render (label);
        // Without the outline the same two edge points must be black, so the white found there is
        // the outline's and nothing else's.
        auto const edge = outlined ? juce::Colours::white : juce::Colours::black;

        EXPECT_TRUE (pixel_is (image, 5, 12, edge, 8));
        EXPECT_TRUE (pixel_is (image, 50, 2, edge, 8));
        EXPECT_TRUE (pixel_is (image, 50, 12, juce::Colours::black, 2));
    }
}

TEST_F (LookButtonsTest, VerticalLabelTextRunsDownFromTheTopLeft)
{
    Board board (look, 200, 120);
    kel_gui::MyLabel turned ("turned", nullptr);
    // Only the flag differs from the flat label below; the text and colours are the same.
    black_label (turned, "Cutoff").vertical_text = 1;
    turned.setBounds (0, 0, 30, 110);
    auto const area = bright_area (board.render (turned));

    // The shape of the bright area tells the direction: turned text is more than twice as high as
    // wide, flat text the opposite.
    EXPECT_GT (area.getHeight(), 2 * area.getWidth());
    EXPECT_GE (area.getX(), 5);
    EXPECT_LE (area.getX(), 7);
    EXPECT_GE (area.getY(), 5);
    EXPECT_LE (area.getY(), 9);

    kel_gui::MyLabel flat ("flat", nullptr);
    black_label (flat, "Cutoff");
    // Starts at x 40, clear of the turned label, which is still on the board in columns 0 to 29.
    flat.setBounds (40, 0, 110, 30);
    auto const flat_area = bright_area (board.render (flat));
    EXPECT_GT (flat_area.getWidth(), 2 * flat_area.getHeight());
}

// The file chooser's names, path and file name read against their grounds in the application's
// colours (the framework's white grounds hid the white names).
TEST_F (LookButtonsTest, FileChooserTextsStandOutFromTheirGrounds)
{
    using D = juce::DirectoryContentsDisplayComponent;
    using F = juce::FileBrowserComponent;
    struct Case { char const* what; int text, ground; };
    Case const cases[] = {
        { "file list", D::textColourId, juce::ListBox::backgroundColourId },
        { "selected file", D::highlightedTextColourId, D::highlightColourId },
        { "path box", F::currentPathBoxTextColourId, F::currentPathBoxBackgroundColourId },
        { "file name box", F::filenameBoxTextColourId, F::filenameBoxBackgroundColourId },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The colours are asked of the look directly, without building a file chooser. The
        // difference is taken without its sign, so light on dark and dark on light both count.
        auto const text = look.findColour (c.text), ground = look.findColour (c.ground);
        EXPECT_GT (std::abs (text.getPerceivedBrightness() - ground.getPerceivedBrightness()), 0.4f)
            << text.toDisplayString (true) << " on " << ground.toDisplayString (true);
    }
}

TEST_F (LookButtonsTest, DisabledLabelTextIsHalfAlphaUnlessItKeepsTheEnabledLook)
{
    struct Case { char const* name; bool enabled, own_flag, parent_flag; bool full; };
    Case const cases[] = {
        { "enabled", true, false, false, true },
        { "disabled", false, false, false, false },
        { "disabled, keeps the look", false, true, false, true },
        { "disabled, its control keeps the look", false, false, true, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        Board board (look);
        kel_gui::MyCombo control ("control");   // a control that holds the label
        // Sets the flag on the parent, as the label must also respect the control that holds it
        // and not only its own flag.
        control.keep_enabled_look = c.parent_flag;
        control.setBounds (0, 0, 100, 24);
        kel_gui::MyLabel label ("label", nullptr);
        black_label (label, "IIII").keep_enabled_look = c.own_flag;
        // The label covers the whole control with its black ground, so the combo's own white arrow
        // cannot raise the measured brightness.
        label.setBounds (0, 0, 100, 24);
        control.addAndMakeVisible (label);
        // Only the label is disabled; the control around it stays enabled, which keeps the dimming
        // a matter of the label alone.
        label.setEnabled (c.enabled);
        auto const level = brightest (board.render (control));

        EXPECT_EQ (level > 0.9f, c.full);
        // White at half alpha over black is about 0.5, so this limit proves that dimmed text is
        // still drawn.
        EXPECT_GT (level, 0.45f);
    }
}

TEST_F (LookButtonsTest, LabelsKeepTheirLongTextOnDesktop)
{
    if (kel_app::AppState::m_tablet)
        GTEST_SKIP() << "desktop layout";

    Board board (look);
    kel_gui::MyLabel label ("long", nullptr);
    // The short text is available here, yet the label must not use it on the desktop, though
    // "Resonance" is given only 40 pixels.
    black_label (label, "Resonance").short_text = "Res";
    label.setBounds (0, 0, 40, 20);
    kel_gui::MyLabel expected ("short", nullptr);
    black_label (expected, "Res");
    expected.setBounds (0, 0, 40, 20);

    EXPECT_FALSE (same_pixels (board.render (label), board.render (expected)));
}

TEST_F (LookButtonsTest, OnATabletALabelTooNarrowShowsItsShortText)
{
    if (! kel_app::AppState::m_tablet)
        GTEST_SKIP() << "tablet layout";

    struct Case { char const* text; int width; char const* looks_like; };
    // The same label at two widths: only the narrow one may switch to the short text, the wide one
    // must match a label that has none.
    Case const cases[] = { { "Resonance", 40, "Res" }, { "Resonance", 150, "Resonance" } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.width);
        Board board (look);
        kel_gui::MyLabel label ("long", nullptr);
        black_label (label, c.text).short_text = "Res";
        label.setBounds (0, 0, c.width, 20);
        kel_gui::MyLabel expected ("expected", nullptr);
        black_label (expected, c.looks_like);
        expected.setBounds (0, 0, c.width, 20);

        EXPECT_TRUE (same_pixels (board.render (label), board.render (expected)));
    }
}

//==============================================================================
// Progress bar, bubble, tooltip

struct Bar_Fixture : LookButtonsTest
{
    // The look takes its time from the fake clock, so the stripes move only when a test advances
    // it. The lambda refers to this fixture, and the clock is already built when the constructor's
    // body runs.
    Bar_Fixture() { look.set_time_source ([this] { return clock.now_ms(); }); }

    juce::Image draw_bar (double value, int w = 200, int h = 20, juce::String const& text = {})
    {
        // The image is at least one row high, while the look still receives the real height, which
        // may be 0.
        juce::Image image (juce::Image::ARGB, w, juce::jmax (1, h), true);
        juce::Graphics g (image);
        bar.setLookAndFeel (&look);
        look.drawProgressBar (g, bar, w, h, value, text);
        bar.setLookAndFeel (nullptr);
        return image;
    }

    kf_test::FakeClock clock { 1000000 };
    double progress = 0.0;
    // The bar keeps a reference to progress, which therefore has to be declared first to be built
    // before it and destroyed after it.
    juce::ProgressBar bar { progress };
};

using LookProgressTest = Bar_Fixture;

TEST_F (LookProgressTest, AValueFillsItsShareFlatInTheForeground)
{
    struct Case { double value; int filled; };
    // A bar 102 wide has 100 columns inside its border of one pixel. A value of 0.999 gives 99.9,
    // which is cut to 99 and not rounded up, so a full bar is not shown before the end.
    Case const cases[] = { { 0.0, 0 }, { 0.5, 50 }, { 0.999, 99 } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.value);
        auto const image = draw_bar (c.value, 102, 20);

        // The two areas meet without a gap and are compared with tolerance 0, so a blended column
        // at the boundary would make one of the counts too small.
        EXPECT_EQ (kf_test::pixels_near (image, { 1, 1, c.filled, 18 }, juce::Colour (progress_foreground), 0), c.filled * 18);
        EXPECT_EQ (kf_test::pixels_near (image, { 1 + c.filled, 1, 100 - c.filled, 18 }, juce::Colour (progress_background), 0),
                   (100 - c.filled) * 18);
    }

    // Its text is white.
    EXPECT_GT (kf_test::pixels_near (draw_bar (0.25, 102, 20, "25%"), { 30, 0, 40, 20 }, juce::Colours::white, 20), 5);
}

TEST_F (LookProgressTest, BusyStripesMoveOnePixelEvery15Milliseconds)
{
    // Values outside 0 up to but not including 1 count as busy, so 1.0 itself shows stripes and
    // not a full bar.
    for (double busy : { 1.0, -1.0, 2.5 })
    {
        SCOPED_TRACE (busy);
        // The clock keeps running from one busy value to the next; the comparisons only need the
        // distance between two pictures, not a fixed starting time.
        auto const first = draw_bar (busy);
        clock.advance (KnobforgeLookAndFeel::busy_stripe_step_ms);
        auto const second = draw_bar (busy);
        EXPECT_FALSE (same_pixels (first, second));

        // Away from the rounded ends the stripes moved one pixel to the left.
        for (int y : { 5, 10, 15 })
            for (int x = 20; x < 180; ++x)
                ASSERT_TRUE (near (second.getPixelAt (x, y), first.getPixelAt (x + 1, y), 2)) << x << ", " << y;

        // A whole stripe later the picture repeats.
        clock.advance (KnobforgeLookAndFeel::busy_stripe_step_ms * (2 * 20 - 1));
        // One step before and 39 now make 40 steps of one pixel each. That is twice the bar's
        // height of 20, the length after which the stripes repeat.
        EXPECT_TRUE (same_pixels (first, draw_bar (busy)));
    }
}

TEST_F (LookProgressTest, BarsTooSmallForStripesDrawOnlyTheirBackground)
{
    for (int h : { 0, 1, 2 })
    {
        SCOPED_TRACE (h);
        // At height 0 the image still has one row, and the background is expected to fill it.
        auto const image = draw_bar (-1.0, 50, h);
        EXPECT_EQ (kf_test::pixels_near (image, image.getBounds(), juce::Colour (progress_background), 0),
                   50 * juce::jmax (1, h));
    }
}

TEST_F (LookButtonsTest, BubbleAimsAtItsOwnOriginWhateverTipItIsGiven)
{
    Test_Bubble bubble;
    bubble.setLookAndFeel (&look);
    // Draws the same bubble with a chosen tip. Only the tip differs between calls, so equal
    // pictures prove that the look does not use it.
    auto const draw = [&] (juce::Point<float> tip)
    {
        juce::Image image (juce::Image::ARGB, 100, 50, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (board_colour));
        look.drawBubble (g, bubble, tip, { 15.0f, 12.0f, 80.0f, 30.0f });
        return image;
    };

    // A tip below the body would grow an arrow down to it; the origin, off the body's corner,
    // grows none, so the bubble is a rounded box.
    auto const image = draw ({ 55.0f, 48.0f });
    EXPECT_TRUE (same_pixels (image, draw ({ 0.0f, 0.0f })));
    bubble.setLookAndFeel (nullptr);

    EXPECT_TRUE (pixel_is (image, 55, 27, juce::Colour (bubble_background), 0));
    // The body runs from 15 to 95 across, so 94 is its last column, where the white outline lies;
    // the wide tolerance allows for smoothing.
    EXPECT_TRUE (pixel_is (image, 94, 27, juce::Colours::white, 60));
    EXPECT_TRUE (pixel_is (image, 15, 12, juce::Colour (board_colour), 30)) << "rounded corner";
    // The body ends at row 42. An arrow towards the tip at (55, 48) would cross rows 43 to 49, so
    // all 7 * 100 pixels must still be the board's.
    EXPECT_EQ (kf_test::pixels_near (image, { 0, 43, 100, 7 }, juce::Colour (board_colour), 0), 700);
    EXPECT_EQ (kf_test::pixels_near (image, { 0, 0, 100, 11 }, juce::Colour (board_colour), 0), 1100);
}

TEST_F (LookButtonsTest, TooltipIsOutlinedWithBoldCentredText)
{
    juce::Image image (juce::Image::ARGB, 160, 24, true);
    {
        juce::Graphics g (image);
        look.drawTooltip (g, "Filter cutoff", 160, 24);
    }

    EXPECT_TRUE (pixel_is (image, 0, 12, juce::Colours::white, 0));
    EXPECT_TRUE (pixel_is (image, 80, 0, juce::Colours::white, 0));
    EXPECT_TRUE (pixel_is (image, 3, 3, juce::Colour (tooltip_background), 0));
    // The frame of one pixel is cut off first, as its white outline would otherwise count as text.
    // In the remaining 158 columns the middle is 79.
    auto const text = bright_area (image.getClippedImage ({ 1, 1, 158, 22 }), 0.6f);
    EXPECT_NEAR (text.getCentreX(), 79, 3);
    EXPECT_GT (text.getWidth(), 50);
    EXPECT_LT (text.getHeight(), 16);
}

//==============================================================================
// Alert windows and option buttons

TEST (LookAlertSizes, ByFormFactor)
{
    struct Case { Form form; int button; float message, font; };
    // A tablet shares the desktop's sizes, and only the phone has smaller ones. The functions take
    // the form factor as an argument, so all three can be tested on one set-up.
    Case const cases[] = { { Form::desktop, 32, 25.0f, 20.0f }, { Form::tablet, 32, 25.0f, 20.0f }, { Form::phone, 24, 20.0f, 15.0f } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE ((int) c.form);
        EXPECT_EQ (KnobforgeLookAndFeel::alert_button_height (c.form), c.button);
        EXPECT_FLOAT_EQ (KnobforgeLookAndFeel::alert_message_font_height (c.form), c.message);
        EXPECT_FLOAT_EQ (KnobforgeLookAndFeel::alert_font_height (c.form), c.font);
    }
}

TEST_F (LookButtonsTest, AlertWindowsHaveNoIconAndDarkGreyButtons)
{
    // The numbers below hold for the desktop and tablet sizes only, so the test stops here on a
    // phone.
    ASSERT_FALSE (kel_app::AppState::m_phone);
    EXPECT_EQ (look.getAlertWindowButtonHeight(), 32);
    EXPECT_FLOAT_EQ (look.getAlertWindowMessageFont().getHeight(), 25.0f);
    EXPECT_FLOAT_EQ (look.getAlertWindowFont().getHeight(), 20.0f);
    EXPECT_FALSE (look.getAlertWindowFont().isBold());

    // Asks for a question icon on purpose: the look must drop it. The returned window belongs to
    // the caller, hence the unique_ptr.
    std::unique_ptr<juce::AlertWindow> window (look.createAlertWindow ("Rename", "Name the patch", "OK", "Cancel", {},
                                                                       juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getAlertType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (window->getNumButtons(), 2);
    // Painting needs the look on the window itself, as it has no parent to take it from. It is
    // taken off again before the window is destroyed.
    window->setLookAndFeel (&look);
    auto const image = window->createComponentSnapshot (window->getLocalBounds());
    int buttons = 0;

    for (auto* child : window->getChildren())
    {
        // The window may have other children besides its buttons, so those of another class are
        // skipped.
        auto* button = dynamic_cast<juce::TextButton*> (child);

        if (button == nullptr)
            continue;

        ++buttons;
        SCOPED_TRACE (button->getButtonText());
        EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId).getARGB(), KnobforgeLookAndFeel::alert_button_colour);
        auto const b = button->getBounds();
        auto const row = b.getHeight() / 2;
        auto const body = juce::Colour (0xff303030).overlaidWith (vector_body (juce::Colour (0xff505050), b.getHeight(), row));
        // Four pixels in from the left edge, clear of the centred text.
        EXPECT_TRUE (pixel_is (image, b.getX() + 4, b.getY() + row, body));
    }

    // Without this count the loop would pass even if it had found no button at all.
    EXPECT_EQ (buttons, 2);
    window->setLookAndFeel (nullptr);
}

TEST (LookOptionButtons, ColoursFollowTheOptionColour)
{
    kf_test::StateOnlyApp app ("Reruzov");
    struct Case { juce::uint32 option, off; juce::Colour on_text, off_text; };
    // For coloured options the off colour is the option's channels divided by 1.9, with the alpha
    // kept: 0x80 is 128 and gives 67, or 0x43. White does not follow this: it would give 0x86 but
    // is expected to be 0x20. The text for on is black on the light options and white on the dark
    // ones.
    Case const cases[] = {
        { 0xffffffff, 0xff202020, juce::Colours::black, juce::Colours::white },
        { 0xff4080c0, 0xff214365, juce::Colours::white, juce::Colours::white },
        { 0x80ffff00, 0x80868600, juce::Colours::black, juce::Colours::white },
        { 0xff000000, 0xff000000, juce::Colours::white, juce::Colours::white },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.option).toStdString());
        // One application serves all cases, so the colour is replaced before each new button is
        // set up.
        app.get_app_state().m_option_colour = juce::Colour (c.option);
        juce::TextButton button ("Shift");
        KnobforgeLookAndFeel::set_option_button_laf (&app, button);

        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), c.option);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), c.off);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), c.on_text);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), c.off_text);
    }

    // Without an application the button keeps its colours.
    juce::TextButton button ("Shift");
    KnobforgeLookAndFeel::set_option_button_laf (nullptr, button);
    EXPECT_FALSE (button.isColourSpecified (juce::TextButton::buttonColourId));
}

//==============================================================================
// One of each, for review

// A skin button image drawn in code: a rounded body in the colour with a lighter top half.
juce::Image skin_button_image (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 80, 30, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillRoundedRectangle (0.0f, 0.0f, 80.0f, 30.0f, 6.0f);
    // The lighter part covers rows 2 to 14 only. The board test reads the on picture at its row
    // 20, below that, where the plain colour shows.
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.fillRoundedRectangle (2.0f, 2.0f, 76.0f, 13.0f, 5.0f);
    return image;
}

// Sets up its members in fixed places, one group per method. The painted views call back into the
// board and the look, so both must still exist whenever the board is painted.
struct Look_Board : Board
{
    explicit Look_Board (KnobforgeLookAndFeel& look) : Board (look, 900, 410)
    {
        add_buttons();
        add_toggles();
        add_combos();
        add_labels();
        add_bars (look);
    }

    // Returns the control itself, so a call can be followed by one more setting in the same
    // statement. The board does not own the control.
    template <typename C>
    C& place (C& c, int x, int y, int w, int h)
    {
        c.setBounds (x, y, w, h);
        addAndMakeVisible (c);
        return c;
    }

    void heading (juce::Label& l, juce::String const& text, int y)
    {
        l.setText (text, juce::dontSendNotification);
        l.setColour (juce::Label::textColourId, juce::Colours::white);
        place (l, 10, y, 300, 18);
    }

    void add_buttons()
    {
        heading (headings[0], "Buttons", 5);
        place (play, 10, 25, 80, 30);
        // The three buttons touch without a gap, at 110, 180 and 250 with a width of 70, and
        // square their corners where they meet.
        place (osc[0], 110, 25, 70, 30).setConnectedEdges (juce::Button::ConnectedOnRight);
        place (osc[1], 180, 25, 70, 30).setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        place (osc[2], 250, 25, 70, 30).setConnectedEdges (juce::Button::ConnectedOnLeft);
        osc[1].setToggleState (true, juce::dontSendNotification);

        for (int i = 0; i < 2; ++i)
        {
            auto& b = place (page[(size_t) i], 340 + 90 * i, 25, 85, 30);
            b.selector = true;
            // Both pages share group 7 and only the first is turned on, so one shows the selected
            // outline and the other does not.
            b.setRadioGroupId (7, juce::dontSendNotification);
        }

        page[0].setToggleState (true, juce::dontSendNotification);
        // Index 1 is the set with pictures in the test's skin; the other buttons stay at index 0.
        place (image_off, 530, 25, 80, 30).image_index = 1;
        place (image_on, 615, 25, 80, 30).image_index = 1;
        image_on.setToggleState (true, juce::dontSendNotification);
        place (previous, 700, 25, 45, 30).getProperties().set ("left_arrow", true);
        place (next, 750, 25, 45, 30).getProperties().set ("right_arrow", true);
        place (disabled, 800, 25, 90, 30).setEnabled (false);
        place (too_long, 10, 60, 45, 30);
    }

    void add_toggles()
    {
        heading (headings[1], "Toggles and tick boxes", 100);
        place (chords, 10, 120, 110, 24);
        place (arp, 130, 120, 110, 24).setToggleState (true, juce::dontSendNotification);
        place (held, 250, 120, 130, 24).setToggleState (true, juce::dontSendNotification);
        held.setEnabled (false);
        place (square, 390, 120, 40, 24).setToggleState (true, juce::dontSendNotification);
        place (wide, 440, 120, 80, 24).getProperties().set ("square", false);
    }

    void add_combos()
    {
        heading (headings[2], "Combos", 155);

        for (auto* c : { &wave, &shape, &captioned })
        {
            // The ids start at 1 because the framework reserves 0 for no selection. Indices are
            // separate from ids and start at 0.
            c->addItemList ({ "Sawtooth", "Square", "Triangle", "Sine" }, 1);
            c->setSelectedItemIndex (0, juce::dontSendNotification);
        }

        place (wave, 10, 175, 150, 24);
        shape.arrow_shown = false;
        shape.setSelectedItemIndex (1, juce::dontSendNotification);
        place (shape, 170, 175, 150, 24);
        captioned.set_has_label_top (true, 15, 12);
        // Starts at 158, 17 above the other two, so that its box below the caption lines up with
        // theirs: 158 + 17 = 175.
        place (captioned, 330, 158, 150, 41);
    }

    void add_labels()
    {
        heading (headings[3], "Labels", 210);
        cell.setText ("Sine", juce::dontSendNotification);
        cell.setJustificationType (juce::Justification::centred);
        cell.setColour (juce::Label::backgroundColourId, juce::Colour (0xffe0e0e0));
        cell.setColour (juce::Label::textColourId, juce::Colours::black);
        cell.box_outline = true;
        place (cell, 10, 230, 100, 28);
        turned.setText ("Cutoff", juce::dontSendNotification);
        turned.vertical_text = 1;
        place (turned, 120, 230, 24, 80);
        plain.setText ("Resonance", juce::dontSendNotification);
        place (plain, 160, 230, 120, 24);
    }

    void add_bars (KnobforgeLookAndFeel& look)
    {
        heading (headings[4], "Progress, bubble, tooltip", 320);
        // A bar takes its value when built; later values arrive on its own timer, so the busy
        // bar is drawn straight through the look.
        place (value_bar, 10, 340, 250, 22);
        // Runs on each paint and not now. It holds references to the look and to this board
        // instead of copies.
        busy_view.draw = [&look, this] (juce::Graphics& g, Painted& p)
        {
            look.drawProgressBar (g, value_bar, p.getWidth(), p.getHeight(), -1.0, "Busy");
        };
        place (busy_view, 10, 370, 250, 22);

        // The bubble is never added to the board and so would not find the look through a parent;
        // it needs its own.
        bubble.setLookAndFeel (&look);
        bubble_view.draw = [this, &look] (juce::Graphics& g, Painted& p)
        {
            // For a view of 80 x 45 the body is 66 x 33 at (12, 10), which leaves 2 pixels free on
            // the right and at the bottom.
            juce::Rectangle<float> const body (12.0f, 10.0f, (float) p.getWidth() - 14.0f, (float) p.getHeight() - 12.0f);
            look.drawBubble (g, bubble, {}, body);
            g.setColour (juce::Colours::white);
            g.setFont (15.0f);
            g.drawText ("64", body, juce::Justification::centred);
        };
        place (bubble_view, 280, 335, 80, 45);
        tooltip_view.draw = [&look] (juce::Graphics& g, Painted& p)
        {
            look.drawTooltip (g, "Filter cutoff frequency", p.getWidth(), p.getHeight());
        };
        place (tooltip_view, 380, 345, 170, 24);
    }

    // The base class clears only the board's own look, so the bubble's has to be cleared here.
    ~Look_Board() override { bubble.setLookAndFeel (nullptr); }

    std::array<juce::Label, 5> headings;
    MyTextButton play { "Play" };
    std::array<MyTextButton, 3> osc { MyTextButton ("Osc 1"), MyTextButton ("Osc 2"), MyTextButton ("Osc 3") };
    std::array<MyTextButton, 2> page { MyTextButton ("Synth 1"), MyTextButton ("Synth 2") };
    MyTextButton image_off { "Image" }, image_on { "Image on" };
    MyTextButton previous { "" }, next { "" };
    MyTextButton disabled { "Disabled" };
    MyTextButton too_long { "Envelope", "Env" };
    kel_gui::MyToggleButton chords { "Chords" }, arp { "Arp" }, held { "Disabled" }, square { "" }, wide { "" };
    kel_gui::MyCombo wave { "wave" }, shape { "shape" }, captioned { "Wave" };
    kel_gui::MyLabel cell { "cell", nullptr }, turned { "turned", nullptr }, plain { "plain", nullptr };
    // Declared before the bar, which keeps a reference to it.
    double value = 0.6;
    juce::ProgressBar value_bar { value };
    Test_Bubble bubble;
    Painted busy_view, bubble_view, tooltip_view;
};

TEST_F (LookButtonsTest, BoardOfEveryWidgetForReview)
{
    auto& skin = kel_app::AppState::m_current_skin;
    // Set 0 has no pictures, so buttons left at index 0 stay vector buttons.
    skin.m_buttons = { {}, { skin_button_image (juce::Colour (0xff505a64)), skin_button_image (juce::Colour (0xffe08020)),
                             juce::Colours::black } };
    // A fixed time gives the busy stripes the same position in each run, so the saved picture does
    // not change by itself.
    kf_test::FakeClock clock (1000000);
    look.set_time_source ([&clock] { return clock.now_ms(); });

    Look_Board board (look);
    // This toggle was disabled by the board; clearing the flag makes it appear in the disabled
    // look.
    board.held.keep_enabled_look = false;
    auto image = board.createComponentSnapshot (board.getLocalBounds());

    std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow ("Rename patch", "Give the patch a new name.", "OK",
                                                                      "Cancel", {}, juce::MessageBoxIconType::QuestionIcon,
                                                                      2, nullptr));
    // The alert is a window of its own and not a child of the board, so it needs the look set
    // directly and its picture is pasted in afterwards.
    alert->setLookAndFeel (&look);
    {
        juce::Graphics g (image);
        g.drawImageAt (alert->createComponentSnapshot (alert->getLocalBounds()), 540, 150);
    }
    alert->setLookAndFeel (nullptr);
    kf_test::save_png (image, "look_buttons.png");

    // Flat spots: the combo's background, the value bar's fill and the unfilled rest.
    EXPECT_TRUE (pixel_is (image, 120, 180, juce::Colour (combo_background), 0));
    // The bar starts at (10, 340), is 250 wide and has the value 0.6. Column 15 lies in the filled
    // part; column 250, near its right end, is past it.
    EXPECT_TRUE (pixel_is (image, 15, 351, juce::Colour (progress_foreground), 0));
    EXPECT_TRUE (pixel_is (image, 250, 345, juce::Colour (progress_background), 0));
    // The image set's "on" picture, and the selected page's outline.
    EXPECT_TRUE (pixel_is (image, 620, 45, juce::Colour (0xffe08020), 3));
    // Both points are 3 pixels in from the left of their page button, at 340 and 430, and in the
    // same row. The first page is selected, so its point must differ from the other.
    EXPECT_FALSE (near (image.getPixelAt (343, 40), image.getPixelAt (433, 40), 6));
}

} // namespace
