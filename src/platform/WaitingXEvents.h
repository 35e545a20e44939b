#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_platform
{

// JUCE reads the X server's connection in more places than its message loop's callback: a repaint
// that waits for the server to finish with a shared-memory picture reads everything the server
// has sent and keeps in Xlib's queue what it was not looking for. The connection's socket is then
// empty, so the message loop does not wake for those events: a click or a key press that came
// during a repaint waits until the server sends something else, usually a pointer move.
//
// Hands whatever waits in Xlib's queue, and whatever the socket holds, to JUCE's own dispatch.
// Does nothing without an X connection.
//
// Threads: the message thread only.
void dispatch_waiting_x_events();

// Waits for the server's answer to a round trip, which puts every event it sent before that
// into Xlib's queue, then hands them all to JUCE's dispatch: afterwards no event sent before the
// call is left to arrive later. Does nothing without an X connection.
//
// Threads: the message thread only.
void dispatch_every_x_event_sent();

// True when Xlib's queue holds events the message loop has not dispatched. Reads no more than
// Xlib holds already: no system call, so it can run at every frame.
//
// Threads: the message thread only.
bool x_events_waiting_in_xlibs_queue();

// At each frame of the component's window (JUCE's frame timer runs anyway), calls
// dispatch_waiting_x_events() when Xlib's queue holds something, so no input waits longer than a
// frame and a window at rest makes no system call for it.
class WaitingXEventsWatch
{
public:
    explicit WaitingXEventsWatch (juce::Component& in_window);

private:
    juce::VBlankAttachment m_frames;
};

} // namespace kel_platform
