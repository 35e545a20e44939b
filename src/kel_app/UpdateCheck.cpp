/*
 * Asks a server for a newer release, puts the outcome to the user and, on consent, fetches the
 * installer and opens it. Control runs through callbacks: check sends a request, its answer leads
 * to a question, the question to a second request for the installer's address, and that to the
 * download and the offer to launch. The callbacks hold weak references, so the chain stops quietly
 * once the checker is destroyed. The version number travels along, with 0 marking a download
 * offered without a check. The busy flags keep requests and downloads from overlapping, and a
 * shared quitting flag cancels both.
 */
#include "kel_app/UpdateCheck.h"
#include "kel_app/AppState.h"
#include "kel_app/JsonText.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

namespace kel_app
{

namespace
{
    juce::String const update_path ("/default/app_version");
    juce::String const download_path ("/default/download_installer");
    juce::String const default_update_key ("Qm7TpZw2Lk9RdVb4Hx8NcJf3Ys6Ga1Ue5Wo0Ki2P");
    juce::String const default_download_key ("Vy3Mq8Ta5Xe1Wn7Bd4Hs9Kp2Lr6Cz0Gu3Fj8Oi5N");
    juce::String const title_download ("Download Update");
    juce::String const title_check ("Check for Updates");
    juce::String const latest_text ("You are running the latest version");

    // The setting when it is set, else the environment variable.
    juce::String setting_or_env (AppState const& state, char const* key, char const* variable)
    {
        // Trimming comes before the test, so a setting of blanks counts as unset and the
        // environment variable is used.
        auto const value = state.get_setting (key, juce::String()).trim();
        return value.isNotEmpty() ? value : juce::SystemStats::getEnvironmentVariable (variable, {}).trim();
    }

    using Members = std::map<juce::String, Json_Member>;

    // The answer's members; nothing when the body is no JSON object.
    std::optional<Members> parse_object (juce::String const& body)
    {
        Members members;

        // A failed read drops the members gathered up to then, so callers see a whole object or
        // none.
        if (read_json_object (body, members).failed())
            return std::nullopt;

        return members;
    }

    // The pointer leads into the map and is good only while object lives. No object and no such
    // key both give null, which lets the readers below fall back to their defaults without asking
    // why.
    Json_Member const* member_of (std::optional<Members> const& object, char const* key)
    {
        if (! object)
            return nullptr;

        auto const found = object->find (key);
        return found != object->end() ? &found->second : nullptr;
    }

    // A number or true/false, as a whole number; 0 for anything else or a number out of range.
    int int_of (std::optional<Members> const& object, char const* key)
    {
        auto const* value = member_of (object, key);

        if (value == nullptr || (value->kind != Json_Member::Kind::number && value->kind != Json_Member::Kind::boolean))
            return 0;

        auto const number = value->number;
        // Converting a double that does not fit an int is undefined, so the range is tested first.
        // 3.9 becomes 3, while 3000000000, infinity and NaN become 0.
        return std::isfinite (number) && std::abs (number) <= std::numeric_limits<int>::max() ? (int) number : 0;
    }

    juce::String text_of (std::optional<Members> const& object, char const* key)
    {
        auto const* value = member_of (object, key);
        return value != nullptr && value->kind == Json_Member::Kind::string ? value->text : juce::String();
    }

    // The installer is opened once it is in: it comes over https only. Tests name their local
    // server's origin ("http://127.0.0.1:port"), under which plain http passes too.
    bool is_installer_address (juce::String const& address, juce::String const& plain_http_origin)
    {
        // The slash after the origin closes the port: without it, an origin on port 80 would also
        // match an address on port 8080.
        return address.startsWithIgnoreCase ("https://")
               || (plain_http_origin.isNotEmpty() && address.startsWith (plain_http_origin + "/"));
    }

    bool default_shift_held()
    {
        return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
    }

