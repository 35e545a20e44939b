#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kel_platform
{

// The system typeface JUCE chooses for a font (the same family, style and font file), with its
// glyphs loaded through FreeType exactly as JUCE loads them, but cheaper to start.
//
// JUCE measures the kerning of each newly loaded glyph against every character of the font: some
// 6,000 for DejaVu Sans, a few million instructions a glyph and a fifth of the window's start.
// This typeface measures it only against the characters of kerning_ranges(), which hold every
// right-hand character of every kerning pair of the fonts Debian ships for the window. A text
// that puts another character after a glyph lays it out unkerned there, as the glyph's advance.
//
// The family and style are chosen as JUCE chooses them (for the default names, the first of JUCE's
// choices that is installed; the style asked for, or the family's first), but without JUCE's font
// list, which opens every font file installed: only the files named after a family are opened
// (DejaVuSans-Bold.ttf for "DejaVu Sans"), in the font folders (XDG data folders' "fonts",
// "~/.fonts"), so a start does not depend on the number of fonts a user has. Returns JUCE's own
// typeface, built from its whole font list, where no file so named holds the family (or none of
// the default's choices), or where FreeType cannot read it.
//
// Threads: any; FreeType is only called under one process-wide lock. Like JUCE's own typefaces,
// one typeface is not used for layout on two threads at once.
juce::Typeface::Ptr system_typeface_for (juce::Font const& font);

// The typeface of one face of a font file, as system_typeface_for reads it, under the family and
// style names its own tables give; null when FreeType cannot read the face or it has no height.
// The font folders hold files from anywhere: this is where their bytes meet the program's code
// (the outlines, the kerning).
juce::Typeface::Ptr typeface_from_file (juce::File const& file, int face_index);

// JUCE's own look with the system typefaces above.
//
// Threads: the message thread, as every look.
class System_Typeface_Look : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (juce::Font const& font) override { return system_typeface_for (font); }
};

// For its lifetime, a System_Typeface_Look is the default look and the typefaces cached before
// (JUCE's own) are forgotten, so every text measured meanwhile takes the system typefaces above;
// at its end the default look before comes back, unless another was made the default meanwhile.
//
// Threads: the message thread.
class Scoped_Typeface_Look
{
public:
    Scoped_Typeface_Look();
    ~Scoped_Typeface_Look();

private:
    System_Typeface_Look m_look;
    juce::LookAndFeel* m_before;

    JUCE_DECLARE_NON_COPYABLE (Scoped_Typeface_Look)
};

// The Unicode ranges, each [first, last], whose characters kerning is measured against.
struct Char_Range { juce::juce_wchar first, last; };
std::vector<Char_Range> kerning_ranges();

} // namespace kel_platform
