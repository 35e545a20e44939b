/*
 * Shows a user-made grid of parameter controls, page by page, and lets the user edit it. In play
 * mode set_page resolves the stored cells to parameters, builds their controls and styles them. In
 * edit mode each position has two combos and two sliders instead; they hold the edit until
 * commit_grid writes them back to the page. resized shows and places whichever set the mode needs.
 * Both sets, the stored cells and the page's parameters share one index, counted row by row.
 * Dialog answers arrive later, so they are dropped if the layout is gone or another page is
 * showing.
 */
#include "kel_gui/perform/CustomLayout.h"
#include "kel_gui/perform/CustomLayout_Metrics.h"
#include "kel_gui/panels/Services.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/params/Parameter.h"
#include "kel_midi/params/Parameters.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace kel_gui
{

namespace
{
    using Kind = kel_midi::Control_Kind;
    using Page = kel_midi::UserLayout::Page;
    using Cell = kel_midi::UserLayout::LayoutEntry;

    using M = CustomLayout_Metrics;

    // Decides which parameters the edit lists contain. One that fails here can't be resolved by
    // choice_for either, so a stored cell that names it shows as empty.
    bool offered (kel_midi::Parameter const& p)
    {
        auto const kind = (int) p.kind;
        auto const kind_ok = (kind >= 1 && kind <= 6) || p.kind == Kind::horizontal_slider;
        return p.mappable && p.xy_mappable && kind_ok && ! p.hidden;
    }

    // The Display a parameter's kind presets, -1 for a kind whose range does not apply.
    int display_for (Kind kind)
    {
        // The numbers are item positions in the display combo ("Rotary", "Vertical", "Horizontal")
        // and are stored as display_type, which style_play_controls reads. The three places must
        // keep the same order.
        if (kind == Kind::rotary_knob || kind == Kind::fine_choice_knob)
            return 0;

        if (kind == Kind::vertical_slider)
            return 1;

        return kind == Kind::choice_knob || kind == Kind::horizontal_slider ? 2 : -1;
    }

    // Both ends are included: numbers (2, 4) gives "2", "3", "4". The size lists start at 2, so
    // item k stands for a size of k + 2.
    juce::StringArray numbers (int from, int to)
    {
        juce::StringArray items;

        for (int i = from; i <= to; ++i)
            items.add (juce::String (i));

        return items;
    }

    SelectionComponent::Options row_options()
    {
        SelectionComponent::Options o;
        o.fit_width = false;
        o.fill_width = true;
        o.fill_height = true;
        o.keep_selection = true;
        o.notify_on_set = false;   // new names or a new page recall nothing
        return o;
    }

    void init_list (MultiCombo& combo, int columns, int rows, juce::StringArray const& items, juce::Component* host)
    {
        SelectionComponent::Options o;
        combo.init (columns, rows, items, o);
        combo.drop_down_over (*host);
    }
}

CustomLayout::Limits CustomLayout::limits_for (bool phone)
{
    return phone ? Limits { 4, 3, 4, 3 } : Limits { 12, 8, 6, 5 };
}

CustomLayout::CustomLayout (kel_app::AudioApp_Interface* application, kel_midi::UserLayout& layout, bool allow_all)
    : UIComponent_Section (application, "Custom", "", section_number), m_user_layout (layout), m_allow_all (allow_all)
{
    show_header = false;
    auto const limits = limits_for (kel_app::AppState::m_phone);
    m_max_columns = limits.max_columns;
    m_max_rows = limits.max_rows;
    // Starting sizes; set_page (0) at the end replaces them with the first page's own size, if
    // there is a page.
    m_columns = limits.columns;
    m_rows = limits.rows;
    m_num_pages = m_user_layout.get_num_pages();
    m_app_state = application != nullptr ? &application->get_app_state() : nullptr;

    m_user_layout.init (m_max_columns, m_max_rows);

    if (m_app_state != nullptr)
    {
        m_show_pages = (bool) m_app_state->get_setting ("layout_show_pages");
        m_show_snapshots = (bool) m_app_state->get_setting ("layout_show_snapshots");
    }

    // Filled before set_page (0), which looks up each stored cell among the offered parameters.
    m_param_names[instance_key] = get_params (get_hub(), m_params[instance_key]);

    // A click on a cell acts at once (shows the page, recalls or names the snapshot); a touch
    // layout's snapshot row also hears the release, which keep_selection still reports.
    for (auto* row : { &m_page_selector, &m_snapshot_selector })
    {
        row->listener = this;
        row->report_on_release = false;
        addChildComponent (*row);
    }

    m_page_selector.init (m_num_pages, 1, m_user_layout.set_names (kel_midi::UserLayout::Names::pages, false), row_options());
    m_snapshot_selector.init (m_user_layout.get_num_snapshots(), 1,
                              m_user_layout.set_names (kel_midi::UserLayout::Names::snapshots, false), row_options());
    m_snapshot_selector.set_selected_item_index (-1, false);

    for (auto* b : { &m_clear_button, &m_copy_button, &m_paste_button })
        b->addListener (this);

    for (auto* b : { &m_clear_button, &m_copy_button, &m_paste_button, &m_half_button })
        addChildComponent (*b);

    addChildComponent (m_num_cols);
    addChildComponent (m_num_rows);
    m_paste_button.setEnabled (false);
    m_half_button.setEnabled (false);
    // The chosen half is view state: it changes which columns layout_edit places, not the page.
    m_half_button.set_options ({ "Page 1", "Page 2" }, [this] (int half) { m_edit_half = half; resized(); }, false, {});

    init_list (m_num_cols, 1, m_max_columns - 1, numbers (2, m_max_columns), this);
    init_list (m_num_rows, 1, m_max_rows - 1, numbers (2, m_max_rows), this);
    // Item k means k + 2 columns, so the first item, 0, gives 2. set_grid_size marks the item in
    // the combo itself.
    m_num_cols.pick_filter = [this] (int k, juce::String const&) { set_grid_size (k + 2, m_rows); return false; };
    m_num_rows.pick_filter = [this] (int k, juce::String const&) { set_grid_size (m_columns, k + 2); return false; };

    // selector_pressed reads the new state of the pages and snapshots buttons, so a click must
    // toggle them.
    for (auto* b : { &m_edit_button, &m_pages_button, &m_snapshots_button })
        b->setClickingTogglesState (true);

    set_page (0);
}

CustomLayout::~CustomLayout()
{
    // The rows are members and are destroyed after this body, so they are cut off first and can't
    // call back into a layout that is being taken apart.
    for (auto* row : { &m_page_selector, &m_snapshot_selector })
        row->listener = nullptr;

    controls.clear();
}

//==============================================================================
// Param choices and edit widgets

juce::StringArray CustomLayout::get_params (kel_midi::MIDIProcessor* hub, juce::Array<kel_midi::Parameter*>& out)
{
    // out and the returned names stay in step: entry 0 is null and "None", and each offered
    // parameter is then added to both. A combo's item index therefore also finds the parameter.
    out.clearQuick();
    out.add (nullptr);
    juce::StringArray names { "None" };
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;

    // Without a hub or registry the list holds just "None", so a layout can still be built.
    if (registry == nullptr)
        return names;

    auto const bracket = m_app_state != nullptr && (bool) m_app_state->get_setting ("mark_midiless_params");

    for (auto* p : registry->get_params())
    {
        if (p == nullptr || ! offered (*p))
            continue;

        // The mapping name tells the two synths' parameters apart.
        auto name = (p->mapping_name.isNotEmpty() ? p->mapping_name : p->display_name).replaceCharacters ("\r\n", "  ");

        // Marks a parameter that no MIDI message reaches: with the setting on and no CC or NRPN
        // number, "Cutoff" is listed as "[Cutoff]".
        if (bracket && p->bracket_name && p->cc == -1 && p->nrpn_msb == -1 && p->nrpn_lsb == -1)
            name = "[" + name + "]";

        out.add (p);
        names.add (name);
    }

    return names;
}

// Makes widgets for the largest grid, whatever the page's size, so a change of grid size needs no
// new ones. They start hidden and hold no page data; the caller fills them, through show_edit_cell
// or set_page.
void CustomLayout::create_edit_cells()
{
    for (auto* list : { &m_param_combos, &m_display_combos })
        list->clear();

    m_min_sliders.clear();
    m_max_sliders.clear();
    auto const touch = kel_app::AppState::is_touch();

    for (int i = 0; i < m_max_columns * m_max_rows; ++i)
    {
        auto* param = m_param_combos.add (new MultiCombo ("Param " + juce::String (i)));
        init_list (*param, touch ? M::touch_param_list_columns : M::param_list_columns, M::param_list_rows,
                   m_param_names[instance_key], this);
        // The position is captured with the combo. param_chosen marks the chosen item itself and
        // adjusts the position's other widgets with it.
        param->pick_filter = [this, i] (int k, juce::String const&) { param_chosen (i, k); return false; };

        auto* display = m_display_combos.add (new MultiCombo ("Display " + juce::String (i)));
        init_list (*display, 1, 3, { "Rotary", "Vertical", "Horizontal" }, this);
        display->setEnabled (false);

        for (auto* list : { &m_min_sliders, &m_max_sliders })
        {
            auto* s = list->add (new MySlider ((list == &m_min_sliders ? "Min " : "Max ") + juce::String (i)));
            s->setSliderStyle (juce::Slider::LinearHorizontal);
            s->setTextBoxStyle (juce::Slider::TextBoxRight, false, M::slider_value_w, M::slider_value_h);
            // A placeholder range; param_chosen sets the parameter's own when one is picked.
            s->setRange (0, 1, 1);
            s->setEnabled (false);
            s->addListener (this);
        }

        // The casts give the list one element type. The widgets stay hidden until layout_edit
        // places them.
        for (juce::Component* c : { (juce::Component*) param, (juce::Component*) display,
                                    (juce::Component*) m_min_sliders[i], (juce::Component*) m_max_sliders[i] })
            addChildComponent (c);
    }
}

// Makes the edit widgets on first need and fills them from the stored page, so a layout that is
// just played never builds them. Once they exist it does nothing, and edits in progress are kept.
// There must be a current page.
void CustomLayout::ensure_edit_cells()
{
    if (has_edit_cells())
        return;

    create_edit_cells();
    auto const& page = *current_page();
    auto const count = juce::jmin (m_columns * m_rows, m_max_columns * m_max_rows);

    for (int i = 0; i < count; ++i)
    {
        // A page may store fewer cells than the grid has positions; the rest show as empty.
        auto const cell = i < (int) page.cells.size() ? page.cells[(size_t) i] : Cell();
        show_edit_cell (i, cell, choice_for (cell));
    }
}

// Sets up one position for a newly picked parameter: the display its kind presets and the
// parameter's full range. The None choice, or a kind without a preset display, disables the
// display combo and both sliders. Picking None leaves their old values in place, which commit_grid
// then ignores.
void CustomLayout::param_chosen (int position, int choice)
{
    auto enabled = choice != none_choice;

    if (auto* p = choices()[choice])
    {
        auto const display = display_for (p->kind);

        if (display >= 0)
            m_display_combos[position]->select_grid_index (display, juce::dontSendNotification);
        else
            enabled = false;

        // The range is set before the values, because a slider clamps a value to its current
        // range. It is at least 1 wide: a parameter with min and max both 0 gets 0 to 1.
        for (auto* s : { m_min_sliders[position], m_max_sliders[position] })
            s->setRange (p->min, juce::jmax (p->min + 1, p->max.load()), 1);

        // Sent without notification, so sliderValueChanged doesn't move one slider while the other
        // still holds the last parameter's value.
        m_min_sliders[position]->setValue (p->min, juce::dontSendNotification);
        m_max_sliders[position]->setValue (p->max, juce::dontSendNotification);
    }

    m_param_combos[position]->select_grid_index (choice, juce::dontSendNotification);

    for (juce::Component* c : { (juce::Component*) m_display_combos[position], (juce::Component*) m_min_sliders[position],
                                (juce::Component*) m_max_sliders[position] })
        c->setEnabled (enabled);
}

// Keeps min no greater than max by pushing the other slider along: with max at 60, dragging min to
// 80 moves max to 80. The pushed slider sends no notification, so this isn't entered again.
void CustomLayout::sliderValueChanged (juce::Slider* slider)
{
    auto const min_index = m_min_sliders.indexOf (static_cast<MySlider*> (slider));
    auto const max_index = m_max_sliders.indexOf (static_cast<MySlider*> (slider));

    if (min_index >= 0 && slider->getValue() > m_max_sliders[min_index]->getValue())
        m_max_sliders[min_index]->setValue (slider->getValue(), juce::dontSendNotification);
    else if (max_index >= 0 && slider->getValue() < m_min_sliders[max_index]->getValue())
        m_min_sliders[max_index]->setValue (slider->getValue(), juce::dontSendNotification);
}

//==============================================================================
// Showing a page

kel_midi::UserLayout::Page* CustomLayout::current_page()
{
    // Null when the index lies outside the pages, as with an empty layout. The pointer leads into
    // the pages themselves, so writing through it changes the stored page.
    return juce::isPositiveAndBelow (m_current_page, (int) m_user_layout.pages.size())
               ? &m_user_layout.pages[(size_t) m_current_page]
               : nullptr;
}

// Shows a page: clamps its size, resolves its cells, builds and styles the controls, then lays
// everything out. An index out of range leaves the present page as it is. With edit widgets in
// existence it also refills them from the page, so uncommitted edits are lost; toggle_edit_mode
// commits before it calls this.
void CustomLayout::set_page (int p)
{
    if (! juce::isPositiveAndBelow (p, (int) m_user_layout.pages.size()))
        return;

    m_current_page = p;
    m_user_layout.current_page = p;
    auto& page = *current_page();

    // A page stored by a larger editor is shown within this one's limits.
    m_columns = juce::jlimit (2, m_max_columns, page.columns);
    m_rows = juce::jlimit (2, m_max_rows, page.rows);
    // The size lists start at 2, so a grid of 6 columns selects item 4.
    m_num_cols.select_grid_index (m_columns - 2, juce::dontSendNotification);
    m_num_rows.select_grid_index (m_rows - 2, juce::dontSendNotification);
    m_half_button.setEnabled (m_columns > M::edit_columns_per_half);

    // Gets one entry per grid position, null where nothing is assigned, so that positions still
    // match after the empty ones.
    juce::Array<kel_midi::Parameter*> resolved;
    auto const count = juce::jmin (m_columns * m_rows, m_max_columns * m_max_rows);

    for (int i = 0; i < count; ++i)
        show_cell (i, i < (int) page.cells.size() ? page.cells[(size_t) i] : Cell(), resolved);

    // Comes before style_play_controls, which looks for this page's controls by position.
    set_parameters (resolved, Build::clear | Build::mirror);
    // store_snapshot takes the parameters to save from here.
    page.params.assign (resolved.begin(), resolved.end());
    style_play_controls();
    m_snapshot_selector.set_items (m_user_layout.set_names (kel_midi::UserLayout::Names::snapshots, false), false, false);
    resized();
}

// Finds the list item for a stored cell by the parameter's index. The search starts at 1 because
// entry 0 is the null "None". A negative index, or one that isn't offered, gives none_choice; if
// two entries share an index, the later wins.
int CustomLayout::choice_for (Cell const& cell)
{
    auto const& offer = choices();
    auto choice = none_choice;

    for (int k = 1; k < offer.size() && cell.param >= 0; ++k)
        if (offer[k]->index == cell.param)
            choice = k;

    return choice;
}

void CustomLayout::show_cell (int i, Cell const& cell, juce::Array<kel_midi::Parameter*>& resolved)
{
    auto const choice = choice_for (cell);
    // A null is added for an empty cell too; skipping it would shift all later controls by one
    // position.
    resolved.add (choices()[choice]);

    if (has_edit_cells())
        show_edit_cell (i, cell, choice);
}

void CustomLayout::show_edit_cell (int i, Cell const& cell, int choice)
{
    // Goes first because it resets the range, display and limits to the parameter's presets; the
    // stored values below then replace them. In the other order the presets would win.
    param_chosen (i, choice);

    if (choice == none_choice)
        return;

    m_display_combos[i]->select_grid_index (cell.display_type, juce::dontSendNotification);
    m_min_sliders[i]->setValue (cell.min, juce::dontSendNotification);
    m_max_sliders[i]->setValue (cell.max, juce::dontSendNotification);
}

// Gives each slider control the look and range stored in its cell. Controls of another type, and
// empty positions, are passed over. It doesn't check for a null page, so it may be called only
// while one is shown.
void CustomLayout::style_play_controls()
{
    auto* page = current_page();

    for (int i = 0; i < controls.size() && i < (int) page->cells.size(); ++i)
    {
        auto* control = dynamic_cast<LabelSlider*> (controls[i]);

        if (control == nullptr)
            continue;

        auto const& cell = page->cells[(size_t) i];
        auto const style = cell.display_type == 1 ? juce::Slider::LinearVertical
                           : cell.display_type == 2 ? juce::Slider::LinearHorizontal
                                                    : juce::Slider::RotaryVerticalDrag;
        control->slider.setSliderStyle (style);
        // At least 1 wide: a cell stored with min and max both 64 gets the range 64 to 65.
        control->slider.setRange (cell.min, juce::jmax (cell.min + 1, cell.max), 1);
    }
}

// Changes the size being edited; the page takes it over in commit_grid. The widgets keep their
// index, so their places flow: index 7 is row 1, column 1 with 6 columns, but row 1, column 2 with
// 5 (counted from 0).
void CustomLayout::set_grid_size (int columns, int rows)
{
    m_columns = juce::jlimit (2, m_max_columns, columns);
    m_rows = juce::jlimit (2, m_max_rows, rows);
    m_num_cols.select_grid_index (m_columns - 2, juce::dontSendNotification);
    m_num_rows.select_grid_index (m_rows - 2, juce::dontSendNotification);
    m_half_button.setEnabled (m_columns > M::edit_columns_per_half);

    // Six columns or fewer show whole; the button starts from "Page 1" when offered again.
    if (m_columns <= M::edit_columns_per_half && m_edit_half != 0)
        m_half_button.onClick();

    resized();
}

//==============================================================================
// Edit mode and the commit of the grid

void CustomLayout::toggle_edit_mode()
{
    m_edit_mode = ! m_edit_mode;
    m_edit_button.setToggleState (m_edit_mode, juce::dontSendNotification);

    // The bar is unknown until create_selector has run.
    if (m_bar != nullptr)
        enable_bar_buttons (*m_bar);

    if (m_edit_mode)
    {
        // The widgets must exist before resized, which places them.
        ensure_edit_cells();
        return resized();
    }

    // Writes the widgets to the page first, since both the page names and set_page below work from
    // the stored cells.
    commit_grid();
    // A page that gained or lost its last parameter changes its bracketed name in the row.
    refresh_page_names (false);

    // A refresh asked for during the edit is made up for now. It ends in set_page itself, hence
    // the return.
    if (m_params_stale)
        return refresh_params();

    set_page (m_current_page);
}

void CustomLayout::refresh_params()
{
    // During an edit the refresh is just noted, because new widgets would discard what isn't
    // committed yet. toggle_edit_mode runs it on leaving.
    m_params_stale = m_edit_mode;

    if (m_edit_mode)
        return;

    m_param_names[instance_key] = get_params (get_hub(), m_params[instance_key]);

    // The combos were filled with the old names, so the widgets are made again; set_page then
    // fills them from the page.
    if (has_edit_cells())
        create_edit_cells();

    set_page (m_current_page);
}

void CustomLayout::commit_grid()
{
    // The cells are read from the widgets. If these are new they hold the stored page, so the
    // commit starts from what was there.
    ensure_edit_cells();
    auto* page = current_page();
    std::vector<Cell> cells;
    auto const& offer = choices();

    // Covers the grid at its present size: 6 columns and 5 rows give 30 cells. Positions beyond it
    // are not written, so making a grid smaller drops them from the page.
    for (int i = 0; i < m_columns * m_rows; ++i)
    {
        Cell cell;
        auto* p = offer[m_param_combos[i]->get_selected_grid_index()];
        cell.param = p != nullptr ? p->index : -1;
        // A combo with nothing selected reports a negative index, which becomes 0, the rotary
        // display.
        cell.display_type = juce::jmax (0, m_display_combos[i]->get_selected_grid_index());
        cell.min = (int) m_min_sliders[i]->getValue();
        cell.max = (int) m_max_sliders[i]->getValue();

        // An empty position stores a default cell and not the values left in its disabled widgets.
        if (p == nullptr)
            cell = Cell();

        cells.push_back (cell);
    }

    page->cells = std::move (cells);
    page->columns = m_columns;
    page->rows = m_rows;
    m_user_layout.store_page (m_current_page);
}

//==============================================================================
// Layout

void CustomLayout::update_visibility()
{
    // Hides all cell widgets and controls first; layout_edit or layout_play then shows the ones it
    // places. So nothing stays visible from the other mode, the other half or a larger grid.
    for (auto* list : { &m_param_combos, &m_display_combos })
        for (auto* c : *list)
            c->setVisible (false);

    for (auto* list : { &m_min_sliders, &m_max_sliders })
        for (auto* s : *list)
            s->setVisible (false);

    for (auto* c : controls)
        if (c != nullptr)
            c->setVisible (false);

    for (juce::Component* c : { (juce::Component*) &m_num_cols, (juce::Component*) &m_num_rows,
                                (juce::Component*) &m_clear_button, (juce::Component*) &m_copy_button,
                                (juce::Component*) &m_paste_button, (juce::Component*) &m_half_button })
        c->setVisible (m_edit_mode);

    // The page row also needs a second page to switch to, whatever the user's setting.
    m_page_selector.setVisible (! m_edit_mode && m_show_pages && m_num_pages > 1);
    m_snapshot_selector.setVisible (! m_edit_mode && m_show_snapshots);
}

void CustomLayout::resized()
{
    // Must run first, because the play branch below asks the rows whether they are visible before
    // it gives them space.
    update_visibility();
    // layout_edit makes the column labels anew when it needs them; cleared here, they don't linger
    // in play mode.
    m_column_labels.clear();
    auto area = getLocalBounds().reduced (M::row_gap);

    if (m_edit_mode)
    {
        auto header = area.removeFromTop (M::bar_row_h);
        area.removeFromTop (M::row_gap);
        // Divides the header, less its gaps, into equal units: each size combo takes one and each
        // button header_button_units of them.
        auto const unit = (header.getWidth() - M::header_gaps * M::row_gap) / M::header_units;
        m_num_cols.setBounds (header.removeFromLeft (unit));
        // withTrimmedLeft works on a copy, so the header itself is still uncut here; the next line
        // takes off the gap and this combo's width together.
        m_num_rows.setBounds (header.withTrimmedLeft (M::row_gap).removeFromLeft (unit));
        header.removeFromLeft (unit + M::row_gap);

        for (auto* b : { &m_clear_button, &m_copy_button, &m_paste_button, &m_half_button })
        {
            header.removeFromLeft (M::row_gap);
            b->setBounds (header.removeFromLeft (M::header_button_units * unit));
        }
    }
    else
    {
        if (m_page_selector.isVisible())
        {
            // Each visible row cuts its strip from the area, and the controls get what is left. A
            // hidden row takes no space.
            m_page_selector.setBounds (area.removeFromTop (M::bar_row_h));
            area.removeFromTop (M::row_gap);
        }

        if (m_snapshot_selector.isVisible())
        {
            m_snapshot_selector.setBounds (area.removeFromBottom (M::bar_row_h));
            area.removeFromBottom (M::row_gap);
        }
    }

    if (m_edit_mode)
        layout_edit (area);
    else
        layout_play (area);
}

void CustomLayout::layout_play (juce::Rectangle<int> area)
{
    // Whole pixels: a width of 1000 with 6 columns gives 166 each and leaves 4 unused at the
    // right.
    auto const cell_w = area.getWidth() / m_columns;
    auto const cell_h = area.getHeight() / m_rows;

    // A position without a control keeps its space, so the others stay where they were put in the
    // editor.
    for (int i = 0; i < m_columns * m_rows && i < controls.size(); ++i)
        if (auto* c = controls[i])
        {
            // With 6 columns, position 8 lands in column 2 of row 1, both counted from 0.
            c->setBounds (area.getX() + (i % m_columns) * cell_w, area.getY() + (i / m_columns) * cell_h, cell_w, cell_h);
            c->setVisible (true);
        }
}

void CustomLayout::layout_edit (juce::Rectangle<int> area)
{
    // A wide grid is edited in two halves. With 10 columns and 6 to a half, the first shows
    // columns 0 to 5 and the second 6 to 9; last is exclusive.
    auto const halves = m_columns > M::edit_columns_per_half;
    auto const first = halves && m_edit_half == 1 ? M::edit_columns_per_half : 0;
    auto const last = halves && m_edit_half == 0 ? M::edit_columns_per_half : m_columns;
    // The second bound is the width of a column when a half is full, so a half with just a few
    // columns isn't stretched across the panel.
    auto const col_w = juce::jmin (area.getWidth() / (last - first), (getWidth() - M::edit_width_room) / M::edit_columns_per_half);
    // Column numbers appear just when the grid is split, and their row is taken off the height
    // before it is divided.
    auto const label_h = halves ? M::edit_item_h + M::edit_margin : 0;
    auto const row_h = (area.getHeight() - label_h) / m_rows;
    // Rows shorter than an edit position squeeze its items evenly.
    auto const item_h = juce::jmin (M::edit_item_h, row_h * M::edit_item_h / M::edit_cell_h);

    for (int c = first; c < last; ++c)
    {
        auto const x = area.getX() + (c - first) * col_w + M::edit_margin;
        auto const w = col_w - 2 * M::edit_margin;

        if (halves)
        {
            // Numbered within the whole grid and from 1, so the second half begins with "7" when a
            // half holds 6.
            auto* label = m_column_labels.add (new juce::Label ({}, juce::String (c + 1)));
            label->setColour (juce::Label::textColourId, juce::Colours::white);
            label->setJustificationType (juce::Justification::centred);
            label->setBounds (x, area.getY(), w, M::edit_item_h);
            addAndMakeVisible (label);
        }

        for (int r = 0; r < m_rows; ++r)
        {
            // Uses the full column count and not the visible one, so a position has the same
            // widgets whichever half is showing.
            auto const i = r * m_columns + c;

            if (i >= m_param_combos.size())
                continue;

            auto y = area.getY() + label_h + r * row_h;
            // Places one widget and moves y below it, so the order of the calls is the order on
            // screen. The gap shrinks in proportion to the item: at half the normal height, gaps
            // are halved too.
            auto place = [&] (juce::Component& comp, int gap) { comp.setBounds (x, y, w, item_h); comp.setVisible (true); y += item_h + gap * item_h / M::edit_item_h; };
            place (*m_param_combos[i], M::edit_margin);
            place (*m_display_combos[i], M::edit_margin);
            place (*m_min_sliders[i], M::slider_gap);
            place (*m_max_sliders[i], M::slider_gap);
        }
    }
}

//==============================================================================
// The window's bar

void CustomLayout::create_selector (Selector_Base& bar, juce::Array<MyTextButton*>&, juce::Array<MyTextButton*>&,
                                    juce::Array<MyTextButton*>&, bool)
{
    // Kept so that toggle_edit_mode can enable or disable the bar's buttons later.
    m_bar = &bar;
    auto* box = bar.get_new_flex_box (-1);
    box->flexDirection = juce::FlexBox::Direction::column;
    box->items.add (juce::FlexItem (m_edit_button).withFlex (1.0f));
    box->items.add (juce::FlexItem (m_pages_button).withFlex (1.0f).withMargin ({ M::pages_gap, 0.0f, 0.0f, 0.0f }));
    box->items.add (juce::FlexItem (m_snapshots_button).withFlex (1.0f));
    bar.add (juce::FlexItem (*box).withFlex (M::bar_share), 0, juce::Colours::transparentBlack);

    // The bar can be built after the settings were read or a mode was chosen, so the buttons take
    // their state from the members, silently.
    m_edit_button.setToggleState (m_edit_mode, juce::dontSendNotification);
    m_pages_button.setToggleState (m_show_pages, juce::dontSendNotification);
    m_snapshots_button.setToggleState (m_show_snapshots, juce::dontSendNotification);
    enable_bar_buttons (bar);
}

void CustomLayout::enable_bar_buttons (Selector_Base& bar)
{
    // Back is off while editing, because the grid is committed when the Edit button is turned off.
    bar.enable ("Back", ! m_edit_mode);
    bar.enable (&m_pages_button, m_num_pages >= 2 && ! m_edit_mode);
    bar.enable (&m_snapshots_button, ! m_edit_mode);
}

void CustomLayout::selector_pressed (juce::Button* button)
{
    // In the two save_flag calls the member is assigned as the argument is evaluated, that is
    // before save_flag runs. Its resized() reads the member and would otherwise lay out with the
    // old setting.
    if (button == &m_edit_button)
        toggle_edit_mode();
    else if (button == &m_pages_button)
        save_flag ("layout_show_pages", m_show_pages = button->getToggleState());
    else if (button == &m_snapshots_button)
        save_flag ("layout_show_snapshots", m_show_snapshots = button->getToggleState());
}

void CustomLayout::save_flag (juce::String const& key, bool on)
{
    // The layout follows at once, even where there is no app state to keep the setting.
    resized();

    if (m_app_state != nullptr)
        m_app_state->set_setting (key, on, true);
}

//==============================================================================
// Page and snapshot rows, names and snapshots

void CustomLayout::selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers)
{
    UIComponent_Section::selection_clicked (grid, index, text, modifiers);
    auto const shift = (modifiers & juce::ModifierKeys::shiftModifier) != 0;

    if (grid == &m_page_selector)
    {
        // The page is shown before the name is asked for, so a shift-click renames the page that
        // was clicked and not the one before it.
        set_page (index);

        if (shift && ! kel_app::AppState::is_touch())
            rename (false);
    }
    else if (grid == &m_snapshot_selector && ! kel_app::AppState::is_touch())
    {
        // With shift the snapshot is renamed and not recalled, so the present parameter values
        // stay.
        if (shift)
            return rename (true);

        m_current_snapshot = index;
        m_user_layout.load_snapshot (index);
    }
}

