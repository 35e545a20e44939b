#include "kel_app/SettingsFile.h"
#include "kel_app/XmlText.h"
#include "support/platform/TempHome.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <thread>

using kel_app::parse_xml;

namespace
{

std::unique_ptr<juce::XmlElement> parsed (std::string const& text, juce::Result* result = nullptr)
{
    std::unique_ptr<juce::XmlElement> root;
    auto const r = parse_xml (text.data(), text.size(), root);

    if (result != nullptr)
        *result = r;

    return root;
}

TEST (XmlText, RefusesWhatWouldHangOrOverreadAndSaysWhy)
{
    struct Case
    {
        char const* name;
        std::string text;
        char const* reason;   // part of the error text
    };

    Case const cases[] = {
        { "instruction then text in an element", "<a><?x?>b</a>", "processing instruction" },
        { "instruction alone in an element", "<Patch><?pi data?></Patch>", "processing instruction" },
        { "instruction after the root", "<a/><?x?>", "processing instruction" },
        { "cut-off 5-byte lead", "<a>\xF8", "not UTF-8" },
        { "lone continuation byte", "<a name=\"\x80\"/>", "not UTF-8" },
        { "overlong slash", "<a>\xC0\xAF</a>", "not UTF-8" },
        { "surrogate", "<a>\xED\xA0\x80</a>", "not UTF-8" },
        { "sequence cut by the end", "<a>\xE2\x82", "not UTF-8" },
        { "zero byte", std::string ("<a>\0</a>", 8), "zero byte" },
        { "element name JUCE refuses", "<-x/>", "" },
        { "attribute name JUCE refuses", "<Patch name=\"Lead\" 2x=\"v\"/>", "" },
        { "unclosed element", "<Patch><Parameters a=\"1\"/>", "" },
        { "two roots", "<a/><b/>", "more than one root" },
        { "no root", "<!-- nothing -->", "" },
        { "empty", "", "no text" },
        // References to no character: the first would cut the value after "x".
        { "a reference to 0 in a text", "<a>x&#0;y</a>", "reference to no character" },
        { "a reference to 0 in an attribute", "<a v=\"x&#x0;y\"/>", "reference to no character" },
        { "a reference to 0 in many digits", "<a v=\"&#0000000000000000000;\"/>", "reference to no character" },
        { "a reference to a surrogate", "<a>&#xD800;</a>", "reference to no character" },
        { "a reference past the last character", "<a>&#1114112;</a>", "reference to no character" },
        { "a reference whose number overflows to 0", "<a>&#x10000000000000000;</a>", "reference to no character" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto result = juce::Result::ok();
        EXPECT_EQ (parsed (c.text, &result), nullptr);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
    }
}

TEST (XmlText, ReadsWhatTheProgramAndOldFilesWrite)
{
    auto const root = parsed ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!-- a bank -->\n"
                              "<Knobforge-Reruzov version=\"2\">\n"
                              "  <Patch name=\"Br&#228;ss &amp; Str&#xE4;ngs\" cat=\"3\">\n"
                              "    <Parameters Pan_Synth1=\"64\"/>\n"
                              "    <Notes><![CDATA[<raw> & text]]></Notes>\n"
                              "    <Text>caf\xC3\xA9 \xF0\x9F\x8E\xB9</Text>\n"
                              "  </Patch>\n"
                              "</Knobforge-Reruzov>\n");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Knobforge-Reruzov");
    EXPECT_EQ (root->getIntAttribute ("version"), 2);
    EXPECT_EQ (root->getNumChildElements(), 1) << "white space between elements is dropped";

    auto const* patch = root->getChildByName ("Patch");
    ASSERT_NE (patch, nullptr);
    EXPECT_EQ (patch->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("Br\xC3\xA4ss & Str\xC3\xA4ngs")));
    EXPECT_EQ (patch->getChildByName ("Parameters")->getIntAttribute ("Pan_Synth1"), 64);
    EXPECT_EQ (patch->getChildByName ("Notes")->getAllSubText(), "<raw> & text");
    EXPECT_EQ (patch->getChildByName ("Text")->getAllSubText(),
               juce::String (juce::CharPointer_UTF8 ("caf\xC3\xA9 \xF0\x9F\x8E\xB9")));

    // What JUCE writes reads back the same.
    auto const again = parsed (root->toString().toStdString());
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isEquivalentTo (root.get(), false));
}

