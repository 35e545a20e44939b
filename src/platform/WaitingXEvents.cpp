#include "platform/WaitingXEvents.h"

// The three headers below are JUCE's internals, written against one version (JuceVersion.h).
#include "platform/JuceVersion.h"

// The message loop's file descriptors and their callbacks (a header JUCE's module header leaves out).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

// JUCE's display connection and Xlib's functions as JUCE loads them, through JUCE's own headers
// for them; the X headers come first and their macros that collide with JUCE's names are undone.
// The symbols' header names the types of every X extension JUCE loads, as JUCE's module header
// includes them (JUCE_GUI_BASICS_INCLUDE_XHEADERS, which the precompiled header was made without).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#if JUCE_USE_XRANDR
 #include <X11/extensions/Xrandr.h>
#endif
#if JUCE_USE_XINERAMA
 #include <X11/extensions/Xinerama.h>
#endif
#if JUCE_USE_XSHM
 #include <X11/extensions/XShm.h>
#endif
#if JUCE_USE_XRENDER
 #include <X11/extensions/Xrender.h>
 #include <X11/extensions/Xcomposite.h>
#endif
#if JUCE_USE_XCURSOR
 #include <X11/Xcursor/Xcursor.h>
#endif
#undef KeyPress
#undef SIZEOF
#include <juce_gui_basics/native/x11/juce_linux_X11_Symbols.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

namespace kel_platform
{

namespace
{
    // JUCE's display connection (null while none is open).
    ::Display* x_display()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }
}

void dispatch_waiting_x_events()
{
    // JUCE's callback for the connection's socket (the one its message loop registered, by the
    // display's connection number) reads and dispatches until Xlib has nothing queued.
    if (auto* display = x_display())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}

void dispatch_every_x_event_sent()
{
    auto* display = x_display();

    if (display == nullptr)
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }

    dispatch_waiting_x_events();
}

bool x_events_waiting_in_xlibs_queue()
{
    auto* display = x_display();

    // The events Xlib holds already (QueuedAlready reads no more from the socket): Xlib's own
    // count under its lock, with no system call, so it can run at every frame.
    return display != nullptr && juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}

WaitingXEventsWatch::WaitingXEventsWatch (juce::Component& in_window)
    : m_frames (&in_window, [] {
          if (x_events_waiting_in_xlibs_queue())
              dispatch_waiting_x_events();
      })
{
}

} // namespace kel_platform