void CustomLayout::selection_released (juce::Component* grid, int index, juce::String const&)
{
    // On a touch layout the release recalls the snapshot; selection_clicked ignores the press
    // there. Elsewhere the click has already done it.
    if (grid != &m_snapshot_selector || ! kel_app::AppState::is_touch())
        return;

    m_current_snapshot = index;
    m_user_layout.load_snapshot (index);
}

bool CustomLayout::long_press_clicked (juce::Component* component)
{
    auto const snapshot = m_snapshot_selector.isParentOf (component);

    // The pressed component is a part of a row, so the row is found as its parent. A press outside
    // both rows does nothing here.
    if (snapshot || m_page_selector.isParentOf (component))
        rename (snapshot);

    return true;
}

kel_platform::Dialogs* CustomLayout::dialogs()
{
    return dialogs_of (get_app(), get_hub());
}

void CustomLayout::rename (bool snapshot)
{
    auto* page = current_page();
    auto* d = dialogs();

    if (page == nullptr || d == nullptr)
        return;

    // Takes the snapshot selected in the row; with none selected, -1 becomes the first, 0.
    if (snapshot)
        m_current_snapshot = juce::jmax (0, m_snapshot_selector.get_selected_index());

    // The number is copied for the callback, since m_current_snapshot may have changed by the time
    // the dialog is answered.
    auto const s = m_current_snapshot;

    if (snapshot && ! juce::isPositiveAndBelow (s, (int) page->snapshots.size()))
        return;

    kel_platform::Dialogs::Text_Prompt prompt;
    prompt.title = snapshot ? "Snapshot" : "User Layout";
    prompt.text = juce::String ("Please enter ") + (snapshot ? "snapshot" : "page") + " name";
    prompt.initial = snapshot ? page->snapshots[(size_t) s]->name : page->name;
    // The answer may come after the layout was deleted or another page chosen. The safe pointer is
    // then null, or the page number differs, and the answer is dropped.
    juce::Component::SafePointer<CustomLayout> self (this);
    auto const p = m_current_page;

    if (snapshot)
        return d->ask_text_choice (prompt, { "Store", "Cancel", "Clear" }, [self, s, p] (int choice, juce::String const& text) {
            if (self == nullptr || p != self->m_current_page)
                return;

            // Cancel matches neither choice and leaves the snapshot as it was.
            if (choice == store_choice)
                self->store_snapshot (s, text);
            else if (choice == clear_choice)
                self->clear_snapshot (s);
        });

    // "Ok" has the first place, as "Store" has in the snapshot prompt, so store_choice means yes
    // in both.
    d->ask_text_choice (prompt, { "Ok", "Cancel" }, [self, p] (int choice, juce::String const& text) {
        if (self == nullptr || choice != store_choice || p != self->m_current_page)
            return;

        self->current_page()->name = text;
        self->refresh_page_names (true);
    });
}

