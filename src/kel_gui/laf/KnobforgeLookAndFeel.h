#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// The application's look and feel: knobs in four vector styles or from an image skin, faders,
// buttons, toggles, combos, labels and windows in the application's own style. It reads the
// current skin (kel_app::AppState::m_current_skin) at each paint, so a skin change shows at the
// next repaint.
//
// Threads: the message thread.
class KnobforgeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The integer is not read.
    explicit KnobforgeLookAndFeel (int = 0);
    ~KnobforgeLookAndFeel() override;

    //==========================================================================
    // Sliders and knobs (KnobforgeLookAndFeel_Sliders.cpp)

    //==========================================================================
    // Buttons, toggles, combos, labels and windows (KnobforgeLookAndFeel_Buttons.cpp)

private:
    //==========================================================================
    // Sliders and knobs: private

    //==========================================================================
    // Buttons, toggles, combos, labels and windows: private
};

} // namespace kel_gui
