#include "kel_gui/keyboard/Keyboard.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_gui
{

//==============================================================================
// Playing

void Keyboard::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    auto const* state = get_current_channel_state();

    if (listener == nullptr || state == nullptr)
        return;

    auto const v = state->fixed_velocity ? state->velocity : juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f));
    listener->note_on (state->channel, note, v);
}

void Keyboard::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    if (auto const* state = get_current_channel_state(); listener != nullptr && state != nullptr)
        listener->note_off (state->channel, note);
}

int Keyboard::pad_index (juce::Button const* button) const
{
    for (int i = 0; i < pads.size(); ++i)
        if (pads[i] == button)
            return i;

    return -1;
}

void Keyboard::play_pad (int index, bool down)
{
    if (listener == nullptr || ! juce::isPositiveAndBelow (index, shown_pad_count()))
        return;

    auto const& state = drumpad_states[(size_t) index];

    if (down)
        listener->drum_on (state.part, cell_notes[(size_t) index], state.fixed_velocity ? state.repeat_velocity : 100);
    else
        listener->drum_off (state.part, cell_notes[(size_t) index]);
}

void Keyboard::buttonClicked (juce::Button* button)
{
    if (button == &link_quant_toggle)
    {
        auto const on = link_quant_toggle.getToggleState();

        if (auto* state = get_current_channel_state(); state != nullptr && ! is_drumpad)
            state->link_quant = on;
        else if (is_drumpad && juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()))
            drumpad_states[(size_t) current_pad].link_quant = on;
    }
    else if (button == &hold_button)
    {
        if (auto* state = get_current_channel_state())
            state->hold = hold_button.getToggleState();
    }
}

void Keyboard::buttonStateChanged (juce::Button* button)
{
    auto const index = pad_index (button);

    if (index < 0)
        return;

    auto const down = button->isDown();

    if (down != button->getProperties()["down"].equals (true))
    {
        button->getProperties().set ("down", down);
        play_pad (index, down);
    }
}

} // namespace kel_gui
