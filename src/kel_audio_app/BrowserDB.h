#pragma once

#include "kel_app/BrowserDB_Interface.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kel_midi { class Preset; class Presets; }

namespace kel_audio_app
{

class AudioApp_Base;

// The index of the patches found in the user's search folders: single-patch and bank XML files,
// single and multi-patch sysex files. A patch is known by the SHA-256 of its sysex image, so one
// sound found in two files of a pack is one entry. Saved to the settings ("db_paths": the
// folders) and to "browserdb.xml" in the storage root (the entries).
//
// Threads: the message thread owns the database. A scan reads the files on a worker behind the
// task window, into an index of its own with scratch patches of its own; the new index replaces
// the old one on the message thread. While a scan runs, store_entry (the scan hook's) goes to
// the scan's index on the scan's thread.
class BrowserDB : public kel_app::BrowserDB_Interface
{
public:
    // The database of a controller, named ("browserdb": file "browserdb.xml") with the prefix of
    // its settings key ("db": "db_paths"). The controller outlives it.
    BrowserDB (AudioApp_Base& app, juce::String name, juce::String settings_prefix);
    ~BrowserDB() override;

    // Names, lists and hooks
    juce::String get_name() const override { return m_name; }
    void set_custom (Custom lists) override;
    bool has_custom_category() const override { return m_custom_category; }
    bool has_custom_genre() const override { return m_custom_genre; }
    juce::StringArray get_categories() const override { return m_categories; }
    juce::StringArray get_genres() const override { return m_genres; }
    void set_scan_fn (ScanFn fn, juce::String const& pattern) override;
    void set_load_fn (LoadFn fn) override { m_load_fn = std::move (fn); }
    void set_rhm_fn (RhmFn fn) override { m_rhm_fn = std::move (fn); }
    void set_append_rhm_fn (AppendRhmFn fn, AppendRhmCallbackFn callback) override;
    RhmFn get_rhm_fn() const override { return m_rhm_fn; }
    AppendRhmFn get_append_rhm_fn() const override { return m_append_rhm_fn; }
    AppendRhmCallbackFn get_append_rhm_callback_fn() const override { return m_append_rhm_callback_fn; }

    // Search folders and packs
    void add_path (juce::String const& path) override;
    // An index past the list changes nothing; the database is saved all the same.
    void remove_path (int index) override;
    juce::StringArray get_paths() const override { return m_paths; }
    std::vector<int> get_counts() const override { return m_path_counts; }
    // Each pack followed by " (<entries>)", or " (N/A)" for a pack without entries.
    juce::StringArray get_packs (bool with_counts) const override;
    int size() const override { return (int) m_index.entries.size(); }

    // Entries
    Entry* get_entry (int pack, juce::String const& id) override;
    Entry const* get_entry (int pack, juce::String const& id) const override;
    // The pack "[All]" searches every pack, in pack order.
    Entry* get_entry (juce::String const& pack, juce::String const& id);
    Entry const* get_entry (juce::String const& pack, juce::String const& id) const;
    // Adds the patch as found: category and genre from the patch's values, a name unique in its
    // pack. False, nothing stored, when the pack already holds this id.
    bool store_entry (kel_app::Preset_Interface* preset, Found_Patch const& found) override;
    void add_user_attribs (Entry&, kel_app::Preset_Interface const*) override {}
    juce::String get_custom_desc (Entry const*) const override { return {}; }

    // The user's values, by id: read from the first entry with the id, written to all of them.
    int get_custom_attribute (CustomAttrib attrib, juce::String const& id) const override;
    void set_custom_attribute (CustomAttrib attrib, juce::String const& id, int value, bool save_now) override;
    void set_category (juce::String const& id, int value, bool save_now) override;
    void set_genre (juce::String const& id, int value, bool save_now) override;
    void set_rating (juce::String const& id, int value, bool save_now) override;
    int get_category (juce::String const& id) const override;
    int get_genre (juce::String const& id) const override;
    int get_rating (juce::String const& id) const override;

    // User fields; a negative index changes nothing.
    void add_custom_field (New_Field const& field) override;
    std::vector<CustomField>& get_custom_fields() override { return m_custom_fields; }
    std::vector<CustomField> const& get_custom_fields() const override { return m_custom_fields; }
    void update_custom_field (int index, CustomField const& field) override;
    void set_custom_field_vals (int index, juce::StringArray const& values) override;

    // Sources
    void set_sources (juce::StringArray const& sources, juce::String const& current) override;
    juce::StringArray get_sources() const override { return m_sources; }
    void set_current_source (juce::String const& source) override { m_current_source = source; }
    juce::String get_current_source() const override { return m_current_source; }

    // ---- Scan (BrowserDB_Scan.cpp)
    // Rebuilds the index from the search folders on a worker behind the task window ("Scan",
    // with Cancel). A finished scan replaces the index, keeping the user's category, genre and
    // rating of every id as they are at that moment, lists the files it could not read in the
    // "Scan" alert and saves. A cancelled scan keeps the old index. Ignored while a scan runs
    // (on_end is then told false at once). on_end is called after the index was replaced.
    void scan (Scan_End on_end) override;
    using kel_app::BrowserDB_Interface::scan;
    bool is_scanning() const override { return m_scanning; }
    // The scan's work without a window, on the calling thread (the benchmarks time it); true
    // when it ran to the end. No other scan may run.
    bool scan_now();

