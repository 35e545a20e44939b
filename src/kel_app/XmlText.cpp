#include "kel_app/XmlText.h"
#include "kel_app/SafeFile.h"

#include <pugixml.hpp>

#include <optional>
#include <string>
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

    // Copies one element and everything below it, or says why it cannot.
    juce::Result copy_element (pugi::xml_node const& from, std::unique_ptr<juce::XmlElement>& to, int depth);

    juce::Result copy_children (pugi::xml_node const& from, juce::XmlElement& to, int depth)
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

            if (auto const copied = copy_element (child, element, depth + 1); copied.failed())
                return copied;

            children.push_back (std::move (element));
        }

        for (auto it = children.rbegin(); it != children.rend(); ++it)
            to.prependChildElement (it->release());

        return juce::Result::ok();
    }

    // The identifier of an element or attribute name, or none when XML does not allow the name.
    // Names are kept per thread: making one takes the framework's process-wide lock and a search
    // of every name ever made, and a patch file has hundreds. A thread keeps a few thousand at most.
    std::optional<juce::Identifier> xml_name (char const* utf8)
    {
        constexpr size_t max_kept = 4096;
        thread_local std::unordered_map<std::string, juce::Identifier> kept;

        if (auto const found = kept.find (utf8); found != kept.end())
            return found->second;

        auto const name = juce::String::fromUTF8 (utf8);

        if (! juce::XmlElement::isValidXmlName (name))
            return std::nullopt;

        juce::Identifier const identifier (name);

        if (kept.size() < max_kept)
            kept.emplace (utf8, identifier);

        return identifier;
    }

    juce::Result copy_element (pugi::xml_node const& from, std::unique_ptr<juce::XmlElement>& to, int depth)
    {
        if (depth > max_xml_depth)
            return juce::Result::fail ("elements nested deeper than " + juce::String (max_xml_depth));

        auto const tag = xml_name (from.name());

        if (! tag)
            return juce::Result::fail ("the element name \"" + juce::String::fromUTF8 (from.name()) + "\" is not valid");

        to = std::make_unique<juce::XmlElement> (*tag);

        for (auto const& attribute : from.attributes())
        {
            auto const name = xml_name (attribute.name());

            if (! name)
                return juce::Result::fail ("the attribute name \"" + juce::String::fromUTF8 (attribute.name()) + "\" is not valid");

            to->setAttribute (*name, juce::String::fromUTF8 (attribute.value()));
        }

        return copy_children (from, *to, depth);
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

    auto const copied = copy_element (root, root_out, 0);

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
