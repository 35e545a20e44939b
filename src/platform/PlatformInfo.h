#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kel_platform
{

// Facts about the machine the application runs on, for the log and for window placement.
class PlatformInfo
{
public:
    virtual ~PlatformInfo() = default;

    // Lower-case platform name, such as "linux".
    virtual juce::String name() const = 0;
    // Operating-system version text; "?" when unknown.
    virtual juce::String version_text() const = 0;
    // Processor description.
    virtual juce::String processor_text() const = 0;
    // Name of the command key in shortcuts shown to the user.
    virtual juce::String command_key_name() const = 0;
    // The usable area of the main display; a fixed fallback when there is no display.
    virtual juce::Rectangle<int> user_area() const = 0;

    // "version (processor)", as the log's platform line shows it.
    juce::String description() const { return version_text() + " (" + processor_text() + ")"; }
};

class LinuxPlatformInfo : public PlatformInfo
{
public:
    static constexpr int fallback_width = 1920;
    static constexpr int fallback_height = 1080;

    juce::String name() const override { return "linux"; }
    juce::String version_text() const override;
    juce::String processor_text() const override;
    juce::String command_key_name() const override { return "CTRL"; }
    juce::Rectangle<int> user_area() const override;
};

} // namespace kel_platform
