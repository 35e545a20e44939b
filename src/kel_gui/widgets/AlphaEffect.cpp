/*
 * Redraws the component's rendered image at the fixed opacity, or nothing when the clip is empty.
 */
#include "kel_gui/widgets/AlphaEffect.h"

namespace kel_gui
{

void AlphaEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float)
{
    if (! image.isValid() || g.isClipEmpty())
        return;

    g.setOpacity (opacity);
    g.drawImageAt (image, 0, 0);
}

} // namespace kel_gui
