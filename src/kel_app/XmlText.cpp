#include "kel_app/XmlText.h"
#include "kel_app/SafeFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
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
            default:
                return false;
        }
    }

    // XmlElement offers setAttribute alone, which walks every attribute the element already has
    // for one of the same name: an element of n attributes would cost n * n / 2 steps. The reader
    // appends to the element's list itself. The list is private, and the one way to reach a
    // private member without being its friend is an explicit instantiation, whose arguments are
    // exempt from access checks; the JUCE version is fixed by the build.
    auto& attribute_list_of (juce::XmlElement& element);

    template <auto list>
    struct Attribute_List_Access
    {
        friend auto& attribute_list_of (juce::XmlElement& element) { return element.*list; }
    };

    template struct Attribute_List_Access<&juce::XmlElement::attributes>;

    using Attribute_List = std::remove_reference_t<decltype (attribute_list_of (std::declval<juce::XmlElement&>()))>;
    using Attribute_Node = std::remove_pointer_t<decltype (std::declval<Attribute_List&>().get())>;

    // Every element and attribute name of a document: its identifier, or none when XML does
    // not allow the name, and the attribute of that name on the element being copied. The
    // identifiers are made before the copy, in the order of their text: the framework keeps
    // every identifier in one sorted array, and names made in a random order would each move
    // all the names above them. They are also kept per thread: making one takes the framework's
    // process-wide lock and a search of every name ever made, and a patch file has hundreds. A
    // thread keeps a few thousand at most.
    //
    // Threads: made and used by one parse, on the thread that parses.
    class Names
    {
    public:
        struct Name
        {
            std::optional<juce::Identifier> identifier;
            Attribute_Node* attribute = nullptr;   // on the element numbered element
            size_t element = 0;
        };

        explicit Names (pugi::xml_node const& root)
        {
            std::vector<std::string_view> fresh;

            walk (root, [&] (char const* utf8)
            {
                auto const [entry, added] = m_names.try_emplace (utf8);

                if (! added)
                    return;

                if (auto const found = kept().find (utf8); found != kept().end())
                    entry->second.identifier = found->second;
                else
                    fresh.push_back (entry->first);
            });

            std::sort (fresh.begin(), fresh.end());

            for (auto const name : fresh)
                m_names[name].identifier = make (name);
        }

        // The name's entry; null for a name below the depth the copy reaches.
        Name* find (char const* utf8)
        {
            auto const found = m_names.find (utf8);
            return found != m_names.end() ? &found->second : nullptr;
        }

        // A number for each element whose attributes are copied, from 1.
        size_t next_element() { return ++m_elements; }

    private:
        using Kept = std::unordered_map<std::string, juce::Identifier>;

        static Kept& kept()
        {
            thread_local Kept names;
            return names;
        }

        static std::optional<juce::Identifier> make (std::string_view utf8)
        {
            constexpr size_t max_kept = 4096;
            auto const name = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());

            if (! juce::XmlElement::isValidXmlName (name))
                return std::nullopt;

            juce::Identifier const identifier (name);

            if (kept().size() < max_kept)
                kept().emplace (utf8, identifier);

            return identifier;
        }

        // Every name of the elements that copy_element reaches, without recursion: the root is
        // at depth 0, and nothing below max_xml_depth is copied.
        template <typename Visit>
        static void walk (pugi::xml_node const& root, Visit&& visit)
        {
            auto node = root;
            auto depth = 0;

            for (;;)
            {
                if (node.type() == pugi::node_element)
                {
                    visit (node.name());

                    for (auto const& attribute : node.attributes())
                        visit (attribute.name());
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

        std::unordered_map<std::string_view, Name> m_names;
        size_t m_elements = 0;
    };

    // Appends the attributes in the order of their first appearance; a name given twice keeps
    // its place and takes its last value, as setAttribute does. Each node joins the element's
    // list as it is made, so the element owns it whatever happens next.
    juce::Result copy_attributes (pugi::xml_node const& from, juce::XmlElement& to, Names& names)
    {
        Attribute_List::Appender appender (attribute_list_of (to));
        auto const element = names.next_element();

        for (auto const& attribute : from.attributes())
        {
            auto* name = names.find (attribute.name());

            if (name == nullptr || ! name->identifier)
                return juce::Result::fail ("the attribute name \"" + juce::String::fromUTF8 (attribute.name()) + "\" is not valid");

            auto value = juce::String::fromUTF8 (attribute.value());

            if (name->element == element)
            {
                name->attribute->value = std::move (value);
                continue;
            }

            name->attribute = new Attribute_Node (*name->identifier, value);
            name->element = element;
            appender.append (name->attribute);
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

        auto const* tag = names.find (from.name());

        if (tag == nullptr || ! tag->identifier)
            return juce::Result::fail ("the element name \"" + juce::String::fromUTF8 (from.name()) + "\" is not valid");

        to = std::make_unique<juce::XmlElement> (*tag->identifier);

        if (auto const attributes = copy_attributes (from, *to, names); attributes.failed())
            return attributes;

        return copy_children (from, *to, names, depth);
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
                default:
                    return juce::Result::fail ("a processing instruction or document type outside the root element");
            }
        }

        return root ? juce::Result::ok() : juce::Result::fail ("no root element");
    }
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

Settings_Check keep_aside_if_unreadable (juce::File const& file)
{
    if (! file.existsAsFile())
        return {};

    std::unique_ptr<juce::XmlElement> root;
    auto const read = read_xml_file (file, max_xml_bytes, root);

    if (read.wasOk())
        return {};

    auto const aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    auto const moved = file.moveFileTo (aside);
    auto const report = "The settings file " + file.getFullPathName() + " " + read.getErrorMessage()
                        + (moved ? ". It was kept as " + aside.getFileName() + " and the settings start from their defaults."
                                 : ". It could not be kept aside: it is left as it is and not used.");
    return { report, moved };
}

} // namespace kel_app
