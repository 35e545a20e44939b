// The organiser: the bank slot by slot in a grid over the window, rearranged by dragging
// patches into it from the result grid (copies) or inside it (swap, copy, insert).

#include "kel_gui/presets/PresetBrowser.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <map>

namespace kel_gui
{

namespace
{
    constexpr int org_cell_w = 50;
    constexpr int org_cell_h = 25;
    constexpr int max_pages = 3;
    constexpr int max_full_rows = 29;

    std::vector<int> sorted_unique (std::vector<int> v)
    {
        std::sort (v.begin(), v.end());
        v.erase (std::unique (v.begin(), v.end()), v.end());
        return v;
    }

    bool holds (std::vector<int> const& v, int x) { return std::find (v.begin(), v.end(), x) != v.end(); }
}

//==============================================================================
// What a move writes

PresetBrowser::Move_Plan PresetBrowser::plan_move (std::vector<int> selected, int target, Move how, int size)
{
    selected = sorted_unique (std::move (selected));
    auto const n = (int) selected.size();

    if (n == 0 || target < 0 || selected.front() < 0 || selected.back() >= size)
        return {};

    // Old contents, new place: every slot written takes the old contents of `from`.
    std::vector<int> places, from;

    if (how == Move::insert)
    {
        if (target >= selected.front())
            return {};

        // The slots from the target to the last selected one: the dragged patches first, then the
        // others in their old order.
        for (int s = target; s <= selected.back(); ++s)
            places.push_back (s);

        from = selected;

        for (auto s : places)
            if (! holds (selected, s))
                from.push_back (s);
    }
    else
    {
        if (target + n > size)
            return {};

        for (int i = 0; i < n; ++i)
        {
            places.push_back (target + i);
            from.push_back (selected[(size_t) i]);
        }

        // A swap puts the patches it displaces into the places the dragged ones left, in order.
        if (how == Move::swap)
        {
            std::vector<int> displaced, left;

            for (auto s : places)
                if (! holds (selected, s))
                    displaced.push_back (s);

            for (auto s : selected)
                if (! holds (places, s))
                    left.push_back (s);

            for (size_t i = 0; i < left.size(); ++i)
            {
                places.push_back (left[i]);
                from.push_back (displaced[i]);
            }
        }
    }

    Move_Plan plan;

    for (size_t i = 0; i < places.size(); ++i)
        if (places[i] != from[i])
            plan.writes.push_back ({ places[i], from[i] });

    return plan;
}

//==============================================================================
// Showing the organiser

juce::Component* PresetBrowser::organiser_host() const
{
    return getParentComponent() != nullptr ? getParentComponent() : const_cast<PresetBrowser*> (this);
}

juce::StringArray PresetBrowser::organiser_names() const
{
    auto const first = organiser_first_slot();
    return slot_labels (slot_range (first, first + organiser_bank_size()));
}

// The slots the organiser shows: the whole bank, or one of its banks.
int PresetBrowser::organiser_bank_size() const
{
    auto* b = bank();

    if (b == nullptr)
        return 0;

    return org_bank == -1 || b->get_num_banks() < 2 ? b->size() : b->get_max_size() / b->get_num_banks();
}

void PresetBrowser::show_organise (bool on)
{
    if (organise_button.getToggleState() != on)
        organise_button.setToggleState (on, juce::dontSendNotification);

    if (listener != nullptr)
        listener->pb_showing_organise (on);

    auto* b = bank();

    if (on && b != nullptr && bank_combo.getNumItems() != b->get_num_banks() + 1)
        fill_bank_combo();

    bank_combo.setEnabled (on);
    bank_combo.setVisible (on && b != nullptr && b->get_num_banks() > 1);

    if (! on || b == nullptr)
    {
        organiser_grid.setVisible (false);
        set_result_drag (false);
        resized();
        return;
    }

    auto const per_bank = organiser_bank_size();
    auto const names = organiser_names();

    if (per_bank == 64 || per_bank == 128)
        place_organiser_paged (names);
    else
        place_organiser_big (names);

    set_organiser_drag();
    set_result_drag (true);
    organiser_grid.setVisible (true);
    organiser_grid.toFront (false);
    resized();
}

namespace
{
    SelectionComponent::Options organiser_options (int cell_w, int cell_h)
    {
        auto options = PresetBrowser::grid_options (cell_w, cell_h, 13);
        options.first_number = -1;
        return options;
    }
}

// 64 or 128 patches a bank: cells of 50 by 25 over the result grid's width, up to three pages
// of the result grid's size stacked above the panel.
void PresetBrowser::place_organiser_paged (juce::StringArray const& names)
{
    auto* b = bank();
    auto* host = organiser_host();
    auto const all_banks = org_bank == -1;
    auto const rows = all_banks ? grid_rows : org_rows_bank;
    auto const columns = all_banks ? grid_columns : org_columns_bank;
    auto const pages = juce::jlimit (1, max_pages, b->get_max_size() / juce::jmax (1, rows * columns));
    auto const grid_rows_shown = all_banks ? rows * pages : rows;

    auto options = organiser_options (org_cell_w, org_cell_h);
    options.fill_width = true;
    options.fill_height = true;
    options.reference = &organiser_grid;
    organiser_grid.init (columns, grid_rows_shown, names, options);

    if (organiser_grid.getParentComponent() != host)
        host->addChildComponent (organiser_grid);

    auto const results = host->getLocalArea (&results_list, results_list.getLocalBounds());
    auto const wanted = grid_rows_shown * (org_cell_h + options.row_gap) + 2 * options.margin_y;
    auto const h = juce::jmax (0, juce::jmax (pages * results.getHeight(), wanted));
    auto const top = juce::jmax (0, results.getY() - h - 5);
    organiser_grid.setBounds (results.getX(), top, results.getWidth(), juce::jmin (h, results.getY() - top - 5));
    organiser_grid.do_flex_layout (true);
    organiser_grid.show_selection (false, false);
}

// Other bank sizes: cells of big_cell_width by big_cell_height filling the window above the
// panel, or in full screen full_columns columns over the whole width.
void PresetBrowser::place_organiser_big (juce::StringArray const& names)
{
    auto* b = bank();
    auto* host = organiser_host();
    auto const panel_top = host == this ? 0 : getY();
    auto const left = host == this ? 0 : getX();
    auto const width = juce::jmax (0, host->getWidth() - left);
    auto* a = get_app();
    auto const* window = a != nullptr ? a->get_main_gui_interface() : nullptr;
    auto const full = window != nullptr && window->is_full_screen();

    int columns, rows, cell_w, cell_h;

    if (full)
    {
        columns = full_columns;
        rows = juce::jmin (max_full_rows, (b->get_max_size() - 1) / full_columns) + 1;
        cell_w = width / columns;
        cell_h = juce::jmax (1, panel_top / rows);
    }
    else
    {
        // No more rows than the bank fills: the window above them stays in view.
        cell_w = big_cell_width;
        cell_h = big_cell_height;
        columns = juce::jmax (1, width / cell_w);
        rows = juce::jlimit (1, juce::jmax (1, panel_top / cell_h), (names.size() + columns - 1) / columns);
    }

    auto options = organiser_options (cell_w, cell_h);
    organiser_grid.init (columns, rows, names, options);

    if (organiser_grid.getParentComponent() != host)
        host->addChildComponent (organiser_grid);

    auto const grid_w = columns * cell_w;
    auto const grid_h = juce::jmin (panel_top, rows * cell_h);
    organiser_grid.setBounds (full ? left : host->getWidth() - grid_w, juce::jmax (0, panel_top - grid_h), grid_w, grid_h);
    organiser_grid.do_flex_layout (true);
    organiser_grid.show_selection (false, false);
}

void PresetBrowser::set_organiser_drag()
{
    for (int c = 0; c < organiser_grid.get_num_cells(); ++c)
        organiser_grid.get_cell (c)->set_text_for (MyLabel::text_drag, "PresetOrganiser");
}

void PresetBrowser::set_result_drag (bool on)
{
    for (int c = 0; c < results_list.get_num_cells(); ++c)
        results_list.get_cell (c)->set_text_for (MyLabel::text_drag, on ? "PresetBrowser" : "");
}

juce::Array<juce::Colour> PresetBrowser::organiser_colours (int first, int count) const
{
    juce::Array<juce::Colour> colours;
    colours.insertMultiple (0, juce::Colours::darkslategrey, count);

    if (auto* b = bank())
    {
        auto const offset = organiser_first_slot();

        for (auto d : b->get_duplicates (false))
            if (d - offset >= first && d - offset < first + count)
                colours.set (d - offset - first, juce::Colour (duplicate_colour));
    }

    return colours;
}

//==============================================================================
// Drops

bool PresetBrowser::is_interested (juce::DragAndDropTarget::SourceDetails const& details) const
{
    auto const description = details.description.toString();
    return description == "PresetBrowser" || description == "PresetOrganiser";
}

// The organiser item under a point of the host; -1 on no item (an arrow, an empty cell, outside).
int PresetBrowser::drop_target (juce::Point<int> position_in_host) const
{
    auto const p = organiser_grid.getLocalPoint (organiser_host(), position_in_host);
    auto const page = organiser_grid.get_page();
    auto const pages = organiser_grid.get_page_count();
    auto const cells = organiser_grid.get_num_cells();

    for (int c = 0; c < cells; ++c)
    {
        auto const* cell = organiser_grid.made_cell (c);

        if (cell == nullptr || ! cell->isVisible() || ! cell->getBounds().contains (p))
            continue;

        auto const arrow = pages > 1 && ((c == 0 && page > 0) || (c == cells - 1 && page < pages - 1));
        auto const index = organiser_grid.get_first_index() + c;
        return arrow || ! juce::isPositiveAndBelow (index, organiser_grid.get_items().size()) ? -1 : index;
    }

    return -1;
}

void PresetBrowser::item_dropped (juce::DragAndDropTarget::SourceDetails const& details)
{
    if (organiser_grid.get_num_cells() == 0 || ! organiser_grid.isVisible())
        return;

    auto const index = drop_target (details.localPosition);
    auto const target = organiser_slot (index);

    if (target == -1)
        return;

    auto const description = details.description.toString();
    auto* source = details.sourceComponent.get();

    if (description == "PresetBrowser")
        drop_from_results (target, dragged_items (results_list, dragged_item (results_list, source)));
    else if (description == "PresetOrganiser")
        drop_in_organiser (target, dragged_items (organiser_grid, dragged_item (organiser_grid, source)),
                           move_for (juce::ModifierKeys::currentModifiers));
}

PresetBrowser::Move PresetBrowser::move_for (juce::ModifierKeys mods)
{
    if (mods.isCommandDown())
        return Move::insert;

    return mods.isShiftDown() ? Move::copy : Move::swap;
}

// The item of the grid's cell a drag started from; -1 when it is none of them.
int PresetBrowser::dragged_item (SelectionComponent const& grid, juce::Component const* source)
{
    for (int c = 0; c < grid.get_num_cells(); ++c)
        if (source != nullptr && grid.made_cell (c) == source)
            return grid.get_first_index() + c;

    return -1;
}

// The items a drag carries: the grid's selection, as it is highlighted, when the dragged item is
// part of it, else the dragged item alone.
std::vector<int> PresetBrowser::dragged_items (SelectionComponent const& grid, int dragged)
{
    auto selected = grid.get_selected_indexes();

    if (dragged == -1 || holds (selected, dragged))
        return sorted_unique (selected);

    return { dragged };
}

// A drag of several patches says how many it carries; one keeps the cell's own picture.
juce::String PresetBrowser::drag_text (SelectionComponent const& grid, int dragged) const
{
    auto const* b = bank();
    auto const n = (int) dragged_items (grid, dragged).size();
    return n > 1 && b != nullptr ? juce::String (n) + " " + b->get_plural_name().toLowerCase() : juce::String();
}

// Slot numbers as the grids show them, runs of neighbours joined by a dash: "41–63", "6, 9".
juce::String PresetBrowser::slot_numbers (std::vector<int> slots) const
{
    slots = sorted_unique (std::move (slots));
    juce::StringArray runs;

    for (size_t i = 0; i < slots.size();)
    {
        auto j = i;

        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1)
            ++j;

        auto run = juce::String (first_slot_number + slots[i]);

        if (j > i)
            run << juce::String::charToString (0x2013) << juce::String (first_slot_number + slots[j]);

        runs.add (run);
        i = j + 1;
    }

