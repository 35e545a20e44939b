#pragma once

#include "platform/PlatformInfo.h"

namespace kf_test
{

// Fixed platform facts, with a display area the test chooses.
class FakePlatformInfo : public kel_platform::PlatformInfo
{
public:
    juce::String name() const override { return "linux"; }
    juce::String version_text() const override { return "6.1.0-test"; }
    juce::String processor_text() const override { return "Test CPU"; }
    juce::String command_key_name() const override { return "CTRL"; }
    juce::Rectangle<int> user_area() const override { return area; }

    juce::Rectangle<int> area { 0, 0, 1920, 1080 };
};

} // namespace kf_test
