// Loads the built VST3 bundle the way a DAW does, through JUCE's VST3 hosting, and checks
// what a host sees: the description, silent audio whatever comes in, and the saved state.

#include "Vst3HostFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

using namespace kf_vst3_host;

// The source state with another channel and, when given, another root tag.
juce::String edited_text (PluginState const& source, int channel, juce::String const& root_tag = {})
{
    // The copy is deep, so the PluginState passed in keeps its own XML and can serve as the source
    // for several edited texts.
    juce::XmlElement copy (*source.xml);

    // Without a per_instance child the channel stays as it was and no error is raised. A test that
    // expects the new channel then fails on the value it reads back.
    if (auto* element = copy.getChildByName ("per_instance"))
        element->setAttribute ("midi_ch_0", juce::String (channel));

    if (root_tag.isNotEmpty())
        copy.setTagName (root_tag);

    return copy.toString();
}

int next_channel (int channel)
{
    // Wraps within 1 to 16: 5 gives 6, and 16 gives 16 % 16 + 1 = 1. For a channel in that range
    // the result differs from the input, which is what lets a test see whether a state was taken.
    return channel % 16 + 1;
}

bool is_number (juce::String const& text)
{
    // containsOnly is true for an empty string, so emptiness is tested apart. A sign, a space or a
    // letter also makes the answer false.
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

TEST_F (Vst3Host, BundleDescribesOneMidiInstrument)
{
    auto const& desc = description();
    EXPECT_EQ (desc.name, k_name);
    EXPECT_EQ (desc.pluginFormatName, "VST3");
    // Both sides go through juce::File, so another spelling of the same path, such as a trailing
    // slash, does not fail the comparison.
    EXPECT_EQ (juce::File (desc.fileOrIdentifier).getFullPathName(), juce::File (k_bundle).getFullPathName());
    // A description has no MIDI flags; the VST3 category tells a host that it takes notes.
    EXPECT_TRUE (desc.isInstrument) << desc.category;
    EXPECT_GE (desc.numOutputChannels, 1);

    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), k_name);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    destroy (plugin);
}

TEST_F (Vst3Host, DeviceParametersArePublishedAndAutomatable)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);
    auto const& published = plugin->getParameters();
    // Fatal because the fixed indices 0 and 40 are read below without a check, and juce::Array
    // gives a null pointer for an index past its end.
    ASSERT_GT (published.size(), 100) << "the device's parameters, synth, session and performance";

    // The first are the performance controls at their fixed slots.
    EXPECT_TRUE (published[0]->getName (100).containsIgnoreCase ("custom")) << published[0]->getName (100);

    // The host automates one: the value it set is the plug-in's value.
    auto* automated = published[40];
    // The set value is wrapped in a gesture, as a host does when a user moves a control, and
    // settle runs before the value is read back.
    automated->beginChangeGesture();
    automated->setValueNotifyingHost (0.5f);
    automated->endChangeGesture();
    settle (*plugin);
    // The tolerance is one step of the parameter, since the plug-in may snap 0.5 to its nearest
    // step: 128 steps allow 1/127, about 0.008. The jmax keeps a parameter with a single step from
    // dividing by zero.
    EXPECT_NEAR (automated->getValue(), 0.5f, 1.0f / (float) juce::jmax (1, automated->getNumSteps() - 1));
    destroy (plugin);
}

