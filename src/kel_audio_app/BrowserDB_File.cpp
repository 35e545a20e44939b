// The browser database on disk: the search folders in the settings ("db_paths") and the entries
// in "browserdb.xml" in the storage root.

#include "kel_audio_app/BrowserDB.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_app/SafeFile.h"
#include "kel_app/SettingsText.h"
#include "kel_app/XmlText.h"
#include "kel_midi/MIDIProcessor.h"
#include "kel_midi/patches/FileIO.h"

namespace kel_audio_app
{

namespace
{
    // Entries of a large library take a few megabytes.
    constexpr juce::int64 max_db_file_size = (juce::int64) kel_app::max_xml_bytes;

    // A stored number, read whatever the text holds: the fallback when it is missing or does not
    // fit in 32 bits.
    int int_attribute (juce::XmlElement const& element, juce::String const& name, int fallback)
    {
        if (! element.hasAttribute (name))
            return fallback;

        return kel_app::SettingsText::leading_int (element.getStringAttribute (name)).value_or (fallback);
    }

    juce::String path_key (int i) { return "path_" + juce::String (i); }
    juce::String count_key (int i) { return "path_" + juce::String (i) + "_entries"; }
    juce::String user_key (int k) { return "user_" + juce::String (k); }

    void log_line (AudioApp_Base& app, juce::String const& line)
    {
        juce::Logger::writeToLog (line);

        if (auto* hub = app.get_hub())
            hub->add_monitor_message (line);
    }
}

juce::File BrowserDB::get_db_file() const
{
    auto const root = m_app.get_storage_root();
    return juce::File::isAbsolutePath (root) ? juce::File (root).getChildFile (m_db_file_name) : juce::File();
}

//==============================================================================
// Writing

juce::String BrowserDB::paths_text() const
{
    juce::XmlElement document ("Paths");
    auto* paths = document.createNewChildElement ("Paths");

    for (int i = 0; i < m_paths.size(); ++i)
    {
        paths->setAttribute (path_key (i), m_paths[i]);
        paths->setAttribute (count_key (i), i < (int) m_path_counts.size() ? m_path_counts[(size_t) i] : 0);
    }

    return document.toString();
}

std::unique_ptr<juce::XmlElement> BrowserDB::entry_element (Entry const& entry) const
{
    auto e = std::make_unique<juce::XmlElement> ("Entry");
    e->setAttribute ("type", entry.type);
    e->setAttribute ("id", entry.id);
    e->setAttribute ("index", entry.index);
    e->setAttribute ("path", entry.path);
    e->setAttribute ("name", entry.name);

    auto const cat = m_custom_category && entry.custom_category != -1 ? entry.custom_category : entry.category;
    auto const genre = m_custom_genre && entry.custom_genre != -1 ? entry.custom_genre : entry.genre;

    if (cat != -1)
        e->setAttribute ("cat", cat);
    if (genre != -1)
        e->setAttribute ("genre", genre);
    if (entry.rating != -1)
        e->setAttribute ("rating", entry.rating);
    if (entry.type != 0)
        e->setAttribute ("offset", entry.offset);

    for (int k = 0; k < num_user_vals; ++k)
        if (entry.user_set[(size_t) k])
            e->setAttribute (user_key (k), entry.user_vals[(size_t) k]);

    return e;
}

juce::String BrowserDB::entries_text() const
{
    juce::XmlElement document ("BrowserDB");
    auto* patches = document.createNewChildElement ("Patches");
    std::vector<std::unique_ptr<juce::XmlElement>> elements;

    for (auto const& [pack, in_pack] : m_index.entries)
        for (auto const& [id, entry] : in_pack)
            elements.push_back (entry_element (entry));

    // Linked from the last: XmlElement appends by walking its whole list.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        patches->prependChildElement (it->release());

    return document.toString();
}

void BrowserDB::save() const
{
    m_app.get_app_state().set_setting (m_paths_key, paths_text(), true);

    auto const file = get_db_file();

    if (file == juce::File())
        return;

    if (m_keep_db_file)
    {
        juce::Logger::writeToLog ("Browser: " + file.getFullPathName() + " could not be read at start-up; it is kept as it is");
        return;
    }

    // The ratings, categories and genres given in the browser live in this file: a failed write
    // is said, so they are not taken for kept.
    if (auto const written = kel_app::write_file_atomically (file, entries_text()); written.failed())
    {
        auto const reason = written.getErrorMessage();
        kel_midi::FileIO::show_alert ("Cannot open for writing",
                                      reason.contains (file.getFullPathName()) ? reason : file.getFullPathName() + "\n" + reason);
    }
}

//==============================================================================
// Reading at start-up

void BrowserDB::read_saved()
{
    read_paths_text (m_app.get_app_state().get_setting (m_paths_key, juce::String()));

    auto const file = get_db_file();
    juce::MemoryBlock bytes;

    if (! file.existsAsFile())
        return;

    if (kel_app::read_small_file (file, max_db_file_size, bytes).failed() || ! read_entries_text (bytes))
    {
        // Not ours to replace: the user may want it back.
        m_keep_db_file = true;
        log_line (m_app, "Browser database " + file.getFullPathName() + " is unreadable; it is kept and not saved over");
    }
}

void BrowserDB::read_paths_text (juce::String const& text)
{
    std::unique_ptr<juce::XmlElement> document;

    if (text.isEmpty() || kel_app::parse_xml (text, document).failed())
        return;

    auto const* paths = kel_app::find_child_ignoring_case (*document, "Paths");

    if (paths == nullptr)
        return;

    for (int i = 0; i < paths->getNumAttributes(); ++i)
    {
        // A folder is named by its full path: a relative one would be taken from wherever the
        // program happened to be started.
        if (! paths->hasAttribute (path_key (i)) || ! juce::File::isAbsolutePath (paths->getStringAttribute (path_key (i))))
            continue;

        m_paths.add (paths->getStringAttribute (path_key (i)));
        m_path_counts.push_back (int_attribute (*paths, count_key (i), 0));
    }
}

bool BrowserDB::read_entries_text (juce::MemoryBlock const& bytes)
{
    std::unique_ptr<juce::XmlElement> document;

    if (kel_app::parse_xml (bytes.getData(), bytes.getSize(), document).failed()
        || ! document->getTagName().equalsIgnoreCase ("BrowserDB"))
        return false;

    if (auto const* container = document->getFirstChildElement())
        for (auto const* element : container->getChildIterator())
            read_entry (*element);

    return true;
}

void BrowserDB::read_entry (juce::XmlElement const& element)
{
    // Every entry the program writes names its file by its full path. A relative one would be
    // resolved against the working folder, whatever that is, and give the entry its pack name.
    if (! juce::File::isAbsolutePath (element.getStringAttribute ("path")))
        return;

    Entry entry;
    auto const type = int_attribute (element, "type", 0);
    auto const offset = int_attribute (element, "offset", 0);
    entry.type = type != 0 && offset != -1 ? 1 : 0;
    entry.offset = entry.type == 1 ? offset : -1;
    entry.index = int_attribute (element, "index", 0);
    entry.id = element.getStringAttribute ("id");
    entry.path = element.getStringAttribute ("path");
    entry.name = element.getStringAttribute ("name");

    auto const cat = int_attribute (element, "cat", -1);
    auto const genre = int_attribute (element, "genre", -1);
    (m_custom_category ? entry.custom_category : entry.category) = cat;
    (m_custom_category ? entry.category : entry.custom_category) = 0;
    (m_custom_genre ? entry.custom_genre : entry.genre) = genre;
    (m_custom_genre ? entry.genre : entry.custom_genre) = 0;
    entry.rating = int_attribute (element, "rating", -1);

    for (int k = 0; k < num_user_vals; ++k)
    {
        if (element.hasAttribute (user_key (k)))
        {
            entry.user_vals[(size_t) k] = int_attribute (element, user_key (k), 0);
            entry.user_set[(size_t) k] = true;
        }
    }

    m_index.put (std::move (entry));
}

} // namespace kel_audio_app
