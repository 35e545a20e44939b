#pragma once

#include <juce_core/juce_core.h>

namespace kel_app
{

// Stored states come from files and hosts whose tags may differ in case.
inline juce::XmlElement const* find_child_ignoring_case (juce::XmlElement const& parent, juce::StringRef tag)
{
    for (auto const* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

} // namespace kel_app
