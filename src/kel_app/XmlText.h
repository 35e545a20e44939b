#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <string>

namespace kel_app
{

// Every XML text the program reads from outside (files, the host's state, settings) goes through
// parse_xml. It never hangs and never reads past its input, whatever the bytes: the text must be
// UTF-8 without zero bytes, at most max_xml_bytes long and max_xml_depth deep, with one root
// element whose element and attribute names are valid XML names, and no processing instruction or
// document type anywhere but a leading XML declaration. Comments are dropped, and so is
// white space between elements. A failure names its cause and leaves root_out empty.
constexpr size_t max_xml_bytes = 64 * 1024 * 1024;
constexpr int max_xml_depth = 256;

juce::Result parse_xml (void const* data, size_t size, std::unique_ptr<juce::XmlElement>& root_out);
juce::Result parse_xml (juce::String const& text, std::unique_ptr<juce::XmlElement>& root_out);
// Reads a file of at most max_bytes and parses it; the failure's text follows the file's name
// ("is too large (N bytes)", "is not valid XML (...)").
juce::Result read_xml_file (juce::File const& file, juce::int64 max_bytes, std::unique_ptr<juce::XmlElement>& root_out);

// The program's XML writer, byte for byte as JUCE writes (so files read alike by every version):
// the characters JUCE counts as plain (ASCII letters, digits, blank and .,;:-()_+=?!$#@[]/|*%~{}'\)
// stand as they are, & " > < as their named entities, line ends as they are in text and as
// numeric entities in attributes, every other character as a numeric entity ("&#233;").
enum class Xml_Escape
{
    attribute,   // line ends too are entities: an attribute value keeps them
    text
};
void append_escaped_xml (std::string& out, juce::String const& text, Xml_Escape escape);
// The element as JUCE's toString (TextFormat().singleLine().withoutHeader()) writes it.
juce::String single_line_xml (juce::XmlElement const& element);

// Whether the bytes are whole UTF-8 sequences without a zero byte, overlong forms, surrogates or
// code points above U+10FFFF.
juce::Result check_utf8 (void const* data, size_t size);

// Stored states come from files and hosts whose tags may differ in case.
inline juce::XmlElement const* find_child_ignoring_case (juce::XmlElement const& parent, juce::StringRef tag)
{
    for (auto const* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

} // namespace kel_app
