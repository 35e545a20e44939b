#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_gui
{

// A plain component that lays its children out in one row of equal cells, gap pixels of
// margin on each side of every cell (the step sequencer's row of step sliders).
//
// Threads: the message thread only.
class StepContainer : public juce::Component
{
public:
    explicit StepContainer (juce::String const& name = {}) : juce::Component (name) {}
    ~StepContainer() override = default;

    void resized() override;

    int gap = 2;   // horizontal margin on each side of every cell

    JUCE_DECLARE_NON_COPYABLE (StepContainer)
};

} // namespace kel_gui
