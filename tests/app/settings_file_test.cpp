// The properties files as this program writes them: every value as the text of its attribute,
// in JUCE's format, whatever the value looks like; when a change is written; and the settings
// values from outside (a plug-in state, a settings file) that used to stop every save.

#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/XmlText.h"
#include "support/platform/Deadline.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace std::chrono_literals;

// Texts that look like XML, or like broken XML, or hold what an attribute must escape.
struct Value_Case
{
    char const* what;
    char const* value;   // UTF-8
};

Value_Case const hostile_values[] = {
    { "plain", "Reruzov" },
    { "empty", "" },
    { "a processing instruction inside an element", "<a><?x?>b</a>" },
    { "an element", "<a b=\"1\"><c/></a>" },
    { "an element and text after it", "<b>x</b> y" },
    { "a document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>" },
    { "a declaration and an element", "<?xml version=\"1.0\"?><a/>" },
    { "an unclosed element", "<Init" },
    { "markup characters", "a&b \"c\" 'd' <e> ]]>" },
    { "lines, tabs and blanks", "  one\r\ntwo\tthree  " },
    { "control characters", "a\x01" "b\x1f" "c\x7f" },
    { "outside ASCII", "1.5 \xce\xb2 \xf0\x9f\x8e\xb9" },
};

class SettingsWriteTest : public kf_test::TempHomeTest
{
protected:
    juce::PropertiesFile::Options options (int delay_ms = -1) const
    {
        auto o = kel_app::App_Base::make_properties_options ("Written", ".properties", kel_platform::XdgPaths());
        o.millisecondsBeforeSaving = delay_ms;
        return o;
    }

    // The file as earlier versions (JUCE's reader) read it at the next start.
    juce::String read_back (juce::String const& key) const
    {
        juce::PropertiesFile again (options().getDefaultFile(), juce::PropertiesFile::Options());
        return again.getValue (key, "<missing>");
    }

    // The file as this version reads it.
    juce::String read_back_ours (juce::String const& key) const
    {
        kel_app::Settings_File again (options());
        return again.getValue (key, "<missing>");
    }
};

TEST_F (SettingsWriteTest, EveryValueIsWrittenAsTextAndReadBackAsItWas)
{
    {
        kel_app::Settings_File file (options());

        for (auto const& c : hostile_values)
            file.setValue (c.what, juce::String::fromUTF8 (c.value));

        kf_test::must_return_within (20s, "writing the settings", [&] {
            EXPECT_TRUE (kel_app::save_properties_if_needed (file).wasOk());
        });
        EXPECT_FALSE (file.needsToBeSaved());
    }

    auto const written = options().getDefaultFile();
    auto const check = kel_app::keep_aside_if_unreadable (written);
    EXPECT_TRUE (check.report.isEmpty()) << check.report;
    ASSERT_TRUE (written.existsAsFile());

    // Each value stands in its attribute; none became an element.
    std::unique_ptr<juce::XmlElement> document;
    ASSERT_TRUE (kel_app::read_xml_file (written, 1 << 20, document).wasOk());
    EXPECT_EQ (document->getNumChildElements(), (int) std::size (hostile_values));

    for (auto const* value : document->getChildIterator())
    {
        EXPECT_EQ (value->getTagName(), "VALUE");
        EXPECT_EQ (value->getNumChildElements(), 0) << value->getStringAttribute ("name");
        EXPECT_TRUE (value->hasAttribute ("val")) << value->getStringAttribute ("name");
    }

    for (auto const& c : hostile_values)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (read_back (c.what), juce::String::fromUTF8 (c.value));
        EXPECT_EQ (read_back_ours (c.what), juce::String::fromUTF8 (c.value));
    }
}

// Every value, whatever it holds, comes out byte for byte as JUCE writes it as an attribute: the
// files stay in the one format every version reads.
TEST (SettingsText, EveryValueIsWrittenAsJuceWritesIt)
{
    juce::StringPairArray values;
    juce::XmlElement document ("PROPERTIES");

    for (auto const& c : hostile_values)
    {
        values.set (c.what, juce::String::fromUTF8 (c.value));
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", c.what);
        value->setAttribute ("val", juce::String::fromUTF8 (c.value));
    }

    EXPECT_EQ (kel_app::properties_text (values), document.toString());
    EXPECT_EQ (kel_app::properties_text ({}), juce::XmlElement ("PROPERTIES").toString());
}

