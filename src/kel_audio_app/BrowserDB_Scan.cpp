// The browser database's scan: every patch in the search folders' XML and sysex files, read on
// workers with scratch patches of their own, stored in file order into a new index.

#include "kel_audio_app/BrowserDB.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/FileIO.h"
#include "kel_midi/patches/Preset.h"
#include "platform/Platform.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kel_audio_app
{

namespace
{
    using kel_midi::FileIO;
    using kel_midi::Preset;

    // A patch or bank file of this program is far smaller.
    constexpr juce::int64 max_scanned_file_size = 16 * 1024 * 1024;
    // The "Scan" alert names this many files, then says how many more there are.
    constexpr int max_listed_rejections = 20;
    constexpr unsigned max_scan_workers = 8;

    // Digests the sysex image, not the file, so callers must bring the image up to date first. A
    // negative length counts as zero.
    juce::String image_digest (Preset const& patch)
    {
        auto const& image = patch.sysex_buf;
        return juce::SHA256 (image.get_image(), (size_t) juce::jmax (0, image.get_image_length())).toHexString();
    }

    // With 23 rejected files, the first 20 are named and the text ends in " and 3 more".
    juce::String rejection_text (juce::StringArray const& rejected)
    {
        juce::StringArray listed;

        for (int i = 0; i < rejected.size() && i < max_listed_rejections; ++i)
            listed.add (rejected[i]);

        auto text = "It has not been possible to scan all patches due to some not being for this synth:\n"
                    + listed.joinIntoString (", ");

        if (rejected.size() > max_listed_rejections)
            text << " and " << (rejected.size() - max_listed_rejections) << " more";

        return text;
    }
}

//==============================================================================
// One scan: the files of the search folders, what each holds, and the index built from them.
//
// Threads: made and finished on the message thread; run on the task's thread, which starts the
// other workers and waits for them. Each worker reads files with a scratch patch of its own into
// the results of those files; only the task's thread stores into the index.
class BrowserDB::Scan_Job
{
public:
    // Copies the folders and the hook, so the workers do not read the database's own lists while
    // the message thread may change them.
    explicit Scan_Job (BrowserDB& db) : m_db (db), m_paths (db.m_paths), m_hook (db.m_scan_fn)
    {
        m_pattern = "*.xml;*.syx" + (db.m_scan_pattern.isNotEmpty() ? ";" + db.m_scan_pattern : juce::String());
        m_bank = db.bank_in_use();
        // A scan hook limits the job to one worker, so it is not called from two threads at once.
        // hardware_concurrency() may return 0 when the count is unknown, which the limit raises to
        // 1.
        auto const workers = m_hook ? 1u : juce::jlimit (1u, max_scan_workers, std::thread::hardware_concurrency());

        // Without a bank, or when no patch can be created, m_scratch stays empty and run() returns
        // false. Fewer patches than asked for just means fewer workers.
        for (unsigned w = 0; w < workers && m_bank != nullptr; ++w)
            if (auto* patch = db.m_app.create_new_preset (0, "Scan", false))
                m_scratch.push_back (own_scratch (patch));
    }

    // The work; false when cancelled or nothing could be read with.
    bool run (kel_platform::Dialogs::Progress* progress);

    // Stops a running job and waits until it has; a job that has not started never will.
    void cancel_and_wait()
    {
        // The flag is set under the same lock begin() takes, so a job either sees the request and
        // does not start, or is already marked as running and is waited for. Calling this from the
        // thread that runs the job would wait for itself.
        std::unique_lock<std::mutex> lock (m_state_lock);
        m_cancel_requested = true;
        m_state_changed.wait (lock, [this] { return ! m_running; });
    }

    // Held by pointer because BrowserDB keeps its address in m_scan_index during the scan;
    // finish_scan() takes the contents when the job completes.
    std::unique_ptr<Index> index = std::make_unique<Index>();
    // Patches found per search folder, by position in m_paths. It grows only as files are stored,
    // so it can be shorter than the folder list.
    std::vector<int> counts;
    juce::StringArray rejected;

private:
    struct Source
    {
        int path_index = 0;
        juce::File file;
    };

    // What one file gave. One worker writes it, and store() reads it afterwards.
    struct Result
    {
        std::vector<Entry> entries;
        bool rejected = false;
        int hook_count = -1;        // the hook's count when it took the file
    };

    // Takes ownership of the raw pointer. The owner is set before to_sysex() runs, and a patch
    // without an image gets one, so each worker starts with a filled buffer.
    std::unique_ptr<Preset> own_scratch (Preset* patch) const
    {
        patch->owner = m_bank;
        patch->temporary = true;

        if (! patch->sysex_buf.has_image())
            patch->to_sysex();

        return std::unique_ptr<Preset> (patch);
    }

    bool begin();
    void end();
    bool cancelled() const { return m_cancel_requested.load(); }
    std::vector<Source> list_files() const;
    void read_all (kel_platform::Dialogs::Progress* progress);
    void read_from (Preset& scratch);
    void read_file (Source const& source, Preset& scratch, Result& result) const;
    void read_sysex (Source const& source, Preset& scratch, Result& result) const;
    void read_sysex_dumps (Source const& source, Preset& scratch, juce::MemoryBlock const& bytes, Result& result) const;
    void read_xml (Source const& source, Preset& scratch, Result& result) const;
    void add_found (Source const& source, Preset& scratch, juce::String const& name, int offset, Result& result) const;
    void store (size_t file_index);

    BrowserDB& m_db;
    juce::StringArray const m_paths;
    ScanFn const m_hook;
    juce::String m_pattern;
    kel_midi::Presets* m_bank = nullptr;
    std::vector<std::unique_ptr<Preset>> m_scratch;
    std::vector<Source> m_sources;
    std::vector<Result> m_results;
    // m_next hands out file indices and m_read counts finished files; they differ while workers
    // are busy, so progress uses m_read.
    std::atomic<size_t> m_next { 0 }, m_read { 0 };
    std::atomic<bool> m_cancel_requested { false };   // set under m_state_lock, read by the workers

    std::mutex m_state_lock;
    std::condition_variable m_state_changed;
    bool m_running = false;         // guarded by m_state_lock
};

// Testing for a cancel and marking the job as running happen under one lock; apart, a cancel could
// slip in between and return while the job goes on to start.
bool BrowserDB::Scan_Job::begin()
{
    std::lock_guard<std::mutex> lock (m_state_lock);

    if (m_cancel_requested)
        return false;

    m_running = true;
    return true;
}

void BrowserDB::Scan_Job::end()
{
    {
        // Changed under the lock so a waiter cannot test the old value and then miss the
        // notification.
        std::lock_guard<std::mutex> lock (m_state_lock);
        m_running = false;
    }

    m_state_changed.notify_all();
}

bool BrowserDB::Scan_Job::run (kel_platform::Dialogs::Progress* progress)
{
    // The scratch test comes first, so a job that has nothing to read with returns without being
    // marked as running and needs no end().
    if (m_scratch.empty() || ! begin())
        return false;

    m_sources = list_files();
    // Sized before any worker starts and not resized afterwards, so workers can write to different
    // elements without a lock.
    m_results.assign (m_sources.size(), {});
    read_all (progress);

    // Runs after the workers are joined, in list order, so the index does not depend on which
    // worker finished first. With a hook, read_all() has already stored each file, and storing
    // again here would count it twice.
    for (size_t i = 0; i < m_sources.size() && ! cancelled() && ! m_hook; ++i)
        store (i);

    // Taken before end(), which lets a waiting cancel_and_wait() go on. After a cancel the index
    // may be partly filled, and end_scan() drops it.
    auto const completed = ! cancelled();
    end();
    return completed;
}

// Folders keep the order of the settings, and their subfolders are not searched.
std::vector<BrowserDB::Scan_Job::Source> BrowserDB::Scan_Job::list_files() const
{
    std::vector<Source> sources;

    for (int k = 0; k < m_paths.size(); ++k)
    {
        juce::Array<juce::File> files;

        for (auto const& entry : juce::RangedDirectoryIterator (juce::File (m_paths[k]), false, m_pattern,
                                                                juce::File::findFiles))
            files.add (entry.getFile());

        // In name order, so a rescan gives every clash the same name.
        files.sort();

        for (auto const& file : files)
            sources.push_back ({ k, file });
    }

    return sources;
}

void BrowserDB::Scan_Job::read_all (kel_platform::Dialogs::Progress* progress)
{
    std::vector<std::thread> helpers;

    // Starts at 1 because scratch patch 0 belongs to this thread. Three files and eight scratch
    // patches give two helpers, so three threads read one file each.
    for (size_t w = 1; w < m_scratch.size() && w < m_sources.size(); ++w)
        helpers.emplace_back ([this, w] { read_from (*m_scratch[w]); });

    // This thread reads too, and between files tells the window how far the scan is.
    while (! cancelled())
    {
        // The atomic increment gives each index to one worker only. Indices past the end are
        // handed out too, which is how each worker learns that no files are left.
        auto const i = m_next++;

        if (i >= m_sources.size())
            break;

        read_file (m_sources[i], *m_scratch[0], m_results[i]);

        // Stored at once rather than after the loop; with a hook there is one worker, so this
        // still follows file order.
        if (m_hook)
            store (i);

        ++m_read;

        if (progress != nullptr)
        {
            progress->set_progress ((double) m_read.load() / (double) m_sources.size());

            // The window is asked only here, on the task's thread. The helpers see the request
            // through the shared flag before they take their next file.
            if (progress->should_cancel())
                m_cancel_requested = true;
        }
    }

    // A helper finishes the file it is on before it stops. Joining is also what makes its results
    // visible to store(), and a std::thread destroyed unjoined would end the program.
    for (auto& helper : helpers)
        helper.join();
}

void BrowserDB::Scan_Job::read_from (Preset& scratch)
{
    while (! cancelled())
    {
        auto const i = m_next++;

        if (i >= m_sources.size())
            return;

        read_file (m_sources[i], scratch, m_results[i]);
        ++m_read;
    }
}

// A file the hook takes adds its count and no entries from the readers below. One it declines is
// read as usual: as sysex for ".syx", as XML for anything else, including files matched only by
// m_scan_pattern.
void BrowserDB::Scan_Job::read_file (Source const& source, Preset& scratch, Result& result) const
{
    if (m_hook)
    {
        auto const [handled, count] = m_hook (source.file, &scratch, source.path_index);

        if (handled)
        {
            result.hook_count = count;
            return;
        }
    }

    if (source.file.getFileExtension() == ".syx")
        read_sysex (source, scratch, result);
    else
        read_xml (source, scratch, result);
}

// The scratch patch must hold the patch in full, image included: the digest is taken from the
// image, and the entry and its user attributes are made from the patch. The next patch read
// overwrites the scratch, so the entry is finished here.
void BrowserDB::Scan_Job::add_found (Source const& source, Preset& scratch, juce::String const& name, int offset,
                                     Result& result) const
{
    Found_Patch const found { source.path_index, source.file, name, offset, image_digest (scratch) };
    auto entry = m_db.make_entry (&scratch, found);
    m_db.add_user_attribs (entry, &scratch);
    result.entries.push_back (std::move (entry));
}

void BrowserDB::Scan_Job::read_sysex (Source const& source, Preset& scratch, Result& result) const
{
    juce::MemoryBlock bytes;

    if (kel_app::read_small_file (source.file, max_scanned_file_size, bytes).failed())
    {
        result.rejected = true;
        return;
    }

    auto& image = scratch.sysex_buf;
    auto const dump = image.get_dump_size();
    auto const* data = static_cast<juce::uint8 const*> (bytes.getData());

    // A file of exactly one dump is read as a single patch with offset -1; any other size is tried
    // as a row of dumps, each stored with its byte position.
    if ((juce::int64) bytes.getSize() != (juce::int64) dump)
    {
        read_sysex_dumps (source, scratch, bytes, result);
        return;
    }

    auto const one = FileIO::load_single_sysex (data, bytes.getSize(), dump, image.get_header_template(), -1, {});

    // Too short to hold a header and an image, so the file is listed as rejected and set_image()
    // does not read past the data.
    if (one.size() < (size_t) (image.get_header_length() + image.get_image_length()))
    {
        result.rejected = true;
        return;
    }

    image.set_image (one.data() + image.get_header_length(), image.get_image_length());

    if (auto const name = image.get_name(); name.isNotEmpty())
        scratch.set_name (name, Preset::Rename::name_only);

    // Runs after set_image(), since it takes the patch's attributes from that image.
    scratch.set_attribs_from_sysex();
    add_found (source, scratch, scratch.get_name (Preset::Name::plain), -1, result);
}

void BrowserDB::Scan_Job::read_sysex_dumps (Source const& source, Preset& scratch, juce::MemoryBlock const& bytes,
                                            Result& result) const
{
    auto& image = scratch.sysex_buf;
    auto const& header = image.get_header_template();
    auto const* data = static_cast<juce::uint8 const*> (bytes.getData());
    auto const length = bytes.getSize();

    // The header at the start decides for the whole file; later dumps are checked one by one in
    // the loop.
    if (! FileIO::matches_template (header, data, length))
    {
        result.rejected = true;
        return;
    }

    auto const dump = (size_t) image.get_dump_size();
    auto const image_offset = (size_t) image.get_header_length();
    auto const image_length = image.get_image_length();
    auto const& converter = image.get_converter();
    // The lower limit of 1 keeps the division valid. A bank set of 512 patches in 4 banks reads at
    // most 128 dumps from one file.
    auto const banks = juce::jmax (1, m_bank->get_num_banks());
    auto const per_bank = m_bank->get_max_size() / banks;
    size_t position = 0;

    for (int i = 0; i < per_bank && position < length; ++i)
    {
        // Cannot wrap below zero: the loop requires position < length, and the step at the end is
        // capped at what remains.
        auto const remaining = length - position;
        auto consumed = dump;
        auto stop = false;
        juce::String name;

        // Without a converter, dumps lie end to end at a fixed size: with 200-byte dumps, a
        // 650-byte file gives entries at 0, 200 and 400, and the last 50 bytes are left.
        if (! converter)
        {
            // A partial last dump is skipped; a whole one with another header ends the file.
            if (remaining < dump || ! FileIO::matches_template (header, data + position, dump))
                break;

            image.set_image (data + position + image_offset, image_length);
        }
        else
        {
            // The converter reports back through these variables: how many bytes it used, whether
            // to stop, and a name. It may get fewer bytes than a whole dump at the end of the
            // file.
            int spare = -1, slot = i, used = -1;
            // The converter hands over a new array, which is freed at the end of this pass; a null
            // one ends the file.
            std::unique_ptr<juce::uint8[]> converted (converter (data + position, (int) juce::jmin (dump, remaining),
                                                                 true, spare, slot, used, stop, name));

            if (converted == nullptr)
                break;

            // A converted image has no header in front, so it is copied from its start, unlike the
            // raw dump above.
            image.set_image (converted.get(), image_length);
            // Dumps that go through a converter may differ in length, so its own count moves the
            // position; without a positive count the fixed dump size does, which keeps the loop
            // moving.
            consumed = used > 0 ? (size_t) used : dump;
        }

        scratch.set_attribs_from_sysex();
        add_found (source, scratch, name.isNotEmpty() ? name : image.get_name(), (int) position, result);

        // Entry offsets are ints, so reading ends before a position could pass INT_MAX. The sum is
        // taken in 64 bits to make the test itself sound.
        if (stop || (juce::int64) position + (juce::int64) consumed > INT_MAX)
            break;

        position += juce::jmin (consumed, remaining);
    }
}

void BrowserDB::Scan_Job::read_xml (Source const& source, Preset& scratch, Result& result) const
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> root;

    if (kel_app::read_small_file (source.file, max_scanned_file_size, bytes).failed()
        || kel_app::parse_xml (bytes.getData(), bytes.getSize(), root).failed())
    {
        result.rejected = true;
        return;
    }

    // Tried first as a single patch. to_sysex() has to come before add_found(), or the digest
    // would be that of the image left by the previous patch.
    if (FileIO::load_single (*root, scratch))
    {
        scratch.to_sysex();
        add_found (source, scratch, scratch.get_name (Preset::Name::plain), -1, result);
        return;
    }

    // A bank file: every child is a patch, found by its position.
    if (! root->getTagName().equalsIgnoreCase ("Knobforge-" + m_bank->get_name()))
        return;

    // Counts the root's children from 0, the numbering load_xml_entry() passes to
    // getChildElement(). Skipping a child without counting it would make later entries load the
    // wrong patch.
    int position = 0;

    for (auto* child : root->getChildIterator())
    {
        scratch.restore (*child);
        scratch.to_sysex();
        add_found (source, scratch, child->getStringAttribute ("name"), position++, result);
    }
}

