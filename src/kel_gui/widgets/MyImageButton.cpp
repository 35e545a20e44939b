/*
 * Starts the long press on mouse down and settles on mouse up whether the press ends as a click or
 * as a long-press release.
 */
#include "kel_gui/widgets/MyImageButton.h"

namespace kel_gui
{

MyImageButton::MyImageButton (juce::String const& name) : juce::ImageButton (name)
{
}

MyImageButton::~MyImageButton()
{
    stopTimer (long_press_timer);
}

void MyImageButton::mouseDown (juce::MouseEvent const& e)
{
    start_long_press();
    juce::ImageButton::mouseDown (e);
}

void MyImageButton::mouseUp (juce::MouseEvent const& e)
{
    if (long_press_armed())
    {
        // Stopped on any armed release, so a short press cannot fire later.
        stopTimer (long_press_timer);

        if (long_press_fired)
        {
            // Cleared so that the next short press clicks again.
            long_press_fired = false;
            // No click; the button no longer shows itself pressed.
            setState (juce::Button::buttonNormal);
            long_press_listener->long_press_released (this);
            return;
        }
    }

    juce::ImageButton::mouseUp (e);
}

} // namespace kel_gui