    return runs.joinIntoString (", ");
}

// A drop that replaces more than one slot asks first and writes only on Yes; one that replaces
// one slot or none writes at once. The answer comes later: the panel may be gone by then, and
// without anyone to ask nothing is replaced.
void PresetBrowser::ask_before_replacing (std::vector<int> const& slots, std::vector<int> const& sources,
                                          std::function<void()> write)
{
    if (slots.size() < 2)
        return write();

    auto* d = dialogs();
    auto const* b = bank();

    if (d == nullptr || b == nullptr)
        return;

    juce::Component::SafePointer<PresetBrowser> self (this);
    kel_platform::Dialogs::Question question;
    question.title = "Organise";
    question.text = "Replace slots " + slot_numbers (slots) + " with " + juce::String ((int) slots.size()) + " "
                    + b->get_plural_name().toLowerCase() + "?";
    question.ok_text = "Yes";
    question.cancel_text = "Cancel";

    // The slots it names stay in view beside it, and the organiser's cells dragged onto them.
    for (auto const* group : { &slots, &sources })
        if (auto const area = organiser_screen_area (*group); ! area.isEmpty())
            question.keep_clear.push_back (area);

    d->ask_ok_cancel (question, [self, write = std::move (write)] (bool yes)
    {
        if (yes && self != nullptr)
            write();
    });
}