// Files as earlier versions and JUCE's own save wrote them read as JUCE read them: values held
// as elements (JUCE wrote a value that looked like XML so) read as that element's text, a name
// given twice keeps its last value, nameless and foreign entries are passed over.
TEST_F (SettingsWriteTest, FilesOfEarlierVersionsReadAsJuceReadThem)
{
    struct File_Case
    {
        char const* what;
        char const* text;   // UTF-8
    };

    File_Case const files[] = {
        { "written by JUCE's save, values as elements",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
          "  <VALUE name=\"perform_controls\">\r\n    <Perform a=\"1\" b=\"&#233;&amp;\">\r\n      <Controls/>\r\n"
          "    </Perform>\r\n  </VALUE>\r\n  <VALUE name=\"skin\" val=\"2\"/>\r\n</PROPERTIES>\r\n" },
        { "text inside a value", "<PROPERTIES><VALUE name=\"t\" val=\"ignored\">a &lt;b&gt; c</VALUE></PROPERTIES>" },
        { "mixed text and elements", "<PROPERTIES><VALUE name=\"m\"><a>x<b/>y</a></VALUE></PROPERTIES>" },
        { "a name twice, nameless and foreign entries",
          "<PROPERTIES><VALUE name=\"k\" val=\"1\"/><VALUE val=\"lost\"/><OTHER name=\"o\" val=\"2\"/>"
          "<VALUE name=\"k\" val=\"3\"/><VALUE name=\"\" val=\"4\"/></PROPERTIES>" },
        { "entities of every kind",
          "<PROPERTIES><VALUE name=\"e&#233;\" val=\"&amp;&lt;&gt;&quot;&apos;&#10;&#13;&#9;&#x1F3B9;&#1;\"/></PROPERTIES>" },
        { "an empty file of values", "<?xml version=\"1.0\"?><PROPERTIES/>" },
        { "names in no order, one given again in another case",
          "<PROPERTIES><VALUE name=\"zeta\" val=\"1\"/><VALUE name=\"Alpha\" val=\"2\"/><VALUE name=\"mid\" val=\"3\"/>"
          "<VALUE name=\"ALPHA\" val=\"4\"/></PROPERTIES>" },
        // JUCE's save held a value as an element whenever its own parser read the value as XML,
        // whatever the names: "<1/>" and "<-/>" were stored so.
        { "values held as elements of names XML does not allow",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"one\">\r\n    <1/>\r\n  </VALUE>\r\n"
          "  <VALUE name=\"dash\">\r\n    <-/>\r\n  </VALUE>\r\n  <VALUE name=\"nested\">\r\n    <.a 2=\"x\">\r\n      <b-1 :c=\"&amp;\"/>\r\n"
          "      text\r\n    </.a>\r\n  </VALUE>\r\n  <VALUE name=\"skin\" val=\"2\"/>\r\n</PROPERTIES>\r\n" },
        { "attributes given twice",
          "<PROPERTIES><VALUE name=\"k\" val=\"first\" val=\"second\"/><VALUE name=\"n\" name=\"m\" val=\"1\"/>"
          "<VALUE name=\"e\"><a b=\"1\" c=\"&lt;\" b=\"2\"/></VALUE></PROPERTIES>" },
        { "line ends and tabs standing in values and text",
          "<PROPERTIES><VALUE name=\"raw\" val=\"a\r\nb\tc\nd\"/><VALUE name=\"text\"><a>x\r\ny\rz<!-- c -->\r\n</a></VALUE>"
          "</PROPERTIES>" },
        { "the first node of a value, whatever it is",
          "<PROPERTIES><VALUE name=\"a\"> <!-- c --> <![CDATA[ ]]><b/></VALUE><VALUE name=\"b\">x<!-- c -->y<b/></VALUE>"
          "<VALUE name=\"c\"><b/>z</VALUE><VALUE name=\"d\" val=\"v\">  <!-- only blanks -->  </VALUE></PROPERTIES>" },
    };

    auto const path = options().getDefaultFile();
    path.getParentDirectory().createDirectory();

    for (auto const& c : files)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (path.replaceWithText (juce::String::fromUTF8 (c.text)));
        auto const check = kel_app::keep_aside_if_unreadable (path);
        EXPECT_TRUE (check.report.isEmpty()) << check.report;
        ASSERT_TRUE (path.existsAsFile());
        juce::PropertiesFile by_juce (path, juce::PropertiesFile::Options());
        kel_app::Settings_File ours (options());

        EXPECT_TRUE (ours.isValidFile());
        EXPECT_EQ (ours.getAllProperties().size(), by_juce.getAllProperties().size());

        EXPECT_EQ (ours.getAllProperties().getAllKeys(), by_juce.getAllProperties().getAllKeys()) << "the keys and their order";

        for (auto const& key : by_juce.getAllProperties().getAllKeys())
            EXPECT_EQ (ours.getValue (key, "<missing>"), by_juce.getValue (key)) << key;
    }
}

