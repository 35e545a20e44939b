#pragma once

#include <juce_core/juce_core.h>

namespace kel_platform
{

// Opens a document or web address with the desktop's default handler.
// Threads: as each implementation says.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // Ok when a handler started and did not report a failure; otherwise the cause, in words a
    // caller can show after "did not open: ".
    virtual juce::Result open (juce::String const& path_or_url) = 0;
};

} // namespace kel_platform
