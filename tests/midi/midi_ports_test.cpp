/*
 * Runs the ports of a MIDI hub against a backend whose device lists, refusals and reported names
 * the tests write themselves. A test fills the lists, gets a port from a hub that is made on first
 * use, sets its filters, then scans, opens, closes or sends, and compares the port's lists, its
 * status and the texts a listener logged. Further tests cover the port's channel slots and its
 * tables of registered controls, and the last compares fixed messages byte by byte. The backend
 * belongs to the platform, which has to outlive the hub.
 */
#include "kel_midi/FixedMessages.h"
#include "kel_midi/MIDIProcessor.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using kel_midi::MIDIPort;
using Device = kel_platform::MidiBackend::Device;

// A plain scan leaves lists that are already filled as they are, so a test that has just changed a
// port's filters has to force one.
MIDIPort::Scan_Options forced_scan()
{
    MIDIPort::Scan_Options options;
    options.force = true;
    return options;
}

// A backend whose device lists the test writes, and which can refuse to open a device.
class Scripted_Backend : public kel_platform::MidiBackend
{
public:
    struct Scripted_Input : Input
    {
        Device d;
        Device device() const override { return d; }
        void start() override {}
        void stop() override {}
    };

    struct Scripted_Output : Output
    {
        Device d;
        // Points at the backend's list of sent messages and is not owned, so an output must not be
        // used after its backend is gone.
        std::vector<std::vector<juce::uint8>>* sink;
        Device device() const override { return d; }
        // Copies the bytes out, because the raw data belongs to the message and may go with it.
        void send (juce::MidiMessage const& m) override { sink->emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize()); }
    };

    juce::Array<Device> list_inputs() override { return inputs; }
    juce::Array<Device> list_outputs() override { return outputs; }

    // Gives null for an identifier that is not listed as well as for a refused one, so the port
    // sees the same failure in both cases.
    std::unique_ptr<Input> open_input (juce::String const& id, Input_Sink&) override
    {
        for (auto const& d : inputs)
            if (d.id == id && ! refused.contains (id))
            {
                auto in = std::make_unique<Scripted_Input>();
                // Asks count first because operator[] on the map would add an empty name for an
                // identifier without an entry.
                in->d = { reported_names.count (id) ? reported_names[id] : d.name, d.id };
                return in;
            }
        return nullptr;
    }

    std::unique_ptr<Output> open_output (juce::String const& id) override
    {
        for (auto const& d : outputs)
            if (d.id == id && ! refused.contains (id))
            {
                auto out = std::make_unique<Scripted_Output>();
                out->d = d;
                out->sink = &sent;
                return out;
            }
        return nullptr;
    }

    std::unique_ptr<Input> create_virtual_input (juce::String const&, Input_Sink&) override { return nullptr; }
    std::unique_ptr<Output> create_virtual_output (juce::String const&) override { return nullptr; }
    void set_devices_changed_callback (std::function<void()>) override {}

    juce::Array<Device> inputs, outputs;
    // Holds identifiers such as "in-1", not device names.
    juce::StringArray refused;
    std::map<juce::String, juce::String> reported_names;   // what an opened input calls itself
    // All outputs opened from this backend write here, so the order is that of sending across
    // ports.
    std::vector<std::vector<juce::uint8>> sent;
};

// Records what a port tells its listeners.
struct Port_Events : MIDIPort::Listener
{
    void midi_port_opened (MIDIPort*, juce::String const& d, juce::String const& shown, bool in) override { log.add ("opened " + d + " (" + shown + ")" + (in ? " in" : " out")); }
    void midi_port_closed (MIDIPort*, juce::String const& d, juce::String const&, bool in) override { log.add ("closed " + d + (in ? " in" : " out")); }
    void midi_port_open_failed (MIDIPort*, juce::String const& d, juce::String const&, bool in) override { log.add ("failed " + d + (in ? " in" : " out")); }
    // Logs the number of the status, so an expected text such as "status 7" depends on the order
    // of the enum.
    void midi_port_status_update (MIDIPort*, MIDIPort::MIDIStatus s) override { log.add ("status " + juce::String ((int) s)); }
    void midi_port_channel_changed (MIDIPort*, int slot, int channel) override { log.add ("channel " + juce::String (slot) + " " + juce::String (channel)); }
    juce::StringArray log;
};

// Puts the scripted backend into the test platform before any hub exists, since the hub is given
// that platform when it is made. Tests reach the backend through a raw pointer, which stays good
// as long as the platform holds it.
class PortTest : public kf_test::TempHomeTest
{
protected:
    PortTest()
    {
        auto backend = std::make_unique<Scripted_Backend>();
        // Taken before the move below, which leaves the local pointer empty.
        m_backend = backend.get();
        m_platform.platform->midi = std::move (backend);
    }

