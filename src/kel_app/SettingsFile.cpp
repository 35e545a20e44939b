#include "kel_app/SettingsFile.h"
#include "kel_app/JucePrivate.h"
#include "kel_app/SafeFile.h"
#include "kel_app/TextSet.h"
#include "kel_app/XmlText.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel_app
{

namespace
{
    // What JUCE's writer puts at the end of every line and before an attribute it wraps.
    constexpr char const* new_line = "\r\n";
    constexpr int wrap_after = 60;   // bytes of attributes on a line before the next is wrapped

    // <VALUE name="..." val="..."/> on its own line, the value wrapped onto the next as JUCE
    // wraps it when the name's attribute is longer than wrap_after.
    void append_value (std::string& out, juce::String const& name, juce::String const& value)
    {
        out += new_line;
        out += "  <VALUE name=\"";
        auto const name_start = out.size() - std::strlen (" name=\"");
        append_escaped_xml (out, name, Xml_Escape::attribute);
        out += '"';

        if (out.size() - name_start > (size_t) wrap_after)
        {
            out += new_line;
            out += "        ";   // under the first attribute: two, "<VALUE" and one
        }

        out += " val=\"";
        append_escaped_xml (out, value, Xml_Escape::attribute);
        out += "\"/>";
    }

    std::string properties_bytes (juce::StringPairArray const& values)
    {
        std::string out;
        out.reserve ((size_t) values.size() * 48);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        out += new_line;
        out += new_line;

        if (values.size() == 0)
        {
            out += "<PROPERTIES/>";
            out += new_line;
            return out;
        }

        out += "<PROPERTIES>";

        for (int i = 0; i < values.size(); ++i)
            append_value (out, values.getAllKeys()[i], values.getAllValues()[i]);

        out += new_line;
        out += "</PROPERTIES>";
        out += new_line;
        return out;
    }

    // PropertiesFile reads its file in its constructor, with JUCE's reader: a Settings_File is
    // made on no file, so that nothing is read, and then given its own. StringPairArray's set
    // looks the key up among all it holds. Both are reached through their private members
    // (JucePrivate.h says why each is needed).
    using juce_private::file_of;
    using juce_private::ignores_case_of;
    using juce_private::keys_of;
    using juce_private::loaded_of;
    using juce_private::values_of;

    // As JUCE reads it: no file reads as empty; a file that cannot be read leaves it invalid.
    bool read_into (juce::File const& file, juce::StringPairArray& values)
    {
        if (! file.exists())
            return true;

        juce::MemoryBlock bytes;

        if (read_small_file (file, (juce::int64) max_xml_bytes, bytes).failed())
            return false;

        return read_properties (bytes.getData(), bytes.getSize(), values).wasOk();
    }
}

juce::String properties_text (juce::StringPairArray const& values)
{
    auto const bytes = properties_bytes (values);
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

//==============================================================================

struct Pair_Appender::Keys
{
    // The key's number, and whether it is new. Ignoring case, StringPairArray::set compares the
    // keys' characters in upper case, and so does this.
    std::pair<size_t, bool> add (juce::String const& key, bool ignore_case)
    {
        auto const& text = normalised.emplace_back (ignore_case ? key.toUpperCase() : key);
        auto const added = set.add ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });

        if (! added.second)
            normalised.pop_back();

        return added;
    }

    std::deque<juce::String> normalised;   // the keys' texts in set, by number (a string's bytes stay put)
    Text_Set set;
    std::vector<int> index;                // by number: the key's place in the array
};

Pair_Appender::Pair_Appender (juce::StringPairArray& pairs) : m_pairs (pairs), m_keys (std::make_unique<Keys>())
{
    auto const& keys = keys_of (m_pairs);

    for (int i = 0; i < keys.size(); ++i)
        if (m_keys->add (keys[i], ignores_case_of (m_pairs)).second)
            m_keys->index.push_back (i);
}

Pair_Appender::~Pair_Appender() = default;

bool Pair_Appender::set (juce::String const& key, juce::String const& value)
{
    if (auto const [number, added] = m_keys->add (key, ignores_case_of (m_pairs)); ! added)
    {
        auto& held = values_of (m_pairs).getReference (m_keys->index[number]);

        if (held == value)
            return false;

        held = value;
        return true;
    }

    m_keys->index.push_back (keys_of (m_pairs).size());
    keys_of (m_pairs).add (key);
    values_of (m_pairs).add (value);
    return true;
}

