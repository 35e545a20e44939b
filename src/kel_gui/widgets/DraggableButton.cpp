/*
 * Passes each drag event to the stored callback with the index read at that moment, so index may
 * change after construction.
 */
#include "kel_gui/widgets/DraggableButton.h"

namespace kel_gui
{

DraggableButton::DraggableButton (juce::String const& label_text, Drag_Callback callback)
    : MyTextButton (label_text), drag_callback (std::move (callback))
{
}

DraggableButton::~DraggableButton()
{
    drag_callback = nullptr;
}

void DraggableButton::mouseDrag (juce::MouseEvent const&)
{
    if (drag_callback)
        drag_callback (index);
}

} // namespace kel_gui
