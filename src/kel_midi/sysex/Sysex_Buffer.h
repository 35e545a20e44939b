#pragma once

#include <juce_core/juce_core.h>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace kel_midi
{

class Parameter;

// The layout of one sysex image kind (a synth patch or the session), a working copy of the
// image, and the parameters placed in it.
//
// Copies share the layout and the parameter maps but never the image: a copy made by
// construction gets a zeroed image of its own, an assignment keeps the target's image.
class Sysex_Buffer
{
public:
    // What becomes of bytes at a fixed offset (the numbers are the device layouts').
    enum class Fixed_Kind : int
    {
        every_image = 0,       // written into every image that is built
        kept_with_patch = 1    // kept with the patch an image is converted into
    };

    // Bytes that belong at a fixed offset of an image.
    struct FixedSysexData
    {
        Fixed_Kind kind = Fixed_Kind::every_image;
        int offset = 0;
        int length = 0;
        std::vector<juce::uint8> bytes;
    };

    // Stored and copied with the layout; nothing reads it.
    struct ReservedSysexData
    {
        struct Entry
        {
            int position = 0;
            std::vector<juce::uint8> bytes;
        };

        std::vector<Entry> entries;
    };

    // Turns the bytes of a single-patch file into the accepted bytes.
    using Converter = std::function<juce::uint8* (juce::uint8 const*, int, bool, int&, int&, int&, bool&,
                                                  juce::String&)>;
    // Transforms the name bytes: called with true after the name is read, false before it is written.
    using Name_Functor = std::function<void (char*, int, bool)>;

    // What set_name writes for a character outside printable ASCII; get_name shows such bytes the same way.
    static constexpr char name_replacement = '?';

    explicit Sysex_Buffer (int type = 0);
    Sysex_Buffer (Sysex_Buffer const& other);
    Sysex_Buffer& operator= (Sysex_Buffer const& other);

    //==========================================================================
    // Layout

    // The shape of one image kind, built like a sentence:
    //     Layout::of (9, 340).name_at (0, 16).headed_by (header)
    struct Layout
    {
        int header_length = 0;
        int image_length = 0;
        int name_offset = -1, name_length = -1;   // the patch name field; -1: none
        int layout_value = -1;
        std::vector<juce::uint8> header_template;
        Converter converter;
        juce::String default_name;
        std::vector<juce::uint8> second_template;
        Name_Functor name_functor;

        static Layout of (int header_bytes, int image_bytes);
        Layout& name_at (int offset, int length);
        Layout& headed_by (std::vector<juce::uint8> bytes);
        Layout& second (std::vector<juce::uint8> bytes);
        Layout& defaulting_to (juce::String name);
        Layout& with_value (int value);
        Layout& converted_by (Converter c);
        Layout& name_transformed_by (Name_Functor f);
    };

    // Takes this layout with a new zeroed image; the buffer name, fixed data and parameter maps stay.
    void set_payload (int key, int type, int index, Layout layout);
    // Takes the source's layout; the image is a new zeroed one, never the source's bytes.
    void set_payload (Sysex_Buffer const& source);
    Layout get_layout() const;

    int get_key() const { return m_key; }
    int get_type() const { return m_type; }
    int get_index() const { return m_index; }
    int get_header_length() const { return m_header_length; }
    int get_image_length() const { return m_image_length; }
    int get_name_offset() const { return m_name_offset; }
    int get_name_length() const { return m_name_length; }
    int get_layout_value() const { return m_layout_value; }
    // Bytes of a whole message: header, image and the closing F7.
    int get_dump_size() const { return m_header_length + m_image_length + 1; }
    juce::String const& get_default_name() const { return m_default_name; }
    std::vector<juce::uint8> const& get_header_template() const { return m_header_template; }
    std::vector<juce::uint8> const& get_second_template() const { return m_second_template; }
    Converter const& get_converter() const { return m_converter; }
    Name_Functor const& get_name_functor() const { return m_name_functor; }
    void set_name_functor (Name_Functor functor) { m_name_functor = std::move (functor); }

    // The buffer's own name ("Patch1", "Session" ...), not the patch name in the image.
    juce::String const& get_buffer_name() const { return m_buffer_name; }
    void set_buffer_name (juce::String name) { m_buffer_name = std::move (name); }

    // Whether a message starts with this kind's header template: FF in the template matches any
    // byte, FE ends the comparison early (the rest matches). Shorter data does not match.
    bool matches_header (juce::uint8 const* data, int length) const;

    //==========================================================================
    // Image

    bool has_image() const { return ! m_image.empty(); }
    juce::uint8* get_image() { return has_image() ? m_image.data() : nullptr; }
    juce::uint8 const* get_image() const { return has_image() ? m_image.data() : nullptr; }
    void clear_image() { std::fill (m_image.begin(), m_image.end(), juce::uint8 { 0 }); }
    // Copies an image into the buffer's own, at most image-length bytes; false when none were given.
    bool set_image (juce::uint8 const* data, int length);

    std::vector<juce::uint8>& get_used_map() { return m_used_map; }

    // The patch name held in an image (null: the buffer's own). Trailing blanks and punctuation
    // are trimmed ('*', letters and digits stay), the text ends at a zero byte, and any byte
    // outside printable ASCII reads as name_replacement. Empty, or no name field: the default name.
    juce::String get_name (juce::uint8 const* image = nullptr) const;
    // Writes a name (empty: the default name) into an image (null: the buffer's own), cut to the
    // field and padded with fill. Characters outside printable ASCII are written as name_replacement.
    void set_name (juce::String const& name, juce::uint8* image = nullptr, int fill = 32);

    //==========================================================================
    // Parameters placed in the image

    // The first parameter registered under an integer key keeps it; false when taken.
    bool add_int_key (juce::int64 int_key, int param_index);
    // A later parameter at the same offset or under the same key replaces the earlier one.
    void add_param (Parameter* parameter);

    int get_index_for_int_key (juce::int64 int_key) const;
    Parameter* get_param_at_offset (int offset) const;
    Parameter* get_param_for_key (juce::String const& key) const;

    // Integer key to registry index, in ascending key order: the order of the image conversions.
    std::map<juce::int64, int> const& get_int_keys() const { return m_index_by_int_key; }
    bool has_params() const { return ! m_index_by_int_key.empty(); }
    // Changes whenever the keys change; no two buffers, and no two states of one, share a
    // number, so a look-up made from the keys can tell whether it still holds.
    juce::uint64 get_keys_serial() const { return m_keys_serial; }
    // Drops every parameter placement.
    void clear_params();

    juce::Array<FixedSysexData> fixed_data;
    ReservedSysexData reserved_data;

private:
    void copy_layout_and_maps (Sysex_Buffer const& other);
    static juce::uint64 next_keys_serial();

    int m_key = 0;
    juce::String m_buffer_name { "Unknown" };
    int m_type = -1;
    int m_index = -1;
    int m_header_length = 0;
    int m_image_length = 0;
    int m_layout_value = -1;
    Converter m_converter;
    Name_Functor m_name_functor;
    int m_name_length = -1;
    int m_name_offset = -1;
    juce::String m_default_name;
    std::vector<juce::uint8> m_header_template;
    std::vector<juce::uint8> m_second_template;

    std::map<juce::int64, int> m_index_by_int_key;
    juce::uint64 m_keys_serial = next_keys_serial();
    std::map<int, Parameter*> m_param_by_offset;
    std::map<juce::String, Parameter*> m_param_by_key;

    std::vector<juce::uint8> m_image;
    std::vector<juce::uint8> m_used_map;
};

} // namespace kel_midi
