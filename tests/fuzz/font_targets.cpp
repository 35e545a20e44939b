// Entry point for font files, which the system typeface reads from the font folders.

#include "fuzz/FuzzApp.h"
#include "fuzz/targets.h"

#include "platform/SystemTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kf_fuzz
{

int font_file (uint8_t const* data, size_t size)
{
    auto const file = scratch_folder ("fonts").getChildFile ("face.ttf");
    file.replaceWithData (data, size);

    // The faces a collection holds past its first are read as well.
    for (int index = 0; index < 2; ++index)
    {
        auto const typeface = kel_platform::typeface_from_file (file, index);

        if (typeface == nullptr)
            continue;

        // Glyphs are loaded as a text needs them: outlines, advances and their kerning.
        juce::Path outline;
        typeface->getOutlineForGlyph ('A', outline);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String::fromUTF8 ("AVAWTo.,Ty \xc3\xa9\xce\xb2\xd0\x96\xe2\x80\x94\xe1\xba\x9e"),
                                     glyphs, offsets);
        (void) typeface->getStringWidth ("Knobforge-Reruzov 1.4");
    }

    return 0;
}

} // namespace kf_fuzz
