#pragma once

#include "kel_app/AudioApp_Interface.h"
#include "kel_app/BrowserDB_Interface.h"
#include "kel_app/Presets_Interface.h"
#include "kel_app/SafeFile.h"
#include "kel_app/Storage_Interface.h"
#include "kel_midi/patches/Preset.h"
#include "kel_midi/patches/Preset_CustomAttributes.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kel_midi
{

class MIDIProcessor;
class Preset;
class Presets;

// Walks every slot of a bank once, so that the slot files are read before they are needed.
// The bank owns its loader (Presets::load_in_background) and stops and joins it before it
// deletes its patches.
class PresetLoaderTask : public juce::Thread
{
public:
    explicit PresetLoaderTask (Presets& bank) : juce::Thread ("Load Presets"), presets (bank) {}
    ~PresetLoaderTask() override;

    void run() override { load_all(); }

    // The loop of the thread: fetches slot after slot with lazy loading until the end of the
    // bank or until the thread is asked to exit, then calls done (on the calling thread),
    // whether it ran to the end or not. Callable directly.
    void load_all();

    Presets& presets;
    std::function<void()> done;     // set before the thread starts; not changed while it runs
};

// An ordered bank of patches with bank and slot numbering. The slots are filled by the
// application's start-up; a bank starts empty. Each slot may be kept in a file of its own in
// the slot folder, read the first time the slot is fetched with lazy loading.
//
// Threads: the message thread uses the bank; the background loader fetches slots from its own
// thread. m_lock guards the list of patches, the name cache, the slot folder and the lazy load
// of each slot, so a slot file is read by one thread only. A patch itself is not locked.
class Presets : public kel_app::Presets_Interface, public kel_app::Storage_Base
{
public:
    // What the browser shows of the bank: the passing patches and counts over the whole bank.
    struct FilterResults
    {
        std::vector<int> positions;             // list positions of the passing patches, ascending
        juce::StringArray names;                // their names with prefix
        juce::StringArray duplicate_labels;     // "Duplicate of: <slot>" or empty
        std::vector<int> category_counts;       // by category, over every patch
        std::vector<int> genre_counts;          // by genre, over every patch
        std::vector<int> rating_counts = std::vector<int> (6, 0);   // unrated, then ratings 0 to 4
        std::vector<std::vector<int>> custom_counts;                // per custom field, per value
    };

    // What get_filtered_presets lets through; the start values let every patch through.
    struct Filter
    {
        int bank = -1;              // -1: every slot
        int category = -1;          // -1: any
        int genre = -1;             // -1: any
        int rating = -3;            // -3: any; -2: rated; else that rating (-1: unrated)
        juce::String search;        // part of the plain name, any case; empty: any
    };

    // The bank's words: its list name (the root tag of its files and the tag of its element),
    // the word for one patch and the plural.
    struct Names
    {
        juce::String list, patch, plural;
    };

    // max_size slots; its patches' image kind (sysex category); write_banks -1 means one.
    Presets (Names names, int max_size, int sysex_cat, int write_banks);
    ~Presets() override;

    int size() const override;
    void load_single_sysex (int part, kel_app::Preset_Interface::Listener* listener,
                            std::function<void (juce::String const&)> on_loaded) override;
    void load_sysex_bank (Sysex_Bank_Source source, int part, kel_app::Preset_Interface::Listener* listener,
                          int bank_index) override;
    kel_app::Preset_Interface* get_temp_preset (int index) override;
    kel_app::Preset_Interface* get_restored_state_preset() override { return get_temp_preset (0); }
    kel_app::Preset_Interface* get (bool set_current) override
    {
        return get (m_current, set_current ? Lookup::make_current | Lookup::load_now : Lookup::load_now);
    }
    kel_app::Preset_Interface* get (int index, Lookup how) override;
    kel_app::Preset_Interface const* get (int index, bool lazy_load) const override;
    void set_num (int max_size, int banks, int write_banks) override;
    int get_max_size() const override { return m_max_size; }
    int get_num_banks() const override { return m_num_banks; }
    int get_num_write_banks() const override { return m_num_write_banks; }
    int get_sysex_cat() const override { return m_sysex_cat; }
    void set_sysex_cat (int category) override { m_sysex_cat = category; }
    // Marks the name cache stale; true also rebuilds it at once.
    void set_update_hashes (bool update) override;
    juce::String format_bank_and_patch (int bank, int patch, bool use_patch_names) const override;
    juce::String get_bank_name (int bank) const override;
    juce::String get_patch_name() const override { return m_patch_word; }
    juce::String get_plural_name() const override { return m_plural_word; }
    juce::StringArray get_names (int bank, bool with_numbers) const override;
    // The same names, but no slot file is read for them: a slot not read yet gives the name it
    // has now (its file is read when the slot is first used).
    juce::StringArray get_names_without_reading (int bank, bool with_numbers) const;
    int get_current() const override { return m_current; }

    juce::String const& get_name() const { return m_name; }

    // Appends a patch to the bank, which owns it from then on; reset first sets the patch to
    // its defaults. Returns the patch's slot, or -1 when the bank already holds max_size
    // patches (the patch is then deleted).
    int add (kel_app::Preset_Interface* preset, bool reset);

    // The edit buffers (0 and 1), owned by the bank; they are not slots.
    void set_temp_preset (int index, kel_app::Preset_Interface* preset);

    // Deletes every slot's patch, the last first, after stopping the background loader (which
    // would fetch them). Message thread.
    void remove_all();

    // Writes a slot's patch as a single-patch file, from any thread. The patch is copied under
    // the bank's lock (a slot not yet read from its slot file is read first, so its file is
    // never replaced by the placeholder the slot holds until then) and written atomically;
    // writes through the bank are serialised, so they land in the order their copies were taken.
    // A batch of slot files may skip the sync of each and sync the folder once at its end.
    juce::Result save_slot (int index, juce::File const& file, kel_app::Durability durability = kel_app::Durability::synced);

    // Slots' patches taken before an action changes them: what their files still hold should
    // a write fail. Slots past the bank are left out. Message thread.
    using Slot_Copies = std::map<int, Preset::PresetData>;
    Slot_Copies copy_slots (std::vector<int> const& slots);
    Slot_Copies copy_all_slots();

    // What a failed write of write_slot_files puts back.
    enum class Put_Back
    {
        failed_slots,       // each slot whose file was not written takes its copy back (copies, loads)
        all_on_failure      // one failed file puts every slot back, in memory and on disk (moves)
    };

    // How write_slot_files writes. Without slot files ("new_auto_save" off) each write is the
    // whole state: once serves every slot, unless each slot is to be handed over on its own.
    struct Slot_Writes
    {
        enum class Whole_State { once, per_slot };

        Put_Back put_back = Put_Back::failed_slots;
        // What the musician did, as a start after a kill in its middle names it.
        juce::String action = "Change of several slots";
        kel_app::AudioApp_Interface::Auto_Save how = kel_app::AudioApp_Interface::Auto_Save::none;
        Whole_State whole_state = Whole_State::per_slot;
    };

    // Writes the changed slots' files when this is the application's bank (app), so that the
    // bank in memory is what the files hold: a slot whose file could not be written takes back
    // its copy from before (and its image). The alert comes from the application's writer, once.
    // Fails naming the files not written. Message thread.
    juce::Result write_slot_files (kel_app::AudioApp_Interface* app, std::vector<int> slots, Slot_Copies const& before,
                                   Slot_Writes const& writes);

    // Slot files: "<folder>/<patch word>_<slot>.xml". An empty folder means no slot files.
    void set_folder (juce::String const& path);
    juce::String get_folder() const;
    juce::File get_slot_file (int index) const;
    juce::String const& get_folder_name() const { return m_folder_name; }

    // Points the custom attributes at "<bank name>_custom.xml" in the storage root and reads them.
    bool load_custom_attributes (juce::File const& storage_root);

    // Starts the background loader, which calls done on its own thread when it has walked the
    // bank (or was stopped). Does nothing while a previous run is still going.
    void load_in_background (std::function<void()> done);
    // Asks the loader to stop and waits for it.
    void stop_background_loader();

    // The list position of the first patch whose plain name is name (exact, with case), or -1.
    int name_exists (juce::String const& name) const;
    // full: one entry per patch, the position of the previous patch of the same name or -1.
    // Otherwise the positions of the later copies only. Names starting "Init" or holding
    // "[Empty]" are never duplicates.
    std::vector<int> get_duplicates (bool full) const;
    // Every clause "key,value" holds: the patch's integer value under key (0 when absent)
    // equals value (0 when absent). No clauses: true.
    bool match_and_clauses (Preset const* preset, juce::StringArray const& clauses) const;
    // The browser's filter; categories and genres are the database's when it keeps its own.
    FilterResults get_filtered_presets (kel_app::BrowserDB_Interface const& database, Filter const& filter) const;

    // Sends the names of all patches to the OSC peer: "/reruzov/preset" with slot, "name", the
    // name and its two display lines; 16 messages a bundle (the first bundle carries slot 0
    // alone). Nothing without a hub, an enabled OSC processor or a complete start-up.
    void send_osc (int);
    // The two 8-character display lines of a patch name.
    static std::pair<juce::String, juce::String> osc_name_lines (juce::String const& name);

    // Bank XML: one "Patch" element per slot, in a child named after the bank unless the
    // "new_auto_save" switch is on. first to first + count - 1 are clamped to the slots.
    void store (juce::XmlElement& parent) override;
    void store (juce::XmlElement& parent, int first, int count);
    // The same "Patch" elements written straight into target, whatever the switch says: for a
    // bank that keeps an element of its own beside another bank's.
    void store_patches (juce::XmlElement& target, int first, int count);
    // Reads "Patch" elements back into the slots their "index" names (or into restore_bank);
    // out-of-range slots are skipped. With restore_flag set, the application's slot auto-save
    // (reached through midi_proc) gets each restored slot of its own bank, after the lock is
    // released; with slot files off one whole-state save serves them all.
    void restore (juce::XmlElement const& element) override;

    // Whether a "Patch" element read by restore is one of this bank's. A file may hold another
    // bank's patches beside this bank's under the same parent (a whole state saved before each
    // bank had an element of its own); a bank that can tell them apart skips the others.
    virtual bool holds (juce::XmlElement const& /*patch*/) const { return true; }

    // Hooks of device banks.
    virtual bool perform_conversion (juce::XmlElement const&) { return false; }
    virtual bool reload (bool) { return false; }
    // Pulls the sounds out of the current patch (of every patch with all) into slots of their
    // own and tells done how many it made. A bank without sounds inside its patches (every bank
    // of this application) does nothing and never calls back.
    virtual void extract_sounds (bool /*all*/, std::function<void (int)> /*done*/) {}

    // Ratings, categories and other per-name fields kept beside the bank.
    Preset_CustomAttributes& get_custom_attributes() { return m_custom_attributes; }
    Preset_CustomAttributes const& get_custom_attributes() const { return m_custom_attributes; }

    virtual juce::String get_category_param_name() const { return "/patch/category"; }
    virtual juce::String get_genre_param_name() const { return "/patch/genre"; }
    // The layout version of the stored patches this bank writes.
    virtual int get_version() const { return m_version; }

    MIDIProcessor* midi_proc = nullptr;     // set by the patch bar; not owned
    juce::String type;                      // "type" of stored patches when not empty
    juce::String file_name;                 // last bank file; the bank name in lower case at first
    int restore_bank = -1;                  // restore into this bank when not -1
    bool restore_flag = false;              // restore hands each restored slot to the slot auto-save
    bool restored_slots_saved = true;       // the last restore or sysex bank load wrote every slot file it changed
    bool lazy_load = true;
    // A bank kept whole in a file of its own (the window's sessions): a store or a rename of one
    // of its slots writes that file, in place of the application's slot files, and a failure
    // comes back to the store. Empty for a bank of slot files. Message thread.
    std::function<juce::Result()> save_own_file;

private:
    // The bank's steps after a single-patch sysex file reached edit buffer 0. Message thread.
    void single_sysex_loaded (int part, kel_app::Preset_Interface::Listener* listener,
                              std::function<void (juce::String const&)> const& on_loaded);

    Preset* slot (int index) const;         // caller holds m_lock
    void refresh_names() const;             // caller holds m_lock
    void load_slot (Preset& preset, int file_index, bool alerts) const;    // caller holds m_lock
    static bool new_auto_save();
    juce::StringArray names_of (int bank, bool with_numbers, bool read_slots) const;
    void restore_locked (juce::XmlElement const& element, std::vector<int>& restored);    // caller holds m_lock
    // Whether every slot file was written; a slot whose file was not takes back its copy.
    bool auto_save_restored (std::vector<int> const& slots, Slot_Copies const& before);
    void put_back (std::vector<int> const& slots, Slot_Copies const& copies);
    // Steps of write_slot_files.
    void write_each_slot (kel_app::AudioApp_Interface& app, std::vector<int> const& slots, Slot_Writes const& writes,
                          std::vector<int>& written, std::vector<int>& failed, juce::StringArray& failures);
    // Puts the written slots back and writes them again; true when a slot's patch is left in
    // memory only.
    bool write_back (kel_app::AudioApp_Interface& app, std::vector<int> const& written, Slot_Copies const& before,
                     kel_app::AudioApp_Interface::Auto_Save how, juce::StringArray& failures);

    mutable std::recursive_mutex m_lock;
    std::mutex m_write_lock;                // held by save_slot from its copy to its rename
    std::unique_ptr<PresetLoaderTask> m_loader;     // message thread only
    juce::String m_name, m_patch_word, m_plural_word;
    juce::String m_folder_name = "patches";
    juce::String m_folder;                  // guarded by m_lock
    int m_version = 1;
    int m_max_size;
    int m_sysex_cat;
    int m_num_banks = 1;
    int m_num_write_banks;
    int m_current = 0;
    mutable bool m_names_stale = true;      // guarded by m_lock
    mutable juce::StringArray m_names;      // guarded by m_lock
    std::vector<std::unique_ptr<kel_app::Preset_Interface>> m_presets;     // guarded by m_lock
    std::unique_ptr<kel_app::Preset_Interface> m_temp_presets[2];
    Preset_CustomAttributes m_custom_attributes;

    // Open dialogs hold the bank by weak reference.
    JUCE_DECLARE_WEAK_REFERENCEABLE (Presets)
};

} // namespace kel_midi
