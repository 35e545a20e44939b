#pragma once

// What a virtual macro's section tells the window, without the section itself: the window
// derives from it, and VMacro.h names it as its own Listener.

#include <juce_core/juce_core.h>

namespace kel_gui
{

// Told when the user renames the macro; the default does nothing, so a listener overrides only
// what it handles. Message thread.
class VMacroListener
{
public:
    virtual ~VMacroListener() = default;
    virtual void vmacro_name_changed (int, juce::String const&) {}
};

} // namespace kel_gui
