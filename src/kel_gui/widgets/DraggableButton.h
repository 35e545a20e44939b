#pragma once

#include "kel_gui/buttons/MyTextButton.h"

#include <functional>

namespace kel_gui
{

// A text button whose drags are handed to its owner: every drag event calls the drag callback
// with the button's index (the patch bar drags its patch this way). What is dragged is the
// owner's business. Without a callback a drag does nothing.
//
// Threads: the message thread only.
class DraggableButton : public MyTextButton, public juce::DragAndDropContainer
{
public:
    using Drag_Callback = std::function<void (int index)>;

    using MyTextButton::MyTextButton;
    DraggableButton (juce::String const& text, Drag_Callback callback);
    ~DraggableButton() override;

    // In place of the text button's own drag handling.
    void mouseDrag (juce::MouseEvent const& e) override;

    int index = -1;
    Drag_Callback drag_callback;

    JUCE_DECLARE_NON_COPYABLE (DraggableButton)
};

} // namespace kel_gui
