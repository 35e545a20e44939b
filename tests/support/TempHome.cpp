/*
 * Points HOME at a fresh temporary directory for the object's lifetime, then restores or unsets it
 * and deletes the directory.
 */
#include "support/TempHome.h"

#include <cstdlib>

namespace kf_test
{

TempHome::TempHome()
{
    if (auto const* old = std::getenv ("HOME"))
    {
        // The flag tells an unset HOME from an empty one when restoring.
        m_had_home = true;
        m_old_home = old;
    }

    m_dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile ("kf-home-", "", false);
    m_dir.createDirectory();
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
