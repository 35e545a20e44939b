#include "kel_kfmod_reruzov/MIDIProcessor.h"

namespace kel_kf::Reruzov
{

std::vector<juce::uint8> const RERUZOV_DEVICE_ENQUIRY_RESPONSE { 0x7e, 0xff, 0x06, 0x02, 0x00, 0x20, 0x29, 0x79,
                                                                 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff };
std::vector<juce::uint8> const ZEZOZI_DEVICE_ENQUIRY_RESPONSE { 0x7e, 0xff, 0x06, 0x02, 0x00, 0x20, 0x29, 0x01,
                                                                0x64, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff };

namespace
{
    // Same length, and every byte equal where the pattern does not say FF.
    bool matches (std::vector<juce::uint8> const& pattern, std::vector<juce::uint8> const& reply)
    {
        if (pattern.size() != reply.size())
            return false;

        for (size_t i = 0; i < pattern.size(); ++i)
        {
            if (pattern[i] == 0xfe)
                return true;

            if (pattern[i] != 0xff && pattern[i] != reply[i])
                return false;
        }

        return true;
    }
}

MIDIProcessor::MIDIProcessor (kel_app::AudioApp_Interface* app, kel_platform::Platform* platform, bool zezozi)
    : kel_midi::MIDIProcessor (app, platform, { 1, 2, 10, 16 }), m_zezozi (zezozi)
{
    auto* synth = get_port (0);
    synth->identity_reply = RERUZOV_DEVICE_ENQUIRY_RESPONSE;
    synth->default_names = { "Reruzov", "Reruzov Zezozi MIDI" };
}

bool MIDIProcessor::handle_device_enquiry_response (kel_midi::MIDIPort const*, std::vector<juce::uint8> const& reply)
{
    if (matches (ZEZOZI_DEVICE_ENQUIRY_RESPONSE, reply))
        return m_zezozi;

    return matches (RERUZOV_DEVICE_ENQUIRY_RESPONSE, reply) && ! m_zezozi;
}

} // namespace kel_kf::Reruzov
