#include "platform/JuceHttp.h"
#include "support/platform/SizeLimit.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestHttpServer.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <set>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using kf_test::TestHttpServer;
using Reply = TestHttpServer::Reply;

juce::StringPairArray pairs (std::initializer_list<std::pair<char const*, char const*>> items)
{
    juce::StringPairArray result;
    for (auto const& [key, value] : items)
        result.set (key, value);
    return result;
}

juce::String bytes (int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << juce::String::charToString ((juce::juce_wchar) ('a' + i % 26));
    return text;
}

double seconds_since (juce::uint32 start)
{
    return (juce::Time::getMillisecondCounter() - start) / 1000.0;
}

TEST (HttpGetTest, SendsQueryAndHeaderAndReadsStatusAndBody)
{
    TestHttpServer server;
    kel_platform::JuceHttp juce_http;
    kel_platform::Http& http = juce_http;

    struct Case { int status; char const* body; bool ok; };
    for (auto const& c : { Case { 200, "{\"version\": 7}", true }, Case { 404, "missing", false },
                           Case { 500, "", false } })
    {
        SCOPED_TRACE (c.status);
        server.queue_reply ("/default/app_version", { c.status, c.body });

        auto const response = http.get (juce::URL (server.base_url() + "/default/app_version"),
                                        pairs ({ { "app", "kf r" } }), pairs ({ { "X-API-Key", "abc123" } }), 2000);
        EXPECT_EQ (response.status, c.status);
        EXPECT_EQ (response.ok, c.ok);
        EXPECT_EQ (response.body, c.body);
    }

    auto const requests = server.requests();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[0].line, "GET /default/app_version?app=kf%20r HTTP/1.1");
    EXPECT_EQ (requests[0].query["app"], "kf r");
    EXPECT_TRUE (requests[0].header_lines.contains ("X-API-Key:abc123"));
}

// The update check's answers are short texts: one past the limit is refused whole, one at the
// limit is read, and what is read is the answer's UTF-8 text. (The application's limit is 1 MB.)
TEST (HttpGetTest, AnswersAreUtf8TextUpToTheLimit)
{
    TestHttpServer server;
    auto const limit = 5000;
    kel_platform::JuceHttp juce_http (limit);
    kel_platform::Http& http = juce_http;
    auto const beta = juce::String::fromUTF8 ("{\"str_version\": \"1.5 \xce\xb2\"}");

    struct Case { char const* what; juce::String body; bool ok; juce::String read; };
    for (auto const& c : { Case { "at the limit", bytes (limit), true, bytes (limit) },
                           Case { "one byte past it", bytes (limit + 1), false, {} },
                           Case { "outside ASCII", beta, true, beta } })
    {
        SCOPED_TRACE (c.what);
        server.queue_reply ("/a", { 200, c.body });
        auto const response = http.get (juce::URL (server.base_url() + "/a"), {}, {}, 5000);
        EXPECT_EQ (response.status, 200);
        EXPECT_EQ (response.ok, c.ok);
        EXPECT_EQ (response.error, c.ok ? juce::String() : juce::String ("the answer is too large"));
        EXPECT_TRUE (response.body == c.read) << response.body.length();
    }
}

TEST (HttpGetTest, AnswerTextIsUtf8UpToTheFirstZero)
{
    struct Case { char const* what; std::string bytes; char const* text; };
    for (auto const& c : { Case { "plain", "{}", "{}" },
                           Case { "outside ASCII", "1.5 \xce\xb2", "1.5 \xce\xb2" },
                           Case { "up to the first zero", std::string ("ab\0cd", 5), "ab" },
                           Case { "a byte order mark is left out", "\xef\xbb\xbf{}", "{}" },
                           Case { "not UTF-8", "1.5 \xce", "" },
                           Case { "latin-1", "caf\xe9", "" },
                           Case { "empty", "", "" } })
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (kel_platform::Http::answer_text (c.bytes.data(), c.bytes.size()), juce::String::fromUTF8 (c.text));
    }

    // What an empty answer's block holds.
    juce::MemoryBlock const none;
    EXPECT_EQ (kel_platform::Http::answer_text (none.getData(), none.getSize()), juce::String());
}

