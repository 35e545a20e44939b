#include "kel_midi/Paced_Output.h"

#include "kel_midi/Device_Pause.h"

namespace kel_midi
{

namespace
{
    // Outputs with something queued, for the tests that wait until every message has left.
    std::mutex busy_lock;
    std::condition_variable busy_changed;
    int busy_outputs = 0;   // guarded by busy_lock

    void count_busy (int change)
    {
        {
            std::lock_guard<std::mutex> const lock (busy_lock);
            busy_outputs += change;
        }
        busy_changed.notify_all();
    }
}

Paced_Output::Paced_Output (Sender sender) : m_sender (std::move (sender)) {}

Paced_Output::~Paced_Output()
{
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.signal();
    m_has_work.notify_all();

    if (m_worker.joinable())
        m_worker.join();
}

bool Paced_Output::send (juce::MidiMessage const& message, bool output_open)
{
    std::lock_guard<std::mutex> const lock (m_lock);

    if (! m_running)
        return m_sender (message);

    if (output_open)
        m_queue.push_back ({ message, 0 });

    return output_open;
}

void Paced_Output::pause (int ms)
{
    if (ms <= 0)
        return;

    std::lock_guard<std::mutex> const lock (m_lock);

    if (m_stopping)
        return;

    m_queue.push_back ({ {}, ms });

    if (! m_running)
        start_worker();
}

void Paced_Output::clear()
{
    {
        std::lock_guard<std::mutex> const lock (m_lock);
        m_queue.clear();
    }
    m_wake.signal();
}

bool Paced_Output::is_pacing() const
{
    std::lock_guard<std::mutex> const lock (m_lock);
    return m_running;
}

bool Paced_Output::wait_for_all (int timeout_ms)
{
    std::unique_lock<std::mutex> lock (busy_lock);
    return busy_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [] { return busy_outputs == 0; });
}

void Paced_Output::start_worker()
{
    m_running = true;
    m_wake.reset();
    count_busy (1);

    if (m_worker.joinable())
        m_has_work.notify_one();
    else
        m_worker = std::thread ([this] { run(); });
}

void Paced_Output::run()
{
    std::unique_lock<std::mutex> lock (m_lock);

    // Returns only when stopping with nothing counted as busy. A pause may start another run while
    // the last one is taken off the count (the lock is let go for that), and the output may be
    // destroyed before this thread first gets here: either way the run goes on, over the queue
    // the destructor cleared, and takes itself off the count first.
    for (;;)
    {
        m_has_work.wait (lock, [this] { return m_running || m_stopping; });

        if (! m_running)
            return;

        run_queue (lock);
    }
}

// Sends and pauses until the queue is empty (or the output goes), then leaves the output to
// direct sends again.
void Paced_Output::run_queue (std::unique_lock<std::mutex>& lock)
{
    while (! m_queue.empty() && ! m_stopping)
    {
        auto item = std::move (m_queue.front());
        m_queue.pop_front();

        if (item.pause_ms > 0)
        {
            lock.unlock();
            device_pause (item.pause_ms, &m_wake);
            lock.lock();
        }
        else
        {
            m_sender (item.message);
        }
    }

    m_running = false;
    lock.unlock();
    count_busy (-1);
    lock.lock();
}

} // namespace kel_midi
