// Entry point of the OSC in port: one datagram from the network, through the same reading the
// receiver's thread gives it, and what a packet that reads hands on.

#include "fuzz/targets.h"

#include "kel_midi/osc/OSCInput.h"

#include <cstdlib>

namespace kf_fuzz
{

namespace
{
    // Every part of what reached the handler, read as a listener would, inside that many bundles.
    void walk (juce::OSCBundle::Element const& element, int enclosing)
    {
        if (element.isMessage())
        {
            auto const& message = element.getMessage();
            message.getAddressPattern().toString().length();

            for (auto const& argument : message)
            {
                if (argument.isString())
                    argument.getString().length();
                else if (argument.isBlob())
                    argument.getBlob().getSize();
            }

            return;
        }

        // The check holds bundles to their depth.
        if (enclosing + 1 > kel_midi::max_osc_bundle_depth)
            std::abort();

        for (auto const& inner : element.getBundle())
            walk (inner, enclosing + 1);
    }
}

int osc_packet (uint8_t const* data, size_t size)
{
    static kel_midi::OSCInput input ([] (juce::OSCBundle::Element const& element) { walk (element, 0); },
                                     kel_midi::Osc_Drop_Log ({}, [] (juce::String const&) {}));
    auto const read_before = input.packets_read();
    input.handle_datagram (data, size, "fuzz");

    // A packet the check passes is handed on; one it refuses is not.
    if ((input.packets_read() > read_before) != (kel_midi::check_osc_packet (data, size) == kel_midi::Osc_Fault::none))
        std::abort();

    return 0;
}

} // namespace kf_fuzz
