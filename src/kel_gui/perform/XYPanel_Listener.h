#pragma once

// What the XY panel asks of the window, without the panel itself: the window derives from it,
// and XYPanel.h names it as its own Listener.

#include <juce_core/juce_core.h>

namespace kel_midi { class Parameter; }

namespace kel_gui
{

// The main window: random assignments offered by the pad menu. Message thread.
class XYPanelListener
{
public:
    virtual ~XYPanelListener() = default;
    virtual juce::StringArray xyp_get_rand_assignments() { return {}; }
    virtual kel_midi::Parameter* xyp_get_rand_assignment (juce::String const&, bool) { return nullptr; }
};

} // namespace kel_gui
