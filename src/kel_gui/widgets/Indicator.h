#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace kel_gui
{

// An activity lamp (the settings page's MIDI activity lamps): its owner lights it on each
// event and it goes dark lit_time milliseconds after the last one.
//
// Threads: light() may be called from any thread (the owner lights it from port messages that
// arrive on the MIDI input thread); it only sets the atomic flag and hops to the message thread,
// where the timer is restarted and the lamp repainted. Everything else runs on the message
// thread. The owner stops lighting the lamp before it deletes it.
class Indicator : public juce::Component, private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int default_lit_time_ms = 150;

    explicit Indicator (juce::String const& name = {});
    ~Indicator() override;

    // Lights the lamp and (re)starts its lit time. Any thread.
    void light();
    bool is_lit() const { return lit.load(); }

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override {}
    // Any id: repaint.
    void handleCommandMessage (int id) override;

    // Clears lit, repaints and stops.
    void timerCallback() override;
    using juce::Timer::isTimerRunning;
    using juce::Timer::getTimerInterval;

    int lit_time = default_lit_time_ms;
    juce::Colour lit_colour { juce::Colours::green };
    juce::Colour unlit_colour { juce::Colours::darkgrey };
    std::atomic<bool> lit { false };   // written by light() on any thread and by the timer

private:
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (Indicator)
};

} // namespace kel_gui
