#include "platform/JuceHttp.h"
#include "support/platform/SizeLimit.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestHttpServer.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <csignal>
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

    // The text a handler writes into record, once it has (empty when it never did).
    static juce::String await_record (juce::File const& record)
    {
        for (int i = 0; i < 500 && ! record.loadFileAsString().endsWith ("\n"); ++i)
            juce::Thread::sleep (10);   // the handler runs as its own process; nothing to fake here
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

// A handler that cannot be started is reported, also one whose exec fails after the start.
TEST_F (LauncherTest, AHandlerThatCannotStartIsReported)
{
    struct Case
    {
        char const* what;
        juce::String program;
        juce::String address;
    };

    auto const started = m_home.path().getChildFile ("started.txt");
    auto const good = script ("good-open", "#!/bin/sh\necho >> '" + started.getFullPathName() + "'\n");
    Case const cases[] = {
        { "no such file", m_home.path().getChildFile ("missing").getFullPathName(), "x" },
        { "not on PATH", "kf-no-such-opener", "x" },
        { "not executable", script ("plain-open", "#!/bin/sh\n", false).getFullPathName(), "x" },
        { "its interpreter is missing", script ("broken-open", "#!/no/such/shell\n").getFullPathName(), "x" },
        { "no address", good.getFullPathName(), "" },
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (kel_platform::XdgLauncher (c.program).open (c.address));
    }

    EXPECT_TRUE (kel_platform::XdgLauncher (good.getFullPathName()).open ("x"));
    EXPECT_EQ (await_record (started), "\n");
}

// xdg-open may keep the browser in the foreground until the musician closes it. The launcher
// waits for none of it: the handler is no child of ours and runs in a session of its own, the
// launcher starts no thread for it, and the handler runs on after the launcher has gone (as it
// does when the program quits or a host closes the plug-in).
TEST_F (LauncherTest, TheHandlerRunsOnDetachedAndNothingOfTheLauncherWaitsForIt)
{
    auto const record = m_home.path().getChildFile ("pid.txt");
    auto const staying = script ("staying-open", "#!/bin/sh\necho $$ > '" + record.getFullPathName() + "'\nexec sleep 30\n");
    auto const before = threads();
    pid_t handler = 0;

    {
        kel_platform::XdgLauncher launcher (staying.getFullPathName());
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

