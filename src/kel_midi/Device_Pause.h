#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kel_midi
{

// The one way the program waits for the device: every gap the device needs between two messages
// goes through device_pause, on a worker (a port's paced output, an upload, the sysex tester).
// A pause on the message thread would freeze the window: it is never meant to run there. Debug
// builds assert when one does, and every build tells the hook (the tests fail the test).
//
// Threads: any thread but the message thread. The hook is set once, before threads start.

// Sleeps ms milliseconds, or until wake (when given) is signalled; true when woken early.
bool device_pause (int ms, juce::WaitableEvent* wake = nullptr);

// Called with the pause's length whenever a pause runs on the message thread; empty: none.
void set_message_thread_pause_hook (std::function<void (int ms)> hook);

} // namespace kel_midi