    void default_quit()
    {
        // There may be no JUCE application object, in which case nothing happens.
        // systemRequestedQuit leaves it to the application how to respond, rather than ending the
        // process here.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
}

juce::String const Update_Checker::support_address ("support@tarnwick.example");

// What the download task reports back; written on the task's thread, read on the message
// thread once the task has ended. running is guarded by mutex.
struct Update_Checker::Download_State
{
    std::atomic<int> status { 0 };
    std::atomic<bool> ok { false };
    std::atomic<bool> cancelled { false };
    std::atomic<bool> write_failed { false };
    std::mutex mutex;
    std::condition_variable ended;
    // Set before the task is handed over and cleared as its last step. The destructor waits on it,
    // so it also covers a task that is queued but has not begun.
    bool running = false;   // mutex
};

Update_Settings Update_Settings::from (AppState const& state)
{
    Update_Settings settings;
    settings.update_url = setting_or_env (state, "update_url", "KF_UPDATE_URL");
    settings.download_url = setting_or_env (state, "download_url", "KF_DOWNLOAD_URL");
    settings.update_key = setting_or_env (state, "update_key", "KF_UPDATE_KEY");
    settings.download_key = setting_or_env (state, "download_key", "KF_DOWNLOAD_KEY");
    settings.product = setting_or_env (state, "update_product", "KF_UPDATE_PRODUCT");

    // The download address falls back to the update address but not the other way round. With only
    // a download address set, enabled() stays false, yet a direct download offer still works.
    if (settings.download_url.isEmpty())
        settings.download_url = settings.update_url;
    if (settings.update_key.isEmpty())
        settings.update_key = default_update_key;
    if (settings.download_key.isEmpty())
        settings.download_key = default_download_key;
    if (settings.product.isEmpty())
        settings.product = state.get_app_name();

    return settings;
}

std::optional<Update_Answer> Update_Answer::parse (juce::String const& body)
{
    auto const object = parse_object (body);

    if (! object)
        return std::nullopt;

    Update_Answer answer;
    answer.version = int_of (object, "version");
    answer.test = int_of (object, "test");

    // Version 0 means no release is named, so the text and the beta number keep their defaults.
    if (answer.version != 0)
    {
        answer.str_version = text_of (object, "str_version");
        answer.beta_version = int_of (object, "beta_version");
    }
    return answer;
}

Download_Answer Download_Answer::parse (juce::String const& body)
{
    // A body that does not read yields success 0 and an empty filename, which on_download_answer
    // treats like a refusal by the server.
    auto const object = parse_object (body);
    return { int_of (object, "success"), text_of (object, "filename") };
}

juce::String Download_Answer::file_name_of (juce::String const& address)
{
    auto const name = address.fromLastOccurrenceOf ("/", false, false);

    // The name becomes a file in the download folder, so it must not step out of it or hold
    // characters that file systems reserve. An address ending in "setup.exe" gives that name; one
    // ending in "setup.exe?x=1" gives nothing, because of the question mark.
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("\\:?*\"<>|"))
        return {};

    for (auto const c : name)
        if (c < 32 || c == 127)
            return {};