// A file of which some values cannot be read (text JUCE's parser would not have read whole) keeps
// every other value, and the whole file is copied aside for the user; one of which nothing can be
// read is set aside whole.
TEST_F (SettingsWriteTest, AFileReadInPartKeepsEveryValueItCan)
{
    auto const head = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                   "  <VALUE name=\"first\" val=\"1\"/>\r\n");
    auto const last = std::string ("  <VALUE name=\"last\" val=\"&#233;\"/>\r\n</PROPERTIES>\r\n");

    struct Damage
    {
        char const* what;
        std::string text;
        std::vector<char const*> kept;
    };

    Damage const damaged[] = {
        { "a processing instruction inside a value",
          head + "  <VALUE name=\"bad\">\r\n    <a><?x?>b</a>\r\n  </VALUE>\r\n" + last, { "first", "last" } },
        { "a reference to no character", head + "  <VALUE name=\"bad\" val=\"x&#0;y\"/>\r\n" + last, { "first", "last" } },
        { "an entity never defined", head + "  <VALUE name=\"bad\" val=\"&nbsp;\"/>\r\n" + last, { "first", "last" } },
        { "an end tag of another element", head + "  <VALUE name=\"bad\"><a></b></VALUE>\r\n" + last, { "first", "last" } },
        { "a document type inside a value",
          head + "  <VALUE name=\"bad\"><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a></VALUE>\r\n" + last, { "first", "last" } },
        { "elements nested past the limit",
          head + "  <VALUE name=\"bad\">" + juce::String::repeatedString ("<a>", 300).toStdString() + "</VALUE>\r\n" + last,
          { "first", "last" } },
        { "a file cut short in its last value", head + last.substr (0, last.find ("</PROPERTIES>")) + "  <VALUE name=\"cut\" val=\"unfini",
          { "first", "last" } },
    };

    auto const path = options().getDefaultFile();
    auto const aside = path.getSiblingFile (path.getFileName() + ".unreadable");
    path.getParentDirectory().createDirectory();

    for (auto const& c : damaged)
    {
        SCOPED_TRACE (c.what);
        aside.deleteFile();
        ASSERT_TRUE (path.replaceWithData (c.text.data(), c.text.size()));

        auto const check = kel_app::keep_aside_if_unreadable (path);
        EXPECT_TRUE (check.safe_to_read);
        EXPECT_TRUE (check.report.contains (path.getFullPathName()) && check.report.contains (aside.getFileName())) << check.report;
        ASSERT_TRUE (path.existsAsFile()) << "a file read in part is not set aside";
        juce::MemoryBlock copy;
        ASSERT_TRUE (aside.loadFileAsData (copy));
        EXPECT_EQ (copy.toString().toStdString(), c.text) << "the whole file is kept for the user";

        kel_app::Settings_File file (options());
        EXPECT_TRUE (file.isValidFile());
        EXPECT_EQ (file.getAllProperties().size(), (int) c.kept.size()) << file.getAllProperties().getDescription();

        for (auto const* key : c.kept)
            EXPECT_TRUE (file.containsKey (key)) << key;

        EXPECT_EQ (file.getValue ("last"), juce::String::charToString (0xe9));
    }

    // Nothing of it reads: it is set aside whole, and the program starts from the defaults.
    auto const nothing = std::string ("<PROPERTIES>\r\n  <VALUE name=\"bad\" val=\"x&#0;y\"/>\r\n</PROPERTIES>\r\n");
    ASSERT_TRUE (path.replaceWithData (nothing.data(), nothing.size()));
    auto const check = kel_app::keep_aside_if_unreadable (path);
    EXPECT_TRUE (check.safe_to_read);
    EXPECT_FALSE (path.exists());
    EXPECT_EQ (aside.loadFileAsString().toStdString(), nothing);
}

