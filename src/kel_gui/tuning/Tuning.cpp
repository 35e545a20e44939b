/*
 * Shows a tuning table as one row per note, each with a target note and an offset in cents, under
 * a preset bar that loads and saves tables. Table data flows from the hub through set_table into
 * the rows without notification; a user's edit flows back through send_edit to the tuning listener
 * and marks the bar as modified. The rows and the bar exist only after ui_post_create has run with
 * at least one tuning table in the options, so the other methods cope with their absence. to_entry
 * and to_pitch convert between the stored upward fraction of a note and the signed cents on
 * screen.
 */
#include "kel_gui/tuning/Tuning.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_gui/panels/Services.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace kel_gui
{

namespace
{
    using Table = kel_midi::TuningData::TuningTable;

    // Eight columns by sixteen rows give 128 cells, filled from all_note_names in note order, so a
    // grid index is also a note number.
    constexpr int grid_columns = 8;
    constexpr int grid_rows = 16;
    constexpr int notes_per_line_desktop = 16;
    constexpr int notes_per_line_touch = 8;
    constexpr int top_row_h = 50;
    constexpr int top_row_margin = 10;

    juce::StringArray all_note_names (int octave_offset)
    {
        juce::StringArray names;

        for (int n = 0; n < Table::num_notes; ++n)
            names.add (Tuning::note_name (n, octave_offset));

        return names;
    }

    kel_app::AudioApp_Interface::Options const* app_options (kel_app::AudioApp_Interface* app)
    {
        return app != nullptr ? &app->get_options() : nullptr;
    }
}

//==============================================================================================
// One note

Tuning::Note::Note (Tuning& owner_, int index_) : owner (owner_), index (index_)
{
    setName ("Note" + juce::String (index));
    // The row takes three option values: octave offset, lowest cents and highest cents. Without an
    // application it falls back to -2 and an empty cents range.
    auto const* options = app_options (owner.get_app());
    auto const octave_offset = options != nullptr ? options->tuning_row_values[0] : -2;
    auto const cents_min = options != nullptr ? options->tuning_row_values[1] : 0;
    auto const cents_max = options != nullptr ? options->tuning_row_values[2] : 0;

    name_label.setText (note_name (index, octave_offset), juce::dontSendNotification);
    // Sixteen rows side by side leave little room: names squeeze rather than lose letters.
    name_label.setMinimumHorizontalScale (0.5f);

    // The grid of note names covers the whole page: it lives in the page, the row keeps the combo.
    target_combo.init (grid_columns, grid_rows, all_note_names (octave_offset), {});
    // The grid is taken out of the combo and made a hidden child of the page, since a child is
    // clipped to its parent and could not cover more than the row. The destructor has to take it
    // out of the page again.
    auto& grid = target_combo.get_grid();

    if (auto* parent = grid.getParentComponent())
        parent->removeChildComponent (&grid);

    owner.addChildComponent (grid);
    target_combo.popup_host = &owner;
    target_combo.popup_bounds = &owner;
    // A new row maps its note to itself until show gives it table data.
    target_combo.select_grid_index (index, juce::dontSendNotification);

    for (auto* child : target_combo.getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (child))
            text->setMinimumHorizontalScale (0.5f);

    tune_slider.setRange (cents_min, cents_max, 1.0);
    tune_slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);

    addAndMakeVisible (name_label);
    addAndMakeVisible (target_combo);
    addAndMakeVisible (tune_slider);
    // The listeners are added last, so none of the set-up above can be reported as an edit.
    target_combo.addListener (this);
    tune_slider.addListener (this);
}

Tuning::Note::~Note()
{
    tune_slider.removeListener (this);
    target_combo.removeListener (this);
    owner.removeChildComponent (&target_combo.get_grid());
}

void Tuning::Note::paint (juce::Graphics& g)
{
    auto const area = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff282828), area.getRight(), 0.0f,
                                             juce::Colour (0xff101010), area.getX(), 0.0f, false));
    g.fillRect (area);
}

void Tuning::Note::resized()
{
    auto area = getLocalBounds();
    auto upper = area.removeFromTop (area.getHeight() / 2);
    name_label.setBounds (upper.removeFromLeft (upper.getWidth() / 3));
    target_combo.setBounds (upper);
    tune_slider.setBounds (area);
}

void Tuning::Note::show (kel_midi::TuningData::Entry const& entry)
{
    // The slider's maximum decides when a fraction is shown as a negative offset from the next
    // note, so the result fits the range set in the constructor.
    auto const pitch = to_pitch (entry, (int) tune_slider.getMaximum());
    target_combo.select_grid_index (pitch.target, juce::dontSendNotification);
    tune_slider.setValue (pitch.cents, juce::dontSendNotification);
}