    struct Hub : kel_midi::MIDIProcessor
    {
        using kel_midi::MIDIProcessor::MIDIProcessor;
        // Does nothing, so opening a port here cannot start a fetch that no device would answer.
        void fetch_full_synth_state() override {}
    };

    void devices (std::initializer_list<char const*> ins, std::initializer_list<char const*> outs)
    {
        // One counter runs through both lists, so the outputs go on where the inputs stop: after
        // six inputs the first output is "out-6", after two it is "out-2".
        int n = 0;
        for (auto const* name : ins)
            m_backend->inputs.add ({ name, "in-" + juce::String (n++) });
        for (auto const* name : outs)
            m_backend->outputs.add ({ name, "out-" + juce::String (n++) });
    }

    // Declared before the hub and so destroyed after it, as the hub holds a pointer to the
    // platform.
    kf_test::TestPlatform m_platform = kf_test::make_test_platform();
    Scripted_Backend* m_backend = nullptr;
    std::unique_ptr<Hub> m_hub;

    // Makes the hub on the first call and keeps it afterwards, so port settings last until a test
    // resets m_hub. The index must be one the hub has, since the pointer is dereferenced
    // unchecked.
    MIDIPort& port (int index)
    {
        if (m_hub == nullptr)
            m_hub = std::make_unique<Hub> (nullptr, m_platform.platform.get());
        return *m_hub->get_port (index);
    }
};