void CustomLayout::clear_snapshot (int s)
{
    // The caller must pass a valid number; rename checks it before it asks.
    auto& snapshot = *current_page()->snapshots[(size_t) s];
    snapshot.values.clear();
    snapshot.name = m_user_layout.default_snapshot_name (s);
    m_user_layout.store_snapshots();
    refresh_snapshot_names (true);
}

void CustomLayout::store_snapshot (int s, juce::String const& snapshot_name)
{
    auto& page = *current_page();
    auto& snapshot = *page.snapshots[(size_t) s];
    snapshot.name = snapshot_name;
    // Emptied first, so parameters that have since left the page don't stay in the snapshot.
    snapshot.values.clear();

    // Saves the present value of each parameter on the page under a colon and its index, such as
    // ":12". A parameter placed in two cells writes the same key twice and so is saved once.
    for (auto* p : page.params)
        if (p != nullptr)
            snapshot.values[":" + juce::String (p->index)] = p->value_or_default();

    m_user_layout.store_snapshots();
    refresh_snapshot_names (true);
}

void CustomLayout::refresh_page_names (bool store)
{
    m_page_selector.set_items (m_user_layout.set_names (kel_midi::UserLayout::Names::pages, store), false, false);
}

void CustomLayout::refresh_snapshot_names (bool store)
{
    m_snapshot_selector.set_items (m_user_layout.set_names (kel_midi::UserLayout::Names::snapshots, store), false, false);
}