void Tuning::Note::send_edit()
{
    // The target and the cents always go together.
    auto const entry = to_entry (index, { target_combo.get_selected_grid_index(), (int) tune_slider.getValue() });

    // The listener may be null, in which case the edit stays on screen and only the bar is marked.
    if (owner.tuning_listener != nullptr)
        owner.tuning_listener->tuning_settings_changed (owner.table_index, index, entry.target_note, entry.fine);

    // The mark is posted, not applied at once, and only while the bar is not dirty, so dragging
    // the slider does not keep posting it once the bar has changed state.
    if (owner.tuning_bar != nullptr && ! owner.tuning_bar->is_dirty())
        owner.tuning_bar->postCommandMessage (Presets_UI::mark_modified);
}

//==============================================================================================
// The page

Tuning::Tuning (kel_app::AudioApp_Interface* application, kel_midi::TuningData::Listener* listener)
    : UIComponent_Paged (application, "Tuning"), tuning_listener (listener)
{
}

Tuning::~Tuning()
{
    // The stored pointer is used only if the hub still gives the same processor; one that has
    // since been replaced is compared but never dereferenced.
    if (m_listened != nullptr && m_listened == sysex_processor())
        m_listened->remove_listener (this);

    // Rows go while the page is whole, because each one's destructor removes its grid from the
    // page.
    while (! note_rows.isEmpty())
        note_rows.removeLast();

    tuning_bar.reset();
}

juce::String Tuning::note_name (int note, int octave_offset)
{
    static char const* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // With an offset of -2, note 61 gives names[1] and 61 / 12 - 2 = 3, so "C#3"; note 0 gives
    // "C-2".
    return juce::String (names[note % 12]) + juce::String (note / 12 + octave_offset);
}

kel_midi::TuningData::Entry Tuning::to_entry (int note, Pitch pitch)
{
    constexpr auto steps = Table::max_fine + 1;
    // Target and cents become one count of fine steps, which lets a negative offset borrow from
    // the note below: target 60 at -25 cents ends up as note 59 plus three quarters of the steps.
    auto const offset = juce::roundToInt (pitch.cents * steps / 100.0);
    // Clamped before the division, as a negative count would give a negative remainder. Target 0
    // at -25 cents therefore becomes note 0 with fine 0.
    auto const pitch_steps = juce::jlimit (0, Table::num_notes * steps - 1, pitch.target * steps + offset);
    return { note, pitch_steps / steps, pitch_steps % steps };
}

Tuning::Pitch Tuning::to_pitch (kel_midi::TuningData::Entry const& entry, int cents_max)
{
    constexpr auto steps = Table::max_fine + 1;
    auto cents = juce::roundToInt (entry.fine * 100.0 / steps);
    auto target = entry.target_note;

    // Undoes the borrowing of to_entry. With a cents_max of 50, note 59 plus three quarters is 75
    // cents, too many for the slider, so it becomes note 60 at -25. The highest note has no next
    // one and keeps its cents, which the slider then limits to its maximum.
    if (cents > cents_max && target + 1 < Table::num_notes)
    {
        ++target;
        cents = juce::roundToInt ((entry.fine - steps) * 100.0 / steps);
    }

    return { target, cents };
}

void Tuning::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

kel_midi::Sysex_Processor* Tuning::sysex_processor()
{
    auto* hub = get_hub();
    return hub != nullptr ? hub->get_sysex_processor() : nullptr;
}

void Tuning::ui_post_create()
{
    auto const* options = app_options (get_app());
    auto const tables = options != nullptr ? options->tuning_rows : 0;

    // The test for empty rows lets this run more than once without building the page twice.
    if (tables > 0 && note_rows.isEmpty())
    {
        // Added in note order, so the position in note_rows equals the note number; resized relies
        // on that.
        for (int n = 0; n < Table::num_notes; ++n)
            addAndMakeVisible (note_rows.add (new Note (*this, n)));

        build_bar (tables);
        set_page (current_page);
    }

    UIComponent_Paged::ui_post_create();
}

void Tuning::build_bar (int tables)
{
    tuning_bar = std::make_unique<Presets_UI> (get_app(), tables);
    tuning_bar->init (tables, 1, 1);
    addAndMakeVisible (*tuning_bar);

    // m_listened prevents a second registration with the same processor and tells the destructor
    // what to undo.
    if (auto* processor = sysex_processor(); processor != nullptr && m_listened != processor)
    {
        processor->add_listener (this);
        m_listened = processor;
    }

    Presets_UI::Options bar_options;
    bar_options.has_load_save = true;
    bar_options.fixed_load_save_labels = true;
    bar_options.auto_save_flag = true;
    bar_options.tuning_tables = true;
    // The callback holds a SafePointer because the bar keeps it beyond this call. With the page
    // gone it answers false and drops the continuation.
    juce::Component::SafePointer<Tuning> self (this);
    bar_options.can_change = [self] (Presets_UI::Continuation k) { return self != nullptr && self->can_change (std::move (k)); };

    auto* hub = get_hub();
    auto* bank = hub != nullptr ? hub->tunings.get() : nullptr;
    tuning_bar->set_presets (this, false, bank, 0, bar_options);
    tuning_bar->set_minimal (true, false);
    tuning_bar->load_preset (0, true, false, false);
}

