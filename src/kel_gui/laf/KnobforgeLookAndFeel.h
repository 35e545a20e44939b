#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// The application's look and feel. For now it draws as the framework's fourth-generation look
// and feel; the skin drawing of knobs, sliders, buttons and windows is added here.
//
// Threads: the message thread.
class KnobforgeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The integer is not read.
    explicit KnobforgeLookAndFeel (int = 0);
};

} // namespace kel_gui
