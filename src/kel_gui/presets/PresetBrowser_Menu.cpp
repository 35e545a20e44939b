// The patch browser's context menu: ratings, categories and genres of bank patches and database
// entries, rename, init and upload of organiser slots and banks, and storing a patch as a
// favourite. Message thread only.

#include "kel_gui/presets/PresetBrowser.h"
#include "kel_gui/panels/Services.h"

#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_audio_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/presets/Presets_UI.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/sysex/Sysex_Processor.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace kel_gui
{

namespace
{

using Attrib = kel_app::BrowserDB_Interface::CustomAttrib;
using Attribute = kel_app::Preset_Interface::Attribute;
using Lookup = kel_app::Presets_Interface::Lookup;
using Name = kel_app::Preset_Interface::Name;

// Menu ids. Each list has a block of its own; a list longer than its block is cut rather than
// spilling into the next block's ids.
enum Menu_Id : int
{
    // handle_rhm tests the blocks from the highest id down, so the values must keep rising in this
    // order.
    id_rename = 0x1,
    id_rating = 0x10,           // 0x10 five stars ... 0x14 one star, 0x15 none
    id_rating_none = 0x15,
    id_favourite = 0x20,
    id_plugin_favourite = 0x40,
    id_category = 0x80,
    id_genre = 0xC0,
    id_init_selected = 0x100,
    id_init_all = 0x101,
    id_init_bank = 0x102,
    id_upload_selected = 0x180,
    id_upload_all = 0x181,
    id_upload_bank = 0x182,
    id_end = 0x200
};

// Each size is the distance to the next block: 32 favourites, 64 plugin favourites, 64 list
// entries, 126 banks. The genre block (0xC0 to 0xFF) and the upload banks (0x182 to 0x1FF) have
// the same room as the category and init ones, so they share these limits.
constexpr int favourite_block = id_plugin_favourite - id_favourite;
constexpr int plugin_favourite_block = id_category - id_plugin_favourite;
constexpr int list_block = id_genre - id_category;
constexpr int bank_block = id_upload_selected - id_init_bank;

// The count shows from two up: "Init selected (3)", but plain "Init selected" for one.
juce::String with_count (juce::String const& text, int count)
{
    return count >= 2 ? text + " (" + juce::String (count) + ")" : text;
}

// "Init" or "Upload": the selected slots, every slot, then one item per bank.
juce::PopupMenu bulk_menu (juce::String const& verb, int first_id, int count, kel_midi::Presets const& bank)
{
    // The offsets from first_id are a contract with init_or_upload: 0 is the selection, 1 is
    // everything, 2 + b is bank b.
    juce::PopupMenu menu;
    menu.addItem (first_id, with_count (verb + " selected", count));
    menu.addItem (first_id + 1, verb + " all");

    // Without the cut, bank 126 of "Init" would get 0x102 + 126 = 0x180, the id of "Upload
    // selected".
    for (int b = 0; b < juce::jmin (bank.get_num_banks(), bank_block); ++b)
        menu.addItem (first_id + 2 + b, verb + " bank: " + bank.get_bank_name (b));

    return menu;
}

// The offset from first_id is the position in names, and handle_rhm stores it as the attribute's
// value, so names must stay in the order of the stored values. A current of -1 ticks nothing.
juce::PopupMenu list_menu (juce::StringArray const& names, int first_id, int current)
{
    juce::PopupMenu menu;

    for (int k = 0; k < juce::jmin (names.size(), list_block); ++k)
        menu.addItem (first_id + k, names[k], true, k == current);

    return menu;
}

// A missing list gives an empty menu. A favourite without a patch still gets its item, with no
// name after the colon, so it can be stored to.
juce::PopupMenu favourites_menu (kel_app::Presets_Interface const* favourites, juce::String const& prefix,
                                 int first_id, int block)
{
    juce::PopupMenu menu;
    auto const n = favourites != nullptr ? juce::jmin (favourites->size(), block) : 0;

    for (int f = 0; f < n; ++f)
    {
        auto const* patch = favourites->get (f, true);
        auto const name = patch != nullptr ? patch->get_name (Name::plain) : juce::String();
        menu.addItem (first_id + f, prefix + juce::String (f + 1) + ": " + name);
    }

    return menu;
}

} // namespace

//==============================================================================
// The menu

void PresetBrowser::show_rhm (bool on_organiser, int index, juce::String const&)
{
    // build_rhm also fills menu_state, so it has to run before the lambda below copies that state.
    auto menu = build_rhm (on_organiser, index);
    juce::Component::SafePointer<PresetBrowser> self (this);

    // The choice comes later; a menu opened meanwhile has its own targets, so each choice runs
    // with the state of the menu it was made in.
    menu.showMenuAsync (juce::PopupMenu::Options(), [self, state = menu_state] (int id)
    {
        // The browser may be destroyed while the menu is open; the SafePointer is null by then.
        if (self == nullptr)
            return;

        // The handlers read their targets from the member, not from a parameter, so the captured
        // state goes back before handle_rhm runs.
        self->menu_state = state;
        self->handle_rhm (id);
    });
}

juce::PopupMenu PresetBrowser::build_rhm (bool on_organiser, int index)
{
    auto const selected = (on_organiser ? organiser_grid : results_list).get_selected_indexes();
    // With two or more cells selected the menu acts on the selection, otherwise on the cell passed
    // in. With only cell 3 selected and index 7 the targets are {7}; with 3 and 4 selected they
    // are {3, 4}, whichever cell index names.
    auto const single = selected.size() <= 1;

    // Filled before any item is added: the attribute menus look up current values through
    // target_slot, which reads organiser_grid from this state.
    menu_state = {};
    menu_state.targets = single ? std::vector<int> { index } : selected;
    // The organiser's cells are bank slots in every mode; the result grid's cells are database
    // entries while storage is on.
    menu_state.internal = on_organiser || ! storage;
    menu_state.organiser_grid = on_organiser;
    menu_state.clicked = index;

    juce::PopupMenu menu;
    auto const* b = bank();
    auto const count = (int) menu_state.targets.size();

    if (on_organiser && b != nullptr)
        add_organiser_menus (menu, *b, count, single);

    add_attribute_menus (menu, menu_state, single);

    // A favourite takes one patch, so several targets get no favourites menus; store_favourite
    // checks this again.
    if (count == 1)
        add_favourite_menus (menu);

    return menu;
}

void PresetBrowser::add_organiser_menus (juce::PopupMenu& menu, kel_midi::Presets const& b, int count, bool single)
{
    auto const banks = b.get_num_banks();

    // With fewer than two banks the init items sit directly in the menu, under the same ids, and
    // there is neither a per-bank choice nor an upload.
    if (banks >= 2)
    {
        menu.addSubMenu ("Init", bulk_menu ("Init", id_init_selected, count, b));
        menu.addSeparator();

        if (get_app_switch ("browser_has_upload"))
        {
            menu.addSubMenu ("Upload", bulk_menu ("Upload", id_upload_selected, count, b));
            menu.addSeparator();
        }
    }
    else
    {
        menu.addItem (id_init_selected, with_count ("Init selected", count));
        menu.addItem (id_init_all, "Init all");
    }

    if (single)
        menu.addItem (id_rename, "Rename...");

    // The submenus above already end in a separator. Another is needed only when plain items
    // followed: the two init items of a single bank, or "Rename...". Three banks with several
    // cells selected would otherwise show two in a row.
    if (banks < 2 || single)
        menu.addSeparator();
}

void PresetBrowser::add_attribute_menus (juce::PopupMenu& menu, Menu_State const& state, bool single)
{
    if (get_app_switch ("browser_has_rating"))
    {
        auto const current = single ? get_attribute (Attrib::ATTRIB_RATING, state.clicked, state.internal) : -1;

        for (int id = id_rating; id <= id_rating_none; ++id)
        {
            auto const value = id_rating_none - 1 - id;     // 4 (five stars) down to -1 (none)
            // A stored rating is one less than its stars: value 4 shows five, value 0 shows one.
            auto const text = value >= 0 ? juce::String::repeatedString ("*", value + 1) : juce::String ("None");
            menu.addItem (id, "Rating: " + text, true, value == current);
        }

        menu.addSeparator();
    }

    auto const add_list = [&] (bool shown, Attrib attribute, juce::String const& title, juce::StringArray const& names,
                               int first_id)
    {
        if (! shown)
            return;

        // An unset value shows the first entry; with several targets nothing is ticked.
        auto const current = juce::jmax (0, get_attribute (attribute, state.clicked, state.internal));

        // The names can be empty or shorter than current; StringArray then yields an empty string,
        // and the title ends after the colon.
        if (single)
            menu.addSubMenu (title + ": " + names[current], list_menu (names, first_id, current));
        else
            menu.addSubMenu (title, list_menu (names, first_id, -1));
    };

    auto const has_category = is_custom_category();
    auto const has_genre = is_custom_genre();
    add_list (has_category, Attrib::ATTRIB_CATEGORY, "Category", get_categories(), id_category);
    add_list (has_genre, Attrib::ATTRIB_GENRE, "Genre", get_genres(), id_genre);

    if (has_category || has_genre)
        menu.addSeparator();
}

void PresetBrowser::add_favourite_menus (juce::PopupMenu& menu)
{
    auto* a = get_app();

    if (a == nullptr)
        return;

    menu.addSubMenu ("Favourites", favourites_menu (a->get_favourites(), "Store to favourite ", id_favourite,
                                                    favourite_block));

    // The plugin's own favourites are offered only when running as a plugin.
    if (kel_app::AppState::is_plugin())
        menu.addSubMenu ("Plugin Favourites", favourites_menu (a->get_plugin_favourites(), "Store to plugin favourite ",
                                                               id_plugin_favourite, plugin_favourite_block));
}

//==============================================================================
// The choice

void PresetBrowser::handle_rhm (int id)
{
    auto const& state = menu_state;

    // JUCE reports 0 when the menu is dismissed without a choice.
    if (id <= 0 || id >= id_end)
        return;

    // Each test below checks little more than a lower bound, so the order from high to low
    // matters. Id 0xC5 is genre 5; with the category test first it would be taken for category 69.
    if (id == id_rename)
        rename (target_slot (state.clicked));
    else if (id >= id_init_selected)
        init_or_upload (id);
    else if (id >= id_genre)
        set_attribute (Attrib::ATTRIB_GENRE, state.targets, id - id_genre, state.internal);
    else if (id >= id_category)
        set_attribute (Attrib::ATTRIB_CATEGORY, state.targets, id - id_category, state.internal);
    else if (id >= id_plugin_favourite)
        store_favourite (id - id_plugin_favourite, true);
    else if (id >= id_favourite)
        store_favourite (id - id_favourite, false);
    else if (id >= id_rating && id <= id_rating_none)
        set_attribute (Attrib::ATTRIB_RATING, state.targets, id_rating_none - 1 - id, state.internal);
}

// The same index means different slots in the two grids, so the answer depends on menu_state
// belonging to the menu being handled. Callers take a negative result as no slot.
int PresetBrowser::target_slot (int index) const
{
    return menu_state.organiser_grid ? organiser_slot (index) : result_slot (index);
}

// Keeps the order of the targets; the result can be shorter than the targets, or empty.
std::vector<int> PresetBrowser::target_slots() const
{
    std::vector<int> slots;

    for (auto index : menu_state.targets)
        if (auto const slot = target_slot (index); slot >= 0)
            slots.push_back (slot);

    return slots;
}

void PresetBrowser::init_or_upload (int id)
{
    auto const* b = bank();

    if (listener == nullptr || b == nullptr)
        return;

    // Reverses the numbering of bulk_menu: id 0x183 is an upload with item 3, hence bank 1; id
    // 0x101 is an init with item 1, every slot.
    auto const upload = id >= id_upload_selected;
    auto const item = id - (upload ? id_upload_selected : id_init_selected);
    juce::Component::SafePointer<PresetBrowser> self (this);
    // Handed to the listener as its done callback, which may run after the browser is gone.
    auto const refresh = [self]
    {
        if (self != nullptr)
            self->refresh_after_change();
    };

    // Selected cells become bank slots first; a cell with no slot behind it is left out.
    auto slots = item == 0 ? target_slots() : std::vector<int>();
    // Stays -1, the listener's value for no bank, for both the selection and "all".
    auto const bank_index = item >= 2 ? item - 2 : -1;

    // The bank count is checked again because the bank may have changed while the menu was open.
    // An empty selection stops here too, so the listener is not called with nothing to work on.
    if ((item == 0 && slots.empty()) || bank_index >= b->get_num_banks())
        return;

    if (upload)
        listener->pb_upload_preset (item == 1, bank_index, slots, false, refresh);
    else
        listener->pb_init_preset (item == 1, bank_index, slots, refresh);

    // Initialising selected slots refreshes here as well as through the callback; the other
    // choices rely on the callback alone.
    if (item == 0 && ! upload)
        refresh_after_change();
}

void PresetBrowser::store_favourite (int favourite, bool plugin)
{
    if (listener == nullptr || menu_state.targets.size() != 1)
        return;

    auto const clicked = menu_state.targets.front();

    // A bank patch is passed on straight from its slot; a database entry has to be loaded first,
    // further down.
    if (menu_state.internal)
    {
        auto* b = bank();
        auto const slot = target_slot (clicked);
        auto* patch = b != nullptr && slot >= 0 ? dynamic_cast<kel_midi::Preset*> (b->get (slot, Lookup::load_now))
                                                : nullptr;

        // A null patch must not get through: to the listener it means the editor's current patch,
        // and that would be stored instead of the clicked one.
        if (patch != nullptr)
            listener->pb_store_favourite (favourite, plugin, patch);

        return;
    }

    // The callback runs before with_entry_loaded returns, and the patch holds the entry only
    // during that call, so the listener has to take what it needs from it at once. If the load
    // fails, nothing is stored.
    with_entry_loaded (result_id (clicked), [this, favourite, plugin] (kel_midi::Preset& patch)
    {
        listener->pb_store_favourite (favourite, plugin, &patch);
    });
}

// Looks the id up in the pack chosen in pack_combo, with a negative index taken as pack 0. An
// empty id or a missing database becomes a null entry, which the other overload answers with
// false.
bool PresetBrowser::with_entry_loaded (juce::String const& id, std::function<void (kel_midi::Preset&)> const& use)
{
    auto const* db = database();
    auto const* entry = db != nullptr && id.isNotEmpty()
                            ? db->get_entry (juce::jmax (0, pack_combo.getSelectedItemIndex()), id) : nullptr;
    return with_entry_loaded (entry, use);
}

// Lends edit buffer 0 to the entry for the length of one call to use, then restores it. Returns
// whether use was called. The reference passed to use must not be kept, since the buffer gets its
// former patch back right after.
bool PresetBrowser::with_entry_loaded (kel_app::BrowserDB_Interface::Entry const* entry,
                                       std::function<void (kel_midi::Preset&)> const& use)
{
    auto const* db = database();
    auto* b = bank();
    auto* scratch = b != nullptr ? dynamic_cast<kel_midi::Preset*> (b->get_temp_preset (0)) : nullptr;

    // Everything is checked before the buffer is touched; from clear_values on, no path may return
    // before the restore at the end.
    if (entry == nullptr || scratch == nullptr || db == nullptr)
        return false;

    // The database loads into edit buffer 0, which may hold the file browser's auditioned patch:
    // it is put back afterwards. A load that fills no value leaves the buffer empty and is not used.
    kel_midi::Preset kept (scratch->midi_proc, scratch->index, {}, {});
    kept.set (*scratch);
    auto const kept_image = scratch->sysex_buf;
    // Cleared so that values found after the load can only come from the entry; otherwise the
    // former patch would pass for a loaded one.
    scratch->clear_values();

    db->load_file (entry, false);
    auto const loaded = ! scratch->get_values().empty();

    if (loaded)
        use (*scratch);

    // Runs whether or not the load worked. The sysex image is assigned after set, so the buffer
    // ends with exactly the image saved above.
    scratch->set (kept);
    scratch->sysex_buf = kept_image;
    return loaded;
}

//==============================================================================
// Attributes

int PresetBrowser::get_attribute (Attrib attribute, int index, bool internal) const
{
    // Database entries are found by id, bank patches by slot. Either way -1 means that nothing was
    // found to read.
    if (! internal)
    {
        auto const* db = database();
        auto const id = result_id (index);
        return db != nullptr && id.isNotEmpty() ? db->get_custom_attribute (attribute, id) : -1;
    }

    auto const* b = bank();
    auto const slot = target_slot (index);
    auto const* patch = b != nullptr && slot >= 0 ? b->get (slot, true) : nullptr;

    if (patch == nullptr)
        return -1;

    switch (attribute)
    {
        // The flag is true when the category is not custom, the same case in which
        // set_bank_attribute adds as_parameter, so reading and writing follow one condition. Genre
        // works the same way.
        case Attrib::ATTRIB_CATEGORY: return patch->get_category (! is_custom_category());
        case Attrib::ATTRIB_GENRE: return patch->get_genre (! is_custom_genre());
        case Attrib::ATTRIB_RATING: return patch->get_rating();
    }

    return -1;
}

void PresetBrowser::set_attribute (Attrib attribute, std::vector<int> const& targets, int value, bool internal)
{
    if (targets.empty())
        return;

    if (internal)
        set_bank_attribute (attribute, targets, value);
    else
        set_database_attribute (attribute, targets, value);
}

void PresetBrowser::set_bank_attribute (Attrib attribute, std::vector<int> const& targets, int value)
{
    auto* b = bank();

    if (b == nullptr)
        return;

    // Category and genre are written with both flags for any number of targets; rating differs,
    // see its case below.
    auto const common = Attribute::all_same_name | Attribute::save;
    auto const as_parameter = [] (bool custom) { return custom ? Attribute::none : Attribute::as_parameter; };
    auto changed = false;

    for (auto index : targets)
    {
        auto const slot = target_slot (index);
        auto* patch = slot >= 0 ? b->get (slot, Lookup::load_now) : nullptr;

        // A target without a slot or patch is skipped and the rest are still written.
        if (patch == nullptr)
            continue;

        changed = true;

        switch (attribute)
        {
            case Attrib::ATTRIB_CATEGORY:
                patch->set_category (value, as_parameter (is_custom_category()) | common);
                break;
            case Attrib::ATTRIB_GENRE:
                patch->set_genre (value, as_parameter (is_custom_genre()) | common);
                break;
            case Attrib::ATTRIB_RATING:
                // With several targets a rating is written with save alone; all_same_name is added
                // only for a single one.
                patch->set_rating (value, targets.size() == 1 ? common : Attribute::save);
                break;
        }

        // Told once per slot, after its patch has the new value.
        tell_attribute (attribute, slot, value);
    }

    // Waits until the loop is done, because the targets are grid positions, and a list filled
    // again midway could put other patches at those still to come.
    if (changed)
        populate();
}

void PresetBrowser::set_database_attribute (Attrib attribute, std::vector<int> const& targets, int value)
{
    auto* db = database();

    if (db == nullptr)
        return;

    for (auto index : targets)
    {
        auto const id = result_id (index);

        // A cell with no entry behind it has no id to write to.
        if (id.isEmpty())
            continue;

        db->set_custom_attribute (attribute, id, value, true);

        // Only the patch loaded last is in the editor; the others live in the database alone.
        if (id == selected_id)
            tell_attribute (attribute, -1, value);
    }
}

void PresetBrowser::tell_attribute (Attrib attribute, int slot, int value)
{
    // Callers have stored the value by now, so without a listener only the notice is dropped.
    if (listener == nullptr)
        return;

    switch (attribute)
    {
        case Attrib::ATTRIB_CATEGORY: listener->pb_category_updated (slot, value); break;
        case Attrib::ATTRIB_GENRE: listener->pb_genre_updated (slot, value); break;
        case Attrib::ATTRIB_RATING: listener->pb_rating_updated (slot, value); break;
    }
}

juce::StringArray PresetBrowser::get_categories() const
{
    // The database's own list wins when it has one, else the application's list is used; with
    // neither the result is empty. A menu choice is stored as its position in this list.
    if (auto const* db = database(); db != nullptr && db->has_custom_category())
        return db->get_categories();

    auto const* state = audio_state();
    return state != nullptr ? state->m_categories : juce::StringArray();
}

juce::StringArray PresetBrowser::get_genres() const
{
    if (auto const* db = database(); db != nullptr && db->has_custom_genre())
        return db->get_genres();

    auto const* state = audio_state();
    return state != nullptr ? state->m_genres : juce::StringArray();
}

//==============================================================================
// Rename

void PresetBrowser::rename (int slot)
{
    auto* b = bank();

    // target_slot can give a negative slot for a cell with nothing behind it; that is refused here
    // along with slots past the end.
    if (b == nullptr || ! juce::isPositiveAndBelow (slot, b->size()))
        return;

    auto const* patch = b->get (slot, Lookup::load_now);
    auto* d = dialogs();

    if (patch == nullptr || d == nullptr)
        return;

    // Fixed before the prompt opens and captured, so the prompt and the cut in its callback use
    // the same limit.
    auto const max_length = patch_name_length();
    juce::Component::SafePointer<PresetBrowser> self (this);
    kel_platform::Dialogs::Text_Prompt const prompt { "Rename " + b->get_patch_name(), "Please enter new name",
                                                      patch->get_name (Name::plain), max_length };

    d->ask_text (prompt, [self, slot, max_length] (bool ok, juce::String const& text)
    {
        // Browser, bank and patch are all looked up again, since each may have changed while the
        // prompt was open. The slot needs only its upper bound checked, its lower one having been
        // checked before.
        auto* owner = self.getComponent();
        auto* bank_now = owner != nullptr && ok ? owner->bank() : nullptr;
        auto* renamed = bank_now != nullptr && slot < bank_now->size() ? bank_now->get (slot, Lookup::load_now) : nullptr;

        if (renamed == nullptr)
            return;

        // Read before set_name, to be put back if saving fails.
        auto const old_name = renamed->get_name (Name::plain);
        auto const name = max_length > 0 ? text.substring (0, max_length) : text;
        renamed->set_name (name, kel_app::Preset_Interface::Rename::name_only);

        // A name the slot's file could not take is no rename (the alert said why).
        if (owner->auto_save (slot).failed())
        {
            // Returns before the refresh and the patch bar's update, so neither takes up the
            // refused name.
            renamed->set_name (old_name, kel_app::Preset_Interface::Rename::name_only);
            return;
        }

        owner->refresh_after_change();

        // The bar's lists and the panels that pick patches show the new name; the bar and the
        // editor too when the slot is the loaded one, so that Store keeps the name.
        auto* app = owner->get_app();
        auto* w = app != nullptr ? dynamic_cast<MainGUI_Base*> (app->get_main_gui_interface()) : nullptr;

        // A slot number means something only within its bank, so the bar is told only when it
        // shows the bank just renamed in.
        if (auto* bar = w != nullptr ? w->get_patch_bar() : nullptr; bar != nullptr && bar->m_presets == bank_now)
            bar->slot_renamed (slot, name);
    });
}

// Takes the length from the first sysex buffer's layout, and 16 when any link to it is missing or
// the length is not positive, so the result is always above zero.
int PresetBrowser::patch_name_length()
{
    constexpr int fallback = 16;
    auto* hub = get_hub();
    auto const* layer = hub != nullptr ? hub->get_sysex_processor() : nullptr;
    auto const* layout = layer != nullptr ? layer->get_buffers().get (0, 0) : nullptr;

    return layout != nullptr && layout->get_name_length() > 0 ? layout->get_name_length() : fallback;
}

kel_platform::Dialogs* PresetBrowser::dialogs()
{
    return dialogs_of (get_app());
}

kel_audio_app::AppState const* PresetBrowser::audio_state() const
{
    // get_app is not const, hence the cast; the state is handed out as const. An application state
    // of another type gives null, and the category and genre lists then come out empty.
    auto* a = const_cast<PresetBrowser*> (this)->get_app();
    return a != nullptr ? dynamic_cast<kel_audio_app::AppState const*> (&a->get_app_state()) : nullptr;
}

bool PresetBrowser::get_app_switch (juce::String const& name)
{
    // Without an application every switch reads as off, which leaves out the menus that depend on
    // one.
    auto* a = get_app();
    return a != nullptr && a->get_app_state().get_switch (name);
}

} // namespace kel_gui
