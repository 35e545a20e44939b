#include "kel_app/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel_app
{

juce::Result write_file_atomically (juce::File const& file, juce::String const& text, Durability durability)
{
    return write_file_atomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), durability);
}

namespace
{
    // JUCE's stream syncs on every flush and when it closes.
    juce::Result write_synced (juce::File const& temp, void const* data, size_t size)
    {
        juce::FileOutputStream out (temp, 16384);

        if (out.failedToOpen())
            return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("cannot open for writing");

        if (size > 0 && ! out.write (data, size))
            return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("write failed");

        out.flush();
        return out.getStatus();
    }

    // Written and closed, the sync left to the system.
    juce::Result write_unsynced (juce::File const& temp, void const* data, size_t size)
    {
        auto* out = std::fopen (temp.getFullPathName().toRawUTF8(), "wb");

        if (out == nullptr)
            return juce::Result::fail ("cannot open for writing: " + juce::String (std::strerror (errno)));

        auto const written = size == 0 || std::fwrite (data, 1, size, out) == size;
        auto const closed = std::fclose (out) == 0;
        return written && closed ? juce::Result::ok() : juce::Result::fail ("write failed: " + juce::String (std::strerror (errno)));
    }
}

juce::Result write_file_atomically (juce::File const& file, void const* data, size_t size, Durability durability)
{
    // The rename would delete an empty folder standing where the file goes.
    if (file.isDirectory())
        return juce::Result::fail (file.getFullPathName() + " is a folder");

    if (auto const made = file.getParentDirectory().createDirectory(); made.failed())
        return made;

    juce::TemporaryFile temp (file);
    auto const written = durability == Durability::synced ? write_synced (temp.getFile(), data, size)
                                                          : write_unsynced (temp.getFile(), data, size);

    if (written.failed())
        return written;

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the new file could not replace the old one");

    return juce::Result::ok();
}

juce::Result sync_folder (juce::File const& folder)
{
    auto const fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    if (fd < 0)
        return juce::Result::fail ("cannot open " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno)));

    auto const synced = ::syncfs (fd) == 0;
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
        auto const mark = stem.lastIndexOf ("_temp");
        auto const hex = stem.substring (mark + 5);

        if (mark <= 0 || hex.isEmpty() || hex.length() > 8 || ! hex.containsOnly ("0123456789abcdef"))
            return {};

        return stem.substring (0, mark) + file.getFileExtension();
    }
}

int remove_leftover_temporaries (juce::File const& folder, juce::String const& target_wildcard)
{
    int removed = 0;

    for (auto const& file : folder.findChildFiles (juce::File::findFiles, false, "*_temp*"))
    {
        auto const target = target_of_temporary (file);

        if (target.isNotEmpty() && target.matchesWildcard (target_wildcard, false) && file.deleteFile())
            ++removed;
    }

    return removed;
}

bool is_regular_file (juce::File const& file)
{
    struct stat status {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

juce::Result read_small_file (juce::File const& file, juce::int64 max_bytes, juce::MemoryBlock& bytes_out)
{
    bytes_out.reset();

    if (! file.existsAsFile())
        return juce::Result::fail (file.exists() ? "is not a file" : "does not exist");

    if (! is_regular_file (file))
        return juce::Result::fail ("is not a regular file");

    if (auto const size = file.getSize(); size > max_bytes)
        return juce::Result::fail ("is too large (" + juce::String (size) + " bytes)");

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return juce::Result::fail ("could not be opened: " + in.getStatus().getErrorMessage());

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
