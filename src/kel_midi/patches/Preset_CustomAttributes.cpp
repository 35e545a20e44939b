/*
 * Turns a bank's custom attributes into XML and back. Loading checks the path, the bytes, the XML
 * and the root tag in that order, and touches the entries in memory only once all of them pass.
 * Saving builds the whole document as text first, then writes it in one step. Both directions use
 * the same attribute name test, so what is written can also be read. The two meet in m_known_path:
 * a file already on disk has to be loaded, or written by this object, before a save may replace
 * it.
 */
#include "kel_midi/patches/Preset_CustomAttributes.h"
#include "kel_app/SafeFile.h"
#include "kel_app/XmlText.h"

namespace kel_midi
{

namespace
{

char const* const root_tag = "AttributesDB";
// This tag and the entry tag are used only for writing; reading goes by position and by the name
// attribute. The root tag, in contrast, is compared on load, so changing it would make existing
// files fail.
char const* const list_tag = "Patches";
char const* const entry_tag = "Patch";
char const* const name_attr = "name";
char const* const category_attr = "cat";
char const* const genre_attr = "genre";
char const* const rating_attr = "rating";

// Parameter keys are paths ("/patch/name"); attribute names cannot hold "/".
juce::String key_to_attribute (juce::String const& key) { return key.replaceCharacter ('/', '_'); }
juce::String attribute_to_key (juce::String const& name) { return name.replaceCharacter ('_', '/'); }

bool is_reserved_attribute (juce::String const& name)
{
    // An extra text under one of these names would be read back as the fixed field. Looking for an
    // attribute already on the element is not enough: a category of 0 is not written, so "cat"
    // would still look free.
    return name == name_attr || name == category_attr || name == genre_attr || name == rating_attr;
}

// A name the XML writer accepts and the reader reads back whole. ASCII follows the XML name
// rules; beyond ASCII only letters (and digits after the first character) are taken.
bool is_writable_attribute_name (juce::String const& name)
{
    if (name.isEmpty())
        return false;

    // The first character has stricter rules: "a2" passes and "2a" does not. A key such as "/2a"
    // passes too, because its slash has become an underscore.
    bool first = true;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p, first = false)
    {
        auto const c = *p;
        bool ok;

        if (c < 128)
            ok = juce::CharacterFunctions::isLetter (c) || c == '_' || c == ':'
                 || (! first && (juce::CharacterFunctions::isDigit (c) || c == '-' || c == '.'));
        else
            ok = c >= 0xc0 && c != 0xd7 && c != 0xf7 && c <= 0xfffd
                 && (first ? juce::CharacterFunctions::isLetter (c) : juce::CharacterFunctions::isLetterOrDigit (c))
                 && ! (c >= 0x300 && c <= 0x36f) && ! (c >= 0x2000 && c <= 0x206f) && ! (c >= 0xd800 && c <= 0xf8ff);

        if (! ok)
            return false;
    }

    return true;
}

} // namespace

bool Preset_CustomAttributes::target_is_known() const
{
    // The path is a public field and may change after a load, so what is known holds for one path
    // only. Comparing as files lets two spellings that juce::File treats as equal match.
    return m_known_path.isNotEmpty() && juce::File (m_known_path) == juce::File (path);
}

Preset_CustomAttributes::Attributes Preset_CustomAttributes::read_entry (juce::XmlElement const& item)
{
    // Starts from the values of a new entry, so a missing attribute means none. One that is
    // present but has no number gives 0, which for the rating differs from its none value of -1.
    Attributes a;

    for (int i = 0; i < item.getNumAttributes(); ++i)
    {
        auto const& attr = item.getAttributeName (i);
        auto const& value = item.getAttributeValue (i);

        if (attr == name_attr)
            continue;

        if (attr == category_attr)
            a.category = value.getIntValue();
        else if (attr == genre_attr)
            a.genre = value.getIntValue();
        else if (attr == rating_attr)
            a.rating = value.getIntValue();
        else if (is_writable_attribute_name (attr))
            a.extra[attribute_to_key (attr)] = value;   // only what a save can write back
    }

    return a;
}

std::map<juce::String, Preset_CustomAttributes::Attributes> Preset_CustomAttributes::read_entries (juce::XmlElement const& root)
{
    std::map<juce::String, Attributes> read;

    // Only the root's first child is searched. When two elements carry the same name, the later
    // one replaces the earlier.
    if (auto const* list = root.getFirstChildElement())
        for (auto const* item : list->getChildIterator())
            if (! item->isTextElement() && item->hasAttribute (name_attr))
                read[item->getStringAttribute (name_attr)] = read_entry (*item);

    return read;
}

