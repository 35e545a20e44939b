#pragma once

// The MIDI monitor page's button actions, without the page itself: the window derives from it,
// and MIDI_Monitor.h names it as its own Listener.

#include <juce_core/juce_core.h>

namespace kel_gui
{

// The button actions; the main window implements them. Message thread.
class MIDI_MonitorListener
{
public:
    virtual ~MIDI_MonitorListener() = default;
    virtual void mm_clear() = 0;
    virtual void mm_save() = 0;
    virtual void mm_fetch() = 0;
    virtual void mm_scan() = 0;
    virtual void mm_diff_sysex (bool on) = 0;
    // Empty path: the listener asks for the file itself.
    virtual void mm_load_sysex (juce::String const& path) = 0;
    virtual void mm_set_save_sysex (bool on) = 0;
};

} // namespace kel_gui
