#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace kf_vst3_host
{

// What JUCE's VST3 host hands out from getStateInformation: XML ("VST3PluginState") in JUCE's
// binary wrapper, holding the component's bytes and, optionally, the edit controller's bytes.
// The component's bytes are the plug-in's own state followed by the private trailer that
// JUCE's VST3 wrapper appends (bypass flag, size, "JUCEPrivateData").
struct HostState
{
    juce::MemoryBlock plugin;                       // the plug-in's own state
    juce::MemoryBlock trailer;                      // wrapper data after it; may be empty
    std::optional<juce::MemoryBlock> controller;    // edit controller state, when it gave one

    // Nothing when the blob is not a VST3 host state with a component part.
    static std::optional<HostState> decode (juce::MemoryBlock const& host_blob);

    // The blob to hand back to setStateInformation.
    juce::MemoryBlock encode() const;
};

} // namespace kf_vst3_host
