#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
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

    bool m_plugin = false;          // built in a plug-in build
    int m_id = -1;
    int m_style = -1;               // 0 to 3: a drawn knob style; -1: an image skin
    int m_corner_size = 7;          // of drawn buttons
    juce::String m_folder;          // asset sub-folder, e.g. "Zuvazared/"
    std::vector<Knob> m_knobs;
    std::vector<Slider> m_sliders;
    std::vector<Button> m_buttons;
};

} // namespace kel_app