// Any number of attributes is read, in the order written and each name once: a name given
// twice keeps its first place and takes its last value, as setAttribute keeps it. The large case
// is a hostile file's (one element, tens of thousands of names never seen before).
TEST (XmlText, AttributesKeepTheirOrderAndALaterDuplicateWins)
{
    struct Case
    {
        char const* name;
        int count;                    // distinct names n0 .. n<count - 1>, written in that order
        std::vector<int> repeated;    // names written again after them, with the value "again"
    };

    Case const cases[] = {
        { "one", 1, {} },
        { "few, one repeated", 3, { 1 } },
        { "a repeat among the first sixteen", 16, { 0, 15 } },
        { "a repeat of the seventeenth", 17, { 16, 3 } },
        { "a repeat given three times", 40, { 39, 39, 2 } },
        { "tens of thousands", 25600, { 0, 12345, 25599 } },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string text = "<a";
        std::vector<std::string> values ((size_t) c.count);

        for (int i = 0; i < c.count; ++i)
        {
            values[(size_t) i] = "v" + std::to_string (i);
            text += " n" + std::to_string (i) + "=\"" + values[(size_t) i] + "\"";
        }

        for (auto const i : c.repeated)
        {
            text += " n" + std::to_string (i) + "=\"again\"";
            values[(size_t) i] = "again";
        }

        std::string expected = "<a";

        for (int i = 0; i < c.count; ++i)
            expected += " n" + std::to_string (i) + "=\"" + values[(size_t) i] + "\"";

        auto const root = parsed (text + "/>");
        ASSERT_NE (root, nullptr);
        auto const format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        EXPECT_EQ (root->toString (format).toStdString(), expected + "/>");
    }

    // A name XML does not allow (U+00D7 is no letter) is found after as many others.
    std::string text = "<a";

    for (int i = 0; i < 25600; ++i)
        text += " n" + std::to_string (i) + "=\"\"";

    auto result = juce::Result::ok();
    EXPECT_EQ (parsed (text + " a\xC3\x97=\"\"/>", &result), nullptr);
    EXPECT_EQ (result.getErrorMessage(), juce::String::fromUTF8 ("the attribute name \"a\xC3\x97\" is not valid"));
}

// The names of a document are the framework's own identifiers: a name made before, anywhere in
// the program, is that same identifier (identifiers compare by where their text is, and a value
// tree finds its properties so), whether the document brings a few new names or many. Each read
// is on a thread of its own, which has kept no names yet.
TEST (XmlText, NamesAreTheFrameworksIdentifiers)
{
    juce::Identifier const made_before ("kf_made_before_the_read");
    juce::Identifier const tag_before ("kf_tag_made_before_the_read");
    std::vector<juce::Identifier> held;   // the framework's names: many more than the few new ones

    for (int i = 0; i < 200; ++i)
        held.emplace_back ("kf_held_" + juce::String (i));

    for (int const new_names : { 3, 30000 })
    {
        SCOPED_TRACE (new_names);
        std::string text = "<kf_tag_made_before_the_read";

        for (int i = 0; i < new_names; ++i)
            text += " kf_new_" + std::to_string (new_names) + "_" + std::to_string (i) + "=\"\"";

        text += " kf_made_before_the_read=\"1\"><kf_tag_made_before_the_read/></kf_tag_made_before_the_read>";
        std::unique_ptr<juce::XmlElement> root;
        std::thread ([&] { root = parsed (text); }).join();
        ASSERT_NE (root, nullptr);

        auto const same_text = [] (juce::String const& a, juce::Identifier const& b) {
            return a.getCharPointer().getAddress() == b.toString().getCharPointer().getAddress();
        };
        EXPECT_TRUE (same_text (root->getTagName(), tag_before));
        EXPECT_TRUE (same_text (root->getChildElement (0)->getTagName(), tag_before));
        EXPECT_TRUE (same_text (root->getAttributeName (new_names), made_before));

        auto const tree = juce::ValueTree::fromXml (*root);
        EXPECT_TRUE (tree.hasType (tag_before));
        EXPECT_EQ ((int) tree.getProperty (made_before), 1);
        EXPECT_TRUE (tree.hasProperty (juce::Identifier ("kf_new_" + juce::String (new_names) + "_0")));
    }
}

