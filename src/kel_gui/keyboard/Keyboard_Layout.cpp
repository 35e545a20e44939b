/*
 * Fills the cells of the on-screen keyboard or drum grid with notes and colours, and places the
 * controls around them. Data runs from the channel state or the drum pad options through
 * populate_cells into the pads, and resized then decides what is shown and where. That order
 * matters: filling sets visible_columns or the drum grid's size, set_control_visibility sets the
 * flags, and the layout methods read both. Filling and layout call each other, and the loop ends
 * once the column count has settled. The piano is a separate child that exists only while the
 * keyboard is visible.
 */
#include "kel_gui/keyboard/Keyboard.h"
#include "kel_gui/controls/Input_Gate.h"
#include "kel_gui/panels/Flex.h"
#include "kel_app/AppState.h"
#include "kel_audio_app/CustomScales.h"
#include "kel_gui/keyboard/KeyboardPad.h"
#include "kel_gui/keyboard/Keyboard_Metrics.h"
#include "kel_gui/keyboard/KeyboardTables.h"
#include "kel_gui/sliders/NoteSlider.h"

namespace kel_gui
{

namespace
{
    using M = Keyboard_Metrics;

    // Positions in g_intervals, since the same scale number indexes that table: reordering the
    // table means changing these too.
    constexpr int pent_major = 17, pent_minor = 18;

    // Decides three things further down: five columns in the Iso layout, a step of two between its
    // rows, and four rows in the arpeggiator's shift grid.
    bool is_pentatonic (int scale) { return scale == pent_major || scale == pent_minor; }

    // The framework's keyboard lays its opaque mouse-over colour over a held key too, so the
    // key under the finger looked hovered, not held: a held key shows the held colour only.
    //
    // Threads: the message thread.
    class Piano_View : public juce::MidiKeyboardComponent
    {
    public:
        using juce::MidiKeyboardComponent::MidiKeyboardComponent;

        void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool down, bool over,
                            juce::Colour line, juce::Colour text) override
        {
            juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, down, over && ! down, line, text);
        }

        void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool down, bool over,
                            juce::Colour fill) override
        {
            juce::MidiKeyboardComponent::drawBlackNote (note, g, area, down, over && ! down, fill);
        }

        // JUCE's piano plays on a press or a drag while disabled: a key the mouse cannot click
        // (the piano or its page disabled) sounds no note. JUCE also hands the piano the drag of
        // a press it never saw (the press that closed an open grid, which is gone by the drag):
        // such a drag plays nothing either.
        void mouseDown (juce::MouseEvent const& e) override
        {
            // Noted before the base class runs, because JUCE asks mouseDownOnKey from inside its
            // own mouseDown and the answer must already be there.
            press_taken = Input_Gate::takes_press (*this);
            juce::MidiKeyboardComponent::mouseDown (e);
        }

        void mouseUp (juce::MouseEvent const& e) override
        {
            // The flag falls once the gesture is over, so a later drag that arrives without a
            // press of its own finds it false and plays nothing.
            juce::MidiKeyboardComponent::mouseUp (e);
            press_taken = false;
        }

        // Returning false makes JUCE leave the note alone, both here and in mouseDraggedToKey.
        bool mouseDownOnKey (int, juce::MouseEvent const&) override { return press_taken; }
        // The gate is asked again on a drag, as the piano can become disabled between the press
        // and the movement to the next key.
        bool mouseDraggedToKey (int, juce::MouseEvent const&) override { return press_taken && Input_Gate::takes_press (*this); }

    private:
        bool press_taken = false;   // the press of the gesture going on was one the mouse could make
    };

    // Without an app state the layout is the right-handed one.
    bool left_handed (kel_app::AppState* state)
    {
        return state != nullptr && (bool) state->get_setting ("left_hand");
    }

    // Drum grid (columns, rows) for a pad count; {0, 0} for a count without a grid.
    std::pair<int, int> drum_grid_of (int count)
    {
        switch (count)
        {
            case 2: return { 2, 1 };
            case 4: return { 2, 2 };
            case 6: return { 3, 2 };
            case 8: return { 4, 2 };
            case 12: return { 4, 3 };
            case 16: return { 4, 4 };
            // populate_drum_pads tests the first number, so a count such as 5 leaves the grid at
            // the size it had before.
            default: return { 0, 0 };
        }
    }

    // Stretch lets an item without a cross size fill the box: the full width in a column, the full
    // height in a row. A FlexItem refers to a nested box and does not copy it, so a box made here
    // must live until performLayout has run on the outermost one.
    juce::FlexBox box (juce::FlexBox::Direction direction)
    {
        juce::FlexBox b;
        b.flexDirection = direction;
        b.alignItems = juce::FlexBox::AlignItems::stretch;
        return b;
    }
}

//==============================================================================
// Colours and labels

juce::Colour Keyboard::scaled_colour (juce::Colour colour, float factor)
{
    // The product is cut to a whole number, so 255 at a factor of 0.3 gives 76. A factor must keep
    // the parts within 0 to 255, the range of uint8; the alpha stays as it was.
    auto const part = [factor] (juce::uint8 value) { return (juce::uint8) ((float) value * factor); };
    return juce::Colour (part (colour.getRed()), part (colour.getGreen()), part (colour.getBlue()), colour.getAlpha());
}

juce::Colour Keyboard::text_colour_for (juce::Colour background)
{
    // The usual luma weights, scaled to 0..1. Pure red comes to 0.299 and gets white text, pure
    // green to 0.587 and gets black. The alpha has no part in it.
    auto const luminance = (0.299 * background.getRed() + 0.587 * background.getGreen() + 0.114 * background.getBlue()) / 255.0;
    return luminance <= 0.5 ? juce::Colours::white : juce::Colours::black;
}

