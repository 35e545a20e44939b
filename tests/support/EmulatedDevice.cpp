/*
 * Simulates a MIDI device on a loopback backend so that tests can exercise identity requests and
 * misbehaving replies. Incoming messages are logged and queued by the receiver callback, then a
 * worker thread takes them one at a time and answers those that are identity requests. Unsolicited
 * bytes go through the same queue, so they leave in order with the replies. The log and the work
 * queue have separate locks and condition variables, and tests wait on either one.
 */
#include "support/EmulatedDevice.h"

#include <chrono>

namespace kf_test
{

namespace
{

bool is_identity_request (EmulatedDevice::Bytes const& bytes)
{
    // Any device id: the hardware answers the broadcast id and its own alike.
    return bytes.size() == 6 && bytes[0] == 0xF0 && bytes[1] == 0x7E && bytes[3] == 0x06
        && bytes[4] == 0x01 && bytes[5] == 0xF7;
}

} // namespace

juce::String EmulatedDevice::port_name (Mode mode)
{
    return mode == Mode::zezozi ? "Reruzov Zezozi MIDI" : "Reruzov";
}

EmulatedDevice::Bytes EmulatedDevice::identity_request (juce::uint8 device_id)
{
    return { 0xF0, 0x7E, device_id, 0x06, 0x01, 0xF7 };
}

EmulatedDevice::Bytes EmulatedDevice::identity_reply (Mode mode, juce::uint8 device_id)
{
    // Exactly two family bytes are copied below, so both arrays need at least two elements.
    auto const* family = mode == Mode::zezozi ? family_zezozi : family_reruzov;

    Bytes bytes { 0xF0, 0x7E, device_id, 0x06, 0x02 };
    bytes.insert (bytes.end(), std::begin (manufacturer), std::end (manufacturer));
    bytes.insert (bytes.end(), family, family + 2);
    bytes.insert (bytes.end(), std::begin (model), std::end (model));
    bytes.insert (bytes.end(), std::begin (version), std::end (version));
    bytes.push_back (0xF7);
    return bytes;
}

juce::MidiMessage EmulatedDevice::to_message (Bytes const& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

EmulatedDevice::Bytes EmulatedDevice::bytes_of (juce::MidiMessage const& message)
{
    auto const* data = message.getRawData();
    return Bytes (data, data + message.getRawDataSize());
}

EmulatedDevice::EmulatedDevice (kel_platform::LoopbackMidiBackend& backend, Mode mode)
    : m_backend (backend), m_mode (mode), m_port (backend.add_device (port_name (mode))),
      m_thread ([this] { run(); })
{
    m_port.set_receiver ([this] (juce::MidiMessage const& message) { receive (message); });
}

EmulatedDevice::~EmulatedDevice()
{
    // Order matters: no new work can arrive after this, the worker is then stopped and joined, and
    // only then is the port it sends through removed.
    m_port.set_receiver ({});   // returns once no receive is running

    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        m_stopping = true;
    }
    m_work_changed.notify_all();
    m_thread.join();

    m_backend.remove_device (m_port);
}

std::vector<EmulatedDevice::Received> EmulatedDevice::received() const
{
    std::lock_guard<std::mutex> lock (m_log_lock);
    return m_log;
}

void EmulatedDevice::clear_received()
{
    std::lock_guard<std::mutex> lock (m_log_lock);
    m_log.clear();
}

bool EmulatedDevice::wait_for_received (std::function<bool (std::vector<Received> const&)> const& predicate, int timeout_ms)
{
    // The predicate runs with m_log_lock held, so it must not call received() or clear_received(),
    // which take the same lock.
    std::unique_lock<std::mutex> lock (m_log_lock);
    return m_log_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&] { return predicate (m_log); });
}

bool EmulatedDevice::wait_idle (int timeout_ms)
{
    std::unique_lock<std::mutex> lock (m_work_lock);
    // An empty queue alone is not enough, because run() pops an item before handling it; m_busy
    // covers that time, including any reply delay.
    return m_work_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms),
                                    [this] { return m_work.empty() && ! m_busy; });
}

void EmulatedDevice::receive (juce::MidiMessage const& message)
{
    {
        // Logged before queueing, so a request is already in the log when its reply goes out.
        std::lock_guard<std::mutex> lock (m_log_lock);
        m_log.push_back ({ juce::Time::getMillisecondCounterHiRes(), message });
    }
    m_log_changed.notify_all();

    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        m_work.push_back ({ message, false });
    }
    m_work_changed.notify_all();
}

void EmulatedDevice::send_unsolicited (Bytes const& bytes)
{
    {
        std::lock_guard<std::mutex> lock (m_work_lock);
        m_work.push_back ({ to_message (bytes), true });
    }
    m_work_changed.notify_all();
}

void EmulatedDevice::run()
{
    std::unique_lock<std::mutex> lock (m_work_lock);

    for (;;)
    {
        m_work_changed.wait (lock, [this] { return m_stopping || ! m_work.empty(); });
        // Stopping is checked before the queue, so work still pending at destruction is dropped.
        if (m_stopping)
            return;

        auto work = m_work.front();
        m_work.pop_front();
        m_busy = true;

        // Released while handling so receive() can keep queueing, and because reply() locks the
        // same non-recursive mutex.
        lock.unlock();
        if (work.unsolicited)
            reply (bytes_of (work.message));
        else
            handle (work.message);
        lock.lock();

        m_busy = false;
        m_work_changed.notify_all();
    }
}

void EmulatedDevice::handle (juce::MidiMessage const& message)
{
    auto const request = bytes_of (message);
    if (! is_identity_request (request))
        return;

    auto const device_id = request[2];

    // Echo takes precedence over the short reply if both are set.
    if (echo_requests)
        reply (request);
    else if (short_reply)
        reply ({ 0xF0, 0x7E, device_id, 0x06, 0x02, 0x00, 0xF7 });
    else
        reply (identity_reply (m_mode, device_id));
}

void EmulatedDevice::reply (Bytes const& bytes)
{
    // Applies to unsolicited messages too, since they are also sent from here.
    if (silent)
        return;

    if (auto const delay = reply_delay_ms.load(); delay > 0)
    {
        // Waiting on the condition variable instead of sleeping lets the destructor cut a long
        // delay short, and the reply is then not sent. Notifications for new work don't shorten
        // the delay, as the predicate looks only at m_stopping.
        std::unique_lock<std::mutex> lock (m_work_lock);
        if (m_work_changed.wait_for (lock, std::chrono::milliseconds (delay), [this] { return m_stopping; }))
            return;
    }

    m_port.send_to_app (to_message (bytes));
}

} // namespace kf_test
