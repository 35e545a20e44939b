/*
 * Shows patches from two sources in one result grid, the bank in use ("Internal") and the browser
 * database ("Storage"), and passes the picked one to a listener. populate runs the query of the
 * current source and fills the grid together with a table of slots or ids in the same order; a
 * click goes back through that table, so grid and table have to change together. Whatever replaces
 * the editor's patch goes through replace_patch, which lets the listener refuse or answer later.
 * The lists that need the application are filled in ui_post_create, as the constructor has none.
 */
#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/panels/Toolkit_Window.h"
#include "kel_gui/panels/Flex.h"
#include "kel_gui/presets/PresetBrowser_Metrics.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/params/Parameters.h"
#include "kel_midi/patches/Preset.h"

namespace kel_gui
{

namespace
{
    using M = PresetBrowser_Metrics;
    constexpr float combo_h = M::combo_h;
    constexpr float gap = M::gap;

    // filter_values turns the position into a rating by arithmetic, so reordering or inserting an
    // item changes what the others ask for: "*****" at 1 gives 4, "*" at 5 gives 0, "[Rated]" at 7
    // gives -2.
    juce::StringArray const rating_items { "[All]", "*****", "****", "***", "**", "*", "[None]", "[Rated]" };

    // A control of one of the filter columns: at most max_h high, top pixels under the one above.
    juce::FlexItem column_item (juce::Component& c, float max_h, float top = 0.0f)
    {
        return flex_item (c, 1.0f, { top, 0.0f, 0.0f, 0.0f }).withMaxHeight (max_h);
    }

    // Stands in for a hidden combo with the same height limit and margin, so that the controls
    // below keep their place whether or not the category or genre filter is shown.
    juce::FlexItem spacer (float max_h, float top)
    {
        return juce::FlexItem().withFlex (1.0f, 1.0f).withMaxHeight (max_h)
                   .withMargin (juce::FlexItem::Margin (top, 0.0f, 0.0f, 0.0f));
    }
}

//==============================================================================
// Construction

PresetBrowser::PresetBrowser (juce::String const& name, bool organiser_layout)
    : UIComponent_Base (nullptr, name), organiser (organiser_layout)
{
    setName (name);
    build_children();
    build_rating_combo();

    // The narrow ">>" keeps room for its two characters.
    transfer_button.text_indent_x = M::transfer_text_indent;
}

PresetBrowser::~PresetBrowser()
{
    // The controls are members and outlive this body, so they are told to forget the browser
    // before its own parts go.
    for (auto* b : { &source_button, &db_button, &organise_button, &files_button, &transfer_button })
        b->removeListener (this);

    for (auto* c : { &category_combo, &genre_combo, &pack_combo, &rating_combo, &bank_combo })
        c->removeListener (this);

    filter_edit.removeListener (this);
    path_list.remove_listener (this);
    // Destroyed while the rest of the browser is still whole, since its callbacks capture this.
    file_browser = nullptr;

    // The grid may sit in another component than this one, so its actual parent is asked to let go
    // of it.
    if (auto* host = organiser_grid.getParentComponent())
        host->removeChildComponent (&organiser_grid);
}

void PresetBrowser::build_children()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &source_button, &category_combo, &genre_combo,
                                                                        &filter_label, &filter_edit, &pack_combo,
                                                                        &results_list, &db_button, &organise_button,
                                                                        &files_button, &rating_combo })
        addAndMakeVisible (c);

    // These start hidden: the search folders appear with show_paths and ">>" with the file
    // browser.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &bank_combo, &path_list, &transfer_button })
        addChildComponent (c);

    add_component (&path_list, false);

    // "Internal" while off, "Storage" while on.
    source_button.set_toggle (true, { "Internal", "Storage" });

    // The button flips before its click is reported, so buttonClicked can read the new state from
    // getToggleState.
    for (auto* b : { &db_button, &organise_button, &files_button })
        b->setClickingTogglesState (true);

    // Picks are acted on as they are pressed, with the keys and button held then.
    results_list.listener = this;
    organiser_grid.listener = this;
    results_list.report_on_release = false;
    organiser_grid.report_on_release = false;
    results_list.set_colour_map_callback ([this] (juce::StringArray const&, int first, int count)
                                          { return result_colours (first, count); });
    organiser_grid.set_colour_map_callback ([this] (juce::StringArray const&, int first, int count)
                                            { return organiser_colours (first, count); });

    // grid is captured by value, so each callback keeps the grid it was made for after the loop
    // has moved on.
    for (auto* grid : { &results_list, &organiser_grid })
        grid->set_drag_text_callback ([this, grid] (int item) { return drag_text (*grid, item); });

    for (auto* c : { &pack_combo, &bank_combo })
        c->setEnabled (false);

    // This button and the pack combo follow the source: a click on source_button enables both for
    // Storage and disables both for Internal.
    db_button.setEnabled (false);

    for (auto* b : { &source_button, &db_button, &organise_button, &files_button, &transfer_button })
        b->addListener (this);

    // The other combos get their listener after their first filling, the rating combo in
    // build_rating_combo and the rest in ui_post_create.
    bank_combo.addListener (this);
    path_list.add_listener (this);

    for (auto* c : { &category_combo, &genre_combo, &pack_combo, &rating_combo, &bank_combo })
        c->set_has_label_top (true, M::combo_caption_h, M::combo_caption_font);

    // One click starts editing, and losing the focus keeps the typed text instead of discarding
    // it, so a search is also applied by clicking elsewhere.
    filter_edit.setEditable (true, false, false);
    filter_edit.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    filter_edit.setColour (juce::Label::textColourId, juce::Colours::white);
    // One colour for the label at rest, the label while editing and the editor inside it, so that
    // the field does not change its look when typing starts.
    auto const field = juce::Colours::darkgrey.withMultipliedBrightness (accent_darken);
    filter_edit.setColour (juce::Label::backgroundColourId, field);
    filter_edit.setColour (juce::Label::backgroundWhenEditingColourId, field);
    filter_edit.setColour (juce::TextEditor::backgroundColourId, field);
    filter_edit.addListener (this);
    filter_label.setJustificationType (juce::Justification::centred);
    filter_label.setColour (juce::Label::textColourId, juce::Colours::white);
}

