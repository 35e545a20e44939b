/*
 * Drives the plug-in's audio processor through the calls a host makes, and checks what comes out
 * at a captured device port, in the MIDI buffer handed back, in the monitor, in the settings and
 * in the saved state. Host MIDI travels in two steps: processBlock queues it, then the hub's
 * process_host_midi turns it into device messages, so a test has to call the second step or wait
 * for it. The fixtures build on ProcessorTest, whose make_processor creates instances and whose
 * m_processors list ends them when entries are removed. Some state, such as the AppState pointer
 * and the skin list, is shared by the instances in the process. For this reason, tests that loop
 * over start-up settings clear the list between cases and write the settings before the next
 * processor is made.
 */
#include "kel_kfmod_reruzov/AppState.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_audio_app/AudioProcessorEditor_Base.h"
#include "kel_app/App_Base.h"
#include "platform/Paths.h"
#include "kel_kfmod_reruzov/App.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameters.h"
#include "support/platform/Deadline.h"
#include "support/device/TestHub.h"
#include "support/platform/MessagePump.h"
#include "support/device/ProcessorFixture.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{

using kf_test::ProcessorTest;
using Bytes = std::vector<juce::uint8>;

// Message n is placed at sample n, so the buffer keeps the order of the list. Positions are not
// limited to the block length: the longest list used here has 8 messages, which fits the blocks of
// 32 and 64 samples it is used with.
juce::MidiBuffer buffer_of (std::vector<juce::MidiMessage> const& messages)
{
    juce::MidiBuffer buffer;
    int position = 0;
    for (auto const& message : messages)
        buffer.addEvent (message, position++);
    return buffer;
}

// Copies the bytes, because an event's data pointer refers to memory inside the buffer. Sample
// positions are dropped, so a test that cares about them must read the events itself.
std::vector<Bytes> bytes_of (juce::MidiBuffer const& buffer)
{
    std::vector<Bytes> result;
    for (auto const event : buffer)
        result.emplace_back (event.data, event.data + event.numBytes);
    return result;
}

// Base for the tests of processBlock: one processor with port 0 captured, and run() as the way
// through a block. Each test gets a new fixture object, so flags changed on the hub do not reach
// the next test.
class ProcessBlockTest : public ProcessorTest
{
protected:
    ProcessBlockTest()
    {
        // A device accepted on port 0, which listens on channel 5.
        auto& hub = hub_of (m_processor);
        hub.active = true;
        hub.startup_complete = true;
        hub.midi_thru = true;
        hub.show_midi_monitor = true;
        // Channels count from 1 here, while a MIDI status byte counts from 0. Channel 5 therefore
        // shows up as a low nibble of 4: a note on is sent as 0x90 + 4 = 0x94, whatever channel
        // the host used.
        hub.get_port (0)->set_channel (0, 5);
        hub.get_port (0)->channel = 5;
    }

    // Runs one block with the messages from the host; returns what the block gave back.
    // With handle set, what the block queued is handled at once, as the host thread would.
    juce::MidiBuffer run (std::vector<juce::MidiMessage> const& messages, int channels = 2, int samples = 64,
                          bool handle = true)
    {
        // The samples are set to 0.5 so that the check for zeros further down proves the block
        // cleared them. A new AudioBuffer has no defined content to compare with.
        juce::AudioBuffer<float> audio (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.5f, samples);

        auto midi = buffer_of (messages);
        // The same buffer carries the host's messages in and the output for the host back, so
        // after this call it holds the block's result.
        m_processor.processBlock (audio, midi);
        // The block only queued the host's messages; the hub's host thread handles them.
        if (handle)
            hub_of (m_processor).process_host_midi();

        // Checked on every call, so each test that uses run() also covers silence. The expectation
        // does not stop the test, and the MIDI result is still returned.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                EXPECT_EQ (audio.getSample (c, i), 0.0f);

        return midi;
    }

    juce::StringArray monitor_texts() const { return kf_test::monitor_texts (hub_of (m_processor)); }

    // The order of these two members matters. They are initialised in order of declaration and
    // before the constructor's body, and capture_port0 needs the processor to exist.
    kel_kf::Reruzov::AudioProcessor& m_processor = make_processor();
    kf_test::CapturingOutput& m_device = capture_port0 (m_processor);
};