TEST_F (PortTest, ScanFiltersPairsAndNumbersDuplicates)
{
    devices ({ "Reruzov", "Reruzov", "Reruzov Zezozi MIDI", "Keyboard", "Bluetooth Pad", "Hidden" },
             { "Reruzov", "Reruzov Zezozi MIDI", "Keyboard" });

    struct Case
    {
        char const* name;
        std::function<void (MIDIPort&)> setup;
        juce::StringArray in_names;
        juce::StringArray device_names;
    };

    // "Bluetooth Pad" is expected in all four cases, although no match name covers it. Excluded
    // names go even when the filter is off. In the suffix case, the match name and "MIDI" together
    // pick the longer name and leave the plain "Reruzov" out.
    std::vector<Case> const cases {
        { "exact match", [] (MIDIPort& p) { p.match_names = { "Reruzov" }; p.exclude_names = { "Hidden" }; },
          { "[None]", "Reruzov (1)", "Reruzov (2)", "Bluetooth Pad" }, { "[None]", "Reruzov", "Bluetooth Pad" } },
        { "contained", [] (MIDIPort& p) { p.match_names = { "Reruzov" }; p.exact_match = false; },
          { "[None]", "Reruzov (1)", "Reruzov (2)", "Reruzov Zezozi MIDI", "Bluetooth Pad" },
          { "[None]", "Reruzov", "Reruzov Zezozi MIDI", "Bluetooth Pad" } },
        { "no filter", [] (MIDIPort& p) { p.filter_devices = false; p.exclude_names = { "Hidden", "Keyboard" }; },
          { "[None]", "Reruzov (1)", "Reruzov (2)", "Reruzov Zezozi MIDI", "Bluetooth Pad" },
          { "[None]", "Reruzov", "Reruzov Zezozi MIDI", "Bluetooth Pad" } },
        { "suffix", [] (MIDIPort& p) { p.match_names = { "Reruzov Zezozi" }; p.exact_match = false; p.in_suffix = "MIDI"; },
          { "[None]", "Reruzov Zezozi MIDI", "Bluetooth Pad" }, { "[None]", "Reruzov Zezozi MIDI", "Bluetooth Pad" } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new hub gives a port with its default filters; otherwise the settings of the case
        // before would still apply.
        m_hub.reset();
        auto& p = port (0);
        c.setup (p);
        p.scan_devices (forced_scan());
        EXPECT_EQ (p.in_names, c.in_names);

        // The device list names a duplicate once and without a number, while in_names lists both
        // as (1) and (2).
        juce::StringArray names;
        for (auto const& d : p.devices)
            names.add (d.name);
        EXPECT_EQ (names, c.device_names);
    }

    // Each numbered duplicate keeps its own identifier; outputs pair with inputs by name.
    m_hub.reset();
    auto& p = port (0);
    p.match_names = { "Reruzov" };
    p.scan_devices (forced_scan());
    EXPECT_EQ (p.in_ids["Reruzov (1)"], "in-0");
    EXPECT_EQ (p.in_ids["Reruzov (2)"], "in-1");
    // Entry 0 is "[None]", so entry 1 is the first real device. Its output is "out-6" because the
    // six inputs took the numbers 0 to 5.
    EXPECT_EQ (p.devices[1].out_name, "Reruzov");
    EXPECT_EQ (p.devices[1].out_id, "out-6");

    // Without force, a second scan changes nothing and counts the lists with their "[None]".
    m_backend->inputs.clear();
    EXPECT_EQ (p.scan_devices ({}), p.in_names.size() + p.out_names.size());
    // "[None]", the two numbered duplicates and "Bluetooth Pad" are still there, although the
    // backend now lists no inputs.
    EXPECT_EQ (p.in_names.size(), 4);
}

TEST_F (PortTest, ControlSurfacePortListsEverythingAndPairsNoOutputs)
{
    devices ({ "Reruzov", "Keyboard" }, { "Reruzov", "Keyboard" });
    auto& surface = port (2);
    // Has no effect on port 2, which the hub sets up with its filter off: "Keyboard" is listed all
    // the same.
    surface.match_names = { "Reruzov" };
    surface.scan_devices (forced_scan());

    EXPECT_EQ (surface.in_names, juce::StringArray ({ "[None]", "Reruzov", "Keyboard" }));
    for (auto const& d : surface.devices)
    {
        if (d.name != "[None]")
        {
            EXPECT_EQ (d.out_name, "Unknown");
        }
    }
}

TEST_F (PortTest, MatcherAndDisplayNames)
{
    devices ({ "Pad MIDI", "Other" }, {});
    auto& p = port (3);
    p.in_suffix = "MIDI";
    // The first of the pair says whether the device is listed, the second gives the name to show.
    // "Other" is turned down here, and the empty string leaves the display name to the port.
    p.in_matcher = [] (juce::String const& name, bool) { return std::make_pair (name.startsWith ("Pad"), juce::String()); };
    p.scan_devices (forced_scan());

    EXPECT_EQ (p.in_names, juce::StringArray ({ "[None]", "Pad MIDI" }));
    EXPECT_EQ (p.in_display_names, juce::StringArray ({ "[None]", "Pad" }));   // empty display: name less suffix
}

TEST_F (PortTest, OpenAndCloseByNameAndIndex)
{
    devices ({ "Reruzov", "Keyboard" }, { "Reruzov", "Keyboard" });
    auto& surface = port (3);
    Port_Events events;
    surface.add_listener (&events);

    // The test asks for no scan first; opening by name finds the device without one.
    EXPECT_TRUE (surface.open_in ("Keyboard", true));
    EXPECT_EQ (surface.status.load(), MIDIPort::CONNECTED);   // by name with notification
    EXPECT_TRUE (surface.is_in_open());
    EXPECT_EQ (surface.get_in_name(), "Keyboard");
    EXPECT_TRUE (kel_midi::MIDIPorts::opened_ins().contains ("Keyboard"));
    // With true, the device that is open at the moment is left out of the list.
    EXPECT_EQ (surface.get_in_devices (true), juce::StringArray ({ "[None]", "Reruzov" }));

    // The index counts in the port's list: 0 is "[None]", 1 "Reruzov", 2 "Keyboard".
    EXPECT_TRUE (surface.open_in (2));   // already open there: nothing happens
    events.log.clear();
    EXPECT_TRUE (surface.open_in (0));   // "[None]" closes
    // The log was cleared just before, so this is all that closing tells, with the status ahead of
    // the closed event.
    EXPECT_EQ (events.log, juce::StringArray ({ "status 7", "closed Keyboard in" }));
    EXPECT_FALSE (surface.is_in_open());
    EXPECT_FALSE (kel_midi::MIDIPorts::opened_ins().contains ("Keyboard"));

    events.log.clear();
    EXPECT_FALSE (surface.open_in ("Missing", true));
    EXPECT_EQ (surface.status.load(), MIDIPort::NOT_AVAILABLE);
    // The name asked for is kept even though opening failed.
    EXPECT_EQ (surface.requested_in_name, "Missing");
    EXPECT_TRUE (events.log.contains ("failed Missing in"));

    EXPECT_TRUE (surface.open_in ("[None]", true));   // choosing no device closes the direction
    EXPECT_EQ (surface.status.load(), MIDIPort::NO_DEVICE);

    // The output of a port other than 0, by name without notification: open, status untouched.
    EXPECT_TRUE (surface.open_out ("Keyboard", false));
    EXPECT_EQ (surface.status.load(), MIDIPort::NO_DEVICE);
    EXPECT_TRUE (surface.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1)));
    EXPECT_EQ (m_backend->sent.size(), 1u);
    EXPECT_TRUE (surface.close_out (true));
    EXPECT_FALSE (surface.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1)));

    // The system refuses: failure status and no open direction.
    m_backend->refused.add ("out-3");
    events.log.clear();
    // Index 2 is "Keyboard", whose identifier is "out-3" because the two inputs were numbered
    // first.
    EXPECT_FALSE (surface.open_out (2));
    EXPECT_EQ (surface.status.load(), MIDIPort::OUT_OPEN_FAILED);
    EXPECT_TRUE (events.log.contains ("failed Keyboard out"));

    m_backend->refused.add ("in-1");
    EXPECT_FALSE (surface.open_in (2));
    // A refused input ends in the same status as a missing one, unlike the refused output above,
    // which has a status of its own.
    EXPECT_EQ (surface.status.load(), MIDIPort::NOT_AVAILABLE);

    // An input that answers to another name than the listed one is closed again.
    m_backend->refused.clear();
    m_backend->reported_names["in-1"] = "Something Else";
    EXPECT_FALSE (surface.open_in (2));
    EXPECT_FALSE (surface.is_in_open());

    // The listener is a local and the port lives on in the fixture's hub, so it has to be taken
    // off before the test returns.
    surface.remove_listener (&events);
}

