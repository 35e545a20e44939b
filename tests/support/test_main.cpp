#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test binary runs with JUCE initialised on the main thread, which is the message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
