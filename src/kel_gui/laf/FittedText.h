#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kel_gui
{

// Texts drawn into a box as a reader expects them: a text that fits (or fits narrowed down to the
// smallest horizontal scale) takes one line; a longer one breaks between whole words, as many
// lines as the box allows (and as its height holds), and what is left goes on the last line. A line is narrowed, or cut
// with an ellipsis when even narrowing cannot fit it; a word is never split over two lines.
// Every text the look and feel fits into a box (labels, buttons, toggles, hints) goes through it.
//
// Threads: the message thread (it draws and measures with the graphics' fonts).
struct Fitted_Text
{
    // The smallest horizontal scale a line is narrowed to when the caller gives 0.
    static constexpr float default_min_scale = 0.7f;

    // The lines text takes in a box width wide, at most max_lines of them (1 when fewer).
    static juce::StringArray lines (juce::Font const& font, juce::String const& text, int width, int max_lines,
                                    float min_scale = 0.0f);

    // Places text's glyphs in font as draw() draws them.
    static void arrange (juce::GlyphArrangement& glyphs, juce::Font const& font, juce::String const& text,
                         juce::Rectangle<int> area, juce::Justification justification, int max_lines,
                         float min_scale = 0.0f);

    // Draws text in the graphics' current font: the lines as a block placed in area by the
    // justification, each line placed across by it.
    static void draw (juce::Graphics& g, juce::String const& text, juce::Rectangle<int> area,
                      juce::Justification justification, int max_lines, float min_scale = 0.0f);

    // Whether draw() shows every character of text in font (no line cut with an ellipsis).
    static bool fits (juce::Font const& font, juce::String const& text, juce::Rectangle<int> area, int max_lines,
                      float min_scale = 0.0f);
};

} // namespace kel_gui
