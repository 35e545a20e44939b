#include "kel_gui/keyboard/Keyboard.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"

namespace kel_gui
{

namespace
{
    constexpr juce::uint32 pad_colour = 0xff3a3a3a;

    // A MyTextButton shows its base text; both change together.
    void set_pad_text (MyTextButton& pad, juce::String const& text)
    {
        pad.text = text;
        pad.setButtonText (text);
    }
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
