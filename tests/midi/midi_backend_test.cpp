/*
 * Checks port name clean-up, how the JUCE backend behaves without a usable device, and message
 * transport through the in-memory loopback backend and an emulated device built on it. In the
 * loopback tests one side sends numbered SysEx messages, the sinks and recorders at the top
 * collect them under a lock, and the test thread compares copies afterwards. Traffic to the
 * application arrives on the backend's delivery thread, so tests call flush before looking at a
 * sink; traffic to the device runs on the sender's thread. An input must be opened and then
 * started before it hears anything. Device change notices arrive only when the test pumps the
 * message thread.
 */
#include "platform/JuceMidiBackend.h"
#include "platform/LoopbackMidiBackend.h"
#include "support/device/EmulatedDevice.h"
#include "support/platform/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace
{

using kel_platform::JuceMidiBackend;
using kel_platform::LoopbackMidiBackend;
using kf_test::EmulatedDevice;
using Bytes = EmulatedDevice::Bytes;

Bytes bytes_of (juce::MidiMessage const& message) { return EmulatedDevice::bytes_of (message); }
juce::MidiMessage message_of (Bytes const& bytes) { return EmulatedDevice::to_message (bytes); }

// A short SysEx carrying a number, so order can be checked.
juce::MidiMessage numbered (int n)
{
    // MIDI data bytes must stay below 0x80, so the number is split into two 7-bit halves, high
    // half first. For n = 300 the bytes are 2 and 44, as 2 * 128 + 44 = 300. Numbers from 0 to
    // 16383 survive the trip; larger ones lose their upper bits.
    return message_of ({ 0xF0, 0x7D, (juce::uint8) ((n >> 7) & 0x7F), (juce::uint8) (n & 0x7F), 0xF7 });
}

int number_of (juce::MidiMessage const& message)
{
    // Reverses numbered() by reading bytes 2 and 3, so 2 and 44 give 300 again. Neither length nor
    // header is checked: pass only messages built by numbered().
    auto const* data = message.getRawData();
    return (data[2] << 7) | data[3];
}

// What an application input received, with the threads it arrived on.
class Recording_Sink : public kel_platform::MidiBackend::Input_Sink
{
public:
    void handle_incoming (juce::MidiMessage const& message) override
    {
        {
            // One lock covers all three containers, so entry i of m_times always belongs to entry
            // i of m_messages.
            std::lock_guard<std::mutex> lock (m_lock);
            m_messages.push_back (message);
            m_times.push_back (juce::Time::getMillisecondCounterHiRes());
            m_threads.insert (std::this_thread::get_id());
        }
        // The lock is already released here, so a thread woken in wait_for_count can take it at
        // once.
        m_changed.notify_all();
    }

    std::vector<juce::MidiMessage> messages() const
    {
        std::lock_guard<std::mutex> lock (m_lock);
        return m_messages;
    }

    std::vector<Bytes> bytes() const
    {
        std::vector<Bytes> result;
        // messages() takes the lock itself and returns a copy. Holding m_lock around this loop
        // would deadlock, because std::mutex is not recursive.
        for (auto const& message : messages())
            result.push_back (bytes_of (message));
        return result;
    }

    std::vector<double> times() const
    {
        std::lock_guard<std::mutex> lock (m_lock);
        return m_times;
    }

    std::set<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock (m_lock);
        return m_threads;
    }

    bool wait_for_count (size_t count, int timeout_ms = 2000)
    {
        std::unique_lock<std::mutex> lock (m_lock);
        // The predicate is tested before sleeping, so messages that arrived earlier count too. The
        // result is false if fewer than count are there when the time is up.
        return m_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&] { return m_messages.size() >= count; });
    }

private:
    mutable std::mutex m_lock;   // guards everything below
    std::condition_variable m_changed;
    std::vector<juce::MidiMessage> m_messages;
    std::vector<double> m_times;
    std::set<std::thread::id> m_threads;
};

// A sink that holds the delivery thread inside its first delivery until released.
class Blocking_Sink : public kel_platform::MidiBackend::Input_Sink
{
public:
    void handle_incoming (juce::MidiMessage const&) override
    {
        std::unique_lock<std::mutex> lock (m_lock);
        ++m_calls;
        m_in_call = true;
        m_changed.notify_all();
        // Waiting gives up m_lock, which is what lets wait_entered, calls, in_call and release
        // work while the handler is held. There is no timeout, so a test that gets a delivery in
        // here has to call release, or the delivery thread stays stuck.
        m_changed.wait (lock, [this] { return m_released; });
        m_in_call = false;
    }

    bool wait_entered (int timeout_ms = 2000)
    {
        std::unique_lock<std::mutex> lock (m_lock);
        // Looks at the call count rather than m_in_call, so it also succeeds if the call has
        // already ended.
        return m_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [this] { return m_calls > 0; });
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> lock (m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }

    int calls() const { std::lock_guard<std::mutex> lock (m_lock); return m_calls; }
    bool in_call() const { std::lock_guard<std::mutex> lock (m_lock); return m_in_call; }

private:
    mutable std::mutex m_lock;   // guards everything below
    std::condition_variable m_changed;
    int m_calls = 0;
    bool m_in_call = false;
    bool m_released = false;
};

// What the device side of a loopback device received from the application.
struct Device_Recorder
{
    void attach (LoopbackMidiBackend::Loopback_Device& device)
    {
        // The receiver keeps a pointer to this recorder, so the recorder has to exist for as long
        // as messages are sent to the device.
        device.set_receiver ([this] (juce::MidiMessage const& message)
        {
            std::lock_guard<std::mutex> lock (m_lock);
            m_messages.push_back (message);
            m_threads.insert (std::this_thread::get_id());
        });
    }

    std::vector<juce::MidiMessage> messages() const { std::lock_guard<std::mutex> lock (m_lock); return m_messages; }
    std::set<std::thread::id> threads() const { std::lock_guard<std::mutex> lock (m_lock); return m_threads; }

private:
    mutable std::mutex m_lock;   // guards everything below
    std::vector<juce::MidiMessage> m_messages;
    std::set<std::thread::id> m_threads;
};

// Returns the id of the first device with exactly this name, or an empty string if there is none.
// With duplicate names the list order decides.
juce::String find_id (juce::Array<kel_platform::MidiBackend::Device> const& devices, juce::String const& name)
{
    for (auto const& device : devices)
        if (device.name == name)
            return device.id;
    return {};
}

//==============================================================================
TEST (NormaliseNameTest, AlsaNames)
{
    struct Case { char const* alsa; char const* expected; };

    // One trailing " MIDI 1" is dropped and other port numbers stay, so "Reruzov Zezozi MIDI MIDI
    // 1" keeps its first "MIDI". In the long form the address goes first, then the client if the
    // port name repeats it: "Reruzov:Reruzov MIDI 1 20:0" becomes "Reruzov MIDI 1" and then
    // "Reruzov". Under "Hub:" the port name does not repeat the client, and there " MIDI 1" is
    // kept.
    Case const cases[] = {
        // As JUCE lists ALSA ports: the port name alone
        { "Reruzov MIDI 1", "Reruzov" },
        { "Reruzov Zezozi MIDI", "Reruzov Zezozi MIDI" },
        { "Reruzov Zezozi MIDI MIDI 1", "Reruzov Zezozi MIDI" },
        { "Reruzov Bootloader MIDI 1", "Reruzov Bootloader" },
        { "Reruzov", "Reruzov" },
        { "Reruzov MIDI 2", "Reruzov MIDI 2" },           // a second port keeps its own name
        { "Reruzov MIDI 10", "Reruzov MIDI 10" },
        { "Midi Through Port-0", "Midi Through Port-0" },
        { "  Reruzov MIDI 1 ", "Reruzov" },
        // As aconnect -l and amidi -l show them: client, port, address
        { "Reruzov:Reruzov MIDI 1 20:0", "Reruzov" },
        { "Reruzov:Reruzov MIDI 1", "Reruzov" },
        { "Reruzov Zezozi MIDI:Reruzov Zezozi MIDI MIDI 1 24:0", "Reruzov Zezozi MIDI" },
        { "Reruzov Zezozi:Reruzov Zezozi MIDI 24:0", "Reruzov Zezozi MIDI" },
        { "Reruzov Bootloader:Reruzov Bootloader MIDI 1 28:0", "Reruzov Bootloader" },
        { "Reruzov:Reruzov MIDI 2 20:1", "Reruzov MIDI 2" },
        { "Midi Through:Midi Through Port-0 14:0", "Midi Through Port-0" },
        { "UM-ONE:UM-ONE MIDI 1 32:0", "UM-ONE" },
        { "USB Uno MIDI Interface:USB Uno MIDI Interface MIDI 1 20:0", "USB Uno MIDI Interface" },
        { "Hub:Reruzov MIDI 1 36:0", "Reruzov MIDI 1" },   // the client is not repeated: a port of another client
        { "Reruzov MIDI 1 20:0", "Reruzov" },
        { "Reruzov:", "Reruzov" },
        // Left alone
        { "MIDI 1", "MIDI 1" },
        { "Reruzov 1", "Reruzov 1" },
        { "", "" },
    };

    // EXPECT lets the loop go on after a mismatch, so the input is added to the message to show
    // which row failed.
    for (auto const& c : cases)
        EXPECT_EQ (JuceMidiBackend::normalise_name (c.alsa), juce::String (c.expected)) << "from \"" << c.alsa << "\"";
}