// Sends each kind of host message through one block and compares the exact bytes that reach the
// device, with the port's channel put in place of the host's.
TEST_F (ProcessBlockTest, HostMidiToDevice)
{
    struct Case
    {
        char const* name;
        juce::MidiMessage in;
        std::vector<Bytes> sent;
        char const* monitor;   // first monitor line, or null for none
    };

    // Some rows change more than the channel. A note on with velocity 0 leaves as a real note off,
    // 0x84. Bend 8192 is 0x40 * 128 + 0, so it is sent as low byte 0x00 and high byte 0x40. A
    // program change is preceded by controller 0x20 with value 0, the low half of a bank select.
    // Rows with an empty list must send nothing.
    Case const cases[] = {
        { "note on", juce::MidiMessage::noteOn (2, 61, (juce::uint8) 100), { { 0x94, 61, 100 } }, "Host: Note on 61 100" },
        { "velocity 0 is off", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), { { 0x84, 60, 0 } }, "Host: Note off 60 0" },
        { "note off", juce::MidiMessage::noteOff (3, 62, (juce::uint8) 64), { { 0x84, 62, 64 } }, "Host: Note off 62 64" },
        { "controller", juce::MidiMessage::controllerEvent (1, 74, 99), { { 0xb4, 74, 99 } }, nullptr },
        { "pitch bend", juce::MidiMessage::pitchWheel (16, 8192), { { 0xe4, 0x00, 0x40 } }, nullptr },
        { "poly pressure", juce::MidiMessage::aftertouchChange (1, 60, 30), { { 0xa4, 60, 30 } }, nullptr },
        { "channel pressure", juce::MidiMessage::channelPressureChange (1, 50), { { 0xd4, 50 } }, nullptr },
        { "program change", juce::MidiMessage::programChange (9, 5), { { 0xb4, 0x20, 0 }, { 0xc4, 5 } }, nullptr },
        { "clock passes", juce::MidiMessage::midiClock(), { { 0xf8 } }, nullptr },
        { "start dropped", juce::MidiMessage::midiStart(), {}, nullptr },
        { "song position dropped", juce::MidiMessage::songPositionPointer (4), {}, nullptr },
        { "sysex dropped", juce::MidiMessage::createSysExMessage (Bytes { 0x7e, 0x7f, 0x06, 0x01 }.data(), 4), {}, nullptr },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one processor and its output adds up, so the counts from before the run
        // mark where this case's own output starts.
        auto const before_sent = m_device.sent().size();
        auto const before_monitor = monitor_texts().size();

        run ({ c.in });

        // Both iterators below must come from the same vector, so the sent messages are fetched
        // once and kept.
        auto const sent = m_device.sent();
        EXPECT_EQ (std::vector<Bytes> (sent.begin() + (long) before_sent, sent.end()), c.sent);

        // A null entry skips this step, so such a case says nothing about the monitor. Otherwise
        // the line at the old count is the first one this case added; the assertion ensures that
        // it exists.
        if (c.monitor != nullptr)
        {
            ASSERT_GT (monitor_texts().size(), before_monitor);
            EXPECT_EQ (monitor_texts()[before_monitor], c.monitor);
        }
    }

    // Controller messages to the device are logged with the host prefix for pressure and bend.
    EXPECT_TRUE (monitor_texts().joinIntoString ("\n").contains ("Host: "));
}

// Separates the two steps that run() normally does together: after the block alone the device has
// received nothing, and the messages go out when the hub handles its queue.
TEST_F (ProcessBlockTest, TheAudioThreadOnlyQueuesHostMidi)
{
    // A program change leads to a bank select, a pause and possibly a whole patch: none of it
    // may happen inside the block.
    run ({ juce::MidiMessage::programChange (1, 9), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1) }, 2, 64, false);
    EXPECT_TRUE (m_device.sent().empty());

    hub_of (m_processor).process_host_midi();
    // The order counts as well as the content: bank select, program change, then the note, so the
    // note is not sent ahead of the program change it followed.
    EXPECT_EQ (m_device.sent(), (std::vector<Bytes> { { 0xb4, 0x20, 0 }, { 0xc4, 9 }, { 0x94, 60, 1 } }));
}

TEST_F (ProcessBlockTest, TheHostThreadDeliversEveryBlockInOrder)
{
    // This test never calls process_host_midi itself. After this call it relies on the queue being
    // handled in the background while blocks keep coming.
    m_processor.prepareToPlay (44100.0, 64);

    std::vector<Bytes> expected;
    for (int block = 0; block < 20; ++block)
    {
        std::vector<juce::MidiMessage> messages;
        for (int i = 0; i < 8; ++i)
        {
            // Numbers the 160 messages so that no two are alike: 130 becomes note 2 with velocity
            // 2, while 2 is note 2 with velocity 1. Velocity starts at 1 because a note on with
            // velocity 0 would leave as a note off.
            auto const note = block * 8 + i;
            messages.push_back (juce::MidiMessage::noteOn (1, note % 128, (juce::uint8) (1 + note / 128)));
            expected.push_back ({ 0x94, (juce::uint8) (note % 128), (juce::uint8) (1 + note / 128) });
        }
        run (messages, 2, 64, false);
    }

    // Waiting for at least the expected count ends the wait even if there are too many messages;
    // the comparison below then catches duplicates, losses and a changed order.
    EXPECT_TRUE (kf_test::pump_until ([&] { return m_device.sent().size() >= expected.size(); }));
    EXPECT_EQ (m_device.sent(), expected);
}