//==============================================================================

namespace
{
    void append_utf8 (std::string& out, juce::uint32 code)
    {
        if (code < 0x80)
        {
            out += (char) code;
        }
        else if (code < 0x800)
        {
            out += (char) (0xc0 | (code >> 6));
            out += (char) (0x80 | (code & 0x3f));
        }
        else if (code < 0x10000)
        {
            out += (char) (0xe0 | (code >> 12));
            out += (char) (0x80 | ((code >> 6) & 0x3f));
            out += (char) (0x80 | (code & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (code >> 18));
            out += (char) (0x80 | ((code >> 12) & 0x3f));
            out += (char) (0x80 | ((code >> 6) & 0x3f));
            out += (char) (0x80 | (code & 0x3f));
        }
    }

    juce::String from_utf8 (std::string_view text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

    void append_escaped (std::string& out, std::string_view text, Xml_Escape escape)
    {
        append_escaped_xml (out, from_utf8 (text), escape);
    }

    // A properties file read as JUCE's reader read it, in one pass over its text and without
    // building its tree: the values are all a start needs. JUCE's parser took names of any of the
    // characters it allows in them (letters, digits, _ - : . and every character outside ASCII),
    // attributes given twice, and line ends in attribute values as they stand; so does this, and
    // a value stored as an element comes out as JUCE wrote it again. What JUCE's parser could not
    // read back whole (see read_properties) ends the entry it stands in; the reading goes on after
    // the place where it failed, so that no part of the text is read twice.
    //
    // Threads: one read, on the thread that reads.
    class Properties_Reader
    {
    public:
        Properties_Reader (char const* begin, char const* end) : m_begin (begin), m_p (begin), m_end (end) {}

        juce::Result read (Pair_Appender& pairs, juce::StringArray* unread)
        {
            if (looking_at ("\xef\xbb\xbf"))
                m_p += 3;

            if (! skip_prolog())
                return juce::Result::fail (juce::String (m_why) + " before the root element");

            if (m_p >= m_end)
                return juce::Result::fail ("no root element");

            if (*m_p != '<' || looking_at ("<!"))
                return juce::Result::fail ("no root element: text or a document type before it");

            ++m_p;
            auto const root = from_utf8 (read_name());

            if (! root.equalsIgnoreCase ("PROPERTIES"))
                return juce::Result::fail ("the root element is <" + root + ">, not <PROPERTIES>");

            bool empty = false;

            if (! read_attributes (empty, [] (std::string_view, std::string&) {}))
                return juce::Result::fail ("the root element's tag: " + juce::String (m_why));

            while (! empty)
            {
                // Text between the entries is no value.
                while (m_p < m_end && *m_p != '<')
                    ++m_p;

                // A file cut short keeps what it holds.
                if (m_p >= m_end || looking_at ("</"))
                    break;

                auto const start = m_p;
                m_why = nullptr;

                if (read_root_child (pairs))
                    continue;

                if (unread != nullptr)
                    unread->add ("the entry at byte " + juce::String ((juce::int64) (start - m_begin)) + ": " + m_why
                                 + " at byte " + juce::String ((juce::int64) (m_failed_at - m_begin)));

                skip_to_next_value (std::max (m_failed_at, start + 1));
            }

            return juce::Result::ok();
        }

    private:
        static bool is_space (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        // JUCE's white space, by which a text of nothing else is no node.
        static bool is_blank (char c) { return is_space (c) || c == '\v' || c == '\f'; }

        static bool is_name_char (unsigned char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == ':' || c == '.' || c >= 0x80;
        }

        bool looking_at (std::string_view text) const
        {
            return (size_t) (m_end - m_p) >= text.size() && std::memcmp (m_p, text.data(), text.size()) == 0;
        }

        bool looking_at_ignoring_case (std::string_view text) const
        {
            if ((size_t) (m_end - m_p) < text.size())
                return false;

            for (size_t i = 0; i < text.size(); ++i)
                if (std::tolower ((unsigned char) m_p[i]) != text[i])
                    return false;

            return true;
        }

        // Notes the first cause, where it was met.
        bool fail (char const* why)
        {
            if (m_why == nullptr)
            {
                m_why = why;
                m_failed_at = m_p;
            }

            return false;
        }

        void skip_space()
        {
            while (m_p < m_end && is_space (*m_p))
                ++m_p;
        }

        // Past the next text, or at the end when there is none.
        bool skip_past (std::string_view text)
        {
            auto const at = std::string_view (m_p, (size_t) (m_end - m_p)).find (text);
            m_p = at == std::string_view::npos ? m_end : m_p + at + text.size();
            return at != std::string_view::npos;
        }

        // At the next VALUE tag from there, or at the end.
        void skip_to_next_value (char const* from)
        {
            m_p = std::min (from, m_end);

            while (skip_past ("<VALUE"))
            {
                if (m_p < m_end && (is_space (*m_p) || *m_p == '/' || *m_p == '>'))
                {
                    m_p -= 6;
                    return;
                }
            }
        }

        std::string_view read_name()
        {
            auto const start = m_p;

            while (m_p < m_end && is_name_char ((unsigned char) *m_p))
                ++m_p;

            return { start, (size_t) (m_p - start) };
        }

        // The declaration, comments and blanks before the root.
        bool skip_prolog()
        {
            for (;;)
            {
                skip_space();

                if (looking_at ("<?"))
                {
                    if (! skip_past ("?>"))
                        return fail ("a processing instruction left open");
                }
                else if (looking_at ("<!--"))
                {
                    if (! skip_past ("-->"))
                        return fail ("a comment left open");
                }
                else
                {
                    return true;
                }
            }
        }

        // At '&': appends the character the reference stands for. JUCE's five named entities
        // (in any case, as JUCE took them) and numeric references to a character; a reference
        // to no character (0, a surrogate, past U+10FFFF) is refused: JUCE's strings cannot hold
        // a zero, and would have cut the value there.
        bool read_reference (std::string& out)
        {
            ++m_p;
            static constexpr std::pair<std::string_view, char> named[] = {
                { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
            };

            for (auto const& [name, c] : named)
            {
                if (looking_at_ignoring_case (name))
                {
                    m_p += name.size();
                    out += c;
                    return true;
                }
            }

            if (m_p >= m_end || *m_p != '#')
                return fail ("an entity other than &amp; &quot; &apos; &lt; &gt;");

            ++m_p;
            auto const hex = m_p < m_end && (*m_p == 'x' || *m_p == 'X');
            m_p += hex ? 1 : 0;
            juce::uint64 code = 0;
            int digits = 0;

            for (; m_p < m_end && *m_p != ';'; ++m_p, ++digits)
            {
                auto const digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *m_p);

                if (digit < 0 || (! hex && digit > 9) || digits >= (hex ? 8 : 12))
                    return fail ("a character reference that is not a number");

                code = code * (hex ? 16 : 10) + (juce::uint64) digit;
            }

            if (m_p >= m_end)
                return fail ("a character reference without its ';'");

            if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return fail ("a reference to no character");

            ++m_p;
            append_utf8 (out, (juce::uint32) code);
            return true;
        }

        // At the opening quote: the value, its references read. Line ends stay as they stand.
        bool read_quoted (std::string& out)
        {
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return fail ("an attribute value without quotes");

            auto const quote = *m_p++;

            for (;;)
            {
                auto const start = m_p;

                while (m_p < m_end && *m_p != quote && *m_p != '&')
                    ++m_p;

                out.append (start, m_p);

                if (m_p >= m_end)
                    return fail ("an attribute value left open");

                if (*m_p == quote)
                {
                    ++m_p;
                    return true;
                }

                if (! read_reference (out))
                    return false;
            }
        }

        // After the tag's name: each attribute in its order (on_attribute (name, value), which
        // may take the value), up to and past the tag's end; whether the tag closed itself.
        template <typename On_Attribute>
        bool read_attributes (bool& empty, On_Attribute&& on_attribute)
        {
            for (;;)
            {
                skip_space();

                if (looking_at ("/>") || looking_at (">"))
                {
                    empty = *m_p == '/';
                    m_p += empty ? 2 : 1;
                    return true;
                }

                auto const name = read_name();

                if (name.empty())
                    return fail (m_p >= m_end ? "a tag left open" : "a character that has no place in a tag");

                skip_space();

                if (m_p >= m_end || *m_p != '=')
                    return fail ("an attribute without its value");

                ++m_p;
                skip_space();
                m_value.clear();

                if (! read_quoted (m_value))
                    return false;

                on_attribute (name, m_value);
            }
        }

        // Text up to the next tag, its references read and its line ends made '\n', as JUCE
        // read it; whether it holds more than white space.
        bool read_text (std::string& text, bool& used)
        {
            while (m_p < m_end && *m_p != '<')
            {
                if (*m_p == '&')
                {
                    auto const from = text.size();

                    if (! read_reference (text))
                        return false;

                    used = used || std::any_of (text.begin() + (std::ptrdiff_t) from, text.end(), [] (char c) { return ! is_blank (c); });
                    continue;
                }

                auto c = *m_p++;

                if (c == '\r')
                {
                    c = '\n';

                    if (m_p < m_end && *m_p == '\n')
                        ++m_p;
                }

                used = used || ! is_blank (c);
                text += c;
            }

            return true;
        }

        // The nodes inside an element up to and past its end tag, each appended to out (when
        // given: only the first with first_only) as JUCE writes it, after before_node(). The text
        // between two tags is one node, comments left out; a CDATA section is a text node of its
        // own; text of white space alone is no node.
        template <typename Before_Node>
        bool read_content (std::string_view name, std::string* out, Before_Node&& before_node, int depth, bool first_only)
        {
            std::string text;
            bool used = false;
            auto const node_done = [&] {
                if (first_only)
                    out = nullptr;
            };

            for (;;)
            {
                if (m_p >= m_end)
                    return fail ("an element left open");

                if (*m_p != '<')
                {
                    if (! read_text (text, used))
                        return false;

                    continue;
                }

                if (looking_at ("<!--"))
                {
                    if (! skip_past ("-->"))
                        return fail ("a comment left open");

                    continue;
                }

                if (used && out != nullptr)
                {
                    before_node();
                    append_escaped (*out, text, Xml_Escape::text);
                    node_done();
                }

                text.clear();
                used = false;

                if (looking_at ("</"))
                {
                    m_p += 2;
                    auto const closing = read_name();
                    skip_space();

                    if (closing != name || m_p >= m_end || *m_p != '>')
                        return fail ("an end tag that does not match its element");

                    ++m_p;
                    return true;
                }

                if (looking_at ("<![CDATA["))
                {
                    m_p += 9;
                    auto const start = m_p;

                    if (! skip_past ("]]>"))
                        return fail ("a CDATA section left open");

                    if (out != nullptr)
                    {
                        before_node();
                        append_escaped (*out, { start, (size_t) (m_p - 3 - start) }, Xml_Escape::text);
                        node_done();
                    }

                    continue;
                }

                if (looking_at ("<?"))
                    return fail ("a processing instruction");

                if (looking_at ("<!"))
                    return fail ("a document type or declaration");

                if (out != nullptr)
                    before_node();

                if (! read_element (out, depth + 1))
                    return false;

                node_done();
            }
        }

        // At '<': the element and all it holds, appended to out (when given) on one line as JUCE
        // writes it: its name and attributes as they stand, values escaped, "/>" when it holds
        // no node.
        bool read_element (std::string* out, int depth)
        {
            if (depth > max_xml_depth)
                return fail ("elements nested too deep");

            ++m_p;
            auto const name = read_name();

            if (name.empty())
                return fail ("a tag without a name");

            if (out != nullptr)
                (*out += '<').append (name);

            bool empty = false;
            auto const written = read_attributes (empty, [out] (std::string_view attribute, std::string& value) {
                if (out == nullptr)
                    return;

                (*out += ' ').append (attribute) += "=\"";
                append_escaped (*out, value, Xml_Escape::attribute);
                *out += '"';
            });

            if (! written)
                return false;

            auto open = false;   // whether out has the start tag's '>'

            if (! empty && ! read_content (name, out, [&] { if (! open) *out += '>'; open = true; }, depth, false))
                return false;

            if (out != nullptr)
                open ? ((*out += "</").append (name) += '>') : (*out += "/>");

            return true;
        }

        // At '<' of a node of the root: a VALUE's first name and value, or its first node's text.
        bool read_root_child (Pair_Appender& pairs)
        {
            if (looking_at ("<!--"))
                return skip_past ("-->") || fail ("a comment left open");

            if (looking_at ("<?"))
                return fail ("a processing instruction");

            if (looking_at ("<!"))
                return fail ("a document type, declaration or CDATA section");

            ++m_p;
            auto const tag = read_name();

            if (tag.empty())
                return fail ("a tag without a name");

            std::optional<std::string> name, val;
            bool empty = false;
            auto const read = read_attributes (empty, [&name, &val] (std::string_view attribute, std::string& value) {
                if (attribute == "name" && ! name)
                    name = std::move (value);
                else if (attribute == "val" && ! val)
                    val = std::move (value);
            });

            if (! read)
                return false;

            std::string node;
            auto has_node = false;

            if (! empty && ! read_content (tag, &node, [&has_node] { has_node = true; }, 1, true))
                return false;

            if (from_utf8 (tag).equalsIgnoreCase ("VALUE") && name && ! name->empty())
                pairs.set (from_utf8 (*name), from_utf8 (has_node ? node : val.value_or (std::string())));

            return true;
        }

        char const* const m_begin;
        char const* m_p;
        char const* const m_end;
        char const* m_why = nullptr;      // the cause of the present failure
        char const* m_failed_at = nullptr;
        std::string m_value;              // the attribute value being read
    };
}

juce::Result read_properties (void const* data, size_t size, juce::StringPairArray& values_out, juce::StringArray* unread_out)
{
    if (data == nullptr || size == 0)
        return juce::Result::fail ("no text");

    if (size > max_xml_bytes)
        return juce::Result::fail ("more than " + juce::String ((juce::int64) max_xml_bytes) + " bytes");

    auto const* bytes = static_cast<char const*> (data);

    if (auto const utf8 = check_utf8 (bytes, size); utf8.failed())
        return utf8;

    Pair_Appender pairs (values_out);
    return Properties_Reader (bytes, bytes + size).read (pairs, unread_out);
}

Settings_Check keep_aside_if_unreadable (juce::File const& file)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock bytes;
    juce::StringPairArray values (false);
    juce::StringArray unread;
    auto read = read_small_file (file, (juce::int64) max_xml_bytes, bytes);

    if (read.wasOk())
        read = read_properties (bytes.getData(), bytes.getSize(), values, &unread);

    if (read.wasOk() && unread.isEmpty())
        return {};

    // XML of another kind is no settings file this program wrote; it is left as it is, and the
    // file reads as invalid (nothing is read from it, nothing written over it).
    if (std::unique_ptr<juce::XmlElement> other; read.failed() && parse_xml (bytes.getData(), bytes.getSize(), other).wasOk())
        return {};

    auto const aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    auto const about = "The settings file " + file.getFullPathName() + " ";
    auto const first = unread.isEmpty() ? juce::String() : unread[0] + (unread.size() > 1 ? " and " + juce::String (unread.size() - 1) + " more" : juce::String());

    if (read.wasOk() && values.size() > 0)
    {
        auto const copied = write_file_atomically (aside, bytes.getData(), bytes.getSize());
        return { about + "holds values that cannot be read (" + first + ")."
                     + (copied.wasOk() ? " It was copied to " + aside.getFileName() + "; every other value is kept."
                                       : " It could not be copied aside (" + copied.getErrorMessage() + "); every other value is kept."),
                 true };
    }

    auto const why = read.failed() ? read.getErrorMessage() : "holds no value that can be read (" + first + ")";
    auto const moved = file.moveFileTo (aside);
    auto const report = about + "cannot be read: " + why
                        + (moved ? ". It was kept as " + aside.getFileName() + " and the settings start from their defaults."
                                 : ". It could not be kept aside: it is left as it is and not used.");
    return { report, moved };
}

juce::String keep_audio_setup_sound (juce::PropertiesFile& file)
{
    juce::String text;

    {
        juce::ScopedLock const lock (file.getLock());

        if (! file.containsKey (audio_setup_key))
            return {};

        text = file.getValue (audio_setup_key);
    }

    // JUCE's window stores no text when the audio runs on its default device (nobody chose
    // one), and reads no text, or blanks alone, as that default: nothing to mend or report.
    if (text.trim().isEmpty())
        return {};

    std::unique_ptr<juce::XmlElement> setup;
    auto read = text.getNumBytesAsUTF8() > max_audio_setup_bytes
                    ? juce::Result::fail ("it is longer than " + juce::String ((juce::int64) max_audio_setup_bytes) + " bytes")
                    : parse_xml (text, setup);

    if (read.wasOk() && ! setup->hasTagName ("DEVICESETUP"))
        read = juce::Result::fail ("its element is <" + setup->getTagName() + ">, not <DEVICESETUP>");

    if (read.failed())
    {
        file.removeValue (audio_setup_key);
        return "The audio set-up stored in " + file.getFile().getFullPathName() + " was removed (" + read.getErrorMessage()
               + "); the audio starts on its default device.";
    }

    if (auto const written = single_line_xml (*setup); written != text)
        file.setValue (audio_setup_key, written);

    return {};
}

juce::Result write_properties_file (juce::PropertiesFile& file)
{
    juce::ScopedLock const lock (file.getLock());
    auto const bytes = properties_bytes (file.getAllProperties());
    auto const written = write_file_atomically (file.getFile(), bytes.data(), bytes.size());

    if (written.wasOk())
        file.setNeedsToBeSaved (false);

    return written;
}

juce::Result save_properties_if_needed (juce::PropertiesFile& file)
{
    juce::ScopedLock const lock (file.getLock());
    return file.needsToBeSaved() ? write_properties_file (file) : juce::Result::ok();
}

namespace
{
    std::atomic<Failed_Save_Report> failed_save_report { nullptr };
}

void set_failed_save_report (Failed_Save_Report report)
{
    failed_save_report = report;
}

juce::Result save_properties_or_report (juce::PropertiesFile& file)
{
    auto const saved = save_properties_if_needed (file);

    if (saved.failed())
    {
        // The writer's reason names the file when it can; else the file goes first.
        auto const path = file.getFile().getFullPathName();
        auto const reason = saved.getErrorMessage();
        auto const message = reason.contains (path) ? reason : path + "\n" + reason;

        if (auto const report = failed_save_report.load())
            report ("Cannot open for writing", message);
        else
            juce::Logger::writeToLog ("Settings not written: " + message);
    }

    return saved;
}

//==============================================================================

class Settings_File::Delayed_Save : public juce::Timer
{
public:
    explicit Delayed_Save (Settings_File& file) : m_file (file) {}

    void timerCallback() override
    {
        stopTimer();
        save_properties_or_report (m_file);
    }

private:
    Settings_File& m_file;
};

namespace
{
    // The options JUCE keeps: it never saves, and starts no timer of its own.
    juce::PropertiesFile::Options never_saved_by_juce (juce::PropertiesFile::Options options)
    {
        options.doNotSave = true;
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

Settings_File::Settings_File (Options const& options)
    : juce::PropertiesFile (juce::File(), never_saved_by_juce (options)),
      m_delayed_save (std::make_unique<Delayed_Save> (*this)),
      m_delay_ms (options.millisecondsBeforeSaving)
{
    auto const file = options.getDefaultFile();
    juce::ScopedLock const lock (getLock());
    file_of (*this) = file;
    loaded_of (*this) = read_into (file, getAllProperties());

    if (! isValidFile())
        getAllProperties().clear();
}

Settings_File::~Settings_File()
{
    m_delayed_save->stopTimer();
    save_properties_if_needed (*this);
}

void Settings_File::propertyChanged()
{
    juce::PropertiesFile::propertyChanged();   // marks the file changed and tells its listeners

    if (m_delay_ms > 0)
        m_delayed_save->startTimer (m_delay_ms);
    else if (m_delay_ms == 0)
        save_properties_or_report (*this);
}

std::unique_ptr<Settings_File> open_window_settings (juce::PropertiesFile::Options const& options,
                                                     std::function<void (juce::String const&)> const& log)
{
    auto const check = keep_aside_if_unreadable (options.getDefaultFile());

    if (check.report.isNotEmpty())
        log (check.report);

    if (! check.safe_to_read)
        return nullptr;

    auto file = std::make_unique<Settings_File> (options);

    if (auto const report = keep_audio_setup_sound (*file); report.isNotEmpty())
        log (report);

    return file;
}

} // namespace kel_app