//==============================================================================
TEST (JuceMidiBackendTest, UnknownIdsOpenNothing)
{
    JuceMidiBackend backend;
    Recording_Sink sink;

    // Compares the two answers with each other instead of with a fixed value, so the test holds on
    // machines with and without a sequencer.
    EXPECT_EQ (backend.is_available(), backend.get_unavailable_reason().isEmpty());
    EXPECT_EQ (backend.open_input ("no-such-device", sink), nullptr);
    EXPECT_EQ (backend.open_input ({}, sink), nullptr);
    EXPECT_EQ (backend.open_output ("no-such-device"), nullptr);
    EXPECT_EQ (backend.open_output ({}), nullptr);
}

class JuceMidiBackendWithoutSequencerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running. The expectations of this fixture hold
        // only where the sequencer device file is absent.
        if (juce::File ("/dev/snd/seq").exists())
            GTEST_SKIP() << "this machine has an ALSA sequencer";
    }

    JuceMidiBackend m_backend;
};

TEST_F (JuceMidiBackendWithoutSequencerTest, IsUnavailableWithEmptyListsAndOpensNothing)
{
    EXPECT_FALSE (m_backend.is_available());
    // The text is compared word for word, so rewording the reason in the backend means changing it
    // here too.
    EXPECT_EQ (m_backend.get_unavailable_reason(), "No ALSA sequencer (/dev/snd/seq)");
    EXPECT_TRUE (m_backend.list_inputs().isEmpty());
    EXPECT_TRUE (m_backend.list_outputs().isEmpty());

    Recording_Sink sink;
    EXPECT_EQ (m_backend.open_input ("20-0", sink), nullptr);
    EXPECT_EQ (m_backend.open_output ("20-0"), nullptr);
    // Virtual ports need the sequencer as much as real ones do, so creating them must fail with
    // null as well.
    EXPECT_EQ (m_backend.create_virtual_input ("Knobforge-Reruzov", sink), nullptr);
    EXPECT_EQ (m_backend.create_virtual_output ("Knobforge-Reruzov"), nullptr);
}

TEST_F (JuceMidiBackendWithoutSequencerTest, PollingReportsNoChange)
{
    int calls = 0;
    m_backend.set_devices_changed_callback ([&] { ++calls; });

    m_backend.poll_devices();
    m_backend.poll_devices();
    // Gives a notice that was posted rather than called directly the chance to run before the
    // count is checked.
    kf_test::pump_pending();
    EXPECT_EQ (calls, 0);

    // The callback refers to the local calls, while m_backend is a fixture member and outlives it.
    // Clearing the callback ends that reference, and the poll below then runs with no callback
    // set.
    m_backend.set_devices_changed_callback ({});
    m_backend.poll_devices();
    EXPECT_EQ (calls, 0);
}

//==============================================================================
class LoopbackTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so devices never carry over from one test to
    // the next. As a member, the backend is destroyed after the inputs and outputs that a test
    // body holds in locals.
    LoopbackMidiBackend m_backend;
};

TEST_F (LoopbackTest, ListsDevicesUnderUniqueIds)
{
    m_backend.add_device ("Reruzov");
    m_backend.add_device ("Reruzov Zezozi MIDI");

    auto const inputs = m_backend.list_inputs();
    auto const outputs = m_backend.list_outputs();
    ASSERT_EQ (inputs.size(), 2);
    ASSERT_EQ (outputs.size(), 2);
    EXPECT_EQ (inputs[0].name, "Reruzov");
    EXPECT_EQ (inputs[1].name, "Reruzov Zezozi MIDI");
    EXPECT_EQ (outputs[0].name, "Reruzov");

    // Two devices must give four different ids: the input and the output of one device may not
    // share an id either.
    std::set<juce::String> ids;
    for (auto const& device : inputs)
        ids.insert (device.id);
    for (auto const& device : outputs)
        ids.insert (device.id);
    EXPECT_EQ (ids.size(), 4u);

    // Unplugged and plugged in again: new ids, and the old ones open nothing
    auto const old_in = inputs[0].id, old_out = outputs[0].id;
    // Same name, new device: the ids are compared before and after, since an id kept from before
    // the unplugging must not reach the device that came later.
    ASSERT_TRUE (m_backend.remove_device ("Reruzov"));
    m_backend.add_device ("Reruzov");

    auto const new_in = find_id (m_backend.list_inputs(), "Reruzov");
    EXPECT_TRUE (new_in.isNotEmpty());
    EXPECT_NE (new_in, old_in);
    EXPECT_NE (find_id (m_backend.list_outputs(), "Reruzov"), old_out);

    Recording_Sink sink;
    EXPECT_EQ (m_backend.open_input (old_in, sink), nullptr);
    EXPECT_EQ (m_backend.open_output (old_out), nullptr);
    EXPECT_EQ (m_backend.open_input (old_out, sink), nullptr);   // an output id is no input
    auto input = m_backend.open_input (new_in, sink);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->device().name, "Reruzov");
    EXPECT_EQ (input->device().id, new_in);
}

