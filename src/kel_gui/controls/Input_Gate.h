#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// The one check between a key and a control: a key changes a control only where a click, a
// drag or the wheel on it could change it at that moment. JUCE's own rules for the mouse
// decide: the control and every parent enabled, the control showing (no hidden parent, on a
// window), and no modal component (an open grid, a menu, a dialog, the audition) blocking it.
//
// JUCE already keeps its own key routes behind these rules (a disabled or hidden component
// gives the focus away, and a blocked holder's keys go to the modal component); the routes of
// our own, which act on the control under the pointer rather than on the focus, ask here.
//
// Threads: the message thread.
namespace Input_Gate
{
    // Whether the control takes input now, as the mouse's own rules decide.
    bool accepts (juce::Component const& control);

    // The step a key turns a dial by: +1 or -1 for Up or Down, ten of them with Shift; 0 for
    // any other key, and for Up and Down with Ctrl, Alt or Cmd held, which turn no dial and
    // stay their holder's (and, in a plug-in, the host's).
    int dial_step (juce::KeyPress const& key);
}

} // namespace kel_gui
