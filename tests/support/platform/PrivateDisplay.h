#pragma once

#include <sys/types.h>

namespace kf_test
{

// An X server of the test process's own (Xvfb, 1920x1080x24), which DISPLAY names while it runs.
// Test processes run side by side under one ctest, and windows of another process on a shared
// server take the keyboard focus from this one's windows whenever they are shown: on a server of
// its own, only the process's own windows move the focus. The server ends with this object, or
// with the process if that dies first. Made on the main thread before JUCE opens the display.
class Private_Display
{
public:
    Private_Display();
    ~Private_Display();

    Private_Display (Private_Display const&) = delete;
    Private_Display& operator= (Private_Display const&) = delete;

    // Empty once DISPLAY names the new server, else why it did not start.
    char const* failure() const { return m_failure; }

private:
    pid_t m_server = 0;
    char const* m_failure = nullptr;
};

} // namespace kf_test
