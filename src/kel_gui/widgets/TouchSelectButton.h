#pragma once

#include "kel_gui/combos/SelectionComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// A text button that opens a selection grid as a pop-up list over a host component and shows
// the item picked (the performance page). The grid opens beside the button: aligned to the
// button's right edge when it does not fit to the right, above the button when it does not fit
// below, moved by the offsets and cut to end inside the host. A pick becomes the button text
// and, like a dismissal (index -1: Escape or a click outside the grid), is passed on to the
// forwarding listener, whose colour map also colours the grid. Without a host the button does
// nothing when clicked.
//
// Threads: the message thread only.
class TouchSelectButton : public juce::TextButton, public SelectionComponent::Listener
{
public:
    explicit TouchSelectButton (juce::String const& name = {});
    ~TouchSelectButton() override;

    // Where the grid opens, in the host's coordinates (the size cut to the host).
    juce::Rectangle<int> popup_bounds() const;
    bool is_open() const { return grid.isVisible() && grid.getParentComponent() == popup_host; }
    // Hides the grid and ends its modal state.
    void close_popup();

    // juce::Button
    using juce::TextButton::clicked;
    void clicked() override;

    // SelectionComponent::Listener
    void selection_clicked (juce::Component* source, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }

    SelectionComponent grid;
    juce::Component* origin = nullptr;       // its position is added when it is not the host
    juce::Component* popup_host = nullptr;   // the grid is placed in it; none: no pop-up
    SelectionComponent::Listener* forward = nullptr;   // not owned
    int popup_offset_x = 0;
    int popup_offset_y = 0;

private:
    // Takes the forwarding listener's colour map when it brings new colours.
    void take_colour_map();

    juce::Array<juce::Colour> popup_colours;   // one per item, from the forwarding listener

    JUCE_DECLARE_NON_COPYABLE (TouchSelectButton)
};

} // namespace kel_gui
