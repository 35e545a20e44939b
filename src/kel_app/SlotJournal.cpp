/*
 * Writes a journal record of slot files before a change touches them, and at a later start
 * compares that record with what is on disk. Record's constructor stores each file's bytes as
 * Base64 text and marks its path as open in this process; its destructor removes the record, then
 * the mark. recover skips records whose change may still be running, lets settle sort the slots
 * into changed and unchanged, and removes a record only when settle reports that every write of an
 * earlier patch succeeded. keep_what_stopped_writes_left calls recover first, then collects
 * leftover temporary files and turns both into notices.
 */
#include "kel_app/SlotJournal.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <cstdio>
#include <signal.h>
#include <unistd.h>

namespace kel_app
{

namespace
{
    juce::String const record_tag ("Knobforge-Unfinished");
    // Also matches the temporary files of records, so records_oldest_first has to filter those
    // out.
    juce::String const record_pattern ("unfinished_*.journal");

    // The records this process has open: a second instance's start must not take them.
    struct Open_Records
    {
        std::mutex lock;
        std::set<juce::String> paths;   // guarded by lock
    };

    // The set is built on first use and shared by every Record and every recover call in the
    // process, whichever thread they run on.
    Open_Records& open_records()
    {
        static Open_Records records;
        return records;
    }

    void set_open (juce::File const& file, bool open)
    {
        auto& records = open_records();
        std::lock_guard<std::mutex> const lock (records.lock);

        if (open)
            records.paths.insert (file.getFullPathName());
        else
            records.paths.erase (file.getFullPathName());
    }

    // Looks the file up by full path, the same key set_open stores. recover needs this besides
    // process_alive, which answers false for this process's own number.
    bool is_open_here (juce::File const& file)
    {
        auto& records = open_records();
        std::lock_guard<std::mutex> const lock (records.lock);
        return records.paths.count (file.getFullPathName()) != 0;
    }

    bool process_alive (int pid)
    {
        // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it
        // exists but belongs to another user. Zero and negative numbers would address process
        // groups, so they count as dead, as does a record without a pid, which reads as 0. The own
        // number also counts as dead: the system may have given this process the number of the one
        // that was killed.
        return pid > 0 && pid != (int) ::getpid() && (::kill (pid, 0) == 0 || errno == EPERM);
    }

    juce::File new_record_file (juce::File const& folder)
    {
        static std::atomic<int> counter { 0 };
        // Process number, time and counter together keep names apart, even for two records made in
        // the same millisecond. Process 4660 gives "unfinished_1234_<time in hex>_0.journal" for
        // its first record.
        auto const tag = juce::String::toHexString ((int) ::getpid()) + "_" + juce::String::toHexString (juce::Time::currentTimeMillis())
                         + "_" + juce::String (counter.fetch_add (1));
        return folder.getChildFile ("unfinished_" + tag + ".journal");
    }

