/*
 * Carries MIDI messages between an application and in-process devices. A message from a device is
 * stamped and queued, then one thread pops it and calls the sinks of the inputs started on that
 * device; a message from the application runs the device's receiver directly on the sending
 * thread. Unplugging a device clears its backend pointer but leaves the object in the list, which
 * keeps handles valid. Locks nest in one order: the backend's m_lock, a device's m_lock, the queue
 * lock. Sinks, receivers and observers are called with none of these three held.
 */
#include "platform/LoopbackMidiBackend.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace kel_platform
{

using Loopback_Device = LoopbackMidiBackend::Loopback_Device;

// Held apart from the backend so that a posted notification can keep a weak reference to it and
// find nothing once the backend is gone.
struct LoopbackMidiBackend::Callback_Box
{
    std::mutex lock;                 // guards fn
    std::function<void()> fn;
};

// One opened application input. Recursive, so that a sink may close its own input from inside
// handle_incoming without locking itself out.
struct Loopback_Device::Input_State
{
    std::recursive_mutex lock;       // guards sink, started; held while the sink runs
    MidiBackend::Input_Sink* sink = nullptr;
    bool started = false;
};

// Owns a share of the device, so an input can still be closed after the backend has been
// destroyed.
class Loopback_Device::App_Input : public MidiBackend::Input
{
public:
    App_Input (Device_Ptr device, std::shared_ptr<Input_State> state)
        : m_device (std::move (device)), m_state (std::move (state)) {}

    // Waits for a delivery in progress to this input, so the sink may go afterwards.
    ~App_Input() override
    {
        {
            // A delivery may already have copied the device's list of inputs, so erasing the state
            // below is not enough; the null sink makes that delivery skip it.
            std::lock_guard<std::recursive_mutex> lock (m_state->lock);
            m_state->started = false;
            m_state->sink = nullptr;
        }

        std::lock_guard<std::mutex> lock (m_device->m_lock);
        auto& inputs = m_device->m_inputs;
        inputs.erase (std::remove (inputs.begin(), inputs.end(), m_state), inputs.end());
    }

    Device device() const override { return { m_device->name(), m_device->input_id() }; }

    void start() override
    {
        // The flag is read at delivery, not when a message is queued: a message still waiting when
        // this runs reaches the sink, and one still waiting when stop() runs does not.
        std::lock_guard<std::recursive_mutex> lock (m_state->lock);
        m_state->started = true;
    }

    // Like closing, waits for a delivery in progress: no message arrives after this returns.
    void stop() override
    {
        std::lock_guard<std::recursive_mutex> lock (m_state->lock);
        m_state->started = false;
    }

private:
    Device_Ptr m_device;
    std::shared_ptr<Input_State> m_state;
};

// Counts as an open output from open_output() until it is destroyed; unplugging the device does
// not change the count.
class Loopback_Device::App_Output : public MidiBackend::Output
{
public:
    explicit App_Output (Device_Ptr device) : m_device (std::move (device)) {}

    ~App_Output() override
    {
        std::lock_guard<std::mutex> lock (m_device->m_lock);
        --m_device->m_outputs;
    }

    Device device() const override { return { m_device->name(), m_device->output_id() }; }

    void send (juce::MidiMessage const& message) override { m_device->from_app (message); }

private:
    Device_Ptr m_device;
};

//==============================================================================
Loopback_Device::Loopback_Device (LoopbackMidiBackend& backend, juce::String name, juce::String input_id,
                                  juce::String output_id, bool is_virtual)
    : m_name (std::move (name)), m_input_id (std::move (input_id)), m_output_id (std::move (output_id)),
      m_virtual (is_virtual), m_backend (&backend)
{
}

// The answer holds after the return only while the caller has the backend's m_lock, under which
// devices are plugged and unplugged.
bool Loopback_Device::is_present() const
{
    std::lock_guard<std::mutex> lock (m_lock);
    return m_backend != nullptr;
}

void Loopback_Device::send_to_app (juce::MidiMessage const& message)
{
    // Under the lock, so the backend cannot go while the message is queued.
    std::lock_guard<std::mutex> lock (m_lock);
    // The queue entry takes a share of the device. shared_from_this() needs a device owned by a
    // shared_ptr, as make_device() creates it.
    if (m_backend != nullptr)
        m_backend->enqueue (shared_from_this(), message);
}

void Loopback_Device::set_receiver (Receiver receiver)
{
    std::lock_guard<std::mutex> lock (m_receive_lock);
    m_receiver = std::move (receiver);
}

int Loopback_Device::open_inputs() const
{
    std::lock_guard<std::mutex> lock (m_lock);
    return (int) m_inputs.size();
}

int Loopback_Device::open_outputs() const
{
    std::lock_guard<std::mutex> lock (m_lock);
    return m_outputs;
}

std::unique_ptr<MidiBackend::Input> Loopback_Device::open_input (Device_Ptr const& device, Input_Sink& sink)
{
    // One state with two owners: the device's list, through which deliver() reaches the sink, and
    // the App_Input, which starts, stops and clears it. It begins stopped, so this input gets no
    // messages until start().
    auto state = std::make_shared<Input_State>();
    state->sink = &sink;

    std::lock_guard<std::mutex> lock (device->m_lock);
    device->m_inputs.push_back (state);
    return std::make_unique<App_Input> (device, std::move (state));
}

std::unique_ptr<MidiBackend::Output> Loopback_Device::open_output (Device_Ptr const& device)
{
    std::lock_guard<std::mutex> lock (device->m_lock);
    ++device->m_outputs;
    return std::make_unique<App_Output> (device);
}

void Loopback_Device::from_app (juce::MidiMessage const& message)
{
    // is_present() takes and releases m_lock before the receiver starts, so the receiver can call
    // send_to_app(). A send to the same device from inside the receiver would lock itself out
    // here.
    std::lock_guard<std::mutex> lock (m_receive_lock);
    if (is_present() && m_receiver)
        m_receiver (message);
}

// On the delivery thread.
void Loopback_Device::deliver (juce::MidiMessage const& message)
{
    // A copy, so that m_lock is free while the sinks run: a sink that closes its input or sends to
    // this device needs that lock. The shared pointers keep a state alive if its input is closed
    // meanwhile.
    std::vector<std::shared_ptr<Input_State>> inputs;
    {
        std::lock_guard<std::mutex> lock (m_lock);
        // Unplugging does not touch the queue, so a message queued before it is dropped here.
        if (m_backend == nullptr)
            return;
        inputs = m_inputs;
    }

    for (auto& input : inputs)
    {
        std::lock_guard<std::recursive_mutex> lock (input->lock);
        if (input->started && input->sink != nullptr)
            input->sink->handle_incoming (message);
    }
}

void Loopback_Device::unplug()
{
    // Waits for a send_to_app() in progress, so afterwards this device makes no further call into
    // the backend. A sink that is already running is not waited for.
    std::lock_guard<std::mutex> lock (m_lock);
    m_backend = nullptr;
}

//==============================================================================
LoopbackMidiBackend::LoopbackMidiBackend()
    : m_callback (std::make_shared<Callback_Box>()),
      m_delivery_thread ([this] { deliver_loop(); })
{
}

LoopbackMidiBackend::~LoopbackMidiBackend()
{
    {
        // The order matters: the devices are cut off first, so none can enqueue any more, then the
        // thread is stopped and joined while the queue still exists. Undelivered messages are
        // discarded. The join waits for a sink call in progress, so the backend must not be
        // destroyed on the delivery thread.
        std::lock_guard<std::mutex> lock (m_lock);
        for (auto& device : m_devices)
            device->unplug();
    }

    {
        std::lock_guard<std::mutex> lock (m_queue_lock);
        m_stopping = true;
        m_queue.clear();
    }
    m_queue_changed.notify_all();
    m_delivery_thread.join();

    std::lock_guard<std::mutex> lock (m_callback->lock);
    m_callback->fn = nullptr;
}

Loopback_Device& LoopbackMidiBackend::add_device (juce::String const& name)
{
    Device_Ptr device;
    {
        std::lock_guard<std::mutex> lock (m_lock);
        device = make_device (name, false);
    }
    notify_devices_changed();
    return *device;
}

bool LoopbackMidiBackend::remove_device (juce::String const& name)
{
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock (m_lock);
        // No early exit, as names may repeat: with two present devices called "A", one call
        // unplugs both and posts one notification.
        for (auto& device : m_devices)
        {
            if (! device->is_virtual() && device->name() == name && device->is_present())
            {
                device->unplug();
                removed = true;
            }
        }
    }

    if (removed)
        notify_devices_changed();
    return removed;
}

