#include "kel_audio_app/Bounded_Hold.h"

#include <system_error>

namespace kel_audio_app
{

Bounded_Hold::Bounded_Hold (int bound_ms) : Bounded_Hold (Options { bound_ms })
{
}

Bounded_Hold::Bounded_Hold (Options const& options)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (messages == nullptr || messages->isThisTheMessageThread() || messages->currentThreadHasLockedMessageManager())
        return;

    m_result = take (options);
}

Bounded_Hold::~Bounded_Hold()
{
    if (m_result == Result::held)
        m_lock.exit();
}

Bounded_Hold::Result Bounded_Hold::take (Options const& options)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (options.bound_ms);
    std::thread watchdog;

    try
    {
        watchdog = options.start_watchdog ([this, deadline] { watch (deadline); });
    }
    catch (std::system_error const&)
    {
        return Result::no_watchdog;
    }

    // tryEnter gives false at once when JUCE refuses to post the lock's message (a quit under
    // way), and after a wait only on the watchdog's abort, which comes once the bound has passed.
    auto const granted = m_lock.tryEnter();
    auto const timed_out = ! granted && expired();

    {
        std::lock_guard<std::mutex> const lock (m_watch_lock);
        m_settled = true;
    }

    m_watch.notify_all();
    watchdog.join();

    if (granted)
        return Result::held;

    return timed_out ? Result::timed_out : Result::not_posted;
}

void Bounded_Hold::watch (std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock (m_watch_lock);

    if (m_watch.wait_until (lock, deadline, [this] { return m_settled; }))
        return;

    m_expired = true;
    m_lock.abort();
}

bool Bounded_Hold::expired()
{
    std::lock_guard<std::mutex> const lock (m_watch_lock);
    return m_expired;
}

} // namespace kel_audio_app
