#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// The keyboard focus owner of a window: Up and Down (the keys over a hovered dial) reach the
// window's keyPressed whoever holds the focus, unless a text field is being typed into.
//
// A click leaves the keyboard focus where JUCE puts it: on a button, a combo's box, a slider's
// caption, a file list, the piano, or on nothing when the clicked button disables itself (as
// "Undo" does). A window that opens or comes back from a dialog leaves the focus on its frame (the
// standalone's top-level window, a host's editor frame) or on nothing, and a click on anything
// that takes no focus leaves it there; a key then goes to the frame and on to the frame's
// parents, never down to the window. The owner hears the keys of two components and hands Up
// and Down over a dial to the window: a component inside the window other than a text field,
// ahead of it while it holds the focus, and the frame around the window, last (its keys are
// those of the focus on it, or of no focus at all, and those that every holder inside the
// window and its parents declined). The window turns the dial only where the input gate lets a
// drag of it through (`Input_Gate`), and Up and Down with Ctrl, Alt or Cmd held turn no dial;
// a key it does not use goes on as if the owner were not there. Every other key stays theirs (Return
// on a button, Escape on a grid, Up and Down in a file list away from the dials, the notes the
// piano plays), and a holder keeps the focus (the piano lets go of a held note when it loses it).
// A combo whose grid has closed is the one holder that keeps no keys of its own: the keys that
// move its choice (the arrows, Page Up and Down, Home, End) act on it only while the pointer is
// over it and it takes input; elsewhere they are used and change nothing (with Ctrl, Alt or Cmd
// held they go on, as every Up and Down so held).
// When nothing holds the focus and the window's top-level window has the system's focus, the
// window takes it. A text field (a label's editor too) keeps all its keys. While a modal
// component (an open combo's grid, a menu, a dialog, the audition) blocks the window, its keys
// are left alone; focus in another window or application is never touched, and switching to
// another application leaves the focus there.
//
// Makes the window want the keyboard focus and registers with the desktop's focus listeners and
// the window's own at construction (a frame may take the focus before the window lies in it);
// leaves them, and the holder it listens to, at destruction.
// Threads: the message thread.
class Focus_Owner : private juce::FocusChangeListener, private juce::KeyListener, private juce::ComponentListener
{
public:
    // The window must outlive this.
    explicit Focus_Owner (juce::Component& window);
    ~Focus_Owner() override;

private:
    // Called after the focus has moved (the desktop calls its listeners asynchronously).
    void globalFocusChanged (juce::Component* focused) override;
    // The holder's keys, before it sees them: Up and Down over a dial go to the window.
    bool keyPressed (juce::KeyPress const& key, juce::Component* origin) override;
    // The window put into a frame, or shown: the focus may already lie there.
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;

    // Listens to the focus's holder as it is now; takes an empty focus.
    void follow_focus();

    // Whether the window hears the keys of this holder ahead of it.
    bool listens_to (juce::Component const& focused) const;
    // Whether the window takes an empty focus.
    bool takes_empty_focus() const;
    // Whether the key is one a combo moves its choice by (an arrow, Page Up or Down, Home, End,
    // with nothing but Shift held).
    static bool moves_a_choice (juce::KeyPress const& key);
    // Whether the holder is a combo or lies in one.
    static bool holds_a_choice (juce::Component const& holder);
    // Whether the component takes typed text and so keeps its keys.
    static bool takes_typing (juce::Component const& component);
    // Moves the key listener to the holder (null: to none).
    void listen (juce::Component* holder);
    // Listens to the window's frame as it is now (none when the window is on the desktop itself).
    void listen_to_frame();
    // Moves a key listener of this from one component to another.
    void move_listener (juce::Component::SafePointer<juce::Component>& from, juce::Component* to);

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> m_holder;   // the focused component inside the window whose keys the owner hears first
    juce::Component::SafePointer<juce::Component> m_frame;    // the top-level component around the window

    JUCE_DECLARE_NON_COPYABLE (Focus_Owner)
};

} // namespace kel_gui
