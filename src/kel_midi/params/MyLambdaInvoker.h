#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace kel_midi
{

// A one-shot timer that calls a function on the message thread.
class MyLambdaInvoker : public juce::Timer
{
public:
    ~MyLambdaInvoker() override { stopTimer(); }

    void set_function (std::function<void()> function) { m_function = std::move (function); }

    void timerCallback() override
    {
        stopTimer();

        if (m_function)
            m_function();
    }

private:
    std::function<void()> m_function;
};

} // namespace kel_midi
