#pragma once

#include <juce_core/juce_core.h>

namespace kel_platform
{

// Opens a document or web address with the desktop's default handler.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // False when no handler could be started.
    virtual bool open (juce::String const& path_or_url) = 0;
};

} // namespace kel_platform
