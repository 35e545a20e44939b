#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kel_audio_app
{

// The tooltips of a window: the tip of the component the mouse rests on (a juce::TooltipClient)
// shows after a delay, as juce::TooltipWindow shows it, drawn by the default look's
// drawTooltip. A click or a turn of the wheel hides it until the mouse goes to another tip; a
// new tip within half a second of the last shows at once.
//
// Unlike juce::TooltipWindow, which looks at the mouse eight times a second and makes the desktop
// poll it ten times a second for as long as it lives, it hears the window's own mouse events
// (the watched component's and its children's) and runs one timer, only from a move over a tip
// to the end of the delay: a window left alone, the mouse over it or not, runs nothing for it.
//
// Threads: the message thread.
class Hover_Tooltips : private juce::MouseListener, private juce::Timer
{
public:
    Hover_Tooltips (juce::Component& watched, int delay_ms);
    ~Hover_Tooltips() override;

    // Whether a tip waits for the delay to end, and the tip that shows (empty for none).
    bool is_waiting() const { return isTimerRunning(); }
    juce::String shown_tip() const;
    // The end of the delay, as the timer ends it; tests call it instead of waiting.
    void delay_ended() { timerCallback(); }

    // Milliseconds from any start, for when a tip follows on the last; tests set a fake clock.
    std::function<juce::uint32()> now = [] { return juce::Time::getMillisecondCounter(); };

private:
    void mouseEnter (juce::MouseEvent const& e) override { follow (e); }
    void mouseMove (juce::MouseEvent const& e) override { follow (e); }
    void mouseExit (juce::MouseEvent const& e) override;
    void mouseDown (juce::MouseEvent const&) override { dismiss(); }
    void mouseWheelMove (juce::MouseEvent const&, juce::MouseWheelDetails const&) override { dismiss(); }
    void timerCallback() override;

    // The mouse over a component: a new tip waits for the delay (or shows at once right after
    // another); the same tip keeps its time unless the mouse jumped.
    void follow (juce::MouseEvent const& e);
    void dismiss();
    void show (juce::String const& tip, juce::Point<int> screen_position);
    void hide();
    static juce::String tip_for (juce::Component& component);

    struct Tip : juce::Component
    {
        Tip();
        void paint (juce::Graphics& g) override { getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight()); }
        juce::String text;
    };

    juce::Component& m_watched;
    int const m_delay_ms;
    Tip m_tip;
    juce::Component::SafePointer<juce::Component> m_under;   // the component the mouse is over
    juce::String m_under_tip;                                // its tip when the mouse came
    juce::Point<int> m_position;                             // on the screen, at the last move
    bool m_dismissed = false;                                // until the mouse goes to another tip
    juce::uint32 m_hidden_at = 0;                            // when a shown tip last went
};

} // namespace kel_audio_app
