/*
 * Builds arrow paths from one left-pointing outline and paints them. make_arrow mirrors, scales
 * and centres the outline; draw_arrow fills the result and strokes its rim.
 */
#include "kel_gui/laf/Arrows.h"

namespace kel_gui::arrows
{

namespace
{
    // The left-pointing outline in a unit square: tip at the left, head up to 45 % of the
    // width, then a shaft of 36 % of the height.
    juce::Path unit_left_arrow()
    {
        juce::Path p;
        p.startNewSubPath (0.05f, 0.5f);
        p.lineTo (0.5f, 0.08f);
        p.lineTo (0.5f, 0.32f);
        p.lineTo (0.95f, 0.32f);
        p.lineTo (0.95f, 0.68f);
        p.lineTo (0.5f, 0.68f);
        p.lineTo (0.5f, 0.92f);
        p.closeSubPath();
        return p;
    }
}

juce::Path make_arrow (Direction direction, juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return {};

    auto const side = juce::jmin (area.getWidth(), area.getHeight());
    auto transform = juce::AffineTransform::scale (side, side);

    // Maps x to 1 - x, moving the tip from 0.05 to 0.95 within the unit square. It must come
    // before the scaling, since the shift by 1 is in unit coordinates.
    if (direction == Direction::right)
        transform = juce::AffineTransform::scale (-1.0f, 1.0f).translated (1.0f, 0.0f).followedBy (transform);

    auto path = unit_left_arrow();
    // An area 40 wide and 20 high gives a side of 20 and a shift of (40 - 20) / 2 = 10 to the
    // right.
    path.applyTransform (transform.translated (area.getX() + (area.getWidth() - side) / 2.0f,
                                               area.getY() + (area.getHeight() - side) / 2.0f));
    return path;
}

void draw_arrow (juce::Graphics& g, Direction direction, juce::Rectangle<float> area, float opacity)
{
    auto const path = make_arrow (direction, area);

    if (path.isEmpty())
        return;

    g.setColour (juce::Colour (fill_colour).withMultipliedAlpha (opacity));
    g.fillPath (path);
    g.setColour (juce::Colour (edge_colour).withMultipliedAlpha (opacity));
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved));
}

} // namespace kel_gui::arrows
