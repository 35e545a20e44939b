#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

// The plug-in keeps its settings and log under $HOME, so the whole run gets a fresh HOME
// before the bundle is loaded, and the folder goes once JUCE (and with it the bundle) is
// shut down.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // mkdtemp picks and creates the folder in one step, safe against parallel test runs.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("kf-vst3-home-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::fprintf (stderr, "cannot create %s\n", pattern.c_str());
        return 1;
    }

    juce::File const home (pattern);

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Keep the XDG folders under the new HOME as well.
    for (auto const* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        ::unsetenv (name);

    int result = 1;

    {
        juce::ScopedJuceInitialiser_GUI juce_init;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