// JUCE's standalone window reads its audio set-up with JUCE's own XML parser at every start: a
// processing instruction made that loop for ever, an unterminated reference made it read past the
// value. The standalone's start reads the value with the program's parser first: a DEVICESETUP
// element is stored again as the program writes it, anything else is removed and reported. No
// value, no text or blanks alone is the default device (JUCE's window stores no text at quit when
// nobody chose a device): it is read silently and kept as it is, not reported as broken at every
// start.
TEST_F (SettingsWriteTest, TheWindowsAudioSetupReachesJucesParserOnlyAsTheProgramWroteIt)
{
    enum class Outcome
    {
        default_device,   // kept as stored (or left absent), silently; JUCE's window opens its default device
        stored,           // kept, as this program writes it; JUCE's window reads that set-up
        removed           // removed and reported; JUCE's window opens its default device
    };

    struct Setup_Case
    {
        char const* what;
        std::optional<std::string> value;   // none: the file holds no audio set-up
        Outcome outcome;
        char const* kept = nullptr;         // for stored: the value JUCE's window then reads
    };

    Setup_Case const cases[] = {
        { "absent", std::nullopt, Outcome::default_device },
        { "no text, as JUCE's window stores the default device", "", Outcome::default_device },
        { "blanks alone", " \r\n\t ", Outcome::default_device },
        { "as JUCE wrote it", "<DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\"44100.0\"><MIDIINPUT name=\"Reruzov\" identifier=\"24-0\"/></DEVICESETUP>",
          Outcome::stored, "<DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\"44100.0\"><MIDIINPUT name=\"Reruzov\" identifier=\"24-0\"/></DEVICESETUP>" },
        { "with a declaration, a comment, a CDATA section and references",
          "<?xml version=\"1.0\"?><!-- c --><DEVICESETUP deviceType='A&#x4C;SA'>\n  <MIDIINPUT name=\"R &amp; Z\"/><![CDATA[<x>]]></DEVICESETUP>",
          Outcome::stored, "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"R &amp; Z\"/>&lt;x&gt;</DEVICESETUP>" },
        { "a processing instruction", "<a><?x?>b</a>", Outcome::removed },
        { "a processing instruction in a device set-up", "<DEVICESETUP deviceType=\"ALSA\"><?x?>b</DEVICESETUP>", Outcome::removed },
        { "an unterminated reference at the end", "<DEVICESETUP deviceType=\"&#x", Outcome::removed },
        { "a reference to no character", "<DEVICESETUP deviceType=\"A&#0;B\"/>", Outcome::removed },
        { "garbled", " <DEVICESETUP deviceType=\"ALSA\"", Outcome::removed },
        { "another element", "<PROPERTIES/>", Outcome::removed },
        { "no XML", "ALSA", Outcome::removed },
        { "too long", "<DEVICESETUP deviceType=\"" + std::string (kel_app::max_audio_setup_bytes, 'a') + "\"/>", Outcome::removed },
    };

    auto const window_options = kel_app::App_Base::make_properties_options ("Window", ".settings", kel_platform::XdgPaths());
    auto const path = window_options.getDefaultFile();
    path.getParentDirectory().createDirectory();

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::StringPairArray stored (false);
        stored.set ("windowX", "40");

        if (c.value)
            stored.set (kel_app::audio_setup_key, juce::String::fromUTF8 (c.value->data(), (int) c.value->size()));

        ASSERT_TRUE (path.replaceWithText (kel_app::properties_text (stored)));
        auto const on_disk = path.loadFileAsString();

        juce::StringArray log;
        auto const file = kel_app::open_window_settings (window_options, [&log] (juce::String const& line) { log.add (line); });
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (file->getValue ("windowX"), "40");

        // What JUCE's window does with it.
        std::unique_ptr<juce::XmlElement> setup;
        kf_test::must_return_within (20s, "JUCE's parser on the stored audio set-up", [&] {
            setup = file->getXmlValue (kel_app::audio_setup_key);
        });

        switch (c.outcome)
        {
            case Outcome::default_device:
                EXPECT_TRUE (log.isEmpty()) << log.joinIntoString ("\n");
                EXPECT_EQ (setup, nullptr);
                EXPECT_EQ (file->containsKey (kel_app::audio_setup_key), c.value.has_value());
                EXPECT_EQ (file->getValue (kel_app::audio_setup_key).toStdString(), c.value.value_or (std::string()));
                EXPECT_FALSE (file->needsToBeSaved());
                EXPECT_TRUE (kel_app::save_properties_if_needed (*file).wasOk());
                EXPECT_EQ (path.loadFileAsString(), on_disk) << "the file is left as it was";
                break;

            case Outcome::stored:
                EXPECT_TRUE (log.isEmpty()) << log.joinIntoString ("\n");
                EXPECT_EQ (file->getValue (kel_app::audio_setup_key), c.kept);
                ASSERT_NE (setup, nullptr);
                EXPECT_EQ (setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), c.kept);
                break;

            case Outcome::removed:
                EXPECT_FALSE (file->containsKey (kel_app::audio_setup_key));
                EXPECT_EQ (setup, nullptr);
                ASSERT_EQ (log.size(), 1);
                EXPECT_TRUE (log[0].startsWith ("The audio set-up stored in " + path.getFullPathName() + " was removed ("))
                    << log[0];
                EXPECT_TRUE (log[0].endsWith ("); the audio starts on its default device.")) << log[0];
                break;
        }
    }
}

