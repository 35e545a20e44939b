/*
 * Builds the performance controls, fills their lists and turns their events into listener calls
 * and record changes. The performance_ handlers see an event before the common ones do: true means
 * it is finished, false lets the common handler go on. Most values go both to the listener and
 * into the record of the channel or drum pad, from which a channel switch can show them again. The
 * listener and the channel record may each be null; without a record the channel number passed on
 * is -1. Several steps switch another button with a synchronous notification, so handlers run
 * nested and the order of assignments matters.
 */
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_app/AppState.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/keyboard/KeyboardTables.h"
#include "kel_gui/keyboard/Keyboard_Metrics.h"

// The performance controls beyond notes and cells: bend, modulation and after-touch, the
// arpeggiator and note-repeat controls (built and wired; this application never switches the
// arpeggiator on and its drum-pad layout places no repeat control), the chord latch and
// configure buttons and the custom scale editor.

namespace kel_gui
{

namespace
{
    using M = Keyboard_Metrics;

    // Added to the slider value before it is sent: -8192 becomes 0, the middle 0 becomes 8192 and
    // 8191 becomes 16383, the full 14-bit range of a MIDI pitch bend.
    constexpr int bend_centre = 8192;
    // Works the same way for modulation: the slider's -64..63 becomes 0..127.
    constexpr int mod_centre = 64;
    constexpr int num_note_sliders = 16;
    constexpr int num_rhythm_steps = 16;
    constexpr int default_arp_rate = 7;          // "1/16"

    // The arpeggio orders whose boundary notes may be played twice: "Up/Down", "Down/Up",
    // "Conv/Div", "Pinky U/D" and "Thumb U/D".
    bool has_boundary_notes (int order)
    {
        // The numbers are positions in arp_order_names(), so inserting or moving an entry there
        // means changing them here.
        return order == 2 || order == 3 || order == 6 || order == 9 || order == 12;
    }

