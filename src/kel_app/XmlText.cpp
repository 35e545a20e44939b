#include "kel_app/XmlText.h"
#include "kel_app/JucePrivate.h"
#include "kel_app/SafeFile.h"
#include "kel_app/TextSet.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kel_app
{

namespace
{
    // Bytes a UTF-8 sequence starting with this lead byte has, or 0 when it cannot start one.
    int sequence_length (juce::uint8 lead)
    {
        if (lead < 0x80) return 1;
        if (lead >= 0xc2 && lead <= 0xdf) return 2;
        if (lead >= 0xe0 && lead <= 0xef) return 3;
        if (lead >= 0xf0 && lead <= 0xf4) return 4;
        return 0;
    }

    // The allowed range of the second byte, which rules out overlong forms, surrogates and code
    // points above U+10FFFF.
    bool second_byte_ok (juce::uint8 lead, juce::uint8 second)
    {
        switch (lead)
        {
            case 0xe0: return second >= 0xa0 && second <= 0xbf;
            case 0xed: return second >= 0x80 && second <= 0x9f;
            case 0xf0: return second >= 0x90 && second <= 0xbf;
            case 0xf4: return second >= 0x80 && second <= 0x8f;
            default:   return second >= 0x80 && second <= 0xbf;
        }
    }

    juce::Result fail_at (juce::String const& why, size_t offset)
    {
        return juce::Result::fail (why + " at byte " + juce::String ((juce::int64) offset));
    }

    bool is_allowed_node (pugi::xml_node const& node)
    {
        switch (node.type())
        {
            case pugi::node_element:
            case pugi::node_pcdata:
            case pugi::node_cdata:
            case pugi::node_comment:
                return true;
            case pugi::node_null:
            case pugi::node_document:
            case pugi::node_pi:
            case pugi::node_declaration:
            case pugi::node_doctype:
            default:
                return false;
        }
    }

    // The element's attribute list, the identifier pool's array and lock, and an identifier's
    // text are the framework's private members (JucePrivate.h says why each is needed).
    using juce_private::attribute_list_of;
    using juce_private::lock_of;
    using juce_private::name_of;
    using juce_private::strings_of;

    // The numbers of the addresses in their order: a radix sort, 11 bits at a time, of their
    // offsets from the lowest (the allocator's blocks are 16 bytes apart).
    std::vector<uint32_t> address_order (std::vector<std::uintptr_t> const& addresses)
    {
        constexpr int digit_bits = 11;
        auto const [lowest, highest] = std::minmax_element (addresses.begin(), addresses.end());
        std::vector<uint32_t> order (addresses.size()), spare (addresses.size());

        for (size_t i = 0; i < order.size(); ++i)
            order[i] = (uint32_t) i;

        for (int shift = 4; shift < 64 && ((*highest - *lowest) >> shift) != 0; shift += digit_bits)
        {
            std::array<size_t, (1 << digit_bits) + 1> starts {};
            auto const digit = [&, low = *lowest] (uint32_t i) {
                return (size_t) ((addresses[i] - low) >> shift) & ((1 << digit_bits) - 1);
            };

            for (auto const i : order)
                ++starts[digit (i) + 1];

            for (size_t d = 1; d < starts.size(); ++d)
                starts[d] += starts[d - 1];

            for (auto const i : order)
                spare[starts[digit (i)]++] = i;

            order.swap (spare);
        }

        return order;
    }

    // Lets the strings go in the order of their texts' addresses. Let go in any other order (the
    // pool's is that of the texts), the blocks the allocator hands out next lie scattered, and the
    // next document's elements with them.
    void let_go_in_address_order (std::vector<juce::String>& strings)
    {
        std::vector<std::uintptr_t> addresses (strings.size());

        for (size_t i = 0; i < strings.size(); ++i)
            addresses[i] = reinterpret_cast<std::uintptr_t> (strings[i].getCharPointer().getAddress());

        if (! strings.empty())
            for (auto const i : address_order (addresses))
                strings[i] = juce::String();

        strings.clear();
    }

    using Attribute_List = std::remove_reference_t<decltype (attribute_list_of (std::declval<juce::XmlElement&>()))>;
    using Attribute_Node = std::remove_pointer_t<decltype (std::declval<Attribute_List&>().get())>;

    // Every element and attribute name of a document, numbered in the order the copy reads them
    // (an element's name, its attributes, then its children), with its identifier, or none when
    // XML does not allow the name. Equal names are grouped in a hashed set, which also finds an
    // attribute given twice on one element. The names no thread holds yet join the framework's
    // identifiers in the order of their text: it keeps them all in one sorted array, and names
    // added in a random order would each move all the names above them. Every step takes time in
    // proportion to the names' bytes, whatever the names are.
    // The identifiers are also kept per thread: making one takes the framework's process-wide
    // lock and a search of every name ever made, and a patch file has hundreds. A thread keeps a
    // few thousand at most.
    //
    // Threads: made and used by one parse, on the thread that parses.
    class Names
    {
    public:
        explicit Names (pugi::xml_node const& root)
        {
            std::vector<std::string_view> texts;   // by name number
            std::vector<size_t> elements;          // by name number: an attribute's element

            walk (root, [&] (char const* utf8, size_t element) {
                texts.emplace_back (utf8);
                elements.push_back (element);
            });

            // Sized once for every name: the set never grows on the way.
            m_texts = Text_Set (texts.size());
            m_distinct_of.reserve (texts.size());

            for (auto const text : texts)
                m_distinct_of.push_back (m_texts.add (text).first);

            find_repeats (elements);
            m_nodes.resize (m_distinct_of.size());
            m_identifiers.resize (m_texts.size());
            auto fresh = find_fresh();
            make_all (fresh);
        }

        // The number of the next name the copy reads.
        size_t next() { return m_next++; }

        // The name's identifier; null when XML does not allow it.
        juce::Identifier const* identifier (size_t name) const
        {
            auto const& made = m_identifiers[m_distinct_of[name]];
            return made ? &*made : nullptr;
        }

        // An attribute's first appearance on its element (the attribute itself when it is the first).
        size_t first_of (size_t name) const { return m_first_of[name]; }

        Attribute_Node*& node (size_t name) { return m_nodes[name]; }

    private:
        // Identifiers made before, and their texts (views of the identifiers' own).
        struct Kept
        {
            Text_Set texts;
            std::vector<juce::Identifier> identifiers;   // by number in texts
        };

        static constexpr size_t no_element = ~(size_t) 0;   // the name of an element
        static constexpr size_t max_kept = 4096;

        static Kept& kept()
        {
            thread_local Kept names;
            return names;
        }

        void find_repeats (std::vector<size_t> const& elements)
        {
            std::vector<size_t> last_element (m_texts.size(), no_element);   // by distinct text
            std::vector<size_t> first_on_element (m_texts.size());          // by distinct text
            m_first_of.resize (elements.size());

            for (size_t name = 0; name < elements.size(); ++name)
            {
                auto const text = m_distinct_of[name];
                m_first_of[name] = name;

                if (elements[name] == no_element)
                    continue;

                if (last_element[text] == elements[name])
                {
                    m_first_of[name] = first_on_element[text];
                    continue;
                }

                last_element[text] = elements[name];
                first_on_element[text] = name;
            }
        }

        // The texts of a document that no identifier this thread holds has, and XML allows, in
        // the order the document first has them.
        struct Fresh
        {
            std::vector<size_t> slots;   // the distinct text
            std::vector<juce::String> texts;
        };

        // Takes the identifiers this thread holds, and returns the rest.
        Fresh find_fresh()
        {
            Fresh fresh;

            for (size_t text = 0; text < m_texts.size(); ++text)
            {
                auto const view = m_texts.text (text);

                if (auto const found = kept().texts.find (m_texts, text); found != Text_Set::npos)
                {
                    m_identifiers[text] = kept().identifiers[found];
                    continue;
                }

                auto name = juce::String::fromUTF8 (view.data(), (int) view.size());

                if (! juce::XmlElement::isValidXmlName (name))
                    continue;

                fresh.slots.push_back (text);
                fresh.texts.push_back (std::move (name));
            }

            return fresh;
        }

        // The identifiers of the fresh texts. A few are looked up one by one; many (a sixteenth
        // of the framework's array or more) are sorted and merged into the array in one pass,
        // under its lock, instead of a search of the whole array each. The pass also drops the
        // names nothing holds any more (those of earlier documents): the framework's own clean-up
        // moves every name above each one it drops, which after a document of many new names
        // would take the product of the two counts. The identifiers are then made in the order
        // of the document, which is the order the texts were made in memory.
        void make_all (Fresh& fresh)
        {
            auto& pool = juce::StringPool::getGlobalPool();
            juce::ScopedLock const lock (lock_of (pool));
            auto& strings = strings_of (pool);

            if (fresh.texts.size() * 16 < (size_t) strings.size())
            {
                for (size_t i = 0; i < fresh.texts.size(); ++i)
                    keep (fresh.slots[i], juce::Identifier (fresh.texts[i]));

                return;
            }

            std::vector<std::string_view> views;   // by fresh text
            std::vector<size_t> order (fresh.texts.size());

            for (size_t i = 0; i < order.size(); ++i)
            {
                views.push_back (m_texts.text (fresh.slots[i]));
                order[i] = i;
            }

            sort_texts (views, order);
            std::vector<int> pooled_at (order.size());   // by fresh text: its place in the new array
            juce::Array<juce::String> merged;
            merged.ensureStorageAllocated (strings.size() + (int) order.size());
            int at = 0;
            std::vector<juce::String> unheld;
            auto const keep_held = [&merged, &unheld] (juce::String& held) {
                if (held.getReferenceCount() > 1)
                    merged.add (std::move (held));
                else
                    unheld.push_back (std::move (held));
            };
            auto const pooled_text = [&strings] (int i) { return std::string_view (strings.getReference (i).toRawUTF8()); };

            for (auto const i : order)
            {
                while (at < strings.size() && pooled_text (at) < views[i])
                    keep_held (strings.getReference (at++));

                auto const known = at < strings.size() && pooled_text (at) == views[i];
                pooled_at[i] = merged.size();
                merged.add (std::move (known ? strings.getReference (at++) : fresh.texts[i]));
            }

            while (at < strings.size())
                keep_held (strings.getReference (at++));

            strings.swapWith (merged);
            let_go_in_address_order (unheld);

            for (size_t i = 0; i < pooled_at.size(); ++i)
            {
                juce::Identifier identifier;
                name_of (identifier) = strings.getReference (pooled_at[i]);
                keep (fresh.slots[i], identifier);
            }
        }

        void keep (size_t slot, juce::Identifier const& identifier)
        {
            m_identifiers[slot] = identifier;
            auto& held = kept();

            if (held.identifiers.size() >= max_kept)
                return;

            held.identifiers.push_back (identifier);
            auto const& text = held.identifiers.back().toString();
            held.texts.add ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
        }

        // Every name of the elements that copy_element reaches, in its order, without recursion:
        // the root is at depth 0, and nothing below max_xml_depth is copied. Attributes are
        // visited with the number of their element, element names with no_element.
        template <typename Visit>
        static void walk (pugi::xml_node const& root, Visit&& visit)
        {
            auto node = root;
            auto depth = 0;
            size_t elements = 0;

            for (;;)
            {
                if (node.type() == pugi::node_element)
                {
                    visit (node.name(), no_element);

                    for (auto const& attribute : node.attributes())
                        visit (attribute.name(), elements);

                    ++elements;
                }

                if (node.first_child() && depth < max_xml_depth)
                {
                    node = node.first_child();
                    ++depth;
                    continue;
                }

                while (node != root && ! node.next_sibling())
                {
                    node = node.parent();
                    --depth;
                }

                if (node == root)
                    return;

                node = node.next_sibling();
            }
        }

        Text_Set m_texts;                                   // the distinct texts
        std::vector<size_t> m_distinct_of;                  // by name number: into m_texts
        std::vector<size_t> m_first_of;                     // by name number
        std::vector<Attribute_Node*> m_nodes;               // by name number: the node made for it
        std::vector<std::optional<juce::Identifier>> m_identifiers;   // by distinct text
        size_t m_next = 0;
    };

    // Appends the attributes in the order of their first appearance; a name given twice keeps
    // its place and takes its last value, as setAttribute does. Each node joins the element's
    // list as it is made, so the element owns it whatever happens next.
    juce::Result copy_attributes (pugi::xml_node const& from, juce::XmlElement& to, Names& names)
    {
        Attribute_List::Appender appender (attribute_list_of (to));

        for (auto const& attribute : from.attributes())
        {
            auto const name = names.next();
            auto const* identifier = names.identifier (name);

            if (identifier == nullptr)
                return juce::Result::fail ("the attribute name \"" + juce::String::fromUTF8 (attribute.name()) + "\" is not valid");

            auto value = juce::String::fromUTF8 (attribute.value());

            if (auto const first = names.first_of (name); first != name)
            {
                names.node (first)->value = std::move (value);
                continue;
            }

            names.node (name) = new Attribute_Node (*identifier, value);
            appender.append (names.node (name));
        }

        return juce::Result::ok();
    }

    // Copies one element and everything below it, or says why it cannot.
    juce::Result copy_element (pugi::xml_node const& from, std::unique_ptr<juce::XmlElement>& to, Names& names,
                               int depth);

    juce::Result copy_children (pugi::xml_node const& from, juce::XmlElement& to, Names& names, int depth)
    {
        // Gathered first and linked from the last: XmlElement appends by walking its whole list.
        std::vector<std::unique_ptr<juce::XmlElement>> children;

        for (auto child = from.first_child(); child; child = child.next_sibling())
        {
            if (! is_allowed_node (child))
                return juce::Result::fail ("a processing instruction or declaration inside <" + to.getTagName() + ">");

            if (child.type() == pugi::node_comment)
                continue;

            if (child.type() != pugi::node_element)
            {
                children.emplace_back (juce::XmlElement::createTextElement (juce::String::fromUTF8 (child.value())));
                continue;
            }

            std::unique_ptr<juce::XmlElement> element;

            if (auto const copied = copy_element (child, element, names, depth + 1); copied.failed())
                return copied;

            children.push_back (std::move (element));
        }

        for (auto it = children.rbegin(); it != children.rend(); ++it)
            to.prependChildElement (it->release());

        return juce::Result::ok();
    }

    juce::Result copy_element (pugi::xml_node const& from, std::unique_ptr<juce::XmlElement>& to, Names& names,
                               int depth)
    {
        if (depth > max_xml_depth)
            return juce::Result::fail ("elements nested deeper than " + juce::String (max_xml_depth));

        auto const* tag = names.identifier (names.next());

        if (tag == nullptr)
            return juce::Result::fail ("the element name \"" + juce::String::fromUTF8 (from.name()) + "\" is not valid");

        to = std::make_unique<juce::XmlElement> (*tag);

        if (auto const attributes = copy_attributes (from, *to, names); attributes.failed())
            return attributes;

        return copy_children (from, *to, names, depth);
    }

    // pugixml writes a character reference's character into its text as it stands: one to the
    // character 0 would end the value there ("x&#0;y" would read as "x"), and surrogates or
    // numbers past U+10FFFF make no character. Such a reference is refused wherever it stands,
    // in a comment or CDATA section too.
    juce::Result check_references (char const* bytes, size_t size)
    {
        std::string_view const text (bytes, size);

        for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
        {
            auto p = at + 2;
            auto const hex = p < size && text[p] == 'x';
            p += hex ? 1 : 0;
            juce::uint64 code = 0;
            auto const first_digit = p;

            for (; p < size && text[p] != ';'; ++p)
            {
                auto const digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[p]);

                if (digit < 0 || (! hex && digit > 9))
                    break;

                code = std::min<juce::uint64> (code * (hex ? 16 : 10) + (juce::uint64) digit, 0x110000);
            }

            // Not a reference pugixml reads (no digits, no ';'): it keeps the text as it stands.
            if (p == first_digit || p >= size || text[p] != ';')
                continue;

            if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return fail_at ("a reference to no character", at);
        }

        return juce::Result::ok();
    }

    juce::Result check_top_level (pugi::xml_document const& document, pugi::xml_node& root)
    {
        for (auto node = document.first_child(); node; node = node.next_sibling())
        {
            switch (node.type())
            {
                case pugi::node_declaration:
                    if (node != document.first_child())
                        return juce::Result::fail ("an XML declaration after the start");
                    break;
                case pugi::node_comment:
                    break;
                case pugi::node_element:
                    if (root)
                        return juce::Result::fail ("more than one root element");
                    root = node;
                    break;
                case pugi::node_null:
                case pugi::node_document:
                case pugi::node_pcdata:
                case pugi::node_cdata:
                case pugi::node_pi:
                case pugi::node_doctype:
                default:
                    return juce::Result::fail ("a processing instruction or document type outside the root element");
            }
        }

        return root ? juce::Result::ok() : juce::Result::fail ("no root element");
    }
}

