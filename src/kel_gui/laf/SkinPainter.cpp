/*
 * Draws the knob and fader skin into memory with juce::Graphics. The painters pass a size and a
 * drawing lambda to paint_image, which makes a transparent image, runs the lambda on it at once
 * and returns it. A knob strip calls draw_knob_frame for each frame, with the position that
 * knob_position gives. paint_skin_files collects the images under their file names, and
 * make_painted_skin looks them up there by name to fill a Skin.
 */
#include "kel_gui/laf/SkinPainter.h"

#include <cmath>
#include <functional>

namespace kel_gui::skin_painter
{

namespace
{
    // The skin's colours.
    enum Painted_Colour : juce::uint32
    {
        // Values are 0xAARRGGBB. Two are translucent and blend with what lies under them:
        // shadow_colour at 0x70 of 0xff, about 44 percent, and slot_highlight at 0x40, about 25
        // percent.
        knob_body_top = 0xff4a4e55,
        knob_body_bottom = 0xff1e2024,
        knob_body_edge = 0xff0c0d0f,
        knob_track = 0xff34373c,
        value_colour = 0xff3fb0e8,
        pointer_colour = 0xfff2f2f2,
        shadow_colour = 0x70000000,
        groove_colour = 0xff121315,
        groove_edge = 0xff44484e,
        slot_line = 0xff000000,
        slot_highlight = 0x40ffffff,
        fill_bright = 0xff5cc4f5,
        fill_dark = 0xff1c6d99,
        cap_light = 0xffd8d8d8,
        cap_dark = 0xff7c7f84,
        cap_edge = 0xff2a2b2e,
        cap_grip = 0xff111111,
        scale_tick = 0xffa8abb0
    };

    // The rotary travel of the framework's slider: 1.2 pi to 2.8 pi, clockwise from twelve.
    constexpr float travel_start = juce::MathConstants<float>::pi * 1.2f;
    // The end runs past 2 pi instead of wrapping to 0.8 pi, so the angle rises steadily over the
    // travel and can be interpolated. The travel spans 1.6 pi, and its middle is 2 pi, straight
    // up.
    constexpr float travel_end = juce::MathConstants<float>::pi * 2.8f;

    // The fader parts' sizes (vertical; a horizontal part is the same turned).
    constexpr int track_length = 256;
    constexpr int track_width = 16;
    constexpr int scale_width = 32;
    juce::Point<int> const cap_size { 48, 40 };
    juce::Point<int> const cap_size_h { 24, 48 };

    // The image starts cleared to transparent, so what draw leaves alone stays see-through. draw
    // runs before this returns, which lets callers capture their locals by reference.
    juce::Image paint_image (juce::Point<int> size, std::function<void (juce::Graphics&, juce::Rectangle<float>)> const& draw)
    {
        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (image);
        draw (g, image.getBounds().toFloat());
        return image;
    }

    juce::Point<int> along (Fader_Axis axis, int length, int width)
    {
        return axis == Fader_Axis::vertical ? juce::Point<int> { width, length } : juce::Point<int> { length, width };
    }

    juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
    {
        juce::Path path;
        // The last argument starts a new sub-path at the arc's first point; without it a line
        // would lead to the arc from the path's current position.
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        return path;
    }

