/*
 * Exercises the XML store of per-patch custom attributes with real files in a temporary home. A
 * test points a holder at the file, changes its entries, and checks load() and save() against
 * exact bytes or against a second holder that reads the file back. The rule tested hardest is that
 * save() replaces an existing file only if this holder has read or created it, so several tests
 * put foreign or broken bytes on disk first and expect them unchanged after a refused save. Folder
 * listings are compared too, so a save that leaves another file behind fails.
 */
#include "kel_midi/patches/Preset_CustomAttributes.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

using kel_midi::Preset_CustomAttributes;
using Attributes = Preset_CustomAttributes::Attributes;

bool same (Attributes const& a, Attributes const& b)
{
    return a.category == b.category && a.genre == b.genre && a.rating == b.rating && a.extra == b.extra;
}

// Reads raw bytes, not text, so CRLF line ends, null bytes and invalid UTF-8 compare exactly. The
// read result is ignored: a file that does not exist gives the same empty string as an empty one,
// and only folder_listing() tells them apart.
std::string bytes_of (juce::File const& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<char const*> (data.getData()), data.getSize());
}

// The ASSERT macros return from this helper only, so the calling test runs on after a failure
// here.
void write_bytes (juce::File const& file, std::string const& bytes)
{
    // Through a stream: replaceWithData() deletes the file when given no bytes.
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // juce::FileOutputStream opens an existing file with its position at the end. Without the
    // rewind and the truncate, a second call would append to the bytes of the first.
    ASSERT_TRUE (out.setPosition (0) && out.truncate().wasOk());
    ASSERT_TRUE (out.write (bytes.data(), bytes.size()));
}

class CustomAttributesTest : public kf_test::TempHomeTest
{
protected:
    juce::File folder() const { return m_home.documents().getChildFile ("Tarnwick/Knobforge-Reruzov"); }
    juce::File target() const { return folder().getChildFile ("DozezarEzuvaze_custom.xml"); }

    // Every file in the folder, so a leftover temporary file shows up.
    juce::StringArray folder_listing() const
    {
        juce::StringArray names;

        // Hidden files and directories are listed as well, because a temporary could be either;
        // subfolders are not entered.
        for (auto const& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());

        // Directory iteration has no fixed order, so the names are sorted before a test compares
        // them.
        names.sort (false);
        return names;
    }

    // Gives a holder that has read nothing yet. Two of them can point at the same file, which is
    // how a test reads back what another holder saved.
    Preset_CustomAttributes make() const
    {
        Preset_CustomAttributes attrs;
        attrs.path = target().getFullPathName();
        return attrs;
    }

    // Entries made in an order other than the file's, with one that has nothing set.
    static void fill_sample (Preset_CustomAttributes& attrs)
    {
        auto& zed = attrs.get_or_create ("Zed");
        zed.extra["note"] = "a<b";
        zed.genre = 9;
        zed.category = 5;

        // Keeps its default values, so a save leaves it out and sample_text has no "Blank".
        attrs.get_or_create ("Blank");
        attrs.get_or_create ("Pad").genre = 2;

        auto& acid = attrs.get_or_create ("Acid Bass");
        acid.extra["/z"] = "1";
        acid.extra["/s1/osc/wave"] = "Saw";
        acid.extra["/patch/name"] = "Acid";
        // A rating of 0 is a real value and is written as rating="0"; the unset rating is -1.
        // Category and genre are unset at 0, so the 0 genre of this entry is not written.
        acid.rating = 0;
        acid.category = 3;
    }

    // The exact bytes a save of fill_sample() gives: entries sorted by name, the fixed fields
    // before the extra ones, "/" in a key turned into "_", and CRLF line ends. A long element
    // wraps, and the next line is indented by 11 columns, the width of four spaces plus "<Patch ",
    // so the attributes line up.
    static constexpr char const* sample_text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<AttributesDB>\r\n"
        "  <Patches>\r\n"
        "    <Patch name=\"Acid Bass\" cat=\"3\" rating=\"0\" _patch_name=\"Acid\" _s1_osc_wave=\"Saw\"\r\n"
        "           _z=\"1\"/>\r\n"
        "    <Patch name=\"Pad\" genre=\"2\"/>\r\n"
        "    <Patch name=\"Zed\" cat=\"5\" genre=\"9\" note=\"a&lt;b\"/>\r\n"
        "  </Patches>\r\n"
        "</AttributesDB>\r\n";
};

