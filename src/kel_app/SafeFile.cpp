/*
 * Replaces, removes, syncs and reads files through POSIX calls, and moves aside the temporary
 * files that interrupted writes left. A write passes through create_temporary, fill_temporary and
 * rename in that order, so the target's name leads to the old bytes or the new ones, not to a
 * mixture. Writes and removals first consult one shared fault state, which a test hook can set to
 * stopped. The leftover functions rely on the naming pattern that create_temporary produces: a
 * change to one must be made in the other.
 */
#include "kel_app/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kel_app
{

namespace
{
    juce::String errno_text (int error)
    {
        return juce::String (std::strerror (error));
    }

    // The test seam's state. The hook is read under its lock; the stop is a plain flag.
    struct Fault_State
    {
        std::mutex lock;
        write_faults::Before_Rename before_rename;    // guarded by lock
        // Atomic because stopped() reads it without taking the lock.
        std::atomic<bool> stopped { false };
    };

    Fault_State& faults()
    {
        static Fault_State state;
        return state;
    }

    juce::Result stopped_result()
    {
        return juce::Result::fail ("the process stopped (test)");
    }

    // Whether the test seam stands in for a kill before this rename.
    bool killed_before_rename (juce::File const& target)
    {
        auto& state = faults();
        // The hook runs while this lock is held, so it must not call set_before_rename: that takes
        // the same non-recursive mutex. Concurrent writers also pass through here one at a time.
        std::lock_guard<std::mutex> const lock (state.lock);

        if (state.before_rename == nullptr || ! state.before_rename (target))
            return false;

        state.stopped = true;
        return true;
    }

    // A new temporary file beside target, "<name>_temp<hex><extension>", created exclusively.
    // Gives the open descriptor, or -1 with errno set.
    int create_temporary (juce::File const& target, juce::File& temp_out)
    {
        static std::atomic<juce::uint32> counter { 0 };
        // Process id and clock ticks make the starting points of two processes or two runs differ;
        // the counter separates the calls inside one process.
        auto const seed = (juce::uint32) ::getpid() * 2654435761u ^ (juce::uint32) juce::Time::getHighResolutionTicks();

        for (int attempt = 0; attempt < 16; ++attempt)
        {
            // The arithmetic wraps at 32 bits, so the tag prints as at most 8 hex digits, the
            // longest that target_of_temporary accepts.
            auto const tag = seed + 0x9e3779b9u * counter.fetch_add (1);
            temp_out = target.getSiblingFile (target.getFileNameWithoutExtension() + "_temp"
                                              + juce::String::toHexString ((int) tag) + target.getFileExtension());
            // O_EXCL makes open fail with EEXIST when the name is taken, so another writer's
            // temporary file is not opened or truncated. Being a sibling of the target matters
            // too: rename cannot cross file systems.
            auto const fd = ::open (temp_out.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            // Only a name collision is worth another tag. Any other error, such as a missing
            // permission, goes straight back with errno for the caller's message.
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }

        errno = EEXIST;
        return -1;
    }

    // Every byte, or the cause: write() takes part of a buffer when the disk or the file size
    // limit is reached, and says why only when asked for the rest.
    juce::Result write_all (int fd, char const* data, size_t size)
    {
        while (size > 0)
        {
            auto const n = ::write (fd, data, size);

            // A signal interrupted the call before any byte was taken, so the same range is tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;

            if (n < 0)
                return juce::Result::fail (errno_text (errno));

            // Without this, a call that makes no progress would repeat for ever.
            if (n == 0)
                return juce::Result::fail ("no byte could be written");

            // After a partial write only the rest is offered: of 10 bytes with 6 taken, data moves
            // on by 6 and size becomes 4. The next call writes those or returns the error that
            // stopped it.
            data += n;
            size -= (size_t) n;
        }

        return juce::Result::ok();
    }

    // The bytes in the temporary file, synced when asked, and the file closed: each step's
    // failure is the write's.
    juce::Result fill_temporary (int fd, void const* data, size_t size, Durability durability)
    {
        auto result = write_all (fd, static_cast<char const*> (data), size);

        if (result.wasOk() && durability == Durability::synced && ::fsync (fd) != 0)
            result = juce::Result::fail ("sync failed: " + errno_text (errno));

        // The descriptor is closed on every path, so the caller must not close it again. An
        // earlier failure keeps its message; a close error counts only when all before it went
        // well.
        if (::close (fd) != 0 && result.wasOk())
            result = juce::Result::fail (errno_text (errno));

        return result;
    }

    // Makes the rename itself last through a power cut. The file is already in place, so a
    // failure here changes nothing that the caller could act on.
    void sync_parent (juce::File const& file)
    {
        auto const fd = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd < 0)
            return;

        ::fsync (fd);
        ::close (fd);
    }
}

namespace write_faults
{
    void set_before_rename (Before_Rename hook)
    {
        auto& state = faults();
        std::lock_guard<std::mutex> const lock (state.lock);
        state.before_rename = std::move (hook);
        // Cleared under the same lock that guards the hook, so a new hook starts with writes and
        // removals allowed.
        state.stopped = false;
    }

    bool stopped()
    {
        return faults().stopped.load();
    }
}

juce::Result write_file_atomically (juce::File const& file, juce::String const& text, Durability durability)
{
    // The byte count leaves out the terminating zero, so none reaches the file.
    return write_file_atomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), durability);
}