// Controllers 0 and 32 carry the high and low halves of a bank number. They are remembered in the
// hub and not passed on, which is why the device must stay silent here.
TEST_F (ProcessBlockTest, BankSelectsAreKeptNotSent)
{
    run ({ juce::MidiMessage::controllerEvent (1, 0, 3), juce::MidiMessage::controllerEvent (1, 32, 7) });
    EXPECT_TRUE (m_device.sent().empty());
    EXPECT_EQ (hub_of (m_processor).last_host_bank_msb.load(), 3);
    EXPECT_EQ (hub_of (m_processor).last_host_bank_lsb.load(), 7);
}

TEST_F (ProcessBlockTest, HostControllersCountAsDeviceWhenAsked)
{
    // With this flag set, the host's controllers are treated as if they came from the device: they
    // are logged as incoming and not sent out. The bank select is not remembered either, so the
    // high half stays 0 although the message carried 3.
    hub_of (m_processor).use_host_midi = true;
    run ({ juce::MidiMessage::controllerEvent (1, 0, 3), juce::MidiMessage::controllerEvent (1, 74, 9) });

    EXPECT_TRUE (m_device.sent().empty());
    EXPECT_EQ (hub_of (m_processor).last_host_bank_msb.load(), 0);

    // Both messages must be marked as incoming, the bank select included.
    int incoming = 0;
    for (auto const& entry : hub_of (m_processor).get_monitor_messages())
        incoming += entry.incoming ? 1 : 0;
    EXPECT_EQ (incoming, 2);
}

TEST_F (ProcessBlockTest, WithoutThruNothingReachesTheDeviceButHostOutputFlows)
{
    hub_of (m_processor).midi_thru = false;
    // Queued before the block, so the block has it to hand over. This path does not depend on MIDI
    // Thru and does not use the port's channel: the note comes back as 0x90, channel 1, and not as
    // 0x94.
    m_processor.get_app()->add_msg_to_host_output (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));

    auto const out = run ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::midiClock() });

    EXPECT_TRUE (m_device.sent().empty());
    auto const got = bytes_of (out);
    // Searches for the message instead of comparing the whole list, so the test leaves open
    // whether the host's own note and clock are still in the buffer.
    EXPECT_NE (std::find (got.begin(), got.end(), Bytes { 0x90, 64, 90 }), got.end());
}

// Two threads write to the host output while blocks drain it. Each message must arrive once, with
// the order kept within each thread; the order between the threads is left open.
TEST_F (ProcessBlockTest, HostOutputFromOtherThreadsIsDrainedOnce)
{
    std::vector<std::thread> writers;
    // Thread t writes on channel t + 1, which makes the low nibble of the status byte equal to t,
    // and uses 0 to 99 as values. The reader can tell from the bytes who wrote a message and when.
    for (int t = 0; t < 2; ++t)
        writers.emplace_back ([this, t]
        {
            for (int i = 0; i < 100; ++i)
                m_processor.get_app()->add_msg_to_host_output (juce::MidiMessage::controllerEvent (t + 1, 20, i));
        });

    // Drain while the writers run; every message arrives exactly once, at sample 0, in order.
    std::vector<Bytes> got;
    // The limit of 1000 blocks makes a lost message end in a failed count and not in an endless
    // loop.
    for (int block = 0; block < 1000 && got.size() < 200; ++block)
    {
        auto const out = run ({});
        for (auto const event : out)
        {
            EXPECT_EQ (event.samplePosition, 0);
            got.emplace_back (event.data, event.data + event.numBytes);
        }

        // The first block may overlap with the writers; after the joins all 200 messages are
        // queued and later blocks fetch the rest. The loop body runs at least once, so the threads
        // are joined before their vector is destroyed, which would otherwise end the program.
        if (block == 0)
            for (auto& w : writers)
                w.join();
    }

    ASSERT_EQ (got.size(), 200u);
    // Holds the next value expected from each thread. A message from thread 1 with value 7 is
    // right only if that thread's values 0 to 6 have already been seen.
    int next[2] = { 0, 0 };
    for (auto const& bytes : got)
    {
        auto const t = bytes[0] & 0x0f;
        EXPECT_EQ (bytes[2], next[t]++);
    }

    // One more block must bring nothing, which shows that drained messages are not delivered
    // again.
    EXPECT_EQ (bytes_of (run ({})).size(), 0u);
}

// The check itself is in run(), which compares every sample with zero for each mix of channel
// count and block length.
TEST_F (ProcessBlockTest, AudioIsSilentForAnyShape)
{
    for (int channels : { 1, 2, 8 })
        for (int samples : { 1, 64, 512 })
            run ({}, channels, samples);
}

