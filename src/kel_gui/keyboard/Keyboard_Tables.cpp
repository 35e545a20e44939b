#include "kel_gui/keyboard/Keyboard.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_gui
{

//==============================================================================
// Ranges

int Keyboard::checked_root (int root)
{
    return juce::isPositiveAndBelow (root, num_roots) ? root : default_root;
}

int Keyboard::checked_scale (int scale)
{
    return juce::isPositiveAndBelow (scale, num_scales) ? scale : default_scale;
}

int Keyboard::checked_octave (int octave)
{
    return juce::isPositiveAndBelow (octave, max_octaves) ? octave : default_octave;
}

juce::StringArray const& Keyboard::scale_names()
{
    static juce::StringArray const names { "Chromatic", "Major", "Nat Minor", "Harm Minor", "Mel Minor",
                                           "Dorian", "Phrygian", "Lydian", "Mixolydian", "Aeolian",
                                           "Locrian", "Dorian b2", "Lydian #5", "Lydian b7", "Mixolydian b6",
                                           "Locrian #2", "Super Locrian", "Pent Major", "Pent Minor", "Custom" };
    return names;
}

} // namespace kel_gui
