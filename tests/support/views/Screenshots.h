#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace kf_test
{

// Where pictures of pages go for review: the build folder's own "screenshots" (build/test/screenshots
// for `make test`), wherever the build folder is. The test binaries live in its "tests" folder.
inline juce::File screenshot_folder()
{
    auto const exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return exe.getParentDirectory().getParentDirectory().getChildFile ("screenshots");
}

inline void save_png (juce::Image const& image, juce::String const& name)
{
    auto const folder = screenshot_folder();
    ASSERT_TRUE (folder.createDirectory());
    auto const file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

// Pixels of the area within a small distance of the colour (text is anti-aliased at its edges).
inline int pixels_near (juce::Image const& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto const c = image.getPixelAt (x, y);
            count += near (c.getRed(), colour.getRed()) && near (c.getGreen(), colour.getGreen())
                     && near (c.getBlue(), colour.getBlue());
        }

    return count;
}

// Pixels of the area in the colour's hue, at any shade: the application's look draws buttons
// with a gradient, so their fill matches no single colour. Greys count for no hue.
inline int pixels_of_hue (juce::Image const& image, juce::Rectangle<int> area, juce::Colour colour,
                          float tolerance = 0.04f)
{
    auto const hue = colour.getHue();
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto const c = image.getPixelAt (x, y);
            auto const distance = std::abs (c.getHue() - hue);
            count += c.getSaturation() > 0.3f && c.getBrightness() > 0.15f
                     && juce::jmin (distance, 1.0f - distance) <= tolerance;
        }

    return count;
}

} // namespace kf_test
