// The browser database: its lists, hooks, entries and the user's values of them.

#include "kel_audio_app/BrowserDB.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_midi/Presets.h"
#include "kel_midi/patches/Preset.h"

namespace kel_audio_app
{

// Each database copies this list into its own m_categories when it is constructed, and
// default_genres into m_genres the same way.
juce::StringArray const BrowserDB::default_categories {
    "None", "Arp", "Bass", "Bell", "Classic", "Drum", "Keys", "Lead", "Pad", "Poly", "SFX", "String", "User",
    "Voc/Tune", "User 1", "User 2", "User 3", "User 4"
};

juce::StringArray const BrowserDB::default_genres {
    "None", "Classic", "Dubstep", "D&B/Breaks", "House", "Industrial", "Jazz", "R&B/HHop", "Rock/Pop", "Trance",
    "Techno", "User 1", "User 2", "User 3", "User 4"
};

// The file name is built from m_name because the name parameter has already been moved from. This
// relies on m_name being declared before m_db_file_name in the class, since members are
// initialised in declaration order.
BrowserDB::BrowserDB (AudioApp_Base& app, juce::String name, juce::String settings_prefix)
    : m_app (app),
      m_name (std::move (name)),
      m_db_file_name (m_name + ".xml"),
      m_paths_key (settings_prefix + "_paths")
{
}

BrowserDB::~BrowserDB()
{
    // Members are destroyed only after this body ends, so a worker still running would otherwise
    // go on using an index and hooks that are being torn down.
    stop_scan();
}

//==============================================================================
// Index

bool BrowserDB::Index::store (Entry entry)
{
    auto const pack = entry.get_pack_name();

    // The maps sort their packs by name; this array alone remembers the order in which they were
    // met.
    if (! packs.contains (pack))
        packs.add (pack);

    auto& in_pack = entries[pack];

    // Tested before a name is chosen, so a refused duplicate neither uses up a suffix nor raises a
    // name count.
    if (in_pack.count (entry.id) > 0)
        return false;

    entry.name = unique_name (pack, entry.name);
    ++names[pack][entry.name];
    // The id is copied into the key before the entry is moved into the value, as the map's pair
    // builds its key first.
    in_pack.emplace (entry.id, std::move (entry));
    return true;
}

// Unlike store, this keeps the entry's name as it stands, even when another entry of the pack has
// it. That is why names holds a count per name: a name is free only when its last user is gone.
void BrowserDB::Index::put (Entry entry)
{
    auto const pack = entry.get_pack_name();

    if (! packs.contains (pack))
        packs.add (pack);

    auto& in_pack = entries[pack];
    auto& pack_names = names[pack];

    // The old entry's name is released before the new one is counted, so replacing an entry under
    // an unchanged name leaves its count as it was. The key must be erased at zero, because
    // unique_name takes any key present as a name in use.
    if (auto const old = in_pack.find (entry.id); old != in_pack.end())
        if (--pack_names[old->second.name] <= 0)
        {
            pack_names.erase (old->second.name);
            // A freed name may be the first free one of some name: the searches start again.
            next_suffix.erase (pack);
        }

    ++pack_names[entry.name];
    in_pack[entry.id] = std::move (entry);
}

// The name, else name(1), name(2) ...: the first the pack does not use. Names are only added
// between removals, so every suffix below the one a name last got is still in use: the search
// for that name goes on from there, and n entries of one name cost n steps, not n squared.
juce::String BrowserDB::Index::unique_name (juce::String const& pack, juce::String const& name)
{
    // With "Pad" and "Pad(1)" in use, a first search for "Pad" tries suffixes 0 and 1, stops at 2
    // and returns "Pad(2)". The suffix stays at 2, not 3: the caller must enter the name in names,
    // or the next search returns it again.
    auto const& in_use = names[pack];
    auto& next = next_suffix[pack][name];
    auto const candidate = [&name] (int n) { return n == 0 ? name : name + "(" + juce::String (n) + ")"; };

    while (in_use.count (candidate (next)) > 0)
        ++next;

    return candidate (next);
}

//==============================================================================
// Names, lists and hooks

void BrowserDB::set_custom (Custom lists)
{
    // Both flags are set on every call, so a list left out of the argument is switched off.
    m_custom_category = kel_app::has (lists, Custom::category);
    m_custom_genre = kel_app::has (lists, Custom::genre);
}

void BrowserDB::set_scan_fn (ScanFn fn, juce::String const& pattern)
{
    m_scan_fn = std::move (fn);
    m_scan_pattern = pattern;
}

void BrowserDB::set_append_rhm_fn (AppendRhmFn fn, AppendRhmCallbackFn callback)
{
    m_append_rhm_fn = std::move (fn);
    m_append_rhm_callback_fn = std::move (callback);
}

//==============================================================================
// Search folders and packs

void BrowserDB::add_path (juce::String const& path)
{
    m_paths.add (path);
    // Counts run parallel to m_paths; a new folder stands at 0.
    m_path_counts.push_back (0);
    save();
}

// Removes the folder and its count together so that later positions still match. The entries found
// in that folder stay in the index.
void BrowserDB::remove_path (int index)
{
    if (juce::isPositiveAndBelow (index, m_paths.size()))
        m_paths.remove (index);

    if (juce::isPositiveAndBelow (index, (int) m_path_counts.size()))
        m_path_counts.erase (m_path_counts.begin() + index);

    save();
}

juce::StringArray BrowserDB::get_packs (bool with_counts) const
{
    if (! with_counts)
        return m_index.packs;

    juce::StringArray packs;

    for (auto const& pack : m_index.packs)
    {
        // Looked up with find because operator[] would add an empty pack, which a const method
        // cannot do. A pack with 12 entries reads "Name (12)"; that text is for display and is not
        // a key for get_entry.
        auto const found = m_index.entries.find (pack);
        auto const count = found != m_index.entries.end() && ! found->second.empty()
                               ? juce::String ((int) found->second.size()) : juce::String ("N/A");
        packs.add (pack + " (" + count + ")");
    }

    return packs;
}

//==============================================================================
// Entries

BrowserDB::Entry const* BrowserDB::get_entry (juce::String const& pack, juce::String const& id) const
{
    // The pointer refers into the map itself. Adding other entries leaves it valid, but it must
    // not be kept across a scan that replaces the index.
    auto find_in = [&id] (std::map<juce::String, Entry> const& in_pack) -> Entry const*
    {
        auto const found = in_pack.find (id);
        return found != in_pack.end() ? &found->second : nullptr;
    };

    if (pack == "[All]")
    {
        // Follows the packs array, not the map's sorted order, so when several packs hold the id
        // the pack met first wins.
        for (auto const& name : m_index.packs)
            if (auto const in_pack = m_index.entries.find (name); in_pack != m_index.entries.end())
                if (auto const* entry = find_in (in_pack->second))
                    return entry;

        return nullptr;
    }

    auto const in_pack = m_index.entries.find (pack);
    return in_pack != m_index.entries.end() ? find_in (in_pack->second) : nullptr;
}

BrowserDB::Entry* BrowserDB::get_entry (juce::String const& pack, juce::String const& id)
{
    // Casting const away is sound here because this overload runs only on a non-const database.
    return const_cast<Entry*> (std::as_const (*this).get_entry (pack, id));
}

BrowserDB::Entry const* BrowserDB::get_entry (int pack, juce::String const& id) const
{
    // Position 0 means all packs, so pack 3 is packs[2].
    return get_entry (pack == 0 ? juce::String ("[All]") : m_index.packs[pack - 1], id);
}

BrowserDB::Entry* BrowserDB::get_entry (int pack, juce::String const& id)
{
    return const_cast<Entry*> (std::as_const (*this).get_entry (pack, id));
}

BrowserDB::Entry BrowserDB::make_entry (kel_app::Preset_Interface const* preset, Found_Patch const& found) const
{
    Entry entry;
    entry.index = found.path_index;
    // An offset of -1 gives type 0; any other offset, 0 included, gives type 1 and is kept.
    entry.type = found.offset != -1 ? 1 : 0;
    entry.offset = found.offset != -1 ? found.offset : -1;
    entry.id = found.id;
    entry.path = found.file.getFullPathName();
    entry.name = found.name;

    if (preset != nullptr)
    {
        // Anything below -1 becomes -1, the value the getters also return for an unknown id.
        // Without a preset, both fields keep the defaults of Entry.
        entry.category = juce::jmax (-1, preset->get_category (true));
        entry.genre = juce::jmax (-1, preset->get_genre (true));
    }

    return entry;
}

BrowserDB::Index& BrowserDB::target_index()
{
    // Lookups such as get_entry read m_index, so what a running scan stores is not visible to them
    // until its index is swapped in.
    return m_scan_index != nullptr ? *m_scan_index : m_index;
}

bool BrowserDB::store_entry (kel_app::Preset_Interface* preset, Found_Patch const& found)
{
    auto entry = make_entry (preset, found);
    // Runs before the entry is moved into the index, so an override's additions are stored with
    // it.
    add_user_attribs (entry, preset);
    return target_index().store (std::move (entry));
}

//==============================================================================
// The user's values

int BrowserDB::get_custom_attribute (CustomAttrib attrib, juce::String const& id) const
{
    auto const* entry = get_entry ("[All]", id);

    if (entry == nullptr)
        return -1;

    return attrib == ATTRIB_CATEGORY ? entry->custom_category
         : attrib == ATTRIB_GENRE    ? entry->custom_genre
                                     : entry->rating;
}

void BrowserDB::set_custom_attribute (CustomAttrib attrib, juce::String const& id, int value, bool save_now)
{
    // Ids are unique only within a pack, so the same sound may sit in several. Writing all copies
    // keeps them in agreement with the first one, which the getter reads.
    for (auto& [pack, in_pack] : m_index.entries)
    {
        if (auto found = in_pack.find (id); found != in_pack.end())
        {
            auto& entry = found->second;
            (attrib == ATTRIB_CATEGORY ? entry.custom_category
             : attrib == ATTRIB_GENRE  ? entry.custom_genre
                                       : entry.rating) = value;
        }
    }

    // With save_now false the value stays in memory until a later save, so several changes can
    // share one write. An unknown id changes nothing but is still followed by the write.
    if (save_now)
        write();
}

void BrowserDB::set_category (juce::String const& id, int value, bool save_now)
{
    set_custom_attribute (ATTRIB_CATEGORY, id, value, save_now);
}

void BrowserDB::set_genre (juce::String const& id, int value, bool save_now)
{
    set_custom_attribute (ATTRIB_GENRE, id, value, save_now);
}

void BrowserDB::set_rating (juce::String const& id, int value, bool save_now)
{
    set_custom_attribute (ATTRIB_RATING, id, value, save_now);
}

int BrowserDB::get_category (juce::String const& id) const
{
    // With a patch category of 3 and a user value of 7, this returns 7 while the custom list is on
    // and 3 otherwise.
    if (m_custom_category)
        return get_custom_attribute (ATTRIB_CATEGORY, id);

    auto const* entry = get_entry ("[All]", id);
    return entry != nullptr ? entry->category : -1;
}

int BrowserDB::get_genre (juce::String const& id) const
{
    return get_custom_attribute (ATTRIB_GENRE, id);
}

int BrowserDB::get_rating (juce::String const& id) const
{
    return get_custom_attribute (ATTRIB_RATING, id);
}

//==============================================================================
// User fields and sources

void BrowserDB::add_custom_field (New_Field const& field)
{
    CustomField added;
    added.name = field.name;
    // "[All]" takes position 0, so "User 1" is at position 1; num_values of 3 gives four values,
    // and 0 leaves "[All]" alone.
    added.values.add ("[All]");

    for (int v = 1; v <= field.num_values; ++v)
        added.values.add ("User " + juce::String (v));

    added.number = field.number;
    added.text = field.text;
    added.params = field.params;
    // Growing the vector may move its elements, so references obtained through get_custom_fields
    // must not be held across this call.
    m_custom_fields.push_back (std::move (added));
}

void BrowserDB::update_custom_field (int index, CustomField const& field)
{
    if (index < 0)
        return;

    // An index past the end appends instead of leaving a gap: index 9 with two fields present
    // creates the third.
    if (index < (int) m_custom_fields.size())
        m_custom_fields[(size_t) index] = field;
    else
        m_custom_fields.push_back (field);
}

void BrowserDB::set_custom_field_vals (int index, juce::StringArray const& values)
{
    if (index < 0)
        return;

    if (index < (int) m_custom_fields.size())
    {
        m_custom_fields[(size_t) index].values = values;
        return;
    }

    // The new field gets only its values; its name and the rest keep their defaults.
    CustomField field;
    field.values = values;
    m_custom_fields.push_back (std::move (field));
}

void BrowserDB::set_sources (juce::StringArray const& sources, juce::String const& current)
{
    m_sources = sources;
    // An empty current selects the first source; a non-empty one is taken without checking that it
    // is in the list.
    m_current_source = current.isNotEmpty() ? current : sources[0];
}

} // namespace kel_audio_app