void LoopbackMidiBackend::remove_device (Loopback_Device& device)
{
    {
        // Held over both the check and the unplugging, so when two threads remove the same device,
        // one notifies and the other returns.
        std::lock_guard<std::mutex> lock (m_lock);
        if (! device.is_present())
            return;
        device.unplug();
    }

    // Virtual ports are not listed, so removing one changes nothing that a new listing would show.
    if (! device.is_virtual())
        notify_devices_changed();
}

void LoopbackMidiBackend::replug (Loopback_Device& device)
{
    {
        // A device that is already present is left as it is, and no notification is posted.
        std::lock_guard<std::mutex> lock (m_lock);
        std::lock_guard<std::mutex> device_lock (device.m_lock);
        if (device.m_backend != nullptr)
            return;
        device.m_backend = this;
    }

    if (! device.is_virtual())
        notify_devices_changed();
}

int LoopbackMidiBackend::add_list_observer (std::function<void()> observer)
{
    std::lock_guard<std::recursive_mutex> lock (m_observer_lock);
    auto const id = m_next_observer++;
    m_observers.emplace_back (id, std::move (observer));
    return id;
}

void LoopbackMidiBackend::remove_list_observer (int id)
{
    std::lock_guard<std::recursive_mutex> lock (m_observer_lock);
    m_observers.erase (std::remove_if (m_observers.begin(), m_observers.end(),
                                       [id] (auto const& entry) { return entry.first == id; }),
                       m_observers.end());
}

