#pragma once

#include "kel_app/Flags.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kel_app
{

class Preset_Interface;

// Index of the patches found in the user's search folders, for the patch browser.
class BrowserDB_Interface
{
public:
    static constexpr int num_user_vals = 16;

    // One indexed patch.
    struct Entry
    {
        int index = 0;              // position of the search folder whose scan found it
        int type = 0;               // 0: alone in its file; 1: one of several, selected by offset
        juce::String id;            // SHA-256 of the patch's sysex image, lower-case hex
        juce::String path;
        juce::String name;          // unique within its pack
        int offset = -1;            // type 1: child position in a bank XML file or byte offset in a sysex file
        juce::String pack;          // filled by get_pack_name
        int category = -1;          // from the patch; -1 when it has none
        int genre = -1;
        int custom_category = 0;    // the user's
        int custom_genre = 0;
        int rating = -1;            // -1 unrated, else 0 to 4
        std::array<int, num_user_vals> user_vals {};
        std::array<bool, num_user_vals> user_set {};

        // A multi-patch file is its own pack; a single patch belongs to its folder's pack.
        juce::String const& get_pack_name()
        {
            if (pack.isEmpty())
            {
                juce::File const file (path);
                pack = type == 1 ? file.getFileNameWithoutExtension() : file.getParentDirectory().getFileName();
            }
            return pack;
        }
    };

    // The user's values of one patch, carried over a rescan.
    struct CustomAttributes
    {
        int category = 0;
        int genre = 0;
        int rating = -1;
    };

    struct CustomParam
    {
        juce::String name;
        int slot = 0;               // index into Entry::user_vals and Entry::user_set
        juce::StringArray values;
    };

    // A user-defined field; values are "[All]" followed by the selectable ones.
    struct CustomField
    {
        juce::String name;
        juce::StringArray values;
        int number = 0;
        juce::String text;
        std::vector<CustomParam> params;
    };

    enum CustomAttrib : int
    {
        ATTRIB_CATEGORY = 0,
        ATTRIB_GENRE = 1,
        ATTRIB_RATING = 2
    };

    // Which of its lists the database takes from the user rather than from the patches;
    // combine with |.
    enum class Custom : unsigned
    {
        none = 0,
        category = 1,
        genre = 2
    };

    // A patch found by a scan, for store_entry.
    struct Found_Patch
    {
        int path_index = 0;         // position of the search folder whose scan found it
        juce::File file;
        juce::String name;
        int offset = -1;            // -1: alone in its file; else its position in the file (Entry::offset)
        juce::String id;            // SHA-256 of the patch's sysex image, lower-case hex
    };

    // A user-defined field for add_custom_field: its values are "[All]" followed by
    // "User 1" to "User <num_values>".
    struct New_Field
    {
        juce::String name;
        int num_values = 0;
        int number = 0;
        std::vector<CustomParam> params;
        juce::String text;
    };

    // Arguments of a filter query; the start values filter nothing.
    struct FilterOptions
    {
        int selector = 0;
        int category = -1;          // -1: any
        int category_aux = 0;
        int genre = -1;             // -1: any
        int genre_aux = 0;
        int rating = -3;            // -3: any; -2: any rated; else that rating (-1: unrated)
        int pack = -1;              // -1: all packs
        juce::String search;
        std::map<juce::String, int> custom_values;  // field name -> 0 any, v >= 1 value v - 1
    };

    struct FilterResults
    {
        juce::StringArray ids;
        juce::StringArray names;
        juce::StringArray descriptions;
        std::vector<int> category_counts;
        std::vector<int> genre_counts;
        std::vector<int> rating_counts = std::vector<int> (6, 0);  // unrated, then ratings 0 to 4
        std::vector<std::vector<int>> custom_counts;
    };

    using ScanFn = std::function<std::pair<bool, int> (juce::File const&, Preset_Interface*, int)>;
    using LoadFn = std::function<bool (Entry const*, Preset_Interface*, int)>;
    using RhmFn = std::function<void (int, juce::String const&, Entry const*)>;
    using AppendRhmFn = std::function<void (juce::String const&, int, juce::String const&, Entry const*, juce::PopupMenu&)>;
    using AppendRhmCallbackFn = std::function<void (int)>;

    virtual ~BrowserDB_Interface() = default;

    virtual juce::String get_name() const = 0;
    virtual void set_custom (Custom lists) = 0;
    virtual Preset_Interface* load_random_preset() = 0;
    // Called on the message thread once a scan has ended: true when it ran to the end and its
    // index is the database's; false when it was cancelled or another scan was running.
    using Scan_End = std::function<void (bool completed)>;
    virtual void scan (Scan_End on_end) = 0;
    void scan() { scan (nullptr); }
    virtual bool is_scanning() const = 0;
    virtual void add_path (juce::String const& path) = 0;
    virtual void remove_path (int index) = 0;
    // selector, category, genre, rating and pack as in FilterOptions.
    virtual FilterResults get_filtered_presets (int selector, int category, int genre, int rating, int pack,
                                                juce::String const& search,
                                                std::map<juce::String, int> const& custom_values) const = 0;
    virtual FilterResults get_filtered_presets (FilterOptions const& options) const = 0;
    // pack 0 searches every pack, pack i >= 1 the pack number i - 1.
    virtual Entry* get_entry (int pack, juce::String const& id) = 0;
    virtual Entry const* get_entry (int pack, juce::String const& id) const = 0;
    virtual juce::StringArray get_packs (bool with_counts) const = 0;
    virtual juce::StringArray get_paths() const = 0;
    virtual std::vector<int> get_counts() const = 0;
    virtual juce::String load_file (Entry const* entry, bool apply) const = 0;
    virtual void set_scan_fn (ScanFn fn, juce::String const& pattern) = 0;
    virtual void set_load_fn (LoadFn fn) = 0;
    virtual void set_rhm_fn (RhmFn fn) = 0;
    virtual void set_append_rhm_fn (AppendRhmFn fn, AppendRhmCallbackFn callback) = 0;
    virtual RhmFn get_rhm_fn() const = 0;
    virtual AppendRhmFn get_append_rhm_fn() const = 0;
    virtual AppendRhmCallbackFn get_append_rhm_callback_fn() const = 0;
    virtual bool store_entry (Preset_Interface* preset, Found_Patch const& found) = 0;
    virtual void write() = 0;
    virtual bool has_custom_category() const = 0;
    virtual bool has_custom_genre() const = 0;
    virtual juce::StringArray get_categories() const = 0;
    virtual juce::StringArray get_genres() const = 0;
    virtual int get_custom_attribute (CustomAttrib attrib, juce::String const& id) const = 0;
    virtual void set_custom_attribute (CustomAttrib attrib, juce::String const& id, int value, bool save_now) = 0;
    virtual void set_category (juce::String const& id, int value, bool save_now) = 0;
    virtual void set_genre (juce::String const& id, int value, bool save_now) = 0;
    virtual void set_rating (juce::String const& id, int value, bool save_now) = 0;
    virtual int get_category (juce::String const& id) const = 0;
    virtual int get_genre (juce::String const& id) const = 0;
    virtual int get_rating (juce::String const& id) const = 0;
    virtual void add_custom_field (New_Field const& field) = 0;
    virtual std::vector<CustomField>& get_custom_fields() = 0;
    virtual std::vector<CustomField> const& get_custom_fields() const = 0;
    virtual void update_custom_field (int index, CustomField const& field) = 0;
    virtual void set_custom_field_vals (int index, juce::StringArray const& values) = 0;
    virtual void set_sources (juce::StringArray const& sources, juce::String const& current) = 0;
    virtual juce::StringArray get_sources() const = 0;
    virtual void set_current_source (juce::String const& source) = 0;
    virtual juce::String get_current_source() const = 0;
    // Number of packs.
    virtual int size() const = 0;
    virtual void add_user_attribs (Entry& entry, Preset_Interface const* preset) = 0;
    virtual juce::String get_custom_desc (Entry const* entry) const = 0;
};

KEL_APP_FLAGS (BrowserDB_Interface::Custom)

} // namespace kel_app
