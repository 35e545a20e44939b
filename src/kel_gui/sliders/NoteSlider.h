#pragma once

#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/sliders/MySlider.h"

#include <array>
#include <memory>

namespace kel_gui
{

// The names of the twelve notes of an octave, from C.
inline constexpr std::array<char const*, 12> g_note_names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

class NoteSlider;

// The note slider's look and feel: its value box in bold white, recorded in the slider.
//
// Threads: the message thread.
class NoteSliderLAF : public KnobforgeLookAndFeel
{
public:
    explicit NoteSliderLAF (NoteSlider& owner);

    juce::Label* createSliderTextBox (juce::Slider& s) override;

    NoteSlider& slider;
};

// A slider whose value is a MIDI note, shown by name: 60 reads C3, 0 reads C-2; a negative
// value (no note) shows nothing.
//
// Threads: the message thread.
class NoteSlider : public MySlider
{
public:
    static constexpr int default_octave_base = -2;
    static constexpr int max_note_text = 5;   // characters of a note text at most

    NoteSlider (juce::String const& name, int octave_offset);
    ~NoteSlider() override;

    // Numbers are typed as they are; the note text is not parsed, and any other text leaves the
    // note as it was.
    double getValueFromText (juce::String const& text) override { return typed_number (text).value_or (getValue()); }
    juce::String getTextFromValue (double value) override;
    void lookAndFeelChanged() override;

    // The name of note n with the octave shifted by octave_shift; empty below 0.
    static juce::String note_text (int n, int octave_shift);

    MyLabel* text_box = nullptr;   // the value box, when the look and feel made a MyLabel
    int octave_base = default_octave_base;
    int octave_offset = 0;

private:
    std::unique_ptr<NoteSliderLAF> laf;
};

} // namespace kel_gui
