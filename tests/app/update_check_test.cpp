/*
 * Exercises the update checker from the version request to the saved and opened installer, using
 * real HTTP requests to a local server and fakes for the dialogs, the launcher, SHIFT and quit.
 * The base fixture sets replies by path, builds a checker on first use and pumps messages until it
 * is idle; the derived one adds an installer and an older file that failed downloads must leave
 * alone. Tests set replies, limits and dialog answers first, run a check, then read what the
 * fakes, settings and server recorded. One checker serves several runs of a test, so its done flag
 * carries over until it is reset.
 */
#include "kel_app/UpdateCheck.h"
#include "kel_audio_app/AppState.h"
#include "platform/JuceHttp.h"
#include "support/platform/MessagePump.h"
#include "support/device/StateOnlyApp.h"
#include "support/platform/TempHome.h"
#include "support/platform/TestHttpServer.h"
#include "support/platform/TestPlatform.h"

#include "support/platform/RecordingLauncher.h"

#include <gtest/gtest.h>

namespace
{

using kf_test::TestHttpServer;
using Reply = TestHttpServer::Reply;
using Kind = kel_platform::Dialogs::Kind;
using Check = kel_app::AudioApp_Interface::Update_Check;
// What the settings page passes while SHIFT is held.
constexpr auto offer = Check::manual | Check::offer_download;

// The checker appends the first two paths to its base address. Replies and request counts are kept
// by path, so a test can tell a version request from a download request and from the fetch of the
// installer itself.
juce::String const update_path ("/default/app_version");
juce::String const download_path ("/default/download_installer");
juce::String const installer_path ("/files/installer.bin");
// The two keys differ, so a request sent with the wrong one fails the header checks. They must
// also equal what Update_Settings::from gives for a state with no key set, which the test without
// an address compares.
juce::String const update_key ("Qm7TpZw2Lk9RdVb4Hx8NcJf3Ys6Ga1Ue5Wo0Ki2P");
juce::String const download_key ("Vy3Mq8Ta5Xe1Wn7Bd4Hs9Kp2Lr6Cz0Gu3Fj8Oi5N");
juce::String const latest ("You are running the latest version");
juce::String const question_1_4_4 ("An updated version of Knobforge-Reruzov is available (1.4.4).\n\nDo you wish to download?"
                                   "\n\n(SHIFT-cancel to skip this release)");
juce::String const direct_question ("Do you wish to download the latest installer?");
// Starts with a blank line because it is appended to a sentence. It must stay above the two texts
// built from it: globals of one source file are initialised in the order they are written.
juce::String const try_later ("\n\nPlease try again later.\n\nIf this problem persists contact:\n\nsupport@tarnwick.example");
juce::String const unreadable ("The update server's answer could not be read." + try_later);
juce::String const unreachable ("The update server could not be reached." + try_later);

// Lists of titles or texts, compared as one readable text.
std::string joined (juce::StringArray const& items)
{
    // Two items "a" and "b" become "[a] [b]", so a failed comparison prints where one text ends
    // and the next begins. A list without items gives "[]".
    return "[" + items.joinIntoString ("] [").toStdString() + "]";
}

// Puts expected titles through the same formatting as titles(), so the two sides of a comparison
// differ only when the lists do.
std::string list (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (auto const& item : items)
        result.add (item);
    return joined (result);
}

using Recording_Launcher = kf_test::RecordingLauncher;

// A checker against the local server, with the fake dialogs answering and SHIFT and quit faked.
class UpdateCheckTest : public kf_test::TempHomeTest
{
protected:
    UpdateCheckTest()
    {
        // This number is what the server's "version" is compared with: an answer of 1432 means up
        // to date, 1433 means newer.
        m_state.m_device_id = 1432;
        m_platform.platform->http = std::make_unique<kel_platform::JuceHttp>();
        // The raw pointer is taken before the move, since the platform owns the launcher
        // afterwards. It serves to read what was opened and to make launches fail, and must not be
        // deleted here.
        auto launcher = std::make_unique<Recording_Launcher>();
        m_launcher = launcher.get();
        m_platform.platform->launcher = std::move (launcher);
        // Both flags are static and so outlive the fixture; the destructor puts them back so that
        // one test's values do not reach the next.
        kel_app::AppState::m_beta_version = 0;
        kel_app::AppState::m_standalone = true;
    }

    ~UpdateCheckTest() override
    {
        // The checker goes first, while the platform, the state and the members its hooks read
        // through this are still whole.
        m_checker.reset();
        kel_app::AppState::m_beta_version = 0;
        kel_app::AppState::m_standalone = false;
    }