juce::Result write_file_atomically (juce::File const& file, void const* data, size_t size, Durability durability)
{
    // Tested before anything else, so a stopped process does not even create the parent folder.
    if (write_faults::stopped())
        return stopped_result();

    // The rename would replace an empty folder standing where the file goes.
    if (file.isDirectory())
        return juce::Result::fail (file.getFullPathName() + " is a folder");

    if (auto const made = file.getParentDirectory().createDirectory(); made.failed())
        return made;

    juce::File temp;
    auto const fd = create_temporary (file, temp);

    if (fd < 0)
        return juce::Result::fail ("cannot open for writing: " + errno_text (errno));

    if (auto const filled = fill_temporary (fd, data, size, durability); filled.failed())
    {
        ::unlink (temp.getFullPathName().toRawUTF8());
        return filled;
    }

    if (killed_before_rename (file))
        return stopped_result();

    // On POSIX systems rename replaces an existing target in one step. The data was synced before
    // this, when asked, so the new name cannot last through a power cut ahead of its contents.
    if (::rename (temp.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        // Saved first because unlink may overwrite errno.
        auto const error = errno;
        ::unlink (temp.getFullPathName().toRawUTF8());
        return juce::Result::fail ("the new file could not replace the old one: " + errno_text (error));
    }

    if (durability == Durability::synced)
        sync_parent (file);

    return juce::Result::ok();
}

bool remove_file (juce::File const& file)
{
    if (write_faults::stopped())
        return false;

    // A missing file gives ENOENT and counts as success; other errors, including a folder at that
    // path, give false.
    return ::unlink (file.getFullPathName().toRawUTF8()) == 0 || errno == ENOENT;
}

juce::Result sync_folder (juce::File const& folder)
{
    auto const fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    if (fd < 0)
        return juce::Result::fail ("cannot open " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno)));

    auto const synced = ::syncfs (fd) == 0;
    // Taken before close, which may change errno; it is used only when the sync failed.
    auto const error = errno;
    ::close (fd);
    return synced ? juce::Result::ok() : juce::Result::fail ("sync failed: " + juce::String (std::strerror (error)));
}

