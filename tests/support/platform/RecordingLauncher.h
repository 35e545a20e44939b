#pragma once

#include "platform/Launcher.h"

namespace kf_test
{

// A launcher that records what it was asked to open and answers as told: opened, or failed
// with the cause.
// Thread contract: the message thread, as the application's launcher.
class RecordingLauncher : public kel_platform::Launcher
{
public:
    juce::Result open (juce::String const& path) override
    {
        opened.add (path);
        return succeed ? juce::Result::ok() : juce::Result::fail (failure);
    }

    juce::StringArray opened;
    bool succeed = true;
    juce::String failure = "xdg-open found no program to open it (exit status 3)";
};

} // namespace kf_test
