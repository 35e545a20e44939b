#include "Vst3HostFixture.h"
#include "support/screen/XScreen.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

#include <X11/Xlib.h>

namespace
{
    kf_screen::XScreen* g_screen = nullptr;

    // A host keeps running past an X error in a plug-in's window, as a DAW's toolkit does. Xlib's
    // own handler ends the process, and JUCE installs its own only in a standalone application:
    // on a server without a window manager, JUCE's windows name atoms the server never made.
    int on_x_error (Display*, XErrorEvent*)
    {
        return 0;
    }
}

kf_screen::XScreen& kf_vst3_host::screen()
{
    return *g_screen;
}

// The plug-in keeps its settings and log under $HOME, so the whole run gets a fresh HOME
// before the bundle is loaded, and the folder goes once JUCE (and with it the bundle) is
// shut down. The run's windows show on an X server of its own, which no other test run
// shares: real input sent to the plug-in's editor reaches that editor and nothing else. It
// is started before JUCE (the host's and the plug-in's) opens the display.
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

    kf_screen::XScreen screen (kf_vst3_host::k_screen_width, kf_vst3_host::k_screen_height);

    if (! screen.started())
    {
        std::fprintf (stderr, "%s\n", screen.failure().toRawUTF8());
        home.deleteRecursively();
        return 1;
    }

    g_screen = &screen;
    ::setenv ("DISPLAY", screen.display_name().toRawUTF8(), 1);
    // The host's and the plug-in's JUCE each talk to the server from their own message thread
    // until the plug-in's window is attached to the host's run loop.
    XInitThreads();
    XSetErrorHandler (on_x_error);

    int result = 1;

    {
        juce::ScopedJuceInitialiser_GUI juce_init;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
