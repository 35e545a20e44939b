// Writes the image skin's PNG files into the folder named on the command line (made when
// missing): the build runs it to put the skin beside the standalone application. Each file is
// written to a temporary file in the same folder and renamed over the target, so a reader never
// sees half a file and a failed write leaves the previous one. Needs no display.
//
// Exit status: 0 when every file was written, 1 on a usage error, 2 when a file failed.

#include "kel_gui/laf/SkinPainter.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{

bool write_png (juce::Image const& image, juce::File const& target)
{
    if (! image.isValid())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: skin_generator <output folder>" << std::endl;
        return 1;
    }

    // The font and image caches the renderer makes are freed when this goes.
    juce::ScopedJuceInitialiser_GUI juce_init;
    auto const folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::cerr << "skin_generator: cannot make " << folder.getFullPathName() << std::endl;
        return 2;
    }

    auto failed = 0;

    for (auto const& file : kel_gui::skin_painter::paint_skin_files())
    {
        if (! write_png (file.image, folder.getChildFile (file.name)))
        {
            std::cerr << "skin_generator: cannot write " << folder.getChildFile (file.name).getFullPathName() << std::endl;
            ++failed;
        }
    }

    return failed == 0 ? 0 : 2;
}