namespace
{
    // The characters JUCE's writer leaves as they are.
    bool is_plain_xml_char (juce::uint32 c)
    {
        if (c >= 128)
            return false;

        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find ((char) c) != std::string_view::npos;
    }

    void append_utf8 (std::string& out, juce::String const& text)
    {
        out.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // "<tag name="value" ...", attributes in their order.
    void append_start_tag (std::string& out, juce::XmlElement const& element)
    {
        out += '<';
        append_utf8 (out, element.getTagName());

        for (auto const* node = attribute_list_of (const_cast<juce::XmlElement&> (element)).get(); node != nullptr;
             node = node->nextListItem)
        {
            out += ' ';
            append_utf8 (out, node->name.toString());
            out += "=\"";
            append_escaped_xml (out, node->value, Xml_Escape::attribute);
            out += '"';
        }
    }
}

void append_escaped_xml (std::string& out, juce::String const& text, Xml_Escape escape)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        auto const c = (juce::uint32) t.getAndAdvance();

        if (is_plain_xml_char (c))
        {
            out += (char) c;
            continue;
        }

        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '>': out += "&gt;"; break;
            case '<': out += "&lt;"; break;
            case '\n':
            case '\r':
                if (escape == Xml_Escape::text)
                {
                    out += (char) c;
                    break;
                }
                [[fallthrough]];
            default:
                out += "&#";
                out += std::to_string (c);
                out += ';';
                break;
        }
    }
}