TEST (HttpGetTest, NoServerIsStatusZero)
{
    int port = 0;
    {
        TestHttpServer closed;
        port = closed.port();
    }
    kel_platform::JuceHttp juce_http;
    kel_platform::Http& http = juce_http;
    auto const response = http.get (juce::URL ("http://127.0.0.1:" + juce::String (port) + "/x"), {}, {}, 2000);
    EXPECT_FALSE (response.ok);
    EXPECT_EQ (response.status, 0);
    EXPECT_TRUE (response.error.isNotEmpty());
}

TEST (HttpGetTest, CancelStopsAStalledAnswerAtOnce)
{
    TestHttpServer server;
    Reply stalled { 200, "{\"version\": 1}" };
    stalled.stall_after = 3;
    server.set_reply ("/slow", stalled);

    kel_platform::JuceHttp http;
    std::atomic<bool> cancel { false };
    auto const start = juce::Time::getMillisecondCounter();
    std::thread canceller ([&] { server.wait_for_requests (1, 5000); cancel = true; });

    auto const response = http.get (juce::URL (server.base_url() + "/slow"), {}, {}, 30000, [&] { return cancel.load(); });
    canceller.join();

    EXPECT_TRUE (response.cancelled);
    EXPECT_FALSE (response.ok);
    EXPECT_LT (seconds_since (start), 3.0);
}

// Each download goes over an earlier file at the destination, which only a complete download
// replaces.
class HttpDownloadTest : public kf_test::TempHomeTest
{
protected:
    struct Outcome
    {
        kel_platform::Http::Response response;
        juce::int64 last_progress = -1;
    };

    Outcome download (kel_platform::Http::Download_Options options = {},
                      kel_platform::Http::Cancel_Check cancel = {})
    {
        Outcome outcome;
        outcome.response = m_http.download (juce::URL (m_server.base_url() + "/files/installer.bin"), options, m_dest,
                                            [&] (juce::int64 received, juce::int64) { outcome.last_progress = received; },
                                            cancel);
        return outcome;
    }

    void SetUp() override
    {
        ASSERT_TRUE (m_dest.getParentDirectory().createDirectory());
        ASSERT_TRUE (m_dest.replaceWithText ("earlier"));
    }

    void expect_earlier_file_kept()
    {
        EXPECT_EQ (m_dest.loadFileAsString(), "earlier");
        EXPECT_EQ (m_dest.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                      | juce::File::ignoreHiddenFiles, "*"), 1);
        EXPECT_EQ (m_dest.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
    }

    TestHttpServer m_server;
    kel_platform::JuceHttp m_http;
    juce::File m_dest { m_home.documents().getChildFile ("Tarnwick/installer.bin") };
};

