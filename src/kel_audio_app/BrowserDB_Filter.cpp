// The browser's query: the entries of the selected packs that pass every filter, under unique
// display names in code-point order, with counts over every entry of those packs.

#include "kel_audio_app/BrowserDB.h"

namespace kel_audio_app
{

namespace
{
    using Entry = kel_app::BrowserDB_Interface::Entry;
    using CustomField = kel_app::BrowserDB_Interface::CustomField;

    bool slot_set (Entry const& entry, int slot)
    {
        return juce::isPositiveAndBelow (slot, kel_app::BrowserDB_Interface::num_user_vals) && entry.user_set[(size_t) slot];
    }

    // Counts a value that names an item of a list of num_names; the list grows as needed.
    void count_value (std::vector<int>& counts, int value, int num_names)
    {
        if (value <= 0 || value >= num_names)
            return;

        if ((int) counts.size() <= value)
            counts.resize ((size_t) value + 1, 0);

        ++counts[(size_t) value];
    }

    void count_fields (std::vector<CustomField> const& fields, Entry const& entry, std::vector<std::vector<int>>& counts)
    {
        for (size_t f = 0; f < fields.size(); ++f)
        {
            for (auto const& param : fields[f].params)
            {
                if (! slot_set (entry, param.slot))
                    continue;

                auto const value = entry.user_vals[(size_t) param.slot];

                if (juce::isPositiveAndBelow (value, (int) counts[f].size()))
                    ++counts[f][(size_t) value];
            }
        }
    }

    bool rating_passes (int filter, int rating)
    {
        return filter == -3 || (filter == -2 ? rating >= 0 : rating == filter);
    }

    // A field without a value in the map, or with 0, lets every entry through.
    bool fields_pass (std::vector<CustomField> const& fields, std::map<juce::String, int> const& selected,
                      Entry const& entry)
    {
        for (auto const& field : fields)
        {
            auto const found = selected.find (field.name);

            if (found == selected.end() || found->second < 1)
                continue;

            auto const param = std::find_if (field.params.begin(), field.params.end(),
                                             [&entry] (auto const& p) { return slot_set (entry, p.slot); });

            if (param == field.params.end() || entry.user_vals[(size_t) param->slot] != found->second - 1)
                return false;
        }

        return true;
    }

    // The names a query lists: the name itself, else "[DUPL] " and the name, else that with (1),
    // (2) ... as stored names are. A query only adds names, so a name's next search starts at
    // the candidate its last one ended on: the whole query stays linear in its entries.
    class Listed_Names
    {
    public:
        juce::String unique (juce::String const& name)
        {
            auto& next = m_next[name];

            while (m_listed.count (candidate (name, next)) > 0)
                ++next;

            return candidate (name, next);
        }

        void add (juce::String const& name, Entry const* entry) { m_listed.emplace (name, entry); }
        std::map<juce::String, Entry const*> const& listed() const { return m_listed; }

    private:
        static juce::String candidate (juce::String const& name, int n)
        {
            if (n == 0)
                return name;

            auto const marked = "[DUPL] " + name;
            return n == 1 ? marked : marked + "(" + juce::String (n - 1) + ")";
        }

        std::map<juce::String, Entry const*> m_listed;
        std::map<juce::String, int> m_next;   // per name, the candidate its search starts from
    };
}

int BrowserDB::category_of (Entry const& entry) const
{
    return m_custom_category ? entry.custom_category : entry.category;
}

int BrowserDB::genre_of (Entry const& entry) const
{
    return m_custom_genre ? entry.custom_genre : entry.genre;
}

BrowserDB::FilterResults BrowserDB::get_filtered_presets (FilterOptions const& options) const
{
    return get_filtered_presets (options.selector, options.category, options.genre, options.rating, options.pack,
                                 options.search, options.custom_values);
}

BrowserDB::FilterResults BrowserDB::get_filtered_presets (int, int category, int genre, int rating, int pack,
                                                          juce::String const& search,
                                                          std::map<juce::String, int> const& custom_values) const
{
    FilterResults results;

    for (auto const& field : m_custom_fields)
        results.custom_counts.emplace_back ((size_t) field.values.size(), 0);

    auto const selects = [this, pack] (juce::String const& name)
    {
        return pack == -1 || (juce::isPositiveAndBelow (pack, m_index.packs.size()) && m_index.packs[pack] == name);
    };

    Listed_Names listed;

    for (auto const& [pack_name, in_pack] : m_index.entries)
    {
        if (! selects (pack_name))
            continue;

        for (auto const& [id, entry] : in_pack)
        {
            auto const c = category_of (entry);
            auto const g = genre_of (entry);

            // Counted before any filter: the counts describe the whole of the selected packs.
            count_value (results.category_counts, c, m_categories.size());
            count_value (results.genre_counts, g, m_genres.size());

            if (juce::isPositiveAndBelow (entry.rating + 1, (int) results.rating_counts.size()))
                ++results.rating_counts[(size_t) (entry.rating + 1)];

            count_fields (m_custom_fields, entry, results.custom_counts);

            if ((category != -1 && c != category) || (genre != -1 && g != genre) || ! rating_passes (rating, entry.rating)
                || (search.isNotEmpty() && ! entry.name.containsIgnoreCase (search))
                || (! custom_values.empty() && ! fields_pass (m_custom_fields, custom_values, entry)))
                continue;

            listed.add (listed.unique (entry.name), &entry);
        }
    }

    for (auto const& [name, entry] : listed.listed())
    {
        auto const desc = get_custom_desc (entry);
        results.ids.add (entry->id);
        results.names.add (name);
        // The index fills every entry's pack as it stores it.
        results.descriptions.add ("Pack: " + entry->pack
                                  + (desc.isNotEmpty() ? "; " + desc : juce::String()));
    }

    return results;
}

} // namespace kel_audio_app