void BrowserDB::Scan_Job::store (size_t file_index)
{
    auto& result = m_results[file_index];
    auto const path_index = (size_t) m_sources[file_index].path_index;

    // Folders without files get no call of their own: if only folder 2 holds files, counts grows
    // to {0, 0, n}.
    if (counts.size() <= path_index)
        counts.resize (path_index + 1, 0);

    if (result.rejected)
        rejected.add (m_sources[file_index].file.getFileName());

    // The default of -1 means the hook did not take the file, so only positive counts are added.
    if (result.hook_count > 0)
        counts[path_index] += result.hook_count;

    // An entry the index turns down is not counted, so the folder's number matches what was
    // stored.
    for (auto& entry : result.entries)
        if (index->store (std::move (entry)))
            ++counts[path_index];

    result.entries.clear();
}

//==============================================================================
// Starting and finishing a scan

namespace
{
    // Runs a scan without a task window: on a thread of its own, finished on the message thread.
    class Scan_Thread : public juce::Thread
    {
    public:
        // work runs on the new thread; done is called later on the message thread.
        Scan_Thread (std::function<bool()> work, std::function<void (bool)> done)
            : juce::Thread ("Browser scan"), m_work (std::move (work)), m_done (std::move (done)) {}

        // Waits without a time limit, before the members that run() uses are destroyed. The work
        // does not look at the thread's exit flag, so a quick end needs the job cancelled first,
        // as stop_scan() does.
        ~Scan_Thread() override { stopThread (-1); }