    // One frame: shadow, ring track, value ring, body, pointer.
    void draw_knob_frame (juce::Graphics& g, juce::Rectangle<float> frame, float position, Knob_Face face)
    {
        // All sizes follow the frame's width. A 50 x 60 frame gives a centre 25 below its top, a
        // ring radius of 22 with a width of 3.5 (so 20.25 to 23.75 from the centre) and a body
        // radius of 17, which keeps the ring inside the square and clear of the body.
        auto const side = frame.getWidth();
        auto const centre = juce::Point<float> (frame.getCentreX(), frame.getY() + side * 0.5f);
        auto const ring_radius = side * 0.5f - 3.0f;
        auto const body_radius = side * 0.5f - 8.0f;
        auto const ring_width = juce::jmax (2.0f, side * 0.07f);
        auto const angle = travel_start + position * (travel_end - travel_start);

        // The shadow falls into the part of the frame below the knob square.
        auto const drop = juce::jmax (2.0f, (frame.getHeight() - side) * 0.6f);
        g.setColour (juce::Colour (shadow_colour));
        g.fillEllipse (juce::Rectangle<float> (body_radius * 2.0f, body_radius * 2.0f).withCentre (centre.translated (0.0f, drop)));

        juce::PathStrokeType const ring (ring_width, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
        g.setColour (juce::Colour (knob_track));
        g.strokePath (arc (centre, ring_radius, travel_start, travel_end), ring);

        auto const from = face == Knob_Face::bipolar ? (travel_start + travel_end) * 0.5f : travel_start;

        // No value ring is drawn at the resting position. In a 128-frame strip one frame turns the
        // knob by about 0.04 radians, so the 0.01 limit drops the resting frame alone and absorbs
        // float rounding.
        if (std::abs (angle - from) > 0.01f)
        {
            g.setColour (juce::Colour (value_colour));
            g.strokePath (arc (centre, ring_radius, juce::jmin (from, angle), juce::jmax (from, angle)), ring);
        }

        auto const body = juce::Rectangle<float> (body_radius * 2.0f, body_radius * 2.0f).withCentre (centre);
        g.setGradientFill (juce::ColourGradient (juce::Colour (knob_body_top), centre.x, body.getY(),
                                                 juce::Colour (knob_body_bottom), centre.x, body.getBottom(), false));
        g.fillEllipse (body);
        g.setColour (juce::Colour (knob_body_edge));
        g.drawEllipse (body, 1.0f);

        // The angle is measured clockwise from twelve, as for the arcs, so the pointer lines up
        // with the moving end of the value ring.
        auto const tip = centre.getPointOnCircumference (body_radius * 0.85f, angle);
        auto const foot = centre.getPointOnCircumference (body_radius * 0.3f, angle);
        g.setColour (juce::Colour (pointer_colour));
        g.drawLine ({ foot, tip }, juce::jmax (1.5f, side * 0.05f));
    }
}

float knob_position (int frame, Knob_Face face)
{
    frame = juce::jlimit (0, frames - 1, frame);

    if (face == Knob_Face::unipolar)
        return (float) frame / (float) (frames - 1);

    // Frames 0..64 cover the lower half in 64 steps, 64..127 the upper half in 63.
    auto const middle = frames / 2;
    // Frame 32 gives 0.25, frame 64 exactly 0.5 and frame 127 exactly 1. Dividing by 127
    // throughout would put frame 64 at about 0.504, and the bipolar ring would show a sliver at
    // rest.
    return frame <= middle ? 0.5f * (float) frame / (float) middle
                           : 0.5f + 0.5f * (float) (frame - middle) / (float) (frames - 1 - middle);
}

juce::Image paint_knob_strip (juce::Point<int> frame_size, Knob_Face face)
{
    if (frame_size.x <= 0 || frame_size.y <= 0)
        return {};

    return paint_image ({ frame_size.x, frame_size.y * frames }, [&] (juce::Graphics& g, juce::Rectangle<float>)
    {
        // Frame i starts at y = i times the frame height, so with 60-pixel frames frame 64 starts
        // at 3840. Nothing clips a frame to its own cell, so the drawing itself must stay within
        // it.
        for (int i = 0; i < frames; ++i)
            draw_knob_frame (g, juce::Rectangle<int> (0, i * frame_size.y, frame_size.x, frame_size.y).toFloat(),
                             knob_position (i, face), face);
    });
}

juce::Image paint_fader_back (Fader_Axis axis)
{
    return paint_image (along (axis, track_length, track_width), [] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        // The inset leaves room for the outline, which is stroked half inside and half outside the
        // edge. Half the shorter side, 7 of 14, rounds the ends to semicircles for either axis.
        auto const groove = area.reduced (1.0f);
        auto const corner = juce::jmin (groove.getWidth(), groove.getHeight()) * 0.5f;
        g.setColour (juce::Colour (groove_colour));
        g.fillRoundedRectangle (groove, corner);
        g.setColour (juce::Colour (groove_edge));
        g.drawRoundedRectangle (groove, corner, 1.0f);
    });
}

juce::Image paint_fader_slot (Fader_Axis axis)
{
    return paint_image (along (axis, track_length, track_width), [axis] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        auto const vertical = axis == Fader_Axis::vertical;
        auto const line = vertical ? area.reduced (area.getWidth() * 0.5f - 1.0f, 4.0f)
                                   : area.reduced (4.0f, area.getHeight() * 0.5f - 1.0f);
        g.setColour (juce::Colour (slot_line));
        g.fillRect (line);
        g.setColour (juce::Colour (slot_highlight));
        g.fillRect (vertical ? line.translated (2.0f, 0.0f).withWidth (1.0f) : line.translated (0.0f, 2.0f).withHeight (1.0f));
    });
}

