/*
 * Gives every child an equal share of the width; neighbouring cells stand twice gap apart, 4
 * pixels at the default.
 */
#include "kel_gui/widgets/StepContainer.h"

namespace kel_gui
{

void StepContainer::resized()
{
    juce::FlexBox row;

    for (auto* child : getChildren())
        row.items.add (juce::FlexItem (*child)
                           .withFlex (1.0f, 1.0f, 0.0f)
                           .withMargin (juce::FlexItem::Margin (0.0f, (float) gap, 0.0f, (float) gap)));

    row.performLayout (getLocalBounds());
}

} // namespace kel_gui
