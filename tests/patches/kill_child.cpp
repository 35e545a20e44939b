// The process the kill test kills: starts as the application does (reads the slot files, the
// custom attributes and the settings under HOME), says "ready" on its standard output, then
// saves them all over and over, one generation after another, until it is killed (or gives up
// after a while, so that it never outlives a test that died).
//
//     kill_child <first generation>
//
// Exit status: 2 bad arguments, 3 the start could not read the files, 4 a save failed.

#include "support/platform/VersionedFiles.h"

#include <cstdio>
#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kill_child <first generation>\n");
        return 2;
    }

    auto gen = std::atoi (argv[1]);

    // The patches post their notices to the message thread.
    juce::ScopedJuceInitialiser_GUI juce_init;
    kf_test::VersionedFiles files;

    if (auto const started = files.start (kf_test::VersionedFiles::Start::existing); started.failed())
    {
        std::fprintf (stderr, "kill_child: start failed: %s\n", started.getErrorMessage().toRawUTF8());
        return 3;
    }

    std::fputs ("ready\n", stdout);
    std::fflush (stdout);

    auto const give_up = juce::Time::getMillisecondCounter() + 20000;

    while (juce::Time::getMillisecondCounter() < give_up)
    {
        if (auto const saved = files.save (gen++); saved.failed())
        {
            std::fprintf (stderr, "kill_child: save failed: %s\n", saved.getErrorMessage().toRawUTF8());
            return 4;
        }
    }

    return 0;
}