    // Built on first use, so a test can still change m_limits or m_plain_http_origin in its own
    // body. Such changes must come before the first run; later ones need m_checker reset first.
    kel_app::Update_Checker& checker()
    {
        if (m_checker == nullptr)
        {
            kel_app::Update_Settings settings { m_server.base_url(), m_server.base_url(), update_key, download_key, "kfr" };
            m_checker = std::make_unique<kel_app::Update_Checker> (
                *m_platform.platform, m_state, settings,
                kel_app::Update_Hooks { [this] { return m_shift; }, [this] { ++m_quits; }, m_plain_http_origin }, m_limits);
        }
        return *m_checker;
    }

    // Runs a check to its end: every request answered, every dialog shown.
    void run (Check how)
    {
        // The check returns before its request has ended; the rest needs the message loop, which
        // is pumped here until the checker is idle or ten seconds have passed.
        checker().check (how);
        // Reads m_checker directly, which checker() has just made sure of, or which the test built
        // itself. A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE (kf_test::pump_until ([this] { return ! m_checker->busy(); }, 10000));
        // Idle does not mean that every posted message has been delivered, so the rest is drained
        // before the test looks at the dialogs.
        kf_test::pump_pending();
    }

    void answer_update (juce::String const& body, int status = 200)
    {
        m_server.set_reply (update_path, { status, body });
    }

    void answer_download (juce::String const& filename)
    {
        // The name goes into the JSON as it is, without escaping, so it must hold no quote or
        // backslash. Tests that need such names write the whole body themselves.
        m_server.set_reply (download_path, { 200, "{\"success\": 1, \"filename\": \"" + filename + "\"}" });
    }

    std::string titles() const
    {
        juce::StringArray result;
        for (auto const& record : m_platform.dialogs->records())
            result.add (record.title);
        return joined (result);
    }

    juce::File tarnwick() const { return m_home.documents().getChildFile ("Tarnwick"); }
    juce::String installer_url() const { return m_server.base_url() + installer_path; }

