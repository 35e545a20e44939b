#include "kel_gui/keyboard/Keyboard.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_gui
{

namespace
{
    constexpr int control_w = 110;
    constexpr int control_h = 24;
    constexpr int gap = 4;
    constexpr int selector_h = 28;
    constexpr int pad_columns = 8;

    // Columns of the drum grid for a pad count: a square-ish grid, at most pad_columns wide.
    int columns_for (int count)
    {
        if (count <= 4)
            return juce::jmax (1, count);

        return juce::jmin (pad_columns, (int) std::ceil (std::sqrt ((double) count)));
    }
}

//==============================================================================
// Layout

void Keyboard::resized()
{
    auto area = getLocalBounds().reduced (gap);
    layout_controls (area.removeFromLeft (control_w + gap).withTrimmedRight (gap));

    if (channel_selector.isVisible())
        channel_selector.setBounds (area.removeFromTop (selector_h));

    area.removeFromTop (gap);

    if (is_drumpad)
        layout_pads (area);
    else if (piano_view != nullptr)
        piano_view->setBounds (area);
}

void Keyboard::visibilityChanged()
{
    if (is_drumpad)
    {
        show_current_pad_pulse (isVisible());
        return;
    }

    if (isVisible() == (piano_view != nullptr))
        return;

    if (! isVisible())
    {
        piano_view.reset();
        return;
    }

    piano_view = std::make_unique<juce::MidiKeyboardComponent> (keyboard_state,
                                                                 juce::MidiKeyboardComponent::horizontalKeyboard);
    addAndMakeVisible (*piano_view);
    resized();
}

void Keyboard::layout_controls (juce::Rectangle<int> area)
{
    auto place = [&area] (juce::Component& c, int h)
    {
        if (! c.isVisible())
            return;

        c.setBounds (area.removeFromTop (h));
        area.removeFromTop (gap);
    };

    place (hold_button, control_h);
    place (send_off_button, control_h);
    place (fixed_vel_button, control_h);

    for (auto* toggle : { &chords_toggle, &arp_toggle, &link_toggle, &link_quant_toggle,
                          &include_boundary_toggle, &skip_rhythm_toggle })
        place (*toggle, control_h);
}

void Keyboard::layout_pads (juce::Rectangle<int> area)
{
    auto const shown = shown_pad_count();

    if (shown == 0)
        return;

    auto const columns = columns_for (shown);
    auto const rows = (shown + columns - 1) / columns;
    auto const w = area.getWidth() / columns;
    auto const h = area.getHeight() / rows;

    // Pad 0 sits bottom left, as on a hardware pad grid.
    for (int i = 0; i < shown; ++i)
    {
        auto const row = rows - 1 - i / columns;
        auto const column = i % columns;
        pads[i]->setBounds (juce::Rectangle<int> (area.getX() + column * w, area.getY() + row * h, w, h).reduced (2));
    }
}

} // namespace kel_gui
