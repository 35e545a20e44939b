#include "support/platform/TempHome.h"

#include <cstdlib>
#include <unistd.h>

namespace kf_test
{

TempHome::TempHome()
{
    if (auto const* old = std::getenv ("HOME"))
    {
        m_had_home = true;
        m_old_home = old;
    }

    // mkdtemp picks and creates the folder in one step, so test processes running side by
    // side never share one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("kf-home-XXXXXX").getFullPathName().toStdString();
    auto const* made = ::mkdtemp (pattern.data());
    jassert (made != nullptr);
    m_dir = juce::File (made != nullptr ? juce::String (made) : juce::String());
    ::setenv ("HOME", m_dir.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    if (m_had_home)
        ::setenv ("HOME", m_old_home.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    m_dir.deleteRecursively();
}

} // namespace kf_test