namespace
{
    // The target a temporary file was written for ("Patch_3_temp1a2b.xml" -> "Patch_3.xml"),
    // or an empty name when the file is not named as one.
    juce::String target_of_temporary (juce::File const& file)
    {
        auto const stem = file.getFileNameWithoutExtension();
        // The last mark counts, so a target whose own name contains "_temp" survives:
        // "a_temp_temp1f.xml" gives mark 6, hex "1f" and the target "a_temp.xml".
        auto const mark = stem.lastIndexOf ("_temp");
        auto const hex = stem.substring (mark + 5);

        // A mark of -1 means there is none, and 0 would leave the target without a stem.
        // Upper-case digits are refused as well.
        if (mark <= 0 || hex.isEmpty() || hex.length() > 8 || ! hex.containsOnly ("0123456789abcdef"))
            return {};

        return stem.substring (0, mark) + file.getFileExtension();
    }
}

juce::Array<juce::File> keep_leftover_temporaries (juce::File const& folder, juce::String const& target_wildcard,
                                                   juce::File const& aside_folder, int min_age_seconds)
{
    juce::Array<juce::File> kept;
    // With 60 seconds, a file modified within the last minute is later than this moment and is
    // skipped below.
    auto const settled = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (min_age_seconds);

    // The search does not enter subfolders, so files already moved to a "Kept" folder inside this
    // one are not found again. The pattern is only a first sieve; target_of_temporary decides.
    for (auto const& file : folder.findChildFiles (juce::File::findFiles, false, "*_temp*"))
    {
        auto const target = target_of_temporary (file);

        if (target.isEmpty() || ! target.matchesWildcard (target_wildcard, false)
            || file.getLastModificationTime() > settled)
            continue;

        // Made only once a file qualifies, so a start with nothing left over creates no folder. If
        // it cannot be made, the remaining files stay where they are.
        if (auto const made = aside_folder.createDirectory(); made.failed())
            break;

        // rename would silently replace a file of the same name, so a free name is chosen first.
        auto const aside = aside_folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), false);

        if (::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
            kept.add (aside);
    }

    return kept;
}

juce::File kept_files_folder (juce::File const& root, juce::String const& what)
{
    return root.getChildFile ("Kept").getChildFile (juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S") + " " + what);
}

void keep_leftover_settings_temporaries (juce::File const& settings_file)
{
    auto const folder = settings_file.getParentDirectory();
    // The settings file's own name serves as the wildcard, and the default minimum age applies.
    auto const kept = keep_leftover_temporaries (folder, settings_file.getFileName(), kept_files_folder (folder, "Unfinished saves"));

    for (auto const& file : kept)
        juce::Logger::writeToLog ("An unfinished save of " + settings_file.getFileName() + " left " + file.getFullPathName());
}

bool is_regular_file (juce::File const& file)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file passes; a path that cannot be
    // examined gives false.
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

juce::Result read_small_file (juce::File const& file, juce::int64 max_bytes, juce::MemoryBlock& bytes_out)
{
    // Emptied first, so a refused file leaves no earlier bytes behind.
    bytes_out.reset();

    if (! file.existsAsFile())
        return juce::Result::fail (file.exists() ? "is not a file" : "does not exist");

    // existsAsFile rules out folders but lets pipes and devices through, so this must come before
    // the stream opens the file.
    if (! is_regular_file (file))
        return juce::Result::fail ("is not a regular file");

    // A file of exactly max_bytes is accepted.
    if (auto const size = file.getSize(); size > max_bytes)
        return juce::Result::fail ("is too large (" + juce::String (size) + " bytes)");

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return juce::Result::fail ("could not be opened: " + in.getStatus().getErrorMessage());

    // The limit is passed again because the file may have grown since its size was taken.
    in.readIntoMemoryBlock (bytes_out, max_bytes);
    return juce::Result::ok();
}

juce::Result read_small_file (juce::File const& file, juce::int64 max_bytes, juce::String& text_out)
{
    juce::MemoryBlock bytes;
    auto const read = read_small_file (file, max_bytes, bytes);
    text_out = read.wasOk() ? bytes.toString() : juce::String();
    return read;
}

} // namespace kel_app