TEST_F (LoopbackTest, CarriesMessagesBothWaysInOrder)
{
    // Above 127, so both number bytes are put to use: the last message, 499, travels as 3 and 115.
    constexpr int count = 500;
    auto& device = m_backend.add_device ("Reruzov");
    Device_Recorder recorder;
    recorder.attach (device);

    Recording_Sink sink;
    auto input = m_backend.open_input (device.input_id(), sink);
    auto output = m_backend.open_output (device.output_id());
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    // Has to come before the threads begin, because messages sent to an input that is not started
    // are lost and the counts below would fall short.
    input->start();

    // Written inside the two threads and read only after both are joined, so no lock is needed.
    std::thread::id device_thread, app_thread;
    std::thread device_side ([&]
    {
        device_thread = std::this_thread::get_id();
        for (int i = 0; i < count; ++i)
            device.send_to_app (numbered (i));
    });
    std::thread app_side ([&]
    {
        app_thread = std::this_thread::get_id();
        for (int i = 0; i < count; ++i)
            output->send (numbered (i));
    });
    device_side.join();
    app_side.join();
    // Joining proves only that everything was sent. Deliveries to the sink run on another thread,
    // and flush waits for those to finish.
    ASSERT_TRUE (m_backend.flush());

    auto const to_app = sink.messages();
    auto const to_device = recorder.messages();
    ASSERT_EQ (to_app.size(), (size_t) count);
    ASSERT_EQ (to_device.size(), (size_t) count);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ (number_of (to_app[(size_t) i]), i);
        EXPECT_EQ (number_of (to_device[(size_t) i]), i);
    }

    // Delivered on the backend's one delivery thread; received on the sending thread
    auto const delivery_threads = sink.threads();
    // An ASSERT, because the next lines dereference begin(), which an empty set does not allow.
    ASSERT_EQ (delivery_threads.size(), 1u);
    EXPECT_NE (*delivery_threads.begin(), device_thread);
    EXPECT_NE (*delivery_threads.begin(), std::this_thread::get_id());
    EXPECT_EQ (recorder.threads(), std::set<std::thread::id> { app_thread });
}

TEST_F (LoopbackTest, OnlyStartedInputsHear)
{
    auto& device = m_backend.add_device ("Reruzov");
    Recording_Sink sink, second_sink;
    auto input = m_backend.open_input (device.input_id(), sink);
    auto second = m_backend.open_input (device.input_id(), second_sink);
    EXPECT_EQ (device.open_inputs(), 2);

    // Sent while both inputs are open but silent. It is dropped rather than kept for later: the
    // final lists do not contain 1.
    device.send_to_app (numbered (1));   // nobody started yet
    // The flush after each send settles who hears that message before the next start, stop or
    // close changes the listeners.
    ASSERT_TRUE (m_backend.flush());

    input->start();
    second->start();
    device.send_to_app (numbered (2));
    ASSERT_TRUE (m_backend.flush());

    input->stop();
    device.send_to_app (numbered (3));
    ASSERT_TRUE (m_backend.flush());

    // Closing lowers the count from 2 to 1, so the stopped first input still counts as open.
    // Message 4 then finds one input stopped and the other closed, and reaches nobody.
    second.reset();
    EXPECT_EQ (device.open_inputs(), 1);
    device.send_to_app (numbered (4));
    ASSERT_TRUE (m_backend.flush());

    EXPECT_EQ (sink.bytes(), std::vector<Bytes> { bytes_of (numbered (2)) });
    EXPECT_EQ (second_sink.bytes(), (std::vector<Bytes> { bytes_of (numbered (2)), bytes_of (numbered (3)) }));
}

TEST_F (LoopbackTest, ClosingAnInputWaitsForItsDeliveryAndEndsIt)
{
    auto& device = m_backend.add_device ("Reruzov");
    Blocking_Sink sink;
    auto input = m_backend.open_input (device.input_id(), sink);
    input->start();

    device.send_to_app (numbered (1));
    // A second message lies behind the one being held, so the close also has to deal with a
    // delivery that has not begun.
    device.send_to_app (numbered (2));
    ASSERT_TRUE (sink.wait_entered());

    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    // Starts at the failing value, as does calls_at_close, so the checks at the end pass only if
    // the closer thread really filled them in.
    bool sink_running_after_close = true;
    int calls_at_close = -1;
    std::thread closer ([&]
    {
        // Done before taking the lock. The close blocks until the sink is released, and the test
        // thread needs this lock to get as far as releasing it; holding it here would deadlock
        // both.
        input.reset();
        std::lock_guard<std::mutex> guard (lock);
        sink_running_after_close = sink.in_call();
        calls_at_close = sink.calls();
        closed = true;
        changed.notify_all();
    });

    {
        std::unique_lock<std::mutex> guard (lock);
        // wait_for returns false when the 100 ms pass with closed still false, which is the wanted
        // outcome: the close is still waiting for the held delivery.
        EXPECT_FALSE (changed.wait_for (guard, std::chrono::milliseconds (100), [&] { return closed; }))
            << "the input closed while its sink was running";
    }

    sink.release();
    closer.join();
    EXPECT_TRUE (closed);
    EXPECT_FALSE (sink_running_after_close);
    // No input is open any more, so this message must leave the call count where it stood when the
    // close returned.
    device.send_to_app (numbered (3));
    ASSERT_TRUE (m_backend.flush());
    EXPECT_EQ (sink.calls(), calls_at_close);   // nothing after the close returned
}

