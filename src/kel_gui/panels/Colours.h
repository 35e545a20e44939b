#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// A component's own colours, read and written as juce::Component::findColour (without looking
// at the parents) and setColour do, under a key made once per colour id. JUCE makes the key
// again from text at every call and looks it up in its global name pool: some three thousand
// instructions a time, a third of the window's start when every control sets its colours.
//
// The key is JUCE's own, so a colour set either way is read either way.
//
// Threads: the message thread, as the component's own colour calls; the keys are made under a
// lock of their own.
juce::Identifier const& colour_key (int colour_id);
juce::Colour find_colour (juce::Component const& component, int colour_id);
// Calls the component's colourChanged() when the colour changed, as setColour does.
void set_colour (juce::Component& component, int colour_id, juce::Colour colour);

} // namespace kel_gui