//==============================================================================
// Copy, Paste and Clear

void CustomLayout::buttonClicked (juce::Button* button)
{
    // The half button is left out because the callback given to set_options already handles it.
    if (button == &m_copy_button)
        copy_page();
    else if (button == &m_paste_button)
        paste_page();
    else if (button == &m_clear_button)
        clear_page();
    else if (button != &m_half_button)
        UIComponent_Section::buttonClicked (button);
}

void CustomLayout::copy_page()
{
    // The grid as the edit widgets show it, so that an edit not yet left is copied too.
    commit_grid();
    m_copy_buffer = *current_page();
    m_has_copy = true;
    m_paste_button.setEnabled (true);
}

void CustomLayout::paste_page()
{
    auto* d = dialogs();

    // Nothing happens before the first copy or without a dialog service, as the overwrite must be
    // confirmed.
    if (! m_has_copy || d == nullptr)
        return;

    juce::Component::SafePointer<CustomLayout> self (this);
    auto const p = m_current_page;
    d->ask_ok_cancel ("Paste User Layout",
                      "This will overwrite this layout with the paste buffer - this operation cannot be undone", "Ok",
                      "Cancel", [self, p] (bool ok) {
                          if (self == nullptr || ! ok || p != self->m_current_page)
                              return;

                          *self->current_page() = self->m_copy_buffer;
                          // Also refills the edit widgets, so that leaving edit mode commits the
                          // pasted grid and not the one that was showing before.
                          self->set_page (p);
                          // The name and the snapshots are saved now; the grid when edit mode is left.
                          self->refresh_page_names (true);
                          self->m_user_layout.store_snapshots();
                          self->refresh_snapshot_names (true);
                      });
}