TEST_F (Vst3Host, OutputIsSilentWhateverComesIn)
{
    struct Layout
    {
        char const* name;
        juce::AudioChannelSet set;
        // A refused layout is a failure when this is true; otherwise the layout is skipped.
        bool required;
    };

    // A note, a sysex message (universal identity request) and clock bytes.
    juce::uint8 const sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    // prepareToPlay is told k_block, yet the blocks vary in length down to a single sample, so
    // clearing that assumes one fixed length shows up.
    int const block_sizes[] = { k_block, k_block, 160, 1, k_block };

    for (auto const& layout : { Layout { "stereo", juce::AudioChannelSet::stereo(), true },
                                Layout { "mono", juce::AudioChannelSet::mono(), false } })
    {
        SCOPED_TRACE (layout.name);

        auto plugin = create();
        ASSERT_NE (plugin, nullptr);

        auto buses = plugin->getBusesLayout();
        ASSERT_FALSE (buses.outputBuses.isEmpty());
        // Only the main output bus is replaced; the inputs and any further outputs stay as the
        // plug-in proposed them.
        buses.outputBuses.getReference (0) = layout.set;

        if (! plugin->checkBusesLayoutSupported (buses))
        {
            EXPECT_FALSE (layout.required) << "the plug-in refuses a " << layout.name << " output";
            destroy (plugin);
            continue;
        }

        ASSERT_TRUE (plugin->setBusesLayout (buses));
        plugin->prepareToPlay (k_rate, k_block);
        // The total runs over all output buses, so this also requires that no bus besides the main
        // one adds channels.
        ASSERT_EQ (plugin->getTotalNumOutputChannels(), layout.set.size());

        // processBlock reads its input from and writes its output to the same buffer, which
        // therefore needs the larger of the two channel counts.
        auto const channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        // Carries the sine's phase from block to block, so the input runs on as one continuous
        // signal.
        int position = 0;

        for (size_t b = 0; b < std::size (block_sizes); ++b)
        {
            auto const samples = block_sizes[b];
            juce::AudioBuffer<float> buffer (channels, samples);

            // Non-zero everywhere, so a pass-through or a partial clear shows.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    buffer.setSample (ch, i, 0.5f + 0.25f * (float) std::sin (0.05 * (position + i) + ch));

            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::midiClock(), 0);

            // The note starts in block 0 and ends in block 3, so it is held across the blocks
            // between them. Block 3 has one sample, which leaves 0 as the only valid offset for
            // the note-off.
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

            if (b == 1)
                midi.addEvent (juce::MidiMessage (sysex, (int) sizeof (sysex)), 17);

            // An event's offset must lie inside its block: the 160-sample block gets this second
            // clock, the one-sample block does not.
            if (samples > 100)
                midi.addEvent (juce::MidiMessage::midiClock(), 100);

            if (b == 3)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

            plugin->processBlock (buffer, midi);

            // The fill lies between 0.25 and 0.75, so a sample that is exactly zero now was
            // written by processBlock. Counting instead of stopping at the first one shows how
            // much of a block was left.
            int non_zero = 0;

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    if (buffer.getSample (ch, i) != 0.0f)
                        ++non_zero;

            EXPECT_EQ (non_zero, 0) << "block " << b << " of " << samples << " samples";
            position += samples;
        }

        plugin->releaseResources();
        destroy (plugin);
    }
}

// Two instances alive at once, as a host with two tracks has them.
class Vst3HostPair : public Vst3Host
{
protected:
    void SetUp() override
    {
        Vst3Host::SetUp();
        // The order of creation matters: a test below expects the second instance's number to be
        // the first's plus one. If either assertion fails, googletest skips the test body but
        // still runs TearDown.
        first = create();
        second = create();
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse, with both instances gone before the base class tears down.
        destroy (second);
        destroy (first);
        Vst3Host::TearDown();
    }

    std::unique_ptr<juce::AudioPluginInstance> first, second;
};

TEST_F (Vst3HostPair, StateIsXmlWithEachInstancesSettings)
{
    auto const a = read_state (*first);
    auto const b = read_state (*second);

    for (auto const* state : { &a, &b })
    {
        SCOPED_TRACE (state == &a ? "first instance" : "second instance");
        ASSERT_STATE_OK (*state);

        EXPECT_EQ (state->xml->getTagName(), k_name);

        for (auto const* name : { "plugin_instance", "midi_in_0", "midi_out_0", "midi_ch_0" })
            EXPECT_TRUE (state->per_instance()->hasAttribute (name)) << name << " missing in " << state->text;

        // No MIDI device is open in this process.
        EXPECT_EQ (state->attribute ("midi_in_0"), "[None]");
        EXPECT_EQ (state->attribute ("midi_out_0"), "[None]");

        auto const channel = state->attribute ("midi_ch_0");
        // Checked before the range, because getIntValue would read "5x" as 5 and let it pass.
        EXPECT_TRUE (is_number (channel)) << channel;
        EXPECT_GE (channel.getIntValue(), 1);
        EXPECT_LE (channel.getIntValue(), 16);

        EXPECT_TRUE (is_number (state->attribute ("plugin_instance"))) << state->attribute ("plugin_instance");
        EXPECT_GE (state->attribute ("plugin_instance").getIntValue(), 1);
    }

    // Numbered in the order they were created, with no gap between two created back to back.
    EXPECT_EQ (b.attribute ("plugin_instance").getIntValue(), a.attribute ("plugin_instance").getIntValue() + 1);
}