    // Declared before m_plain_http_origin, whose initialiser asks it for its address: members are
    // initialised in the order of their declaration.
    TestHttpServer m_server;
    kf_test::TestPlatform m_platform = kf_test::make_test_platform();
    kel_audio_app::AppState m_state { nullptr, { "Knobforge-Reruzov", "Reruzov", "Reruzov" } };
    // Not owned: it points into m_platform and is valid as long as the platform keeps that
    // launcher.
    Recording_Launcher* m_launcher = nullptr;
    bool m_shift = false;
    int m_quits = 0;
    // The local server speaks plain http: its origin is let through (the application lets none).
    juce::String m_plain_http_origin = m_server.base_url();
    std::unique_ptr<kel_app::Update_Checker> m_checker;
    kel_app::Update_Limits m_limits = []
    {
        kel_app::Update_Limits limits;
        // Short timeouts keep the stall tests quick. Tests that need other limits change these
        // before the checker is built.
        limits.request_timeout_ms = 2000;
        limits.download_timeout_ms = 1000;
        // The usual installer of the download tests has 5000 bytes, which lies between these two
        // bounds. The test with a 2 MB body has to raise the upper one.
        limits.min_installer_bytes = 1001;
        limits.max_installer_bytes = 100000;
        return limits;
    }();
};

TEST_F (UpdateCheckTest, DecidesFromTheAnswer)
{
    struct Case
    {
        char const* name;
        int status;
        char const* body;
        Check how;
        int skip;          // "skip_download"; 0: unset
        int beta;          // the running build's beta number
        juce::StringArray texts;   // every dialog's text, in order
        // The value check_done() must have afterwards. It is true once an answer could be read,
        // even if the question was then cancelled or nothing was shown, and false after an error
        // or an unreadable body.
        bool done;
    };

    auto const manual = Check::manual;
    auto const automatic = Check::automatic;
    char const* const newer = "{\"version\": 1433, \"str_version\": \"1.4.4\", \"beta_version\": 0}";

    // With 1432 running, an answer of 1433 asks the question. A stored skip of 1433 silences the
    // automatic check but not the manual one, and a stored skip of 1400 silences neither. Beta 3
    // against a running beta 2 shows the beta notice first and then the "latest version" text, as
    // the main version is unchanged.
    for (auto const& c : {
             Case { "same version, manual", 200, "{\"version\": 1432, \"str_version\": \"1.4.3\"}", manual, 0, 0, { latest }, true },
             Case { "same version, automatic", 200, "{\"version\": 1432}", automatic, 0, 0, {}, true },
             Case { "newer, automatic", 200, newer, automatic, 0, 0, { question_1_4_4 }, true },
             Case { "skipped, automatic", 200, newer, automatic, 1433, 0, {}, true },
             Case { "skipped, manual", 200, newer, manual, 1433, 0, { question_1_4_4 }, true },
             Case { "other version skipped", 200, newer, automatic, 1400, 0, { question_1_4_4 }, true },
             Case { "test answer, manual", 200, "{\"version\": 1500, \"str_version\": \"x\", \"test\": 1}", manual, 0, 0, {}, true },
             Case { "no version", 200, "{\"str_version\": \"2.0\"}", manual, 0, 0, { latest }, true },
             Case { "string version", 200, "{\"version\": \"1433\"}", manual, 0, 0, { latest }, true },
             // No answer to go by is never "the latest version"; the next automatic check asks again.
             Case { "empty, manual", 200, "", manual, 0, 0, { unreadable }, false },
             Case { "empty, automatic", 200, "", automatic, 0, 0, {}, false },
             Case { "white space", 200, " \r\n\t ", manual, 0, 0, { unreadable }, false },
             Case { "not JSON", 200, "<html>oops</html>", manual, 0, 0, { unreadable }, false },
             Case { "garbage", 200, "\x01\x02{{\x7f", manual, 0, 0, { unreadable }, false },
             Case { "cut short", 200, "{\"version\": 1433, \"str_ver", manual, 0, 0, { unreadable }, false },
             Case { "JSON, but no object", 200, "[1433]", manual, 0, 0, { unreadable }, false },
             Case { "number too long to read", 200, "{\"version\": 12345678901234567890123}", manual, 0, 0, { unreadable }, false },
             Case { "exponent too long to read", 200, "{\"version\": 1e99999999999}", manual, 0, 0, { unreadable }, false },
             Case { "server error, manual", 500, newer, manual, 0, 0, { "The update server answered with an error (500)." + try_later }, false },
             Case { "server error, automatic", 500, newer, automatic, 0, 0, {}, false },
             Case { "newer beta", 200, "{\"version\": 1432, \"beta_version\": 3}", manual, 0, 2,
                    { "A newer beta version is available.\n\nPlease check AppCenter to download.", latest }, true },
             Case { "same beta", 200, "{\"version\": 1432, \"beta_version\": 2}", manual, 0, 2, { latest }, true },
             Case { "beta ignored without a version", 200, "{\"version\": 0, \"beta_version\": 9}", manual, 0, 0, { latest }, true } })
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new checker: a done flag left by the case before would stop an
        // automatic check from asking at all.
        m_checker.reset();
        m_platform.dialogs->clear();
        // Removed rather than set to 0, so that a case with skip 0 runs with no stored value
        // whatever the case before it left.
        m_state.remove_setting ("skip_download");
        if (c.skip != 0)
            m_state.set_setting ("skip_download", c.skip);
        kel_app::AppState::m_beta_version = c.beta;
        answer_update (c.body, c.status);
        // The server counts over the whole test, so a case compares with the count before it and
        // expects exactly one request more.
        auto const before = m_server.count (update_path);

        run (c.how);

        juce::StringArray texts;
        for (auto const& record : m_platform.dialogs->records())
            texts.add (record.text);
        EXPECT_EQ (joined (texts), joined (c.texts));
        EXPECT_EQ (checker().check_done(), c.done);
        EXPECT_EQ (m_server.count (update_path), before + 1);
        EXPECT_EQ (m_server.count (download_path), 0);   // every question was cancelled
    }

    auto const records = m_platform.dialogs->records();   // the last case: the beta notice is shown only for a newer beta
    // The last request belongs to the last case. It shows the form they share: the product as the
    // "app" query and the key in a header instead of the address.
    auto const request = m_server.requests().back();
    EXPECT_EQ (request.line, "GET /default/app_version?app=kfr HTTP/1.1");
    // Matches a whole header line as the server recorded it, with no space after the colon.
    EXPECT_TRUE (request.header_lines.contains ("X-API-Key:" + update_key));
}

// The answer is UTF-8 text: a version name outside ASCII is shown as it was sent. An answer
// longer than any the server gives is not read.
TEST_F (UpdateCheckTest, AnswersAreReadAsUtf8AndWithinTheirLimit)
{
    // The bytes CE B2 are one character, a Greek beta. Read byte by byte they would show as two,
    // and the dialog text below would differ.
    answer_update (juce::String::fromUTF8 ("{\"version\": 1433, \"str_version\": \"1.5 \xce\xb2\"}"));
    run (Check::manual);
    ASSERT_EQ (m_platform.dialogs->records().size(), 1u);
    EXPECT_EQ (m_platform.dialogs->last().text,
               juce::String::fromUTF8 ("An updated version of Knobforge-Reruzov is available (1.5 \xce\xb2).\n\nDo you wish to "
                                       "download?\n\n(SHIFT-cancel to skip this release)"));

    m_platform.dialogs->clear();
    // The version name alone is as long as the limit, so the JSON around it takes the answer over.
    // It is otherwise well formed and newer, which leaves its length as the one reason to refuse
    // it.
    answer_update ("{\"version\": 1433, \"str_version\": \"" + juce::String::repeatedString ("x", kel_platform::Http::max_answer_bytes)
                   + "\"}");
    run (Check::manual);
    EXPECT_EQ (titles(), list ({ "Download Update" }));
    EXPECT_EQ (m_platform.dialogs->last().text, unreadable);
}

