/*
 * Builds the look with a knob face parsed from the built-in SVG text and hands two framework hooks
 * to the platform layer: typeface lookup goes over whole, while a menu window first gets JUCE's
 * own preparation.
 */
#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "platform/MenuCloseRepaint.h"
#include "platform/SystemTypeface.h"
#include "kel_gui/laf/KnobFace.h"

namespace kel_gui
{

KnobforgeLookAndFeel::KnobforgeLookAndFeel (int)
    : knob_face (KnobFace::parse (KnobFace::svg_text()))
{
}

KnobforgeLookAndFeel::~KnobforgeLookAndFeel() = default;

juce::Typeface::Ptr KnobforgeLookAndFeel::getTypefaceForFont (juce::Font const& font)
{
    return kel_platform::system_typeface_for (font);
}

void KnobforgeLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    juce::LookAndFeel_V3::preparePopupMenuWindow (window);
    kel_platform::repaint_under_when_closed (window);
}

} // namespace kel_gui