    // One row of the slider table below; notification decides whether the initial value is
    // reported to listeners.
    struct Slider_Setup
    {
        MySlider* slider;
        double low, high, initial;
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition text_box;
        juce::NotificationType notification;
    };
}

//==============================================================================
// Construction

void Keyboard::build_performance_controls()
{
    using S = juce::Slider;
    Slider_Setup const sliders[] = {
        { &bend_slider, -8192, 8191, 0, S::LinearVertical, S::NoTextBox, juce::dontSendNotification },
        { &mod_slider, -64, 63, 0, S::LinearVertical, S::NoTextBox, juce::dontSendNotification },
        { &at_slider, 0, 127, 0, S::LinearVertical, S::NoTextBox, juce::dontSendNotification },
        { &arp_len_slider, 1, 16, 1, S::LinearHorizontal, S::TextBoxBelow, juce::sendNotificationSync },
        { &gate_slider, 10, 150, 80, S::LinearHorizontal, S::TextBoxRight, juce::sendNotificationSync },
        { &octaves_slider, 0, 8, 0, S::LinearHorizontal, S::TextBoxRight, juce::dontSendNotification },
        { &tempo_slider, 20, 240, 120, S::LinearHorizontal, S::TextBoxRight, juce::dontSendNotification },
        { &swing_slider, 50, 100, 50, S::LinearHorizontal, S::TextBoxRight, juce::dontSendNotification },
        { &octave_slider, -2, 6, 0, S::LinearHorizontal, S::NoTextBox, juce::dontSendNotification },
    };

    for (auto const& s : sliders)
    {
        // addChildComponent leaves a component hidden; it has to be made visible separately.
        addChildComponent (s.slider);
        s.slider->set_style (s.style, s.text_box, false, M::slider_value_w, M::value_box_h);
        s.slider->setRange (s.low, s.high, 1.0);
        s.slider->addListener (this);
        // The range is set first because JUCE limits a value to the range in force. The listener
        // is already added, so a row with sendNotificationSync runs the slider handlers when its
        // initial value changes the slider, as 80 does for gate_slider.
        s.slider->setValue (s.initial, s.notification);
    }

    bend_slider.setDoubleClickReturnValue (true, 0.0);

    // A value box reads the slider's name before its value.
    for (auto* slider : { &vel_slider, &mod_slider, &bend_slider, &at_slider, &tempo_slider, &octaves_slider, &gate_slider })
    {
        slider->textFromValueFunction = [slider] (double v) { return slider->getName() + " " + juce::String (juce::roundToInt (v)); };
        // The initial value was set before the text function existed, so the text has to be made
        // again.
        slider->updateText();
    }

    for (auto* slider : { &mod_slider, &bend_slider, &at_slider })
        slider->set_has_label (true, -1, MySlider::default_caption_font_size, 0, 0, {});

    for (auto* toggle : { &arp_toggle, &include_boundary_toggle, &skip_rhythm_toggle })
        toggle->addListener (this);

    for (auto* button : performance_buttons())
    {
        addChildComponent (button);
        button->addListener (this);
    }

    // JUCE flips such a button before it reports the click, so performance_button_clicked reads
    // the new state.
    for (auto* toggle : { &auto_button, &config_button, &latch_button, &conf_button, &iso_button })
        toggle->setClickingTogglesState (true);

    auto_button.setToggleState (true, juce::dontSendNotification);
    iso_button.setToggleState (true, juce::dontSendNotification);
    select_button.onStateChange = [this] { select_held = select_button.isDown(); };

    for (auto* combo : { &arp_type_combo, &arp_rate_combo, &arp_reset_combo })
    {
        addChildComponent (combo);
        combo->drop_down_over (*this);
        combo->addListener (this);
    }

    // A long press on a channel's cell (tablets and phones) configures the channel.
    Selection_Options channel_options = channel_selector.get_options();
    // The grid's present options are copied and only the touch listener is changed, because init
    // takes a whole set of options.
    channel_options.touch_listener = this;
    quietly (channel_selector, [&] { channel_selector.init (1, 1, juce::StringArray(), channel_options); });

    for (auto* grid : { &chord_config_selector, &chord_inv_selector, &repeat_selector })
    {
        addChildComponent (grid);
        grid->listener = this;
        // selection_released has no branch for these three grids; their picks are handled in
        // performance_grid_clicked.
        grid->report_on_release = false;
    }

    for (int i = 0; i < num_note_sliders; ++i)
    {
        auto* slider = note_sliders.add (new NoteSlider ("Note " + juce::String (i + 1), 0));
        slider->setSliderStyle (S::IncDecButtons);
        slider->setTextBoxStyle (S::TextBoxAbove, false, M::note_value_w, M::value_box_h);
        slider->setColour (S::textBoxTextColourId, juce::Colours::white);
        slider->setColour (S::textBoxBackgroundColourId, juce::Colours::black);
        slider->setRange (0.0, 108.0, 1.0);
        slider->setValue (36.0, juce::dontSendNotification);
        slider->setEnabled (i == 0);
        addChildComponent (slider);
    }

    for (int i = 0; i < num_rhythm_steps; ++i)
    {
        auto* step = rhythm_buttons.add (new MyToggleButton ({}));
        // rhythm_changed reads all 16 buttons, so no step may report a change while this loop is
        // still adding them.
        step->setToggleState (true, juce::dontSendNotification);
        step->addListener (this);
        addChildComponent (step);
    }

    // performance_combo_changed uses the editor without a null check, so it must exist before
    // scale_combo reports a change.
    custom_scale_editor = std::make_unique<CustomScale> (get_app());
    custom_scale_editor->add_listener (this);
    addChildComponent (*custom_scale_editor);
    custom_scale_editor->load (0, true);
    custom_scale_editor->setEnabled (false);
}

// The count is part of the return type, so adding a button means changing it here and in the
// declaration.
std::array<MyTextButton*, 13> Keyboard::performance_buttons()
{
    return { &send_button, &stop_button, &rand_button, &iso_button, &auto_button, &config_button, &latch_button,
             &conf_button, &shift_up_button, &shift_down_button, &octave_up_button, &octave_down_button, &select_button };
}

// Keyboard mode: the lists of the arpeggiator combos, the custom scale the settings name, and the
// editor enabled exactly while the scale is "Custom".
void Keyboard::restore_performance_settings()
{
    MultiCombo::Options options;
    arp_type_combo.init (M::arp_type_columns, M::arp_type_rows, arp_order_names(), options);
    arp_reset_combo.init (M::arp_reset_columns, M::arp_reset_rows, arp_reset_names(), options);
    quietly (chord_config_selector, [&] { chord_config_selector.init (M::chord_config_columns, M::chord_config_rows, g_chord_names, options); });
    Selection_Options inversions;
    inversions.first_number = -1;
    quietly (chord_inv_selector, [&] { chord_inv_selector.init (M::chord_inv_columns, M::chord_inv_rows, inversions, 0); });

    custom_scale_editor->load ((int) get_setting ("keyboard_custom_scale_0"), true);
    // performance_combo_changed and show_performance_controls keep the same rule when the scale or
    // the channel changes.
    custom_scale_editor->setEnabled (scale_combo.get_selected_grid_index() == custom_scale);
}

// The rate lists: the drum pads' "Repeat" grid ("None" and the rates), the keyboard's "ArpRate".
void Keyboard::refresh_rate_lists (bool select_default)
{
    MultiCombo::Options options;

    if (is_drumpad)
    {
        // "None" comes first here, so an index is one higher than in rate_names(): "1/16" is 7
        // there and 8 here. choose_repeat_rate takes the 1 off again.
        quietly (repeat_selector, [&] { repeat_selector.init (M::rate_columns, M::rate_rows, repeat_rate_names(), options); });
    }
    else
    {
        arp_rate_combo.init (M::rate_columns, M::rate_rows, rate_names(), options);

        // Without a notification the default only shows in the combo; performance_combo_changed
        // does not run, so neither the listener nor the channel record receives it.
        if (select_default)
            arp_rate_combo.select_grid_index (default_arp_rate, juce::dontSendNotification);
    }

    // The casts give the list one common element type, since the buttons and the sliders are of
    // different classes.
    for (juce::Component* c : { (juce::Component*) &shift_up_button, (juce::Component*) &shift_down_button,
                                (juce::Component*) &octave_up_button, (juce::Component*) &octave_down_button,
                                (juce::Component*) &gate_slider, (juce::Component*) &octaves_slider,
                                (juce::Component*) &swing_slider, (juce::Component*) &conf_button })
        c->setEnabled (true);
}

//==============================================================================
// Buttons

// True when the click is handled here in full; the controls the common handler also knows
// ("Chords") get their extra steps here first.
bool Keyboard::performance_button_clicked (juce::Button* button)
{
    auto const on = button->getToggleState();
    auto* state = get_current_channel_state();
    auto const channel = state != nullptr ? state->channel : -1;

    if (button == &chords_toggle)
    {
        // The synchronous notification runs set_arp (false) before the common handler sets
        // chords_enabled, so the two modes are not on together.
        if (arp_on)
            arp_toggle.setToggleState (false, juce::sendNotificationSync);

        if (! on)
        {
            // The latch goes out first because close_chord_type_chooser drops the current chord
            // only when the latch is off.
            latch_button.setToggleState (false, juce::sendNotificationSync);
            close_chord_type_chooser();
        }

        // The common handler still has to store the setting, update chords_enabled and lay out the
        // controls.
        return false;
    }

    if (button == &arp_toggle)
        return set_arp (on), true;

    if (button == &conf_button)
    {
        // The latch is released whether "Conf" goes on or off; only switching it off also closes
        // the chooser.
        latch_button.setToggleState (false, juce::sendNotificationSync);

        if (! on)
            close_chord_type_chooser();

        return true;
    }

    if (button == &latch_button)
        return is_drumpad ? set_repeat_latch (on) : set_chord_latch (on), true;

    if (button == &shift_up_button || button == &shift_down_button)
    {
        // The first entry, index 0, means a shift of 1. With nothing selected the index is -1, the
        // amount is 0 and nothing moves.
        auto const amount = arp_shift_combo.get_selected_grid_index() + 1;

        if (amount > 0)
            shift_arp (button == &shift_up_button ? amount : -amount);

        return true;
    }

    if (button == &octave_up_button || button == &octave_down_button)
        return shift_arp (button == &octave_up_button ? 12 : -12), true;

    // The steps are recognised by membership of rhythm_buttons. Which one was clicked does not
    // matter, as rhythm_changed reads the whole pattern.
    if (auto* step = dynamic_cast<MyToggleButton*> (button); step != nullptr && rhythm_buttons.contains (step))
        return rhythm_changed (state), true;

    if (button != &include_boundary_toggle && button != &skip_rhythm_toggle)
        return false;

    if (listener != nullptr && button == &include_boundary_toggle)
        listener->arp_include_boundary_notes (channel, on);
    else if (listener != nullptr)
        listener->arp_rhythm_skips_notes (channel, on);

    return true;
}

// The 16 steps go to the channel's record and to the arpeggiator.
void Keyboard::rhythm_changed (KeyboardChannelState* state)
{
    juce::Array<bool> pattern;

    for (int i = 0; i < num_rhythm_steps; ++i)
    {
        pattern.add (rhythm_buttons[i]->getToggleState());

        if (state != nullptr)
            state->arp_rhythm[(size_t) i] = pattern.getLast();
    }

    if (listener != nullptr)
        listener->arp_rhythm (state != nullptr ? state->channel : -1, pattern);
}

// "Arp" and "Chords" exclude each other; "Hold" latches the arpeggio while "Arp" is on.
void Keyboard::set_arp (bool on)
{
    // arp_on is still false here, so the nested click on "Chords" does not switch "Arp" off again.
    if (on && chords_enabled)
        chords_toggle.setToggleState (false, juce::sendNotificationSync);

    hold_button.setButtonText (on ? "Latch" : "Hold");
    // As a toggle the button stays lit after the click, which buttonStateChanged takes as held
    // while arp_on is set.
    hold_button.setClickingTogglesState (on);

    if (! on)
    {
        // No notification is sent, so hold_changed does not run and hold_on has to be cleared
        // separately.
        hold_button.setToggleState (false, juce::dontSendNotification);
        hold_on = false;
    }

    set_setting ("keyboard_arp", on);
    arp_on = on;
    resized();
}

// While the chord "Latch" is on, a chord slot stays selected after its cell is let go; switching
// it off releases the latched chord.
void Keyboard::set_chord_latch (bool on)
{
    auto options = chord_selector.get_options();
    options.keep_selection = on;
    // The selection and the items are copied before init sets the grid up again with the new
    // options.
    auto const selected = chord_selector.get_selected_index();
    auto const items = chord_selector.get_items();

    quietly (chord_selector, [&]
    {
        chord_selector.init (1, num_chord_slots, items, options);
        chord_selector.set_selected_item_index (on ? selected : -1, false);
        chord_selector.show_selection (false, ! on);
    });

    if (on)
        return;

    // The latch button is already off, so chord_released clears the current chord unless the type
    // chooser is open.
    if (selected >= 0)
        selection_released (&chord_selector, selected, items[selected]);

    // chord_released leaves the inversions visible while "Conf" is on; unlatching hides them in
    // either case.
    chord_inv_selector.setVisible (false);
}

// While a pad's repeat is latched, its repeat rate stays selected; unlatching stops the repeat.
void Keyboard::set_repeat_latch (bool on)
{
    if (! juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()))
        return;

