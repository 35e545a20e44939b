#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kel_midi
{

// The messages of one output with the pauses the device needs between some of them. A message
// goes out at once while no pause waits; a pause, and every message sent after it, queue, and a
// worker of this output sends them in order, pausing where asked. Whoever sends or pauses never
// waits, so the message thread may ask for a pause: the bytes, their order and the gaps are
// those of sending and sleeping in turn.
//
// Threads: send, pause and clear from any thread. The queue and the sending are guarded by
// m_lock, so messages leave in the order they were given. The worker is made at the first pause
// and kept: between pauses it sleeps on m_has_work without a time-out (a bulk fetch pauses after
// every slot, and a thread made for each would cost more than the rest of the step). The
// destructor ends and joins it.
class Paced_Output
{
public:
    // Puts one message on the output; false when the output is closed.
    using Sender = std::function<bool (juce::MidiMessage const&)>;

    explicit Paced_Output (Sender sender);
    ~Paced_Output();

    // Sends now, or queues behind a waiting pause (true: the output was open when queued).
    bool send (juce::MidiMessage const& message, bool output_open);
    // The next message leaves no sooner than ms after the last one.
    void pause (int ms);
    // Drops what is queued (the output closed); a pause in progress ends.
    void clear();
    // True while messages or pauses wait.
    bool is_pacing() const;

    // Until no output of the process has anything queued; false on time-out. Tests.
    static bool wait_for_all (int timeout_ms);

private:
    struct Item
    {
        juce::MidiMessage message;
        int pause_ms = 0;   // > 0: a pause, not a message
    };

    void start_worker();   // under m_lock
    void run();
    void run_queue (std::unique_lock<std::mutex>& lock);

    Sender const m_sender;
    mutable std::mutex m_lock;
    std::deque<Item> m_queue;        // guarded by m_lock
    bool m_running = false;          // guarded by m_lock: the worker has not finished the queue
    bool m_stopping = false;         // guarded by m_lock
    std::condition_variable m_has_work;  // with m_lock: m_running or m_stopping was set
    juce::WaitableEvent m_wake;      // ends a pause early (clear, destruction)
    std::thread m_worker;            // made under m_lock, joined by the destructor
};

} // namespace kel_midi
