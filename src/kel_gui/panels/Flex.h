#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// The FlexBox item the layouts use: it grows by grow and shrinks from a zero basis, with a
// margin. Chain further limits on it (withMaxHeight, withMinWidth ...) where a layout needs them.
inline juce::FlexItem flex_item (juce::Component& c, float grow, juce::FlexItem::Margin margin = {})
{
    return juce::FlexItem (c).withFlex (grow).withMargin (margin);
}

inline juce::FlexItem flex_item (juce::FlexBox& box, float grow, juce::FlexItem::Margin margin = {})
{
    return juce::FlexItem (box).withFlex (grow).withMargin (margin);
}

// No component: an empty item that takes its share of the space.
inline juce::FlexItem flex_item (juce::Component* c, float grow, juce::FlexItem::Margin margin = {})
{
    return (c != nullptr ? juce::FlexItem (*c) : juce::FlexItem()).withFlex (grow).withMargin (margin);
}

} // namespace kel_gui
