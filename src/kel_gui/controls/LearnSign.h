#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_midi { class MIDIPort; }

namespace kel_gui
{

// The sign that a MIDI learn waits for a controller: a bubble beside the learning control that
// says what to do (or that no control-surface input is open, so nothing can arrive). One learn
// is armed at a time, so one sign shows at a time: a new one replaces it; the learn that
// arrives, or a click anywhere, takes it away.
//
// Threads: the message thread only.
namespace LearnSign
{
    void show (juce::Component& control, kel_midi::MIDIPort const& port, juce::String const& name);
    void hide();
}

} // namespace kel_gui
