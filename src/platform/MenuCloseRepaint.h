#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_platform
{

// On X11 the windows under a pop-up menu that closes on a pick are not always drawn again: the
// menu's picture stays on screen until something else repaints there. A menu window handed here
// has the desktop windows under it repainted once it is hidden or deleted.
//
// Threads: the message thread only.
void repaint_under_when_closed (juce::Component& menu_window);

} // namespace kel_platform