juce::Image paint_fader_fill (Fader_Axis axis)
{
    return paint_image (along (axis, track_length, track_width), [axis] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        auto const vertical = axis == Fader_Axis::vertical;
        auto const fill = vertical ? area.reduced (3.0f, 0.0f) : area.reduced (0.0f, 3.0f);
        auto const bright = vertical ? fill.getTopLeft() : fill.getTopRight();
        auto const dark = vertical ? fill.getBottomLeft() : fill.getTopLeft();
        g.setGradientFill (juce::ColourGradient (juce::Colour (fill_bright), bright, juce::Colour (fill_dark), dark, false));
        g.fillRoundedRectangle (fill, 2.0f);
    });
}

juce::Image paint_fader_cap (Fader_Axis axis)
{
    auto const vertical = axis == Fader_Axis::vertical;

    return paint_image (vertical ? cap_size : cap_size_h, [vertical] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        auto const body = area.reduced (2.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (cap_light), body.getTopLeft(), juce::Colour (cap_dark),
                                                 vertical ? body.getBottomLeft() : body.getTopRight(), false));
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (juce::Colour (cap_edge));
        g.drawRoundedRectangle (body, 4.0f, 1.5f);

        // The grip line across the travel marks the value.
        auto const grip = vertical ? body.withSizeKeepingCentre (body.getWidth() - 8.0f, 2.0f)
                                   : body.withSizeKeepingCentre (2.0f, body.getHeight() - 8.0f);
        g.setColour (juce::Colour (cap_grip));
        g.fillRect (grip);
    });
}

juce::Image paint_vu_scale()
{
    return paint_image ({ scale_width, track_length }, [] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        // Eleven ticks on each side of the track's place in the middle; every fifth is longer.
        g.setColour (juce::Colour (scale_tick));
        auto const ticks = 10;

        for (int i = 0; i <= ticks; ++i)
        {
            // The first tick starts at y = 1 and the last at 254, so with its height of 1.5 it
            // ends inside the 256 rows; the ticks are 25.3 apart.
            auto const y = 1.0f + (area.getHeight() - 3.0f) * (float) i / (float) ticks;
            auto const length = i % 5 == 0 ? area.getWidth() * 0.3f : area.getWidth() * 0.18f;
            g.fillRect (0.0f, y, length, 1.5f);
            g.fillRect (area.getRight() - length, y, length, 1.5f);
        }
    });
}

// The names are the keys make_painted_skin finds the images by; a name that is not listed gives a
// null image there, not an error.
std::vector<Painted_File> paint_skin_files()
{
    auto const knob = [] (Knob_Face face) { return paint_knob_strip ({ knob_frame_width, knob_frame_height }, face); };
    auto const v = Fader_Axis::vertical;
    auto const h = Fader_Axis::horizontal;

    return {
        { "knob_big.png", knob (Knob_Face::unipolar) },
        { "knob_big_bipolar.png", knob (Knob_Face::bipolar) },
        { "fader_back.png", paint_fader_back (v) },
        { "fader_slot.png", paint_fader_slot (v) },
        { "fader_fill.png", paint_fader_fill (v) },
        { "fader.png", paint_fader_cap (v) },
        { "vu_scale.png", paint_vu_scale() },
        { "fader_back_h.png", paint_fader_back (h) },
        { "fader_slot_h.png", paint_fader_slot (h) },
        { "fader_fill_h.png", paint_fader_fill (h) },
        { "fader_h.png", paint_fader_cap (h) },
    };
}

kel_app::Skin make_painted_skin (int id)
{
    using kel_app::Skin;

    // The lambda below refers to this local list, so it must not be used after this function
    // returns. The images it gave out live on, as juce::Image shares its pixels by reference
    // count.
    auto const files = paint_skin_files();
    auto const image = [&files] (juce::String const& name)
    {
        for (auto const& file : files)
            if (file.name == name)
                return file.image;

        return juce::Image();
    };

    Skin skin;
    skin.m_id = id;
    skin.m_style = -1;
    skin.m_folder = folder;

    // The skin loader's sets, with the painted images in place of the files.
    skin.add_knob_and_fader_sets (image);
    return skin;
}

} // namespace kel_gui::skin_painter