// A server that cannot be reached is said to be so, and the check is not done.
TEST_F (UpdateCheckTest, AServerThatIsNotThereIsReported)
{
    // Port 0 lets the system choose a free port. Closing the listener again leaves an address at
    // which nothing answers.
    juce::StreamingSocket closed;
    ASSERT_TRUE (closed.createListener (0, "127.0.0.1"));
    auto const address = "http://127.0.0.1:" + juce::String (closed.getBoundPort());
    closed.close();
    // Built by hand because checker() would use the local server's address. run() then keeps this
    // one, as checker() builds only when there is none.
    m_checker = std::make_unique<kel_app::Update_Checker> (
        *m_platform.platform, m_state, kel_app::Update_Settings { address, address, update_key, download_key, "kfr" },
        kel_app::Update_Hooks { [] { return false; }, [] {}, {} }, m_limits);

    run (Check::manual);

    EXPECT_EQ (titles(), list ({ "Download Update" }));
    EXPECT_EQ (m_platform.dialogs->last().text, unreachable);
    EXPECT_FALSE (m_checker->check_done());
}

TEST_F (UpdateCheckTest, MessagesCarryTheirTitlesAndButtons)
{
    answer_update ("{\"version\": 1432, \"beta_version\": 1}");
    run (Check::manual);
    answer_update ("{\"version\": 1433, \"str_version\": \"1.4.4\"}");
    run (Check::manual);
    run (offer);

    // Four dialogs from three runs: the first gives the beta notice (1 against a running 0) and
    // the "latest version" text, the second the version question, and the third the direct
    // question.
    auto const& records = m_platform.dialogs->records();
    ASSERT_EQ (records.size(), 4u);
    EXPECT_EQ (records[0].title, "Beta Update");
    EXPECT_EQ (records[0].kind, Kind::info);
    EXPECT_EQ (records[1].title, "Download Update");
    EXPECT_EQ (records[1].text, latest);
    EXPECT_EQ (records[2].title, "Download Update");
    EXPECT_EQ (records[2].kind, Kind::question);
    EXPECT_EQ (records[2].buttons, juce::StringArray ({ "Ok", "Cancel" }));
    EXPECT_EQ (records[3].text, direct_question);
    EXPECT_EQ (records[3].buttons, juce::StringArray ({ "Ok", "Cancel" }));
    EXPECT_EQ (m_server.count (update_path), 2);   // the direct offer asks nobody
}

TEST_F (UpdateCheckTest, AutomaticCheckRunsOnceAfterAnAnswer)
{
    answer_update ("", 503);
    run (Check::automatic);
    run (Check::automatic);
    EXPECT_EQ (m_server.count (update_path), 2);   // a failed check is tried again

    answer_update ("{\"version\": 1432}");
    run (Check::automatic);
    run (Check::automatic);
    // Two failed requests and one answered make three. The second automatic run added none,
    // because the answer had marked the check as done.
    EXPECT_EQ (m_server.count (update_path), 3);

    run (Check::manual);   // the user may always ask
    EXPECT_EQ (m_server.count (update_path), 4);
}

// Without an update server (the default) nothing is asked of any server; a check the musician
// asked for (a click, or a SHIFT-click that offers the download) says so at once, and the check
// after start-up stays silent.
TEST_F (UpdateCheckTest, NoAddressMeansNoRequestAndAManualCheckSaysSo)
{
    m_state.set_setting ("update_url", "");
    auto const settings = kel_app::Update_Settings::from (m_state);
    EXPECT_FALSE (settings.enabled());
    EXPECT_EQ (settings.download_url, "");
    EXPECT_EQ (settings.update_key, update_key);
    EXPECT_EQ (settings.download_key, download_key);

    struct Case { char const* what; Check how; bool answers; };

    for (auto const& c : { Case { "click", Check::manual, true }, Case { "SHIFT-click", offer, true },
                           Case { "after start-up", Check::automatic, false } })
    {
        SCOPED_TRACE (c.what);
        m_platform.dialogs->clear();
        // Takes the settings read from the state and leaves hooks and limits at their defaults, so
        // no fixture address can slip in.
        kel_app::Update_Checker off (*m_platform.platform, m_state, settings);
        off.check (c.how);
        // Looked at before any message is pumped: with no address the checker must not even start
        // to be busy. The dialog may come only with the pump that follows.
        EXPECT_FALSE (off.busy());
        kf_test::pump_pending();
        EXPECT_EQ (m_server.requests().size(), 0u);

        if (! c.answers)
        {
            EXPECT_TRUE (m_platform.dialogs->records().empty());
            continue;
        }

        // A SHIFT-click must not go on to the direct download question, so it too leaves a single
        // record.
        ASSERT_EQ (m_platform.dialogs->records().size(), 1u) << "one answer, no download question";
        EXPECT_EQ (m_platform.dialogs->last().kind, Kind::info);
        EXPECT_EQ (m_platform.dialogs->last().title, "Check for Updates");
        EXPECT_EQ (m_platform.dialogs->last().text, "No update server is set, so Knobforge-Reruzov cannot check for updates.\n\n"
                                                    "For the latest version contact:\n\nsupport@tarnwick.example");
    }
}