    auto& pad = drumpad_states[(size_t) current_pad];
    pad.repeat_latched = on;
    auto options = repeat_selector.get_options();
    options.keep_selection = on;
    auto const selected = repeat_selector.get_selected_index();
    auto const items = repeat_selector.get_items();

    quietly (repeat_selector, [&]
    {
        repeat_selector.init (M::rate_columns, M::rate_rows, items, options);
        repeat_selector.set_selected_item_index (on ? selected : -1, false);
        repeat_selector.show_selection (false, ! on);
    });

    if (on)
        return;

    if (selected >= 0)
        selection_released (&repeat_selector, selected, items[selected]);

    // The same call as choose_repeat_rate makes for "None": note and channel values of -1 stop the
    // pad's repeat.
    if (listener != nullptr)
        listener->repeat_note (current_pad, -1, -1, 0);

    pad.repeat_running = false;
    update_repeat_running_state();
}

// The arpeggio moves by amount scale steps (or semitones); the pads show the notes it now plays.
void Keyboard::shift_arp (int amount)
{
    auto* state = get_current_channel_state();

    if (state == nullptr || listener == nullptr)
        return;

    auto const scale = checked_scale (state->scale);
    // For "Custom" the interval list is empty, because g_intervals holds no notes for that scale.
    listener->arp_shift (state->channel, state->root, amount, g_intervals[(size_t) scale]);
    // The record is read only after arp_shift, so notes the listener changes during that call are
    // the ones shown.
    show_arp_pads (state->arp_notes, state->arp_velocities);
}