void PresetBrowser::build_rating_combo()
{
    fill_list_combo (rating_combo, rating_items, 1, rating_items.size());
    rating_combo.addListener (this);
}

// A combo whose grid drops down over the window (or over the panel while it has no parent).
void PresetBrowser::fill_list_combo (MultiCombo& combo, juce::StringArray const& items, int columns, int rows)
{
    SelectionComponent::Options options;
    options.cell_h = M::list_cell_h;
    options.match_combo = true;
    combo.init (columns, rows, items, options);
    // Silent, so that filling a combo does not start a query through comboBoxChanged. It also
    // means that a refill goes back to the first item; a caller that wants to keep the choice
    // selects it again, as fill_bank_combo does.
    combo.select_grid_index (0, juce::dontSendNotification);

    // A filter picked again runs its query again: the library may have changed since.
    if (&combo != &bank_combo)
        combo.pick_filter = [this, &combo] (int index, juce::String const&)
        {
            // Only the unchanged pick is handled here. Another item changes the combo, and
            // comboBoxChanged then calls populate; doing it here too would run the query twice.
            if (index == combo.get_selected_grid_index())
                populate();

            return true;
        };

    combo.drop_down_over (*organiser_host());
}

void PresetBrowser::ui_post_create()
{
    UIComponent_Base::ui_post_create();

    // The same condition decides in set_child_visibility whether the combo shows and in
    // filter_values whether it is read. The three have to agree, or a combo would show without
    // items or filter without being seen.
    if (is_custom_category() || category_filter_on)
    {
        juce::StringArray items { "[All]" };
        items.addArray (get_categories());
        fill_list_combo (category_combo, items, 1, items.size());
        category_combo.addListener (this);
    }

    if (is_custom_genre() || genre_filter_on)
    {
        juce::StringArray items { "[All]" };
        items.addArray (get_genres());
        fill_list_combo (genre_combo, items, 1, items.size());
        genre_combo.addListener (this);
    }

    // The grids drop down over the window now that the panel sits in it.
    fill_list_combo (rating_combo, rating_items, 1, rating_items.size());
    // Filled before its listener is added, and from the database, which can be reached only
    // through the application.
    update_packs();
    pack_combo.addListener (this);
    fill_bank_combo();

    if (file_browser != nullptr)
        file_browser->bind (get_hub(), bank(), this);

    // Comes after the fillings and needs the application too: without one the rating combo would
    // be hidden.
    set_child_visibility();
}

void PresetBrowser::fill_bank_combo()
{
    // "[All]" shows the whole bank in the organiser; each bank on its own otherwise.
    juce::StringArray items { "[All]" };

    // A bank that is not divided gets "[All]" alone, as a single sub-bank would show the same
    // slots.
    if (auto* b = bank(); b != nullptr && b->get_num_banks() > 1)
        for (int i = 0; i < b->get_num_banks(); ++i)
            items.add (b->get_bank_name (i));

    fill_list_combo (bank_combo, items, 1, items.size());
    // The earlier choice survives a refill if it still exists. With four banks there are five
    // items and the range is -1 to 3, so 6 becomes 3 and selects item 4; with "[All]" alone both
    // limits are -1 and item 0 is selected.
    org_bank = juce::jlimit (-1, items.size() - 2, org_bank);
    bank_combo.select_grid_index (org_bank + 1, juce::dontSendNotification);
}

