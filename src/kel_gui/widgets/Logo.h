#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kel_gui
{

// The application's logo, drawn in code once and kept: a dark rounded tile with the knob mark
// and "KF". Message thread.
juce::Image const& logo_image();

} // namespace kel_gui
