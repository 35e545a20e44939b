#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// The keyboard focus owner of a window: the window holds the keyboard focus whenever no text field
// inside it does, so that its keyPressed hears Up and Down (the keys over a hovered dial) whatever
// was clicked last. A click leaves the focus on a button, a combo's box or a label, or on nothing
// when the clicked button disables itself (as "Undo" does); once the click is over, the window
// takes it back. A text field being typed into (a label's editor too) keeps the focus and its
// keys; while a modal component (an open combo's grid, a menu, a dialog, the audition) blocks the
// window, the focus is left where it is, and focus in another window or application is never
// taken. An empty focus is taken only while the window's own top-level window has the system's
// focus, so switching to another application keeps it there.
//
// Makes the window want the keyboard focus and registers with the desktop's focus listeners at
// construction; leaves them at destruction.
// Threads: the message thread.
class Focus_Owner : private juce::FocusChangeListener
{
public:
    // The window must outlive this.
    explicit Focus_Owner (juce::Component& window);
    ~Focus_Owner() override;

    // Whether the window should take the keyboard focus from this holder (null: none).
    bool should_take (juce::Component const* focused) const;
    // Whether the component takes typed text and so keeps its keys.
    static bool takes_typing (juce::Component const* component);

private:
    // Called after the focus has moved (the desktop calls its listeners asynchronously).
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (Focus_Owner)
};

} // namespace kel_gui