void PresetBrowser::update_packs()
{
    juce::StringArray items { "[All]" };

    if (auto const* db = database())
        items.addArray (db->get_packs (true));

    fill_list_combo (pack_combo, items, M::pack_columns, M::pack_rows);
}

// Both grids: cells of the given size, text on the left, several picked with Shift or Command,
// the right button reported too. The picked cells are highlighted over any colour of the grid's
// own (the organiser colours every cell): a drag carries what shows as picked.
SelectionComponent::Options PresetBrowser::grid_options (int cell_w, int cell_h, int font_size)
{
    SelectionComponent::Options options;
    options.cell_w = cell_w;
    options.cell_h = cell_h;
    options.font_size = font_size;
    options.justification = juce::Justification::centredLeft;
    options.multi_select = true;
    options.multi_initial = false;
    options.exclusive_click = true;
    options.selected_colour = juce::Colour (SelectionComponent::default_highlight);
    options.right_click = true;
    options.fit_width = false;
    // A refill keeps the highlighted entry but never reports it: only a click loads a patch.
    options.notify_on_set = false;
    return options;
}

// Labels carry the number shown to the user, not the slot index: with a first_slot_number of 1,
// slot 4 reads "5: " and the patch's name. Callers that want one label take element 0, which JUCE
// gives as an empty string when the array is empty.
juce::StringArray PresetBrowser::slot_labels (std::vector<int> const& slots) const
{
    juce::StringArray labels;
    auto const* b = bank();

    if (b == nullptr)
        return labels;

    for (auto s : slots)
        if (auto const* patch = static_cast<kel_app::Presets_Interface const&> (*b).get (s, true))
            labels.add (juce::String (first_slot_number + s) + ": " + patch->get_name (kel_app::Preset_Interface::Name::plain));

    return labels;
}

// The slots from first up to but not including end, cut at the bank's size: in a bank of 100, 96
// to 128 gives 96, 97, 98 and 99. first must not be negative, as only the upper end is limited.
std::vector<int> PresetBrowser::slot_range (int first, int end) const
{
    std::vector<int> slots;
    auto const* b = bank();

    for (int s = first; b != nullptr && s < juce::jmin (end, b->size()); ++s)
        slots.push_back (s);

    return slots;
}

// Asked of the application on each call instead of being kept, so that it follows a change of the
// bank in use. Null without an application or when the presets in use are of another type; callers
// have to test it.
kel_midi::Presets* PresetBrowser::bank() const
{
    auto* a = const_cast<PresetBrowser*> (this)->get_app();
    return a != nullptr ? dynamic_cast<kel_midi::Presets*> (a->get_presets_in_use()) : nullptr;
}

kel_app::BrowserDB_Interface* PresetBrowser::database() const
{
    auto* a = const_cast<PresetBrowser*> (this)->get_app();
    return a != nullptr ? a->get_browser_db (false) : nullptr;
}

// Without an application there are no files to write, which counts as success rather than as an
// error.
juce::Result PresetBrowser::auto_save (int slot)
{
    if (auto* a = get_app())
        return a->save_slot_files (slot, kel_app::AudioApp_Interface::Auto_Save::none);

    return juce::Result::ok();
}

// The database while browsing is switched on.
kel_app::BrowserDB_Interface const* PresetBrowser::browsing_database() const
{
    // Stricter than database(): the switch must be on as well. The custom category and genre tests
    // use this one, so with browsing off they answer false even when a database exists.
    auto* a = const_cast<PresetBrowser*> (this)->get_app();
    return a != nullptr && a->get_app_state().get_switch ("has_patch_browse") ? a->get_browser_db (false) : nullptr;
}

bool PresetBrowser::is_custom_category() const
{
    auto const* db = browsing_database();
    return db != nullptr && db->has_custom_category();
}

bool PresetBrowser::is_custom_genre() const
{
    auto const* db = browsing_database();
    return db != nullptr && db->has_custom_genre();
}

//==============================================================================
// Layout

void PresetBrowser::set_child_visibility()
{
    // The result grid and the search folders share one place on the panel, so exactly one of them
    // is visible.
    results_list.setVisible (! show_paths);
    path_list.setVisible (show_paths);
    category_combo.setVisible (is_custom_category() || category_filter_on);
    genre_combo.setVisible (is_custom_genre() || genre_filter_on);

    // Visibility is also an input to resized, which reads it from the combos to choose between a
    // control, a spacer and nothing. Setting it here moves nothing until the next layout.
    auto* a = get_app();
    rating_combo.setVisible (a != nullptr && a->get_app_state().get_switch ("browser_has_rating"));
}

