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
    constexpr juce::uint32 pad_colour = 0xff3a3a3a;

    // A MyTextButton shows its base text; both change together.
    void set_pad_text (MyTextButton& pad, juce::String const& text)
    {
        pad.text = text;
        pad.setButtonText (text);
    }

    // Columns of the drum grid for a pad count: a square-ish grid, at most pad_columns wide.
    int columns_for (int count)
    {
        if (count <= 4)
            return juce::jmax (1, count);

        return juce::jmin (pad_columns, (int) std::ceil (std::sqrt ((double) count)));
    }
}

//==============================================================================
// Ranges

int Keyboard::checked_root (int root)
{
    return juce::isPositiveAndBelow (root, num_roots) ? root : default_root;
}

int Keyboard::checked_scale (int scale)
{
    return juce::isPositiveAndBelow (scale, num_scales) ? scale : default_scale;
}

int Keyboard::checked_octave (int octave)
{
    return juce::isPositiveAndBelow (octave, max_octaves) ? octave : default_octave;
}

juce::StringArray const& Keyboard::scale_names()
{
    static juce::StringArray const names { "Chromatic", "Major", "Nat Minor", "Harm Minor", "Mel Minor",
                                           "Dorian", "Phrygian", "Lydian", "Mixolydian", "Aeolian",
                                           "Locrian", "Dorian b2", "Lydian #5", "Lydian b7", "Mixolydian b6",
                                           "Locrian #2", "Super Locrian", "Pent Major", "Pent Minor", "Custom" };
    return names;
}

//==============================================================================
// Construction

Keyboard::Keyboard (Listener* l, Mode m, kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, m == Mode::drumpad ? "Drumpad" : "Keyboard"),
      listener (l), mode (m), is_drumpad (m == Mode::drumpad)
{
    cell_notes.fill (-1);
    build_controls();
    refresh_capabilities (true);
}

Keyboard::~Keyboard()
{
    keyboard_state.removeListener (this);

    for (auto* button : { (juce::Button*) &link_quant_toggle, (juce::Button*) &hold_button })
        button->removeListener (this);

    for (auto* pad : pads)
        pad->removeListener (this);

    channel_selector.listener = nullptr;
}

void Keyboard::build_controls()
{
    for (auto* c : std::initializer_list<juce::Component*> { &chords_toggle, &arp_toggle, &link_toggle, &link_quant_toggle,
                                                             &include_boundary_toggle, &skip_rhythm_toggle })
    {
        c->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        addAndMakeVisible (c);
    }

    chords_toggle.setToggleState (true, juce::dontSendNotification);
    include_boundary_toggle.setEnabled (false);

    // The creator shows these when it wants them.
    for (auto* c : std::initializer_list<juce::Component*> { &hold_button, &send_off_button, &channel_selector })
        addChildComponent (c);

    addAndMakeVisible (fixed_vel_button);
    fixed_vel_button.setClickingTogglesState (true);
    hold_button.setClickingTogglesState (true);

    link_quant_toggle.addListener (this);
    hold_button.addListener (this);
    channel_selector.listener = this;

    for (int i = 0; i < num_pads; ++i)
    {
        auto* pad = pads.add (new MyTextButton ("Pad" + juce::String (i)));
        set_pad_text (*pad, {});
        pad->addListener (this);
        addChildComponent (pad);
    }

    if (! is_drumpad)
        keyboard_state.addListener (this);
}

//==============================================================================
// Operations

kel_app::AppState* Keyboard::get_app_state()
{
    if (auto* application = get_app())
        return &application->get_app_state();

    return kel_app::AppState::m_p_instance;
}

Keyboard::KeyboardChannelState* Keyboard::get_current_channel_state()
{
    if (! juce::isPositiveAndBelow (current_channel, (int) channel_states.size()))
        return nullptr;

    return &channel_states[(size_t) current_channel];
}

void Keyboard::refresh_capabilities (bool)
{
    // No on-screen arpeggiator in this application: the toggle stays off and disabled.
    arp_toggle.setToggleState (false, juce::dontSendNotification);
    arp_toggle.setEnabled (false);
}

void Keyboard::update_channel_names (bool store)
{
    juce::StringArray names;

    for (auto const& state : channel_states)
        names.add (state.name);

    if (channel_selector.get_num_cells() < names.size())
    {
        auto options = channel_selector.get_options();
        auto const selected = channel_selector.get_selected_index();
        channel_selector.init (juce::jmax (1, names.size()), 1, names, options);
        channel_selector.set_selected_item_index (selected, false);
    }
    else
    {
        channel_selector.set_items (names, false, false);
    }

    if (! store)
        return;

    if (auto* state = get_app_state())
        state->set_setting ("keyboard_channel_names", names.joinIntoString (","), true);
}

int Keyboard::shown_pad_count() const
{
    return is_drumpad ? juce::jmin (num_pads, (int) drumpad_states.size()) : 0;
}

void Keyboard::populate_cells (bool relayout)
{
    cell_notes.fill (-1);
    auto const shown = shown_pad_count();

    for (int i = 0; i < num_pads; ++i)
    {
        auto* pad = pads[i];
        pad->pulse (false, juce::Colours::transparentBlack, 0.0f);

        if (i >= shown)
        {
            pad->setVisible (false);
            continue;
        }

        auto const& state = drumpad_states[(size_t) i];
        cell_notes[(size_t) i] = juce::jlimit (0, 127, state.note);
        set_pad_text (*pad, state.name.isNotEmpty() ? state.name : juce::MidiMessage::getMidiNoteName (cell_notes[(size_t) i], true, true, 3));
        pad->on_colour = juce::Colour (pad_colour);
        pad->setColour (juce::TextButton::buttonColourId, pad->on_colour);
        pad->setVisible (true);
    }

    show_current_pad_pulse (isVisible());

    if (relayout)
        resized();
}

void Keyboard::show_arp_pads (juce::Array<int> const& notes, juce::Array<int> const&)
{
    auto const* state = get_current_channel_state();
    auto const channel_colour = state != nullptr ? state->colour : juce::Colours::white;

    for (int i = 0; i < num_pads; ++i)
    {
        auto const in_arp = cell_notes[(size_t) i] >= 0 && notes.contains (cell_notes[(size_t) i]);

        if (in_arp)
            pads[i]->pulse (true, channel_colour, 0.5f);
        else if (pads[i]->is_pulsing())
            pads[i]->pulse (false, juce::Colours::transparentBlack, 0.0f);
    }
}

void Keyboard::show_current_channel()
{
    if (auto const* state = get_current_channel_state())
    {
        link_quant_toggle.setToggleState (state->link_quant, juce::dontSendNotification);
        hold_button.setToggleState (state->hold, juce::dontSendNotification);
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

void Keyboard::selection_clicked (juce::Component* grid, int index, juce::String const&, int)
{
    if (grid != &channel_selector || ! juce::isPositiveAndBelow (index, (int) channel_states.size()))
        return;

    current_channel = index;
    show_current_channel();
}

// The current pad pulses while the pads are on screen; hidden pads keep no pulse timer running.
void Keyboard::show_current_pad_pulse (bool on)
{
    if (! juce::isPositiveAndBelow (current_pad, shown_pad_count()))
        return;

    auto& pad = *pads[current_pad];

    if (on)
        pad.pulse (true, pad.on_colour.brighter (0.6f), 0.5f);
    else
        pad.pulse (false, juce::Colours::transparentBlack, 0.0f);
}

} // namespace kel_gui