juce::String Keyboard::get_note_name (int note)
{
    // A blank cell carries note -1 and so has no name; without this test the modulo below would
    // give a negative index.
    if (note < 0)
        return {};

    // Two lines, name over octave. Note 60 takes name 0 and octave 60 / 12 - 2 = 3, and note 0
    // lies in octave -2, the same number set_num_octaves gives the selector's first entry.
    return juce::String (g_note_names[(size_t) (note % 12)]) + "\n" + juce::String (note / 12 - 2);
}

juce::Colour Keyboard::palette_colour (int index)
{
    auto const* state = get_app_state();

    // White stands in for an index outside the palette, negative ones included, so callers can
    // pass a channel or group number unchecked.
    if (state == nullptr || ! juce::isPositiveAndBelow (index, state->get_num_colours()))
        return juce::Colours::white;

    return state->get_colour (index);
}

juce::Colour Keyboard::channel_base_colour (KeyboardChannelState const& state)
{
    // An instance of -1 means the channel brings its own colour. Otherwise the instance picks from
    // the palette, so channels on the same instance share one colour.
    return state.synth_instance == -1 ? state.colour : palette_colour (state.synth_instance);
}

//==============================================================================
// Cells

std::vector<int> Keyboard::current_scale_notes() const
{
    // The cast is there to call the getter from a const method; the state is only read. No state
    // counts as "Chromatic".
    auto const* state = const_cast<Keyboard*> (this)->get_current_channel_state();
    auto const scale = state != nullptr ? checked_scale (state->scale) : chromatic_scale;

    // An empty list is the sign for "Chromatic". Callers must test for it before they divide by
    // the number of notes.
    if (scale == chromatic_scale)
        return {};

    if (scale != custom_scale)
    {
        auto const& intervals = g_intervals[(size_t) scale];
        return { intervals.begin(), intervals.end() - 1 };   // without the closing 12
    }

    // A custom scale the store does not hold, or one without notes, plays as "Chromatic"; a gap
    // ("N/A") is no note.
    auto const* store = kel_audio_app::CustomScales::instance();

    if (store == nullptr || ! juce::isPositiveAndBelow (custom_scale_index, (int) store->get_scales().size()))
        return {};

    std::vector<int> notes;

    for (auto n : store->get_scales()[(size_t) custom_scale_index].notes)
        if (juce::isPositiveAndBelow (n, 12))
            notes.push_back (n);

    return notes;
}

void Keyboard::populate_cells (bool relayout)
{
    // A scale of another column count (a channel switched, a scale chosen) lays the cells out
    // again whatever the caller asked: the grid shows the scale's own columns.
    auto const columns_before = visible_columns;
    auto const* state = get_current_channel_state();
    // Without a channel state the colour comes from the channel's number, so the selector and the
    // piano are still tinted.
    auto const base = state != nullptr ? channel_base_colour (*state) : palette_colour (current_channel);
    auto const highlight = scaled_colour (base, channel_cell_factor);
    octave_selector.setColour (SelectionComponent::highlightColourId, highlight);
    quietly (octave_selector, [this] { octave_selector.show_selection (false, false); });

    // The piano may not exist yet. A new one gets its colour all the same, because
    // visibilityChanged calls resized after creating it and that leads back here.
    if (piano_view != nullptr)
        piano_view->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, highlight);

    if (show_cells == 1)
    {
        // Drum pads need no channel state. The keyboard cells do, and without one the whole method
        // ends here, with neither a new layout nor arpeggiator marks.
        if (is_drumpad)
            populate_drum_pads();
        else if (state == nullptr)
            return;
        else
            populate_keyboard_cells();
    }

    // resized calls this method again with relayout false. On that inner pass the column count no
    // longer changes, so it goes straight on to the layout and the recursion stops. A new drum
    // grid does not touch visible_columns, so a caller that changes the pad count has to ask for
    // the layout itself.
    if (relayout || visible_columns != columns_before)
        resized();

    // The cells may now hold other notes, so the marks have to be found afresh. The state's own
    // arrays are passed in, which show_arp_pads recognises by address.
    if (arp_on && state != nullptr)
        show_arp_pads (state->arp_notes, state->arp_velocities);
}

void Keyboard::set_cell (int index, int note, juce::String const& text, CellColours colours)
{
    // The note is kept twice, in cell_notes and in the pad, and both must change together. A note
    // of -1 marks a blank cell.
    cell_notes[(size_t) index] = note;
    pads[index]->set_cell (note, text, colours);
}

void Keyboard::set_blank_cell (int index)
{
    set_cell (index, -1, {}, { juce::Colours::black, juce::Colours::black });
}