        void run() override
        {
            auto const completed = m_work();
            // done is copied into the message, so it can still be called after this thread object
            // is gone.
            juce::MessageManager::callAsync ([done = m_done, completed] { done (completed); });
        }

    private:
        std::function<bool()> m_work;
        std::function<void (bool)> m_done;
    };
}

// Keyed by id alone, so a patch keeps its values when it moves to another pack. If two packs hold
// the same id, the one visited last wins.
BrowserDB::Kept BrowserDB::keep_user_values (Index const& index)
{
    Kept kept;

    for (auto const& [pack, in_pack] : index.entries)
        for (auto const& [id, entry] : in_pack)
            kept[id] = { entry.custom_category, entry.custom_genre, entry.rating };

    return kept;
}

// Only ids known before are touched. The category and genre the scan found stay, as do the
// defaults of new entries.
void BrowserDB::restore_user_values (Index& index, Kept const& kept)
{
    for (auto& [pack, in_pack] : index.entries)
    {
        for (auto& [id, entry] : in_pack)
        {
            if (auto const found = kept.find (id); found != kept.end())
            {
                entry.custom_category = found->second.category;
                entry.custom_genre = found->second.genre;
                entry.rating = found->second.rating;
            }
        }
    }
}

void BrowserDB::scan (Scan_End on_end)
{
    // One atomic step tests and claims the scan, so two callers cannot both start one. The refused
    // caller hears false at once, before scan() returns.
    if (m_scanning.exchange (true))
    {
        if (on_end)
            on_end (false);

        return;
    }

    auto job = std::make_shared<Scan_Job> (*this);
    // The callbacks below own the job; m_scan_job only lets stop_scan() find it while it is alive.
    m_scan_job = job;
    m_scan_index = job->index.get();
    // The end of the scan arrives later, when this database may be gone. Through the weak
    // reference that case skips end_scan() and reports false.
    juce::WeakReference<BrowserDB> self (this);

    auto done = [self, job, on_end = std::move (on_end)] (bool completed)
    {
        // The new index is in place before on_end runs, so the caller can query it right away.
        if (auto* db = self.get())
            db->end_scan (*job, completed);

        if (on_end)
            on_end (completed && self.get() != nullptr);
    };

    if (auto* dialogs = m_app.get_platform_layers().dialogs.get())
    {
        dialogs->run_task ("Scan", [job] (kel_platform::Dialogs::Progress& progress) { return job->run (&progress); },
                           std::move (done));
        return;
    }

    // Replacing an earlier Scan_Thread destroys it, which first waits for that thread to end.
    m_scan_thread = std::make_unique<Scan_Thread> ([job] { return job->run (nullptr); }, std::move (done));
    m_scan_thread->startThread();
}

