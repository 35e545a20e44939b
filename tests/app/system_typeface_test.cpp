#include "platform/SystemTypeface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{

// Texts of the window's kind, with the pairs DejaVu Sans kerns most ("AV", "To", "Ty", quotes
// round capitals), accented Latin, Greek and Cyrillic.
juce::StringArray const texts {
    "AV", "To", "Ty", "LT", "Wa", "Yo", "F.", "P,", "r.",
    juce::CharPointer_UTF8 ("\xe2\x80\x9c" "Ay" "\xe2\x80\x9d"),
    juce::CharPointer_UTF8 ("\xc3\x84rger \xc3\x96l, P\xc3\xa2t\xc3\xa9 \xe2\x80\x94 12.5%"),
    juce::CharPointer_UTF8 ("\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"),
    "Knobforge-Reruzov: LFO 2 > VCF Cutoff (Wave: Saw)", "32nd Trip", "2 2/3 bt",
};

enum class Face { plain, bold, monospaced };

struct Font_Case
{
    char const* name;
    Face face;
    bool kerned;   // the font has kerning pairs at all
};

// Made in each case: a font kept in the cases' static table would outlive JUCE's leak check.
juce::Font font_of (Face face)
{
    switch (face)
    {
        case Face::plain:      return juce::Font (15.0f);
        case Face::bold:       return juce::Font (15.0f, juce::Font::bold);
        case Face::monospaced: return juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain);
    }

    return {};
}

class SystemTypefaceTest : public ::testing::TestWithParam<Font_Case> {};

TEST_P (SystemTypefaceTest, MeasuresAndDrawsAsJucesOwn)
{
    auto const font = font_of (GetParam().face);
    auto const ours = kel_platform::system_typeface_for (font);
    auto const juces = juce::Font::getDefaultTypefaceForFont (font);
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (juces, nullptr);
    ASSERT_TRUE (juces->getName().isNotEmpty()) << "the system has no font for " << font.getTypefaceName();

    EXPECT_EQ (ours->getName(), juces->getName());
    EXPECT_EQ (ours->getStyle(), juces->getStyle());
    EXPECT_EQ (ours->getAscent(), juces->getAscent());
    EXPECT_EQ (ours->getDescent(), juces->getDescent());

    for (auto const& text : texts)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (ours->getStringWidth (text), juces->getStringWidth (text));

        juce::Array<int> our_glyphs, juce_glyphs;
        juce::Array<float> our_offsets, juce_offsets;
        ours->getGlyphPositions (text, our_glyphs, our_offsets);
        juces->getGlyphPositions (text, juce_glyphs, juce_offsets);
        EXPECT_EQ (our_glyphs, juce_glyphs);
        EXPECT_EQ (our_offsets, juce_offsets);

        for (auto const glyph : our_glyphs)
        {
            juce::Path our_outline, juce_outline;
            EXPECT_EQ (ours->getOutlineForGlyph (glyph, our_outline), juces->getOutlineForGlyph (glyph, juce_outline));
            EXPECT_TRUE (our_outline == juce_outline) << "glyph " << glyph;
        }
    }

    // The pairs above are kerned at all, so equal widths say something.
    if (GetParam().kerned)
        EXPECT_LT (ours->getStringWidth ("AV"), ours->getStringWidth ("A") + ours->getStringWidth ("V"));
}

INSTANTIATE_TEST_SUITE_P (Fonts, SystemTypefaceTest,
                          ::testing::Values (Font_Case { "plain", Face::plain, true },
                                             Font_Case { "bold", Face::bold, true },
                                             Font_Case { "monospaced", Face::monospaced, false }),
                          [] (auto const& test) { return std::string (test.param.name); });

TEST (SystemTypefaceFallbackTest, AFamilyWithoutAFileKeepsJucesTypeface)
{
    juce::Font const font ("No Such Family Anywhere", 15.0f, juce::Font::plain);
    auto const ours = kel_platform::system_typeface_for (font);
    auto const juces = juce::Font::getDefaultTypefaceForFont (font);
    ASSERT_NE (ours, nullptr);
    EXPECT_EQ (ours->getName(), juces->getName());
    EXPECT_EQ (ours->getStringWidth ("AV"), juces->getStringWidth ("AV"));
}

TEST (SystemTypefaceRangesTest, RangesAreOrderedAndApart)
{
    auto const ranges = kel_platform::kerning_ranges();
    ASSERT_FALSE (ranges.empty());

    for (size_t i = 0; i < ranges.size(); ++i)
    {
        EXPECT_LE (ranges[i].first, ranges[i].last);

        if (i > 0)
            EXPECT_LT (ranges[i - 1].last, ranges[i].first);
    }
}

// The event at a place in the buffer inotify filled: each event starts aligned for its type, as
// the kernel pads every name to that.
inotify_event const* event_at (char const* at)
{
    return static_cast<inotify_event const*> (static_cast<void const*> (at));
}

// Whether the action opens a font file that only JUCE's font list knows of: one installed font,
// copied into a folder JUCE's list is pointed at (JUCE_FONT_PATH) and that nothing else reads.
// Runs in a process of its own, before anything there made JUCE's list.
bool opens_juces_font_list (std::function<void()> const& action)
{
    auto const sample = juce::File ("/usr/share/fonts").findChildFiles (juce::File::findFiles, true, "*.ttf");

    if (sample.isEmpty())
        return false;

    auto const folder = juce::File::createTempFile ("fonts");
    folder.createDirectory();
    sample.getFirst().copyFileTo (folder.getChildFile ("probe.ttf"));
    setenv ("JUCE_FONT_PATH", folder.getFullPathName().toRawUTF8(), 1);

    auto const watch = inotify_init1 (IN_NONBLOCK);
    inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_OPEN);
    action();

    auto opened = false;
    alignas (inotify_event) char events[4096];

    for (auto got = read (watch, events, sizeof (events)); got > 0; got = read (watch, events, sizeof (events)))
        for (auto* at = events; at < events + got; at += sizeof (inotify_event) + event_at (at)->len)
            if (auto const* event = event_at (at); event->len > 0 && juce::String (event->name) == "probe.ttf")
                opened = true;

    close (watch);
    folder.deleteRecursively();
    return opened;
}

// The window's typefaces come without JUCE's font list, which opens every installed font file
// (seconds on a desktop with thousands of fonts); the second case shows the probe sees that list.
TEST (SystemTypefaceScanTest, TheWindowsTypefacesComeWithoutJucesFontList)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (std::exit (opens_juces_font_list ([]
                 {
                     for (auto const face : { Face::plain, Face::bold, Face::monospaced })
                         if (kel_platform::system_typeface_for (font_of (face))->getName().isEmpty())
                             std::exit (2);
                 }) ? 1 : 0),
                 ::testing::ExitedWithCode (0), "");

    EXPECT_EXIT (std::exit (opens_juces_font_list ([] { juce::Font::findAllTypefaceNames(); }) ? 1 : 0),
                 ::testing::ExitedWithCode (1), "");
}

} // namespace
