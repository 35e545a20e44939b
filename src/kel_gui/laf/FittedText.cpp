#include "kel_gui/laf/FittedText.h"

namespace kel_gui
{

namespace
{
    float width_of (juce::Font const& font, juce::String const& text)
    {
        return font.getStringWidthFloat (text);
    }
}

juce::StringArray Fitted_Text::lines (juce::Font const& font, juce::String const& text, int width, int max_lines,
                                      float min_scale)
{
    auto const trimmed = text.trim();
    auto const scale = min_scale > 0.0f ? min_scale : default_min_scale;

    if (max_lines <= 1 || width <= 0 || width_of (font, trimmed) * scale < (float) width)
        return { trimmed };

    auto const words = juce::StringArray::fromTokens (trimmed, " \t", {});
    juce::StringArray out;
    juce::String line;

    for (auto const& word : words)
    {
        if (word.isEmpty())
            continue;

        auto const longer = line.isEmpty() ? word : line + " " + word;

        if (line.isEmpty() || width_of (font, longer) <= (float) width)
        {
            line = longer;
            continue;
        }

        out.add (line);
        line = word;
    }

    if (line.isNotEmpty() || out.isEmpty())
        out.add (line);

    // What does not fit in the lines there are goes on the last one, to be narrowed or cut.
    while (out.size() > max_lines)
    {
        out.set (max_lines - 1, out[max_lines - 1] + " " + out[max_lines]);
        out.remove (max_lines);
    }

    return out;
}

namespace
{
    using Place = std::function<void (juce::String const& line, juce::Rectangle<int> box, juce::Justification, int lines)>;

    // Hands each line of the fitted text to place with its own box; draw() and arrange() place
    // them alike, so what is measured is what is drawn.
    void place_lines (juce::Font const& font, juce::String const& text, juce::Rectangle<int> area,
                      juce::Justification justification, int max_lines, float min_scale, Place const& place)
    {
        if (area.isEmpty() || text.isEmpty())
            return;

        // Lines the text breaks itself are the text's own.
        if (text.containsAnyOf ("\r\n"))
            return place (text, area, justification, max_lines);

        auto const line_h = juce::jmax (1, juce::roundToInt (font.getHeight()));
        // No more lines than the box is high: a second line that would fall outside it stays on
        // the first, narrowed or cut.
        auto const room = juce::jlimit (1, juce::jmax (1, max_lines), area.getHeight() / line_h);
        auto const texts = Fitted_Text::lines (font, text, area.getWidth(), room, min_scale);
        // One line is placed in the whole box, as it always was.
        if (texts.size() == 1)
            return place (texts[0], area, justification, 1);

        auto const block_h = line_h * texts.size();
        auto const flags = justification.getFlags();
        auto y = area.getY() + (area.getHeight() - block_h) / 2;

        if ((flags & juce::Justification::top) != 0)
            y = area.getY();
        else if ((flags & juce::Justification::bottom) != 0)
            y = area.getBottom() - block_h;

        auto const across = juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);

        for (auto const& line : texts)
        {
            place (line, { area.getX(), y, area.getWidth(), line_h }, across, 1);
            y += line_h;
        }
    }
}

void Fitted_Text::arrange (juce::GlyphArrangement& glyphs, juce::Font const& font, juce::String const& text,
                          juce::Rectangle<int> area, juce::Justification justification, int max_lines, float min_scale)
{
    place_lines (font, text, area, justification, max_lines, min_scale,
                 [&] (juce::String const& line, juce::Rectangle<int> box, juce::Justification j, int lines) {
                     glyphs.addFittedText (font, line, (float) box.getX(), (float) box.getY(), (float) box.getWidth(),
                                           (float) box.getHeight(), j, lines, min_scale);
                 });
}

// The graphics' own fitted text, which keeps its arrangements from one paint to the next.
void Fitted_Text::draw (juce::Graphics& g, juce::String const& text, juce::Rectangle<int> area,
                        juce::Justification justification, int max_lines, float min_scale)
{
    place_lines (g.getCurrentFont(), text, area, justification, max_lines, min_scale,
                 [&] (juce::String const& line, juce::Rectangle<int> box, juce::Justification j, int lines) {
                     g.drawFittedText (line, box, j, lines, min_scale);
                 });
}

// An ellipsis stands in for what a cut line leaves out, so the glyphs spell the text only when
// nothing is cut.
bool Fitted_Text::fits (juce::Font const& font, juce::String const& text, juce::Rectangle<int> area, int max_lines,
                        float min_scale)
{
    // Most texts fit on one line, narrowed at most: nothing to arrange (every paint of a button asks).
    auto const scale = min_scale > 0.0f ? min_scale : default_min_scale;

    if (! text.containsAnyOf ("\r\n") && width_of (font, text.trim()) * scale < (float) area.getWidth())
        return true;

    juce::GlyphArrangement glyphs;
    arrange (glyphs, font, text, area, juce::Justification::centred, max_lines, min_scale);
    juce::String drawn;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

    return drawn.removeCharacters (" \r\n") == text.removeCharacters (" \r\n");
}

} // namespace kel_gui
