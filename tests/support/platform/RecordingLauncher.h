#pragma once

#include "platform/Launcher.h"

namespace kf_test
{

// A launcher that records what it was asked to open and answers as told.
// Thread contract: the message thread, as the application's launcher.
class RecordingLauncher : public kel_platform::Launcher
{
public:
    bool open (juce::String const& path) override
    {
        opened.add (path);
        return succeed;
    }

    juce::StringArray opened;
    bool succeed = true;
};

} // namespace kf_test