// The screen area of the organiser's cells that show these slots; empty when none shows.
juce::Rectangle<int> PresetBrowser::organiser_screen_area (std::vector<int> const& slots) const
{
    juce::Rectangle<int> area;

    if (! organiser_grid.isShowing())
        return area;

    auto const first = organiser_first_slot();

    for (auto slot : slots)
    {
        auto const* cell = organiser_grid.made_cell (slot - first - organiser_grid.get_first_index());

        if (cell != nullptr && cell->isShowing())
            area = area.isEmpty() ? cell->getScreenBounds() : area.getUnion (cell->getScreenBounds());
    }

    return area;
}

void PresetBrowser::drop_from_results (int target, std::vector<int> const& items)
{
    auto* b = bank();

    if (b == nullptr || items.empty())
        return;

    if (target + (int) items.size() > b->size())
        return tell_user ("Organise", "The " + juce::String ((int) items.size()) + " "
                                          + b->get_plural_name().toLowerCase() + " do not fit: the bank ends at "
                                          + juce::String (b->size()) + ".");

    auto const slots = slot_range (target, target + (int) items.size());

    if (! storage)
    {
        // The patches dragged, read now: what lands on Yes is what was dragged, even when a
        // source slot is written while the question is open.
        std::vector<int> sources;
        Drop_Writes writes;

        for (auto item : items)
        {
            auto const* source = patch_at (result_slot (item));

            if (source == nullptr)
                return;

            sources.push_back (result_slot (item));
            writes.push_back ({ target + (int) writes.size(), source->get_data() });
        }

        // The copy plays the dragged patches in the editor: the guard asks first.
        return replace_patch ([this, slots, target, sources, writes, b]
        {
            ask_before_replacing (slots, {}, [this, target, sources, writes, b]
            {
                if (! can_write_whole (writes, b, "copied"))
                    return;

                if (listener != nullptr)
                    for (auto slot : sources)
                        listener->pb_internal_selection (slot, true, true);

                write_all (writes, kel_midi::Presets::Put_Back::failed_slots);
                after_drop (target);
            });
        });
    }

    // The sources by database id, which still name them once the user has answered.
    juce::StringArray ids;

    for (auto item : items)
        ids.add (result_id (item));

    // Every file is found and read before anything is asked or written: what lands on Yes is
    // what was dropped, whatever becomes of the files while the question is open.
    auto const entries = find_entries (ids);

    if (entries.size() != items.size())
        return tell_user ("Organise", "A patch file of the drop was not found; nothing was copied.");

    auto const drop = read_entries (target, entries);

    if (! drop)
        return tell_user ("Organise", "A patch file of the drop could not be read; nothing was copied.");

    ask_before_replacing (slots, {}, [this, target, read = *drop, b]
    {
        if (! can_write_whole (read.writes, b, "copied"))
            return;

        write_entries (read);
        after_drop (target);
    });
}

