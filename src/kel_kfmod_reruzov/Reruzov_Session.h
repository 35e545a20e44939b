#pragma once

#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Buffer.h"

#include <array>

namespace kel_kf::Reruzov
{

// How a session recalls the synth patches, in the order the session page lists them.
enum PatchStoreMode
{
    patch_store_off = 0,        // the session recalls nothing
    patch_store_patch = 1,      // it recalls its stored patch images
    patch_store_prog = 2        // it recalls program numbers 1 and 2
};

// A Reruzov session: the session values with their 80-byte image, and how the session recalls
// the synth patches. Program numbers are 0 for none, n for program change n - 1.
class Reruzov_Session : public kel_midi::Preset
{
public:
    using kel_midi::Preset::Preset;
    ~Reruzov_Session() override;

    // The attribute of the patch-load mode, which every stored session carries and no patch does.
    static constexpr char const* mode_attribute = "psm";

    // The generic patch element, then "psm", and "pc1" and "pc2" in the Prog mode.
    void store (juce::XmlElement& patch) override;
    // The generic restore and the store mode; then the registry takes the session values from
    // the same element and they are written into this session's image, so that the image
    // matches the registry.
    void restore (juce::XmlElement const& patch) override;

    // Whether the stored patch image of synth part synth (0 or 1) is missing or all zeros.
    bool is_patch_image_empty (int synth) const;

    int patch_store_mode = patch_store_off;
    int program_1 = 0;
    int program_2 = 0;
    // The patches the Patch mode recalls, one image per synth part (laid out by the window).
    std::array<kel_midi::Sysex_Buffer, 2> patch_images;

private:
    void restore_registry (juce::XmlElement const& patch);
    // The session values of a patch element in the form the registry's restore reads.
    juce::XmlElement registry_element (juce::XmlElement const& patch) const;
};

} // namespace kel_kf::Reruzov
