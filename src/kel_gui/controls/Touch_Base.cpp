/*
 * Detects long presses with a timer and redirects clicks to option buttons, reporting both to
 * long_press_listener. start_long_press arms the timer on press, and timerCallback sets
 * long_press_fired, which the control can read on release.
 */
#include "kel_gui/controls/Touch_Base.h"
#include "kel_app/AppState.h"

namespace kel_gui
{

void Touch_Base::timerCallback (int id)
{
    if (id != long_press_timer)
        return;

    // The timer would repeat until stopped, so stopping it here gives one report per press.
    stopTimer (long_press_timer);

    if (long_press_listener != nullptr)
    {
        long_press_listener->long_press_clicked (dynamic_cast<juce::Component*> (this));
        long_press_fired = true;
    }
}

bool Touch_Base::long_press_armed() const
{
    return long_press_enabled && long_press_listener != nullptr && kel_app::AppState::is_touch();
}

void Touch_Base::start_long_press()
{
    if (! long_press_armed())
        return;

    long_press_fired = false;
    startTimer (long_press_timer, long_press_time);
}

bool Touch_Base::redirect_to_option (juce::Component& control, juce::String const& option_name, juce::ModifierKeys mods,
                                     kel_app::AppState const& state)
{
    if (option_button_names.isEmpty() || long_press_listener == nullptr)
        return false;

    if (mods.isShiftDown() && option_name.isNotEmpty())
    {
        long_press_listener->option_button_clicked (&control, option_name);
        return true;
    }

    // The first name in list order whose value is 1 wins; true tells the caller that the listener
    // was notified.
    for (auto const& name : option_button_names)
        if (state.get_option_button_val (name) == 1)
        {
            long_press_listener->option_button_clicked (&control, name);
            return true;
        }

    return false;
}

} // namespace kel_gui