// The entries of the ids, each with its file; stops at the first that is missing.
std::vector<kel_app::BrowserDB_Interface::Entry const*> PresetBrowser::find_entries (juce::StringArray const& ids) const
{
    std::vector<kel_app::BrowserDB_Interface::Entry const*> entries;
    auto* db = database();

    for (auto const& id : ids)
    {
        auto const* entry = db != nullptr && id.isNotEmpty() ? db->get_entry (pack_combo.get_selected_grid_index(), id)
                                                             : nullptr;

        if (entry == nullptr || ! juce::File (entry->path).existsAsFile())
            break;

        entries.push_back (entry);
    }

    return entries;
}

// The organiser shows where the drop went, and the window what changed.
void PresetBrowser::after_drop (int target)
{
    refresh_after_change();
    organiser_grid.set_selected_item_index (target - organiser_first_slot(), false);

    if (auto* a = get_app())
        a->update_dirty_state (kel_app::MainGUI_Interface::Dirty_Refresh::sections
                               | kel_app::MainGUI_Interface::Dirty_Refresh::notify);
}

// True when the bank the drop was made on still holds every slot the drop writes; else the user
// is told that nothing was written. The bank may change while the question is open (a bulk fetch
// runs in its modal loop): a drop is written whole or not at all.
bool PresetBrowser::can_write_whole (Drop_Writes const& writes, kel_midi::Presets const* bank_at_drop, juce::String const& done)
{
    auto* b = bank();

    if (b == nullptr || b != bank_at_drop)
    {
        tell_user ("Organise", "The bank changed while the question was open; nothing was " + done + ".");
        return false;
    }

    for (auto const& w : writes)
    {
        if (patch_at (w.slot) == nullptr)
        {
            tell_user ("Organise", "The bank changed while the question was open: it now ends at "
                                       + juce::String (b->size()) + ", so slot " + slot_numbers ({ w.slot })
                                       + " is gone; nothing was " + done + ".");
            return false;
        }
    }

    return true;
}

