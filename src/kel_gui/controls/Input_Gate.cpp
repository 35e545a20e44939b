/*
 * Decides whether a control may react to input, turns arrow keys into dial steps, and tracks
 * whether a control received the whole of a multi-click. A mouse handler must give a press to
 * pressed before asking whole, which compares the event with the count and time stored there.
 */
#include "kel_gui/controls/Input_Gate.h"

namespace kel_gui
{

bool Input_Gate::accepts (juce::Component const& control)
{
    return control.isEnabled() && control.isShowing() && ! control.isCurrentlyBlockedByAnotherModalComponent();
}

bool Input_Gate::takes_press (juce::Component const& control)
{
    return control.isEnabled() && ! control.isCurrentlyBlockedByAnotherModalComponent();
}

int Input_Gate::dial_step (juce::KeyPress const& key)
{
    auto const code = key.getKeyCode();
    auto const mods = key.getModifiers();

    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return 0;

    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return 0;

    return (mods.isShiftDown() ? 10 : 1) * (code == juce::KeyPress::upKey ? 1 : -1);
}

void Input_Gate::Click_Run::pressed (juce::MouseEvent const& e)
{
    auto const n = e.getNumberOfClicks();
    // JUCE's own bound between the presses of a run; only a press the control took before
    // within it can be the one JUCE counted.
    auto const bound = juce::MouseEvent::getDoubleClickTimeout() * juce::jmin (juce::jmax (1, n - 1), 2);
    auto const follows = taken == n - 1 && (e.mouseDownTime - last_press).inMilliseconds() < bound;

    // A third press that finds taken at 1 missed the second, so taken drops to 0 and stays there
    // until a press counted as 1 starts a new run.
    taken = n <= 1 ? 1 : follows ? n : 0;
    last_press = e.mouseDownTime;
}

bool Input_Gate::Click_Run::whole (juce::MouseEvent const& e) const
{
    return e.getNumberOfClicks() >= 2 && taken == e.getNumberOfClicks() && e.mouseDownTime == last_press;
}

} // namespace kel_gui
