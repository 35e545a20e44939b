#pragma once

#include "kel_gui/panels/UIComponent_Base.h"

namespace kel_gui
{

// The performance page's mixer area. It holds no controls yet: it paints the panel background.
//
// Threads: the message thread only.
class PerformanceMixer : public UIComponent_Base
{
public:
    explicit PerformanceMixer (kel_app::AudioApp_Interface* app);

private:
    JUCE_DECLARE_NON_COPYABLE (PerformanceMixer)
};

} // namespace kel_gui