// The pointer outlives the lock because removed devices stay in m_devices. Among devices of the
// same name, the earliest added one that is present is returned.
Loopback_Device* LoopbackMidiBackend::find_device (juce::String const& name)
{
    std::lock_guard<std::mutex> lock (m_lock);
    for (auto& device : m_devices)
        if (device->name() == name && device->is_present())
            return device.get();
    return nullptr;
}

bool LoopbackMidiBackend::flush (int timeout_ms)
{
    // An empty queue is not enough: the last message leaves it before its sink runs, and
    // m_delivering covers that gap. On the delivery thread the wait could not succeed, since the
    // flag stays set until the sink returns.
    std::unique_lock<std::mutex> lock (m_queue_lock);
    return m_queue_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms),
                                     [this] { return m_stopping || (m_queue.empty() && ! m_delivering); });
}

juce::Array<MidiBackend::Device> LoopbackMidiBackend::list_inputs()
{
    {
        // The observers run from a copy, so one may add or remove observers during the loop; one
        // added then is first called at the next listing. m_lock is not yet taken, so they may
        // call add_device() or remove_device().
        std::lock_guard<std::recursive_mutex> observer_lock (m_observer_lock);
        auto const observers = m_observers;
        for (auto const& entry : observers)
            entry.second();
    }

    juce::Array<Device> result;
    std::lock_guard<std::mutex> lock (m_lock);
    for (auto& device : m_devices)
        if (! device->is_virtual() && device->is_present())
            result.add ({ device->name(), device->input_id() });
    return result;
}

// Runs no observers: a device that one of them plugs in appears here after the next list_inputs().
juce::Array<MidiBackend::Device> LoopbackMidiBackend::list_outputs()
{
    juce::Array<Device> result;
    std::lock_guard<std::mutex> lock (m_lock);
    for (auto& device : m_devices)
        if (! device->is_virtual() && device->is_present() && ! device->input_only)
            result.add ({ device->name(), device->output_id() });
    return result;
}

std::unique_ptr<MidiBackend::Input> LoopbackMidiBackend::open_input (juce::String const& id, Input_Sink& sink)
{
    // Ids are unique, so the first match decides. A refusing device gives null, the same answer as
    // an unknown id or an unplugged device.
    std::lock_guard<std::mutex> lock (m_lock);
    for (auto& device : m_devices)
        if (! device->is_virtual() && device->input_id() == id && device->is_present())
            return device->refuse_input ? nullptr : Loopback_Device::open_input (device, sink);
    return nullptr;
}

