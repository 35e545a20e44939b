#include "kel_app/SafeFile.h"

namespace kel_app
{

juce::Result write_file_atomically (juce::File const& file, juce::String const& text)
{
    return write_file_atomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Result write_file_atomically (juce::File const& file, void const* data, size_t size)
{
    // The rename would delete an empty folder standing where the file goes.
    if (file.isDirectory())
        return juce::Result::fail (file.getFullPathName() + " is a folder");

    if (auto const made = file.getParentDirectory().createDirectory(); made.failed())
        return made;

    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (out.failedToOpen())
            return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("cannot open for writing");

        if (size > 0 && ! out.write (data, size))
            return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("write failed");

        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the new file could not replace the old one");

    return juce::Result::ok();
}

juce::Result read_small_file (juce::File const& file, juce::int64 max_bytes, juce::MemoryBlock& bytes_out)
{
    bytes_out.reset();

    if (! file.existsAsFile())
        return juce::Result::fail (file.exists() ? "is not a file" : "does not exist");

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