void Keyboard::populate_keyboard_cells()
{
    // The state must not be null here; populate_cells checks that before the call.
    auto& state = *get_current_channel_state();
    auto const scale = checked_scale (state.scale);
    auto const notes = current_scale_notes();
    auto const vel_sens = velocity_sensitive();
    int count = 0;

    // Sets two things per layout: the columns shown and the number of entries in the octave
    // selector. With velocity sensitivity on, the top rows are hidden and the piano and Root
    // layouts offer higher starting octaves. In the piano layout the highest of the ten is 9,
    // which puts the bottom pair of rows at note 108.
    switch (cell_layout)
    {
        case 0: visible_columns = is_pentatonic (scale) ? 5 : cell_columns; count = 9; break;
        case 1: visible_columns = 7; count = vel_sens ? 10 : 8; break;
        default:
            // One octave per row: at most the eight columns a row has.
            visible_columns = notes.empty() ? 7 : juce::jmin (cell_columns, (int) notes.size());
            count = vel_sens ? 8 : 4;
            break;
    }

    // The channel keeps its octave; the selector shows the nearest entry it has.
    set_num_octaves (count, -1);
    // The limited value is not written back to the state. An octave of 6 shows as 3 where the
    // selector has four entries, and is 6 again in a layout with more.
    auto const octave = juce::jlimit (0, count - 1, state.octave);

    // set_num_octaves does nothing when the count is unchanged, so a switch to a channel with
    // another octave has to move the selection here.
    if (octave_selector.get_selected_index() != octave)
        quietly (octave_selector, [&] { octave_selector.set_selected_item_index (octave, false); });

    // A channel's own colour is used as it is, while one from the palette is scaled first.
    auto const colour = state.synth_instance == -1 ? channel_base_colour (state)
                                                   : scaled_colour (channel_base_colour (state), channel_cell_factor);

    if (cell_layout == 1)
        fill_piano_cells (octave, colour);
    else
        fill_scale_cells (checked_root (state.root), octave, colour);

    Selection_Options options;
    // One less than the notes in an octave: 4 for five notes, 11 for twelve, 6 for seven. Scales
    // of any other size get 6 as well.
    auto const shift_rows = is_pentatonic (scale) ? 4 : (notes.empty() ? 11 : 6);
    arp_shift_combo.init (1, shift_rows, arp_shift_combo.get_grid().get_items(), options);
}

void Keyboard::fill_piano_cells (int octave, juce::Colour channel_colour)
{
    auto const& rows = piano_intervals();

    // Pairs run from the top of the grid down and each lies an octave below the one before. At
    // octave 3, pair 0 starts at note 72 and pair 3 at 36, so the selected octave is that of the
    // bottom pair.
    for (int pair = 0; pair < 4; ++pair)
    {
        auto const c = 12 * (octave + 3 - pair);

        for (int column = 0; column < cell_columns; ++column)
        {
            auto const black = rows[0][(size_t) column];
            // A pair takes sixteen cells, eight black keys above eight white ones, so this index
            // and the + 8 further down hold only for a grid eight columns wide.
            auto const black_index = 16 * pair + column;

            // A negative entry marks a column with no black key above it. Notes over 127 do not
            // exist in MIDI, so at high octaves the upper rows go blank.
            if (black < 0 || c + black > 127)
                set_blank_cell (black_index);
            else
                set_cell (black_index, c + black, get_note_name (c + black),
                          { juce::Colour (black_key_colour), juce::Colour (black_key_colour) });

            auto const white = c + rows[1][(size_t) column];
            auto const white_colour = column == 0 ? channel_colour : juce::Colours::white;

            if (white > 127)
                set_blank_cell (black_index + 8);
            else
                set_cell (black_index + 8, white, get_note_name (white), { white_colour, white_colour });
        }
    }
}

// Rows from the bottom up, each from the left; a row starts at a scale step (Iso: a few steps
// above the row below; Root: one octave above it).
void Keyboard::fill_scale_cells (int root, int octave, juce::Colour channel_colour)
{
    // This may be null only when the scale counts as chromatic, because current_scale_notes
    // returns an empty list without a state. That is why the pointer is read only in the other
    // case below.
    auto const* state = get_current_channel_state();
    auto const notes = current_scale_notes();
    auto const n = (int) notes.size();
    auto const chromatic = n == 0;
    auto const base = root + 12 * octave;
    // Chromatic rows follow on without overlap, eight semitones to a row of eight. Scale rows
    // overlap: with a step of 3 they start at scale steps 0, 3, 6 and so on, so the same note
    // turns up in several cells.
    auto const iso_step = chromatic ? 8 : (is_pentatonic (checked_scale (state->scale)) ? 2 : 3);
    CellColours const root_colours { channel_colour, scaled_colour (channel_colour, off_factor) };
    CellColours const scale_colours { juce::Colour (scale_cell_colour), scaled_colour (juce::Colour (scale_cell_colour), off_factor) };
    int start = 0;

    for (int filled = 0; filled < cell_rows; ++filled)
    {
        auto const row = cell_rows - 1 - filled;

        // One octave in list positions: twelve semitones, or the n notes of the scale. With five
        // notes the third row from the bottom starts at position 10.
        if (cell_layout == 2)
            start = (chromatic ? 12 : n) * filled;

        // All the columns are filled, including those the layout hides. In a Root layout of five
        // notes, columns 5 to 7 repeat the first three notes of the row above, so a search by note
        // has to skip hidden columns.
        for (int column = 0; column < cell_columns; ++column)
        {
            auto const i = start + column;
            // The position splits into whole octaves and a place in the scale. With base 48, notes
            // 0 2 4 5 7 9 11 and i = 9, this gives 48 + 12 + 4 = 64.
            auto const note = chromatic ? base + i : base + 12 * (i / n) + notes[(size_t) (i % n)];
            auto const index = row * cell_columns + column;

            // Cells past note 127 go blank. The comparison with root works only for a root of 0 to
            // 11.
            if (! juce::isPositiveAndBelow (note, 128))
                set_blank_cell (index);
            else
                set_cell (index, note, get_note_name (note), note % 12 == root ? root_colours : scale_colours);
        }

        if (cell_layout == 0)
            start += iso_step;
    }
}