TEST_F (PortTest, PairedNamesRules)
{
    // Outputs pair with the input of the same name.
    devices ({ "Port Out", "to Max 1", "Max in 1" }, { "Port Out", "to Max 1" });
    auto& p = port (4);
    p.filter_devices = false;
    // With this set, a name made for one direction is turned into its counterpart before the
    // lookup. None of the three names asked for below is in the device lists, so they open only
    // through that change.
    p.paired_names = true;

    EXPECT_TRUE (p.open_out ("from Max 1", false));   // "from " becomes "to "
    EXPECT_EQ (p.get_out_name(), "to Max 1");
    EXPECT_TRUE (p.open_in ("Max out 1", false));     // " out" becomes " in"
    EXPECT_EQ (p.get_in_name(), "Max in 1");
    EXPECT_TRUE (p.open_out ("Port In", false));      // " In" becomes " Out"
    EXPECT_EQ (p.get_out_name(), "Port Out");
}

TEST_F (PortTest, ChannelSlotsAndCallbacks)
{
    auto& p = port (1);
    Port_Events events;
    p.add_listener (&events);

    // Setting the same channel again is not filtered out: the log below holds "channel 3 16"
    // twice. The refused slot 20 and channel 17 leave no entry.
    p.set_channel (3, 16, true);
    p.set_channel (3, 16, true);
    p.set_channel (4, -1, true);
    p.set_channel (20, 5, true);   // no such slot
    p.set_channel (2, 17, true);   // no such channel

    EXPECT_EQ (p.get_channel (3), 16);
    EXPECT_EQ (p.get_channel (4), -1);
    EXPECT_EQ (p.get_slot_for_channel (16), 3);
    // Slot 4 was set too, but -1 means no channel, so 3 remains the highest slot in use.
    EXPECT_EQ (p.get_max_channel_slot(), 3);
    EXPECT_EQ (events.log, juce::StringArray ({ "channel 3 16", "channel 3 16", "channel 4 -1" }));

    juce::Component a, b;
    p.set_ch_callback (10, &a);
    p.set_ch_callback (11, &a);
    EXPECT_EQ (p.get_ch_callback (10), &a);
    EXPECT_EQ (p.get_callback_id (&a), 11);
    p.set_ch_callback (11, nullptr);
    // The reverse lookup knows the slot registered last. Emptying slot 11 makes it -1, even though
    // slot 10 still holds the control, as the next line shows.
    EXPECT_EQ (p.get_callback_id (&a), -1);
    EXPECT_EQ (p.get_ch_callback (10), &a);
    p.set_ch_callback (12, nullptr);               // holds nothing: only the entry changes
    p.set_ch_callback (MIDIPort::table_size, &b);  // outside the table: refused
    EXPECT_EQ (p.get_callback_id (&b), -1);

    p.remove_listener (&events);
}

