#pragma once

#include <atomic>
#include <cerrno>
#include <semaphore.h>

namespace kel_midi
{

// A wake-up from a thread that must never wait (the host's audio thread) to one thread that
// sleeps until there is work. notify() takes no lock and never blocks: an atomic exchange, and a
// semaphore post (an atomic increment, with a kernel wake only when the sleeper waits) only when
// no wake is pending already. wait() returns once a notify() came after the previous wait()
// returned; so work queued before a notify() is seen by the sleeper after its wait() returns,
// and however many notify() calls come meanwhile, the sleeper wakes once for them.
//
// Threads: notify() from any thread (the audio thread included); wait() from one thread.
class Wake_Signal
{
public:
    Wake_Signal() noexcept { sem_init (&m_semaphore, 0, 0); }
    ~Wake_Signal() { sem_destroy (&m_semaphore); }

    void notify() noexcept
    {
        if (! m_pending.exchange (true, std::memory_order_acq_rel))
            sem_post (&m_semaphore);
    }

    void wait() noexcept
    {
        while (sem_wait (&m_semaphore) != 0 && errno == EINTR)
        {
        }

        // Cleared before the caller looks for work: a notify() from now on wakes it again.
        m_pending.exchange (false, std::memory_order_acq_rel);
    }

    Wake_Signal (Wake_Signal const&) = delete;
    Wake_Signal& operator= (Wake_Signal const&) = delete;

private:
    sem_t m_semaphore;                    // posted once for each pending wake
    std::atomic<bool> m_pending { false };
};

} // namespace kel_midi