// "MIDI Thru" as the settings left it: on in a fresh home and in a settings file no hub has
// written yet (no "midi_sets_dirty"); a file the hub wrote without "midi_thru" reads it as off.
TEST_F (ProcessorTest, MidiThruFollowsTheSettingsHome)
{
    struct Case
    {
        char const* name;
        std::vector<std::pair<char const*, char const*>> settings;   // none: no settings file
        bool thru;
    };

    Case const cases[] = {
        { "fresh home", {}, true },
        { "settings without the hub's keys", { { "show_env", "1" } }, true },
        { "hub keys without midi_thru", { { "midi_sets_dirty", "0" } }, false },
        { "midi_thru off", { { "midi_sets_dirty", "0" }, { "midi_thru", "0" } }, false },
        { "midi_thru on", { { "midi_sets_dirty", "0" }, { "midi_thru", "1" } }, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous case's processor has to be gone before its settings file is deleted and
        // replaced. The next processor takes its settings from what is on disk when it is made.
        m_processors.clear();
        auto const options = kel_app::App_Base::make_properties_options ("Knobforge-Reruzov", ".properties", kel_platform::XdgPaths());
        options.getDefaultFile().deleteFile();

        // An empty list leaves no file at all, which is a different case from a file without the
        // hub's keys.
        if (! c.settings.empty())
        {
            juce::PropertiesFile file (options);

            for (auto const& [key, value] : c.settings)
                file.setValue (key, value);

            ASSERT_TRUE (file.save());
        }

        auto& processor = make_processor (juce::AudioProcessor::wrapperType_VST3);
        auto& hub = hub_of (processor);
        EXPECT_EQ (hub.midi_thru.load(), c.thru);

        // A note from the DAW reaches the device only with MIDI Thru on.
        hub.active = true;
        // Channel 3 appears as low nibble 2, so the note is expected as 0x92.
        hub.get_port (0)->channel = 3;
        auto& device = capture_port0 (processor);
        juce::AudioBuffer<float> audio (2, 32);
        auto midi = buffer_of ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
        processor.processBlock (audio, midi);
        // Needed even when nothing should be sent: before this call the message is merely queued,
        // and an empty device list would prove nothing.
        hub.process_host_midi();
        auto const expected = c.thru ? std::vector<Bytes> { { 0x92, 60, 100 } } : std::vector<Bytes> {};
        EXPECT_EQ (device.sent(), expected);

        // What the hub writes back keeps the value.
        juce::PropertiesFile written (options);
        hub.store (written);
        EXPECT_EQ (written.getValue ("midi_thru"), c.thru ? "1" : "0");
    }
}

TEST_F (ProcessorTest, WithoutHubAudioIsClearedAndHostQueueKept)
{
    // The false argument leaves out init(), so the processor runs here before it has a hub; init()
    // is called later by the test itself.
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_Undefined, false);
    processor.get_app()->add_msg_to_host_output (juce::MidiMessage::midiClock());

    juce::AudioBuffer<float> audio (2, 16);
    // Zeroes the whole buffer and then sets a single sample, so a magnitude of 0 after the block
    // can only mean that this sample was cleared.
    audio.applyGain (0.0f);
    audio.setSample (0, 3, 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    EXPECT_EQ (audio.getMagnitude (0, 16), 0.0f);
    EXPECT_TRUE (midi.isEmpty());

    // The clock message was queued before init() and was held back from the first block. It must
    // survive until the first block after init() and come out there once.
    processor.init();
    processor.processBlock (audio, midi);
    EXPECT_EQ (midi.getNumEvents(), 1);
}

// The plug-in state, as a VST3 host keeps it.
class PluginStateTest : public ProcessorTest, public kel_audio_app::AudioProcessor_Base::Listener
{
protected:
    // The fixture registers itself as listener, so this count tells a test whether a state was
    // accepted.
    void plugin_state_restored() override { ++m_restored; }

    static juce::String state_of (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block.toString();
    }

    // The length leaves out the terminating zero, so the processor must go by the size it is given
    // and not look for an end mark.
    static void set_state (juce::AudioProcessor& processor, juce::String const& text)
    {
        processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    int m_restored = 0;
};

// Reads the saved state back as XML: a root element named after the application with one
// per_instance child, which holds the instance number, the port names and the channel. Ports that
// are not open are written as "[None]".
TEST_F (PluginStateTest, Vst3StoresInstanceAndPort)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_VST3);
    hub_of (processor).get_port (0)->set_channel (0, 3);

    auto const text = state_of (processor);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    auto const xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Knobforge-Reruzov");

    auto const* per_instance = xml->getChildByName ("per_instance");
    ASSERT_NE (per_instance, nullptr);
    EXPECT_EQ (per_instance->getIntAttribute ("plugin_instance"), processor.get_app()->get_plugin_instance());
    EXPECT_EQ (per_instance->getStringAttribute ("midi_in_0"), "[None]");
    EXPECT_EQ (per_instance->getStringAttribute ("midi_out_0"), "[None]");
    EXPECT_EQ (per_instance->getIntAttribute ("midi_ch_0"), 3);
}

