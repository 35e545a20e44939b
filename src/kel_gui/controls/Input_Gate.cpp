#include "kel_gui/controls/Input_Gate.h"

namespace kel_gui
{

bool Input_Gate::accepts (juce::Component const& control)
{
    return control.isEnabled() && control.isShowing() && ! control.isCurrentlyBlockedByAnotherModalComponent();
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

} // namespace kel_gui
