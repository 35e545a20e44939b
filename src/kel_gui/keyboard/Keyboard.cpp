/*
 * Sets up the on-screen keyboard, or the drumpad with fewer controls, restores its stored settings
 * and shows the state of the current channel. The constructor builds the controls before it
 * restores values into them, and values are put in with notifications off or with a grid's
 * listener lifted, so that they are not taken for user changes. Settings pass through one pair of
 * helpers that copes with there being no application state. Per-channel values are held in
 * channel_states, where current_channel picks the record that show_current_channel copies into the
 * controls.
 */
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/keyboard/KeyboardTables.h"

namespace kel_gui
{

//==============================================================================
// Construction

Keyboard::Keyboard (Listener* l, Mode m, kel_app::AudioApp_Interface* application)
    : UIComponent_Base (application, m == Mode::drumpad ? "Drumpad" : "Keyboard"),
      listener (l), mode (m), is_drumpad (m == Mode::drumpad)
{
    cell_notes.fill (-1);
    g_chord_names = chord_type_names (kel_app::AppState::is_touch());
    build_controls();
    build_performance_controls();

    // The drumpad gets no combos for root, scale and view, no octave and chord grids, and none of
    // the settings restored here.
    if (! is_drumpad)
    {
        build_keyboard_controls();
        restore_keyboard_settings();
        restore_chords();
        restore_performance_settings();
    }

    // Comes last because it ends in resized, which needs the controls built above.
    refresh_capabilities (true);
}

Keyboard::~Keyboard()
{
    // Stopped first, so that no timer callback meets a keyboard that is partly taken down.
    stopTimer();
    // A drumpad never registered here, nor with the three combos below; removing a listener that
    // was not added has no effect in JUCE.
    keyboard_state.removeListener (this);

    for (auto* button : std::initializer_list<juce::Button*> { &link_quant_toggle, &link_toggle, &chords_toggle, &hold_button,
                                                               &send_off_button, &after_touch_button, &vel_sens_button,
                                                               &fixed_vel_button })
        button->removeListener (this);

    for (auto* combo : { &view_mode_combo, &root_combo, &scale_combo })
        combo->removeListener (this);

    vel_slider.removeListener (this);
    key_width_slider.removeListener (this);

    for (auto* slider : pad_sliders)
        slider->removeListener (this);

    // These grids hold a plain pointer to their listener, which would otherwise still point here
    // while the members are destroyed.
    for (auto* grid : { &channel_selector, &octave_selector, &chord_selector })
        grid->listener = nullptr;
}

void Keyboard::build_controls()
{
    for (auto* c : std::initializer_list<juce::Component*> { &chords_toggle, &arp_toggle, &link_toggle, &link_quant_toggle,
                                                             &include_boundary_toggle, &skip_rhythm_toggle })
    {
        c->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        addChildComponent (c);
    }

    // Holds for the drumpad; in keyboard mode restore_keyboard_settings replaces it with the
    // stored choice.
    chords_toggle.setToggleState (true, juce::dontSendNotification);
    include_boundary_toggle.setEnabled (false);

    for (auto* c : std::initializer_list<juce::Component*> { &hold_button, &send_off_button, &after_touch_button,
                                                             &vel_sens_button, &fixed_vel_button, &channel_selector,
                                                             &vel_slider, &key_width_slider })
        addChildComponent (c);

    fixed_vel_button.setClickingTogglesState (true);
    vel_sens_button.setClickingTogglesState (true);

    for (auto* button : std::initializer_list<juce::Button*> { &link_quant_toggle, &link_toggle, &chords_toggle, &hold_button,
                                                               &send_off_button, &after_touch_button, &vel_sens_button,
                                                               &fixed_vel_button })
        button->addListener (this);

    vel_slider.set_style (juce::Slider::LinearVertical, juce::Slider::NoTextBox, true, 0, 0);
    vel_slider.setRange (0.0, 127.0, 1.0);
    vel_slider.setValue (100.0, juce::dontSendNotification);
    // Added after the range and the start value are set, so the setup is not heard as a change.
    // The same order holds for the key width and the pad sliders.
    vel_slider.addListener (this);

    key_width_slider.set_style (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox, true, 0, 0);
    key_width_slider.setRange (20.0, 100.0, 1.0);
    key_width_slider.setValue (80.0, juce::dontSendNotification);
    key_width_slider.addListener (this);

    for (auto* slider : { &vel_slider, &key_width_slider })
        slider->set_has_label (true, -1, MySlider::default_caption_font_size, 0, 0, {});

    channel_selector.listener = this;
    channel_selector.report_on_release = false;
    // The colours are read from channel_states at each call, so they follow the records without
    // being pushed. The loop stops at the end of the records: with 16 of them, first 14 and count
    // 4 give two colours.
    channel_selector.set_colour_map_callback ([this] (juce::StringArray const&, int first, int count)
    {
        juce::Array<juce::Colour> colours;

        for (int i = first; i < first + count && juce::isPositiveAndBelow (i, (int) channel_states.size()); ++i)
            colours.add (channel_base_colour (channel_states[(size_t) i]));

        return colours;
    });

    for (int i = 0; i < num_pads; ++i)
        addChildComponent (pads.add (new Pad (*this, i)));

    // A loop of its own, after the pads: JUCE stacks later children in front, so each slider lies
    // above all the pads.
    for (int i = 0; i < num_pads; ++i)
    {
        auto* slider = pad_sliders.add (new MySlider ("PadSlider" + juce::String (i)));
        slider->set_style (juce::Slider::LinearVertical, juce::Slider::NoTextBox, true, 0, 0);
        slider->setRange (0.0, 127.0, 1.0);
        slider->addListener (this);
        addChildComponent (slider);
    }

    if (! is_drumpad)
        keyboard_state.addListener (this);
}

void Keyboard::build_keyboard_controls()
{
    MultiCombo::Options options;
    root_combo.init (4, 3, note_name_list(), options);
    scale_combo.init (3, 7, scale_names(), options);
    // The view grid's four cells match the range 0 to 3 that restore_keyboard_settings allows.
    view_mode_combo.init (1, 4, view_mode_names(), options);

    // arp_shift_combo shares only the hidden start and the drop-down host; it is left out of the
    // listener loop below.
    for (auto* combo : { &view_mode_combo, &root_combo, &scale_combo, &arp_shift_combo })
    {
        addChildComponent (combo);
        combo->drop_down_over (*this);
    }

    for (auto* combo : { &view_mode_combo, &root_combo, &scale_combo })
        combo->addListener (this);

    for (auto* grid : { &octave_selector, &chord_selector })
    {
        grid->listener = this;
        grid->report_on_release = false;
        addChildComponent (grid);
    }
}

// Runs the change at once with the grid's listener taken away, then puts back the one it found.
// Calls may be nested: the inner one finds null and leaves null, and the outer one restores the
// listener. Since nothing is deferred, the change may capture locals by reference.
void Keyboard::quietly (SelectionComponent& grid, std::function<void()> const& change)
{
    auto* const owner = grid.listener;
    grid.listener = nullptr;
    change();
    grid.listener = owner;
}

//==============================================================================
// Settings

kel_app::AppState* Keyboard::get_app_state()
{
    // The application's own state goes before the process-wide one. The result may be null.
    if (auto* application = get_app())
        return &application->get_app_state();

    return kel_app::AppState::m_p_instance;
}

juce::var Keyboard::get_setting (juce::String const& key)
{
    auto* state = get_app_state();
    // Without a state the result is a void var, which converts to 0 or false, so the restore
    // functions need no check of their own.
    return state != nullptr ? state->get_setting (key) : juce::var();
}

// Written with an immediate save: the settings file follows every change.
void Keyboard::set_setting (juce::String const& key, juce::var const& value)
{
    if (auto* state = get_app_state())
        state->set_setting (key, value, true);
}

// The per-channel key of the current record: the prefix and the record's channel minus one.
juce::String Keyboard::channel_key (juce::String const& prefix)
{
    // For the prefix "keyboard_root_", channel 1 gives "keyboard_root_0", the key read at the
    // start. Without a current record the suffix is -1, which no channel from 1 up produces.
    auto const* state = get_current_channel_state();
    return prefix + juce::String (state != nullptr ? state->channel - 1 : -1);
}

// The keyboard-wide keys. An absent key reads as 0 or false: a first start shows "Standard",
// root "C", scale "Chromatic", "Vel Sens" and "Chords" off.
void Keyboard::restore_keyboard_settings()
{
    // A stored 7 becomes 3. View 0 turns the cells off; views 1, 2 and 3 turn them on with cell
    // layouts 0, 1 and 2.
    auto const view = juce::jlimit (0, 3, (int) get_setting ("keyboard_view_mode"));
    view_mode_combo.select_grid_index (view, juce::dontSendNotification);
    show_cells = view == (int) View::standard ? 0 : 1;
    cell_layout = juce::jmax (0, view - 1);

    vel_sens_button.setToggleState ((bool) get_setting ("keyboard_vel_sens"), juce::dontSendNotification);
    // The flag is set by hand because the silent toggle below does not reach the button handler.
    chords_enabled = (bool) get_setting ("keyboard_chords");
    chords_toggle.setToggleState (chords_enabled, juce::dontSendNotification);

    root_combo.select_grid_index (checked_root ((int) get_setting ("keyboard_root_0")), juce::dontSendNotification);
    scale_combo.select_grid_index (checked_scale ((int) get_setting ("keyboard_scale_0")), juce::dontSendNotification);
    custom_scale_index = (int) get_setting ("keyboard_custom_scale_0");
}

// The eight chord slots from "chord_<n>_index" and "chord_<n>_inversion". A stored type outside
// the chord table keeps its value, plays no chord notes and shows no name.
void Keyboard::restore_chords()
{
    // Cleared first, so a second call leaves num_chord_slots entries again, with slot n at index n
    // in both chords and names.
    chords.clear();
    juce::StringArray names;

    for (int n = 0; n < num_chord_slots; ++n)
    {
        auto const prefix = "chord_" + juce::String (n);
        chords.push_back (Chord::make ((int) get_setting (prefix + "_index"), (int) get_setting (prefix + "_inversion")));
        names.add (chord_name (chords.back().type));
    }

    Selection_Options options;
    options.keep_selection = false;
    quietly (chord_selector, [&] { chord_selector.init (1, num_chord_slots, names, options); });
}

//==============================================================================
// Operations

Keyboard::KeyboardChannelState* Keyboard::get_current_channel_state()
{
    // Gives null when no record matches, for instance while the list is empty. The pointer leads
    // into channel_states, so fetch it again after that list changes size instead of keeping it.
    if (! juce::isPositiveAndBelow (current_channel, (int) channel_states.size()))
        return nullptr;

    return &channel_states[(size_t) current_channel];
}

void Keyboard::refresh_capabilities (bool initial)
{
    // The arpeggiator is a product option; without it the toggle stays off and disabled.
    auto const arp_offered = kel_app::AppState::m_product_options[(size_t) kel_app::AppState::keyboard_arp_option];

    // An arpeggiator no longer offered stops, as its toggle going off stops it.
    if (! arp_offered && arp_on)
        set_arp (false);

    if (! arp_offered)
        arp_toggle.setToggleState (false, juce::dontSendNotification);

    arp_toggle.setEnabled (arp_offered);
    refresh_rate_lists (initial);
    // Called directly, since a change of capabilities does not alter the bounds and JUCE would not
    // lay out by itself.
    resized();
}

void Keyboard::update_channel_names (bool store)
{
    juce::StringArray names;

    for (auto const& state : channel_states)
        names.add (state.name);

    quietly (channel_selector, [&]
    {
        // The grid is rebuilt only when it has too few cells: one cell and three names give a new
        // grid of three, while 16 cells and three names keep theirs. A rebuild reuses the present
        // options and has to select the current channel again.
        if (channel_selector.get_num_cells() < names.size())
        {
            auto options = channel_selector.get_options();
            channel_selector.init (juce::jmax (1, names.size()), 1, names, options);
            channel_selector.set_selected_item_index (current_channel, false);
        }
        else
        {
            channel_selector.set_items (names, false, false);
        }
    });

    // One setting holds all the names, in the order of the records, joined by commas.
    if (store)
        set_setting ("keyboard_channel_names", names.joinIntoString (","));
}

void Keyboard::show_current_channel()
{
    auto const* state = get_current_channel_state();

    if (state == nullptr)
        return;

    // Notifications stay off from here on; otherwise showing a channel would run the handlers for
    // user changes. Root and scale pass the same checks as the stored settings do at the start.
    vel_slider.setValue (state->velocity, juce::dontSendNotification);
    root_combo.select_grid_index (checked_root (state->root), juce::dontSendNotification);
    scale_combo.select_grid_index (checked_scale (state->scale), juce::dontSendNotification);
    fixed_vel_button.setToggleState (state->fixed_velocity, juce::dontSendNotification);
    link_quant_toggle.setToggleState (state->link_quant, juce::dontSendNotification);
    hold_on = state->hold;
    show_performance_controls (*state);
}

} // namespace kel_gui
