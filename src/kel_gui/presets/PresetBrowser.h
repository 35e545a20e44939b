#pragma once

#include "kel_app/BrowserDB_Interface.h"
#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/controls/MyLabel.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/presets/FileBrowserComponent.h"
#include "kel_gui/presets/PathList.h"
#include "kel_gui/presets/PresetBrowser_Listener.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kel_midi { class Presets; }
namespace kel_audio_app { class AppState; }
namespace kel_platform { class Dialogs; }

namespace kel_gui
{

class Toolkit_Window;

// The panel in which the user finds patches and sorts the patch bank. It lists patches from
// the bank in use ("Internal") or from the browser database of patch files in the user's
// folders ("Storage"), narrowed by category, genre, pack and rating filters and a search text;
// a click on a result loads it into the editor and the synth through the listener. It also
// carries the search-folder list ("DB"), a context menu for ratings, categories, genres,
// renaming, init, upload and favourites, the organiser grid ("Organise") in which the bank is
// rearranged by dragging, and an embedded file browser ("Files") whose auditioned patch ">>"
// copies into the selected slot. The file browser exists only while "Files" is on and the panel
// is visible: JUCE's browser holds a text editor, and every text editor keeps the desktop's
// mouse poll running for as long as it exists.
//
// The window builds two: "Browser" and "Organiser" (organiser flag set, which only changes the
// layout). The organiser grid is shown over the window, above the panel.
//
// Threads: the message thread only.
class PresetBrowser : public UIComponent_Base,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public SelectionComponent::Listener,
                      public PathList::Listener,
                      public juce::Label::Listener,
                      public FileBrowserComponent::Listener
{
public:
    // Declared in PresetBrowser_Listener.h, which the window includes instead of this header.
    using Listener = PresetBrowserListener;

    // How a patch dragged inside the organiser lands: swapped with the target (plain), copied
    // over it (Shift) or inserted before it, shifting the patches in between up (Command).
    enum class Move { swap, copy, insert };

    // The bank slots a drop writes, each with the slot whose old contents it takes. Empty when
    // the drop changes nothing.
    struct Move_Plan
    {
        struct Write { int slot, from; };
        std::vector<Write> writes;
    };

    // What a drop inside the organiser does, worked out before anything is written: selected
    // slots (any order) moved to target in a bank of size slots. A block that would run past
    // the bank, or an insert at or after the first selected slot, gives an empty plan.
    static Move_Plan plan_move (std::vector<int> selected, int target, Move how, int size);
    // The options both grids are built with.
    static SelectionComponent::Options grid_options (int cell_w, int cell_h, int font_size);

    static constexpr juce::uint32 duplicate_colour = 0xff6f4f4f;
    static constexpr float accent_darken = 0.71428573f;   // 5/7

    PresetBrowser (juce::String const& name, bool organiser);
    ~PresetBrowser() override;

    void resized() override;
    void ui_post_create() override;
    void set_child_visibility() override;
    // The file browser follows the panel's own visibility as it follows "Files".
    void visibilityChanged() override;

    // Rebuilds the folder list and the result grid from the source, the filters and the search.
    void populate();
    // Refreshes the organiser grid; with also_results the result grid shows the whole bank too.
    void refresh_org (bool also_results);
    // Which Storage results also exist in the bank, and the grid's colours.
    void refresh_browser();
    // The bank's names changed (a store, a rename, a delete, a fetch): the result grid runs its
    // query again, as a stored patch may now fall in or out of the filters; the grids show the
    // names the bank holds now, keeping their pages and selections while the results stay.
    void refresh_names();
    bool is_custom_category() const;
    bool is_custom_genre() const;
    void update_packs();

    // Organiser
    void show_organise (bool on);
    bool is_showing_organise() const { return organise_button.getToggleState(); }
    bool is_interested (juce::DragAndDropTarget::SourceDetails const& details) const;
    // The drop position is taken in the organiser grid's parent's coordinates.
    void item_dropped (juce::DragAndDropTarget::SourceDetails const& details);

    // Context menu and attributes
    void show_rhm (bool organiser_grid, int index, juce::String const& = {});
    // The menu as it would be shown; the choice handler runs the chosen id.
    juce::PopupMenu build_rhm (bool organiser_grid, int index);
    void handle_rhm (int id);
    void rename (int slot);
    int get_attribute (kel_app::BrowserDB_Interface::CustomAttrib attribute, int index, bool internal) const;
    void set_attribute (kel_app::BrowserDB_Interface::CustomAttrib attribute, std::vector<int> const& targets,
                        int value, bool internal);
    juce::StringArray get_categories() const;
    juce::StringArray get_genres() const;

    // The one mapping from a grid's item to a bank slot: a result item through the results'
    // slots (Internal), an organiser item through the bank shown. -1 when there is none.
    int result_slot (int index) const;
    int organiser_slot (int index) const;
    // A Storage result's database id; empty when there is none.
    juce::String result_id (int index) const;
    // Where the organiser's first item lies in the bank.
    int organiser_first_slot() const;
    // What the picture of a drag from the grid's item says: how many patches it carries when
    // they are several, else nothing (the cell's own picture).
    juce::String drag_text (SelectionComponent const& grid, int dragged) const;

    // Listeners
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void labelTextChanged (juce::Label* label) override;
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    juce::Array<juce::Colour> get_selection_colour_map (juce::Component*) override { return {}; }
    void pl_rescan() override;
    void pl_add_path (juce::String const& path) override;
    void pl_remove_path (int index) override;
    void afbl_patch_loaded (juce::String const& name) override;
    void afbl_transfer_completed() override;

    Listener* listener = nullptr;   // the window; not owned

    MyTextButton source_button { "Internal" };
    MyTextButton db_button { "DB" };
    MyTextButton organise_button { "Organise" };
    MyTextButton files_button { "Files" };
    MultiCombo category_combo { "Category" };
    MultiCombo genre_combo { "Genre" };
    MultiCombo pack_combo { "Pack" };
    MultiCombo rating_combo { "Rating" };
    MultiCombo bank_combo { "Bank" };
    MyLabel filter_label { "FilterLabel", "Filter", false, nullptr };
    MyLabel filter_edit { "Filter", "", false, nullptr };
    MyTextButton transfer_button { ">>" };
    SelectionComponent results_list { "Presets" };
    SelectionComponent organiser_grid { "Org" };
    PathList path_list { nullptr };
    // Made when "Files" shows it, gone when it hides; null otherwise.
    std::unique_ptr<FileBrowserComponent> file_browser;

    std::vector<int> result_slots;      // bank slot of each result item (Internal)
    bool names_stale = false;           // the library changed while the browser was hidden
    juce::StringArray result_ids;       // database id of each result item (Storage)
    std::vector<bool> result_in_bank;   // per Storage result: a bank patch has its name
    bool storage = false;
    bool files_shown = false;
    bool show_paths = false;
    bool organiser;
    // Apply the category and genre selectors even when the database keeps no lists of its own.
    bool category_filter_on = false;
    bool genre_filter_on = false;
    int first_slot_number = 1;          // the number shown for slot 0, as the patch bar shows it
    juce::String search_text;
    juce::String other_search_text;     // the search typed for the source not shown
    int grid_columns = 8, grid_columns_files = 8, grid_rows = 8, org_columns_bank = 8, org_rows_bank = 8;
    int big_cell_width = 100, big_cell_height = 25, full_columns = 16;
    juce::String selected_id;
    int selected_slot = 0;
    int org_bank = -1;

private:
    juce::File files_root;              // the folder the file browser showed last
    kel_midi::Presets* bank() const;
    kel_app::BrowserDB_Interface const* browsing_database() const;
    // "<number>: <name>" of each slot, numbered as the patch bar numbers them.
    juce::StringArray slot_labels (std::vector<int> const& slots) const;
    std::vector<int> slot_range (int first, int end) const;
    kel_app::BrowserDB_Interface* database() const;
    // Writes the slot's file; a failure has been shown in an alert.
    juce::Result auto_save (int slot);
    // refresh_org with the result grid too exactly when the source is the bank.
    void refresh_after_change() { refresh_org (! storage); }

    void build_children();
    void build_rating_combo();
    void fill_bank_combo();
    void set_files_shown (bool on);
    // Makes the file browser when "Files" is on and the panel visible, drops it otherwise; the
    // folder it showed is kept for its next making.
    void update_file_browser();
    void organiser_clicked (int index, juce::ModifierKeys mods);
    // The one way the browser's routes (a click on a result or an organiser cell, a drop that
    // loads, "Files") replace the editor's patch: the window's discard-changes guard is asked
    // first, and replace runs only on its yes, with the browser still there; on its no, the
    // grid clicked (if any) shows again what it showed before the click.
    void replace_patch (std::function<void()> replace, SelectionComponent* clicked = nullptr);
    // Plays a highlighted file of "Files" (play (true)) once nothing of the musician's would be
    // lost, or the guard allowed it.
    void ask_before_audition (std::function<void (bool)> play);
    // The values of the part in the editor, by key (the registry's Value_Store).
    using Values = std::map<juce::String, int>;
    Values editor_values();
    // The editor's values when the musician last let them go to "Files": at its question, or as
    // the file played last left them. Message thread.
    Values let_go;
    // The Storage entry of a database id; null when there is none (any more).
    kel_app::BrowserDB_Interface::Entry const* storage_entry (juce::String const& id) const;
    void fill_list_combo (MultiCombo& combo, juce::StringArray const& items, int columns, int rows);
    void set_result_drag (bool on);
    void set_organiser_drag();
    juce::Array<juce::Colour> result_colours (int first, int count) const;
    juce::Array<juce::Colour> organiser_colours (int first, int count) const;

    // The values the filters stand for.
    struct Filter_Values
    {
        int category = -1, genre = -1, rating = -3, pack = -1;
    };
    Filter_Values filter_values() const;
    kel_app::BrowserDB_Interface::FilterResults query_storage() const;
    std::vector<int> query_bank() const;
    // The folder rows with their counts; while a scan runs, rows that say so.
    void populate_paths();
    void mark_in_bank (juce::StringArray const& names, juce::StringArray* tooltips);

    // Organiser geometry, by the bank's size.
    void place_organiser_paged (juce::StringArray const& names);
    void place_organiser_big (juce::StringArray const& names);
    juce::Component* organiser_host() const;
    juce::StringArray organiser_names() const;
    int organiser_bank_size() const;

    // Drops
    int drop_target (juce::Point<int> position_in_host) const;
    static Move move_for (juce::ModifierKeys mods);
    static int dragged_item (SelectionComponent const& grid, juce::Component const* source);
    static std::vector<int> dragged_items (SelectionComponent const& grid, int dragged);
    juce::String slot_numbers (std::vector<int> slots) const;
    // Asks before a drop replaces several slots, placed clear of them and of the organiser's
    // cells of the sources; a drop that replaces one slot or none writes at once.
    void ask_before_replacing (std::vector<int> const& slots, std::vector<int> const& sources, std::function<void()> write);
    juce::Rectangle<int> organiser_screen_area (std::vector<int> const& slots) const;
    void drop_from_results (int target, std::vector<int> const& items);
    std::vector<kel_app::BrowserDB_Interface::Entry const*> find_entries (juce::StringArray const& ids) const;
    void after_drop (int target);
    // What a drop writes, read when it was dropped: each slot with the patch it takes.
    struct Drop_Write
    {
        int slot;
        kel_midi::Preset::PresetData data;
    };
    using Drop_Writes = std::vector<Drop_Write>;
    bool can_write_whole (Drop_Writes const& writes, kel_midi::Presets const* bank_at_drop, juce::String const& done);
    // Every slot of the drop takes its patch, then the files are written: a slot whose file
    // was not written holds what its file holds (put_back says what else goes back).
    void write_all (Drop_Writes const& writes, kel_midi::Presets::Put_Back put_back);
    void write_files (Drop_Writes const& writes, kel_midi::Presets::Slot_Copies const& before,
                      kel_midi::Presets::Put_Back put_back);
    // Database entries read at their drop: the patch each slot takes and the entry's own
    // attributes (the database may be rescanned while the question is open).
    struct Entry_Drop
    {
        struct Attributes
        {
            int custom_category = 0;
            int custom_genre = 0;
            int rating = -1;
        };

        Drop_Writes writes;
        std::vector<Attributes> attributes;   // one per write
    };
    // Reads every entry, the editor left alone; empty when one does not read.
    std::optional<Entry_Drop> read_entries (int target, std::vector<kel_app::BrowserDB_Interface::Entry const*> const& entries);
    void write_entries (Entry_Drop const& drop);
    void drop_in_organiser (int target, std::vector<int> const& items, Move how);
    kel_midi::Preset* patch_at (int slot) const;
    void tell_user (juce::String const& title, juce::String const& text);

    // The menu's captured state, for the choice handler.
    struct Menu_State
    {
        std::vector<int> targets;
        bool internal = true;
        bool organiser_grid = false;
        int clicked = -1;
    };
    Menu_State menu_state;
    void init_or_upload (int id);
    void add_attribute_menus (juce::PopupMenu& menu, Menu_State const& state, bool single);
    void add_favourite_menus (juce::PopupMenu& menu);
    void store_favourite (int favourite, bool plugin);
    void add_organiser_menus (juce::PopupMenu& menu, kel_midi::Presets const& bank, int count, bool single);
    // The bank slot behind an item of the grid the menu was opened on; -1 when there is none.
    int target_slot (int index) const;
    std::vector<int> target_slots() const;
    // Loads a database entry into edit buffer 0 for use, then puts the buffer back as it was; the
    // editor is not touched. False when the entry is missing or its file does not read.
    bool with_entry_loaded (juce::String const& id, std::function<void (kel_midi::Preset&)> const& use);
    bool with_entry_loaded (kel_app::BrowserDB_Interface::Entry const* entry, std::function<void (kel_midi::Preset&)> const& use);
    void set_bank_attribute (kel_app::BrowserDB_Interface::CustomAttrib attribute, std::vector<int> const& targets, int value);
    void set_database_attribute (kel_app::BrowserDB_Interface::CustomAttrib attribute, std::vector<int> const& targets,
                                 int value);
    void tell_attribute (kel_app::BrowserDB_Interface::CustomAttrib attribute, int slot, int value);
    // The longest patch name the device's patch image holds.
    int patch_name_length();
    // The platform's dialogs; null without an application.
    kel_platform::Dialogs* dialogs();
    kel_audio_app::AppState const* audio_state() const;
    bool get_app_switch (juce::String const& name);

    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};

// The organiser page (the browser's second view, "Organiser", organiser flag set), which the
// window's show_organise opens; the window hears it. None without the switch "has_patch_browse".
std::unique_ptr<juce::Component> build_organiser_page (Toolkit_Window& window);

} // namespace kel_gui