// Blocks the caller until the scan is done, with no progress window; helper threads still read
// alongside it. Returns false if another scan is under way, if it was cancelled, or if there was
// nothing to read with.
bool BrowserDB::scan_now()
{
    if (m_scanning.exchange (true))
        return false;

    Scan_Job job (*this);
    m_scan_index = job.index.get();
    auto const completed = job.run (nullptr);
    end_scan (job, completed);
    return completed;
}

// The shared pointers to the job are dropped before its index is moved out, so m_scan_index is not
// left pointing at an emptied one. An incomplete scan leaves the old index and counts as they
// were.
void BrowserDB::end_scan (Scan_Job& job, bool completed)
{
    m_scan_index = nullptr;
    m_scan_job.reset();

    if (completed)
        finish_scan (std::move (job.index), job.counts, job.rejected);

    // Released last, so no other scan can start while the index is being replaced and saved.
    m_scanning = false;
}

void BrowserDB::finish_scan (std::unique_ptr<Index> index, std::vector<int> counts, juce::StringArray const& rejected)
{
    // The user's values as they are now: a rating set while the scan ran is kept.
    restore_user_values (*index, keep_user_values (m_index));
    // The old index is the source of the user's values, so it may be replaced only after they have
    // been copied over.
    m_index = std::move (*index);
    // Fills up to one count per folder: with three folders and files only in the first, {12}
    // becomes {12, 0, 0}.
    counts.resize ((size_t) m_paths.size(), 0);
    m_path_counts = std::move (counts);

    if (! rejected.isEmpty())
        if (auto* dialogs = m_app.get_platform_layers().dialogs.get())
            dialogs->show_info ("Scan", rejection_text (rejected), {});

    save();
}

// The order matters: the job is cancelled and waited for first, so that destroying the thread,
// which waits without limit, has only the end of its run left to wait for. With no scan under way,
// both steps pass straight through.
void BrowserDB::stop_scan()
{
    if (auto job = m_scan_job.lock())
        job->cancel_and_wait();

    m_scan_thread.reset();
}

} // namespace kel_audio_app