void PresetBrowser::resized()
{
    auto const has_rating = rating_combo.isVisible();
    juce::FlexBox first, second, outer;
    first.flexDirection = second.flexDirection = juce::FlexBox::Direction::column;

    first.items.add (column_item (source_button, M::button_h));
    first.items.add (category_combo.isVisible() ? column_item (category_combo, combo_h, gap) : spacer (combo_h, gap));
    first.items.add (genre_combo.isVisible() ? column_item (genre_combo, combo_h, gap) : spacer (combo_h, gap));
    first.items.add (column_item (pack_combo, combo_h, gap));
    first.items.add (column_item (db_button, M::small_h, gap));

    // The organiser layout has no "Organise" button and puts the search field and rating under the
    // first column's filters; otherwise they go below that button in the second column.
    auto& search_column = organiser ? first : second;

    if (! organiser)
        second.items.add (column_item (organise_button, M::button_h));

    search_column.items.add (column_item (filter_label, M::label_h, gap));
    search_column.items.add (column_item (filter_edit, M::small_h, gap));

    if (has_rating)
        search_column.items.add (column_item (rating_combo, combo_h, gap));

    // "Files" and, while organising, the bank combo close the second column.
    second.items.add (column_item (files_button, M::small_h, gap));

    if (bank_combo.isVisible())
        second.items.add (column_item (bank_combo, combo_h, gap));

    // Both columns stop at column_w, so the result grid, which has no maximum, takes the width
    // they leave.
    outer.items.add (juce::FlexItem (first).withFlex (1.0f, 1.0f).withMaxWidth ((float) M::column_w));
    outer.items.add (juce::FlexItem (second).withFlex (1.0f, 1.0f).withMaxWidth ((float) M::column_w)
                         .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.0f, gap)));
    outer.items.add (juce::FlexItem (results_list).withFlex (1.0f, 1.0f)
                         .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.0f, gap)));

    auto area = getLocalBounds().reduced (0, M::inset);

    // The file browser and ">>" take the right of the panel while "Files" is on.
    if (files_shown)
    {
        // Multiplied before dividing, because these are whole numbers: a share of 2 to 5 would
        // make 360 of a width of 900, while 2 / 5 worked out first would be 0. The strip is cut
        // off area itself, so the columns laid out below get only what is left.
        auto files = area.removeFromRight (juce::jmax (0, area.getWidth() * M::files_share_num / M::files_share_den));
        transfer_button.setBounds (files.removeFromLeft (M::transfer_column_w).withSizeKeepingCentre (M::transfer_w, M::transfer_h));
        if (file_browser != nullptr)
            file_browser->setBounds (files);
    }

    outer.performLayout (area);
    // Read after performLayout, which has just placed the result grid; the folder list lies
    // exactly over it.
    path_list.setBounds (results_list.getBounds());
}

//==============================================================================
// Lists

PresetBrowser::Filter_Values PresetBrowser::filter_values() const
{
    Filter_Values v;
    auto const rating_index = rating_combo.get_selected_grid_index();

    // Item 1 is rating 4 (five stars) down to item 5 rating 0; item 6 unrated, 7 any rated.
    v.rating = rating_index <= 0 ? -3 : 5 - rating_index;

    // Item 0 is "[All]", so the database's index is one less: item 3 asks for index 2, and item 0
    // gives -1 for no filter.
    if (category_filter_on || is_custom_category())
        v.category = category_combo.get_selected_grid_index() - 1;

    if (genre_filter_on || is_custom_genre())
        v.genre = genre_combo.get_selected_grid_index() - 1;

    v.pack = pack_combo.get_selected_grid_index() - 1;
    // A combo with nothing selected reports -1, which the subtraction turns into -2; the limit
    // makes that "no filter" as well.
    v.category = juce::jmax (-1, v.category);
    v.genre = juce::jmax (-1, v.genre);
    v.pack = juce::jmax (-1, v.pack);
    return v;
}

kel_app::BrowserDB_Interface::FilterResults PresetBrowser::query_storage() const
{
    auto const* db = database();

    if (db == nullptr)
        return {};

    auto const v = filter_values();
    return db->get_filtered_presets (-1, v.category, v.genre, v.rating, v.pack, search_text, {});
}

// Flags the Storage results whose name a bank patch has, and with tooltips names that slot.
void PresetBrowser::mark_in_bank (juce::StringArray const& names, juce::StringArray* tooltips)
{
    // One flag per name in the order given, since result_colours looks them up by grid index.
    // names must therefore be the list the grid shows or is about to show.
    result_in_bank.clear();
    auto* b = bank();

    for (int i = 0; i < names.size(); ++i)
    {
        auto const found = b != nullptr ? b->name_exists (names[i]) : -1;
        result_in_bank.push_back (found != -1);

        if (found == -1 || tooltips == nullptr)
            continue;

        // The slot as the lists here number it.
        auto const where = slot_labels ({ found })[0];
        // One tooltip per result: a shorter list of descriptions is padded first.
        while (tooltips->size() <= i)
            tooltips->add ({});

        // Added behind the description: "Warm pad" might become "Warm pad; Internal location: 12:
        // Pad", with the slot's number and name as in the Internal list.
        tooltips->set (i, (*tooltips)[i] + "; Internal location: " + where);
    }
}

