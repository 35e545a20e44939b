#pragma once

#include <juce_events/juce_events.h>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kel_audio_app
{

// The plug-in's message thread held for a host's call made on another thread (the build, a
// state save or restore), taken as JUCE's message manager lock takes it, but given up once
// bound_ms has passed: a watchdog thread aborts the wait then. The message thread may be
// inside a call into the host that the host serves on the very thread that waits here
// (performEdit, beginEdit, restartComponent); that call ends only once this one has.
// JUCE refuses to post the lock's message once a quit is under way: the hold gives up at once
// then, as it does when its watchdog thread cannot be started.
// Constructed and destroyed on the calling thread; the watchdog ends before the constructor
// returns. m_watch_lock guards m_settled and m_expired between the two.
class Bounded_Hold
{
public:
    // How the hold ended: no hold needed (the message thread, one holding it already, or no
    // message manager), held, or given up: the bound passed, JUCE refused to post the lock's
    // message, or the watchdog thread could not be started.
    enum class Result
    {
        not_needed,
        held,
        timed_out,
        not_posted,
        no_watchdog
    };

    // Starts the watchdog thread on the function it is given; throws std::system_error when no
    // thread can be started, as std::thread does.
    using Start_Watchdog = std::function<std::thread (std::function<void()>)>;

    struct Options
    {
        int bound_ms = 2000;
        Start_Watchdog start_watchdog = [] (std::function<void()> watch) { return std::thread (std::move (watch)); };
    };

    explicit Bounded_Hold (int bound_ms);
    explicit Bounded_Hold (Options const& options);
    ~Bounded_Hold();

    Bounded_Hold (Bounded_Hold const&) = delete;
    Bounded_Hold& operator= (Bounded_Hold const&) = delete;

    // Whether the calling thread may read and write the model now: it is the message thread,
    // holds it already, or was granted it.
    bool may_touch_model() const { return m_result == Result::not_needed || m_result == Result::held; }

    Result result() const { return m_result; }

private:
    Result take (Options const& options);
    void watch (std::chrono::steady_clock::time_point deadline);
    bool expired();

    juce::MessageManager::Lock m_lock;
    Result m_result = Result::not_needed;
    std::mutex m_watch_lock;
    std::condition_variable m_watch;
    bool m_settled = false;   // the waiting thread has its answer
    bool m_expired = false;   // the bound passed first
};

} // namespace kel_audio_app
