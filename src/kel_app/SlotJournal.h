#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace kel_app
{

// The record of a change that rewrites several slot files (a move or copy in the organiser, a
// bank load, a fetch of many slots, a rewrite of every slot). Each slot file is replaced whole,
// but a kill between two of them would leave the bank half changed, and a move would have lost
// the patch whose slot was written first. So before the first write the record keeps, in
// "unfinished_<tag>.journal" beside the slot files, what each of those files holds; it goes when
// the change has ended. A start that finds one says which slots changed and keeps what they held
// before as patch files the musician can load again ("<slot> - <name>.xml"), then removes it.
//
// Threads: a Record belongs to the thread that made it; recover() runs at start, before any slot
// is written. The set of this process's open records is guarded by its own lock.
class Slot_Journal
{
public:
    // One slot file of the change, with the slot's number from 0.
    struct Slot_File
    {
        int slot = 0;
        juce::File file;
    };

    class Record
    {
    public:
        // Writes the record (synced) before the change writes anything: failed() then says why,
        // and the change must not go on, since a kill could lose a patch.
        Record (juce::File const& folder, juce::String const& action, std::vector<Slot_File> const& slots);
        // The change has ended: the record goes, unless kept.
        ~Record();

        juce::Result const& result() const { return m_result; }
        // The change left a slot's patch in memory only (its file could not be written back):
        // the record stays, so the next start keeps what the files held.
        void keep() { m_keep = true; }

        Record (Record const&) = delete;
        Record& operator= (Record const&) = delete;

    private:
        juce::File m_file;
        juce::Result m_result { juce::Result::ok() };
        bool m_keep = false;
    };

    // What a start found of one record.
    struct Unfinished
    {
        juce::String action;
        juce::String started;                 // as the record gives it
        juce::Array<int> changed, unchanged;  // slots from 0
        juce::File kept_folder;               // where the changed slots' earlier patches are
        juce::String problem;                 // the record could not be read or kept in full
    };

    // Every record that a killed change of an earlier run left in folder, oldest first: the
    // earlier patches of the slots whose files changed go to kept_root/Kept/<date and time>
    // <action>/, and the record is removed once that is done (a record that cannot be read is
    // moved there as it is). Records of changes still running in this process, or in another
    // process that is alive, are left alone.
    static std::vector<Unfinished> recover (juce::File const& folder, juce::File const& kept_root);

    // A start's look at what killed writes left: the records in slot_folder (recover), then the
    // temporary files of the slot files (slot_wildcard) and of the files in root that match one
    // of root_wildcards (keep_leftover_temporaries, one younger than min_age_seconds stays). Gives
    // the notices to show, each a title and a text; what it kept is also logged.
    using Notice = std::pair<juce::String, juce::String>;
    static std::vector<Notice> keep_what_stopped_writes_left (juce::File const& slot_folder, juce::String const& slot_wildcard,
                                                              juce::File const& root, juce::StringArray const& root_wildcards,
                                                              int min_age_seconds = 60);

    // The notice a start shows for what recover() found.
    static juce::String describe (Unfinished const& unfinished);
    // "1-29, 31" for slots 0 to 28 and 30.
    static juce::String slot_list (juce::Array<int> slots);

    // Records are at most this large; a larger file is not one.
    static constexpr juce::int64 max_record_bytes = 64 * 1024 * 1024;
};

} // namespace kel_app