TEST_F (CustomAttributesTest, MissingFileReadsEmptyAndSaveCreatesIt)
{
    auto attrs = make();
    ASSERT_FALSE (target().exists());

    // A file that does not exist counts as read with no entries. That is a success, and it leaves
    // the holder free to create the file later.
    EXPECT_TRUE (attrs.load()) << attrs.last_error();
    EXPECT_TRUE (attrs.loaded);
    EXPECT_TRUE (attrs.entries.empty());
    EXPECT_TRUE (attrs.last_error().isEmpty());
    // Reading must not create the file as a side effect.
    EXPECT_FALSE (target().exists());

    fill_sample (attrs);
    ASSERT_TRUE (attrs.save()) << attrs.last_error();
    EXPECT_EQ (bytes_of (target()), std::string (sample_text));
    EXPECT_EQ (attrs.to_text().toStdString(), std::string (sample_text));
    EXPECT_EQ (folder_listing(), juce::StringArray ("DozezarEzuvaze_custom.xml"));
}

TEST_F (CustomAttributesTest, SaveWithoutReadCreatesMissingFileAndKeepsWritingIt)
{
    auto attrs = make();
    // No load() comes first. The save is still allowed, because there is no file whose contents
    // could be lost.
    attrs.get_or_create ("One").rating = 2;
    ASSERT_TRUE (attrs.save()) << attrs.last_error();

    // The file is this holder's own now: later saves replace it whole.
    attrs.get_or_create ("Two").category = 1;
    ASSERT_TRUE (attrs.save()) << attrs.last_error();

    Preset_CustomAttributes back = make();
    ASSERT_TRUE (back.load()) << back.last_error();
    // Checked before the lookups below, since entries["One"] would add an entry that is not there.
    ASSERT_EQ (back.entries.size(), 2u);
    EXPECT_EQ (back.entries["One"].rating, 2);
    EXPECT_EQ (back.entries["Two"].category, 1);
    EXPECT_EQ (folder_listing(), juce::StringArray ("DozezarEzuvaze_custom.xml"));
}

TEST_F (CustomAttributesTest, RoundTrip)
{
    auto attrs = make();
    fill_sample (attrs);
    // Quotes, "&", "<" and a line break must survive both as a patch name and as a value, so the
    // name and the text below carry them.
    auto& odd = attrs.get_or_create ("Odd & \"quoted\"");
    odd.rating = 4;
    odd.extra["/patch/text"] = "line one\nline \"two\" & <three>";
    odd.extra["/s1/lfo 1"] = "dropped";     // not an XML name once "/" is "_": left out
    odd.extra["cat"] = "99";                // would read back as the category: left out
    ASSERT_TRUE (attrs.save()) << attrs.last_error();

    Preset_CustomAttributes back = make();
    ASSERT_TRUE (back.load()) << back.last_error();
    EXPECT_TRUE (back.loaded);

    // The expectation starts from the holder's own entries and loses just what a save leaves out:
    // the entry with nothing set and the two keys that cannot be written.
    auto expected = attrs.entries;
    expected.erase ("Blank");
    expected["Odd & \"quoted\""].extra.erase ("/s1/lfo 1");
    expected["Odd & \"quoted\""].extra.erase ("cat");

    ASSERT_EQ (back.entries.size(), expected.size());

    for (auto const& [name, a] : expected)
    {
        // find() gives null for a name it does not hold, so the pointer is asserted before it is
        // read.
        auto const* got = back.find (name);
        ASSERT_NE (got, nullptr) << name;
        EXPECT_TRUE (same (*got, a)) << name;
    }
}

TEST_F (CustomAttributesTest, UnderscoreInKeyComesBackAsSlash)
{
    auto attrs = make();
    // The key is written as "_a_b", since "/" becomes "_". Reading turns both underscores into
    // "/", which gives "/a/b": an underscore inside such a key does not survive a round trip.
    attrs.get_or_create ("P").extra["/a_b"] = "x";
    ASSERT_TRUE (attrs.save());

    Preset_CustomAttributes back = make();
    ASSERT_TRUE (back.load());
    EXPECT_EQ (back.find ("P")->extra, (std::map<juce::String, juce::String> { { "/a/b", "x" } }));
}