void PresetBrowser::write_all (Drop_Writes const& writes, kel_midi::Presets::Put_Back put_back)
{
    auto* b = bank();

    if (b == nullptr)
        return;

    std::vector<int> slots;

    for (auto const& w : writes)
        slots.push_back (w.slot);

    auto const before = b->copy_slots (slots);

    for (auto const& w : writes)
    {
        if (auto* patch = patch_at (w.slot))
        {
            patch->set_data (w.data);
            patch->to_sysex();
        }
    }

    write_files (writes, before, put_back);
}

void PresetBrowser::write_files (Drop_Writes const& writes, kel_midi::Presets::Slot_Copies const& before,
                                 kel_midi::Presets::Put_Back put_back)
{
    std::vector<int> slots;

    for (auto const& w : writes)
        slots.push_back (w.slot);

    kel_midi::Presets::Slot_Writes how;
    how.put_back = put_back;
    how.action = put_back == kel_midi::Presets::Put_Back::all_on_failure ? "Move in the organiser" : "Copy in the organiser";

    if (auto* b = bank())
        b->write_slot_files (get_app(), slots, before, how);
}

// Database entries read one by one through the temporary patch, which is put back after each:
// the editor keeps its patch, and an entry that does not read writes nothing at all.
std::optional<PresetBrowser::Entry_Drop> PresetBrowser::read_entries (
    int target, std::vector<kel_app::BrowserDB_Interface::Entry const*> const& entries)
{
    Entry_Drop drop;

    for (auto const* entry : entries)
    {
        auto const slot = target + (int) drop.writes.size();
        auto const read = with_entry_loaded (entry, [&drop, slot] (kel_midi::Preset& patch)
        {
            drop.writes.push_back ({ slot, patch.get_data() });
        });

        if (! read)
            return std::nullopt;

        drop.attributes.push_back ({ entry->custom_category, entry->custom_genre, entry->rating });
    }

    return drop;
}

