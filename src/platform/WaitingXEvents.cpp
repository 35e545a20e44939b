#include "platform/WaitingXEvents.h"

// The message loop's file descriptors and their callbacks (a header JUCE's module header leaves out).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

// JUCE's display connection, through JUCE's own header for it; the X headers come first and their
// macros that collide with JUCE's names are undone.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress
#undef SIZEOF
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

#include <cstddef>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace kel_platform
{

namespace
{
    // A socket whose peer is an X server's.
    bool is_x_connection (int fd)
    {
        sockaddr_un address {};
        socklen_t length = sizeof (address);

        if (::getpeername (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0 || address.sun_family != AF_UNIX)
            return false;

        auto const offset = offsetof (sockaddr_un, sun_path);
        auto const path_length = length > offset ? length - offset : 0;
        return std::string_view (address.sun_path, path_length).find (".X11-unix") != std::string_view::npos;
    }

    // The message loop's X connection (-1 while no display is open). The last one found is
    // checked again each time: a display closed and opened again may have another number.
    // Two system calls: for the rare frame that has input waiting, not for every frame.
    int x_connection()
    {
        static int found = -1;

        if (found != -1 && is_x_connection (found))
            return found;

        found = -1;

        for (auto const fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (is_x_connection (fd))
                found = fd;

        return found;
    }
}

void dispatch_waiting_x_events()
{
    // JUCE's callback for the connection reads and dispatches until Xlib has nothing queued.
    if (auto const fd = x_connection(); fd != -1)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

bool x_events_waiting_in_xlibs_queue()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    // The length of Xlib's queue, a field of the display (Xlib's own macro), read as an atomic
    // without Xlib's lock: a hint only, since the dispatch takes the lock and reads the queue
    // again. No call into Xlib and no system call, so a frame at rest costs one load.
    return __atomic_load_n (&QLength (display), __ATOMIC_RELAXED) > 0;
}

WaitingXEventsWatch::WaitingXEventsWatch (juce::Component& in_window)
    : m_frames (&in_window, [] {
          if (x_events_waiting_in_xlibs_queue())
              dispatch_waiting_x_events();
      })
{
}

} // namespace kel_platform