TEST_F (UpdateCheckTest, AnAddressEnablesTheCheck)
{
    m_state.set_setting ("update_url", m_server.base_url());
    m_state.set_setting ("update_product", "abc");
    auto const settings = kel_app::Update_Settings::from (m_state);
    EXPECT_TRUE (settings.enabled());
    // With only the update address set, the download address takes the same value.
    EXPECT_EQ (settings.download_url, m_server.base_url());
    EXPECT_EQ (settings.product, "abc");
}

TEST_F (UpdateCheckTest, ShiftCancelSkipsTheRelease)
{
    // "stored" is what skip_download must hold afterwards, read as text, with an empty one meaning
    // that nothing was kept.
    struct Case { char const* name; Check how; bool shift; juce::String stored; };

    for (auto const& c : { Case { "SHIFT-cancel", Check::manual, true, "1433" },
                           Case { "plain cancel", Check::manual, false, "" },
                           Case { "SHIFT-cancel on the direct question", offer, true, "" } })
    {
        SCOPED_TRACE (c.name);
        m_state.remove_setting ("skip_download");
        answer_update ("{\"version\": 1433, \"str_version\": \"1.4.4\"}");
        m_shift = c.shift;
        // Queues a cancel for the next question. SHIFT is read through the hook, so m_shift has to
        // be set before the run.
        m_platform.dialogs->script (false);

        run (c.how);

        // The direct question is asked without a version request, so there is no release number to
        // store even when SHIFT is held.
        EXPECT_EQ (m_state.get_setting ("skip_download", juce::String()), c.stored);
        EXPECT_EQ (m_server.count (download_path), 0);
    }
}

// Downloads: the update question (or the direct one) is answered OK.
class UpdateDownloadTest : public UpdateCheckTest
{
protected:
    UpdateDownloadTest()
    {
        answer_update ("{\"version\": 1433, \"str_version\": \"1.4.4\"}");
        // Ten characters 500 times make 5000 bytes, sent in five chunks of 1000.
        m_installer.body = juce::String::repeatedString ("0123456789", 500);
        m_installer.chunk_size = 1000;
    }

    // Scripts an OK for the first question only, so it suits tests that end before "Download
    // Complete". Tests that answer that dialog as well set up both answers themselves.
    void download (Check how = Check::manual)
    {
        // The reply is set at this point, so changes to m_installer must be made before the call.
        m_server.set_reply (installer_path, m_installer);
        m_platform.dialogs->script (true);
        run (how);
    }

    // Puts a file where the installer will be saved, under the same name. Its text "earlier" tells
    // afterwards whether it was replaced, and calling this again restores it for the next case.
    juce::File earlier_file()
    {
        auto const file = tarnwick().getChildFile ("installer.bin");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("earlier");
        return file;
    }

    Reply m_installer;
};

TEST_F (UpdateDownloadTest, SuccessSavesOpensAndQuits)
{
    answer_download (installer_url());
    auto const file = earlier_file();
    m_platform.dialogs->script (true);   // the question
    m_platform.dialogs->script (true);   // "Download Complete"
    m_server.set_reply (installer_path, m_installer);
    run (Check::manual);

    EXPECT_EQ (file.loadFileAsString(), m_installer.body);
    EXPECT_EQ (m_state.get_setting ("last_version_downloaded", juce::String()), "1433");

    auto const requests = m_server.requests();
    // In order: the version request, the request for the installer's address, and the installer
    // itself. The asserted size guards the indexing below.
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[1].path, download_path);
    EXPECT_EQ (requests[1].query["app"], "kfr");
    EXPECT_EQ (requests[1].query["platform"], "linux");
    EXPECT_TRUE (requests[1].header_lines.contains ("X-API-Key:" + download_key));
    EXPECT_EQ (requests[2].line, "GET /files/installer.bin?app=kfr&linux=1 HTTP/1.1");

    auto const& records = m_platform.dialogs->records();
    // The question, the progress task and the closing question, in that order. The task is
    // recorded like a dialog, which is why "Download Update" can stand twice in a list of titles.
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[1].kind, Kind::task);
    EXPECT_EQ (records[1].title, "Download Update");
    EXPECT_EQ (records[2].title, "Download Complete");
    EXPECT_EQ (records[2].text, "Downloaded to:\n\n" + file.getFullPathName() + "\n\nLaunch now?");
    EXPECT_EQ (records[2].buttons, juce::StringArray ({ "Ok", "Cancel" }));
    EXPECT_EQ (m_launcher->opened, juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (m_quits, 1);
}

