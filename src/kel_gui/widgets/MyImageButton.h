#pragma once

#include "kel_gui/controls/Touch_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// An image button with the long press of touch layouts (the main window's icon buttons). On a
// tablet or phone, with long press enabled and a listener set, holding it for the long-press
// time reports long_press_clicked; the release after that is reported as long_press_released
// and does not click. A short press clicks as usual. Timer 0 is the long press.
//
// Threads: the message thread only.
class MyImageButton : public juce::ImageButton, public Touch_Base
{
public:
    explicit MyImageButton (juce::String const& name = {});
    ~MyImageButton() override;

    void mouseDown (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const& e) override;

    JUCE_DECLARE_NON_COPYABLE (MyImageButton)
};

} // namespace kel_gui