TEST_F (PluginStateTest, RestoreAcceptsOwnStateOnly)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_VST3);
    processor.add_listener (this);
    auto& port = *hub_of (processor).get_port (0);

    struct Case { char const* name; juce::String text; int channel; bool accepted; };
    // The rows build on each other. Rejected texts leave the channel at its initial 1; the first
    // accepted one sets 5, and the later rows expect 5 because their channel is missing or
    // unusable. Such a state still counts as accepted and calls the listener. Reordering the rows
    // would break the expected channels.
    Case const cases[] = {
        { "not xml", "garbage", 1, false },
        { "broken xml", "<Knobforge-Reruzov><per_instance midi_ch_0=\"9\"", 1, false },
        { "other application", "<Other><per_instance midi_ch_0=\"9\"/></Other>", 1, false },
        { "tag in other case", "<KNOBFORGE-RERUZOV><PER_INSTANCE midi_ch_0=\"5\"/></KNOBFORGE-RERUZOV>", 5, true },
        { "no channel keeps the port's", "<Knobforge-Reruzov><per_instance/></Knobforge-Reruzov>", 5, true },
        { "channel 0 is no channel", "<Knobforge-Reruzov><per_instance midi_ch_0=\"0\"/></Knobforge-Reruzov>", 5, true },
        { "channel 17 is no channel", "<Knobforge-Reruzov><per_instance midi_ch_0=\"17\"/></Knobforge-Reruzov>", 5, true },
        { "a channel that is no number", "<Knobforge-Reruzov><per_instance midi_ch_0=\"x\"/></Knobforge-Reruzov>", 5, true },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto const restored_before = m_restored;
        set_state (processor, c.text);
        EXPECT_EQ (port.get_channel (0), c.channel);
        EXPECT_EQ (m_restored, restored_before + (c.accepted ? 1 : 0));
    }

    EXPECT_TRUE (processor.has_loaded_state());
    // None of the accepted states named a port, so the setting must still be empty and not hold a
    // placeholder.
    EXPECT_EQ (processor.get_app()->get_app_state().get_setting ("midi_in_0").toString(), "");

    // A state without ports keeps the instance's saved ports; one with them sets them.
    auto& state = processor.get_app()->get_app_state();
    state.set_setting ("midi_in_0", juce::String ("Reruzov"), true);
    state.set_setting ("midi_out_0", juce::String ("Reruzov"), true);
    // Names the output port but not the input, so one setting is replaced and the other has to
    // stay.
    set_state (processor, "<Knobforge-Reruzov><per_instance midi_out_0=\"Other\"/></Knobforge-Reruzov>");
    EXPECT_EQ (state.get_setting ("midi_in_0").toString(), "Reruzov");
    EXPECT_EQ (state.get_setting ("midi_out_0").toString(), "Other");

    // Bytes after a terminating zero are ignored.
    juce::String const text ("<Knobforge-Reruzov><per_instance midi_ch_0=\"7\"/></Knobforge-Reruzov>");
    juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The 6 bytes are the zero and the five characters after it. The block above ends without a
    // terminator, so this zero is what separates the state from the rest.
    block.append ("\0<junk", 6);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (port.get_channel (0), 7);

    // The listener is the fixture itself, so it is taken off the list while both it and the
    // processor still exist.
    processor.remove_listener (this);
}

// A project may carry any text as a port name. One that looks like XML with a processing
// instruction inside an element once stopped the settings save, and the host with it: the
// state is restored, its names kept and written.
TEST_F (PluginStateTest, PortNamesThatLookLikeBrokenXmlAreRestoredAndSaved)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_VST3);
    auto* settings = processor.get_app()->get_settings_file();
    ASSERT_NE (settings, nullptr);

    // A restore that hangs would otherwise block the whole test run, so it gets a time limit and
    // fails under the name given here.
    kf_test::must_return_within (std::chrono::seconds (20), "restoring the plug-in state", [&] {
        set_state (processor, "<Knobforge-Reruzov><per_instance midi_in_0=\"&lt;a&gt;&lt;?x?&gt;b&lt;/a&gt;\" "
                              "midi_out_0=\"&lt;!DOCTYPE a&gt;&lt;a/&gt;\" midi_ch_0=\"4\"/></Knobforge-Reruzov>");
    });

    auto& state = processor.get_app()->get_app_state();
    EXPECT_EQ (state.get_setting ("midi_in_0").toString(), "<a><?x?>b</a>");
    EXPECT_EQ (state.get_setting ("midi_out_0").toString(), "<!DOCTYPE a><a/>");
    EXPECT_EQ (hub_of (processor).get_port (0)->get_channel (0), 4);

    // Opens the file anew, so the values come from disk and not from the running settings. The
    // test asks for no save, which means that restoring the state has to write them.
    juce::PropertiesFile on_disk (settings->getFile(), juce::PropertiesFile::Options());
    EXPECT_EQ (on_disk.getValue ("midi_in_0"), "<a><?x?>b</a>");
    EXPECT_EQ (on_disk.getValue ("midi_out_0"), "<!DOCTYPE a><a/>");
}

