#include "kel_gui/laf/KnobforgeLookAndFeel.h"

namespace kel_gui
{

KnobforgeLookAndFeel::KnobforgeLookAndFeel (int) {}

KnobforgeLookAndFeel::~KnobforgeLookAndFeel() = default;

} // namespace kel_gui
