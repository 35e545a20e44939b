#pragma once

#include <juce_core/juce_core.h>

namespace kel_app
{

// How a write reaches the disk. Either way the rename makes it whole or absent, so a killed
// process never leaves half a file.
enum class Durability
{
    synced,   // the temporary file is synced before the rename: a power cut keeps it too
    batched   // left to the system; the writer syncs the folder once after the batch (sync_folder)
};

// Whole-file writes that never leave a half-written file: the text goes to a temporary file
// beside the target (16384-byte buffer, flushed) which is then renamed over it. The parent
// folder is created when missing. A failure names its cause and keeps the previous file.
juce::Result write_file_atomically (juce::File const& file, juce::String const& text,
                                    Durability durability = Durability::synced);
// The same for raw bytes, written exactly as given.
juce::Result write_file_atomically (juce::File const& file, void const* data, size_t size,
                                    Durability durability = Durability::synced);
// Syncs the file system that holds the folder: the end of a batch of batched writes.
juce::Result sync_folder (juce::File const& folder);

// A write killed between its temporary file and the rename leaves the temporary file behind,
// under a new random name each time. This deletes such leftovers in folder for every target
// whose name matches target_wildcard: files named "<target name>_temp<1 to 8 hex digits>
// <target extension>" (the temporary files of write_file_atomically and of JUCE's XML and
// settings writes). Called at start, before the first write; gives the number deleted.
int remove_leftover_temporaries (juce::File const& folder, juce::String const& target_wildcard);

// Whether the file is a plain file: a pipe or a device named like a patch file would block a
// reader, or never end.
bool is_regular_file (juce::File const& file);

// Reads a whole text file of at most max_bytes; a failure gives its cause ("is not a file",
// "is not a regular file", "is too large (N bytes)", "could not be opened: ..."), to follow the
// file's name.
juce::Result read_small_file (juce::File const& file, juce::int64 max_bytes, juce::String& text_out);
// The same, as the file's bytes.
juce::Result read_small_file (juce::File const& file, juce::int64 max_bytes, juce::MemoryBlock& bytes_out);

} // namespace kel_app