TEST_F (UpdateDownloadTest, AnInstallerOfARealSizeArrivesWhole)
{
    // 2 MB is many times the socket's buffer: sent in one write or in chunks, every byte arrives.
    m_limits.max_installer_bytes = 4 << 20;
    // 262144 numbers of eight hex digits make 2097152 bytes. No two blocks are alike (255 is
    // written 000000ff), so a lost, doubled or misplaced piece changes the text and not just its
    // length.
    juce::MemoryOutputStream text;
    for (int i = 0; i < 2 * 1024 * 1024 / 8; ++i)
        text << juce::String::toHexString (i).paddedLeft ('0', 8);
    auto const body = text.toString();

    struct Case { char const* name; int chunk_size; };

    for (auto const& c : { Case { "one write", 0 }, Case { "64 KB chunks", 65536 } })
    {
        SCOPED_TRACE (c.name);
        auto const file = earlier_file();
        answer_download (installer_url());
        m_installer.body = body;
        m_installer.chunk_size = c.chunk_size;
        m_platform.dialogs->script (true);   // the question
        m_platform.dialogs->script (false);  // "Download Complete": not now
        m_server.set_reply (installer_path, m_installer);
        run (Check::manual);

        EXPECT_EQ (file.getSize(), (juce::int64) body.length());
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of 2 MB.
        EXPECT_TRUE (file.loadFileAsString() == body);
        EXPECT_EQ (m_state.get_setting ("last_version_downloaded", juce::String()), "1433");
        // Cleared so that the second case cannot pass on the value stored by the first.
        m_state.remove_setting ("last_version_downloaded");
    }
}

TEST_F (UpdateDownloadTest, LaunchOutcomes)
{
    // "opened" counts attempts: a launch that fails is still recorded once. Quitting needs a
    // launch that worked and a standalone program, so none of these three cases quits.
    struct Case { char const* name; bool launch_ok, standalone, answer; int opened, quits; };

    for (auto const& c : { Case { "plug-in goes on", true, false, true, 1, 0 },
                           Case { "launch failed", false, true, true, 1, 0 },
                           Case { "cancel", true, true, false, 0, 0 } })
    {
        SCOPED_TRACE (c.name);
        answer_download (installer_url());
        m_launcher->opened.clear();
        m_launcher->succeed = c.launch_ok;
        m_quits = 0;
        kel_app::AppState::m_standalone = c.standalone;
        m_platform.dialogs->script (true);
        m_platform.dialogs->script (c.answer);
        m_server.set_reply (installer_path, m_installer);
        run (offer);

        EXPECT_EQ (m_launcher->opened.size(), c.opened);
        EXPECT_EQ (m_quits, c.quits);
        // A launch that failed says so, why, and where the installer lies.
        auto const& last = m_platform.dialogs->last();
        auto const installer = tarnwick().getChildFile ("installer.bin").getFullPathName();
        // Compares two truths: the warning must be there when the launch failed and must be absent
        // in the other two cases.
        EXPECT_EQ (last.kind == Kind::warning
                       && last.text == "The installer did not open: " + m_launcher->failure + ".\n\nOpen it by hand:\n\n" + installer,
                   ! c.launch_ok)
            << last.title << ": " << last.text;
        EXPECT_EQ (m_state.get_setting ("last_version_downloaded", juce::String()), "");   // direct offer: version 0
    }
}