void Keyboard::populate_drum_pads()
{
    auto const& options = drumpad_options;
    auto const count = options.pad_notes.size();

    // The structured binding through std::tie changes both numbers together, and only for a count
    // that has a grid.
    if (auto const grid = drum_grid_of (count); grid.first > 0)
        std::tie (grid_columns, grid_rows) = grid;

    for (int k = 0; k < num_pads; ++k)
    {
        auto& pad = *pads[k];

        // Both limits are needed: a kept grid can be larger than the count, or smaller. Blanked
        // pads also lose their part, so nothing stays from the set shown before.
        if (k >= grid_columns * grid_rows || k >= count)
        {
            set_blank_cell (k);
            pad.part = -1;
            continue;
        }

        // Groups win over the pads' own colours. A pad beyond the end of the colour list is white.
        auto const colour = ! options.pad_groups.isEmpty() ? palette_colour (options.pad_groups[k])
                            : k < options.pad_colours.size() ? juce::Colour ((juce::uint32) options.pad_colours[k])
                                                             : juce::Colours::white;
        set_cell (k, options.pad_notes[k], options.pad_names[k], { colour, scaled_colour (colour, pad_off_factor) });
        pad.part = options.pad_parts.isEmpty() ? -1 : options.pad_parts[k];
    }

    // Pulsing again here gives the selected pad its new colour. While the component is hidden
    // nothing is started; visibilityChanged does that when it appears.
    if (juce::isPositiveAndBelow (current_pad, juce::jmin (count, grid_columns * grid_rows)) && isVisible())
        pads[current_pad]->pulse (true, pads[current_pad]->colours.on, 0.5f);
}

void Keyboard::set_num_octaves (int count, int selected)
{
    auto const* state = get_current_channel_state();

    // num_octaves remembers what the selector was last built for, so the grid is rebuilt only on a
    // change. Without a state it stays as it was, and the next call with one still builds.
    if (state == nullptr || count == num_octaves)
        return;

    num_octaves = count;

    if (selected == -1)
        selected = state->octave;

    Selection_Options options;
    options.first_number = -2;
    // Four entries get a small square grid, eight or nine the normal one, and ten the taller one.
    auto const columns = count == 4 ? M::octave_grid_small : M::octave_grid_columns;
    auto const rows = count == 4 ? M::octave_grid_small : (count < 10 ? M::octave_grid_rows : M::octave_grid_tall_rows);
    quietly (octave_selector, [&]
    {
        octave_selector.init (columns, rows, options, count);
        octave_selector.set_selected_item_index (juce::jlimit (0, count - 1, selected), false);
    });
}

void Keyboard::show_arp_pads (juce::Array<int> const& notes, juce::Array<int> const& velocities)
{
    auto* state = get_current_channel_state();

    // The address test keeps the state's array from being assigned to itself when populate_cells
    // passes it in.
    if (state != nullptr && &notes != &state->arp_notes)
        state->arp_notes = notes;

    if (state != nullptr && &velocities != &state->arp_velocities)
        state->arp_velocities = velocities;

    // Every pad is cleared first, so one that has dropped out of the pattern stops pulsing. The
    // arpeggio marks are reset only while hold is on, the same condition under which they are set
    // below.
    for (int p = 0; p < num_pads; ++p)
    {
        auto* pad = pads[p];
        pad->stop_pulse();
        pad_sliders[p]->setVisible (false);

        if (hold_on)
        {
            pad->in_arp = false;
            pad->arp_note_velocity = -1;
        }
    }

    for (int i = 0; i < notes.size(); ++i)
    {
        // Searched from the last pad back, so of several cells with the same note the one nearest
        // the bottom of the grid is found first.
        for (int p = num_pads - 1; p >= 0; --p)
        {
            auto& pad = *pads[p];

            // Hidden columns hold notes too; a match there would mark a cell nobody sees.
            if (pad.note != notes[i] || (! is_drumpad && p % cell_columns >= visible_columns))
                continue;

            pad.pulse (true, pad.colours.on, 0.8f);

            if (hold_on)
            {
                pad_sliders[p]->setVisible (velocity_sensitive());
                pad.in_arp = true;
                // -1 means no velocities were given at all, while a list that is too short counts
                // as 0 for the rest. For notes 60, 64, 67 and velocities 100, 90, the pad of 67
                // gets 0.
                pad.arp_note_velocity = velocities.isEmpty() ? -1 : (i < velocities.size() ? velocities[i] : 0);

                // Sent without notification, so that showing a velocity is not taken for the user
                // moving the slider.
                if (! velocities.isEmpty())
                    pad_sliders[p]->setValue (pad.arp_note_velocity, juce::dontSendNotification);
            }

            // One pad for each note; the other cells with the same pitch stay dark.
            break;
        }
    }
}

//==============================================================================
// Layout

int Keyboard::hidden_top_rows() const
{
    // Rows are hidden only in the cell view of the keyboard and only with velocity sensitivity on.
    // The hidden rows keep their notes; layout_cells simply leaves them out.
    if (is_drumpad || show_cells == 0 || ! velocity_sensitive())
        return 0;

    return cell_layout == 0 ? M::iso_hidden_rows : M::other_hidden_rows;
}

bool Keyboard::repeat_column_offered() const
{
    return is_drumpad && kel_app::AppState::m_product_options[(size_t) kel_app::AppState::keyboard_arp_option];
}

