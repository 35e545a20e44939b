/*
 * Paints the logo from plain shapes into an image on the first request and hands out that same
 * image afterwards.
 */
#include "kel_gui/widgets/Logo.h"

namespace kel_gui
{

namespace
{
    // The proportions of the logo button (65 × 55) at twice its size.
    constexpr int logo_w = 130;
    constexpr int logo_h = 110;

    void draw_knob (juce::Graphics& g, juce::Rectangle<float> area)
    {
        g.setColour (juce::Colour (0xffff8c1a));
        g.fillEllipse (area);
        g.setColour (juce::Colour (0xff202020));
        // The inset of 18 percent on each side leaves an orange ring; a knob 60 wide gets a ring
        // of 10.8.
        g.fillEllipse (area.reduced (area.getWidth() * 0.18f));
        auto const centre = area.getCentre();
        // y grows downwards, so the negative offset points up and to the right.
        juce::Line<float> pointer (centre, centre.translated (area.getWidth() * 0.22f, -area.getHeight() * 0.22f));
        g.setColour (juce::Colours::white);
        g.drawLine (pointer, 4.0f);
    }

    juce::Image draw_logo()
    {
        // Cleared to transparent, so the corners outside the rounded tile stay see-through.
        juce::Image image (juce::Image::ARGB, logo_w, logo_h, true);
        juce::Graphics g (image);
        auto area = image.getBounds().toFloat().reduced (2.0f);
        g.setColour (juce::Colour (0xff2a2d34));
        g.fillRoundedRectangle (area, 12.0f);
        area.reduce (8.0f, 6.0f);
        auto const text = area.removeFromBottom (34.0f);
        draw_knob (g, area.withSizeKeepingCentre (area.getHeight(), area.getHeight()));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (32.0f, juce::Font::bold));
        g.drawText ("KF", text, juce::Justification::centred);
        return image;
    }
}

juce::Image const& logo_image()
{
    // Initialised on the first call; the returned reference stays valid until static objects are
    // destroyed.
    static juce::Image const image = draw_logo();
    return image;
}

} // namespace kel_gui