    std::unique_ptr<juce::XmlElement> make_record (juce::String const& action, std::vector<Slot_Journal::Slot_File> const& slots)
    {
        auto record = std::make_unique<juce::XmlElement> (record_tag);
        record->setAttribute ("action", action);
        record->setAttribute ("pid", (int) ::getpid());
        record->setAttribute ("started", juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S"));

        for (auto const& s : slots)
        {
            auto* element = record->createNewChildElement ("Slot");
            element->setAttribute ("index", s.slot);
            // Only the bare name is stored; slot_file_in joins it to the folder being recovered.
            element->setAttribute ("file", s.file.getFileName());

            juce::MemoryBlock bytes;

            // A slot with no file gets no "before" attribute, and settle takes the missing
            // attribute to mean that the slot was empty.
            if (s.file.existsAsFile() && read_small_file (s.file, Slot_Journal::max_record_bytes, bytes).wasOk())
                element->setAttribute ("before", juce::Base64::toBase64 (bytes.getData(), bytes.getSize()));
        }

        return record;
    }

    // A slot file's name as a record gives it: a plain name in the folder, nothing else.
    juce::File slot_file_in (juce::File const& folder, juce::String const& name)
    {
        // The name comes from a file on disk, and a separator or ".." in it could lead out of the
        // folder. The empty File returned here makes settle pass over the entry.
        if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
            return {};

        return folder.getChildFile (name);
    }

    // "5 - Warm Pad.xml" for slot 4 whose earlier file names its patch "Warm Pad".
    juce::String kept_name (int slot, juce::String const& file_name, juce::MemoryBlock const& bytes)
    {
        std::unique_ptr<juce::XmlElement> root;
        juce::String name;

        // Bytes that do not parse, or that have no Patch element, leave the name empty for the
        // fallback below.
        if (parse_xml (bytes.getData(), bytes.getSize(), root).wasOk() && root != nullptr)
            if (auto const* patch = root->getChildByName ("Patch"))
                name = patch->getStringAttribute ("name");

        // Separators and colons would break the file name, and the cut at 100 characters keeps it
        // from growing too long for the file system.
        name = name.replaceCharacters ("/\\:", "___").trim().substring (0, 100);

        // A nameless patch takes its file's name without the extension: slot 4 with "bank_05.xml"
        // is kept as "5 - bank_05.xml".
        if (name.isEmpty())
            name = juce::File::createLegalFileName (file_name).upToLastOccurrenceOf (".", false, false);

        return juce::String (slot + 1) + " - " + name + ".xml";
    }

    // Keeps a record that cannot be read, as it is.
    Slot_Journal::Unfinished keep_unreadable (juce::File const& record, juce::File const& kept_root, juce::String const& why)
    {
        Slot_Journal::Unfinished found;
        found.action = "A change of several slots";
        found.kept_folder = kept_files_folder (kept_root, "Unfinished change");
        found.problem = "Its record " + record.getFileName() + " could not be read (" + why + ")";

        auto const aside = found.kept_folder.getChildFile (record.getFileName());

        // The rename is tried only once the folder exists. If either step fails the record stays
        // in place, so the next start will find it again.
        if (found.kept_folder.createDirectory().failed()
            || ::rename (record.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
            found.problem += " and is left where it is.";
        else
            found.problem += " and is kept as it is.";

        return found;
    }

    bool decode (juce::String const& text, juce::MemoryBlock& bytes)
    {
        // The stream replaces what bytes held and trims the block to the written length when it is
        // destroyed on return. settle relies on that exact size when it compares blocks.
        juce::MemoryOutputStream out (bytes, false);
        return juce::Base64::convertFromBase64 (out, text);
    }

    // Compares each slot's file with what it held before and keeps the earlier patch of each
    // slot that changed. False when something could not be kept (the record must then stay).
    bool settle (juce::XmlElement const& record, juce::File const& folder, juce::File const& kept_root,
                 Slot_Journal::Unfinished& found)
    {
        auto kept_all = true;

        for (auto const* element : record.getChildWithTagNameIterator ("Slot"))
        {
            auto const slot = element->getIntAttribute ("index", -1);
            auto const file = slot_file_in (folder, element->getStringAttribute ("file"));

            if (slot < 0 || file == juce::File())
                continue;

            juce::MemoryBlock before, now;
            auto const had_file = element->hasAttribute ("before");

            if (had_file && ! decode (element->getStringAttribute ("before"), before))
                continue;

            auto const has_file = file.existsAsFile() && read_small_file (file, Slot_Journal::max_record_bytes, now).wasOk();

            // Both flags are compared as well as the bytes, because an empty file and no file both
            // give an empty block. A slot that had no file and still has none counts as unchanged.
            if (had_file == has_file && before == now)
            {
                found.unchanged.add (slot);
                continue;
            }

            found.changed.add (slot);

            // The slot was empty before the change, so there is no earlier patch to keep.
            if (! had_file)
                continue;

            // The folder is chosen at the first patch to be kept and then shared by the rest of
            // this record. The action becomes part of its name, so separators are replaced.
            if (found.kept_folder == juce::File())
                found.kept_folder = kept_files_folder (kept_root, found.action.replaceCharacters ("/\\:", "___"));

            auto const kept = found.kept_folder.getChildFile (kept_name (slot, file.getFileName(), before));
            // The write stands before "&& kept_all" so that one failure does not stop the later
            // patches from being written.
            kept_all = write_file_atomically (kept, before.getData(), before.getSize()).wasOk() && kept_all;
        }

        return kept_all;
    }

    // A record killed before its own rename: the change had not begun, every slot file is as it
    // was, and the record's temporary file holds nothing but copies of them.
    void remove_unwritten_records (juce::File const& folder)
    {
        // A younger temporary file may belong to another process that is writing its record at
        // this moment.
        auto const settled = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);

        for (auto const& f : folder.findChildFiles (juce::File::findFiles, false, "unfinished_*_temp*.journal"))
            if (f.getLastModificationTime() < settled && remove_file (f))
                juce::Logger::writeToLog ("A change that had not begun left " + f.getFileName() + ": removed");
    }

    std::vector<juce::File> records_oldest_first (juce::File const& folder)
    {
        std::vector<juce::File> files;

        for (auto const& f : folder.findChildFiles (juce::File::findFiles, false, record_pattern))
            if (! f.getFileNameWithoutExtension().contains ("_temp"))
                files.push_back (f);

        std::sort (files.begin(), files.end(), [] (auto const& a, auto const& b)
        {
            return a.getLastModificationTime() < b.getLastModificationTime();
        });
        return files;
    }
}

//==============================================================================
Slot_Journal::Record::Record (juce::File const& folder, juce::String const& action, std::vector<Slot_File> const& slots)
    : m_file (new_record_file (folder))
{
    auto const record = make_record (action, slots);
    m_result = write_file_atomically (m_file, record->toString());

    // Only a record that reached the disk is marked as open, which is why the destructor returns
    // early after a failure.
    if (m_result.failed())
        m_result = juce::Result::fail (m_file.getFullPathName() + ": " + m_result.getErrorMessage());
    else
        set_open (m_file, true);
}

Slot_Journal::Record::~Record()
{
    if (m_result.failed())
        return;

    // The file goes before its mark: in the other order a recover on behalf of a second instance
    // could take the record in between. A kept record loses its mark too, so a later recover in
    // this process may settle it, while other processes leave it alone as long as this one lives.
    if (! m_keep)
        remove_file (m_file);

    set_open (m_file, false);
}

//==============================================================================
std::vector<Slot_Journal::Unfinished> Slot_Journal::recover (juce::File const& folder, juce::File const& kept_root)
{
    std::vector<Unfinished> found;

    remove_unwritten_records (folder);

    for (auto const& file : records_oldest_first (folder))
    {
        if (is_open_here (file))
            continue;

        std::unique_ptr<juce::XmlElement> record;
        auto const read = read_xml_file (file, max_record_bytes, record);

        // This test has to come before the pid test, since the pid can only be read from a valid
        // record.
        if (read.failed() || record == nullptr || ! record->hasTagName (record_tag))
        {
            found.push_back (keep_unreadable (file, kept_root, read.failed() ? read.getErrorMessage() : "not a record"));
            continue;
        }

        if (process_alive (record->getIntAttribute ("pid")))
            continue;

        Unfinished unfinished;
        unfinished.action = record->getStringAttribute ("action", "A change of several slots");
        unfinished.started = record->getStringAttribute ("started");

        // When a patch could not be written the record stays, as it still holds the bytes, and a
        // later start tries again.
        if (settle (*record, folder, kept_root, unfinished))
            remove_file (file);
        else
            unfinished.problem = "Not every earlier patch could be kept: the record " + file.getFullPathName()
                                 + " stays for the next start.";

        juce::Logger::writeToLog ("Unfinished change: " + describe (unfinished).replace ("\n", " "));
        found.push_back (std::move (unfinished));
    }

    return found;
}

std::vector<Slot_Journal::Notice> Slot_Journal::keep_what_stopped_writes_left (juce::File const& slot_folder,
                                                                               juce::String const& slot_wildcard,
                                                                               juce::File const& root,
                                                                               juce::StringArray const& root_wildcards,
                                                                               int min_age_seconds)
{
    std::vector<Notice> notices;

    // Notices about unfinished changes come first in the list, ahead of the one about leftover
    // saves.
    for (auto const& unfinished : recover (slot_folder, root))
        notices.emplace_back ("Unfinished Change", describe (unfinished));

    auto const aside = kept_files_folder (root, "Unfinished saves");
    auto kept = keep_leftover_temporaries (slot_folder, slot_wildcard, aside, min_age_seconds);

    for (auto const& wildcard : root_wildcards)
        kept.addArray (keep_leftover_temporaries (root, wildcard, aside, min_age_seconds));

    // Without leftover files the result is just what recover found, which may be an empty list.
    if (kept.isEmpty())
        return notices;

    juce::StringArray names;

    for (auto const& file : kept)
        names.add (file.getFileName());

    juce::Logger::writeToLog ("Unfinished saves left " + names.joinIntoString (", ") + ", kept in " + aside.getFullPathName());
    auto const one = kept.size() == 1;
    notices.emplace_back ("Unfinished Save",
                          (one ? juce::String ("A save that was stopped before it finished left a file. It is kept")
                               : "Saves that were stopped before they finished left " + juce::String (kept.size()) + " files. They are kept")
                              + " as " + (one ? "it is" : "they are") + " in:\n" + aside.getFullPathName() + "\n\n"
                              + names.joinIntoString ("\n"));
    return notices;
}

// Takes the array by value because it sorts it. Slots 4, 2, 3 and 7 become 2, 3, 4, 7 and give
// "3-5, 8"; an empty array gives an empty string.
juce::String Slot_Journal::slot_list (juce::Array<int> slots)
{
    slots.sort();
    juce::StringArray parts;

    for (int i = 0; i < slots.size();)
    {
        auto j = i;

        // Moves j to the last slot of an unbroken run; the next round starts just after it.
        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1)
            ++j;

        parts.add (j == i ? juce::String (slots[i] + 1) : juce::String (slots[i] + 1) + "-" + juce::String (slots[j] + 1));
        i = j + 1;
    }

    return parts.joinIntoString (", ");
}

// Builds the text line by line and leaves out lines with nothing to say. Changed slots 2 and 3
// with unchanged slot 6 give "Slots 3-4 hold the new patches." and "Slot 7 still holds the patch
// from before."
juce::String Slot_Journal::describe (Unfinished const& unfinished)
{
    auto const many = [] (juce::Array<int> const& s) { return s.size() > 1; };
    auto const slots = [&] (juce::Array<int> const& s) { return (many (s) ? "Slots " : "Slot ") + slot_list (s); };

    juce::String text = "\"" + unfinished.action + "\" was stopped before it finished";
    text << (unfinished.started.isNotEmpty() ? " (started " + unfinished.started + ")." : juce::String ("."));

    if (! unfinished.changed.isEmpty())
        text << "\n" << slots (unfinished.changed) << (many (unfinished.changed) ? " hold the new patches." : " holds the new patch.");

    if (! unfinished.unchanged.isEmpty())
        text << "\n" << slots (unfinished.unchanged)
             << (many (unfinished.unchanged) ? " still hold the patches from before." : " still holds the patch from before.");

    // Shown only when there was no problem; otherwise the folder follows the problem text below.
    // If all the changed slots were empty before, no folder was chosen and this line is left out.
    if (unfinished.kept_folder != juce::File() && unfinished.problem.isEmpty() && ! unfinished.changed.isEmpty())
        text << "\nWhat " << slots (unfinished.changed).toLowerCase() << " held before is kept in:\n" << unfinished.kept_folder.getFullPathName();

    if (unfinished.problem.isNotEmpty())
        text << "\n" << unfinished.problem
             << (unfinished.kept_folder != juce::File() ? "\n" + unfinished.kept_folder.getFullPathName() : juce::String());

    return text;
}

} // namespace kel_app