// The patches read at the drop, each with its entry's attributes.
void PresetBrowser::write_entries (Entry_Drop const& drop)
{
    using Attribute = kel_app::Preset_Interface::Attribute;
    auto* b = bank();

    if (b == nullptr)
        return;

    std::vector<int> slots;

    for (auto const& w : drop.writes)
        slots.push_back (w.slot);

    auto const before = b->copy_slots (slots);

    for (size_t i = 0; i < drop.writes.size(); ++i)
    {
        auto const& w = drop.writes[i];
        auto* patch = patch_at (w.slot);

        if (patch == nullptr)
            continue;

        auto const& a = drop.attributes[i];
        patch->set_data (w.data);

        if (is_custom_category())
            patch->set_category (a.custom_category, Attribute::save);

        if (is_custom_genre())
            patch->set_genre (a.custom_genre, Attribute::save);

        patch->set_rating (a.rating, Attribute::save);
        patch->to_sysex();
    }

    // A copy: the slots written keep the patches dropped, the others what they held.
    write_files (drop.writes, before, kel_midi::Presets::Put_Back::failed_slots);
}

void PresetBrowser::drop_in_organiser (int target, std::vector<int> const& items, Move how)
{
    auto* b = bank();

    if (b == nullptr || items.empty())
        return;

    std::vector<int> slots;

    for (auto item : items)
        if (auto const slot = organiser_slot (item); slot != -1)
            slots.push_back (slot);

    if (how != Move::insert && target + (int) slots.size() > b->size())
        return tell_user ("Organise", "The " + juce::String ((int) slots.size()) + " "
                                          + b->get_plural_name().toLowerCase() + " do not fit: the bank ends at "
                                          + juce::String (b->size()) + ".");

    auto const plan = plan_move (slots, target, how, b->size());

    if (plan.writes.empty())
        return;

    // Every slot the move reads, read now, before anything is asked or written: what lands is
    // what was dragged, whatever is written into the bank while a question is open.
    std::map<int, kel_midi::Preset::PresetData> old;

    for (auto const& w : plan.writes)
    {
        if (old.count (w.from) != 0)
            continue;

        auto const* p = patch_at (w.from);

        if (p == nullptr)
            return tell_user ("Organise", "Slot " + slot_numbers ({ w.from }) + " could not be read; nothing was moved.");

        old[w.from] = p->get_data();
    }

    Drop_Writes writes;

    for (auto const& w : plan.writes)
        writes.push_back ({ w.slot, old[w.from] });

    auto const move = [this, writes, target, b, how]
    {
        if (! can_write_whole (writes, b, how == Move::copy ? "copied" : "moved"))
            return;

        // A copy keeps what was written; a move, which must neither lose nor duplicate a
        // patch, is written whole or put back whole.
        write_all (writes, how == Move::copy ? kel_midi::Presets::Put_Back::failed_slots
                                             : kel_midi::Presets::Put_Back::all_on_failure);
        after_drop (target);

        if (listener != nullptr)
            listener->pb_swap_presets (-1, target);
    };

    std::vector<int> replaced;

    for (auto const& w : plan.writes)
        replaced.push_back (w.slot);

    // The drop ends with its target in the editor: the guard asks first. A swap or an insert
    // only rearranges the bank; a copy replaces what it lands on, and asks about that too.
    replace_patch ([this, how, move, replaced, slots]
    {
        if (how != Move::copy)
            return move();

        ask_before_replacing (replaced, slots, move);
    });
}

kel_midi::Preset* PresetBrowser::patch_at (int slot) const
{
    auto* b = bank();

    if (b == nullptr || ! juce::isPositiveAndBelow (slot, b->size()))
        return nullptr;

    return dynamic_cast<kel_midi::Preset*> (b->get (slot, kel_app::Presets_Interface::Lookup::load_now));
}

void PresetBrowser::tell_user (juce::String const& title, juce::String const& text)
{
    if (auto* d = dialogs())
        d->show_warning (title, text, nullptr);
}

} // namespace kel_gui