TEST_F (HttpDownloadTest, CompleteBodyReplacesTheFileAndSendsTheQuery)
{
    Reply reply { 200, bytes (50000) };
    reply.chunk_size = 7000;
    m_server.set_reply ("/files/installer.bin", reply);

    kel_platform::Http::Download_Options options;
    options.query.set ("app", "kf");
    options.query.set ("linux", "1");
    auto const outcome = download (options);

    EXPECT_TRUE (outcome.response.ok) << outcome.response.error;
    EXPECT_EQ (outcome.response.status, 200);
    EXPECT_EQ (outcome.last_progress, 50000);
    EXPECT_EQ (m_dest.loadFileAsString(), reply.body);
    EXPECT_EQ (m_dest.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
    EXPECT_EQ (m_server.requests().at (0).line, "GET /files/installer.bin?app=kf&linux=1 HTTP/1.1");
}

TEST_F (HttpDownloadTest, EveryFailureKeepsTheEarlierFile)
{
    struct Case
    {
        char const* name;
        Reply reply;
        juce::int64 min_bytes, max_bytes;
        int expected_status;
    };

    Reply short_body { 200, bytes (3000) };
    short_body.announced = 10000;
    // A stall after a few bytes: curl gives a body up once its speed over its last seconds
    // falls below 100 bytes a second, which a thousand bytes just before the stall would hold
    // off for six seconds.
    Reply stalled { 200, bytes (3000) };
    stalled.stall_after = 50;
    Reply announced_too_large { 200, bytes (3000) };

    for (auto const& c : { Case { "status 404", { 404, "no" }, 0, 1 << 20, 404 },
                           Case { "short body", short_body, 0, 1 << 20, 200 },
                           Case { "stalled body", stalled, 0, 1 << 20, 200 },
                           Case { "too large", announced_too_large, 0, 2000, 200 },
                           Case { "too small", { 200, bytes (3000) }, 3001, 1 << 20, 200 } })
    {
        SCOPED_TRACE (c.name);
        m_server.set_reply ("/files/installer.bin", c.reply);

        kel_platform::Http::Download_Options options;
        options.timeout_ms = 1000;
        options.min_bytes = c.min_bytes;
        options.max_bytes = c.max_bytes;
        auto const start = juce::Time::getMillisecondCounter();
        auto const outcome = download (options);

        EXPECT_FALSE (outcome.response.ok);
        EXPECT_FALSE (outcome.response.cancelled);
        EXPECT_EQ (outcome.response.status, c.expected_status);
        EXPECT_TRUE (outcome.response.error.isNotEmpty());
        EXPECT_LT (seconds_since (start), 10.0);
        expect_earlier_file_kept();
    }
}

// A disk that fills up mid-download (a file size limit here): the cut installer is no download,
// whichever side of the stream's buffer the cut falls on.
TEST_F (HttpDownloadTest, ADiskCutShortKeepsTheEarlierFile)
{
    for (auto const size : { 6000, 20000, 50000 })
    {
        SCOPED_TRACE (size);
        m_server.set_reply ("/files/installer.bin", { 200, bytes (size) });
        Outcome outcome;
        {
            kf_test::Size_Limit const full (4096);
            outcome = download();
        }

        EXPECT_FALSE (outcome.response.ok);
        EXPECT_TRUE (outcome.response.write_failed) << outcome.response.error;
        expect_earlier_file_kept();
    }
}

TEST_F (HttpDownloadTest, CancelKeepsTheEarlierFile)
{
    Reply slow { 200, bytes (20000) };
    slow.chunk_size = 1000;
    slow.chunk_delay_ms = 50;
    m_server.set_reply ("/files/installer.bin", slow);

    std::atomic<juce::int64> received { 0 };
    auto const outcome = m_http.download (juce::URL (m_server.base_url() + "/files/installer.bin"), {}, m_dest,
                                          [&] (juce::int64 count, juce::int64) { received = count; },
                                          [&] { return received.load() >= 3000; });

    EXPECT_TRUE (outcome.cancelled);
    EXPECT_FALSE (outcome.ok);
    expect_earlier_file_kept();
}

TEST_F (HttpDownloadTest, UnwritableDestinationIsAWriteFailure)
{
    m_server.set_reply ("/files/installer.bin", { 200, bytes (100) });
    auto const dest = m_home.path().getChildFile ("no/such/folder/installer.bin");

    auto const response = m_http.download (juce::URL (m_server.base_url() + "/files/installer.bin"), {}, dest, {}, {});
    EXPECT_FALSE (response.ok);
    EXPECT_TRUE (response.write_failed);
    EXPECT_FALSE (dest.exists());
}

// Stand-in handlers are scripts in the temporary home; a handler that stays is killed at the end.
class LauncherTest : public kf_test::TempHomeTest
{
protected:
    using Options = kel_platform::XdgLauncher::Options;

    ~LauncherTest() override
    {
        for (auto const pid : m_handlers)
            ::kill (pid, SIGKILL);
    }

    juce::File script (juce::String const& name, juce::String const& text, bool executable = true)
    {
        auto const file = m_home.path().getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        EXPECT_TRUE (file.setExecutePermission (executable));
        return file;
    }

    // Bounds so far off that a handler on a loaded machine starts and ends well within them:
    // a row that expects an exit status never races the bound.
    static Options waiting (juce::String const& program)
    {
        Options options;
        options.program = program;
        options.start_limit = std::chrono::minutes (1);
        options.failure_wait = std::chrono::minutes (1);
        return options;
    }

    // The text a handler writes into record, once it has (empty when it never did).
    static juce::String await_record (juce::File const& record)
    {
        // The handler runs as its own process: a poll of its file, bounded by the clock.
        auto const give_up = juce::Time::getMillisecondCounter() + 60000;

        while (! record.loadFileAsString().endsWith ("\n") && juce::Time::getMillisecondCounter() < give_up)
            juce::Thread::sleep (10);

        return record.loadFileAsString();
    }

    // The process's threads by id.
    static std::set<juce::String> threads()
    {
        std::set<juce::String> ids;
        for (auto const& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            ids.insert (task.getFileName());
        return ids;
    }

    // The threads running now that did not run at before: nothing else in this test starts one,
    // so these are the launcher's own.
    static juce::StringArray threads_since (std::set<juce::String> const& before)
    {
        juce::StringArray added;
        for (auto const& id : threads())
            if (before.count (id) == 0)
                added.add (id);
        return added;
    }

    std::vector<pid_t> m_handlers;
};

// SIGCHLD as a host may leave it: the default, or ignored (the kernel then reaps the program's
// children before anyone can ask how they ended).
enum class Children { default_action, ignored };

// Sets SIGCHLD for a scope. Threads: the test's.
class Sigchld_As
{
public:
    explicit Sigchld_As (Children children)
    {
        struct sigaction action {};
        action.sa_handler = children == Children::ignored ? SIG_IGN : SIG_DFL;
        ::sigemptyset (&action.sa_mask);
        ::sigaction (SIGCHLD, &action, &m_before);
    }

    ~Sigchld_As() { ::sigaction (SIGCHLD, &m_before, nullptr); }

private:
    struct sigaction m_before {};
};

TEST_F (LauncherTest, PassesThePathAsOneArgumentWithoutAShell)
{
    auto const record = m_home.path().getChildFile ("args.txt");
    auto const fake = script ("fake-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.getFullPathName() + "'\necho >> '"
                                               + record.getFullPathName() + "'\n");

    kel_platform::XdgLauncher launcher (fake.getFullPathName());
    juce::String const path ("/tmp/a b/$(touch x);'q'.bin");
    EXPECT_TRUE (launcher.open (path));
    EXPECT_EQ (await_record (record), "1|" + path + "|\n");
}

// What the caller learns of each handler: opened (no text), or the cause in words. A handler
// that cannot start fails, and so does one that starts and fails on its own (xdg-open's exit
// status 3 when no program opens the address, 4 when its action failed), also when the host
// ignores SIGCHLD. The rows that run a handler wait for its end (the bound is far off), so each
// answer is the handler's own; every process the launcher forked is reaped.
TEST_F (LauncherTest, EachHandlerIsOpenedOrItsFailureNamed)
{
    struct Case
    {
        char const* what;
        juce::String program;
        juce::String address;
        Children children;
        juce::String expected;
    };

    auto const started = m_home.path().getChildFile ("started.txt");
    auto const good = script ("good-open", "#!/bin/sh\necho >> '" + started.getFullPathName() + "'\n").getFullPathName();
    auto const plain = script ("plain-open", "#!/bin/sh\n", false).getFullPathName();
    auto const broken = script ("broken-open", "#!/no/such/shell\n").getFullPathName();
    auto const no_program = script ("exit3-open", "#!/bin/sh\nexit 3\n").getFullPathName();
    auto const failed = script ("exit4-open", "#!/bin/sh\nexit 4\n").getFullPathName();
    auto const killed = script ("killed-open", "#!/bin/sh\nkill -KILL $$\n").getFullPathName();
    auto const fine = Children::default_action;
    auto const ignored = Children::ignored;

    Case const cases[] = {
        { "no such file", m_home.path().getChildFile ("missing").getFullPathName(), "x", fine, "missing was not found" },
        { "not on PATH", "kf-no-such-opener", "x", fine, "kf-no-such-opener was not found" },
        { "not executable", plain, "x", fine, "plain-open could not be run (Permission denied)" },
        { "its interpreter is missing", broken, "x", fine, "broken-open could not be run (No such file or directory)" },
        { "no address", good, "", fine, "nothing was given to open" },
        { "exits 0", good, "x", fine, "" },
        { "exits 3: no program for it", no_program, "x", fine, "exit3-open found no program to open it (exit status 3)" },
        { "exits 4: its action failed", failed, "x", fine, "exit4-open could not open it (exit status 4)" },
        { "ended by a signal", killed, "x", fine, "killed-open was ended by signal 9" },
        { "exits 0, SIGCHLD ignored", good, "x", ignored, "" },
        { "exits 3, SIGCHLD ignored", no_program, "x", ignored, "exit3-open found no program to open it (exit status 3)" },
        { "exits 4, SIGCHLD ignored", failed, "x", ignored, "exit4-open could not open it (exit status 4)" },
        { "not executable, SIGCHLD ignored", plain, "x", ignored, "plain-open could not be run (Permission denied)" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        Sigchld_As const children (c.children);
        auto const opened = kel_platform::XdgLauncher (waiting (c.program)).open (c.address);
        EXPECT_EQ (opened.wasOk(), c.expected.isEmpty());
        EXPECT_EQ (opened.getErrorMessage(), c.expected);
    }

    EXPECT_EQ (started.loadFileAsString(), "\n\n") << "each row that starts the good handler started it once";
    errno = 0;
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1) << "no child of the launcher's is left, ended or not";
    EXPECT_EQ (errno, ECHILD);
}

// A handler still running when the failure wait ends counts as opened. Here it waits on a pipe
// that only the test writes, after the launcher has answered: it cannot have ended before.
TEST_F (LauncherTest, AHandlerStillRunningAtTheBoundCountsAsOpened)
{
    auto const gate = m_home.path().getChildFile ("gate");
    auto const record = m_home.path().getChildFile ("released.txt");
    ASSERT_EQ (::mkfifo (gate.getFullPathName().toRawUTF8(), 0600), 0);
    auto const gated = script ("gated-open", "#!/bin/sh\nread line < '" + gate.getFullPathName() + "'\necho \"$line\" > '"
                                                 + record.getFullPathName() + "'\n");
    auto options = waiting (gated.getFullPathName());
    options.failure_wait = std::chrono::milliseconds (50);

    for (auto const children : { Children::default_action, Children::ignored })
    {
        SCOPED_TRACE (children == Children::ignored ? "SIGCHLD ignored" : "SIGCHLD default");
        record.deleteFile();
        Sigchld_As const as (children);
        auto const opened = kel_platform::XdgLauncher (options).open ("x");
        EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();

        // Released, the handler ends on its own: it ran on after the answer.
        auto const writer = ::open (gate.getFullPathName().toRawUTF8(), O_RDWR);   // never blocks on Linux
        ASSERT_GE (writer, 0);
        EXPECT_EQ (::write (writer, "released\n", 9), 9);
        EXPECT_EQ (await_record (record), "released\n");
        ::close (writer);
    }
}

// The handler starts as a fresh program would: no signal ignored or blocked that the program
// ignored or blocked, and none of the program's descriptors, whichever way the starter closes
// them (close_range, or the listing a kernel without it gets) and whatever the host did to
// SIGCHLD.
TEST_F (LauncherTest, TheHandlerGetsDefaultSignalsAndNoneOfTheProgramsDescriptors)
{
    // Not close-on-exec, as a careless host's; far above the numbers the shell uses itself.
    auto const low = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (low, 0);
    auto const stray = ::fcntl (low, F_DUPFD, 200);
    ::close (low);
    ASSERT_GE (stray, 200);
    auto const fd = juce::String (stray);

    auto const record = m_home.path().getChildFile ("fresh.txt");
    // Only the shell's own commands: a shell blocks every signal for a moment while it forks one
    // of its children, so it reads its own state.
    auto const fresh = script ("fresh-open", "#!/bin/sh\n{\nwhile read -r line; do\n"
                                             "    case \"$line\" in SigBlk:*|SigIgn:*) echo \"$line\" ;; esac\n"
                                             "done < /proc/$$/status\n"
                                             "[ -e /proc/$$/fd/" + fd + " ] && echo 'fd " + fd + " open' || echo 'fd " + fd + " closed'\n"
                                             "} > '" + record.getFullPathName() + "'\n");

    // The program ignores SIGUSR2 and its thread blocks SIGUSR1.
    struct sigaction ignore {}, before_ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset (&ignore.sa_mask);
    ::sigaction (SIGUSR2, &ignore, &before_ignore);
    sigset_t usr1, before_mask;
    ::sigemptyset (&usr1);
    ::sigaddset (&usr1, SIGUSR1);
    ::pthread_sigmask (SIG_BLOCK, &usr1, &before_mask);

    using Closing = kel_platform::XdgLauncher::Descriptor_Closing;
    struct Case { char const* what; Closing closing; Children children; };

    for (auto const& c : { Case { "close_range", Closing::close_range, Children::default_action },
                           Case { "listing", Closing::listing, Children::default_action },
                           Case { "close_range, SIGCHLD ignored", Closing::close_range, Children::ignored },
                           Case { "listing, SIGCHLD ignored", Closing::listing, Children::ignored } })
    {
        SCOPED_TRACE (c.what);
        record.deleteFile();
        Sigchld_As const as (c.children);
        auto options = waiting (fresh.getFullPathName());
        options.closing = c.closing;
        auto const opened = kel_platform::XdgLauncher (options).open ("x");
        EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();
        EXPECT_EQ (record.loadFileAsString(), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\nfd " + fd + " closed\n");
    }

    ::pthread_sigmask (SIG_SETMASK, &before_mask, nullptr);
    ::sigaction (SIGUSR2, &before_ignore, nullptr);
    ::close (stray);
}

// xdg-open may keep the browser in the foreground until the musician closes it. The launcher
// waits for it no longer than its failure wait (a short one here): the handler is no child of
// ours and runs in a session of its own, the launcher starts no thread for it, and the handler
// runs on after the launcher has gone (as it does when the program quits or a host closes the
// plug-in).
TEST_F (LauncherTest, TheHandlerRunsOnDetachedAndNothingOfTheLauncherWaitsForIt)
{
    auto const record = m_home.path().getChildFile ("pid.txt");
    auto const staying = script ("staying-open", "#!/bin/sh\necho $$ > '" + record.getFullPathName() + "'\nexec sleep 30\n");
    auto const before = threads();
    pid_t handler = 0;

    {
        auto options = waiting (staying.getFullPathName());
        options.failure_wait = std::chrono::milliseconds (50);
        kel_platform::XdgLauncher launcher (options);
        EXPECT_TRUE (launcher.open ("https://example.invalid/guide.pdf"));
        handler = (pid_t) await_record (record).getIntValue();
        ASSERT_GT (handler, 0);
        m_handlers.push_back (handler);

        EXPECT_EQ (threads_since (before).joinIntoString (" "), "") << "no thread of the launcher's";
        errno = 0;
        EXPECT_EQ (::waitpid (handler, nullptr, WNOHANG), -1) << "the handler is no child of ours";
        EXPECT_EQ (errno, ECHILD);
        EXPECT_NE (::getsid (handler), ::getsid (0)) << "the handler runs in a session of its own";
    }

    EXPECT_EQ (threads_since (before).joinIntoString (" "), "");
    EXPECT_EQ (::kill (handler, 0), 0) << "the handler runs on";
}

} // namespace

