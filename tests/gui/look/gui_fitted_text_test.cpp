// Texts fitted into boxes: whole words per line, a single long word on one line (narrowed or cut
// with an ellipsis), what overflows the lines on the last one; and a label drawn by the look and
// feel that never shows a word broken over two lines.

#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/laf/FittedText.h"
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "support/views/Legibility.h"

#include <gtest/gtest.h>

namespace
{

using kel_gui::Fitted_Text;

juce::Font const font (15.0f);

int width_of (juce::String const& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

TEST (FittedTextTest, LinesBreakBetweenWholeWordsOnly)
{
    struct Case
    {
        char const* text;
        int width;
        int max_lines;
        juce::StringArray expected;
    };

    auto const two_words = width_of ("Filter Cutoff");
    Case const cases[] = {
        { "Density", 200, 2, { "Density" } },
        // Too long for one line even narrowed, yet a single word: it stays whole.
        { "Densitydetune", width_of ("Densitydetune") / 3, 2, { "Densitydetune" } },
        { "Densitydetune", width_of ("Densitydetune") / 3, 4, { "Densitydetune" } },
        // Narrowing fits it on one line (70 % or more of its width).
        { "Filter Cutoff", (int) (two_words * 0.8), 2, { "Filter Cutoff" } },
        { "Filter Cutoff", width_of ("Cutoff") + 2, 2, { "Filter", "Cutoff" } },
        { "Filter Cutoff", width_of ("Cutoff") + 2, 1, { "Filter Cutoff" } },
        // Words that fit together share a line; the overflow joins the last line.
        { "Osc One Density Detune", width_of ("Osc One") + 1, 2, { "Osc One", "Density Detune" } },
        { "Osc One Density Detune", juce::jmax (width_of ("Osc One"), width_of ("Density")) + 1, 3,
          { "Osc One", "Density", "Detune" } },
        { "  spaced   out  ", width_of ("spaced") + 1, 2, { "spaced", "out" } },
        { "", 50, 2, { "" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (c.width) + ", " + juce::String (c.max_lines) + " lines");
        EXPECT_EQ (Fitted_Text::lines (font, c.text, c.width, c.max_lines), c.expected);
    }
}

// A caption of one long word in a label two lines high is drawn on one line: the rows that hold
// ink form one band, where the toolkit's own fitting broke the word over two.
TEST (FittedTextTest, ALabelDrawsALongWordOnOneLine)
{
    kel_gui::KnobforgeLookAndFeel look;
    juce::Label label ("caption", "Densitydetune");
    label.setLookAndFeel (&look);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setBounds (0, 0, width_of ("Densitydetune") / 2 + 10, 40);

    auto const image = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    label.setLookAndFeel (nullptr);

    EXPECT_EQ (kf_test::ink_bands (image, image.getBounds().reduced (1)), 1);
}

// Two words in a box one line high, too narrow for both at full width (a toggle's "Key Synced"):
// they share the one line, narrowed or cut, and nothing is drawn below the box, where the second
// of two lines used to fall.
TEST (FittedTextTest, ABoxOneLineHighKeepsBothWordsOnItsLine)
{
    auto const box = juce::Rectangle<int> (0, 0, width_of ("Synced") + 4, (int) font.getHeight() + 3);
    juce::Image image (juce::Image::RGB, box.getWidth(), box.getHeight() * 3, true);

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        Fitted_Text::draw (g, "Key Synced", box, juce::Justification::centredLeft, 2);
    }

    auto rightmost = -1, lowest = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                rightmost = juce::jmax (rightmost, x);
                lowest = juce::jmax (lowest, y);
            }

    EXPECT_LT (lowest, box.getBottom()) << "ink below the box";
    EXPECT_GT (rightmost, width_of ("Key ") + 2) << "only the first word shows";
}

// A grid that sizes its cells from their texts (the user page's row and column counts) leaves
// every text room for its whole width, in one column or in several.
TEST (FittedTextTest, AGridSizedFromItsTextsShowsThemWhole)
{
    struct Case { int columns, rows; juce::StringArray items; };
    Case const cases[] = {
        { 1, 7, { "2", "3", "4", "5", "6", "7", "8" } },
        { 1, 11, { "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" } },
        { 4, 1, { "1", "Bass", "Lead", "W" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.items.joinIntoString (","));
        kel_gui::SelectionComponent grid ("grid");
        grid.init (c.columns, c.rows, c.items, kel_gui::SelectionComponent::Options {});
        grid.calc_bounds (-1, -1);
        grid.setSize (grid.get_computed_width(), grid.get_computed_height());

        for (int i = 0; i < c.items.size(); ++i)
        {
            auto& cell = *grid.get_cell (i);
            auto const room = cell.getBorderSize().subtractedFrom (cell.getLocalBounds()).getWidth();
            EXPECT_GE ((float) room, cell.getFont().getStringWidthFloat (c.items[i])) << c.items[i] << " in " << cell.getWidth();
        }
    }
}

} // namespace
