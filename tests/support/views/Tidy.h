#pragma once

// Whether a surface's shown children keep apart and inside it: every shown child with an area
// that leaves the surface or overlaps another is reported. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace kf_test
{

// "name leaves the surface" and "name overlaps name" lines; empty when all is tidy.
inline juce::StringArray untidy_children (juce::Component& surface)
{
    juce::Array<juce::Component*> parts;
    juce::StringArray problems;

    for (auto* c : surface.getChildren())
        if (c->isVisible() && ! c->getBounds().isEmpty())
            parts.add (c);

    for (int i = 0; i < parts.size(); ++i)
    {
        if (! surface.getLocalBounds().contains (parts[i]->getBounds()))
            problems.add (parts[i]->getName() + " leaves the surface");

        for (int j = i + 1; j < parts.size(); ++j)
            if (parts[i]->getBounds().intersects (parts[j]->getBounds()))
                problems.add (parts[i]->getName() + " overlaps " + parts[j]->getName());
    }

    return problems;
}

} // namespace kf_test
