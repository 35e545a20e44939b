#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// The one check between an input and a control: a key, a right-click menu, a double-click or
// a press on the pad or the sequencer bars changes a control only where a plain click, a drag
// or the wheel on it could change it at that moment. JUCE's own rules for the mouse decide:
// the control and every parent enabled, the control showing (no hidden parent, on a window),
// and no modal component (an open grid, a menu, a dialog, the audition) blocking it.
//
// JUCE already keeps its own routes behind these rules (a disabled or hidden component gives
// the focus away, a blocked holder's keys go to the modal component, a slider, combo or button
// takes no press while disabled); the routes of our own ask here. JUCE hands mouse events to a
// disabled component, so every mouse handler of ours that changes something asks too.
//
// Threads: the message thread.
namespace Input_Gate
{
    // Whether the control takes input now, as the mouse's own rules decide.
    bool accepts (juce::Component const& control);
    // The same for a press, a drag or a release JUCE handed the control: the event itself
    // shows the control is showing (JUCE hands none to a hidden one), so only the control and
    // its parents enabled and no modal component blocking it are asked.
    bool takes_press (juce::Component const& control);

    // The step a key turns a dial by: +1 or -1 for Up or Down, ten of them with Shift; 0 for
    // any other key, and for Up and Down with Ctrl, Alt or Cmd held, which turn no dial and
    // stay their holder's (and, in a plug-in, the host's).
    int dial_step (juce::KeyPress const& key);

    // The presses a control took of the click run going on (the presses JUCE counts into one
    // double- or triple-click). A double-click acts only where the control took every press of
    // its run: a press that a modal part consumed (an open grid closes on it, and the control
    // never saw it) begins no double-click, though JUCE counts it.
    //
    // Threads: the message thread.
    class Click_Run
    {
    public:
        // Every press the control is handed, before it acts on it.
        void pressed (juce::MouseEvent const& e);
        // Whether the control took each press of the run this event ends.
        bool whole (juce::MouseEvent const& e) const;

    private:
        juce::Time last_press;
        int taken = 0;   // presses of the current run taken, 0 when one was missed
    };
}

} // namespace kel_gui
