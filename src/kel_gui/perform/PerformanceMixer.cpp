#include "kel_gui/perform/PerformanceMixer.h"

namespace kel_gui
{

PerformanceMixer::PerformanceMixer (kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, "PerformanceMixer")
{
}

} // namespace kel_gui
