// The properties files as this program writes them: every value as the text of its attribute,
// in JUCE's format, whatever the value looks like; when a change is written; and the settings
// values from outside (a plug-in state, a settings file) that used to stop every save.

#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/XmlText.h"
#include "support/Deadline.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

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

    // The file as JUCE reads it at the next start.
    juce::String read_back (juce::String const& key) const
    {
        juce::PropertiesFile again (options().getDefaultFile(), juce::PropertiesFile::Options());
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
    }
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
