#pragma once

// What every test of the host process shares: the bundle described once, instances made and
// destroyed as a DAW does, and the plug-in's own state read out of (and put back into) the
// host's state.

#include "PluginStateCodec.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace kf_screen
{
class XScreen;
}

namespace juce
{
// The platform's dispatch step of JUCE's message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kf_vst3_host
{

constexpr char const* k_bundle = KF_VST3_BUNDLE;
constexpr char const* k_name = "Knobforge-Reruzov";
constexpr double k_rate = 44100.0;
constexpr int k_block = 512;

// The run's own X server (started by main before JUCE), where every window of the run shows.
constexpr int k_screen_width = 1920;
constexpr int k_screen_height = 1080;
kf_screen::XScreen& screen();

// How long a wait for the plug-in may take before the test gives up on it: no measure of speed,
// many times what it takes on a loaded machine.
constexpr int k_wait_limit_ms = 20000;

// Delivers what was posted to the host's message thread (JUCE's hosting turns the plug-in's
// restart requests and edits into posted messages), and what that posts in turn, until
// nothing is queued.
inline void deliver_posted()
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) k_wait_limit_ms;

    while (juce::dispatchNextMessageOnSystemQueue (true) && juce::Time::getMillisecondCounter() < end) {}
}

// The plug-in runs what it posts (its window's start-up, restart requests, value updates) on a
// message thread of its own. Reading its state takes that thread's lock, which JUCE grants only
// once the messages queued before the request have run: the read is a round trip through that
// thread. What that work posted to the host is delivered afterwards.
inline void settle (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    deliver_posted();
}

// Settles the plug-in until the condition holds; false when it never did within the limit.
inline bool settle_until (juce::AudioPluginInstance& plugin, std::function<bool()> const& condition)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) k_wait_limit_ms;

    do
    {
        settle (plugin);

        if (condition())
            return true;
    } while (juce::Time::getMillisecondCounter() < end);

    return false;
}

// The plug-in's own state of one instance: the component part of the host state, as text
// and parsed.
struct PluginState
{
    HostState host;
    juce::String text;
    std::unique_ptr<juce::XmlElement> xml;
    juce::String error;   // empty when the state is UTF-8 XML text

    juce::XmlElement const* per_instance() const
    {
        return xml != nullptr ? xml->getChildByName ("per_instance") : nullptr;
    }

    juce::String attribute (char const* name) const
    {
        auto const* element = per_instance();
        return element != nullptr ? element->getStringAttribute (name) : juce::String();
    }

    int channel() const { return attribute ("midi_ch_0").getIntValue(); }
};

inline PluginState read_state (juce::AudioPluginInstance& plugin)
{
    PluginState state;

    juce::MemoryBlock blob;
    plugin.getStateInformation (blob);

    auto host = HostState::decode (blob);

    if (! host)
    {
        state.error = "the host state holds no component state";
        return state;
    }

    state.host = std::move (*host);

    auto const* bytes = static_cast<char const*> (state.host.plugin.getData());
    auto const size = (int) state.host.plugin.getSize();

    if (size == 0)
    {
        state.error = "the plug-in's state is empty";
        return state;
    }

    if (! juce::CharPointer_UTF8::isValidString (bytes, size))
    {
        state.error = "the plug-in's state is not UTF-8 text";
        return state;
    }

    state.text = juce::String::fromUTF8 (bytes, size);

    if (! state.text.startsWith ("<?xml"))
    {
        state.error = "the plug-in's state does not start with <?xml: " + state.text.substring (0, 60);
        return state;
    }

    state.xml = juce::parseXML (state.text);

    if (state.xml == nullptr)
        state.error = "the plug-in's state does not parse as XML: " + state.text.substring (0, 200);

    return state;
}

// A host state that carries other bytes in place of the plug-in's own state, in the same
// envelope (wrapper trailer, controller state) a DAW would store.
inline HostState with_plugin_bytes (HostState host, void const* data, size_t size)
{
    host.plugin = juce::MemoryBlock (data, size);
    return host;
}

inline HostState with_plugin_text (HostState host, juce::String const& text)
{
    return with_plugin_bytes (std::move (host), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

inline void write_state (juce::AudioPluginInstance& plugin, HostState const& host)
{
    auto const blob = host.encode();
    plugin.setStateInformation (blob.getData(), (int) blob.getSize());
    settle (plugin);
}

#define ASSERT_STATE_OK(state) \
    ASSERT_TRUE ((state).error.isEmpty()) << (state).error; \
    ASSERT_NE ((state).per_instance(), nullptr) << (state).text

// Describes the bundle once; every test makes its own instances from that description.
class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_formats = std::make_unique<juce::AudioPluginFormatManager>();
        s_formats->addFormat (new juce::VST3PluginFormat());
        s_types = std::make_unique<juce::OwnedArray<juce::PluginDescription>>();
        s_formats->getFormat (0)->findAllTypesForFile (*s_types, k_bundle);
        deliver_posted();
    }

    static void TearDownTestSuite()
    {
        s_types.reset();
        s_formats.reset();
        deliver_posted();
    }

    void SetUp() override
    {
        ASSERT_TRUE (juce::File (k_bundle).isDirectory()) << "no bundle at " << k_bundle;
        ASSERT_EQ (s_types->size(), 1) << "plug-ins described by " << k_bundle;
    }

    static juce::PluginDescription const& description() { return *s_types->getFirst(); }

    static std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto plugin = s_formats->createPluginInstance (description(), k_rate, k_block, error);
        EXPECT_NE (plugin, nullptr) << error;
        deliver_posted();
        return plugin;
    }

    static void destroy (std::unique_ptr<juce::AudioPluginInstance>& plugin)
    {
        plugin.reset();
        deliver_posted();
    }

private:
    inline static std::unique_ptr<juce::AudioPluginFormatManager> s_formats;
    inline static std::unique_ptr<juce::OwnedArray<juce::PluginDescription>> s_types;
};



} // namespace kf_vst3_host
