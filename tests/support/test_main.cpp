#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test binary runs with JUCE initialised on the main thread, which is the message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Run as an application does: JUCE then sets up X for threads and handles X errors
    // (a bare X server without a window manager answers some window properties with errors).
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
