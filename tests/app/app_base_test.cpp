/*
 * Checks the application base class's log, version line, start-up properties and asset lookup
 * through a minimal concrete subclass. For each test the fixture builds an application on a test
 * platform with a settable clock and creates the log's folder in a temporary home. The tests then
 * call the application and read the resulting files back from disk, so they check what was written
 * and not only what is held in memory. The asset test works instead in the assets folder found
 * from the test program's own location.
 */
#include "kel_app/App_Base.h"
#include "kel_app/AppState.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestPlatform.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{

// App_Base leaves the controller's own operations to its subclass; these answer nothing.
class Test_App : public kel_app::App_Base
{
public:
    using App_Base::App_Base;
    using App_Base::configure_startup_properties;

    void restore (juce::XmlElement const&) override {}
    void store (juce::XmlElement&) override {}
    void add_skin (kel_app::Skin const&) override {}
    kel_app::Skin get_skin (int) const override { return {}; }
    kel_app::AppState& get_app_state() override { return m_state; }
    kel_app::AppState const& get_app_state() const override { return m_state; }
    juce::var get_setting (juce::String const&, bool) const override { return {}; }
    juce::var get_setting_with_default (juce::String const&, juce::var, bool) const override { return {}; }
    juce::var get_setting (juce::String const&, juce::var) const override { return {}; }
    juce::String get_setting (juce::String const&, juce::String, bool) const override { return {}; }
    bool get_switch (juce::String const&) const override { return false; }
    bool has_plugin_loaded_state() const override { return false; }

private:
    kel_app::AppState m_state { "Knobforge-Reruzov", "Reruzov", "Reruzov" };
};

// Months count from 0, as in juce::Time: 11 is December, which the version line shows as "Dec".
// The final true reads the fields as local time, so the expected texts hold in any time zone.
juce::Time local (int year, int month, int day, int hours, int minutes, int seconds, int ms)
{
    return juce::Time (year, month, day, hours, minutes, seconds, ms, true);
}

class AppBaseTest : public kf_test::TempHomeTest
{
protected:
    AppBaseTest()
    {
        auto test_platform = kf_test::make_test_platform();
        // The platform moves into the application on the next line, so the fixture keeps this
        // pointer to set the time afterwards.
        m_clock = test_platform.clock;
        m_app = std::make_unique<Test_App> (std::move (test_platform.platform));
        // Logging does not create this folder, so without this step log_text() would stay empty.
        m_home.documents().getChildFile ("Tarnwick").createDirectory();
    }

    // A missing file reads as empty text, so a lost log shows up as a failed comparison.
    juce::String log_text() const
    {
        return m_home.documents().getChildFile ("Tarnwick").getChildFile ("knobforge.txt").loadFileAsString();
    }

    kf_test::FakeClock* m_clock = nullptr;
    // Destroyed before the base fixture's members, so the application is gone before m_home is.
    std::unique_ptr<Test_App> m_app;
};

TEST_F (AppBaseTest, LogLineFormat)
{
    struct Case { juce::Time time; char const* message; char const* expected; };
    // Hours are on the 24-hour clock without padding, minutes and seconds take two digits and
    // milliseconds three: 42 ms becomes ".042". An empty message still leaves the space after the
    // time.
    Case const cases[] = {
        { local (2026, 11, 9, 9, 5, 7, 42), "hello", "9:05:07.042 hello\n" },
        { local (2026, 11, 9, 13, 0, 0, 0), "x", "13:00:00.000 x\n" },
        { local (2026, 11, 9, 0, 59, 9, 999), "", "0:59:09.999 \n" },
    };

    for (auto const& c : cases)
        EXPECT_EQ (kel_app::App_Base::format_log_line (c.time, c.message), c.expected);
}

TEST_F (AppBaseTest, LogAppendsWithInjectedClock)
{
    m_clock->set (local (2026, 11, 9, 9, 5, 7, 42));
    m_app->log_msg ("first");
    // In milliseconds: 9:05:07.042 becomes 9:05:08.042.
    m_clock->advance (1000);
    m_app->log_msg ("second", true);

    EXPECT_EQ (log_text(), "9:05:07.042 first\n9:05:08.042 second\n");
}

TEST_F (AppBaseTest, LogWithoutFolderLosesMessageQuietly)
{
    // The fixture made the folder, so it is removed here; logging must not bring it back.
    m_home.documents().getChildFile ("Tarnwick").deleteRecursively();
    m_app->log_msg ("lost");
    EXPECT_FALSE (m_home.documents().getChildFile ("Tarnwick").exists());
}

TEST_F (AppBaseTest, LinesFromManyThreadsStayWhole)
{
    constexpr int threads = 4, lines = 200;
    std::vector<std::thread> workers;

    // t is captured by value, because the loop changes it while the threads run.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([this, t]
        {
            for (int i = 0; i < lines; ++i)
                m_app->log_msg ("thread " + juce::String (t) + " line " + juce::String (i) + " " + juce::String::repeatedString ("x", 100));
        });

    // Every writer must have finished before the file is read, and destroying a thread that was
    // not joined would end the program.
    for (auto& w : workers)
        w.join();

    juce::StringArray got;
    // Without trimEnd the last newline would add an empty line and the count would be 801 instead
    // of 800.
    got.addLines (log_text().trimEnd());
    ASSERT_EQ (got.size(), threads * lines);

    // The count finds lost or split lines, this ending finds cut or mixed ones. The order between
    // threads is left open.
    for (auto const& line : got)
        EXPECT_TRUE (line.endsWith (juce::String::repeatedString ("x", 100))) << line;
}

