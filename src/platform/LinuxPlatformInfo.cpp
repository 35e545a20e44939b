/*
 * Answers questions about the host from uname, /proc/cpuinfo and JUCE's display list, with a fixed
 * answer wherever the system gives none, so callers need no error path.
 */
#include "platform/PlatformInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/utsname.h>

namespace kel_platform
{

juce::String LinuxPlatformInfo::version_text() const
{
    utsname info {};

    if (uname (&info) != 0 || info.release[0] == 0)
        return "?";

    return juce::String (info.release);
}

juce::String LinuxPlatformInfo::processor_text() const
{
    // Built once, on the first call; later calls return the same string. A line such as "model
    // name : X" gives "X", the text after the first colon, trimmed; without such a line, uname's
    // machine field stands in.
    static juce::String const cached = []
    {
        juce::StringArray lines;
        juce::File ("/proc/cpuinfo").readLines (lines);

        for (auto const& line : lines)
            if (line.startsWith ("model name"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();

        utsname info {};
        if (uname (&info) == 0 && info.machine[0] != 0)
            return juce::String (info.machine);

        return juce::String ("unknown");
    }();

    return cached;
}

juce::Rectangle<int> LinuxPlatformInfo::user_area() const
{
    juce::Rectangle<int> const fallback (0, 0, fallback_width, fallback_height);

    // The display list belongs to the message thread; a plug-in may be created on another one.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return fallback;

    if (auto const* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (! display->userArea.isEmpty())
            return display->userArea;

    return fallback;
}

} // namespace kel_platform