// What the layout places is shown; the rest is hidden, so nothing stands where it was last put.
void Keyboard::set_control_visibility()
{
    // Must run before the layout methods, as several of them ask isVisible to decide whether a
    // control gets a place.
    auto const keyboard = ! is_drumpad;
    auto const cells = keyboard && show_cells == 1;
    auto const arp = cells && arp_on;
    auto const repeat = repeat_column_offered();
    auto const* app_state = get_app_state();
    auto const& o = keyboard_options;

    for (auto* c : std::initializer_list<juce::Component*> { &octave_selector, &root_combo, &scale_combo, &vel_sens_button,
                                                             &chords_toggle, custom_scale_editor.get() })
        c->setVisible (cells);

    arp_toggle.setVisible (cells && app_state != nullptr && app_state->get_switch ("has_arp"));
    conf_button.setVisible (keyboard && chords_enabled);
    chord_selector.setVisible (keyboard && chords_enabled);
    // One button serves two columns, note repeat and chords. They never compete for it, since the
    // first needs the drum pads and the second the keyboard.
    latch_button.setVisible (repeat || (keyboard && chords_enabled));
    hold_button.setVisible (keyboard);
    // The after-touch button's visibility is read here, not set; while it shows, this button gives
    // way.
    send_off_button.setVisible (keyboard && ! arp_on && ! after_touch_button.isVisible());
    repeat_selector.setVisible (repeat);
    select_button.setVisible (repeat);

    mod_slider.setVisible (keyboard && o.show_mod);
    bend_slider.setVisible (keyboard && o.show_bend);
    at_slider.setVisible (keyboard && o.show_after_touch);
    auto_button.setVisible (keyboard && o.show_bend && ! arp_on);

    for (auto* c : std::initializer_list<juce::Component*> { &arp_type_combo, &arp_rate_combo, &shift_up_button,
                                                             &shift_down_button, &arp_shift_combo, &octave_up_button,
                                                             &octave_down_button, &octaves_slider, &gate_slider,
                                                             &include_boundary_toggle, &skip_rhythm_toggle, &arp_reset_combo })
        c->setVisible (arp);

    for (auto* step : rhythm_buttons)
        step->setVisible (arp);

    // Tempo and the two link switches are shared by the arpeggiator's column and the drum pads'
    // repeat column.
    tempo_slider.setVisible (arp || repeat);
    link_toggle.setVisible (arp || repeat);
    link_quant_toggle.setVisible (arp || repeat);

    view_mode_combo.setVisible (keyboard);
    key_width_slider.setVisible (keyboard && show_cells == 0);
    vel_slider.setVisible (true);
    // The repeat column has no place for "Fixed".
    fixed_vel_button.setVisible (is_drumpad ? ! repeat : ! arp_on && (show_cells == 0 || velocity_sensitive()));

    style_sliders (arp);

    if (piano_view != nullptr)
        piano_view->setVisible (keyboard && show_cells == 0);
}

// Upright beside the cells, each under its name; lying down in the arpeggiator's column, where
// each reads its name and value beside it.
void Keyboard::style_sliders (bool lying)
{
    for (auto* slider : { &vel_slider, &mod_slider, &bend_slider, &at_slider })
    {
        slider->setSliderStyle (lying ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);

        // The caption is changed only when it disagrees with the wanted style, so repeated layouts
        // do not set it again.
        if (slider->show_caption == lying)
            slider->set_has_label (! lying, -1, MySlider::default_caption_font_size, 0, 0, {});
    }

    for (auto* slider : { &vel_slider, &mod_slider, &bend_slider, &at_slider, &tempo_slider, &octaves_slider, &gate_slider })
    {
        // Tempo, octaves and gate lie flat wherever they appear, so they keep their value box in
        // both styles.
        auto const named = lying || slider == &tempo_slider || slider == &octaves_slider || slider == &gate_slider;
        slider->setTextBoxStyle (named ? juce::Slider::TextBoxRight : juce::Slider::NoTextBox, true, named ? M::named_value_w : 0,
                                 named ? M::value_box_h : 0);
    }
}

void Keyboard::resized()
{
    // Comes first because it fixes the column count or drum grid used below. If the columns
    // change, it runs a complete inner resized, and this outer pass then repeats the layout with
    // the same numbers.
    populate_cells (false);
    set_control_visibility();

    auto area = getLocalBounds();

    if (is_drumpad)
        layout_drum_pads (area);
    else
        layout_keyboard (area);

    // Each pad's velocity slider over the right 30 % of the pad.
    for (int i = 0; i < num_pads; ++i)
    {
        auto const pad = pads[i]->getBounds();
        pad_sliders[i]->setBounds (pad.getX() + (int) (M::pad_slider_start * pad.getWidth()), pad.getY(),
                                   juce::jmax (0, (int) (M::pad_slider_share * pad.getWidth())), pad.getHeight());
    }
}

void Keyboard::visibilityChanged()
{
    // Drum pads have no piano to create; only the selected pad's pulse follows the visibility, so
    // it does not run while hidden.
    if (is_drumpad)
    {
        if (juce::isPositiveAndBelow (current_pad, juce::jmin ((int) drumpad_options.pad_notes.size(), grid_columns * grid_rows)))
        {
            auto& pad = *pads[current_pad];

            if (isVisible())
                pad.pulse (true, pad.colours.on, 0.5f);
            else
                pad.stop_pulse();
        }

        return;
    }

    // True when there is nothing to do: shown with a piano already there, or hidden without one.
    if (isVisible() == (piano_view != nullptr))
        return;

    if (! isVisible())
    {
        piano_view.reset();
        return;
    }

    // The piano listens to keyboard_state for as long as it lives, so the state must outlast it.
    piano_view = std::make_unique<Piano_View> (keyboard_state, juce::MidiKeyboardComponent::horizontalKeyboard);
    piano_view->setKeyWidth ((float) key_width_slider.getValue());
    // Added hidden, since whether it shows depends on the view; the resized call that follows
    // settles this, its place and its colour.
    addChildComponent (*piano_view);
    resized();
}