std::vector<int> PresetBrowser::query_bank() const
{
    auto* b = bank();

    if (b == nullptr)
        return {};

    // No database: the whole bank, unfiltered.
    if (database() == nullptr)
        return slot_range (0, b->size());

    // The pack is left out on purpose: it is a filter of Storage, and its combo is disabled while
    // the bank is shown.
    auto const v = filter_values();
    return b->get_filtered_presets (*database(), { -1, v.category, v.genre, v.rating, search_text }).positions;
}

void PresetBrowser::populate_paths()
{
    auto const* db = database();

    if (db == nullptr)
        return;

    juce::Array<int> counts;

    for (auto c : db->get_counts())
        counts.add (c);

    // While a scan runs the counts are passed along but not shown, as the list then puts its
    // scanning text in each row. Without a database the rows stay as they are.
    path_list.populate (db->get_paths(), counts, db->is_scanning());
}

void PresetBrowser::populate()
{
    populate_paths();
    juce::StringArray items, tooltips;

    if (storage)
    {
        auto results = query_storage();
        // Ids and names come from the same query, so a grid index means the same entry in both.
        // result_slots is left alone here; result_slot refuses to read it while Storage is on.
        result_ids = results.ids;
        items = results.names;
        tooltips = results.descriptions;
        // Done before the grid is filled, so that the colour callback finds the flags of the new
        // results and not those of the previous ones.
        mark_in_bank (items, &tooltips);
    }
    else if (bank() != nullptr)
    {
        result_slots = query_bank();
        items = slot_labels (result_slots);
    }

    // Set for both sources: the bank query leaves the array empty, which clears the descriptions a
    // Storage list had.
    results_list.set_tooltips (tooltips);
    auto options = grid_options (M::result_cell_w, M::result_cell_h, M::result_font);
    options.fill_width = true;
    options.reference = &results_list;
    // The grid has its own column count while the file browser takes part of the width, which is
    // why set_files_shown calls populate as well as resized.
    results_list.init (files_shown ? grid_columns_files : grid_columns, grid_rows, items, options);
    results_list.do_flex_layout (true);
    set_result_drag (is_showing_organise());
}

void PresetBrowser::refresh_org (bool also_results)
{
    auto* b = bank();

    if (b == nullptr)
        return;

    auto const all = slot_range (0, b->size());

    // A hidden organiser grid is left as it is; relabelling it would only cost reading the names.
    if (organiser_grid.isVisible())
    {
        organiser_grid.set_items (organiser_names(), false, false);
        set_organiser_drag();
        organiser_grid.refresh_colour_map();
    }

    if (also_results)
    {
        // The result grid shows the whole bank: its slot table follows.
        result_slots = all;
        results_list.set_items (slot_labels (all), false, true);
        set_result_drag (is_showing_organise());
    }
    else if (storage)
    {
        // A change in the bank does not alter the Storage results, only which of their names the
        // bank has, so new flags and colours are enough.
        refresh_browser();
    }
}

void PresetBrowser::refresh_names()
{
    // Hidden, the browser reads no slot file for its lists: the query runs when it shows again.
    if (! isVisible())
    {
        // Remembered for visibilityChanged, which calls this method again once the browser is
        // visible.
        names_stale = true;
        return;
    }

    names_stale = false;

    auto const relabel = [] (SelectionComponent& grid, juce::StringArray const& names)
    {
        // Equal names leave the grid untouched, which spares it a rebuild when a change elsewhere
        // in the bank does not concern its rows.
        if (names == grid.get_items())
            return;

        auto const flags = grid.get_selected_flags();
        grid.set_items (names, false, false);

        // The flags go by position, so they are put back only if the number of items is the same;
        // with a different number they could mark other patches.
        if (flags.size() == (size_t) names.size())
            grid.set_selected (flags);
    };

    if (organiser_grid.isVisible())
        relabel (organiser_grid, organiser_names());

    // The organiser's result grid shows the whole bank, unfiltered.
    if (is_showing_organise() && ! storage)
    {
        // The table of slots stays valid here because a rename moves nothing; only the text is
        // read again.
        relabel (results_list, slot_labels (result_slots));
        return;
    }

    // The same results keep their page and selection; others are the grid's new rows.
    if (storage)
    {
        auto const results = query_storage();

        if (results.ids != result_ids || results.names != results_list.get_items())
            return populate();

        // The rows are the same, but a renamed bank patch may now match a result or have stopped
        // matching one, so the marks are worked out again.
        refresh_browser();
        return;
    }

    // A new name can move a patch in or out of the search. If slots 3, 7 and 9 matched and 7 no
    // longer does, the query gives 3 and 9 and the grid has to be rebuilt; with the same slots a
    // relabel keeps the selection.
    if (query_bank() != result_slots)
        return populate();

    relabel (results_list, slot_labels (result_slots));
}