TEST_F (AppBaseTest, VersionLines)
{
    m_clock->set (local (2026, 11, 9, 15, 10, 29, 0));
    m_app->log_version ("1.4.3");

    juce::StringArray got;
    got.addLines (log_text().trimEnd());
    // log_version writes a line with an empty message first, then the version.
    ASSERT_EQ (got.size(), 2);
    EXPECT_EQ (got[0], "15:10:29.000 ");

    EXPECT_EQ (got[1], "15:10:29.000 Version: 1.4.3; 9 Dec 2026 3:10:29pm - LINUX 6.1.0-test (Test CPU)");

    // The version line uses the 12-hour clock, so five past midnight is 12:05:00am, and puts the
    // platform's name in capitals.
    EXPECT_EQ (kel_app::App_Base::format_version_line ("1", local (2026, 0, 1, 0, 5, 0, 0), "linux", "v"),
               "Version: 1; 1 Jan 2026 12:05:00am - LINUX v");
}

TEST_F (AppBaseTest, PlatformDescription)
{
    EXPECT_EQ (m_app->get_platform(), "linux");
    EXPECT_EQ (m_app->get_platform_version(), "6.1.0-test (Test CPU)");

    // The real values differ between machines, so only the way they are joined is checked.
    kel_platform::LinuxPlatformInfo real;
    EXPECT_EQ (real.description(), real.version_text() + " (" + real.processor_text() + ")");
}

TEST_F (AppBaseTest, StartupPropertiesFileInSettingsFolder)
{
    EXPECT_EQ (m_app->get_startup_property ("startup", "none"), "none");   // not yet configured

    m_app->configure_startup_properties ("Knobforge-Reruzov");
    EXPECT_EQ (m_app->get_startup_property ("startup", "reruzov"), "reruzov");

    m_app->set_startup_property ("startup", "zezozi", true);

    auto const file = m_home.settings().getChildFile ("Knobforge-Reruzov.startup");
    ASSERT_TRUE (file.existsAsFile());
    // A separate reader sees only what reached the disk by the time the call above returned.
    juce::PropertiesFile on_disk (file, juce::PropertiesFile::Options());
    EXPECT_EQ (on_disk.getValue ("startup"), "zezozi");

    // A fresh application reads it back.
    auto other = std::make_unique<Test_App> (kf_test::make_test_platform().platform);
    other->configure_startup_properties ("Knobforge-Reruzov");
    // The empty default cannot be mistaken for the saved value.
    EXPECT_EQ (other->get_startup_property ("startup", ""), "zezozi");
}

// A save of the start-up file killed before its rename leaves its temporary file; the next
// start moves it, whole, to "Kept" beside the file and touches nothing else. One written a moment
// ago may be another instance's save in progress: it stays where it is.
TEST_F (AppBaseTest, StartupPropertiesStartKeepsKilledSavesLeftovers)
{
    auto const folder = m_home.settings();
    auto const leftover = folder.getChildFile ("Knobforge-Reruzov_temp5c0ffee.startup");
    auto const young = folder.getChildFile ("Knobforge-Reruzov_temp1234.startup");
    auto const others = { folder.getChildFile ("Knobforge-Reruzov_temp5c0ffee.properties"),
                          folder.getChildFile ("Other_temp5c0ffee.startup"),
                          folder.getChildFile ("Knobforge-Reruzov_tempered.startup"), young };
    juce::String const unfinished ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"startup\"");

    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (leftover.replaceWithText (unfinished));
    // Makes the leftover an hour old; the files written below keep the current time.
    ASSERT_TRUE (leftover.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    for (auto const& f : others)
        ASSERT_TRUE (f.replaceWithText ("kept"));

    m_app->configure_startup_properties ("Knobforge-Reruzov");
    m_app->set_startup_property ("startup", "zezozi", true);

    EXPECT_FALSE (leftover.exists());
    // Searches subfolders too, so the leftover may lie at any depth below "Kept".
    auto const kept = folder.getChildFile ("Kept").findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].getFileName(), leftover.getFileName());
    EXPECT_EQ (kept[0].loadFileAsString(), unfinished);

    for (auto const& f : others)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

    EXPECT_EQ (m_app->get_startup_property ("startup", ""), "zezozi");
}

TEST_F (AppBaseTest, AssetLookup)
{
    kel_platform::XdgPaths paths;
    auto const asset = paths.assets_folder().getChildFile ("skins").getChildFile ("knob.png");
    // A knob.png that was already there is neither used nor deleted: the lookups below run only on
    // a file this test created.
    auto const existed = asset.existsAsFile();

    EXPECT_EQ (m_app->get_mac_ios_asset_path ("no/such/thing.png"), juce::File());
    EXPECT_EQ (m_app->get_mac_ios_asset_path ("/"), juce::File());

    if (! existed && asset.create().wasOk())
    {
        EXPECT_EQ (m_app->get_mac_ios_asset_path ("skins/knob.png"), asset);
        EXPECT_EQ (m_app->get_mac_ios_asset_path ("/a/b/skins/knob.png"), asset);   // last folder only
        asset.deleteFile();
    }
}

} // namespace