std::unique_ptr<MidiBackend::Output> LoopbackMidiBackend::open_output (juce::String const& id)
{
    std::lock_guard<std::mutex> lock (m_lock);
    for (auto& device : m_devices)
        if (! device->is_virtual() && device->output_id() == id && device->is_present())
            return device->refuse_output ? nullptr : Loopback_Device::open_output (device);
    return nullptr;
}

std::unique_ptr<MidiBackend::Input> LoopbackMidiBackend::create_virtual_input (juce::String const& name, Input_Sink& sink)
{
    // Search and creation share one hold of m_lock, so two calls with the same name end up on one
    // device. The refuse flags are not consulted for virtual ports.
    std::lock_guard<std::mutex> lock (m_lock);
    auto device = find_present (name, true);
    return Loopback_Device::open_input (device != nullptr ? device : make_device (name, true), sink);
}

std::unique_ptr<MidiBackend::Output> LoopbackMidiBackend::create_virtual_output (juce::String const& name)
{
    std::lock_guard<std::mutex> lock (m_lock);
    auto device = find_present (name, true);
    return Loopback_Device::open_output (device != nullptr ? device : make_device (name, true));
}

void LoopbackMidiBackend::set_devices_changed_callback (std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock (m_callback->lock);
    m_callback->fn = std::move (callback);
}

LoopbackMidiBackend::Device_Ptr LoopbackMidiBackend::make_device (juce::String const& name, bool is_virtual)
{
    // Both kinds of device draw from one counter: a hardware device made first gets
    // "loopback:1:in" and "loopback:1:out", a virtual one made next "loopback-virtual:2:in" and
    // "loopback-virtual:2:out".
    auto const number = juce::String (m_next_id++);
    auto const prefix = juce::String (is_virtual ? "loopback-virtual:" : "loopback:") + number;
    auto device = std::make_shared<Loopback_Device> (*this, name, prefix + ":in", prefix + ":out", is_virtual);
    m_devices.push_back (device);
    return device;
}

LoopbackMidiBackend::Device_Ptr LoopbackMidiBackend::find_present (juce::String const& name, bool is_virtual)
{
    for (auto& device : m_devices)
        if (device->is_virtual() == is_virtual && device->name() == name && device->is_present())
            return device;
    return nullptr;
}

void LoopbackMidiBackend::enqueue (Device_Ptr device, juce::MidiMessage const& message)
{
    {
        std::lock_guard<std::mutex> lock (m_queue_lock);
        if (m_stopping)
            return;

        // Stamped on arrival, in seconds, as JUCE's inputs stamp.
        Delivery delivery { std::move (device), message };
        // Milliseconds to seconds: a counter of 12500 gives 12.5. Time spent waiting in the queue
        // does not shift the stamp the sink sees.
        delivery.message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        m_queue.push_back (std::move (delivery));
    }
    m_queue_changed.notify_all();
}

void LoopbackMidiBackend::notify_devices_changed()
{
    std::weak_ptr<Callback_Box> weak = m_callback;
    juce::MessageManager::callAsync ([weak]
    {
        auto box = weak.lock();
        if (box == nullptr)
            return;

        // Copied out so that the callback runs unlocked and may itself set another callback, which
        // takes the same lock.
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock (box->lock);
            fn = box->fn;
        }
        if (fn)
            fn();
    });
}

void LoopbackMidiBackend::deliver_loop()
{
    std::unique_lock<std::mutex> lock (m_queue_lock);

    for (;;)
    {
        m_queue_changed.wait (lock, [this] { return m_stopping || ! m_queue.empty(); });
        if (m_stopping)
            return;

        {
            // Destroyed, never assigned over: JUCE 7.0.5's MidiMessage move assignment leaks
            // the buffer of a long (sysex) message it replaces.
            auto delivery = std::move (m_queue.front());
            // Popped and flagged under one hold of the lock, so flush() cannot find the queue
            // empty and the flag clear in between.
            m_queue.pop_front();
            m_delivering = true;

            // Unlocked during the call, so other threads, and the sink itself, can have more
            // messages queued meanwhile.
            lock.unlock();
            delivery.device->deliver (delivery.message);
        }

        lock.lock();

        m_delivering = false;
        // flush() needs waking only once the queue has run dry; with messages left, the next wait
        // returns at once.
        if (m_queue.empty())
            m_queue_changed.notify_all();
    }
}

} // namespace kel_platform
