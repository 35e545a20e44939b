#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kel_gui::arrows
{

// The left and right arrow glyphs of the look and feel's arrow buttons (the "left_arrow" and
// "right_arrow" component properties). They are paths built at each paint: nothing is decoded
// or kept, so no drawing object outlives the look and feel or the framework.
//
// Threads: any thread that owns the Graphics it draws into (in practice the message thread).

enum class Direction
{
    left,
    right
};

// Side of the square the glyph is drawn in on a button.
constexpr int glyph_size = 20;

constexpr juce::uint32 fill_colour = 0xffe0e0e0;
constexpr juce::uint32 edge_colour = 0xff101010;

// A filled arrow (head and shaft) pointing that way, as large as the area's smaller side and
// centred in it; empty for an empty area.
juce::Path make_arrow (Direction direction, juce::Rectangle<float> area);

// The arrow in fill_colour with a thin edge_colour rim, at the opacity given.
void draw_arrow (juce::Graphics& g, Direction direction, juce::Rectangle<float> area, float opacity);

} // namespace kel_gui::arrows
