/*
 * Turns mouse gestures on one cell into notes, repeats, after-touch and arpeggio changes, and
 * gives the cell its note and colours. A press splits by mode: a drum pad reports straight to the
 * listener, while a keyboard cell plays through the owning Keyboard, which also holds the state
 * the cells share, such as the current pad, the held notes and the shared velocity. press() marks
 * the cell as down, and drag() and release() do nothing without that mark. The note and channel
 * that were started are remembered, so that release ends those rather than whatever the cell shows
 * by then.
 */
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/controls/Input_Gate.h"

namespace kel_gui
{

Keyboard::Pad::Pad (Keyboard& owner, int i) : MyTextButton ("Pad" + juce::String (i)), keyboard (owner), index (i)
{
    image_index = -1;   // drawn in the cell's own colours, never from the skin's images
    text = {};
    setButtonText ({});
    colours = { juce::Colours::black, juce::Colours::black };
}

// Height of the touch as 0..100, with the top edge at 100. In a cell 80 high, y = 20 gives 100 -
// 25 = 75. A drag beyond the cell is clamped to the range, and the height counts as at least 1 to
// avoid dividing by zero.
int Keyboard::Pad::touch_level (int y) const
{
    auto const h = juce::jmax (1, getHeight());
    return juce::jlimit (0, 100, 100 - (int) (100.0 * y / h));
}

// The cell's own note wins; at -1 the grid's table decides, which also holds -1 for a blank cell.
// Callers therefore still have to check for a negative result.
int Keyboard::Pad::played_note() const
{
    return note != -1 ? note : keyboard.cell_notes[(size_t) index];
}

// Each text colour is derived from its own background, so the label stays readable both held and
// not held.
void Keyboard::Pad::set_cell (int new_note, juce::String const& label, CellColours background)
{
    note = new_note;
    colours = background;
    on_colour = background.on;
    text = label;
    setButtonText (label);
    setColour (juce::TextButton::buttonColourId, background.off);
    setColour (juce::TextButton::buttonOnColourId, background.on);
    setColour (juce::TextButton::textColourOffId, text_colour_for (background.off));
    setColour (juce::TextButton::textColourOnId, text_colour_for (background.on));
}

void Keyboard::Pad::stop_pulse()
{
    pulse (false, colours.off, 0.8f);
}

//==============================================================================
// Gestures

void Keyboard::Pad::mouseDown (juce::MouseEvent const& e)
{
    MyTextButton::mouseDown (e);

    // A pad on a disabled page, or behind an open grid or a dialog, plays nothing.
    if (Input_Gate::takes_press (*this))
        press (e.getPosition().y);
}

void Keyboard::Pad::mouseDrag (juce::MouseEvent const& e)
{
    MyTextButton::mouseDrag (e);
    drag (e.getPosition().y);
}

void Keyboard::Pad::mouseUp (juce::MouseEvent const& e)
{
    MyTextButton::mouseUp (e);
    release();
}

void Keyboard::Pad::press (int y)
{
    // A blank cell returns before is_down is set, so the drag and release that follow are ignored
    // too.
    if (played_note() < 0)
        return;

    is_down = true;
    auto const level = touch_level (y);

    if (! keyboard.is_drumpad)
        return press_cell (level);

    press_drum_pad (keyboard.fixed_velocity() ? keyboard.fixed_velocity_value() : velocity_of_level (level));
}

void Keyboard::Pad::press_drum_pad (int velocity)
{
    auto& k = keyboard;
    auto const old_pad = k.current_pad;

    if (juce::isPositiveAndBelow (old_pad, num_pads))
        k.pads[old_pad]->stop_pulse();

    // Set before update_repeat_running_state() below, which labels the current pad.
    k.current_pad = index;
    auto* record = juce::isPositiveAndBelow (index, (int) k.drumpad_states.size()) ? &k.drumpad_states[(size_t) index] : nullptr;

    // While "Select" is down neither branch runs: the press makes the pad current and silent. A
    // pad without a record plays a plain note, so record is never null in the second branch.
    if (! k.select_held && (record == nullptr || record->repeat_rate == 0))
    {
        if (k.listener != nullptr)
            k.listener->drum_on (part, note, velocity);

        sounding_note = note;
    }
    else if (! k.select_held)
    {
        if (k.listener != nullptr)
            k.listener->repeat_note (index, note, velocity, 0);

        record->repeat_running = true;
        k.update_repeat_running_state();
    }

    // The controls follow the newly chosen pad. No notification is sent, as showing its values is
    // no edit by the user.
    if (record != nullptr && old_pad != index)
    {
        k.vel_slider.setValue (record->repeat_velocity, juce::dontSendNotification);
        k.fixed_vel_button.setToggleState (record->fixed_velocity, juce::dontSendNotification);
        k.link_quant_toggle.setToggleState (record->link_quant, juce::dontSendNotification);
    }

    pulse (true, colours.on, 0.5f);
}

void Keyboard::Pad::press_cell (int level)
{
    auto& k = keyboard;
    auto* state = k.get_current_channel_state();
    auto const n = played_note();

    if (state == nullptr)
        return;

    // The arpeggio route skips the shared velocity and the held-note flags below.
    if (k.arp_on)
        return press_arp_cell (level);

    // A cell that is already in use sends after-touch instead of starting its note again.
    if (in_arp && k.after_touch_held)
    {
        if (k.listener != nullptr)
            k.listener->poly_after_touch (state->channel, n, velocity_of_level (level));

        return;
    }

    in_arp = true;
    arp_note_velocity = -1;
    auto velocity = k.show_cells == 1 && k.velocity_sensitive() && ! k.fixed_velocity() ? velocity_of_level (level)
                                                                                      : k.fixed_velocity_value();

    // The first press opens the window and sets the velocity for the presses that land in it. If
    // it has 90 and a second cell struck 5 ms later works out at 40, both play at 90.
    if (! k.shared_velocity_pending)
    {
        k.shared_velocity_pending = true;
        k.shared_velocity = velocity;
        k.startTimer (shared_velocity_ms);
    }
    else
    {
        velocity = k.shared_velocity;
    }

    light_duplicates (true);
    state->held_notes[(size_t) n] = true;
    // Kept because the current channel may change before the release.
    sounding_channel = k.current_channel;
    sounding_note = n;
    k.send_note_on (sounding_channel, n, velocity);

    // "After Touch" takes the place of "Send Off" while notes are held; release_cell() swaps them
    // back.
    if (k.keyboard_options.pad_after_touch && k.velocity_sensitive())
    {
        k.after_touch_button.setBounds (k.send_off_button.getBounds());
        k.after_touch_button.setVisible (true);
        k.after_touch_button.toFront (false);
        k.send_off_button.setVisible (false);
    }
}

// While the arpeggiator is on a press adds the cell to the arpeggio, or takes it out again.
void Keyboard::Pad::press_arp_cell (int level)
{
    auto& k = keyboard;
    auto& slider = *k.pad_sliders[index];
    auto const velocity = k.fixed_velocity() ? k.fixed_velocity_value() : velocity_of_level (level);

    if (! in_arp)
    {
        pulse (true, colours.on, 0.8f);
        slider.setVisible (k.hold_on && k.velocity_sensitive());
        in_arp = true;
        arp_note_velocity = k.velocity_sensitive() ? velocity : -1;
        slider.setValue (velocity, juce::dontSendNotification);
    }
    else
    {
        stop_pulse();
        slider.setVisible (false);
        in_arp = false;
        arp_note_velocity = -1;
    }

    // With "Hold" down, release() leaves the cell in the arpeggio until a second press; with it
    // up, the release takes the cell out.
    k.generate_arp (false);
}

void Keyboard::Pad::drag (int y)
{
    auto& k = keyboard;
    auto const n = played_note();

    if (n < 0 || ! is_down)
        return;

    auto const value = velocity_of_level (touch_level (y));

    if (k.is_drumpad)
    {
        auto* record = juce::isPositiveAndBelow (index, (int) k.drumpad_states.size()) ? &k.drumpad_states[(size_t) index] : nullptr;

        // Only a repeating pad follows the drag, since a single hit already has its velocity.
        // "Fixed" blocks the change.
        if (record != nullptr && record->repeat_rate != 0 && ! k.fixed_velocity())
        {
            record->repeat_velocity = value;

            if (k.listener != nullptr)
                k.listener->repeat_vel (index, value);
        }

        return;
    }

    auto const* state = k.get_current_channel_state();

    // The held flag is tested on the current channel, so a note that channel does not hold sends
    // nothing.
    if (k.after_touch_held && state != nullptr && state->held_notes[(size_t) n] && k.listener != nullptr)
    {
        k.listener->poly_after_touch (state->channel, n, value);
    }
    else if (! k.after_touch_held && k.arp_on && ! k.hold_on && k.velocity_sensitive() && in_arp)
    {
        arp_note_velocity = value;
        k.generate_arp (false);
    }
}

void Keyboard::Pad::release()
{
    if (! is_down)
        return;

    is_down = false;

    // The cell is no longer down but keeps its sounding note and lit state, so lifting the mouse
    // ends nothing while either button is down.
    if (keyboard.hold_on || keyboard.after_touch_held)
        return;

    if (keyboard.is_drumpad)
        return release_drum_pad();

    release_cell();
}

void Keyboard::Pad::release_drum_pad()
{
    auto& k = keyboard;
    auto* record = juce::isPositiveAndBelow (index, (int) k.drumpad_states.size()) ? &k.drumpad_states[(size_t) index] : nullptr;

    if (record != nullptr && record->repeat_rate != 0)
    {
        // A latched repeat runs on after the release. Otherwise the listener gets -1 for both note
        // and velocity.
        if (! record->repeat_latched)
        {
            record->repeat_running = false;

            if (k.listener != nullptr)
                k.listener->repeat_note (index, -1, -1, 0);
        }

        return;
    }

    if (sounding_note != -1 && k.listener != nullptr)
        k.listener->drum_off (part, sounding_note);

    sounding_note = -1;
}

void Keyboard::Pad::release_cell()
{
    auto& k = keyboard;

    if (juce::isPositiveAndBelow (sounding_channel, (int) k.channel_states.size()))
    {
        auto const& flags = k.channel_states[(size_t) sounding_channel].held_notes;

        // Counted before send_note_off() below, so a count of 1 stands for the last held note and
        // not for one that remains.
        if (std::count (flags.begin(), flags.end(), true) == 1)
        {
            k.after_touch_button.setVisible (false);
            k.send_off_button.setVisible (true);
        }
    }

    light_duplicates (false);
    // Cleared before generate_arp(), which gathers the cells still in the arpeggio.
    in_arp = false;
    arp_note_velocity = -1;

    if (k.arp_on)
    {
        stop_pulse();
        k.pad_sliders[index]->setVisible (false);
        k.generate_arp (false);
        return;
    }

    if (sounding_note == -1)
        return;

    k.send_note_off (sounding_channel, sounding_note);
    sounding_note = -1;
}

// Every cell of the note shows held (or not): a note present twice on the grid lights twice.
void Keyboard::Pad::light_duplicates (bool on)
{
    auto const n = played_note();

    for (int i = 0; i < num_pads; ++i)
        if (keyboard.cell_notes[(size_t) i] == n)
            keyboard.pads[i]->setToggleState (on, juce::dontSendNotification);
}

} // namespace kel_gui