// Places the cells of the first rows × columns of the grid in area, skipping the hidden top
// rows; every other cell is hidden.
void Keyboard::layout_cells (juce::Rectangle<int> area, int columns, int rows, int hidden_rows)
{
    // Drum pads are packed without gaps, keyboard cells always lie in full rows. In a drum grid of
    // three columns the second row starts at pad 3, on the keyboard at pad 8, however few columns
    // are shown.
    auto const stride = is_drumpad ? juce::jmax (1, columns) : cell_columns;
    auto const shown_rows = rows - hidden_rows;

    for (int i = 0; i < num_pads; ++i)
        pads[i]->setVisible (false);

    // Guards the two divisions below. layout_keyboard passes zeros to get just the hiding above.
    if (shown_rows <= 0 || columns <= 0)
        return;

    // Whole pixels only: seven columns in 100 pixels are 14 wide each, and the last 2 pixels stay
    // free at the right. The height is treated the same way.
    auto const w = area.getWidth() / columns;
    auto const h = area.getHeight() / shown_rows;

    for (int r = hidden_rows; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            auto* pad = pads[r * stride + c];
            pad->setBounds (area.getX() + c * w, area.getY() + (r - hidden_rows) * h, w, h);
            pad->setVisible (true);
        }
    }
}

void Keyboard::layout_drum_pads (juce::Rectangle<int> area)
{
    auto const left_hand = left_handed (get_app_state());
    auto const repeat = repeat_column_offered();
    auto const column_w = repeat ? M::repeat_column_w : M::control_column_w;

    if (! kel_app::AppState::is_touch())
        area.removeFromRight (M::desktop_right_edge);

    // Each removeFrom call cuts its strip off area, so the order of the cuts is the order on
    // screen from the edge inwards, and the pads get what remains.
    auto controls = left_hand ? area.removeFromRight (column_w) : area.removeFromLeft (column_w);

    if (left_hand)
        area.removeFromRight (M::left_hand_chord_room + M::column_gap);
    else
        area.removeFromLeft (M::column_gap);

    area.removeFromRight (M::column_gap);
    controls.removeFromTop (M::vel_caption_room);   // room for the "Vel" caption below the window's edge

    if (repeat)
        layout_repeat_controls (controls);
    else
    {
        // The button is cut off the bottom first, so the slider can take all the rest.
        fixed_vel_button.setBounds (controls.removeFromBottom (M::fixed_vel_h));
        vel_slider.setBounds (controls);
    }

    layout_cells (area, grid_columns, grid_rows, 0);
}

// The drum pads' note-repeat column: "Vel" beside Latch, Select and the rate grid; "Tempo"; Link
// and Quant.
void Keyboard::layout_repeat_controls (juce::Rectangle<int> area)
{
    // Built from the inside out. The outer boxes refer to the inner ones, so all of them stay
    // local to this method, where the single performLayout call still finds them alive.
    auto buttons = box (juce::FlexBox::Direction::column);
    buttons.items.add (juce::FlexItem (latch_button).withHeight (M::repeat_latch_h).withMargin ({ 0, 0, M::repeat_button_gap, 0 }));
    buttons.items.add (juce::FlexItem (select_button).withHeight (M::repeat_select_h).withMargin ({ 0, 0, M::repeat_button_gap, 0 }));
    buttons.items.add (flex_item (repeat_selector, 1.0f).withMargin ({ 0, 0, M::repeat_grid_gap, 0 }));

    auto upper = box (juce::FlexBox::Direction::row);
    upper.items.add (flex_item (vel_slider, 1.0f).withMaxWidth (M::repeat_vel_max_w).withMargin ({ 0, 0, M::repeat_grid_gap, 0 }));
    upper.items.add (flex_item (buttons, 1.0f));

    auto links = box (juce::FlexBox::Direction::row);
    links.items.add (flex_item (link_toggle, 1.0f).withMargin ({ 0, M::repeat_link_gap, 0, 0 }));
    links.items.add (flex_item (link_quant_toggle, 1.0f));

    auto column = box (juce::FlexBox::Direction::column);
    column.items.add (flex_item (upper, 1.0f));
    column.items.add (juce::FlexItem (tempo_slider).withHeight (M::repeat_row_h));
    column.items.add (juce::FlexItem (links).withHeight (M::repeat_row_h));
    column.performLayout (area);
    // The selector has its bounds only now, so its own cells are laid out last.
    repeat_selector.do_flex_layout (true);
}