// A control going away is forgotten in every slot it holds, in both tables; a slot another control
// took over keeps that control, and a slot taken back keeps its new holder.
TEST_F (PortTest, AForgottenControlLeavesEverySlotItHeldAndNoOther)
{
    auto& p = port (0);
    juce::Component a, b;
    p.set_ch_callback (10, &a);
    p.set_ch_callback (MIDIPort::stride + 10, &a);          // the same control on the next channel block
    p.set_ch_callback (20, &a);
    p.set_ch_callback (20, &b);                              // taken over
    // The any-channel table is separate from the callback table, and forget_control has to clear
    // the control from both.
    p.set_any_channel (5, &a, nullptr);
    p.set_any_channel (6, &b, nullptr);
    p.set_ch_callback (30, &b);
    p.set_ch_callback (30, nullptr);
    p.set_ch_callback (30, &a);                              // emptied, then given back to a

    p.forget_control (&a);

    for (auto const id : { 10, MIDIPort::stride + 10, 30 })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (p.get_ch_callback (id), nullptr);
    }
    EXPECT_EQ (p.get_any_channel_component (5), nullptr);
    EXPECT_EQ (p.get_ch_callback (20), &b);
    EXPECT_EQ (p.get_any_channel_component (6), &b);
    EXPECT_EQ (p.get_callback_id (&a), -1);

    // Forgotten once, a control can be registered again and forgotten again.
    p.set_ch_callback (10, &a);
    EXPECT_EQ (p.get_ch_callback (10), &a);
    p.forget_control (&a);
    EXPECT_EQ (p.get_ch_callback (10), nullptr);
    // Reaches slot 20, which b took over from a, and b's entry in the any-channel table.
    p.forget_control (&b);
    EXPECT_EQ (p.get_ch_callback (20), nullptr);
    EXPECT_EQ (p.get_any_channel_component (6), nullptr);
}

TEST_F (PortTest, HubWiring)
{
    devices ({ "Reruzov" }, { "Reruzov" });
    // A channel's place in the list is its slot: 10 is third and lands in slot 2, 16 is fourth and
    // lands in slot 3.
    m_hub = std::make_unique<Hub> (nullptr, m_platform.platform.get(), std::vector<int> { 1, 2, 10, 16 });

    EXPECT_EQ (m_hub->get_port (0)->get_channel (0), 1);
    EXPECT_EQ (m_hub->get_port (0)->get_channel (2), 10);
    EXPECT_EQ (m_hub->get_port (0)->get_channel (3), 16);
    EXPECT_FALSE (m_hub->get_port (2)->filter_devices);
    EXPECT_EQ (m_hub->get_port (7), nullptr);
}

// The expected bytes are written out in full, so a changed, added or lost byte fails. The tuning
// reply and upload tuning have no closing 0xf7: they are the start of a message, not a whole one.
TEST (FixedMessages, ByteForByte)
{
    using V = std::vector<juce::uint8>;
    struct Case { char const* name; V const& bytes; V expected; };
    Case const cases[] = {
        { "enquiry", SYSEX_ENQUIRY, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 } },
        { "fetch tuning", kel_midi::FETCH_TUNING, { 0xf0, 0x7e, 0x00, 0x08, 0x00, 0xff, 0xf7 } },
        { "tuning reply", kel_midi::FETCH_TUNING_REPLY, { 0xf0, 0x7e, 0x00, 0x08, 0x01 } },
        { "upload tuning", kel_midi::UPLOAD_TUNING, { 0xf0, 0x7e, 0x00, 0x08, 0x01, 0xff } },
        { "enter bootloader", kel_midi::ENTER_BOOTLOAD, { 0xf0, 0x00, 0x20, 0x29, 0x00, 0x71, 0x00, 0x79, 0x00, 0x00, 0x03, 0x03, 0x00, 0x04, 0xf7 } },
        { "session dump", kel_midi::SESSION_DUMP_START, { 0xf0, 0x00, 0x20, 0x29, 0x00, 0x78, 0x00, 0x00, 0x00, 0x02, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0a, 0x0d, 0x00, 0x00, 0x00, 0xf7 } },
        { "session header", kel_midi::SESSION_HEADER, { 0xf0, 0x00, 0x20, 0x29, 0x00, 0x77, 0x00, 0x00, 0x00, 0x02, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0a, 0x0d, 0x00, 0x00, 0x00, 0xf7 } },
        { "sample header", kel_midi::SAMPLE_HEADER, { 0xf0, 0x00, 0x20, 0x29, 0x00, 0x77, 0x00, 0x00, 0x02, 0x03, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x07, 0x0f, 0x00, 0x00, 0x00, 0xf7 } },
        { "zamoz header", kel_midi::ZAMOZ_SESSION_HEADER, { 0xf0, 0x00, 0x20, 0x29, 0x00, 0x77, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x0d, 0x06, 0x00, 0x00, 0x00, 0xf7 } },
    };

    for (auto const& c : cases)
        EXPECT_EQ (c.bytes, c.expected) << c.name;
}

} // namespace
