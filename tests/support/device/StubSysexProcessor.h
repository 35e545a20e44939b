#pragma once

#include "kel_midi/sysex/Sysex_Processor.h"

namespace kf_test
{

// The layer's shared behaviour with no device behind it: device messages are neither built
// nor sent.
class StubSysexProcessor : public kel_midi::Sysex_Processor
{
public:
    using Sysex_Processor::Sysex_Processor;

    Incoming_Result handle_incoming_sysex (int, juce::uint8 const*, int) override { return {}; }
    bool fetch_sysex_buf (int, int, Fetch const&) override { return false; }
    bool send_sysex_buf (int, int, juce::uint8 const*, int) override { return false; }
    bool upload_sysex_buf (int, int, Upload const&) override { return false; }
};

// A stub that keeps every image it is asked to send.
class SendingSysexProcessor : public StubSysexProcessor
{
public:
    using StubSysexProcessor::StubSysexProcessor;

    struct Sent
    {
        int type, index;
        std::vector<juce::uint8> image;
    };

    bool send_sysex_buf (int type, int index, juce::uint8 const* data, int length) override
    {
        sent.push_back ({ type, index, std::vector<juce::uint8> (data, data + length) });
        return true;
    }

    std::vector<Sent> sent;
};

} // namespace kf_test
