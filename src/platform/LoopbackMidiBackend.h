#pragma once

#include "platform/MidiBackend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kel_platform
{

// In-process MIDI devices, for tests. Each device is a pair of endpoints: an input (what the
// application receives) and an output (what the application sends). The other side of the
// cable, an emulated device or a test, holds the device's handle.
//
// Threads:
//  - Messages to the application are delivered on one delivery thread of the backend, in the
//    order they were queued, as a real MIDI input thread delivers.
//  - What the application sends reaches the device's receiver on the sending thread, inside
//    the send. Sends to one device are serialised, so the receiver never runs twice at once;
//    it should queue the message and return (and may reply from its own thread).
//  - The devices-changed callback is posted to the message thread.
//  - Adding, removing and listing are safe from any thread.
//
// Virtual ports are loopback devices too, one per name (a virtual input and a virtual output of
// the same name share it). They are not listed, since they belong to the application; a test
// reaches them through find_device().
class LoopbackMidiBackend : public MidiBackend
{
public:
    class Loopback_Device;
    using Device_Ptr = std::shared_ptr<Loopback_Device>;

    LoopbackMidiBackend();
    // Devices whose handles are still held go quiet: sends to and from them are dropped.
    ~LoopbackMidiBackend() override;

    // A new device with its two endpoints. Names may repeat, as two units of one model do;
    // ids never repeat. The handle stays valid for the backend's lifetime, removed or not.
    Loopback_Device& add_device (juce::String const& name);
    // Unplugs every present device of that name; false when there was none.
    bool remove_device (juce::String const& name);
    void remove_device (Loopback_Device& device);
    // Plugs a removed device in again under its old name and ids, as a unit that restarts in
    // its normal mode does. Nothing the application had open on it comes back by itself.
    void replug (Loopback_Device& device);
    // A present device (hardware or virtual) of that name, or null.
    Loopback_Device* find_device (juce::String const& name);

    // Waits until everything queued for the application has been delivered; false on time-out.
    // Not from the delivery thread.
    bool flush (int timeout_ms = 5000);

    juce::Array<Device> list_inputs() override;
    juce::Array<Device> list_outputs() override;

    std::unique_ptr<Input> open_input (juce::String const& id, Input_Sink& sink) override;
    std::unique_ptr<Output> open_output (juce::String const& id) override;

    std::unique_ptr<Input> create_virtual_input (juce::String const& name, Input_Sink& sink) override;
    std::unique_ptr<Output> create_virtual_output (juce::String const& name) override;

    void set_devices_changed_callback (std::function<void()> callback) override;

    // Called at the start of every list_inputs(), on the listing thread, before the list is
    // made: a device that appears only after the application has looked a few times (one that
    // restarts into another mode) plugs itself in from here. The observer may add or remove
    // devices; it must not list. Removing waits for a call in progress. Any thread.
    int add_list_observer (std::function<void()> observer);
    void remove_list_observer (int id);

private:
    struct Callback_Box;
    struct Delivery
    {
        Device_Ptr device;
        juce::MidiMessage message;
    };

    friend class Loopback_Device;

    Device_Ptr make_device (juce::String const& name, bool is_virtual);   // m_lock held
    Device_Ptr find_present (juce::String const& name, bool is_virtual);  // m_lock held
    void enqueue (Device_Ptr device, juce::MidiMessage const& message);
    void notify_devices_changed();
    void deliver_loop();

    std::mutex m_lock;                          // guards m_devices, m_next_id
    std::vector<Device_Ptr> m_devices;          // every device ever added, removed ones too
    int m_next_id = 1;

    std::shared_ptr<Callback_Box> m_callback;   // has its own lock; shared with posted calls

    std::recursive_mutex m_observer_lock;       // guards m_observers, m_next_observer; held while they run
    std::vector<std::pair<int, std::function<void()>>> m_observers;
    int m_next_observer = 1;

    std::mutex m_queue_lock;                    // guards m_queue, m_delivering, m_stopping
    std::condition_variable m_queue_changed;
    std::deque<Delivery> m_queue;
    bool m_delivering = false;
    bool m_stopping = false;
    std::thread m_delivery_thread;              // declared last: started when the rest exists
};

// One in-process device, seen from the device's side of the cable.
class LoopbackMidiBackend::Loopback_Device : public std::enable_shared_from_this<Loopback_Device>
{
public:
    using Receiver = std::function<void (juce::MidiMessage const&)>;

    juce::String name() const { return m_name; }
    juce::String input_id() const { return m_input_id; }     // the application's input endpoint
    juce::String output_id() const { return m_output_id; }   // the application's output endpoint
    bool is_virtual() const { return m_virtual; }
    bool is_present() const;

    // Queues a message for the application's started inputs on this device. Dropped once
    // the device is removed. Any thread.
    void send_to_app (juce::MidiMessage const& message);

    // Receives what the application sends to this device, on the sending thread. When this
    // returns, a previous receiver is no longer running, so its owner may go. Not from inside
    // the receiver itself.
    void set_receiver (Receiver receiver);

    // Endpoints the application holds open on this device.
    int open_inputs() const;
    int open_outputs() const;

    // The system refuses to open this endpoint, as it does for a device another program holds
    // exclusively. Listing is unaffected. Any thread.
    std::atomic<bool> refuse_input { false }, refuse_output { false };
    // A device with no output endpoint (a keyboard that only sends): its output is not listed.
    std::atomic<bool> input_only { false };

    // Only the backend makes devices.
    Loopback_Device (LoopbackMidiBackend& backend, juce::String name, juce::String input_id,
                     juce::String output_id, bool is_virtual);

private:
    friend class LoopbackMidiBackend;
    class App_Input;
    class App_Output;
    struct Input_State;

    static std::unique_ptr<Input> open_input (Device_Ptr const& device, Input_Sink& sink);
    static std::unique_ptr<Output> open_output (Device_Ptr const& device);
    void from_app (juce::MidiMessage const& message);
    void deliver (juce::MidiMessage const& message);
    void unplug();

    juce::String const m_name, m_input_id, m_output_id;
    bool const m_virtual;

    mutable std::mutex m_lock;                                 // guards m_backend, m_inputs, m_outputs
    LoopbackMidiBackend* m_backend;                            // null once removed
    std::vector<std::shared_ptr<Input_State>> m_inputs;
    int m_outputs = 0;

    std::mutex m_receive_lock;                                 // guards m_receiver; held while it runs
    Receiver m_receiver;
};

} // namespace kel_platform