// Valid only while the grid shows the result of this same query, because the flags go by position.
// The tooltips are not rewritten: null tells mark_in_bank to leave them alone.
void PresetBrowser::refresh_browser()
{
    auto const results = query_storage();
    mark_in_bank (results.names, nullptr);
    results_list.refresh_colour_map();
}

juce::Array<juce::Colour> PresetBrowser::result_colours (int first, int count) const
{
    juce::Array<juce::Colour> colours;

    if (! storage)
        return colours;

    auto* a = const_cast<PresetBrowser*> (this)->get_app();
    auto const base = SelectionComponent::brightened (getLookAndFeel().findColour (juce::ComboBox::backgroundColourId), 0.1f);
    auto const accent = a != nullptr ? SelectionComponent::scaled (a->get_app_state().m_extra_colour, accent_darken)
                                     : base;

    // Gives exactly one colour per requested cell. An index past the flags, such as an empty cell
    // on the last page, gets the plain colour.
    for (int i = first; i < first + count; ++i)
        colours.add (juce::isPositiveAndBelow (i, (int) result_in_bank.size()) && result_in_bank[(size_t) i] ? accent : base);

    return colours;
}

//==============================================================================
// The one mapping from grid items to the bank

int PresetBrowser::result_slot (int index) const
{
    // The table of the last bank query is kept while Storage shows, so the source is tested first;
    // otherwise a Storage row would be taken for the slot at the same position. result_id makes
    // the opposite test.
    return ! storage && juce::isPositiveAndBelow (index, (int) result_slots.size()) ? result_slots[(size_t) index] : -1;
}

juce::String PresetBrowser::result_id (int index) const
{
    return storage && juce::isPositiveAndBelow (index, result_ids.size()) ? result_ids[index] : juce::String();
}

int PresetBrowser::organiser_first_slot() const
{
    auto* b = bank();

    // "[All]" (-1) starts at slot 0. So does a bank that is not divided, which also keeps a bank
    // count of 0 out of the division below.
    if (b == nullptr || org_bank < 0 || b->get_num_banks() < 2)
        return 0;

    // Banks are equal parts of the largest size, not of the present one: with 512 slots in 4 banks
    // each has 128, and bank 2 starts at slot 256.
    return org_bank * (b->get_max_size() / b->get_num_banks());
}

int PresetBrowser::organiser_slot (int index) const
{
    auto* b = bank();

    if (b == nullptr || ! juce::isPositiveAndBelow (index, organiser_grid.get_items().size()))
        return -1;

    // Item 5 of a bank that starts at slot 256 is slot 261. The result is checked against the
    // present size, which may be below the maximum: with 260 slots the answer is -1.
    auto const slot = organiser_first_slot() + index;
    return juce::isPositiveAndBelow (slot, b->size()) ? slot : -1;
}

//==============================================================================
// Events

void PresetBrowser::buttonClicked (juce::Button* button)
{
    auto const on = button->getToggleState();

    if (button == &source_button)
    {
        // Each source keeps its own search: one typed for Storage would empty the bank's grid.
        if (storage != on)
        {
            // Swapped only when the source really changes, as a second swap would bring back the
            // other source's text. The field is then set silently, so the single query is the
            // populate call below.
            std::swap (search_text, other_search_text);
            filter_edit.setText (search_text, juce::dontSendNotification);
        }

        storage = on;
        pack_combo.setEnabled (on);
        db_button.setEnabled (on);
        // db_button keeps its state while disabled, so going back to Storage opens the folder list
        // again if it was open before.
        show_paths = on && db_button.getToggleState();
        populate();
        set_child_visibility();
    }
    else if (button == &db_button)
    {
        show_paths = on;
        populate();
        set_child_visibility();
    }
    else if (button == &organise_button)
    {
        show_organise (on);
    }
    else if (button == &files_button)
    {
        set_files_shown (on);
    }
    else if (button == &transfer_button)
    {
        // The target is the slot picked last in a grid. do_transfer itself refuses one outside the
        // bank, or a transfer with nothing auditioned.
        if (file_browser != nullptr)
            file_browser->do_transfer (selected_slot);
    }
}

