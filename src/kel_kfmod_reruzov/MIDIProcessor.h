#pragma once

#include "kel_midi/MIDIProcessor.h"

namespace kel_kf::Reruzov
{

// The identity replies of the two devices, without F0 and F7; FF matches any byte (the device
// id and the four firmware version bytes).
extern std::vector<juce::uint8> const RERUZOV_DEVICE_ENQUIRY_RESPONSE;
extern std::vector<juce::uint8> const ZEZOZI_DEVICE_ENQUIRY_RESPONSE;

// The Reruzov's MIDI hub: its three part channels and the device's identity.
class MIDIProcessor : public kel_midi::MIDIProcessor
{
public:
    MIDIProcessor (kel_app::AudioApp_Interface* app, kel_platform::Platform* platform, bool zezozi);

    // Passes only the reply of the device of the operation mode.
    bool handle_device_enquiry_response (kel_midi::MIDIPort const* port, std::vector<juce::uint8> const& reply) override;

    // Fetching the device's patches and session needs its sysex messages, which this hub does
    // not speak yet: nothing is requested.
    void fetch_full_synth_state() override {}

    bool is_zezozi() const { return m_zezozi; }

private:
    bool m_zezozi;
};

} // namespace kel_kf::Reruzov