    return name;
}

Update_Checker::Update_Checker (kel_platform::Platform& platform, AppState& state, Update_Settings settings,
                                Hooks hooks, Limits limits)
    : m_platform (platform), m_state (state), m_settings (std::move (settings)), m_hooks (std::move (hooks)),
      m_limits (limits)
{
    // Filled in here so that later calls need no test: calling an empty std::function throws.
    if (! m_hooks.shift_held)
        m_hooks.shift_held = default_shift_held;
    if (! m_hooks.quit)
        m_hooks.quit = default_quit;
}

Update_Checker::~Update_Checker()
{
    // The flag must be set before the join. The request's cancel check reads it, and the worker
    // then returns without posting an answer; in the other order the join could last as long as
    // the request.
    m_quitting->store (true);
    join_worker();

    if (auto const download = m_download)
    {
        // The task's cancel check sees m_quitting within a poll; the bound guards a task that never ran.
        std::unique_lock<std::mutex> lock (download->mutex);
        // The wait releases the mutex, which the task needs in order to clear running. Testing
        // running in the predicate also covers a task that finished before the wait began.
        download->ended.wait_for (lock, std::chrono::seconds (5), [&] { return ! download->running; });
    }
}

bool Update_Checker::busy() const
{
    return m_worker_busy || m_downloading;
}

juce::String Update_Checker::failure_title (int status)
{
    return "Download Failed (" + juce::String (status) + ")";
}

juce::String Update_Checker::failure_text()
{
    return "Please try again later.\n\nIf this problem persists contact:\n\n" + support_address;
}

juce::String Update_Checker::check_failure_text (kel_platform::Http::Response const& response)
{
    // Status 0 stands for no answer from the server. A 200 gets here only when the response was
    // not ok or its body did not parse, hence the third text.
    auto const what = response.status == 0     ? juce::String ("The update server could not be reached.")
                      : response.status != 200 ? "The update server answered with an error (" + juce::String (response.status) + ")."
                                               : juce::String ("The update server's answer could not be read.");
    return what + "\n\n" + failure_text();
}

void Update_Checker::check (Update_Check how)
{
    auto const manual = has (how, Update_Check::manual);

    // Once an answer has been read, automatic checks stay quiet for the life of this checker; a
    // manual one asks again.
    if (m_check_done && ! manual)
        return;

    auto const direct = has (how, Update_Check::offer_download);

    // A check the musician asked for always answers, also when there is nowhere to ask.
    if (direct ? m_settings.download_url.isEmpty() : ! m_settings.enabled())
    {
        if (manual || direct)
            show_no_server();

        return;
    }

    // A direct offer skips the busy test here because it only opens a question. on_question_answer
    // makes the test before anything is requested.
    if (direct)
    {
        ask_download (0, {}, true);
        return;
    }

    if (busy())
        return;

    juce::StringPairArray query;
    query.set ("app", m_settings.product);
    start_request (update_path, query, m_settings.update_key,
                   [manual] (Update_Checker& self, auto const& response) { self.on_update_answer (response, manual); });
}

// Runs one GET on the worker thread and brings the response back to the message thread for
// on_answer. Callers test busy() first, so the previous worker has at most its last few steps to
// go when it is joined.
void Update_Checker::start_request (juce::String const& path, juce::StringPairArray query, juce::String const& key,
                                    std::function<void (Update_Checker&, kel_platform::Http::Response const&)> on_answer)
{
    // Assigning to a std::thread that is still joinable ends the program, so the finished worker
    // is joined even though its answer has long been handled.
    join_worker();

    if (m_platform.http == nullptr)
        return;

    juce::StringPairArray headers;
    headers.set ("X-API-Key", key);
    juce::URL const url (path == update_path ? m_settings.update_url + path : m_settings.download_url + path);

    juce::WeakReference<Update_Checker> weak (this);
    auto& http = *m_platform.http;
    m_worker_busy = true;
    // The thread gets copies and the shared quitting flag, never this. The weak reference is only
    // passed through and is first looked at on the message thread, where the checker is also
    // destroyed. http is held by reference and must outlive the worker.
    m_worker = std::thread ([weak, &http, url, query, headers, timeout = m_limits.request_timeout_ms,
                             quitting = m_quitting, on_answer = std::move (on_answer)]
    {
        auto const response = http.get (url, query, headers, timeout, [quitting] { return quitting->load(); });

        if (quitting->load())
            return;

        juce::MessageManager::callAsync ([weak, response, on_answer]
        {
            if (auto* self = weak.get())
            {
                // Cleared before the handler runs, since the handler can lead to the next request,
                // which busy() would otherwise refuse.
                self->m_worker_busy = false;
                on_answer (*self, response);
            }
        });
    });
}

void Update_Checker::join_worker()
{
    if (m_worker.joinable())
        m_worker.join();
}

// Only an answer that reads ends the check. Without one, a manual check says why, and the next
// automatic check asks again.
void Update_Checker::on_update_answer (kel_platform::Http::Response const& response, bool manual)
{
    // Needs both ok and status 200; an error page that happens to be JSON is not taken for an
    // answer.
    auto const answer = response.ok && response.status == 200 ? Update_Answer::parse (response.body) : std::nullopt;

    if (! answer)
    {
        if (manual)
            m_platform.dialogs->show_info (title_download, check_failure_text (response));

        return;
    }

    m_check_done = true;

    // A nonzero test marks the check as done without going on to decide.
    if (answer->test == 0)
        decide (*answer, manual);
}

void Update_Checker::decide (Update_Answer const& answer, bool manual)
{
    auto const skip = m_state.get_setting ("skip_download", juce::String ("0")).getIntValue();
    // With m_device_id 10 and skip_download 12, version 12 is passed over by an automatic check
    // but offered by a manual one, and version 13 is offered by both. An unset skip_download reads
    // as 0, which matches no release.
    auto const available = ! (answer.version == skip && ! manual) && answer.version != 0
                           && answer.version > m_state.m_device_id;

    if (answer.beta_version > AppState::m_beta_version)
        m_platform.dialogs->show_info ("Beta Update",
                                       "A newer beta version is available.\n\nPlease check AppCenter to download.");

    // An automatic check that finds nothing newer says nothing. The beta notice above is
    // independent, so one answer can bring up both dialogs.
    if (available)
        ask_download (answer.version, answer.str_version, false);
    else if (manual)
        m_platform.dialogs->show_info (title_download, latest_text);
}

void Update_Checker::ask_download (int version, juce::String const& version_text, bool direct)
{
    auto const text = direct ? juce::String ("Do you wish to download the latest installer?")
                             : "An updated version of " + m_state.get_app_name() + " is available (" + version_text
                                   + ").\n\nDo you wish to download?\n\n(SHIFT-cancel to skip this release)";

    juce::WeakReference<Update_Checker> weak (this);
    // The dialog may outlive the checker, hence the weak reference. version is carried along so
    // that the answer can be tied to the release that was offered.
    m_platform.dialogs->ask_ok_cancel (title_download, text, "Ok", "Cancel", [weak, version] (bool ok)
    {
        if (auto* self = weak.get())
            self->on_question_answer (ok, version);
    });
}

void Update_Checker::on_question_answer (bool ok, int version)
{
    if (! ok)
    {
        // SHIFT is read when the answer arrives, not when the question opens. A direct offer has
        // version 0 and so no release to skip.
        if (version != 0 && m_hooks.shift_held())
            m_state.set_setting ("skip_download", version, true);
        return;
    }

    // Other work may have started while the question was open; the consent is then dropped, not
    // queued.
    if (busy())
        return;

    juce::StringPairArray query;
    query.set ("app", m_settings.product);
    query.set ("platform", m_platform.info->name());
    start_request (download_path, query, m_settings.download_key,
                   [version] (Update_Checker& self, auto const& response) { self.on_download_answer (response, version); });
}

void Update_Checker::on_download_answer (kel_platform::Http::Response const& response, int version)
{
    if (response.status != 200)
        return show_failure (response.status);

    auto const answer = Download_Answer::parse (response.body);
    auto const name = Download_Answer::file_name_of (answer.filename);

    // The name and the address are tested before anything is written or fetched. A refusal at this
    // point shows the response's own status, so the title reads "Download Failed (200)".
    if (answer.success == 0 || name.isEmpty() || ! is_installer_address (answer.filename, m_hooks.plain_http_origin))
        return show_failure (response.status);

    start_download (juce::URL (answer.filename), m_platform.paths->tarnwick_folder().getChildFile (name), version);
}

// Hands the download to the progress window's task and returns at once. The task and its
// completion callback share the state, so both can still use it after the checker is gone.
void Update_Checker::start_download (juce::URL const& installer, juce::File const& dest, int version)
{
    auto state = std::make_shared<Download_State>();
    // Set before run_task, or a destructor running before the task starts would find nothing to
    // wait for.
    state->running = true;
    m_download = state;
    m_downloading = true;

    kel_platform::Http::Download_Options options;
    options.query.set ("app", m_settings.product);
    // Here the platform's name is itself the key, with the value "1"; the request for the address
    // sends it as the value of "platform".
    options.query.set (m_platform.info->name(), "1");
    options.timeout_ms = m_limits.download_timeout_ms;
    options.min_bytes = m_limits.min_installer_bytes;
    options.max_bytes = m_limits.max_installer_bytes;

    auto work = [state, &http = *m_platform.http, installer, options, dest, quitting = m_quitting]
                (kel_platform::Dialogs::Progress& progress)
    {
        // A folder that cannot be made is reported as a write failure, so the user sees the path
        // and not a status of 0.
        if (! dest.getParentDirectory().createDirectory())
            state->write_failed = true;
        else
        {
            auto const response = http.download (installer, options, dest,
                                                 [&progress] (juce::int64 received, juce::int64 total)
                                                 {
                                                     // A total of 0 or less gives no fraction to show, so
                                                     // the bar is left as it is.
                                                     if (total > 0)
                                                         progress.set_progress ((double) received / (double) total);
                                                 },
                                                 [&progress, quitting] { return quitting->load() || progress.should_cancel(); });
            state->status = response.status;
            state->ok = response.ok;
            state->cancelled = response.cancelled;
            state->write_failed = response.write_failed;
        }

        // running changes under the mutex so that the destructor cannot test it, miss the
        // notification and then sleep until its time limit.
        std::lock_guard<std::mutex> const lock (state->mutex);
        state->running = false;
        state->ended.notify_all();
        return state->ok.load();
    };

    juce::WeakReference<Update_Checker> weak (this);
    m_platform.dialogs->run_task (title_download, std::move (work), [weak, state, dest, version] (bool)
    {
        if (auto* self = weak.get())
            self->on_download_done (*state, dest, version);
    });
}

void Update_Checker::on_download_done (Download_State const& state, juce::File const& dest, int version)
{
    // Cleared ahead of the early returns; otherwise a cancelled or failed download would leave
    // busy() true and block later attempts.
    m_downloading = false;

    // The order decides the message: a cancel is silent even if it left ok false, and a write
    // failure names the file before the general failure gets its turn.
    if (state.cancelled)
        return;

    if (state.write_failed)
        return m_platform.dialogs->show_info ("Download Failed", "Cannot write:\n" + dest.getFullPathName());

    if (! state.ok)
        return show_failure (state.status);

    // A direct offer carries version 0, so there is no number to record.
    if (version != 0)
        m_state.set_setting ("last_version_downloaded", version, true);

    juce::WeakReference<Update_Checker> weak (this);
    m_platform.dialogs->ask_ok_cancel ("Download Complete",
                                       "Downloaded to:\n\n" + dest.getFullPathName() + "\n\nLaunch now?", "Ok", "Cancel",
                                       [weak, dest] (bool ok)
                                       {
                                           if (auto* self = weak.get())
                                               self->on_launch_answer (ok, dest);
                                       });
}

void Update_Checker::on_launch_answer (bool ok, juce::File const& file)
{
    // The file is looked for again because it may have been moved or deleted while the question
    // was open.
    if (! ok || ! file.existsAsFile() || m_platform.launcher == nullptr)
        return;

    // Quitting comes only after a successful open. On failure the application stays up and gives
    // the path, so the user can still start the installer.
    if (auto const opened = m_platform.launcher->open (file.getFullPathName()); opened.failed())
    {
        juce::Logger::writeToLog ("Update: " + opened.getErrorMessage() + "; the installer is at " + file.getFullPathName());
        m_platform.dialogs->show_warning (title_download, launch_failure_text (file, opened.getErrorMessage()));
        return;
    }

    // In a plug-in the host goes on.
    if (AppState::m_standalone)
        m_hooks.quit();
}

juce::String Update_Checker::no_server_text (juce::String const& app_name)
{
    return "No update server is set, so " + app_name + " cannot check for updates.\n\n"
           "For the latest version contact:\n\n" + support_address;
}

juce::String Update_Checker::launch_failure_text (juce::File const& installer, juce::String const& cause)
{
    return "The installer did not open: " + cause + ".\n\nOpen it by hand:\n\n" + installer.getFullPathName();
}

void Update_Checker::show_no_server()
{
    // The log names the setting and the variable that would supply an address; the dialog gives
    // only the contact.
    juce::Logger::writeToLog ("Update: no update server is set (setting \"update_url\" or KF_UPDATE_URL); nothing to check");
    m_platform.dialogs->show_info (title_check, no_server_text (m_state.get_app_name()));
}

void Update_Checker::show_failure (int status)
{
    m_platform.dialogs->show_info (failure_title (status), failure_text());
}

} // namespace kel_app