// A file that is XML but no properties file is left as it is: nothing read, nothing written.
TEST_F (SettingsWriteTest, AFileOfAnotherKindIsLeftAsItIs)
{
    auto const path = options().getDefaultFile();
    path.getParentDirectory().createDirectory();
    ASSERT_TRUE (path.replaceWithText ("<Knobforge-Reruzov><VALUE name=\"a\" val=\"1\"/></Knobforge-Reruzov>"));

    {
        kel_app::Settings_File file (options());
        kel_app::AppState state ("Written", "Written", "Written");
        EXPECT_FALSE (file.isValidFile());
        EXPECT_EQ (file.getAllProperties().size(), 0);
        EXPECT_FALSE (state.load_settings (&file));
    }

    EXPECT_EQ (path.loadFileAsString(), "<Knobforge-Reruzov><VALUE name=\"a\" val=\"1\"/></Knobforge-Reruzov>");
}

// A file made to be slow to read (a megabyte of entities in one value, tens of thousands of
// values, attribute names never seen) reads whole: every value as it was, and saved again so.
TEST_F (SettingsWriteTest, AHostileFileReadsWholeAndIsSavedWhole)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"long\" val=\"";
    juce::String long_value;

    for (int i = 0; i < 150000; ++i)
        text += i % 2 == 0 ? "&#233;" : "&amp;";

    for (int i = 0; i < 150000; ++i)
        long_value << (i % 2 == 0 ? juce::String::charToString (0xe9) : juce::String ("&"));

    text += "\"/>\n  <VALUE name=\"wide\"";

    for (int i = 0; i < 20000; ++i)
        text += " never_seen_" + std::to_string (i) + "=\"x\"";

    text += " val=\"kept\"/>\n";

    for (int i = 0; i < 20000; ++i)
        text += "  <VALUE name=\"many_" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>\n";

    text += "</PROPERTIES>\n";
    auto const path = options().getDefaultFile();
    path.getParentDirectory().createDirectory();
    ASSERT_TRUE (path.replaceWithData (text.data(), text.size()));
    ASSERT_TRUE (kel_app::keep_aside_if_unreadable (path).report.isEmpty());

    auto const expect_whole = [&long_value] (juce::PropertiesFile& file) {
        EXPECT_EQ (file.getValue ("long"), long_value);
        EXPECT_EQ (file.getValue ("wide"), "kept");
        EXPECT_GE (file.getAllProperties().size(), 20002);   // and the defaults a start adds

        for (int i : { 0, 1, 9999, 19999 })
            EXPECT_EQ (file.getValue ("many_" + juce::String (i)), juce::String (i));
    };

    {
        kel_app::Settings_File file (options());
        kel_app::AppState state ("Written", "Written", "Written");
        ASSERT_TRUE (state.load_settings (&file));
        expect_whole (file);
        state.set_setting ("skin", 1, true);
    }

    kel_app::Settings_File again (options());
    expect_whole (again);
    EXPECT_EQ (again.getValue ("skin"), "1");
}