// "Files" on asks first when the editor's patch has unstored changes: an audition replaces it.
void PresetBrowser::set_files_shown (bool on)
{
    auto const apply = [this] (bool show)
    {
        files_shown = show;
        files_button.setToggleState (show, juce::dontSendNotification);
        transfer_button.setVisible (show);
        // Needs the new files_shown, from which it decides whether the file browser exists.
        // Removing it does not lay the panel out, hence the resized call at the end.
        update_file_browser();
        populate();
        resized();
    };

    if (! on)
        return apply (false);

    // The click has already switched the button on. It goes back to off until the listener agrees,
    // so a refusal leaves nothing to undo.
    files_button.setToggleState (false, juce::dontSendNotification);
    replace_patch ([this, apply]
    {
        // Recorded before anything is played: the musician has just agreed to lose these values,
        // so the first file does not ask about them again.
        let_go = editor_values();
        apply (true);
    });
}

// A played file replaces the editor's patch. Nothing is asked while the editor holds what the
// musician let go of last ("Files" on, or the file played last); an edit made since asks.
void PresetBrowser::ask_before_audition (std::function<void (bool)> play)
{
    // Compares whole sets of values, so an edit that has been turned back to what it was does not
    // ask either.
    if (editor_values() == let_go)
        return play (true);

    // On a refusal play is not called at all, which the file browser takes as "do not play".
    replace_patch ([play] { play (true); });
}

// A snapshot of every section of the registry. Without a registry it is empty, so two such
// snapshots compare equal.
PresetBrowser::Values PresetBrowser::editor_values()
{
    Values values;

    if (auto* registry = get_registry())
        registry->copy (kel_midi::Parameters::Bulk_Options::every_section(), &values);

    return values;
}

void PresetBrowser::replace_patch (std::function<void()> replace, SelectionComponent* clicked)
{
    // With nobody to ask, the replacement goes ahead at once.
    if (listener == nullptr)
        return replace();

    juce::Component::SafePointer<PresetBrowser> self (this);
    // The answer may come after this call has returned, so replace must own what it needs. clicked
    // is one of the browser's own grids and is therefore valid whenever self is; on a refusal that
    // grid takes its click back, so it does not highlight a patch that was not loaded.
    listener->pb_may_replace_patch ([self, replace = std::move (replace), clicked] (bool ok)
    {
        if (self == nullptr)
            return;

        if (ok)
            replace();
        else if (clicked != nullptr)
            clicked->take_back_click();
    });
}

void PresetBrowser::visibilityChanged()
{
    UIComponent_Base::visibilityChanged();
    // Hiding the panel removes the file browser and showing it makes a new one, so no folder is
    // scanned for a panel out of sight.
    update_file_browser();

    if (isVisible() && names_stale)
        refresh_names();
}

void PresetBrowser::update_file_browser()
{
    // The file browser exists exactly while "Files" is on and the panel is visible. Both changes
    // lead here, and a call that finds this already true does nothing.
    auto const wanted = files_shown && isVisible();

    if (wanted == (file_browser != nullptr))
        return;

    if (! wanted)
    {
        // The folder must be read before the browser is destroyed, to reopen it there later.
        files_root = file_browser->getRoot();
        file_browser = nullptr;
        return;
    }

    file_browser = std::make_unique<FileBrowserComponent> (files_root);
    // The transfer question names the slot as the lists here number it.
    file_browser->describe_slot = [this] (int slot) { return slot_labels ({ slot })[0]; };
    // Binding can move the root to the "audition_path" folder, so the remembered folder is set
    // again after it and not only passed to the constructor.
    file_browser->bind (get_hub(), bank(), this);
    file_browser->may_audition = [this] (std::function<void (bool)> play) { ask_before_audition (std::move (play)); };

    // Shown again, it opens where it was left.
    if (files_root.isDirectory() && file_browser->getRoot() != files_root)
        file_browser->setRoot (files_root);

    addAndMakeVisible (*file_browser);
    // The new child has no bounds yet; resized gives it its share of the panel.
    resized();
}

void PresetBrowser::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &bank_combo)
    {
        // Item 0, "[All]", gives -1 for the whole bank, and item 3 gives bank 2. The choice is
        // kept even when the organiser is closed and applies when it opens.
        org_bank = bank_combo.get_selected_grid_index() - 1;

        if (is_showing_organise())
            show_organise (true);

        return;
    }

    populate();
}

void PresetBrowser::labelTextChanged (juce::Label* label)
{
    if (label != &filter_edit)
        return;

    // Belongs to the source shown now; switching the source exchanges it with the other one's
    // text.
    search_text = filter_edit.getText();
    populate();
}

