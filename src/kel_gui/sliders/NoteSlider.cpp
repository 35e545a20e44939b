/*
 * Shows a slider's value as a note name. The slider installs its own look and feel, which builds
 * the value box and stores a pointer to it back in the slider, so each refers to the other.
 */
#include "kel_gui/sliders/NoteSlider.h"
#include "kel_gui/panels/Colours.h"

namespace kel_gui
{

namespace
{
    constexpr float text_box_font_height = 14.0f;
}

NoteSliderLAF::NoteSliderLAF (NoteSlider& owner) : KnobforgeLookAndFeel (0), slider (owner) {}

juce::Label* NoteSliderLAF::createSliderTextBox (juce::Slider& s)
{
    auto* box = KnobforgeLookAndFeel::createSliderTextBox (s);
    box->setFont (juce::Font (text_box_font_height, juce::Font::bold));
    set_colour (*box, juce::Label::textColourId, juce::Colours::white);

    if (auto* label = dynamic_cast<MyLabel*> (box))
        slider.text_box = label;

    return box;
}

//==============================================================================
NoteSlider::NoteSlider (juce::String const& name, int offset)
    : MySlider (name), octave_offset (offset)
{
    laf = std::make_unique<NoteSliderLAF> (*this);
    setLookAndFeel (laf.get());
}

NoteSlider::~NoteSlider()
{
    // Detached here, before the member that owns the look and feel is destroyed.
    setLookAndFeel (nullptr);
}

void NoteSlider::lookAndFeelChanged()
{
    // The value box is made again by the look and feel now in use, which records it if it can.
    text_box = nullptr;
    MySlider::lookAndFeelChanged();
}

juce::String NoteSlider::note_text (int n, int octave_shift)
{
    // A negative n would give a negative remainder and an index outside the name table.
    if (n < 0)
        return {};

    // With n 61 and a shift of -2, 61 % 12 picks C# and 61 / 12 - 2 is 3, so the text is C#3.
    auto const text = juce::String (g_note_names[(size_t) (n % 12)]) + juce::String (n / 12 + octave_shift);
    return text.substring (0, max_note_text);
}

juce::String NoteSlider::getTextFromValue (double value)
{
    return note_text ((int) value, octave_base + octave_offset);
}

} // namespace kel_gui
