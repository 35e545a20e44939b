/*
 * Takes apart and rebuilds the state blob a JUCE host keeps for a VST3 plug-in: XML in JUCE's
 * binary wrapping, with base64 children for the component and the controller. Decoding also cuts
 * the component's bytes into the plug-in's own part and the trailer added by the JUCE wrapper.
 * Encoding joins the two again in that order, so an unchanged state keeps its bytes.
 */
#include "PluginStateCodec.h"

#include <cstring>

namespace kf_vst3_host
{

namespace
{
    constexpr char const* k_root = "VST3PluginState";
    constexpr char const* k_component = "IComponent";
    constexpr char const* k_controller = "IEditController";
    constexpr char const* k_trailer_magic = "JUCEPrivateData";

    // A missing child and one with invalid base64 both give nullopt. That makes decode() fail for
    // the component, but only leaves the controller unset.
    std::optional<juce::MemoryBlock> child_bytes (juce::XmlElement const& root, char const* name)
    {
        if (auto const* child = root.getChildByName (name))
        {
            juce::MemoryBlock bytes;

            if (bytes.fromBase64Encoding (child->getAllSubText()))
                return bytes;
        }

        return std::nullopt;
    }

    // Splits the component's bytes into the plug-in's part and the wrapper's trailer.
    void split_component_bytes (juce::MemoryBlock const& component,
                                juce::MemoryBlock& plugin,
                                juce::MemoryBlock& trailer)
    {
        // Layout of the trailer: int64 0, private data, int64 size of the private data, magic.
        auto const* bytes = static_cast<char const*> (component.getData());
        auto const total = component.getSize();
        auto const magic_size = std::strlen (k_trailer_magic);
        auto const fixed = magic_size + 2 * sizeof (juce::uint64);

        // Every early return below leaves all the bytes with the plug-in and no trailer.
        plugin = component;
        trailer.reset();

        // The length test must come first, as it keeps the reads before the magic inside the
        // block.
        if (total < fixed || std::memcmp (bytes + total - magic_size, k_trailer_magic, magic_size) != 0)
            return;

        juce::uint64 private_size = 0;
        std::memcpy (&private_size, bytes + total - magic_size - sizeof (juce::uint64), sizeof (private_size));
        private_size = juce::ByteOrder::swapIfBigEndian (private_size);

        // Comparing with the remainder avoids a sum that a huge stored size could wrap around.
        if (private_size > total - fixed)
            return;

        // With 141 bytes in all, 31 fixed and 10 private, the plug-in gets 100 and the trailer 41,
        // its leading zero included.
        auto const plugin_size = (size_t) (total - fixed - private_size);
        plugin = juce::MemoryBlock (bytes, plugin_size);
        trailer = juce::MemoryBlock (bytes + plugin_size, total - plugin_size);
    }
}

std::optional<HostState> HostState::decode (juce::MemoryBlock const& host_blob)
{
    auto const xml = juce::AudioProcessor::getXmlFromBinary (host_blob.getData(), (int) host_blob.getSize());

    if (xml == nullptr || ! xml->hasTagName (k_root))
        return std::nullopt;

    auto component = child_bytes (*xml, k_component);

    if (! component)
        return std::nullopt;

    HostState state;
    split_component_bytes (*component, state.plugin, state.trailer);
    state.controller = child_bytes (*xml, k_controller);
    return state;
}

juce::MemoryBlock HostState::encode() const
{
    juce::XmlElement xml (k_root);

    juce::MemoryBlock component (plugin);
    // The trailer's size field counts only the private data, so it stays valid if the plug-in part
    // changes length.
    component.append (trailer.getData(), trailer.getSize());
    xml.createNewChildElement (k_component)->addTextElement (component.toBase64Encoding());

    if (controller)
        xml.createNewChildElement (k_controller)->addTextElement (controller->toBase64Encoding());

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

} // namespace kf_vst3_host
