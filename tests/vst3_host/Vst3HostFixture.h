#pragma once

// What every test of the host process shares: the bundle described once, instances made and
// destroyed as a DAW does, and the plug-in's own state read out of (and put back into) the
// host's state.

#include "PluginStateCodec.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kf_vst3_host
{

constexpr char const* k_bundle = KF_VST3_BUNDLE;
constexpr char const* k_name = "Knobforge-Reruzov";
constexpr double k_rate = 44100.0;
constexpr int k_block = 512;

// Lets the host side deliver what the plug-in posted (restart requests, parameter updates).
inline void pump (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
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
    pump (10);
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
        pump();
    }

    static void TearDownTestSuite()
    {
        s_types.reset();
        s_formats.reset();
        pump();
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
        pump();
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    static void destroy (std::unique_ptr<juce::AudioPluginInstance>& plugin)
    {
        plugin.reset();
        pump();
    }

private:
    inline static std::unique_ptr<juce::AudioPluginFormatManager> s_formats;
    inline static std::unique_ptr<juce::OwnedArray<juce::PluginDescription>> s_types;
};



} // namespace kf_vst3_host