void PresetBrowser::selection_clicked (juce::Component* grid, int index, juce::String const&, int modifiers)
{
    if (index == -1)
        return;

    auto const mods = juce::ModifierKeys (modifiers);

    // Handled before any loading, so a right click does not replace the editor's patch.
    if (mods.isRightButtonDown())
        return show_rhm (grid == &organiser_grid, index);

    if (grid == &organiser_grid)
        return organiser_clicked (index, mods);

    if (storage)
    {
        // The id is passed on instead of the index, because the rows may have changed by the time
        // the listener answers.
        auto const id = result_id (index);

        if (listener == nullptr || storage_entry (id) == nullptr)
            return;

        // The entry is looked up again once the guard answered: a rescan may have dropped it.
        return replace_patch ([this, id]
        {
            if (auto const* entry = storage_entry (id))
            {
                selected_id = id;
                listener->pb_storage_selection (entry, true);
            }
        }, &results_list);
    }

    auto const slot = result_slot (index);

    if (slot == -1 || listener == nullptr)
        return;

    replace_patch ([this, slot]
    {
        // Set only after the listener agreed, so a refused click does not change the slot that
        // ">>" would write to.
        selected_slot = slot;
        listener->pb_internal_selection (slot, true, false);
    }, &results_list);
}

// Null without a database or for the empty id that result_id gives for an index outside the
// results. The entry belongs to the database, so it is fetched when needed and not stored.
kel_app::BrowserDB_Interface::Entry const* PresetBrowser::storage_entry (juce::String const& id) const
{
    auto* db = database();
    return db != nullptr && id.isNotEmpty() ? db->get_entry (pack_combo.get_selected_grid_index(), id) : nullptr;
}

void PresetBrowser::organiser_clicked (int index, juce::ModifierKeys mods)
{
    auto const slot = organiser_slot (index);

    if (slot == -1 || listener == nullptr)
        return;

    // Read at the click, since the keys may be up again when the answer comes. Both are required:
    // either one alone is the grid's way of picking several cells. JUCE's command key is Ctrl
    // outside macOS.
    auto const renames = mods.isShiftDown() && mods.isCommandDown();
    replace_patch ([this, slot, renames]
    {
        selected_slot = slot;
        listener->pb_internal_selection (slot, true, false);

        // Comes after the selection, so the slot being renamed is already the one loaded, and a
        // refused replacement renames nothing.
        if (renames)
            rename (slot);
    }, &organiser_grid);
}

//==============================================================================
// Search folders and the file browser

void PresetBrowser::pl_rescan()
{
    auto* db = database();

    if (db == nullptr)
        return;

    // The folders say they are being scanned until the scan in the background has ended; then
    // the counts, the packs and the results are the new index's.
    juce::Component::SafePointer<PresetBrowser> self (this);
    db->scan ([self] (bool)
    {
        if (self == nullptr)
            return;

        // Comes before populate, whose query reads the pack combo. The refill selects "[All]", so
        // the new results are not cut by an index from the old list of packs.
        self->update_packs();
        self->populate();
    });

    // Placed after the scan call so that the rows are rebuilt with the scan under way and show its
    // text in place of the old counts.
    populate_paths();
}

void PresetBrowser::pl_add_path (juce::String const& path)
{
    if (auto* db = database())
        db->add_path (path);

    populate();
}

void PresetBrowser::pl_remove_path (int index)
{
    // Posted: the rows are rebuilt after the click of the row's own "X" has ended.
    juce::Component::SafePointer<PresetBrowser> self (this);
    // populate makes the path list delete its rows, and the one whose button was clicked is still
    // running its handler at this point.
    juce::MessageManager::callAsync ([self, index]
    {
        if (self == nullptr)
            return;

        if (auto* db = self->database())
            db->remove_path (index);

        self->populate();
    });
}

void PresetBrowser::afbl_patch_loaded (juce::String const& name)
{
    // What was just loaded becomes the state that may be lost without a question, so one file
    // after another can be played until the musician edits something.
    let_go = editor_values();

    if (listener != nullptr)
        listener->pb_patch_loaded (name);
}

void PresetBrowser::afbl_transfer_completed()
{
    refresh_after_change();
}

//==============================================================================
// The organiser page

std::unique_ptr<juce::Component> build_organiser_page (Toolkit_Window& window)
{
    auto* application = window.get_app();
    // A window without an application falls back on the shared state, which may be null as well;
    // the page is then not built.
    auto const* state = application != nullptr ? &application->get_app_state() : kel_app::AppState::m_p_instance;

    if (state == nullptr || ! state->get_switch ("has_patch_browse"))
        return nullptr;

    auto page = std::make_unique<PresetBrowser> ("Organiser", true);
    // A window that is no PresetBrowserListener leaves this null, and clicks in the grids then
    // load nothing.
    page->listener = dynamic_cast<PresetBrowserListener*> (&window);
    return page;
}

} // namespace kel_gui