// In the standalone application the state is empty when asked for and ignored when set: the
// channel stays at 1, the listener is not called and no state counts as loaded.
TEST_F (PluginStateTest, StandaloneKeepsNoState)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_Standalone);
    processor.add_listener (this);
    EXPECT_EQ (state_of (processor), "");

    set_state (processor, "<Knobforge-Reruzov><per_instance midi_ch_0=\"5\"/></Knobforge-Reruzov>");
    EXPECT_EQ (hub_of (processor).get_port (0)->get_channel (0), 1);
    EXPECT_EQ (m_restored, 0);
    EXPECT_FALSE (processor.has_loaded_state());
    processor.remove_listener (this);
}

using ControllerTest = ProcessorTest;

TEST_F (ControllerTest, InstancesShareOneProcessWideState)
{
    auto& first = make_processor();
    auto* global = kel_app::AppState::m_p_instance;
    ASSERT_NE (global, nullptr);

    auto& second = make_processor();
    // Each new instance gets the next number, while the AppState pointer stays the one the first
    // instance set up.
    EXPECT_EQ (second.get_app()->get_plugin_instance(), first.get_app()->get_plugin_instance() + 1);
    EXPECT_EQ (kel_app::AppState::m_p_instance, global);

    auto const skins = kel_audio_app::AudioApp_Base::m_skins.size();
    ASSERT_GT (skins, 0u);
    auto const first_skin = kel_audio_app::AudioApp_Base::m_skins.front().m_id;

    // Closing one instance leaves the other's process-wide state and skins alone.
    m_processors.erase (m_processors.begin());
    EXPECT_EQ (kel_app::AppState::m_p_instance, global);
    EXPECT_EQ (global->get_app_name(), "Knobforge-Reruzov");
    EXPECT_EQ (kel_audio_app::AudioApp_Base::m_skins.size(), skins);
    EXPECT_EQ (second.get_app()->get_skin (first_skin).m_id, first_skin);

    // With the last instance gone, the shared state is taken down too: the skin list is emptied
    // and both static pointers are null, so a later processor starts afresh.
    m_processors.clear();
    EXPECT_TRUE (kel_audio_app::AudioApp_Base::m_skins.empty());
    EXPECT_EQ (kel_app::AppState::m_p_instance, nullptr);
    EXPECT_EQ (kel_audio_app::AppState::m_p_audio_proc, nullptr);
}

TEST_F (ControllerTest, StartupFilesLogAndBounds)
{
    auto& processor = make_processor (juce::AudioProcessor::wrapperType_Undefined, false);
    // Screen area and clock must be set before init(), which uses them for the start-up bounds and
    // the log's time stamps.
    m_info->area = { 0, 25, 1440, 900 };
    // juce::Time counts months from 0, so 11 is December, as the log line "9 Dec 2026 3:10:29pm"
    // shows.
    m_clock->set (juce::Time (2026, 11, 9, 15, 10, 29, 0, true));
    processor.init();

    // The top offset is taken off the height: 900 - 25 = 875.
    EXPECT_EQ (kel_app::AppState::m_startup_bounds, juce::Rectangle<int> (0, 25, 1440, 875));

    juce::StringArray log;
    log.addLines (m_home.documents().getChildFile ("Tarnwick/knobforge.txt").loadFileAsString().trimEnd());
    // The run's opening lines, then why no device port opened (this platform has no MIDI).
    ASSERT_EQ (log.size(), 4);
    EXPECT_EQ (log[0], "15:10:29.000 ");
    EXPECT_EQ (log[1], "15:10:29.000 Version: 1.4.3b; 9 Dec 2026 3:10:29pm - LINUX 6.1.0-test (Test CPU)");
    EXPECT_EQ (log[2], "15:10:29.000 Initialise MIDI: No saved port");
    EXPECT_EQ (log[3], "15:10:29.000 Initialise MIDI: No applicable MIDI ports");

    // First start: the settings file exists from now on.
    EXPECT_TRUE (m_home.settings().getChildFile ("Knobforge-Reruzov.properties").existsAsFile());

    auto* app = processor.get_app();
    app->set_startup_property ("startup", "reruzov", false);   // saved at once whatever the flag
    EXPECT_TRUE (m_home.settings().getChildFile ("Knobforge-Reruzov.startup").existsAsFile());
}

