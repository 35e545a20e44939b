#include "kel_gui/laf/KnobforgeLookAndFeel.h"
#include "kel_gui/laf/KnobFace.h"

namespace kel_gui
{

KnobforgeLookAndFeel::KnobforgeLookAndFeel (int)
    : knob_face (KnobFace::parse (KnobFace::svg_text()))
{
}

KnobforgeLookAndFeel::~KnobforgeLookAndFeel() = default;

} // namespace kel_gui