void CustomLayout::clear_page()
{
    auto* d = dialogs();

    if (d == nullptr)
        return;

    juce::Component::SafePointer<CustomLayout> self (this);
    auto const p = m_current_page;
    d->ask_ok_cancel ("Clear User Layout", "This will clear this layout - this operation cannot be undone", "Ok", "Cancel",
                      [self, p] (bool ok) {
                          if (self == nullptr || ! ok || p != self->m_current_page)
                              return;

                          // Empties the cells for the largest grid but keeps the page's size, name
                          // and snapshots. Like a pasted grid, the cleared one is stored when edit
                          // mode is left.
                          self->current_page()->cells.assign ((size_t) (self->m_max_columns * self->m_max_rows), Cell());
                          self->set_page (p);
                      });
}

// Builds the user page for a window, or returns null when the window has no main window or its app
// isn't an AudioApp_Base, which supplies the user layout. The caller owns the result.
std::unique_ptr<juce::Component> build_user_page (Toolkit_Window& window)
{
    auto* controller = dynamic_cast<kel_audio_app::AudioApp_Base*> (window.get_app());
    auto* main = window.main_window();

    if (controller == nullptr || main == nullptr)
        return nullptr;

    return std::make_unique<CustomLayout> (controller, controller->get_user_layout(), main->get_options().control_all);
}

} // namespace kel_gui