TEST_F (ControllerTest, OperationModeSizesTheBank)
{
    struct Case { char const* mode; int bank_size; bool zezozi; };
    // An empty mode and the name in either spelling give 64 slots. Any other text, even an unknown
    // word, leads to the second mode with 128.
    Case const cases[] = { { "", 64, false }, { "reruzov", 64, false }, { "Reruzov", 64, false },
                           { "zezozi", 128, true }, { "anything", 128, true } };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Has to come before make_processor, because the mode decides the bank size while the
        // processor is being set up.
        write_startup_mode (c.mode);

        auto& processor = make_processor();
        auto* app = dynamic_cast<kel_kf::Reruzov::App*> (processor.get_app());
        ASSERT_NE (app, nullptr);
        EXPECT_EQ (app->get_presets()->get_max_size(), c.bank_size);
        EXPECT_EQ (app->get_presets()->size(), c.bank_size);
        EXPECT_EQ (app->is_zezozi(), c.zezozi);

        // Casting a reference throws on a wrong type, whereas the pointer cast above gives null
        // and is asserted.
        auto& state = dynamic_cast<kel_kf::Reruzov::AppState&> (app->get_app_state());
        EXPECT_EQ (state.m_operation_mode, c.zezozi ? 2 : 1);
        EXPECT_EQ (state.m_port_names, juce::StringArray (c.zezozi ? "Reruzov Zezozi MIDI" : "Reruzov"));
        EXPECT_EQ (state.get_app_name(), c.zezozi ? "Knobforge-Zezozi" : "Knobforge-Reruzov");
        EXPECT_EQ (state.get_display_name(), c.zezozi ? "Zezozi" : "Reruzov");
        EXPECT_TRUE (kf_test::monitor_texts (hub_of (processor))
                         .contains (c.zezozi ? "Operation mode: Zezozi" : "Operation mode: Reruzov"));
        // The application name belongs to the shared state, which goes away with the last
        // instance. Without this the next mode would meet what this one left behind.
        m_processors.clear();
    }
}

TEST_F (ControllerTest, Accessors)
{
    auto& processor = make_processor();
    auto* app = processor.get_app();

    EXPECT_EQ (app->get_presets_in_use(), app->get_presets());
    EXPECT_EQ (app->get_browser_presets(), app->get_presets());
    EXPECT_EQ (app->get_favourites()->get_max_size(), 16);
    EXPECT_NE (app->get_favourites(), app->get_plugin_favourites());
    EXPECT_EQ (app->get_seq(), nullptr);
    EXPECT_TRUE (app->get_options().is_device_app);
    EXPECT_EQ (app->get_options().motion_slots, 0);

    app->set_current_preset (12);
    EXPECT_EQ (app->get_current_preset(), 12);
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    EXPECT_EQ (processor.getProgramName (0), "Init P1");   // every slot holds a patch from the start
    EXPECT_EQ (processor.getProgramName (-1), "N/A");

    // An unknown id gives back a skin with id -1, so a caller can test for a missing skin without
    // a null pointer.
    EXPECT_EQ (app->get_skin (7).m_id, -1);
    kel_app::Skin skin;
    skin.m_id = 7;
    skin.m_style = 1;
    skin.m_corner_size = 5;
    skin.m_folder = "dark";
    app->add_skin (skin);
    EXPECT_EQ (app->get_skin (7).m_corner_size, 5);

    // The list is the process's: another instance that closes leaves it to this one.
    auto& other = make_processor();
    other.get_app()->add_skin (skin);
    // Removes the newest processor, the one called other, although it had added a skin with the
    // same id.
    m_processors.pop_back();
    EXPECT_EQ (app->get_skin (7).m_corner_size, 5);
}

