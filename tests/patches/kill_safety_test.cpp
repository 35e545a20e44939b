// Saves killed at random moments. A child process saves the slot files, the custom attributes
// and the settings over and over, each save stamping one generation into every file, and is
// killed with SIGKILL after a random wait. After every kill each file must read back, with the
// program's own readers, as one whole generation: the one it held before, or one the child
// wrote. The next start must read them all, and killed saves leave at most one temporary file.

#include "support/platform/TempHome.h"
#include "support/platform/VersionedFiles.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using kf_test::VersionedFiles;

// The child saver, started with its standard output on a pipe.
class Saver
{
public:
    explicit Saver (int first_gen)
    {
        if (::pipe (m_pipe) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, m_pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose (&actions, m_pipe[0]);

        std::string path (KF_KILL_CHILD_PATH);
        auto gen = std::to_string (first_gen);
        char* argv[] = { path.data(), gen.data(), nullptr };
        m_started = posix_spawn (&m_pid, path.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (m_pipe[1]);
    }

    ~Saver()
    {
        kill();
        ::close (m_pipe[0]);
    }

    // Waits for the child to say it has started; false when it ended (or said nothing) first.
    bool wait_ready (int timeout_ms)
    {
        pollfd fd { m_pipe[0], POLLIN, 0 };
        char text[8] = {};
        return m_started && ::poll (&fd, 1, timeout_ms) == 1 && ::read (m_pipe[0], text, 6) == 6
               && std::string (text) == "ready\n";
    }

    // Kills the child if it still runs and reaps it; its exit status, or 128 + the signal.
    int kill()
    {
        if (m_started && m_status < 0)
        {
            ::kill (m_pid, SIGKILL);
            int status = 0;
            ::waitpid (m_pid, &status, 0);
            m_status = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }

        return m_status;
    }

private:
    int m_pipe[2] = { -1, -1 };
    pid_t m_pid = 0;
    bool m_started = false;
    int m_status = -1;
};

// Files the child reached hold generations from first on; it writes them in order, so those
// come first, newest first, at most one save apart. Files it did not reach are as they were.
void expect_old_or_new (std::vector<int> const& before, std::vector<int> const& after, int first)
{
    ASSERT_EQ (after.size(), before.size());
    auto const reached = (size_t) (std::find_if (after.begin(), after.end(), [first] (int g) { return g < first; })
                                   - after.begin());

    for (size_t i = 0; i < after.size(); ++i)
    {
        SCOPED_TRACE ("file " + std::to_string (i));

        if (i >= reached)
        {
            EXPECT_EQ (after[i], before[i]);
        }
        else if (i > 0)
        {
            EXPECT_TRUE (after[i] == after[i - 1] || after[i] == after[i - 1] - 1) << after[i - 1] << " then " << after[i];
        }
    }

    if (reached > 0)
    {
        EXPECT_LE (after.front() - after[reached - 1], 1);
    }
}

juce::String names_of (juce::Array<juce::File> const& files)
{
    juce::StringArray names;

    for (auto const& f : files)
        names.add (f.getFileName());

    return names.joinIntoString (", ");
}

// The files of a "Kept" folder (at any depth) by name.
juce::StringArray kept_names (juce::File const& folder)
{
    juce::StringArray names;

    for (auto const& f : folder.getChildFile ("Kept").findChildFiles (juce::File::findFiles, true))
        names.add (f.getFileName());

    return names;
}

void age (juce::Array<juce::File> const& files)
{
    for (auto const& f : files)
        ASSERT_TRUE (f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
}

class KillSafetyTest : public kf_test::TempHomeTest
{
protected:
    static constexpr int num_kills = 40;
    static constexpr int max_wait_ms = 30;
    static constexpr unsigned seed = 20240611;
};

TEST_F (KillSafetyTest, EveryFileIsOneWholeSaveAfterEachKill)
{
    {
        VersionedFiles files;
        ASSERT_TRUE (files.start (VersionedFiles::Start::fresh).wasOk());
        ASSERT_TRUE (files.save (1).wasOk());
    }

    std::vector<int> before;
    auto const first_read = VersionedFiles::read_generations (before);
    ASSERT_TRUE (first_read.wasOk()) << first_read.getErrorMessage();

    std::mt19937 random (seed);
    std::uniform_int_distribution<int> wait_ms (0, max_wait_ms);
    int cut_between_files = 0;
    juce::Array<juce::File> earlier_strays;

    for (int kill = 0; kill < num_kills; ++kill)
    {
        SCOPED_TRACE ("kill " + std::to_string (kill));
        auto const first = *std::max_element (before.begin(), before.end()) + 1;
        auto const wait = std::chrono::milliseconds (wait_ms (random));

        Saver saver (first);
        ASSERT_TRUE (saver.wait_ready (20000)) << "the child did not start; exit status " << saver.kill();
        // The moment of the kill is the point of the test: a real wait, not a clock to fake.
        std::this_thread::sleep_for (wait);
        EXPECT_EQ (saver.kill(), 128 + SIGKILL) << "the child ended by itself";

        std::vector<int> after;
        auto const read = VersionedFiles::read_generations (after);
        ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();
        expect_old_or_new (before, after, first);

        // A start keeps the leftovers of saves a minute old or more, so they gather here.
        auto strays = VersionedFiles::strays();
        strays.removeValuesIn (earlier_strays);
        EXPECT_LE (strays.size(), 1) << names_of (strays);
        earlier_strays.addArray (strays);

        if (std::adjacent_find (after.begin(), after.end(), std::not_equal_to<>()) != after.end())
            ++cut_between_files;

        before = after;
    }

    EXPECT_GT (cut_between_files, 0) << "no kill landed in the middle of a save";

    // The next start, once they are old, reads everything, keeps what the kills left (whole,
    // under their own names) and saves again.
    age (earlier_strays);
    VersionedFiles files;
    auto const started = files.start (VersionedFiles::Start::existing);
    ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();
    EXPECT_TRUE (VersionedFiles::strays().isEmpty()) << names_of (VersionedFiles::strays());

    auto const targets = VersionedFiles::targets();
    auto kept = kept_names (targets[VersionedFiles::num_slots].getParentDirectory());
    kept.addArray (kept_names (targets.getLast().getParentDirectory()));

    for (auto const& stray : earlier_strays)
        EXPECT_TRUE (kept.contains (stray.getFileName())) << stray.getFileName() << " is kept";
    EXPECT_TRUE (files.save (*std::max_element (before.begin(), before.end()) + 1).wasOk());
    EXPECT_TRUE (VersionedFiles::strays().isEmpty()) << names_of (VersionedFiles::strays());
}

// What a start keeps: the temporary files of killed saves of its own files, a minute old or more,
// moved whole into "Kept" and said in a notice; nothing else moves, and nothing is deleted.
TEST_F (KillSafetyTest, StartKeepsOnlyLeftoversOfItsOwnFiles)
{
    {
        VersionedFiles files;
        ASSERT_TRUE (files.start (VersionedFiles::Start::fresh).wasOk());
        ASSERT_TRUE (files.save (1).wasOk());
    }

    auto const targets = VersionedFiles::targets();
    auto const slots = targets[0].getParentDirectory();
    auto const root = targets[VersionedFiles::num_slots].getParentDirectory();
    auto const settings = targets.getLast().getParentDirectory();

    struct Case
    {
        juce::File file;
        bool kept;
        bool old = true;
    };

    Case const cases[] = {
        { slots.getChildFile ("Patch_0_temp1a2b3c4d.xml"), true },
        { slots.getChildFile ("Patch_5_tempf.xml"), true },
        { slots.getChildFile ("Patch_17_temp00ff.xml"), true },                 // a slot the bank has not loaded
        { root.getChildFile ("Zezozi_custom_temp9e8d.xml"), true },
        { root.getChildFile ("Favourites_custom_temp1a2b.xml"), true },         // another bank's attributes
        { settings.getChildFile ("Knobforge-Reruzov_temp7fffffff.properties"), true },
        { slots.getChildFile ("Patch_3_temp1a2b.xml"), false, false },          // a moment old: maybe another instance's save
        { slots.getChildFile ("Patch_0_template.xml"), false },                 // not hex
        { slots.getChildFile ("Patch_0_temp.xml"), false },                     // no number
        { slots.getChildFile ("Patch_0_temp1a2b3c4d5.xml"), false },            // longer than a temporary's number
        { slots.getChildFile ("Patch_0_temp1A2B.xml"), false },                 // not as JUCE writes it
        { slots.getChildFile ("Patch_0_temp1a2b.txt"), false },                 // another target's extension
        { slots.getChildFile ("Sound_0_temp1a2b.xml"), false },                 // not a slot file
        { settings.getChildFile ("Knobforge-Reruzov_temp1a2b.startup"), false },  // a file this start does not attach
    };

    for (auto const& c : cases)
    {
        ASSERT_TRUE (c.file.replaceWithText ("left over " + c.file.getFileName()));

        if (c.old)
            age ({ c.file });
    }

    VersionedFiles files;
    auto const started = files.start (VersionedFiles::Start::existing);
    ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();

    auto const in_root = root.getChildFile ("Kept").findChildFiles (juce::File::findFiles, true);
    auto const in_settings = settings.getChildFile ("Kept").findChildFiles (juce::File::findFiles, true);

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        EXPECT_EQ (c.file.existsAsFile(), ! c.kept);
        auto const& kept = c.file.getParentDirectory() == settings ? in_settings : in_root;
        auto const at = std::find_if (kept.begin(), kept.end(), [&c] (auto const& f) { return f.getFileName() == c.file.getFileName(); });
        ASSERT_EQ (at != kept.end(), c.kept);

        if (c.kept)
            EXPECT_EQ (at->loadFileAsString(), "left over " + c.file.getFileName()) << "kept whole";
    }

    // The start says where the slot files' and the attributes' leftovers are.
    ASSERT_EQ (files.start_notices().size(), 1u);
    EXPECT_EQ (files.start_notices()[0].first, "Unfinished Save");
    EXPECT_TRUE (files.start_notices()[0].second.startsWith ("Saves that were stopped before they finished left 5 files."))
        << files.start_notices()[0].second;
    EXPECT_TRUE (files.start_notices()[0].second.contains (in_root[0].getParentDirectory().getFullPathName()));

    for (auto const& target : targets)
        EXPECT_TRUE (target.existsAsFile()) << target.getFileName();
}

} // namespace
