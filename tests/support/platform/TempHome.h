#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace kf_test
{

// Points HOME at a fresh temporary folder for the lifetime of the object, so that settings,
// documents and the log of the code under test land there; restores HOME afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    juce::File const& path() const { return m_dir; }
    juce::File documents() const { return m_dir.getChildFile ("Documents"); }
    juce::File settings() const { return m_dir.getChildFile (".config").getChildFile ("Knobforge-Reruzov"); }

private:
    juce::File m_dir;
    juce::String m_old_home;
    bool m_had_home = false;
};

// Test fixture with its own HOME.
class TempHomeTest : public ::testing::Test
{
protected:
    TempHome m_home;
};

} // namespace kf_test
