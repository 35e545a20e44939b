#include "kel_gui/laf/KnobforgeLookAndFeel.h"

namespace kel_gui
{

KnobforgeLookAndFeel::KnobforgeLookAndFeel (int) {}

} // namespace kel_gui
