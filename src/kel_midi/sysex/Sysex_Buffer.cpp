/*
 * Describes one kind of sysex message and holds its data image, with lookups from keys and offsets
 * to parameters. A Layout is built by chained calls and passed to set_payload(), which adopts it
 * and starts a zeroed image of the stated length. Incoming bytes can then be tested with
 * matches_header() and copied in with set_image(), and names are read from or written to a fixed
 * field in the image. The parameter maps are filled separately and are left alone by
 * set_payload(). Methods that resize the image keep it equal to the layout's image length, on
 * which the copying code relies.
 */
#include "kel_midi/sysex/Sysex_Buffer.h"
#include "kel_midi/params/Parameter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

namespace kel_midi
{

namespace
{
    bool is_printable (int c) { return c >= 0x20 && c <= 0x7e; }

    bool keeps_trimming (unsigned char c)
    {
        // Letters, digits and '*' end a name; blanks, punctuation and other bytes are trimmed.
        return ! (c == '*' || (c < 0x80 && std::isalnum (c)));
    }
}

Sysex_Buffer::Sysex_Buffer (int type) : m_type (type) {}

Sysex_Buffer::Sysex_Buffer (Sysex_Buffer const& other)
{
    copy_layout_and_maps (other);
    // A copy-constructed buffer starts with a zeroed image; the source's bytes are not taken over.
    m_image.assign (static_cast<size_t> (juce::jmax (0, m_image_length)), 0);
}

Sysex_Buffer& Sysex_Buffer::operator= (Sysex_Buffer const& other)
{
    if (this != &other)
    {
        // Assignment does not copy the source's image either: going from a 4-byte to a 6-byte
        // layout keeps this buffer's 4 bytes and adds two zeros.
        copy_layout_and_maps (other);
        // The image keeps its bytes but always matches the length the layout now reports.
        m_image.resize (static_cast<size_t> (juce::jmax (0, m_image_length)), 0);
    }

    return *this;
}

void Sysex_Buffer::copy_layout_and_maps (Sysex_Buffer const& other)
{
    fixed_data = other.fixed_data;
    reserved_data = other.reserved_data;
    m_key = other.m_key;
    m_buffer_name = other.m_buffer_name;
    m_type = other.m_type;
    m_index = other.m_index;
    m_header_length = other.m_header_length;
    m_image_length = other.m_image_length;
    m_layout_value = other.m_layout_value;
    m_converter = other.m_converter;
    m_name_functor = other.m_name_functor;
    m_name_length = other.m_name_length;
    m_name_offset = other.m_name_offset;
    m_default_name = other.m_default_name;
    m_header_template = other.m_header_template;
    m_second_template = other.m_second_template;
    m_index_by_int_key = other.m_index_by_int_key;
    // The key map has just been replaced, so it needs a new serial of its own, not the source's.
    m_keys_serial = next_keys_serial();
    // Both buffers now point to the same Parameter objects.
    m_param_by_offset = other.m_param_by_offset;
    m_param_by_key = other.m_param_by_key;
}

//==============================================================================
Sysex_Buffer::Layout Sysex_Buffer::Layout::of (int header_bytes, int image_bytes)
{
    Layout l;
    l.header_length = header_bytes;
    l.image_length = image_bytes;
    return l;
}

Sysex_Buffer::Layout& Sysex_Buffer::Layout::name_at (int offset, int length)
{
    // Like the other setters of Layout, returns the object itself so calls can be chained. The
    // result refers to that object, so a chain begun on a temporary must be copied before the
    // statement ends.
    name_offset = offset;
    name_length = length;
    return *this;
}

Sysex_Buffer::Layout& Sysex_Buffer::Layout::headed_by (std::vector<juce::uint8> bytes)
{
    header_template = std::move (bytes);
    return *this;
}

Sysex_Buffer::Layout& Sysex_Buffer::Layout::second (std::vector<juce::uint8> bytes)
{
    second_template = std::move (bytes);
    return *this;
}

Sysex_Buffer::Layout& Sysex_Buffer::Layout::defaulting_to (juce::String name)
{
    default_name = std::move (name);
    return *this;
}

Sysex_Buffer::Layout& Sysex_Buffer::Layout::with_value (int value)
{
    layout_value = value;
    return *this;
}

Sysex_Buffer::Layout& Sysex_Buffer::Layout::converted_by (Converter c)
{
    converter = std::move (c);
    return *this;
}

Sysex_Buffer::Layout& Sysex_Buffer::Layout::name_transformed_by (Name_Functor f)
{
    name_functor = std::move (f);
    return *this;
}

void Sysex_Buffer::set_payload (int key, int type, int index, Layout layout)
{
    m_key = key;
    m_type = type;
    m_index = index;
    // Negative lengths become 0, which keeps the later conversion to size_t from producing a huge
    // size.
    m_header_length = juce::jmax (0, layout.header_length);
    m_image_length = juce::jmax (0, layout.image_length);
    m_name_offset = layout.name_offset;
    m_name_length = layout.name_length;
    m_layout_value = layout.layout_value;
    m_header_template = std::move (layout.header_template);
    m_converter = std::move (layout.converter);
    m_default_name = std::move (layout.default_name);
    m_second_template = std::move (layout.second_template);
    m_name_functor = std::move (layout.name_functor);
    // Old image bytes are dropped even when the new length is the same.
    m_image.assign (static_cast<size_t> (m_image_length), 0);
}

Sysex_Buffer::Layout Sysex_Buffer::get_layout() const
{
    auto layout = Layout::of (m_header_length, m_image_length).name_at (m_name_offset, m_name_length);
    layout.layout_value = m_layout_value;
    layout.header_template = m_header_template;
    layout.converter = m_converter;
    layout.default_name = m_default_name;
    layout.second_template = m_second_template;
    layout.name_functor = m_name_functor;
    return layout;
}

void Sysex_Buffer::set_payload (Sysex_Buffer const& source)
{
    // Takes the layout and identity but neither the parameter maps nor the buffer name, unlike
    // assignment. get_layout() returns a separate copy, so passing the buffer itself merely zeroes
    // its image.
    set_payload (source.m_key, source.m_type, source.m_index, source.get_layout());
}

bool Sysex_Buffer::matches_header (juce::uint8 const* data, int length) const
{
    for (size_t i = 0; i < m_header_template.size(); ++i)
    {
        auto const t = m_header_template[i];

        // In a template 0xfe ends the comparison and accepts whatever follows, while 0xff accepts
        // any byte but still needs one there. With f0 10 ff fe the data f0 10 55 matches, and f0
        // 10 fails because its third byte is absent. An empty template matches everything, even
        // null data.
        if (t == 0xfe)
            return true;

        if (data == nullptr || static_cast<int> (i) >= length)
            return false;

        if (t != 0xff && data[i] != t)
            return false;
    }

    return true;
}

bool Sysex_Buffer::set_image (juce::uint8 const* data, int length)
{
    if (data == nullptr || length <= 0)
        return false;

    // Surplus input is cut off, and input shorter than the image leaves the remaining bytes as
    // they were. Both cases return true.
    std::copy (data, data + juce::jmin (length, m_image_length), m_image.begin());
    return true;
}

//==============================================================================
juce::String Sysex_Buffer::get_name (juce::uint8 const* image) const
{
    if (m_name_offset < 0 || m_name_length <= 0)
        return m_default_name;

    // The field must lie inside the image (a given image is taken to be image-length bytes).
    if (m_name_offset + m_name_length > m_image_length || (image == nullptr && ! has_image()))
        return m_default_name;

    if (image == nullptr)
        image = m_image.data();

    // One byte longer than the name, so a terminating zero always fits, even behind a name that
    // fills the field.
    std::vector<char> field (static_cast<size_t> (m_name_length) + 1, 0);
    std::copy (image + m_name_offset, image + m_name_offset + m_name_length, field.begin());

    if (m_name_functor)
        m_name_functor (field.data(), m_name_length, true);

    auto end = static_cast<size_t> (m_name_length);

    // Trimming runs from the end first and the first zero byte cuts the rest afterwards. The 8
    // bytes "Pad", blank, zero, blank, "2", blank lose the last blank, are then cut at the zero to
    // "Pad" and a blank, and end as "Pad". A field with nothing left gives the default name.
    while (end > 0 && keeps_trimming (static_cast<unsigned char> (field[end - 1])))
        --end;

    field[end] = 0;
    auto const length = std::strlen (field.data());

    // Blanks before a zero byte are trailing blanks too.
    auto visible = length;
    while (visible > 0 && field[visible - 1] == ' ')
        --visible;

    if (visible == 0)
        return m_default_name;

    std::string text (field.data(), visible);

    for (auto& c : text)
        if (! is_printable (static_cast<unsigned char> (c)))
            c = name_replacement;

    return juce::String (text);
}

void Sysex_Buffer::set_name (juce::String const& name, juce::uint8* image, int fill)
{
    if (m_name_offset < 0 || m_name_length <= 0)
        return;

    if (m_name_offset + m_name_length > m_image_length || (image == nullptr && ! has_image()))
        return;

    if (image == nullptr)
        image = m_image.data();

    auto const& text = name.isEmpty() ? m_default_name : name;
    // Only the low 8 bits of fill are used. With a field of 6 and fill 0x20, "Pad" is written
    // followed by three blanks; a longer name is cut at 6 characters.
    auto const fill_byte = static_cast<char> (fill & 0xff);
    std::vector<char> field (static_cast<size_t> (m_name_length), fill_byte);
    auto const count = juce::jmin (text.length(), m_name_length);

    for (int i = 0; i < count; ++i)
    {
        auto const c = static_cast<int> (text[i]);
        field[static_cast<size_t> (i)] = is_printable (c) ? static_cast<char> (c) : name_replacement;
    }

    if (m_name_functor)
        m_name_functor (field.data(), m_name_length, false);

    std::copy (field.begin(), field.end(), image + m_name_offset);
}

//==============================================================================
juce::uint64 Sysex_Buffer::next_keys_serial()
{
    // One counter serves all buffers, so two different key maps do not share a number, and the
    // atomic increment keeps that true across threads. The first number given out is 1.
    static std::atomic<juce::uint64> serial { 0 };
    return ++serial;
}

bool Sysex_Buffer::add_int_key (juce::int64 int_key, int param_index)
{
    // An existing key keeps its first index; the call then returns false and the serial stays, as
    // the map has not changed.
    if (! m_index_by_int_key.emplace (int_key, param_index).second)
        return false;

    m_keys_serial = next_keys_serial();
    return true;
}

void Sysex_Buffer::add_param (Parameter* parameter)
{
    // Here the latest entry wins, unlike add_int_key(): of two parameters at one offset the second
    // is found by offset, while the first can still be found by its key. The parameter must not be
    // null.
    m_param_by_offset[parameter->sysex_offset] = parameter;
    m_param_by_key[parameter->key] = parameter;
}

int Sysex_Buffer::get_index_for_int_key (juce::int64 int_key) const
{
    auto const it = m_index_by_int_key.find (int_key);
    // -1 stands for an unknown key, so it should not be used as a real index.
    return it != m_index_by_int_key.end() ? it->second : -1;
}

Parameter* Sysex_Buffer::get_param_at_offset (int offset) const
{
    auto const it = m_param_by_offset.find (offset);
    return it != m_param_by_offset.end() ? it->second : nullptr;
}

Parameter* Sysex_Buffer::get_param_for_key (juce::String const& key) const
{
    auto const it = m_param_by_key.find (key);
    return it != m_param_by_key.end() ? it->second : nullptr;
}

void Sysex_Buffer::clear_params()
{
    m_index_by_int_key.clear();
    // Taken even if the map was already empty, so a serial remembered from before no longer
    // matches. The parameters themselves are not deleted.
    m_keys_serial = next_keys_serial();
    m_param_by_offset.clear();
    m_param_by_key.clear();
}

} // namespace kel_midi
