#pragma once

#include "kel_app/AppState.h"

#include <juce_core/juce_core.h>

namespace kel_gui
{

// count copies of text: the captions of a row of like cells.
inline juce::StringArray repeated (juce::String const& text, int count)
{
    juce::StringArray items;

    for (int i = 0; i < count; ++i)
        items.add (text);

    return items;
}

} // namespace kel_gui
