#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel_app { class AppState; }

namespace kel_gui
{

// The long press of a touch layout and the option-button redirection every control shares.
// Holding a control for long_press_time (on a tablet or phone) reports a long press to the
// listener; the release after it is reported instead of a click. Timer 0 is the long press.
//
// Threads: the message thread.
class Touch_Base : public juce::MultiTimer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual bool long_press_clicked (juce::Component*) { return false; }
        virtual void long_press_released (juce::Component*) {}
        virtual bool option_button_clicked (juce::Component*, juce::String const&) { return false; }
    };

    static constexpr int long_press_timer = 0;

    ~Touch_Base() override { stopTimer (long_press_timer); }

    // Timer 0: stops itself and reports the long press of the control it belongs to.
    void timerCallback (int id) override;

    // Starts timer 0 for a press on a tablet or phone, when long press is on and a listener set.
    void start_long_press();
    bool long_press_armed() const;
    // A press redirected to an application option button: with Shift held, the control's own
    // option name; else the first of option_button_names whose value is 1 in the state. The name
    // goes to the listener's option_button_clicked. True when one was reported.
    bool redirect_to_option (juce::Component& control, juce::String const& option_name, juce::ModifierKeys mods,
                             kel_app::AppState const& state);

    Listener* long_press_listener = nullptr;
    juce::Component* container = nullptr;        // holds the moved component (keyboard avoidance)
    juce::Component* moved_component = nullptr;  // moved up while a label's editor is open
    int keyboard_offset = 0;
    bool long_press_enabled = false;
    bool long_press_fired = false;
    int long_press_time = 300;
    juce::StringArray option_button_names;       // option buttons whose held state redirects a press
};

} // namespace kel_gui