TEST_F (CustomAttributesTest, ClearedEntryLeavesTheFileAtNextSave)
{
    auto attrs = make();
    fill_sample (attrs);
    attrs.get_or_create ("Gone").category = 7;
    ASSERT_TRUE (attrs.save());

    // Setting the only field back to 0 leaves the entry with no values, so the next save treats it
    // like "Blank" and the file matches the sample again.
    attrs.get_or_create ("Gone").category = 0;
    ASSERT_TRUE (attrs.save());
    EXPECT_EQ (bytes_of (target()), std::string (sample_text));
}

TEST_F (CustomAttributesTest, ReadsRootInAnyCaseAndChildrenOfFirstChild)
{
    struct Case { char const* label; std::string text; std::map<juce::String, Attributes> expected; };

    Attributes x;
    x.category = 2;
    x.extra["Foo"] = "bar";
    x.extra["/patch/name"] = "X";

    Attributes y;
    y.genre = 4;
    y.rating = 0;

    // The second case covers three rules at once: the tags of the list and its items do not
    // matter, an item without a name is skipped, and only the first list under the root is read,
    // so "Z" must not appear.
    Case const cases[] = {
        { "lower case root", "<attributesdb><Patches><Patch name=\"X\" cat=\"2\" Foo=\"bar\" _patch_name=\"X\"/></Patches></attributesdb>",
          { { "X", x } } },
        { "upper case root, other list tag, later lists ignored",
          "<?xml version=\"1.0\"?>\n<ATTRIBUTESDB><List><Item name=\"Y\" genre=\"4\" rating=\"0\"/><Item cat=\"3\"/></List>"
          "<Patches><Patch name=\"Z\" cat=\"1\"/></Patches></ATTRIBUTESDB>",
          { { "Y", y } } },
        { "root without children", "<AttributesDB/>", {} },
        { "written by another line ending style", "<AttributesDB>\n<Patches>\n<Patch name=\"Y\" genre=\"4\"\n rating=\"0\"/>\n</Patches>\n</AttributesDB>\n",
          { { "Y", y } } },
    };

    for (auto const& c : cases)
    {
        write_bytes (target(), c.text);
        // A new holder for each case, because load() keeps entries that the file does not have and
        // those of an earlier case would add to the count.
        auto attrs = make();
        ASSERT_TRUE (attrs.load()) << c.label << ": " << attrs.last_error();
        EXPECT_TRUE (attrs.loaded) << c.label;
        ASSERT_EQ (attrs.entries.size(), c.expected.size()) << c.label;

        for (auto const& [name, a] : c.expected)
        {
            auto const* got = attrs.find (name);
            ASSERT_NE (got, nullptr) << c.label << ": " << name;
            EXPECT_TRUE (same (*got, a)) << c.label << ": " << name;
        }
    }
}

TEST_F (CustomAttributesTest, ReadReplacesSameNameAndKeepsOthers)
{
    write_bytes (target(), "<AttributesDB><Patches><Patch name=\"A\" genre=\"6\"/></Patches></AttributesDB>");

    auto attrs = make();
    attrs.get_or_create ("A").category = 9;
    attrs.get_or_create ("Mem").rating = 1;
    ASSERT_TRUE (attrs.load());

    Attributes a;
    a.genre = 6;
    // The entry from the file replaces the held one as a whole. The category of 9 is gone and not
    // merged with the genre of 6, while "Mem", which the file does not name, stays.
    EXPECT_TRUE (same (*attrs.find ("A"), a));
    EXPECT_EQ (attrs.find ("Mem")->rating, 1);
}

