/*
 * Checks which folders the Linux paths answer with, and then the small platform pieces: system
 * facts, seeded random numbers, scripted dialogs and the message pump. The path tests write
 * user-dirs.dirs into the fixture's home and ask again through the same XdgPaths object, so an
 * answer has to follow the file as it stands at the call. The table test shares one home among its
 * rows, and each row therefore clears the file and the folders it made. The dialog and pump tests
 * cover helpers from the test support, whose callbacks run at once, on dismissal or when messages
 * are delivered.
 */
#include "platform/Platform.h"
#include "support/platform/FakeDialogs.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"

#include <gtest/gtest.h>

namespace
{

class PathsTest : public kf_test::TempHomeTest
{
protected:
    // Turns a reason into a word, so that a failed comparison prints "missing" and not a bare enum
    // value.
    static std::string reason_name (kel_platform::Documents_Choice::Reason reason)
    {
        using Reason = kel_platform::Documents_Choice::Reason;

        // Without a default label a compiler can warn when a reason is added and not named here;
        // the "?" below serves values outside the three.
        switch (reason)
        {
            case Reason::usual: return "usual";
            case Reason::configured: return "configured";
            case Reason::missing: return "missing";
        }

        return "?";
    }
};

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
    // The folder has to exist before the question is asked: a configured folder that is not there
    // makes the answer fall back to Documents.
    ASSERT_TRUE (m_home.path().getChildFile ("Docs").createDirectory());
    // The same object answered Documents above, so an answer kept from the first call would fail
    // here.
    EXPECT_EQ (paths.documents_folder(), m_home.path().getChildFile ("Docs"));
}

