/*
 * Blocks the calling thread for a given time, or until an event is signalled, and reports pauses
 * on the message thread to a hook.
 */
#include "kel_midi/Device_Pause.h"

#include <juce_events/juce_events.h>

namespace kel_midi
{

namespace
{
    std::function<void (int)>& pause_hook()
    {
        static std::function<void (int)> hook;
        return hook;
    }
}

void set_message_thread_pause_hook (std::function<void (int ms)> hook)
{
    pause_hook() = std::move (hook);
}

bool device_pause (int ms, juce::WaitableEvent* wake)
{
    // Negative times must stop here, because WaitableEvent takes a negative timeout as a wait
    // without end.
    if (ms <= 0)
        return false;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        jassertfalse;   // the device's pause belongs on a worker: the window would freeze

        if (auto const& hook = pause_hook())
            hook (ms);
    }

    if (wake != nullptr)
        return wake->wait (ms);

    juce::Thread::sleep (ms);
    return false;
}

} // namespace kel_midi