bool Tuning::can_change (Presets_UI::Continuation k)
{
    auto* hub = get_hub();

    // With nothing to lose, the continuation runs at once and the result is true. Otherwise the
    // result is false, and the continuation runs later, if the user agrees, or not at all.
    if (hub == nullptr || ! hub->tuning_table.modified)
    {
        k (true);
        return true;
    }

    auto* d = dialogs_of (get_app(), hub);

    if (d == nullptr)
        return false;

    juce::Component::SafePointer<Tuning> self (this);
    d->ask_ok_cancel ("Discard Changes - Tuning", "Changes made to this preset will be discarded if you continue", "Ok",
                      "Cancel", [self, k = std::move (k)] (bool ok)
    {
        if (! ok || self == nullptr)
            return;

        // Cleared before the continuation runs, so that a further can_change during it does not
        // ask the same question again.
        if (auto* h = self->get_hub())
            h->tuning_table.modified = false;

        k (true);
    });
    return false;
}

void Tuning::set_table (int)
{
    auto* hub = get_hub();

    if (hub == nullptr)
        return;

    // A copy of the hub's entries; the argument is not read, the table shown is whatever the hub
    // holds now.
    auto const entries = hub->tuning_table.entries;

    for (auto* row : note_rows)
        row->show (entries[(size_t) row->index]);

    // Edits made from here on reach the listener with table index -1.
    table_index = -1;
}

void Tuning::preset_changed (int, int, juce::String const&, bool)
{
    set_table (-1);

    if (tuning_bar != nullptr && tuning_bar->is_dirty())
        tuning_bar->postCommandMessage (Presets_UI::mark_clean);
}

void Tuning::sl_tuning_table_received (int table)
{
    // A table received for any other preset than the bar's current one does not touch the page.
    if (tuning_bar == nullptr || table != tuning_bar->m_current)
        return;

    tuning_bar->load_preset (-1, false);
    // Posted after the load, so if the load leads to preset_changed posting mark_clean, this
    // message is handled later and the table ends up marked as modified.
    tuning_bar->postCommandMessage (Presets_UI::mark_modified);
}

void Tuning::set_page (int page)
{
    current_page = page;

    // With a single page every row stays visible, but the page number is still stored for resized.
    if (num_pages < 2)
        return;

    auto const first = first_note();

    for (auto* row : note_rows)
        row->setVisible (row->index >= first && row->index < first + notes_per_page());

    resized();
}

void Tuning::resized()
{
    auto area = getLocalBounds();
    auto const touch = kel_app::AppState::is_touch();
    auto top = area.removeFromTop (juce::jmin (top_row_h, area.getHeight()));
    area.removeFromTop (top_row_margin);
    // The bar takes five sixths of the top row, the page buttons the rest.
    auto const shows_buttons = touch && num_pages >= 2 && ! note_rows.isEmpty();
    // A top row 600 wide gives 100 to the buttons and leaves 500 for the bar; without buttons the
    // bar keeps the full width.
    auto const buttons = shows_buttons ? top.removeFromRight (top.getWidth() / 6)
                                       : juce::Rectangle<int>();

    if (tuning_bar != nullptr)
        tuning_bar->setBounds (top);

    for (auto* button : page_buttons)
        button->setVisible (shows_buttons);

    if (shows_buttons)
    {
        set_page_buttons_bounds (buttons);
        page_buttons[current_page]->setToggleState (true, juce::dontSendNotification);
    }

    if (note_rows.isEmpty())
        return;

    // Each line holds notes_per_line rows of equal width; a page fills as many lines as its notes need.
    auto const per_line = touch ? notes_per_line_touch : notes_per_line_desktop;
    auto const first = first_note();
    auto const count = notes_per_page();
    // On touch, a page of 32 notes has 32 / 8 = 4 lines, so 400 pixels of height give 100 to each.
    // The lower limit of 1 avoids dividing by zero when a page holds less than one line.
    auto const line_h = area.getHeight() / juce::jmax (1, count / per_line);

    for (int k = 0; k * per_line < count; ++k)
    {
        auto line = area.removeFromTop (line_h);
        auto const cell_w = line.getWidth() / per_line;

        for (int j = 0; j < per_line; ++j)
        {
            auto const note = first + k * per_line + j;

            if (note < Table::num_notes)
                note_rows[note]->setBounds (line.removeFromLeft (cell_w));
        }
    }
}

std::unique_ptr<juce::Component> build_tuning_page (Toolkit_Window& window)
{
    auto* application = window.get_app();
    // The cast gives null if there is no MIDI processor or it is not a tuning listener; the page
    // still works, but send_edit then has nobody to tell.
    auto page = std::make_unique<Tuning> (application, dynamic_cast<kel_midi::TuningData::Listener*> (
                                                           application != nullptr ? application->get_midi_proc() : nullptr));
    // The page count is set before the page is returned, so it is in place when ui_post_create
    // builds the rows and calls set_page.
    page->set_num_pages (kel_app::AppState::m_phone ? 4 : (kel_app::AppState::m_tablet ? 2 : 1));
    return page;
}

} // namespace kel_gui
