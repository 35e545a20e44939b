#pragma once

#include <juce_osc/juce_osc.h>
#include <optional>

namespace kel_midi
{

// Packets at the OSC in port come from anyone on the local network. Each is read here, whole,
// and checked before anything takes it as OSC: JUCE's own reader is never given one (it copies
// -1 bytes for an address that is not UTF-8, overflows on a blob size near 2^31, and reads
// nested bundles in quadratic time).
enum class Osc_Fault
{
    none,
    size,        // under 8 bytes, over max_osc_packet_bytes, or not a multiple of 4
    content,     // an element that is neither a message ("/...") nor a bundle ("#bundle")
    address,     // not "/" then printable ASCII other than blank and '#', or not ended and padded
    type_tags,   // no "," string after the address, a type other than i f s b r, or not ended and padded
    argument,    // an argument past the end of its message, a string not UTF-8, padding not zero
    trailing,    // bytes after the last argument of a message
    bundle,      // no "#bundle" and time tag, or an element size that is not positive, aligned and inside
    nesting,     // bundles inside bundles deeper than max_osc_bundle_depth
};

constexpr size_t max_osc_packet_bytes = 65532;
constexpr int max_osc_bundle_depth = 8;   // a bundle in a bundle is 2 deep

// One packet read: the fault that refused it, or its message or bundle.
struct Osc_Packet
{
    Osc_Fault fault = Osc_Fault::none;
    std::optional<juce::OSCBundle::Element> content;   // set exactly when fault is none
};

// Reads a packet as OSC 1.0 with the argument types JUCE knows (int32, float32, string, blob,
// colour); a packet that reads can be handed to JUCE's classes and to any OSC reader. The time
// grows in proportion to the packet's size. Any thread.
Osc_Packet read_osc_packet (void const* data, size_t size);
// Why read_osc_packet refuses the packet; Osc_Fault::none when it reads.
Osc_Fault check_osc_packet (void const* data, size_t size);
// "an address that is not ..." and so on, for the log.
char const* describe (Osc_Fault fault);

} // namespace kel_midi