void Keyboard::layout_keyboard (juce::Rectangle<int> area)
{
    auto const tablet = kel_app::AppState::is_touch();
    auto const left_hand = left_handed (get_app_state());

    if (show_cells == 1 && ! tablet)
        area.removeFromRight (M::desktop_right_edge);

    // Left-handed: cells, chord column, controls from the left; else the other way round.
    auto const take = [&area, left_hand] (int w) { return left_hand ? area.removeFromRight (w) : area.removeFromLeft (w); };
    // Each take removes a strip from the side of the controls, so the calls have to stay in this
    // order: controls, then chords, then the gap beside them.
    auto controls = take (M::control_column_w);

    if (! left_hand)
        area.removeFromLeft (M::column_gap);

    // Relies on set_control_visibility having run. The column's share is worked out from the width
    // left after the controls.
    if (chord_selector.isVisible())
    {
        auto chord_column = box (juce::FlexBox::Direction::column);
        chord_column.items.add (juce::FlexItem (latch_button).withHeight (M::chord_button_h).withMargin ({ 0, 0, M::chord_button_gap, 0 }));
        chord_column.items.add (flex_item (chord_selector, 1.0f));
        chord_column.items.add (juce::FlexItem (conf_button).withHeight (M::chord_button_h).withMargin ({ M::chord_button_gap, 0, 0, 0 }));
        chord_column.performLayout (take (juce::jmin (M::chord_column_max_w, area.getWidth() / M::chord_column_share)));
        chord_selector.do_flex_layout (true);
        take (M::column_gap);
    }

    area.removeFromRight (left_hand ? (show_cells == 0 ? M::left_hand_piano_gap : M::column_gap) : M::column_gap);

    if (show_cells == 0)
        layout_standard_controls (controls);
    else
        layout_cell_controls (controls);

    if (channel_selector.isVisible())
    {
        channel_selector.setBounds (area.removeFromTop (M::channel_selector_h));
        area.removeFromTop (M::channel_selector_gap);
    }

    if (show_cells == 0)
    {
        // No rows and no columns hides all the cells, which may still be visible from the other
        // view.
        layout_cells ({}, 0, 0, 0);

        if (piano_view != nullptr)
            piano_view->setBounds (area);

        return;
    }

    layout_cells (area, visible_columns, cell_rows, hidden_top_rows());
}

// The row of upright sliders: "Vel" (with "Fixed" below it while that is shown), "Mod", "Bend"
// (with "Auto" below it) and "AT", those shown, one equal part each.
void Keyboard::fill_slider_row (juce::FlexBox& row, std::array<juce::FlexBox, 2>& parts)
{
    // The nested columns live in the caller's array because row only refers to them. As locals
    // here they would be gone before the caller's performLayout.
    auto& vel = parts[0] = box (juce::FlexBox::Direction::column);
    vel.items.add (flex_item (vel_slider, M::slider_over_button));

    if (fixed_vel_button.isVisible())
        vel.items.add (flex_item (fixed_vel_button, 1.0f));

    row.items.add (flex_item (vel, 1.0f));

    if (mod_slider.isVisible())
        row.items.add (flex_item (mod_slider, 1.0f));

    if (bend_slider.isVisible())
    {
        auto& bend = parts[1] = box (juce::FlexBox::Direction::column);
        bend.items.add (flex_item (bend_slider, M::slider_over_button).withMargin ({ 0, 0, M::bend_auto_gap, 0 }));

        if (auto_button.isVisible())
            bend.items.add (flex_item (auto_button, 1.0f));

        row.items.add (flex_item (bend, 1.0f));
    }

    if (at_slider.isVisible())
        row.items.add (flex_item (at_slider, 1.0f));
}

void Keyboard::layout_standard_controls (juce::Rectangle<int> area)
{
    auto top = box (juce::FlexBox::Direction::column);
    top.items.add (flex_item (view_mode_combo, 1.0f).withMaxHeight (M::top_row_h).withMargin ({ 0, 0, M::view_mode_gap, 0 }));
    top.items.add (flex_item (key_width_slider, M::key_width_share));
    auto sliders = box (juce::FlexBox::Direction::row);
    std::array<juce::FlexBox, 2> parts;
    fill_slider_row (sliders, parts);

    auto column = box (juce::FlexBox::Direction::column);
    column.items.add (flex_item (top, 1.0f).withMaxHeight (M::top_max_h));
    column.items.add (flex_item (sliders, M::sliders_share));
    column.items.add (flex_item (hold_button, M::piano_button_share));
    // Given its share even while hidden, so the controls above keep their size and place when it
    // comes and goes.
    column.items.add (flex_item (send_off_button, M::piano_button_share));
    column.performLayout (area);
}

void Keyboard::layout_cell_controls (juce::Rectangle<int> area)
{
    auto const tablet = kel_app::AppState::is_touch();
    auto top = box (juce::FlexBox::Direction::row);
    top.items.add (flex_item (view_mode_combo, 1.0f).withMaxHeight (M::top_row_h).withMargin ({ 0, M::view_mode_right_gap, 0, 0 }));
    top.items.add (flex_item (vel_sens_button, 1.0f).withMaxHeight (M::top_row_h));

    auto sliders = box (juce::FlexBox::Direction::row);
    // These and the arpeggiator's boxes stand outside the if, so that whichever set was filled is
    // still alive at performLayout.
    std::array<juce::FlexBox, 2> parts;
    Arp_Column arp;

    if (arp_on)
        fill_arp_column (arp);
    else
        fill_slider_row (sliders, parts);

    auto root_row = box (juce::FlexBox::Direction::row);
    root_row.items.add (flex_item (root_combo, M::list_share).withMargin ({ 0, M::list_toggle_gap, 0, 0 }));
    root_row.items.add (flex_item (chords_toggle, 1.0f));
    auto scale_row = box (juce::FlexBox::Direction::row);

    // Without the arpeggiator switch the scale list takes the whole row and leaves no hole beside
    // it.
    if (arp_toggle.isVisible())
    {
        scale_row.items.add (flex_item (scale_combo, M::list_share).withMargin ({ 0, M::list_toggle_gap, 0, 0 }));
        scale_row.items.add (flex_item (arp_toggle, 1.0f));
    }
    else
        scale_row.items.add (flex_item (scale_combo, 1.0f));

    auto lower = box (juce::FlexBox::Direction::column);
    lower.items.add (flex_item (hold_button, M::hold_share));

    if (send_off_button.isVisible())
        lower.items.add (flex_item (send_off_button, M::hold_share).withMargin ({ 0, 0, M::send_off_gap, 0 }));

    lower.items.add (flex_item (octave_selector, M::octave_share).withMargin ({ M::octave_gap, 0, M::octave_gap, 0 }));
    lower.items.add (flex_item (root_row, 1.0f).withMargin ({ 0, 0, M::root_row_gap, 0 }));
    lower.items.add (flex_item (scale_row, 1.0f));
    // While it edits, the custom scale editor takes the room of its interval rows from the
    // "Vel" slider.
    auto const editing = custom_scale_editor->is_editing();
    // A fixed height while editing, since the interval rows need their full room; otherwise one
    // share like the rows above.
    lower.items.add ((editing ? juce::FlexItem (*custom_scale_editor).withHeight ((float) CustomScale::editing_height)
                              : flex_item (*custom_scale_editor, 1.0f)).withMargin ({ M::scale_editor_gap, 0, 0, 0 }));

    auto column = box (juce::FlexBox::Direction::column);
    column.items.add (flex_item (top, 1.0f).withMaxHeight (tablet ? M::touch_top_max_h : M::top_max_h));

    if (arp_on)
        column.items.add (flex_item (arp.column, M::arp_share));
    else
        column.items.add (flex_item (sliders, editing ? M::editing_sliders_share : M::sliders_share));

    column.items.add (flex_item (lower, M::lower_share).withMargin ({ M::lower_gap, 0, 0, 0 }));
    column.performLayout (area);
    // The octave grid's cells fill the area it was given, whatever size it had when filled.
    octave_selector.do_flex_layout (true);

    if (after_touch_button.isVisible())
        after_touch_button.setBounds (send_off_button.getBounds());
}