//==============================================================================
// Combos

bool Keyboard::performance_combo_changed (juce::ComboBox* combo)
{
    auto* state = get_current_channel_state();
    auto const channel = state != nullptr ? state->channel : -1;
    // The cast comes before any comparison, so every combo that reports to this keyboard must be a
    // MultiCombo.
    auto const index = static_cast<MultiCombo*> (combo)->get_selected_grid_index();

    if (combo == &scale_combo)
    {
        // Only the editor is updated here; false lets the common handler store the scale and fill
        // the cells again.
        custom_scale_editor->setEnabled (index == custom_scale);
        return false;
    }

    if (combo == &arp_type_combo)
    {
        if (listener != nullptr)
            listener->arp_type (channel, index);

        if (state != nullptr)
            state->arp_type = index;

        include_boundary_toggle.setEnabled (has_boundary_notes (index));
        return true;
    }

    if (combo == &arp_rate_combo)
    {
        if (listener != nullptr)
            listener->arp_rate (channel, index, false);

        if (state != nullptr)
            state->arp_rate = index;

        return true;
    }

    if (combo == &arp_reset_combo)
    {
        // The number is read from the text: "8" gives 8, and "None" has no digits and gives 0.
        if (listener != nullptr)
            listener->arp_reset (channel, combo->getText().getIntValue());

        populate_cells (true);
        return true;
    }

    return false;
}