juce::String single_line_xml (juce::XmlElement const& element)
{
    std::string out;
    std::vector<juce::XmlElement const*> parents;   // the open elements above node
    auto const* node = &element;

    for (;;)
    {
        if (node->isTextElement())
        {
            append_escaped_xml (out, node->getText(), Xml_Escape::text);
        }
        else
        {
            append_start_tag (out, *node);

            if (auto const* child = node->getFirstChildElement())
            {
                out += '>';
                parents.push_back (node);
                node = child;
                continue;
            }

            out += "/>";
        }

        while (! parents.empty() && node->getNextElement() == nullptr)
        {
            node = parents.back();
            parents.pop_back();
            out += "</";
            append_utf8 (out, node->getTagName());
            out += '>';
        }

        if (parents.empty())
            break;

        node = node->getNextElement();
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::Result check_utf8 (void const* data, size_t size)
{
    auto const* bytes = static_cast<juce::uint8 const*> (data);

    for (size_t i = 0; i < size;)
    {
        auto const length = (size_t) sequence_length (bytes[i]);

        if (bytes[i] == 0)
            return fail_at ("a zero byte", i);

        if (length == 0 || i + length > size)
            return fail_at ("text that is not UTF-8", i);

        if (length > 1 && ! second_byte_ok (bytes[i], bytes[i + 1]))
            return fail_at ("text that is not UTF-8", i);

        for (size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return fail_at ("text that is not UTF-8", i);

        i += length;
    }

    return juce::Result::ok();
}

juce::Result parse_xml (void const* data, size_t size, std::unique_ptr<juce::XmlElement>& root_out)
{
    root_out.reset();

    if (data == nullptr || size == 0)
        return juce::Result::fail ("no text");

    if (size > max_xml_bytes)
        return juce::Result::fail ("more than " + juce::String ((juce::int64) max_xml_bytes) + " bytes");

    // A byte-order mark is no part of the text.
    auto const* bytes = static_cast<char const*> (data);
    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (auto const utf8 = check_utf8 (bytes, size); utf8.failed())
        return utf8;

    if (auto const references = check_references (bytes, size); references.failed())
        return references;

    pugi::xml_document document;
    auto const options = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi | pugi::parse_doctype
                         | pugi::parse_comments;
    auto const parsed = document.load_buffer (bytes, size, options, pugi::encoding_utf8);

    if (! parsed)
        return fail_at (parsed.description(), (size_t) parsed.offset);

    pugi::xml_node root;

    if (auto const top = check_top_level (document, root); top.failed())
        return top;

    Names names (root);
    auto const copied = copy_element (root, root_out, names, 0);

    if (copied.failed())
        root_out.reset();

    return copied;
}

juce::Result parse_xml (juce::String const& text, std::unique_ptr<juce::XmlElement>& root_out)
{
    return parse_xml (text.toRawUTF8(), text.getNumBytesAsUTF8(), root_out);
}

juce::Result read_xml_file (juce::File const& file, juce::int64 max_bytes, std::unique_ptr<juce::XmlElement>& root_out)
{
    root_out.reset();
    juce::MemoryBlock bytes;

    if (auto const read = read_small_file (file, max_bytes, bytes); read.failed())
        return read;

    if (auto const parsed = parse_xml (bytes.getData(), bytes.getSize(), root_out); parsed.failed())
        return juce::Result::fail ("is not valid XML (" + parsed.getErrorMessage() + ")");

    return juce::Result::ok();
}

} // namespace kel_app
