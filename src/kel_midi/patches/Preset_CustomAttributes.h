#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace kel_midi
{

// The user's own category, genre, rating and further texts for the patches of one bank, keyed
// by patch name and kept in "<bank name>_custom.xml" in the storage root. Owned by the bank.
//
// The file is only ever replaced as a whole (written beside the target and renamed over it).
// A file that exists but cannot be read as an attributes list is reported through
// last_error() and left alone: save() refuses to replace an existing file that this holder
// has not read successfully (or written itself) under the current path.
//
// Message thread only (browser, patch bar, patch operations); no lock.
class Preset_CustomAttributes
{
public:
    struct Attributes
    {
        std::int32_t category = 0;                      // 0 = none
        std::int32_t genre = 0;                         // 0 = none
        std::int32_t rating = -1;                       // -1 = none
        std::map<juce::String, juce::String> extra;     // further texts by parameter key

        // Something worth writing: an entry with nothing set is left out of the file.
        bool has_values() const { return category != 0 || genre != 0 || rating != -1 || ! extra.empty(); }
    };

    juce::String path;                                  // absolute path of the attributes file
    std::map<juce::String, Attributes> entries;         // by patch name
    bool loaded = false;                                // the file was read, or found missing
    bool reported = false;                              // the user was told it could not be read

    // Reads the file at `path` into `entries` (an entry from the file replaces the one of the
    // same name; entries only in memory stay). A missing file reads as empty. Returns false,
    // leaves `entries` and `loaded` as they were and sets last_error() when there is no
    // absolute path or the file cannot be read, is too large, is not XML or its root is not
    // "AttributesDB" (any letter case).
    bool load();

    // Writes every entry that has something set. Returns true when the file was written;
    // false (with last_error()) for an empty or relative path, a failed write, or an existing
    // file that has not been read successfully.
    bool save() const;

    // The document save() writes, without the file.
    juce::String to_text() const;

    bool has_attrib (juce::String const& patch_name, juce::String const& key) const;

    // The entry for a patch name, created with the values of a new entry when missing.
    Attributes& get_or_create (juce::String const& patch_name);

    // The entry for a patch name, or null.
    Attributes const* find (juce::String const& patch_name) const;

    // Why the last load() or save() failed; empty after a success.
    juce::String const& last_error() const { return m_error; }

    // Files beyond this size are refused unread.
    static constexpr std::int64_t max_file_size = 16 * 1024 * 1024;

private:
    bool target_is_known() const;
    // The entries of a file's root element, by patch name; entries without a name are skipped.
    static std::map<juce::String, Attributes> read_entries (juce::XmlElement const& root);
    static Attributes read_entry (juce::XmlElement const& item);
    // The element an entry is saved as; it holds only what a load reads back as itself.
    static std::unique_ptr<juce::XmlElement> entry_element (juce::String const& name, Attributes const& a);

    // The path whose file content this holder knows: read successfully, found missing, or
    // written by save(). Empty after a failed read.
    mutable juce::String m_known_path;
    mutable juce::String m_error;
};

} // namespace kel_midi