// The arpeggiator's column, top to bottom: type and rate; boundary notes; Link and Quant; the
// shift by steps and by octaves with the shift amount and the reset; the horizontal sliders;
// the two rows of rhythm steps; "Skip Rhythm Notes".
void Keyboard::fill_arp_column (Arp_Column& arp)
{
    using Dir = juce::FlexBox::Direction;
    juce::FlexItem::Margin const below { 0, 0, M::arp_row_gap, 0 };
    // Puts a gap to the right of every item but the last: with three items the count gives 1 < 3,
    // 2 < 3, then 3 < 3 fails. The row passed in must belong to arp, since the column refers to it
    // after this method returns.
    auto row_of = [] (juce::FlexBox& row, std::initializer_list<std::pair<juce::Component*, float>> parts)
    {
        row = box (Dir::row);
        auto n = 0;

        for (auto const& [c, grow] : parts)
            row.items.add (flex_item (*c, grow).withMargin ({ 0, ++n < (int) parts.size() ? M::arp_item_gap : 0.0f, 0, 0 }));
    };

    row_of (arp.type_rate, { { &arp_type_combo, M::arp_type_share }, { &arp_rate_combo, 1.0f } });
    row_of (arp.links, { { &link_toggle, 1.0f }, { &link_quant_toggle, 1.0f } });
    row_of (arp.shift, { { &shift_down_button, 1.0f }, { &shift_up_button, 1.0f }, { &arp_shift_combo, 1.0f } });
    row_of (arp.octave, { { &octave_down_button, 1.0f }, { &octave_up_button, 1.0f }, { &arp_reset_combo, 1.0f } });

    arp.sliders = box (Dir::column);

    // Hidden sliders are left out, as a flex item keeps its room whether its component shows or
    // not. The others share the height equally.
    for (auto* slider : { &tempo_slider, &octaves_slider, &gate_slider, &vel_slider, &mod_slider, &bend_slider, &at_slider })
        if (slider->isVisible())
            arp.sliders.items.add (flex_item (*slider, 1.0f));

    arp.steps = box (Dir::column);

    for (int r = 0; r < 2; ++r)
    {
        auto& steps = arp.step_rows[(size_t) r] = box (Dir::row);

        auto constexpr per_row = M::steps_per_row;

        // Row 0 takes the first per_row steps and row 1 the next, so rhythm_buttons must hold at
        // least two rows' worth.
        for (int i = per_row * r; i < per_row * r + per_row; ++i)
            steps.items.add (flex_item (*rhythm_buttons[i], 1.0f).withMargin ({ 0, i % per_row < per_row - 1 ? M::step_gap : 0.0f, 0, 0 }));

        arp.steps.items.add (flex_item (steps, 1.0f).withMargin ({ 0, 0, r == 0 ? M::step_gap : 0.0f, 0 }));
    }

    // Rows with a fixed height are served first. The sliders and the steps divide what is left,
    // the steps only up to their maximum.
    auto& c = arp.column = box (Dir::column);
    c.items.add (juce::FlexItem (arp.type_rate).withHeight (M::arp_type_rate_h).withMargin ({ M::arp_top_gap, 0, M::arp_row_gap, 0 }));
    c.items.add (juce::FlexItem (include_boundary_toggle).withHeight (M::arp_toggle_h).withMargin (below));
    c.items.add (juce::FlexItem (arp.links).withHeight (M::arp_links_h).withMargin (below));
    c.items.add (juce::FlexItem (arp.shift).withHeight (M::arp_shift_h).withMargin (below));
    c.items.add (juce::FlexItem (arp.octave).withHeight (M::arp_shift_h).withMargin (below));
    c.items.add (flex_item (arp.sliders, 1.0f).withMargin (below));
    c.items.add (flex_item (arp.steps, M::steps_share).withMaxHeight (M::steps_max_h).withMargin (below));
    c.items.add (juce::FlexItem (skip_rhythm_toggle).withHeight (M::arp_toggle_h));
}

} // namespace kel_gui
