#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// An image effect that dims a whole component to a fixed opacity (the main window puts it on
// the page behind the help display, so the page shows through faintly). The alpha the
// framework passes is not used.
//
// Threads: the message thread (it runs inside the component's paint).
class AlphaEffect : public juce::ImageEffectFilter
{
public:
    static constexpr float opacity = 0.2f;

    void applyEffect (juce::Image& image, juce::Graphics& g, float scale_factor, float alpha) override;
    ~AlphaEffect() override = default;
};

} // namespace kel_gui