// Why the documents folder is the one it is, for what ~/.config/user-dirs.dirs says ("<home>"
// stands for the home folder's path, "<name>" for its name). A named folder that is not there is never made: the
// mount point of a disk that is not mounted stays empty.
TEST_F (PathsTest, TheDocumentsFolderSaysWhyItIsTheOneItIs)
{
    using Reason = kel_platform::Documents_Choice::Reason;

    struct Row
    {
        char const* what;
        char const* conf;                        // nullptr: no user-dirs.dirs
        std::vector<char const*> folders;        // made in the home first
        // Taken relative to the home, except "/", which stays the root.
        char const* folder;                      // the documents folder, in the home
        Reason reason;
        char const* missing;                     // in the home; "" for none
    };

    // Rows differ in one point at a time. For a home of /tmp/h, "$HOME/../<name>/Docs" becomes
    // /tmp/h/../h/Docs and must come out as /tmp/h/Docs, while "/../Docs" climbs past the root and
    // counts as no setting at all. In the last row two lines set the same key and the later one
    // decides.
    std::vector<Row> const rows = {
        { "no user-dirs.dirs", nullptr, {}, "Documents", Reason::usual, "" },
        { "none for the documents", "XDG_MUSIC_DIR=\"$HOME/Gone\"\n", {}, "Documents", Reason::usual, "" },
        { "$HOME form, there", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", { "Docs" }, "Docs", Reason::configured, "" },
        { "$HOME form, missing", "XDG_DOCUMENTS_DIR=\"$HOME/media/disk/Docs\"\n", {}, "Documents", Reason::missing,
          "media/disk/Docs" },
        { "mount point empty", "XDG_DOCUMENTS_DIR=\"$HOME/media/disk/Docs\"\n", { "media/disk" }, "Documents",
          Reason::missing, "media/disk/Docs" },
        { "~/Documents, not made yet", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", {}, "Documents", Reason::usual, "" },
        { "absolute, there", "XDG_DOCUMENTS_DIR=\"<home>/Docs\"\n", { "Docs" }, "Docs", Reason::configured, "" },
        { "absolute, missing", "XDG_DOCUMENTS_DIR=\"<home>/Gone\"\n", {}, "Documents", Reason::missing, "Gone" },
        { "tilde form", "XDG_DOCUMENTS_DIR=\"~/Docs\"\n", { "Docs" }, "Docs", Reason::configured, "" },
        { "unquoted, spaced", "  XDG_DOCUMENTS_DIR = $HOME/Docs  \n", { "Docs" }, "Docs", Reason::configured, "" },
        { "the home: turned off", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", {}, "Documents", Reason::usual, "" },
        { "empty value", "XDG_DOCUMENTS_DIR=\"\"\n", {}, "Documents", Reason::usual, "" },
        { "relative value", "XDG_DOCUMENTS_DIR=\"Docs\"\n", { "Docs" }, "Documents", Reason::usual, "" },
        { "above the root", "XDG_DOCUMENTS_DIR=\"/../Docs\"\n", { "Docs" }, "Documents", Reason::usual, "" },
        { "the root by \"..\"", "XDG_DOCUMENTS_DIR=\"/tmp/..\"\n", {}, "/", Reason::configured, "" },
        { "up and down again", "XDG_DOCUMENTS_DIR=\"$HOME/../<name>/Docs\"\n", { "Docs" }, "Docs", Reason::configured,
          "" },
        { "no such user's home", "XDG_DOCUMENTS_DIR=\"~no-such-user/Docs\"\n", { "~no-such-user/Docs" }, "Documents",
          Reason::usual, "" },
        { "commented out", "# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", { "Docs" }, "Documents", Reason::usual, "" },
        { "another key", "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Docs\"\n", { "Docs" }, "Documents", Reason::usual, "" },
        { "a file stands there", "XDG_DOCUMENTS_DIR=\"$HOME/notes.txt\"\n", {}, "Documents", Reason::missing,
          "notes.txt" },
        { "missing, then there", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", { "Docs" },
          "Docs", Reason::configured, "" },
    };

    auto const home = m_home.path();
    auto const conf = home.getChildFile (".config/user-dirs.dirs");
    kel_platform::XdgPaths const paths;
    // A relative value is not read from the folder the application started in.
    struct Started_In
    {
        // Remembers the folder before the test moves away from it. The destructor goes back even
        // when an ASSERT leaves the test early, so later tests in the process start where they
        // expect to.
        juce::File folder = juce::File::getCurrentWorkingDirectory();
        ~Started_In() { folder.setAsCurrentWorkingDirectory(); }
    } const started_in;
    // From inside the home a relative "Docs" would name a folder that does exist, so a reader that
    // resolved it against the working directory would be caught by the "relative value" row.
    ASSERT_TRUE (home.setAsCurrentWorkingDirectory());

    for (auto const& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Removes what the row before wrote; a row with a null conf depends on there being no
        // file.
        conf.deleteFile();
        ASSERT_TRUE (home.getChildFile ("notes.txt").replaceWithText ("not a folder"));

        // Joined, not getChildFile: a name may start with "~".
        for (auto const* folder : row.folders)
            ASSERT_TRUE (juce::File (home.getFullPathName() + "/" + folder).createDirectory());

        if (row.conf != nullptr)
            ASSERT_TRUE (conf.create().wasOk()
                         && conf.replaceWithText (juce::String (row.conf)
                                                     .replace ("<home>", home.getFullPathName())
                                                     .replace ("<name>", home.getFileName())));

        auto const choice = paths.documents_choice();
        // An empty path stays empty, to match a File that names nothing; getChildFile would turn
        // it into the home itself.
        auto const in_home = [&home] (juce::String const& path)
        {
            return path.isEmpty() ? path : home.getChildFile (path).getFullPathName();
        };
        EXPECT_EQ (choice.folder.getFullPathName(), in_home (row.folder));
        // The short form must agree with the full choice in every row, fallbacks included.
        EXPECT_EQ (paths.documents_folder(), choice.folder);
        EXPECT_EQ (reason_name (choice.reason), reason_name (row.reason));
        EXPECT_EQ (choice.missing.getFullPathName(), in_home (row.missing));

        // Runs after both questions were asked, so a folder made while answering would show up
        // here.
        if (row.reason == Reason::missing)
            EXPECT_FALSE (choice.missing.isDirectory());

        // Later rows use the same names and some need "Docs" to be absent. Just the last part of
        // each path goes: "media/disk" leaves an empty "media" behind.
        for (auto const* folder : row.folders)
            ASSERT_TRUE (juce::File (home.getFullPathName() + "/" + folder).deleteRecursively());
    }
}

TEST (PlatformInfoTest, LinuxFacts)
{
    kel_platform::LinuxPlatformInfo info;
    EXPECT_EQ (info.name(), "linux");
    EXPECT_EQ (info.command_key_name(), "CTRL");
    // Version and processor differ from machine to machine, so it is enough that there is some
    // text.
    EXPECT_TRUE (info.version_text().isNotEmpty());
    EXPECT_TRUE (info.processor_text().isNotEmpty());
    EXPECT_FALSE (info.user_area().isEmpty());
}

TEST (RandomTest, SeededSequencesRepeat)
{
    // Two generators with one seed are drawn in step; neither may disturb the other's sequence.
    kel_platform::Seeded_Random a (42), b (42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (a.next_int (1000), b.next_int (1000));
    // A bound of zero or below leaves nothing to draw from, and the answer is 0.
    EXPECT_EQ (a.next_int (0), 0);
    EXPECT_EQ (a.next_int (-5), 0);
}

TEST (FakeDialogsTest, AnswersFromScriptAndCancelsOtherwise)
{
    kf_test::FakeDialogs dialogs;
    // Answers are used up in the order they were scripted. Two are given for three questions, so
    // the last one finds none and is cancelled.
    dialogs.script (true);
    dialogs.script (juce::String ("New name"));

    std::vector<juce::String> got;
    dialogs.ask_ok_cancel ("Delete", "Sure?", "Delete", "Cancel", [&] (bool ok) { got.push_back (ok ? "ok" : "cancel"); });
    dialogs.ask_text ("Rename", "Name:", "Old", [&] (bool ok, juce::String const& text) { got.push_back ((ok ? "ok " : "cancel ") + text); });
    dialogs.ask_ok_cancel ("Again", "", "OK", "Cancel", [&] (bool ok) { got.push_back (ok ? "ok" : "cancel"); });

    // No messages are pumped before this, so each callback must have run inside its own call.
    EXPECT_EQ (got, (std::vector<juce::String> { "ok", "ok New name", "cancel" }));
    ASSERT_EQ (dialogs.records().size(), 3u);
    EXPECT_EQ (dialogs.records()[0].buttons, juce::StringArray ({ "Delete", "Cancel" }));
    EXPECT_EQ (dialogs.last().title, "Again");
}

TEST (FakeDialogsTest, HoldOpenUntilDismissed)
{
    kf_test::FakeDialogs dialogs;
    // Has to be set before the dialog is shown, as the callback would otherwise have run by the
    // first check.
    dialogs.hold_open = true;
    bool closed = false;
    dialogs.show_warning ("Warning", "Text", [&] { closed = true; });
    EXPECT_EQ (dialogs.num_open(), 1);
    EXPECT_FALSE (closed);
    // Dismissing does both: it takes the dialog off the open count and runs its callback.
    dialogs.dismiss_all();
    EXPECT_EQ (dialogs.num_open(), 0);
    EXPECT_TRUE (closed);
}

TEST (MessagePumpTest, DeliversAsyncCallsAndTimesOut)
{
    bool called = false;
    // This only queues the call, which runs once messages are delivered. It holds a reference to a
    // local, so it has to run before the test ends.
    juce::MessageManager::callAsync ([&] { called = true; });
    EXPECT_TRUE (kf_test::pump_until ([&] { return called; }, 2000));
    // A condition that never comes true must end in false at the limit and not hang the test.
    EXPECT_FALSE (kf_test::pump_until ([] { return false; }, 20));
}

} // namespace