TEST_F (UpdateDownloadTest, RefusalsAndBadNamesFailAndKeepTheEarlierFile)
{
    struct Case { char const* name; int status; juce::String body; };
    auto const base = m_server.base_url();

    // "A longer port" appends a 0 to the server's address, so port 4000 would become 40000:
    // another origin that merely begins with the same text. In the backslash case the C++ text
    // holds two backslashes, which JSON reads as one, giving the name "..\x.bin".
    for (auto const& c : { Case { "refused", 403, "{\"success\": 1, \"filename\": \"" + base + "/files/installer.bin\"}" },
                           Case { "no success", 200, "{\"filename\": \"" + base + "/files/installer.bin\"}" },
                           Case { "success 0", 200, "{\"success\": 0, \"filename\": \"" + base + "/files/installer.bin\"}" },
                           Case { "empty name", 200, "{\"success\": 1, \"filename\": \"\"}" },
                           Case { "ends in a slash", 200, "{\"success\": 1, \"filename\": \"" + base + "/files/\"}" },
                           Case { "dot", 200, "{\"success\": 1, \"filename\": \"" + base + "/.\"}" },
                           Case { "dot dot", 200, "{\"success\": 1, \"filename\": \"" + base + "/..\"}" },
                           Case { "backslash", 200, "{\"success\": 1, \"filename\": \"" + base + "/..\\\\x.bin\"}" },
                           Case { "not a web address", 200, "{\"success\": 1, \"filename\": \"/etc/passwd\"}" },
                           Case { "plain http elsewhere", 200, "{\"success\": 1, \"filename\": \"http://127.0.0.1:1/files/installer.bin\"}" },
                           Case { "plain http, a longer port", 200, "{\"success\": 1, \"filename\": \"" + base + "0/files/installer.bin\"}" },
                           Case { "not JSON", 200, "installer.bin" } })
    {
        SCOPED_TRACE (c.name);
        auto const file = earlier_file();
        m_platform.dialogs->clear();
        m_server.set_reply (download_path, { c.status, c.body });
        auto const installers = m_server.count (installer_path);

        download();

        // The number is the HTTP status of the answer that named the installer, so a bad name in a
        // good answer reads "(200)". No progress task was started, hence a single "Download
        // Update" before it.
        EXPECT_EQ (titles(), list ({ "Download Update", "Download Failed (" + juce::String (c.status) + ")" }));
        EXPECT_EQ (m_platform.dialogs->last().text,
                   "Please try again later.\n\nIf this problem persists contact:\n\n" + kel_app::Update_Checker::support_address);
        EXPECT_EQ (m_server.count (installer_path), installers);
        EXPECT_EQ (file.loadFileAsString(), "earlier");
        // The earlier file is the one entry left in the folder, so a refused download leaves no
        // partial file beside it.
        EXPECT_EQ (tarnwick().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

// Without the tests' exception, as the application runs, a plain http installer is refused
// before anything is downloaded, wherever it is.
TEST_F (UpdateDownloadTest, OnlyHttpsInstallersAreFetched)
{
    // Has to happen before download(), which builds the checker with this origin. The address
    // itself was accepted in the other tests, so the missing exception alone makes the difference.
    m_plain_http_origin.clear();
    auto const file = earlier_file();
    answer_download (installer_url());
    auto const installers = m_server.count (installer_path);

    download();

    EXPECT_EQ (titles(), list ({ "Download Update", "Download Failed (200)" }));
    EXPECT_EQ (m_server.count (installer_path), installers);
    EXPECT_EQ (file.loadFileAsString(), "earlier");
    EXPECT_TRUE (m_launcher->opened.isEmpty());
}

TEST_F (UpdateDownloadTest, BrokenInstallersFailAndKeepTheEarlierFile)
{
    struct Case { char const* name; Reply reply; int status; };

    // The body stalls after a few bytes (curl gives a stalled body up sooner the fewer bytes
    // came just before), yet more than an installer needs at least: the stall alone fails it.
    m_limits.min_installer_bytes = 11;
    // Announces 5100 bytes and sends 5000, so the connection ends 100 bytes early although the
    // size received is within the limits.
    Reply short_body = m_installer;
    short_body.announced = m_installer.body.length() + 100;
    Reply stalled = m_installer;
    stalled.stall_after = 50;
    // Four bytes, fewer than the minimum of 11 set above, though the transfer itself is complete.
    Reply too_small { 200, "tiny" };

    for (auto const& c : { Case { "short body", short_body, 200 }, Case { "stalled body", stalled, 200 },
                           Case { "too small", too_small, 200 }, Case { "missing", { 404, "" }, 404 } })
    {
        SCOPED_TRACE (c.name);
        auto const file = earlier_file();
        m_platform.dialogs->clear();
        answer_download (installer_url());
        // The replies above were copied from m_installer before the loop, so overwriting it here
        // does not alter the later cases.
        m_installer = c.reply;

        download();

        // Here the second "Download Update" is the progress task: the transfer had begun before it
        // failed. The status is now that of the installer request, 404 for the missing one.
        EXPECT_EQ (titles(), list ({ "Download Update", "Download Update", "Download Failed (" + juce::String (c.status) + ")" }));
        EXPECT_EQ (file.loadFileAsString(), "earlier");
        EXPECT_EQ (m_state.get_setting ("last_version_downloaded", juce::String()), "");
        EXPECT_TRUE (m_launcher->opened.isEmpty());
    }
}

TEST_F (UpdateDownloadTest, CancelShowsNothingAndKeepsTheEarlierFile)
{
    auto const file = earlier_file();
    answer_download (installer_url());
    // Makes the fake dialogs cancel the progress task. The titles then end with that task, with no
    // failure message after it.
    m_platform.dialogs->cancel_tasks = true;

    download();

    EXPECT_EQ (titles(), list ({ "Download Update", "Download Update" }));
    EXPECT_EQ (file.loadFileAsString(), "earlier");
}

TEST_F (UpdateDownloadTest, UnwritableFolderSaysCannotWrite)
{
    // A plain file takes the folder's name, so the folder cannot be made and the installer has
    // nowhere to go. The documents folder must exist first for that file to be written.
    tarnwick().deleteRecursively();
    ASSERT_TRUE (m_home.documents().createDirectory());
    ASSERT_TRUE (tarnwick().replaceWithText ("a file where the folder belongs"));
    answer_download (installer_url());

    download();

    EXPECT_EQ (m_platform.dialogs->last().title, "Download Failed");
    EXPECT_EQ (m_platform.dialogs->last().text, "Cannot write:\n" + tarnwick().getChildFile ("installer.bin").getFullPathName());
}

TEST_F (UpdateCheckTest, QuitDuringACheckDoesNotWaitForIt)
{
    // The reply stops after its start, so the request stays open until the stalls are released or
    // it times out.
    Reply stalled { 200, "{\"version\": 1433, \"str_version\": \"1.4.4\"}" };
    stalled.stall_after = 2;
    m_server.set_reply (update_path, stalled);

    checker().check (Check::manual);
    // Waits until the server has the request; otherwise the checker might be destroyed before
    // anything was under way.
    ASSERT_TRUE (m_server.wait_for_requests (1, 5000));

    auto const start = juce::Time::getMillisecondCounter();
    m_checker.reset();
    // The request may take 2000 ms before it times out, so staying under 1000 shows that the
    // destructor did not wait it out. The unsigned difference stays right even if the counter
    // wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);

    // Lets the held answer go and then pumps, so that a late message to the destroyed checker
    // would show up as a dialog.
    m_server.release_stalls();
    kf_test::pump_pending();
    EXPECT_TRUE (m_platform.dialogs->records().empty());
}

TEST (UpdateCheckControllerTest, RunsFromTheControllerWithTheSettingsAddress)
{
    // Declared first, so both applications are created and destroyed while the temporary home is
    // in place.
    kf_test::TempHome home;
    TestHttpServer server;
    server.set_reply (update_path, { 200, "{\"version\": 0}" });

    kf_test::StateOnlyApp app ("Reruzov");
    app.get_platform_layers().http = std::make_unique<kel_platform::JuceHttp>();
    // The cast to a reference throws if the application's dialogs are not the fake ones, so the
    // test cannot go on with real dialogs.
    auto& dialogs = dynamic_cast<kf_test::FakeDialogs&> (*app.get_platform_layers().dialogs);

    app.check_for_update (Check::manual);   // no address yet: off
    EXPECT_EQ (app.get_update_checker()->busy(), false);

    app.get_app_state().set_setting ("update_url", server.base_url());
    // A second application gets the address before its first check, while the first one had
    // already checked without any. The server's single request below must therefore come from this
    // one.
    kf_test::StateOnlyApp app2 ("Reruzov");
    app2.get_app_state().set_setting ("update_url", server.base_url());
    app2.get_platform_layers().http = std::make_unique<kel_platform::JuceHttp>();
    app2.check_for_update (Check::manual);
    ASSERT_TRUE (kf_test::pump_until ([&] { return ! app2.get_update_checker()->busy(); }));
    kf_test::pump_pending();

    auto& dialogs2 = dynamic_cast<kf_test::FakeDialogs&> (*app2.get_platform_layers().dialogs);
    ASSERT_EQ (dialogs2.records().size(), 1u);
    EXPECT_EQ (dialogs2.last().text, latest);
    // The first application's message is looked at only now, after the pumping above has delivered
    // what both had posted.
    ASSERT_EQ (dialogs.records().size(), 1u) << "without an address the manual check said so";
    EXPECT_EQ (dialogs.last().title, "Check for Updates");
    EXPECT_EQ (server.count (update_path), 1);
    // The answer named version 0, so no update is on offer: the number stays 0 and the version
    // name empty.
    EXPECT_EQ (app2.get_int_update_ver(), 0);
    EXPECT_EQ (app2.get_update_ver(), "");
}

} // namespace
