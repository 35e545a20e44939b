#include "kel_gui/widgets/Indicator.h"

namespace kel_gui
{

Indicator::Indicator (juce::String const& name) : juce::Component (name)
{
    setOpaque (true);
}

Indicator::~Indicator()
{
    cancelPendingUpdate();
    stopTimer();
}

void Indicator::light()
{
    lit = true;
    triggerAsyncUpdate();
}

void Indicator::handleAsyncUpdate()
{
    // Lit again here: the timer may have cleared the flag between light() and this hop.
    lit = true;
    startTimer (lit_time);
    repaint();
}

void Indicator::handleCommandMessage (int)
{
    repaint();
}

void Indicator::timerCallback()
{
    lit = false;
    repaint();
    stopTimer();
}

void Indicator::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.fillAll (lit ? lit_colour : unlit_colour);
}

} // namespace kel_gui
