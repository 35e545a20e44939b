#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kel_app
{

// The window-wide font sizes and colours that every control built for the window follows
// (-1 and transparent: none set). The model's and the toolkit's views of the window both offer
// them.
//
// Threads: the message thread.
class Window_Styles_Interface
{
public:
    virtual ~Window_Styles_Interface() = default;

    virtual float get_global_label_font_size() const = 0;
    virtual float get_global_combo_font_size() const = 0;
    virtual float get_global_toggle_font_size() const = 0;
    virtual float get_global_radio_font_size() const = 0;
    virtual juce::Colour get_global_toggle_colour() const = 0;
    virtual juce::Colour get_global_radio_colour() const = 0;
};

} // namespace kel_app
