#include "support/platform/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The platform's dispatch step of JUCE's message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kf_test
{

bool pump_until (std::function<bool()> const& predicate, int timeout_ms)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);   // nothing queued: let other threads post
    }

    return true;
}

void pump_pending()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

} // namespace kf_test
