#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kel_app
{

// How a write reaches the disk. Either way the rename makes it whole or absent, so a killed
// process never leaves half a file.
enum class Durability
{
    synced,   // the temporary file is synced before the rename: a power cut keeps it too
    batched   // left to the system; the writer syncs the folder once after the batch (sync_folder)
};

// Whole-file writes that never leave a half-written file: the bytes go to a new temporary file
// beside the target ("<name>_temp<hex><extension>"), every byte checked (a disk or a file size
// limit reached mid-way is a failure, never a shorter file), synced when asked, closed, and only
// then renamed over the target. The parent folder is created when missing. A failure names its
// cause ("No space left on device", "File too large" ...), removes the temporary file and keeps
// the previous file byte for byte. Any thread; writes of different files do not wait for each other.
juce::Result write_file_atomically (juce::File const& file, juce::String const& text,
                                    Durability durability = Durability::synced);
// The same for raw bytes, written exactly as given.
juce::Result write_file_atomically (juce::File const& file, void const* data, size_t size,
                                    Durability durability = Durability::synced);
// Syncs the file system that holds the folder: the end of a batch of batched writes.
juce::Result sync_folder (juce::File const& folder);
// Removes a file the program wrote (a record of a change that ended); a missing file counts as
// removed.
bool remove_file (juce::File const& file);

// A write killed between its temporary file and the rename leaves the temporary file behind.
// Such a file may hold the only copy of a patch (a move of two slots killed between them), so it
// is never deleted: this moves each one whose target matches target_wildcard (files named
// "<target name>_temp<1 to 8 hex digits><target extension>", the temporary files of
// write_file_atomically and of JUCE's writes) from folder into aside_folder (made when needed),
// under its own name, and gives them where they are now. One younger than min_age_seconds stays:
// another instance over the same folder may be writing it. Called at start, before the first write.
juce::Array<juce::File> keep_leftover_temporaries (juce::File const& folder, juce::String const& target_wildcard,
                                                   juce::File const& aside_folder, int min_age_seconds = 60);
// "<root>/Kept/<date and time> <what>": where a start keeps what killed writes left.
juce::File kept_files_folder (juce::File const& root, juce::String const& what);

// The same for a settings file: what its killed saves left goes to "Kept" in its folder, and the
// log says where.
void keep_leftover_settings_temporaries (juce::File const& settings_file);

// Test seam standing in for a kill at an exact rename. The hook is asked before every rename of
// write_file_atomically with the file about to be replaced; when it answers true, the process
// counts as dead from that instant: that rename is not done and its temporary file stays, and
// every later write and removal through this file fails without touching the disk, so the disk
// holds what a SIGKILL there would have left. Setting a hook (or none) revives the process.
namespace write_faults
{
    using Before_Rename = std::function<bool (juce::File const& target)>;
    void set_before_rename (Before_Rename hook);
    bool stopped();
}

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