TEST_F (CustomAttributesTest, BadFileIsReportedLeftAloneAndNotSavedOver)
{
    struct Case { char const* label; std::string bytes; };
    // The binary case passes its length of 5 because it starts with a null byte; taken as a plain
    // C string it would end there and be empty.
    Case const cases[] = {
        { "plain text", "this is not xml at all\n" },
        { "cut short", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<AttributesDB>\r\n  <Patches>\r\n    <Patch name=\"A\" ca" },
        { "another root", "<BrowserDB><Patches><Patch name=\"A\" cat=\"1\"/></Patches></BrowserDB>" },
        { "empty", "" },
        { "binary", std::string ("\x00\xff\x10<\x01", 5) },
        { "instruction inside an element (hung the reader)", "<AttributesDB><?x?>b</AttributesDB>" },
        { "invalid UTF-8 (read past the text)", "<AttributesDB>\xF8" },
        { "a field name XML does not allow", "<AttributesDB><Patches><Patch name=\"Lead\" 2x=\"v\"/></Patches></AttributesDB>" },
    };

    for (auto const& c : cases)
    {
        write_bytes (target(), c.bytes);

        auto attrs = make();
        // An entry made before the failed load shows that a bad file leaves the entries in memory
        // as they were.
        attrs.get_or_create ("Mine").category = 4;
        auto const before = attrs.entries;

        EXPECT_FALSE (attrs.load()) << c.label;
        EXPECT_FALSE (attrs.loaded) << c.label;
        EXPECT_TRUE (attrs.last_error().contains (target().getFullPathName())) << c.label << ": " << attrs.last_error();
        ASSERT_EQ (attrs.entries.size(), before.size()) << c.label;
        EXPECT_TRUE (same (attrs.entries["Mine"], before.at ("Mine"))) << c.label;

        // The failed load also blocks the save. Without that, "Mine" would replace a file whose
        // contents the user may still want to repair.
        EXPECT_FALSE (attrs.save()) << c.label;
        EXPECT_FALSE (attrs.last_error().isEmpty()) << c.label;
        EXPECT_EQ (bytes_of (target()), c.bytes) << c.label;
        EXPECT_EQ (folder_listing(), juce::StringArray ("DozezarEzuvaze_custom.xml")) << c.label;

        // Once the file is mended and read, saving works again.
        write_bytes (target(), "<AttributesDB><Patches><Patch name=\"Theirs\" rating=\"3\"/></Patches></AttributesDB>");
        // A successful load lifts the block and clears the error. "Mine" is still held and
        // "Theirs" joins it, so the save below writes two entries.
        ASSERT_TRUE (attrs.load()) << c.label << ": " << attrs.last_error();
        EXPECT_TRUE (attrs.last_error().isEmpty()) << c.label;
        ASSERT_TRUE (attrs.save()) << c.label << ": " << attrs.last_error();

        Preset_CustomAttributes back = make();
        ASSERT_TRUE (back.load()) << c.label;
        EXPECT_EQ (back.entries.size(), 2u) << c.label;
        EXPECT_EQ (back.entries["Theirs"].rating, 3) << c.label;
        EXPECT_EQ (back.entries["Mine"].category, 4) << c.label;
    }
}

TEST_F (CustomAttributesTest, FileTurnedBadAfterReadIsNotSavedOver)
{
    auto attrs = make();
    ASSERT_TRUE (attrs.load());
    attrs.get_or_create ("A").genre = 1;
    ASSERT_TRUE (attrs.save());

    write_bytes (target(), "garbage");
    // The earlier read and save do not count any more: a failed load withdraws the right to
    // replace the file.
    EXPECT_FALSE (attrs.load());
    EXPECT_FALSE (attrs.save());
    EXPECT_EQ (bytes_of (target()), "garbage");
}

TEST_F (CustomAttributesTest, ExistingFileNotReadIsNotSavedOver)
{
    std::string const theirs = "<AttributesDB><Patches><Patch name=\"Keep\" cat=\"8\"/></Patches></AttributesDB>";
    write_bytes (target(), theirs);

    auto attrs = make();
    attrs.get_or_create ("A").genre = 1;
    // The holder never read this file, so saving would lose "Keep" without anyone having seen it.
    EXPECT_FALSE (attrs.save());
    EXPECT_FALSE (attrs.last_error().isEmpty());
    EXPECT_EQ (bytes_of (target()), theirs);

    // Read under one path, then pointed at another existing file.
    auto other = folder().getChildFile ("Favourites_custom.xml");
    write_bytes (other, theirs);
    ASSERT_TRUE (attrs.load());
    // The right to save belongs to the path that was read. Having read one file says nothing about
    // the contents of another.
    attrs.path = other.getFullPathName();
    EXPECT_FALSE (attrs.save());
    EXPECT_EQ (bytes_of (other), theirs);
}

TEST_F (CustomAttributesTest, NoPathIsRefused)
{
    for (auto const* p : { "", "relative/DozezarEzuvaze_custom.xml" })
    {
        Preset_CustomAttributes attrs;
        attrs.path = p;
        attrs.get_or_create ("A").genre = 1;
        // A path that is not absolute fails even in load(), where a file that does not exist at an
        // absolute path would be accepted.
        EXPECT_FALSE (attrs.load()) << p;
        EXPECT_FALSE (attrs.loaded) << p;
        EXPECT_FALSE (attrs.save()) << p;
        EXPECT_FALSE (attrs.last_error().isEmpty()) << p;
    }
}