TEST_F (Vst3HostPair, StateOfOneInstanceLoadsIntoAnotherButKeepsItsNumber)
{
    auto const a = read_state (*first);
    auto const b = read_state (*second);
    ASSERT_STATE_OK (a);
    ASSERT_STATE_OK (b);

    // The edit touches only the channel, so the text still carries the first instance's number. If
    // the two are numbered 1 and 2, the second is handed a 1 and must still report 2 afterwards.
    write_state (*second, with_plugin_text (a.host, edited_text (a, 5)));

    auto const after = read_state (*second);
    ASSERT_STATE_OK (after);
    EXPECT_EQ (after.xml->getTagName(), k_name);
    EXPECT_EQ (after.attribute ("midi_ch_0"), "5") << after.text;
    EXPECT_EQ (after.attribute ("plugin_instance"), b.attribute ("plugin_instance"));
    EXPECT_EQ (after.attribute ("midi_in_0"), "[None]");
    EXPECT_EQ (after.attribute ("midi_out_0"), "[None]");
}

TEST_F (Vst3HostPair, StateThatIsNotItsOwnChangesNothing)
{
    auto const a = read_state (*first);
    auto const before = read_state (*second);
    ASSERT_STATE_OK (a);
    ASSERT_STATE_OK (before);

    // Had any of these been taken, the channel would show it.
    auto const channel = next_channel (before.channel());
    auto const good = edited_text (a, channel);
    juce::uint8 const binary[] = { 0x00, 0xff, 0x80, 0xc3, 0x28, 0x01, 0xfe, 0x7f };

    struct Case
    {
        char const* name;
        HostState state;
    };

    // The truncated case stops halfway, which leaves the root element unclosed. The last two are
    // complete XML with the new channel and an altered root tag, so the tag is what has to get
    // them refused.
    std::vector<Case> const cases {
        { "plain text", with_plugin_text (a.host, "this is not a patch") },
        { "binary", with_plugin_bytes (a.host, binary, sizeof (binary)) },
        { "truncated XML", with_plugin_text (a.host, good.substring (0, good.length() / 2)) },
        { "other root tag", with_plugin_text (a.host, edited_text (a, channel, "Knobforge-Zezozi")) },
        { "root tag without hyphen", with_plugin_text (a.host, edited_text (a, channel, "KnobforgeReruzov")) },
    };

    // The loop compares whole texts, which means something only if two reads with no write between
    // them agree.
    ASSERT_EQ (read_state (*second).text, before.text) << "the state changes between two reads";

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        write_state (*second, c.state);

        auto const after = read_state (*second);
        ASSERT_STATE_OK (after);
        // Comparing the whole text catches a change to any setting, not just to the channel.
        EXPECT_EQ (after.text, before.text);

        // Put its own state back, so one case taken does not fail the ones after it.
        if (after.text != before.text)
            write_state (*second, before.host);
    }
}

TEST_F (Vst3HostPair, RootTagIsMatchedWhateverItsCase)
{
    auto const a = read_state (*first);
    ASSERT_STATE_OK (a);

    for (auto const* tag : { "knobforge-reruzov", "KNOBFORGE-RERUZOV", "Knobforge-reruzov" })
    {
        SCOPED_TRACE (tag);

        // Read anew in each round, since the round before has moved the channel on. Starting from
        // 16, the three tags set 1, 2 and 3, so no round can pass on what an earlier one left
        // behind.
        auto const before = read_state (*second);
        ASSERT_STATE_OK (before);
        auto const channel = next_channel (before.channel());

        write_state (*second, with_plugin_text (a.host, edited_text (a, channel, tag)));

        auto const after = read_state (*second);
        ASSERT_STATE_OK (after);
        // The spelling that was loaded is not kept: the plug-in writes its own tag again when it
        // saves.
        EXPECT_EQ (after.xml->getTagName(), k_name);
        EXPECT_EQ (after.channel(), channel) << after.text;
        EXPECT_EQ (after.attribute ("plugin_instance"), before.attribute ("plugin_instance"));
    }
}

} // namespace