// Plain values come out byte for byte as JUCE's own save wrote them, so files written by earlier
// versions and by this one read alike.
TEST_F (SettingsWriteTest, PlainValuesAreWrittenAsJuceWroteThem)
{
    auto const fill = [] (juce::PropertiesFile& file) {
        file.setValue ("midi_in_0", "Reruzov");
        file.setValue ("skin", 2);
        file.setValue ("layout_names", "Default,Osc & LFO,\"Filter\"");
        file.setValue ("a_rather_long_key_to_make_the_line_wrap_where_the_writer_wraps", "value value value");
    };

    juce::PropertiesFile by_juce (options().getDefaultFile().getSiblingFile ("juce.properties"), options());
    fill (by_juce);
    ASSERT_TRUE (by_juce.save());

    {
        kel_app::Settings_File ours (options());
        fill (ours);
        ASSERT_TRUE (kel_app::write_properties_file (ours).wasOk());
    }

    EXPECT_EQ (options().getDefaultFile().loadFileAsString(), by_juce.getFile().loadFileAsString());
}

TEST_F (SettingsWriteTest, ChangesAreWrittenAfterTheDelayAndWhenTheFileCloses)
{
    {
        kel_app::Settings_File file (options (1));
        file.setValue ("delayed", "<a><?x?>b</a>");
        EXPECT_TRUE (kf_test::pump_until ([this] { return read_back ("delayed") == "<a><?x?>b</a>"; }));
        EXPECT_FALSE (file.needsToBeSaved());

        // JUCE's own save never writes this file: it would hand the value to its parser.
        file.setValue ("pending", "1");
        EXPECT_FALSE (file.save());
        EXPECT_EQ (read_back ("pending"), "<missing>");
    }

    EXPECT_EQ (read_back ("pending"), "1") << "written when the file closed";

    {
        kel_app::Settings_File file (options (0));
        file.setValue ("at once", "2");
        EXPECT_EQ (read_back ("at once"), "2");
    }
}

// A settings file that passes the start-up check can hold such a value (it is escaped text):
// the next save writes it again and keeps it.
TEST_F (SettingsWriteTest, AStoredValueThatLooksLikeBrokenXmlIsSavedAgain)
{
    auto const path = options().getDefaultFile();
    path.getParentDirectory().createDirectory();
    ASSERT_TRUE (path.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"midi_in_0\" val=\"&lt;a&gt;&lt;?x?&gt;b&lt;/a&gt;\"/>\n"
                                       "</PROPERTIES>\n"));
    ASSERT_TRUE (kel_app::keep_aside_if_unreadable (path).report.isEmpty());

    kel_app::Settings_File file (options());
    kel_app::AppState state ("Written", "Written", "Written");
    ASSERT_TRUE (state.load_settings (&file));

    kf_test::must_return_within (20s, "saving the settings", [&] { state.set_setting ("skin", 1, true); });

    EXPECT_EQ (read_back ("midi_in_0"), "<a><?x?>b</a>");
    EXPECT_EQ (read_back ("skin"), "1");
}

} // namespace
