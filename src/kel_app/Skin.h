#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <vector>

namespace kel_app
{

// A numbered set of drawing numbers and images for knobs, sliders, faders and buttons.
// A value type: copies share the pixel data of their images.
class Skin
{
public:
    // A film strip of 128 frames stacked top to bottom, for each enabled/bipolar state.
    struct Knob
    {
        enum Strip : int
        {
            ENABLED = 0,
            BIPOLAR = 1,
            DISABLED = 2,
            BIPOLAR_DISABLED = 3
        };

        std::array<juce::Image, 4> images;
        float height_ratio = 1.0f;  // frame height over frame width
    };

    struct Slider
    {
        // Vertical slider strip, horizontal slider strip, fader back, slot, fill, cap,
        // disabled fill, disabled cap, VU scale, then the horizontal back, slot, fill, cap,
        // disabled fill and disabled cap.
        std::array<juce::Image, 15> images;
    };

    struct Button
    {
        juce::Image off;
        juce::Image on;
        juce::Colour on_text_colour;
    };

    // The empty skin (no skin has its number -1); a skin is made by setting the fields below.
    Skin() = default;

    // An image of the skin: the file <m_assets_root>/<m_folder><name>, decoded once in the
    // process and then taken from the decoded images. Null for an empty name (nothing is
    // written), and for a file that is missing, too large or no image (a "*** Cannot load
    // asset: " line on std::cerr).
    // A found file is reported with a "Loading asset: " line. The flag is not consulted.
    // Message thread (the decoded images are not locked for their users).
    juce::Image load_asset (juce::String const& name, bool = false) const;
    // Starts decoding these assets, each on a worker thread of its own; load_asset takes the
    // result when it comes to the name (and reports it as it reports any load). Files are read
    // here; what is already decoded, missing or too large is left to load_asset.
    // Message thread; the workers touch nothing but their own bytes.
    void prefetch_assets (juce::StringArray const& names);

    // Appends the image skin's knob and fader sets, taking each named picture ("knob_big.png",
    // "fader_back.png" ...) from image_named; the disabled pictures are dimmed copies.
    using Image_Source = std::function<juce::Image (juce::String const& name)>;
    void add_knob_and_fader_sets (Image_Source const& image_named);

    // A copy of the image with every alpha value multiplied by amount; a null image stays null.
    static juce::Image with_alpha (juce::Image const& image, float amount);

    // The image in the bytes, read as PNG, JPEG or GIF by their signature; null when they are
    // none of these, are damaged, or the image is empty or larger than max_image_side.
    // PNG and JPEG are read here with the libraries' own error handling, which always returns
    // (the framework's readers do not survive some damaged files with the system libraries).
    static juce::Image decode (void const* data, size_t size);

    // Asset files above this size are refused unread.
    static constexpr juce::int64 max_asset_bytes = 32 * 1024 * 1024;
    static constexpr int max_image_side = 8192;

    // How the look and feel draws knobs and sliders: the skin's images, or one of the drawn
    // styles (dashed: dashed value arcs and a highlighted thumb; face: the knob face with a
    // value ring and a grey thumb; arc: a value arc with the value inside, black grooves and no
    // thumb).
    enum class Knob_Style : int { image = -1, plain = 0, dashed = 1, face = 2, arc = 3 };
    Knob_Style knob_style() const { return static_cast<Knob_Style> (m_style); }

    bool m_plugin = false;          // built in a plug-in build
    int m_id = -1;
    int m_style = -1;               // 0 to 3: a drawn knob style; -1: an image skin
    int m_corner_size = 7;          // of drawn buttons
    juce::String m_folder;          // asset sub-folder, e.g. "Zuvazared/"
    juce::File m_assets_root;       // the platform's assets folder; none: no asset loads
    std::vector<Knob> m_knobs;
    std::vector<Slider> m_sliders;
    std::vector<Button> m_buttons;

private:
    // By file path: the decodes prefetch_assets started that load_asset has not yet taken.
    mutable std::map<juce::String, std::shared_future<juce::Image>> m_decoding;
};

} // namespace kel_app