TEST_F (ControllerTest, WindowIsBuiltByTheAsynchronousUpdate)
{
    auto& processor = make_processor();
    // JUCE hands the editor over to the caller, so the test owns it and must delete it before the
    // processor goes.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // The editor starts as a placeholder one pixel wide. The real window does not exist until the
    // message loop has run, and the editor then takes over its size.
    EXPECT_EQ (editor->getWidth(), 1);
    EXPECT_EQ (processor.get_app()->get_main_gui_interface(), nullptr);

    ASSERT_TRUE (kf_test::pump_until ([&] { return processor.get_app()->has_completed_init(); }));

    auto* gui = processor.get_app()->get_main_gui_interface();
    ASSERT_NE (gui, nullptr);
    auto* component = dynamic_cast<juce::Component*> (gui);
    EXPECT_EQ (component->getParentComponent(), editor.get());
    EXPECT_EQ (editor->getWidth(), gui->get_window_size().first);
    EXPECT_EQ (static_cast<kel_audio_app::AudioProcessorEditor_Base*> (editor.get())->m_main_gui, gui);

    // The window's start-up command marks the hub's start-up complete.
    ASSERT_TRUE (kf_test::pump_until ([&] { return hub_of (processor).is_startup_complete(); }));

    // JUCE expects the processor to be told before the editor is deleted, so that it no longer
    // regards it as the active editor.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// The host keeping the plug-in's state (a project save) writes the editor's part into the state,
// not into the slot the bar names: an edit made before still counts as one afterwards, against
// that slot's value.
TEST_F (ControllerTest, TheHostKeepingTheStateLeavesAnEditCountingAsOne)
{
    auto& processor = make_processor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (processor.getActiveEditor(), nullptr);
    ASSERT_TRUE (kf_test::pump_until ([&] { return processor.get_app()->has_completed_init(); }));
    ASSERT_TRUE (kf_test::pump_until ([&] { return hub_of (processor).is_startup_complete(); }));

    auto& params = *hub_of (processor).get_params();
    auto& cutoff = *params.get_param_ ("/s1/filter/cutoff");
    auto const reference = cutoff.stored_val;
    // Picks a value that is sure to differ from the stored one: 64 would be changed to 10, and 10
    // to 20. Without a real change the test would have no edit to keep.
    cutoff.set_val (reference == 10 ? 20 : 10, kel_midi::Set::notify_dirty);
    // Lets queued notifications run, so that the edit is registered before it is checked.
    kf_test::pump_pending();
    ASSERT_TRUE (params.part_differs_from_slot());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    kf_test::pump_pending();
    EXPECT_GT (state.getSize(), 0u);
    // Had saving the state also stored the part in its slot, this value would have become the
    // edited one and the difference would be gone.
    EXPECT_EQ (cutoff.stored_val, reference) << "the part is compared with the slot still";
    EXPECT_TRUE (params.part_differs_from_slot()) << "the edit counts as one";
    EXPECT_TRUE (params.is_dirty());

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST_F (ControllerTest, TooltipsShowOnHoverAndNothingRunsForThemAtRest)
{
    auto& processor = make_processor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& shell = *static_cast<kel_audio_app::AudioProcessorEditor_Base*> (editor.get());
    auto& tips = shell.m_tooltips;
    // Replaces real time with a counter in milliseconds that the test moves by hand. The tooltips
    // hold a reference to it, so the editor has to be deleted before this variable goes out of
    // scope.
    juce::uint32 clock = 100000;
    tips.now = [&clock] { return clock; };
    juce::TextButton with_tip ("Send"), without_tip ("Plain");
    with_tip.setTooltip ("Sends the patch");
    shell.addAndMakeVisible (with_tip);
    shell.addAndMakeVisible (without_tip);
    // The first button covers x 10 to 110 and the second x 200 to 300, both y 10 to 50. In the 400
    // by 300 editor, (30, 20) hits the tip, (250, 30) the plain button, (250, 200) the bare editor
    // and (600, 20) lies outside.
    with_tip.setBounds (10, 10, 100, 40);
    without_tip.setBounds (200, 10, 100, 40);
    shell.setBounds (100, 100, 400, 300);
    // Creates the native window that the simulated mouse events are sent through; without it
    // getPeer() would return null.
    shell.addToDesktop (0);
    shell.setVisible (true);

    // Real mouse events through the editor's window.
    auto const mouse = [&shell] (juce::Point<float> at, juce::ModifierKeys buttons = {})
    {
        shell.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                           juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    };

    EXPECT_FALSE (tips.is_waiting());
    mouse ({ 250.0f, 200.0f });   // over the editor, no tip
    EXPECT_FALSE (tips.is_waiting());

    mouse ({ 30.0f, 20.0f });
    EXPECT_TRUE (tips.is_waiting());
    EXPECT_EQ (tips.shown_tip(), "");
    // Ends the delay by a direct call, so the test does not depend on a real timer.
    tips.delay_ended();
    EXPECT_FALSE (tips.is_waiting());
    EXPECT_EQ (tips.shown_tip(), "Sends the patch");

    // A small move keeps it; a click hides it, and it stays hidden over the same button.
    mouse ({ 33.0f, 22.0f });
    EXPECT_EQ (tips.shown_tip(), "Sends the patch");
    // A press followed by an event without buttons at the same place makes up the click.
    mouse ({ 33.0f, 22.0f }, juce::ModifierKeys::leftButtonModifier);
    mouse ({ 33.0f, 22.0f });
    EXPECT_EQ (tips.shown_tip(), "");
    mouse ({ 60.0f, 30.0f });
    EXPECT_FALSE (tips.is_waiting());
    EXPECT_EQ (tips.shown_tip(), "");

    // Another component without a tip, then back a while later: the delay again, and the tip.
    mouse ({ 250.0f, 30.0f });
    EXPECT_FALSE (tips.is_waiting());
    // 2000 ms is well past the half second in which a tip returns at once, so the full delay is
    // expected again.
    clock += 2000;
    mouse ({ 30.0f, 20.0f });
    EXPECT_TRUE (tips.is_waiting());
    tips.delay_ended();
    EXPECT_EQ (tips.shown_tip(), "Sends the patch");

    // Away and back within half a second of the tip: it shows at once.
    mouse ({ 250.0f, 30.0f });
    EXPECT_EQ (tips.shown_tip(), "");
    // 300 ms is within the half second, so the tip must appear without a waiting phase.
    clock += 300;
    mouse ({ 30.0f, 20.0f });
    EXPECT_FALSE (tips.is_waiting());
    EXPECT_EQ (tips.shown_tip(), "Sends the patch");

    // Out of the window: the tip goes and nothing waits.
    mouse ({ 600.0f, 20.0f });
    EXPECT_EQ (tips.shown_tip(), "");
    EXPECT_FALSE (tips.is_waiting());

    shell.removeFromDesktop();
    // The two buttons live on the stack and are not owned by the editor, so they are detached
    // before it is deleted.
    shell.removeAllChildren();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

} // namespace