    // ---- Loading (BrowserDB_Load.cpp)
    // Loads the entry into the scratch patch (edit buffer 0 of the bank in use); with apply into
    // the editor and the device's edit buffer too, and returns the patch's name.
    juce::String load_file (Entry const* entry, bool apply) const override;
    // A random entry loaded without applying: a pack first, then an entry of it, so every pack
    // is as likely. The patch it loaded into, or null when there is no entry or the load failed.
    kel_app::Preset_Interface* load_random_preset() override;

    // ---- Filtering (BrowserDB_Filter.cpp)
    FilterResults get_filtered_presets (int selector, int category, int genre, int rating, int pack,
                                        juce::String const& search,
                                        std::map<juce::String, int> const& custom_values) const override;
    FilterResults get_filtered_presets (FilterOptions const& options) const override;

    // ---- Persistence (BrowserDB_File.cpp)
    // The folders to the settings ("db_paths", saved at once) and the entries to "browserdb.xml",
    // written through a temporary file. A database file that could not be read at start-up is
    // never written over in this run.
    void save() const;
    void write() override { save(); }
    juce::File get_db_file() const;
    // Start-up: the folders from "db_paths", then the entries from "browserdb.xml". Appends;
    // scans nothing, writes nothing. A file that is there but not a database is logged and kept.
    void read_saved();
    // The two texts save writes, and their readers (the fuzz targets read through these).
    juce::String paths_text() const;
    juce::String entries_text() const;
    void read_paths_text (juce::String const& text);
    bool read_entries_text (juce::MemoryBlock const& bytes);

    static juce::StringArray const default_categories, default_genres;

private:
    // The index: pack name -> id -> entry, both in code-point order; the packs in the order
    // first met; per pack the names in use, so a new name is made unique without a walk, and
    // per pack and name the suffix its search for a free name starts from.
    struct Index
    {
        std::map<juce::String, std::map<juce::String, Entry>> entries;
        juce::StringArray packs;
        std::map<juce::String, std::map<juce::String, int>> names;
        std::map<juce::String, std::map<juce::String, int>> next_suffix;

        bool store (Entry entry);
        void put (Entry entry);     // replaces an entry with the same id in its pack
        juce::String unique_name (juce::String const& pack, juce::String const& name);
    };

    class Scan_Job;
    friend class Scan_Job;

    // Values of a user attribute per id, carried over a rescan.
    using Kept = std::map<juce::String, CustomAttributes>;
    static Kept keep_user_values (Index const& index);
    static void restore_user_values (Index& index, Kept const& kept);
    // Message thread: the end of a scan, and the swap of a completed one's index.
    void end_scan (Scan_Job& job, bool completed);
    void finish_scan (std::unique_ptr<Index> index, std::vector<int> counts, juce::StringArray const& rejected);
    // Cancels a running scan and waits for its workers.
    void stop_scan();

    // Entry building shared by store_entry and the scan.
    Entry make_entry (kel_app::Preset_Interface const* preset, Found_Patch const& found) const;
    Index& target_index();

    kel_midi::Presets* bank_in_use() const;
    kel_midi::Preset* scratch_preset() const;
    bool load_into (Entry const& entry, kel_midi::Preset& scratch, bool& from_xml) const;
    bool load_sysex_entry (Entry const& entry, kel_midi::Preset& scratch) const;
    bool load_xml_entry (Entry const& entry, kel_midi::Preset& scratch) const;
    void apply (kel_midi::Preset& scratch, bool from_xml) const;

    int category_of (Entry const& entry) const;
    int genre_of (Entry const& entry) const;
    void read_entry (juce::XmlElement const& element);
    std::unique_ptr<juce::XmlElement> entry_element (Entry const& entry) const;

    AudioApp_Base& m_app;
    juce::String m_name;
    juce::StringArray m_paths;
    std::vector<int> m_path_counts;
    Index m_index;
    Index* m_scan_index = nullptr;      // the running scan's, for store_entry; scan thread
    std::weak_ptr<Scan_Job> m_scan_job;             // message thread
    std::unique_ptr<juce::Thread> m_scan_thread;    // a scan without a task window; message thread
    bool m_custom_category = false;
    bool m_custom_genre = false;
    juce::StringArray m_categories = default_categories;
    juce::StringArray m_genres = default_genres;
    ScanFn m_scan_fn;
    LoadFn m_load_fn;
    RhmFn m_rhm_fn;
    AppendRhmFn m_append_rhm_fn;
    AppendRhmCallbackFn m_append_rhm_callback_fn;
    juce::String m_scan_pattern;
    std::atomic<bool> m_scanning { false };
    juce::String m_db_file_name;
    juce::String m_paths_key;
    std::vector<CustomField> m_custom_fields;
    juce::StringArray m_sources { "Internal", "Storage" };
    juce::String m_current_source = "Internal";
    // Set when "browserdb.xml" was there at start-up but could not be read: it is kept.
    bool m_keep_db_file = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrowserDB)
    JUCE_DECLARE_NON_COPYABLE (BrowserDB)
};

} // namespace kel_audio_app