//==============================================================================
// Sliders

bool Keyboard::performance_slider_moved (juce::Slider* slider)
{
    auto* state = get_current_channel_state();
    auto const channel = state != nullptr ? state->channel : -1;
    auto const v = (int) slider->getValue();

    if (slider == &vel_slider && ! is_drumpad && arp_on && state != nullptr)
    {
        if (show_cells == 1 && listener != nullptr)
            listener->arp_vel (channel, v);

        // The record takes the velocity in every view, while the listener hears of it only when
        // cells are shown. False then lets the common handler store the channel's normal velocity
        // too.
        state->arp_velocity = v;
        return false;
    }

    // Without a listener, bend, modulation and after-touch count as handled. The other sliders go
    // on to the common handler, and no octave or gate value is stored here.
    if (listener == nullptr)
        return slider == &bend_slider || slider == &mod_slider || slider == &at_slider;

    if (slider == &bend_slider)
        return listener->pitch_bend (channel, v + bend_centre), true;

    if (slider == &mod_slider)
        return listener->mod_wheel (channel, v + mod_centre), true;

    if (slider == &at_slider)
        return listener->after_touch (channel, v), true;

    if (slider == &octaves_slider)
    {
        listener->arp_steps (channel, v);

        if (state != nullptr)
            state->arp_octaves = v;

        return true;
    }

    if (slider == &gate_slider)
    {
        // One slider serves both modes: the current drum pad's repeat gate or the channel's
        // arpeggio gate.
        if (is_drumpad && juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()))
        {
            listener->repeat_gate (current_pad, v);
            drumpad_states[(size_t) current_pad].repeat_gate = v;
        }
        else if (! is_drumpad && state != nullptr)
        {
            listener->arp_gate (channel, v);
            state->arp_gate = v;
        }

        return true;
    }

    // Swing and tempo end up here while they move; they are sent once, from sliderDragEnded.
    return false;
}

// "Bend" springs back to the centre while "Auto" is on; "AT" always returns to 0.
void Keyboard::sliderDragEnded (juce::Slider* slider)
{
    UIComponent_Base::sliderDragEnded (slider);
    auto* state = get_current_channel_state();
    auto const channel = state != nullptr ? state->channel : -1;
    auto const v = (int) slider->getValue();

    // The synchronous notification passes the return through performance_slider_moved, so a
    // listener receives 8192 for "Bend" and 0 for "AT". Both come before the listener check, so
    // the sliders return even without one.
    if (slider == &bend_slider && auto_button.getToggleState())
        bend_slider.setValue (0.0, juce::sendNotificationSync);
    else if (slider == &at_slider)
        at_slider.setValue (0.0, juce::sendNotificationSync);
    else if (listener == nullptr)
        return;
    else if (slider == &swing_slider && is_drumpad && juce::isPositiveAndBelow (current_pad, (int) drumpad_states.size()))
    {
        listener->repeat_swing (current_pad, v);
        drumpad_states[(size_t) current_pad].repeat_swing = v;
    }
    else if (slider == &swing_slider && ! is_drumpad && state != nullptr)
    {
        listener->arp_swing (channel, v);
        state->arp_swing = v;
    }
    else if (slider == &tempo_slider)
    {
        // The tempo is sent without a channel number, unlike the swing above, and is not put into
        // a record here.
        listener->arp_tempo (v);
    }
}

//==============================================================================
// The custom scale editor: the cells follow its scale.

void Keyboard::custom_scale_changed (int index)
{
    custom_scale_index = index;
    set_setting (channel_key ("keyboard_custom_scale_"), index);
    resized();
}

void Keyboard::custom_scale_editing (bool)
{
    resized();
}

void Keyboard::custom_scale_update (int, std::vector<int> const&)
{
    // Neither argument is used: a new layout is enough, as the notes of a custom scale come from
    // the custom scale store.
    resized();
}

void Keyboard::custom_scale_removed (int index)
{
    custom_scale_index = index;
    resized();
}

} // namespace kel_gui
