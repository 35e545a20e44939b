#pragma once

#include "kel_gui/keyboard/Keyboard.h"

namespace kel_gui
{

// One cell of the keyboard's cell views or one drum pad. Every pad handles its own touches, so
// several fingers play several pads at once; a drag never moves a note to another pad. The
// height of the touch gives the velocity: 127 at the top edge, near 0 at the bottom.
//
// Threads: the message thread only.
class Keyboard::Pad : public MyTextButton
{
public:
    Pad (Keyboard& owner, int index);

    // Touch level of a position y pixels below the top edge: 100 at the top, near 0 at the
    // bottom, limited to 0..100 for a touch dragged beyond the pad.
    int touch_level (int y) const;
    static int velocity_of_level (int level) { return level * 127 / 100; }

    // The gestures, at a touch y pixels below the top edge. The mouse handlers run the
    // button's own handling first, then these.
    void press (int y);
    void drag (int y);
    void release();

    // Pulsing stops and the pad returns to its own background.
    void stop_pulse();
    // Note, text and colours of the cell; note -1 makes it blank and inert.
    void set_cell (int new_note, juce::String const& label, CellColours background);

    // juce::Component
    void mouseDown (juce::MouseEvent const& e) override;
    void mouseDrag (juce::MouseEvent const& e) override;
    void mouseUp (juce::MouseEvent const& e) override;

    Keyboard& keyboard;
    int const index;
    int part = -1;                 // drum part; -1 none
    int note = -1;                 // the note the pad plays; -1 none
    int sounding_note = -1;        // the note now sounding from this pad; -1 none
    int sounding_channel = -1;     // the channel record it sounds on
    bool in_arp = false;           // held (normal play) or in the arpeggio
    int arp_note_velocity = -1;    // velocity in the arpeggio; -1 none
    bool is_down = false;          // a finger is on the pad
    CellColours colours;

private:
    int played_note() const;
    void press_drum_pad (int velocity);
    void press_cell (int level);
    void press_arp_cell (int level);
    void release_drum_pad();
    void release_cell();
    void light_duplicates (bool on);

    JUCE_DECLARE_NON_COPYABLE (Pad)
};

} // namespace kel_gui