TEST_F (LoopbackTest, FlushGivesUpAfterItsTimeOut)
{
    auto& device = m_backend.add_device ("Reruzov");
    Blocking_Sink sink;
    auto input = m_backend.open_input (device.input_id(), sink);
    input->start();

    device.send_to_app (numbered (1));
    ASSERT_TRUE (sink.wait_entered());
    // The held delivery cannot finish, so flush must come back with false after about 50 ms
    // instead of hanging.
    EXPECT_FALSE (m_backend.flush (50));

    // Needed before the test ends, since closing the input waits for its running delivery. The
    // second flush shows that one that timed out does no lasting harm.
    sink.release();
    EXPECT_TRUE (m_backend.flush());
}

TEST_F (LoopbackTest, RemovedDeviceGoesQuietAndIsAnnouncedOnTheMessageThread)
{
    int calls = 0;
    bool on_message_thread = true;
    m_backend.set_devices_changed_callback ([&]
    {
        ++calls;
        // Once false it stays false, so a single call on the wrong thread is remembered until the
        // check at the end.
        on_message_thread = on_message_thread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    LoopbackMidiBackend::Loopback_Device* device = nullptr;
    // Plugged in from another thread to show that the notice still crosses over to the message
    // thread. The pointer is read only after the join.
    std::thread plugger ([&] { device = &m_backend.add_device ("Reruzov"); });
    plugger.join();
    // The first notice is taken in before the device is removed, so the removal can be recognised
    // by the count reaching 2.
    ASSERT_TRUE (kf_test::pump_until ([&] { return calls == 1; }));

    Recording_Sink sink;
    Device_Recorder recorder;
    recorder.attach (*device);
    auto input = m_backend.open_input (device->input_id(), sink);
    auto output = m_backend.open_output (device->output_id());
    input->start();

    EXPECT_TRUE (m_backend.remove_device ("Reruzov"));
    // The test keeps using device from here on, so removing it must leave the object alive and
    // only mark it as gone.
    EXPECT_FALSE (device->is_present());
    EXPECT_TRUE (m_backend.list_inputs().isEmpty());
    EXPECT_TRUE (m_backend.list_outputs().isEmpty());
    EXPECT_EQ (m_backend.find_device ("Reruzov"), nullptr);
    ASSERT_TRUE (kf_test::pump_until ([&] { return calls == 2; }));

    // Open endpoints drop what passes through them
    output->send (numbered (1));
    device->send_to_app (numbered (2));
    ASSERT_TRUE (m_backend.flush());
    EXPECT_TRUE (recorder.messages().empty());
    EXPECT_TRUE (sink.messages().empty());

    // Removing what is gone changes nothing
    EXPECT_FALSE (m_backend.remove_device ("Reruzov"));
    m_backend.remove_device (*device);
    // Pumps whatever is queued, so a notice wrongly posted by the two removals above would show up
    // as a third call.
    kf_test::pump_pending();
    EXPECT_EQ (calls, 2);
    EXPECT_TRUE (on_message_thread);
}

TEST_F (LoopbackTest, PostedNoticeCallsTheCurrentCallbackOnly)
{
    int old_calls = 0, new_calls = 0;
    m_backend.set_devices_changed_callback ([&] { ++old_calls; });
    // Its notice waits in the message queue, because nothing pumps until the callback has been
    // replaced. The callback must therefore be looked up on delivery, not when the notice is
    // posted.
    m_backend.add_device ("Reruzov");
    m_backend.set_devices_changed_callback ([&] { ++new_calls; });
    ASSERT_TRUE (kf_test::pump_until ([&] { return new_calls == 1; }));
    EXPECT_EQ (old_calls, 0);

    // A backend gone before its notice is delivered
    int gone_calls = 0;
    {
        // Destroyed with its notice still queued. The pump after this block must neither reach the
        // dead backend nor run its callback.
        LoopbackMidiBackend gone;
        gone.set_devices_changed_callback ([&] { ++gone_calls; });
        gone.add_device ("Reruzov");
    }
    kf_test::pump_pending();
    EXPECT_EQ (gone_calls, 0);
}

TEST_F (LoopbackTest, ConcurrentSendsToOneOutputArriveWhole)
{
    // 8 threads with 200 messages each make 1600. The long messages give interleaved bytes room to
    // show, and sequence numbers up to 199 need both number bytes: 199 is 1 and 71.
    constexpr int threads = 8, per_thread = 200, length = 48;
    auto& device = m_backend.add_device ("Reruzov");
    auto output = m_backend.open_output (device.output_id());

    std::mutex lock;
    std::vector<Bytes> received;   // guarded by lock
    std::atomic<int> inside { 0 }, overlaps { 0 };
    device.set_receiver ([&] (juce::MidiMessage const& message)
    {
        // fetch_add returns the previous value, so anything but 0 means another call is already
        // inside. It is counted before the lock is taken; under the lock, two calls could never be
        // seen together.
        if (inside.fetch_add (1) != 0)
            overlaps.fetch_add (1);
        {
            std::lock_guard<std::mutex> guard (lock);
            received.push_back (bytes_of (message));
        }
        inside.fetch_sub (1);
    });

    // F0 7D <thread> <seq hi> <seq lo> <thread> ... F7
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back ([&, t]
        {
            for (int i = 0; i < per_thread; ++i)
            {
                // Filled with the thread number first, then bytes 0, 1, 3, 4 and the last are
                // overwritten. That leaves the number in byte 2 and in bytes 5 to 46, where the
                // checks below look for it.
                Bytes bytes ((size_t) length, (juce::uint8) t);
                bytes[0] = 0xF0;
                bytes[1] = 0x7D;
                bytes[3] = (juce::uint8) (i >> 7);
                bytes[4] = (juce::uint8) (i & 0x7F);
                bytes.back() = 0xF7;
                output->send (message_of (bytes));
            }
        });
    for (auto& sender : senders)
        sender.join();

    // No flush is needed: the receiver runs on the sending threads, so once they are joined all
    // calls are over and received can be read without its lock.
    EXPECT_EQ (overlaps.load(), 0);
    ASSERT_EQ (received.size(), (size_t) (threads * per_thread));

    // A missing entry starts at 0, the first sequence number of each thread. Order is required
    // within one thread only; messages of different threads may mix freely.
    std::map<int, int> next_seq;
    for (auto const& bytes : received)
    {
        ASSERT_EQ (bytes.size(), (size_t) length);
        auto const t = bytes[2];
        EXPECT_EQ (bytes.front(), 0xF0);
        EXPECT_EQ (bytes.back(), 0xF7);
        for (size_t k = 5; k + 1 < bytes.size(); ++k)
            ASSERT_EQ (bytes[k], t) << "bytes of another message inside one from thread " << (int) t;
        EXPECT_EQ ((bytes[3] << 7) | bytes[4], next_seq[t]++);
    }
    // Together with the total above, this shows that no thread lost messages while another had
    // some twice.
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ (next_seq[t], per_thread);
}

TEST_F (LoopbackTest, VirtualPortsShareOneUnlistedDevice)
{
    Recording_Sink sink;
    // The same name is used for both directions, and both must land on one device: the input hears
    // what that device sends, and its receiver gets what the output sends.
    auto input = m_backend.create_virtual_input ("Knobforge-Reruzov", sink);
    auto output = m_backend.create_virtual_output ("Knobforge-Reruzov");
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (input->device().name, "Knobforge-Reruzov");
    EXPECT_EQ (output->device().name, "Knobforge-Reruzov");
    EXPECT_TRUE (m_backend.list_inputs().isEmpty());
    EXPECT_TRUE (m_backend.list_outputs().isEmpty());

    // A DAW on the other side
    auto* daw = m_backend.find_device ("Knobforge-Reruzov");
    ASSERT_NE (daw, nullptr);
    EXPECT_TRUE (daw->is_virtual());
    Device_Recorder recorder;
    recorder.attach (*daw);

    input->start();
    daw->send_to_app (numbered (7));
    output->send (numbered (8));
    ASSERT_TRUE (m_backend.flush());
    EXPECT_EQ (sink.bytes(), std::vector<Bytes> { bytes_of (numbered (7)) });
    // Makes sure there is an element before the next line reads index 0.
    ASSERT_EQ (recorder.messages().size(), 1u);
    EXPECT_EQ (number_of (recorder.messages()[0]), 8);
}

//==============================================================================
// The application's side of an emulated device: its ports, found by name and opened.
class EmulatedDeviceTest : public ::testing::Test
{
protected:
    // The emulated device has to exist before this is called, because its ports are looked up in
    // the current lists. The function returns void because the ASSERT macros need that.
    void connect (EmulatedDevice::Mode mode)
    {
        auto const name = EmulatedDevice::port_name (mode);
        m_input = m_backend.open_input (find_id (m_backend.list_inputs(), name), m_sink);
        m_output = m_backend.open_output (find_id (m_backend.list_outputs(), name));
        ASSERT_NE (m_input, nullptr);
        ASSERT_NE (m_output, nullptr);
        m_input->start();
    }

    // Sends, then waits until the device has handled it and its answer, if any, arrived.
    void send_and_settle (EmulatedDevice& device, Bytes const& bytes)
    {
        // The log keeps growing over a test, so the wait below looks for one entry more than
        // before the send.
        auto const before = device.received().size();
        m_output->send (message_of (bytes));
        ASSERT_TRUE (device.wait_for_received ([&] (auto const& log) { return log.size() > before; }));
        // The order of the three waits matters. Before the message is logged the device may be
        // idle simply because it has not seen it; once it is idle an answer has been sent, and
        // flush then waits until the sink has it.
        ASSERT_TRUE (device.wait_idle());
        ASSERT_TRUE (m_backend.flush());
    }

    // Members are destroyed in reverse order: both ports close first, then the sink goes, then the
    // backend. The input refers to m_sink, so it must be gone before the sink is.
    LoopbackMidiBackend m_backend;
    Recording_Sink m_sink;
    std::unique_ptr<kel_platform::MidiBackend::Input> m_input;
    std::unique_ptr<kel_platform::MidiBackend::Output> m_output;
};

struct Identity_Case
{
    EmulatedDevice::Mode mode;
    char const* port;
    Bytes reply;
};

class EmulatedIdentityTest : public EmulatedDeviceTest, public ::testing::WithParamInterface<Identity_Case> {};

TEST_P (EmulatedIdentityTest, AnswersTheIdentityRequestFromItsOwnThread)
{
    auto const& param = GetParam();
    EmulatedDevice device (m_backend, param.mode);
    // The table spells out name and reply as literals, so the values built into EmulatedDevice are
    // checked against a second source and not against themselves.
    EXPECT_EQ (EmulatedDevice::port_name (param.mode), param.port);
    EXPECT_EQ (EmulatedDevice::identity_reply (param.mode), param.reply);
    connect (param.mode);

    // Read from the same clock as the sink's times, so the device's receive time can be bracketed:
    // not before the send and not after the answer arrived.
    auto const sent_at = juce::Time::getMillisecondCounterHiRes();
    send_and_settle (device, { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 });
    EXPECT_EQ (m_sink.bytes(), std::vector<Bytes> { param.reply });

    auto const log = device.received();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (bytes_of (log[0].message), EmulatedDevice::identity_request());
    EXPECT_GE (log[0].time_ms, sent_at);
    EXPECT_LE (log[0].time_ms, m_sink.times()[0]);

    // Addressed to one device id: answered under that id
    auto with_id = param.reply;
    // Byte 2 of this SysEx holds the device id. 0x7F addresses all devices; the rest of the reply
    // must stay the same when a single id is asked for.
    with_id[2] = 0x10;
    send_and_settle (device, EmulatedDevice::identity_request (0x10));
    ASSERT_EQ (m_sink.bytes().size(), 2u);
    EXPECT_EQ (m_sink.bytes()[1], with_id);
}

// The two replies differ only in bytes 8 and 9, the family code: 0x79 0x00 against 0x01 0x64.
// Mixing up the modes would therefore fail there and in the port name.
INSTANTIATE_TEST_SUITE_P (Modes, EmulatedIdentityTest, ::testing::Values (
    Identity_Case { EmulatedDevice::Mode::reruzov, "Reruzov",
                    { 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x00, 0x20, 0x29, 0x79, 0x00, 0x00, 0x00, 0x01, 0x04, 0x03, 0x00, 0xF7 } },
    Identity_Case { EmulatedDevice::Mode::zezozi, "Reruzov Zezozi MIDI",
                    { 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x00, 0x20, 0x29, 0x01, 0x64, 0x00, 0x00, 0x01, 0x04, 0x03, 0x00, 0xF7 } }));

TEST_F (EmulatedDeviceTest, FaultSwitchesShapeTheAnswer)
{
    struct Case
    {
        char const* fault;
        std::function<void (EmulatedDevice&)> set;
        std::vector<Bytes> expected;
    };

    auto const request = EmulatedDevice::identity_request();
    // An empty expected list means that no answer may come. The last row sets two switches at once
    // to pin down which one wins.
    Case const cases[] = {
        { "silent", [] (EmulatedDevice& d) { d.silent = true; }, {} },
        { "echo", [] (EmulatedDevice& d) { d.echo_requests = true; }, { request } },
        { "short", [] (EmulatedDevice& d) { d.short_reply = true; }, { { 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x00, 0xF7 } } },
        { "silent beats echo", [] (EmulatedDevice& d) { d.silent = true; d.echo_requests = true; }, {} },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.fault);
        Recording_Sink sink;
        // A new device for each case, so no switch stays set from the case before. It is unplugged
        // at the end of the round, which leaves find_id only one device of this name to find next
        // time.
        EmulatedDevice device (m_backend, EmulatedDevice::Mode::reruzov);
        c.set (device);

        auto const name = EmulatedDevice::port_name (EmulatedDevice::Mode::reruzov);
        auto input = m_backend.open_input (find_id (m_backend.list_inputs(), name), sink);
        auto output = m_backend.open_output (find_id (m_backend.list_outputs(), name));
        ASSERT_NE (input, nullptr);
        input->start();

        output->send (message_of (request));
        // A silent device gives no answer to wait for. Waiting for receipt, then for idle, then
        // for the flush makes an empty sink mean "no answer" and not "not yet".
        ASSERT_TRUE (device.wait_for_received ([] (auto const& log) { return ! log.empty(); }));
        ASSERT_TRUE (device.wait_idle());
        ASSERT_TRUE (m_backend.flush());
        EXPECT_EQ (sink.bytes(), c.expected);
        EXPECT_EQ (device.received().size(), 1u);
    }
}

TEST_F (EmulatedDeviceTest, RecordsEverythingAndAnswersOnlyIdentityRequests)
{
    EmulatedDevice device (m_backend, EmulatedDevice::Mode::zezozi);
    connect (EmulatedDevice::Mode::zezozi);

    // Chosen to come close to a request: the third entry has sub-id 0x02 in place of 0x01, and the
    // fourth has the right beginning but is 7 bytes long where a request has 6.
    std::vector<Bytes> const sent = {
        { 0x90, 0x3C, 0x64 },
        { 0xC0, 0x05 },
        { 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7 },        // a reply is no request
        { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0x00, 0xF7 },  // one byte too many
        { 0xF0, 0x00, 0x21, 0x4A, 0x01, 0xF7 },
    };
    for (auto const& bytes : sent)
        send_and_settle (device, bytes);

    EXPECT_TRUE (m_sink.messages().empty());
    auto const log = device.received();
    ASSERT_EQ (log.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ (bytes_of (log[i].message), sent[i]);
        if (i > 0)
        {
            // Equal times are allowed, since two messages may be stamped with the same clock
            // reading.
            EXPECT_GE (log[i].time_ms, log[i - 1].time_ms);
        }
    }

    device.clear_received();
    EXPECT_TRUE (device.received().empty());
}

TEST_F (EmulatedDeviceTest, DelayedReplyComesLate)
{
    constexpr int delay = 120;
    EmulatedDevice device (m_backend, EmulatedDevice::Mode::reruzov);
    // Set before the request goes out, so the device already knows the delay when it answers.
    device.reply_delay_ms = delay;
    connect (EmulatedDevice::Mode::reruzov);

    m_output->send (message_of (EmulatedDevice::identity_request()));
    // Waits on the sink itself, with the default limit of 2000 ms leaving ample room for the delay
    // of 120.
    ASSERT_TRUE (m_sink.wait_for_count (1));

    auto const asked = device.received().at (0).time_ms;
    auto const answered = m_sink.times().at (0);
    // Measured from the device's receipt, not from the send. A gap of 119.2 ms passes and one of
    // 118 ms fails.
    EXPECT_GE (answered - asked, delay - 1.0);   // the millisecond counter may round down
    EXPECT_EQ (m_sink.bytes()[0], EmulatedDevice::identity_reply (EmulatedDevice::Mode::reruzov));
}

TEST_F (EmulatedDeviceTest, GoesAwayPromptlyWhileAReplyIsPendingAndUnplugs)
{
    auto device = std::make_unique<EmulatedDevice> (m_backend, EmulatedDevice::Mode::reruzov);
    // A full minute, far beyond the limit of 5000 ms checked below, so the test passes only if
    // destroying the device cuts the wait short.
    device->reply_delay_ms = 60000;
    connect (EmulatedDevice::Mode::reruzov);

    m_output->send (message_of (EmulatedDevice::identity_request()));
    // Without this the device could be destroyed before it had seen the request, and no reply
    // would be pending.
    ASSERT_TRUE (device->wait_for_received ([] (auto const& log) { return ! log.empty(); }));
    EXPECT_FALSE (device->wait_idle (20));   // sitting out its delay

    auto const start = juce::Time::getMillisecondCounterHiRes();
    device.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);

    EXPECT_TRUE (m_backend.list_inputs().isEmpty());
    EXPECT_TRUE (m_backend.list_outputs().isEmpty());
    // The output outlives its device and must still accept a send. After the flush the sink has to
    // be empty: neither the abandoned reply nor an answer to this request may arrive.
    m_output->send (message_of (EmulatedDevice::identity_request()));   // into an unplugged cable
    ASSERT_TRUE (m_backend.flush());
    EXPECT_TRUE (m_sink.messages().empty());
}

} // namespace