bool Preset_CustomAttributes::load()
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        m_error = "The custom attributes have no file to read (path \"" + path + "\")";
        return false;
    }

    juce::File const file (path);
    auto const fail = [this, &file] (juce::String const& why)
    {
        // Forgetting the path is what makes a later save() refuse this file, even if an earlier
        // load of it had succeeded.
        m_known_path.clear();
        m_error = "The custom attributes file \"" + file.getFullPathName() + "\" " + why
                  + ". It has been left as it is and is not saved over.";
        return false;
    };

    if (! file.exists())
    {
        // First start: nothing to read, and save() may create the file.
        m_known_path = path;
        m_error.clear();
        loaded = true;
        return true;
    }

    juce::MemoryBlock bytes;

    if (auto const read = kel_app::read_small_file (file, max_file_size, bytes); read.failed())
        return fail (read.getErrorMessage());

    // Unlike a missing file, an empty one counts as a failed read, so save() will not replace it.
    if (bytes.isEmpty())
        return fail ("is empty");

    std::unique_ptr<juce::XmlElement> root;

    if (auto const parsed = kel_app::parse_xml (bytes.getData(), bytes.getSize(), root); parsed.failed())
        return fail ("is not valid XML (" + parsed.getErrorMessage() + ")");

    if (! root->getTagName().equalsIgnoreCase (root_tag))
        return fail ("is not a custom attributes list (its root is \"" + root->getTagName() + "\")");

    // Entries are replaced whole, not field by field: with rating 4 in memory and only genre 2 in
    // the file, the result is genre 2 and rating -1.
    for (auto& [name, a] : read_entries (*root))
        entries[name] = std::move (a);

    m_known_path = path;
    m_error.clear();
    loaded = true;
    return true;
}

std::unique_ptr<juce::XmlElement> Preset_CustomAttributes::entry_element (juce::String const& name, Attributes const& a)
{
    auto item = std::make_unique<juce::XmlElement> (entry_tag);
    item->setAttribute (name_attr, name);

    // Values that mean none are left out, since a load fills them in again. A rating of 0 is
    // written, because none is -1 there.
    if (a.category != 0)
        item->setAttribute (category_attr, (int) a.category);

    if (a.genre != 0)
        item->setAttribute (genre_attr, (int) a.genre);

    if (a.rating != -1)
        item->setAttribute (rating_attr, (int) a.rating);

    // Keys come in sorted order, which decides who wins a shared attribute name: "/a/b" and "/a_b"
    // both become "_a_b", and "/a/b" sorts first and is kept.
    for (auto const& [key, text] : a.extra)
    {
        auto const attr = key_to_attribute (key);

        // A field that could not be read back as itself (a name XML does not allow, one of the
        // fixed attributes, or a second key with the same attribute name) is left out rather
        // than making the whole file unreadable or changing another value.
        if (! is_writable_attribute_name (attr) || is_reserved_attribute (attr) || item->hasAttribute (attr))
            continue;

        item->setAttribute (attr, text);
    }

    return item;
}

juce::String Preset_CustomAttributes::to_text() const
{
    juce::XmlElement root (root_tag);
    auto* list = root.createNewChildElement (list_tag);

    // The name attribute is on every element, so a count of 1 means that nothing else was set or
    // that every extra text was refused.
    for (auto const& [name, a] : entries)
    {
        // An entry with nothing that can be written would come back empty and be dropped.
        if (auto item = entry_element (name, a); item->getNumAttributes() > 1)
            list->addChildElement (item.release());
    }

    return root.toString();
}

bool Preset_CustomAttributes::save() const
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        m_error = "The custom attributes have no file to write (path \"" + path + "\")";
        return false;
    }

    juce::File const file (path);

    // A file that does not exist needs no earlier load, so a first save can create it.
    if (file.exists() && ! target_is_known())
    {
        m_error = "The custom attributes file \"" + file.getFullPathName()
                  + "\" has not been read successfully, so it is not saved over.";
        return false;
    }

    auto const text = to_text();
    auto const fail = [this, &file] (juce::String const& why)
    {
        m_error = "The custom attributes file \"" + file.getFullPathName() + "\" could not be written: " + why;
        return false;
    };

    // Written beside the target and renamed over it, so a failed write keeps the last file.
    if (auto const written = kel_app::write_file_atomically (file, text); written.failed())
        return fail (written.getErrorMessage());

    // The content on disk is now this object's own, so the next save passes the check without a
    // load. After a failed write the path stays as it was, and a retry meets the same check.
    m_known_path = path;
    m_error.clear();
    return true;
}

bool Preset_CustomAttributes::has_attrib (juce::String const& patch_name, juce::String const& key) const
{
    auto const* a = find (patch_name);
    // Looks at the extra texts only; category, genre and rating are not found this way. The key is
    // the parameter key with its slashes, not the attribute name.
    return a != nullptr && a->extra.count (key) != 0;
}

Preset_CustomAttributes::Attributes& Preset_CustomAttributes::get_or_create (juce::String const& patch_name)
{
    // The reference stays valid while other entries are added, as std::map does not move its
    // elements. An entry created here and left unset is not written to the file.
    return entries[patch_name];
}

Preset_CustomAttributes::Attributes const* Preset_CustomAttributes::find (juce::String const& patch_name) const
{
    // Looks up without operator[], which would add an entry for every name asked about.
    auto const it = entries.find (patch_name);
    return it != entries.end() ? &it->second : nullptr;
}

} // namespace kel_midi
