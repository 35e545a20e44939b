#include "platform/Platform.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

namespace
{

class PathsTest : public kf_test::TempHomeTest {};

TEST_F (PathsTest, FollowsHomeAndXdgDocuments)
{
    kel_platform::XdgPaths paths;
    EXPECT_EQ (paths.documents_folder(), m_home.path().getChildFile ("Documents"));
    EXPECT_EQ (paths.settings_folder(), m_home.settings());
    EXPECT_EQ (paths.log_file(), m_home.path().getChildFile ("Documents/Tarnwick/knobforge.txt"));
    EXPECT_EQ (paths.storage_root ("Knobforge-Reruzov"), m_home.path().getChildFile ("Documents/Tarnwick/Knobforge-Reruzov"));

    // A user who moved the documents folder
    auto const conf = m_home.path().getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (conf.create().wasOk());
    ASSERT_TRUE (conf.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"));
    ASSERT_TRUE (m_home.path().getChildFile ("Docs").createDirectory());
    EXPECT_EQ (paths.documents_folder(), m_home.path().getChildFile ("Docs"));
}

TEST (PlatformInfoTest, LinuxFacts)
{
    kel_platform::LinuxPlatformInfo info;
    EXPECT_EQ (info.name(), "linux");
    EXPECT_EQ (info.command_key_name(), "CTRL");
    EXPECT_TRUE (info.version_text().isNotEmpty());
    EXPECT_TRUE (info.processor_text().isNotEmpty());
    EXPECT_FALSE (info.user_area().isEmpty());
}

TEST (RandomTest, SeededSequencesRepeat)
{
    kel_platform::Seeded_Random a (42), b (42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (a.next_int (1000), b.next_int (1000));
    EXPECT_EQ (a.next_int (0), 0);
    EXPECT_EQ (a.next_int (-5), 0);
}

TEST (FakeDialogsTest, AnswersFromScriptAndCancelsOtherwise)
{
    kf_test::FakeDialogs dialogs;
    dialogs.script (true);
    dialogs.script (juce::String ("New name"));

    std::vector<juce::String> got;
    dialogs.ask_ok_cancel ("Delete", "Sure?", "Delete", "Cancel", [&] (bool ok) { got.push_back (ok ? "ok" : "cancel"); });
    dialogs.ask_text ("Rename", "Name:", "Old", [&] (bool ok, juce::String const& text) { got.push_back ((ok ? "ok " : "cancel ") + text); });
    dialogs.ask_ok_cancel ("Again", "", "OK", "Cancel", [&] (bool ok) { got.push_back (ok ? "ok" : "cancel"); });

    EXPECT_EQ (got, (std::vector<juce::String> { "ok", "ok New name", "cancel" }));
    ASSERT_EQ (dialogs.records().size(), 3u);
    EXPECT_EQ (dialogs.records()[0].buttons, juce::StringArray ({ "Delete", "Cancel" }));
    EXPECT_EQ (dialogs.last().title, "Again");
}

TEST (FakeDialogsTest, HoldOpenUntilDismissed)
{
    kf_test::FakeDialogs dialogs;
    dialogs.hold_open = true;
    bool closed = false;
    dialogs.show_warning ("Warning", "Text", [&] { closed = true; });
    EXPECT_EQ (dialogs.num_open(), 1);
    EXPECT_FALSE (closed);
    dialogs.dismiss_all();
    EXPECT_EQ (dialogs.num_open(), 0);
    EXPECT_TRUE (closed);
}

TEST (MessagePumpTest, DeliversAsyncCallsAndTimesOut)
{
    bool called = false;
    juce::MessageManager::callAsync ([&] { called = true; });
    EXPECT_TRUE (kf_test::pump_until ([&] { return called; }, 2000));
    EXPECT_FALSE (kf_test::pump_until ([] { return false; }, 20));
}

} // namespace