TEST_F (CustomAttributesTest, FailedWriteKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not stop root";

    auto attrs = make();
    attrs.get_or_create ("A").genre = 1;
    ASSERT_TRUE (attrs.save());
    auto const old_bytes = bytes_of (target());

    // A read-only folder stops files from being created or swapped in, but not writing into a file
    // that is already there. A save that wrote in place would succeed here and fail the test.
    ASSERT_TRUE (folder().setReadOnly (true));
    attrs.get_or_create ("B").genre = 2;
    EXPECT_FALSE (attrs.save());
    EXPECT_FALSE (attrs.last_error().isEmpty());
    // Write permission comes back before the last checks, so the temporary home can be removed.
    // The checks since the lock are EXPECTs, which let a failing test get this far.
    folder().setReadOnly (false);

    EXPECT_EQ (bytes_of (target()), old_bytes);
    EXPECT_EQ (folder_listing(), juce::StringArray ("DozezarEzuvaze_custom.xml"));
}

TEST_F (CustomAttributesTest, HasAttrib)
{
    Preset_CustomAttributes attrs;
    attrs.get_or_create ("Lead").extra["/patch/name"] = "";
    attrs.get_or_create ("Plain").rating = 2;

    struct Case { char const* name; char const* key; bool expected; };
    Case const cases[] = {
        { "Lead", "/patch/name", true },      // an empty text is still held
        { "Lead", "/patch/other", false },
        { "Lead", "_patch_name", false },     // keys are matched as stored, not as written
        { "lead", "/patch/name", false },     // patch names are case sensitive
        { "Plain", "/patch/name", false },
        { "Nobody", "/patch/name", false },
    };

    for (auto const& c : cases)
        EXPECT_EQ (attrs.has_attrib (c.name, c.key), c.expected) << c.name << " " << c.key;

    EXPECT_EQ (attrs.entries.size(), 2u);     // asking creates nothing
}

TEST_F (CustomAttributesTest, NewEntryHasNothingSet)
{
    Preset_CustomAttributes attrs;
    EXPECT_EQ (attrs.find ("P"), nullptr);

    auto& a = attrs.get_or_create ("P");
    EXPECT_EQ (a.category, 0);
    EXPECT_EQ (a.genre, 0);
    // The unset rating is -1 because 0 is a rating in its own right, as the change to 0 below
    // shows.
    EXPECT_EQ (a.rating, -1);
    EXPECT_TRUE (a.extra.empty());
    EXPECT_FALSE (a.has_values());

    a.rating = 0;
    EXPECT_TRUE (a.has_values());
    // A second call gives the same object, neither a copy nor a reset one.
    EXPECT_EQ (&attrs.get_or_create ("P"), &a);
}

} // namespace

// An entry whose fields are all ones a save cannot write would be written with its name alone,
// read back empty and dropped at the next save: it is never written empty.
TEST_F (CustomAttributesTest, AnEntryIsNeverWrittenEmpty)
{
    auto attrs = make();
    // "Lead" holds two extra fields, yet neither can be written: "2x" starts with a digit, which
    // an XML name may not, and "name" is taken by the patch name. "Keys" has one field that can be
    // written, so it stays in the file without its "2x".
    attrs.get_or_create ("Lead").extra["2x"] = "v";
    attrs.get_or_create ("Lead").extra["name"] = "reserved";
    attrs.get_or_create ("Keys").extra["2x"] = "v";
    attrs.get_or_create ("Keys").rating = 4;
    ASSERT_TRUE (attrs.save()) << attrs.last_error();

    juce::String const text (bytes_of (target()));
    EXPECT_FALSE (text.contains ("Lead")) << text;
    EXPECT_TRUE (text.contains ("name=\"Keys\" rating=\"4\"/>")) << text;

    Preset_CustomAttributes back = make();
    ASSERT_TRUE (back.load()) << back.last_error();
    EXPECT_EQ (back.entries.size(), 1u);
    EXPECT_EQ (back.entries["Keys"].rating, 4);
    EXPECT_TRUE (back.entries["Keys"].extra.empty());
}
