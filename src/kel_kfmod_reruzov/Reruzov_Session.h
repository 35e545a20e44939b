#pragma once

#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Buffer.h"

#include <array>
#include <optional>
#include <vector>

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

    // The attributes of the stored patch images of synth 1 and synth 2: the image in hex, two
    // digits a byte, written only for an image that is not empty. Files written before them
    // lack them and load with empty images. A text that did not decode is written back as it
    // was read while the image stays empty (kept_image_texts).
    static constexpr std::array<char const*, 2> image_attributes { "pi1", "pi2" };

    // The generic patch element, then "psm", "pc1" and "pc2" in the Prog mode, and the patch
    // images that are not empty in whatever mode (a switch back to Patch finds them).
    void store (juce::XmlElement& patch) override;
    // The generic restore, the store mode and the patch images; then the registry takes the
    // session values from the same element and they are written into this session's image, so
    // that the image matches the registry.
    void restore (juce::XmlElement const& patch) override;

    // The image a stored image text holds, exactly length bytes of 00 to 7F (the device takes
    // the image into a sysex message as it stands); a failure names what is wrong.
    static juce::Result decode_image (juce::String const& text, int length, std::vector<juce::uint8>& image);

    // Whether the stored patch image of synth part synth (0 or 1) is missing or all zeros.
    bool is_patch_image_empty (int synth) const;

    int patch_store_mode = patch_store_off;
    int program_1 = 0;
    int program_2 = 0;
    // The patches the Patch mode recalls, one image per synth part (laid out by the window).
    std::array<kel_midi::Sysex_Buffer, 2> patch_images;
    // The image attribute's text as read, for each image that did not decode: a later write
    // gives it back byte for byte, so no store loses what the file held, until the musician
    // picks a patch for that part. Message thread, as every member.
    std::array<std::optional<juce::String>, 2> kept_image_texts;

private:
    // Each image takes what its attribute holds, or is emptied: an image that does not decode
    // is refused and logged with the session's number and name, stays empty, and its text is
    // kept for the next write.
    void restore_patch_images (juce::XmlElement const& patch);
    void keep_refused_image (size_t synth, juce::String const& text, juce::Result const& why);
    void restore_registry (juce::XmlElement const& patch);
    // The session values of a patch element in the form the registry's restore reads.
    juce::XmlElement registry_element (juce::XmlElement const& patch) const;
};

} // namespace kel_kf::Reruzov