TEST (XmlText, NestingIsBounded)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    auto result = juce::Result::ok();
    EXPECT_EQ (parsed (deep, &result), nullptr);
    EXPECT_TRUE (result.failed());
}

// The writer's text of an element on one line is JUCE's, byte for byte: a stored value that
// earlier versions kept as an element reads as it read then.
TEST (XmlText, ElementsAreWrittenOnOneLineAsJuceWritesThem)
{
    for (auto const* text : { "<a/>", "<a b=\"1\" c=\"&amp;&lt;&gt;&quot;'&#10;&#13;&#9;\"/>",
                              "<a>text &amp; more<b x=\"&#233;\"/>tail<c/></a>",
                              "<Perform><Controls/><Banks val_0=\"1\" val_1=\"\xce\xb2\"/></Perform>",
                              "<a>line\r\nnext\ttab \xf0\x9f\x8e\xb9</a>" })
    {
        SCOPED_TRACE (text);
        std::unique_ptr<juce::XmlElement> element;
        ASSERT_TRUE (kel_app::parse_xml (juce::String::fromUTF8 (text), element).wasOk());
        EXPECT_EQ (kel_app::single_line_xml (*element),
                   element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }
    // JUCE's writer fails on an element with children after text (it writes a null line end);
    // this one writes it on the line like any other.
    std::unique_ptr<juce::XmlElement> mixed;
    ASSERT_TRUE (kel_app::parse_xml ("<a>x<c><d/></c>y</a>", mixed).wasOk());
    EXPECT_EQ (kel_app::single_line_xml (*mixed), "<a>x<c><d/></c>y</a>");
}

class SettingsFileTest : public kf_test::TempHomeTest
{
protected:
    juce::File settings() const { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("x.settings"); }
};

// JUCE's own XML parser hangs on some processing instructions, reads past invalid UTF-8 and takes
// the square of a value's entities; its JSON parser recurses into every nesting: no source of the
// program calls either, so every text from outside goes through parse_xml or read_json_object.
TEST (XmlText, NoSourceCallsJucesXmlParser)
{
    juce::File const sources (KF_SOURCE_DIR);
    ASSERT_TRUE (sources.isDirectory()) << sources.getFullPathName();
    juce::StringArray callers;
    int files = 0;

    for (auto const& entry : juce::RangedDirectoryIterator (sources, true, "*.cpp;*.h", juce::File::findFiles))
    {
        ++files;
        auto const text = entry.getFile().loadFileAsString();

        for (auto const* call : { "parseXML", "XmlDocument", "getXmlFromBinary", "parseXMLIfTagMatches", "getXmlValue",
                                  "JSON::parse", "JSON::fromString" })
            if (text.contains (call))
                callers.add (entry.getFile().getRelativePathFrom (sources) + ": " + call);
    }

    EXPECT_GT (files, 100);
    EXPECT_TRUE (callers.isEmpty()) << callers.joinIntoString ("\n");
}

TEST_F (SettingsFileTest, AnUnreadableFileIsKeptAsideAndReported)
{
    auto const file = settings();
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><?x?>b</PROPERTIES>"));

    auto const check = kel_app::keep_aside_if_unreadable (file);

    EXPECT_TRUE (check.safe_to_read);
    EXPECT_TRUE (check.report.contains (file.getFullPathName())) << check.report;
    EXPECT_TRUE (check.report.contains ("x.settings.unreadable")) << check.report;
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (file.getSiblingFile ("x.settings.unreadable").loadFileAsString(), "<PROPERTIES><?x?>b</PROPERTIES>");

    // The program then starts from an empty file, which JUCE can read and write.
    juce::PropertiesFile::Options options;
    juce::PropertiesFile properties (file, options);
    EXPECT_TRUE (properties.isValidFile());
}

TEST_F (SettingsFileTest, AReadableOrMissingFileIsLeftAlone)
{
    auto const file = settings();
    EXPECT_TRUE (kel_app::keep_aside_if_unreadable (file).report.isEmpty());

    juce::String const good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"skin\" val=\"2\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (file.replaceWithText (good));
    auto const written = file.loadFileAsString();
    auto const check = kel_app::keep_aside_if_unreadable (file);

    EXPECT_TRUE (check.report.isEmpty());
    EXPECT_TRUE (check.safe_to_read);
    EXPECT_EQ (file.loadFileAsString(), written);
}

} // namespace
