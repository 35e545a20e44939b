#pragma once

#include "kel_app/AudioApp_Interface.h"
#include "platform/Platform.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace kel_app
{

class AppState;

// Where the update check asks, with what key, for which product. Read from the settings, else
// from the environment; an empty update address turns the check off (nothing is requested).
struct Update_Settings
{
    juce::String update_url;     // base address; the check adds "/default/app_version"
    juce::String download_url;   // base address; the download adds "/default/download_installer"
    juce::String update_key;
    juce::String download_key;
    juce::String product;

    bool enabled() const { return update_url.isNotEmpty(); }

    // Settings "update_url", "download_url", "update_key", "download_key", "update_product";
    // environment KF_UPDATE_URL, KF_DOWNLOAD_URL, KF_UPDATE_KEY, KF_DOWNLOAD_KEY, KF_UPDATE_PRODUCT.
    // The download address defaults to the update address, the keys to the endpoints' keys and
    // the product to the application name.
    static Update_Settings from (AppState const& state);
};

// The update endpoint's answer; a missing or unreadable key reads as its default.
struct Update_Answer
{
    int version = 0;
    juce::String str_version;
    int beta_version = 0;
    int test = 0;

    // The body (the answer's text, see kel_platform::Http::get) as a JSON object, read by
    // read_json_object; nothing when the body is no JSON object (empty, blank, cut short,
    // anything else, nested deeper than max_json_depth, or holding a number too long to read).
    static std::optional<Update_Answer> parse (juce::String const& body);
};

// The download endpoint's answer.
struct Download_Answer
{
    int success = 0;
    juce::String filename;   // full address of the installer

    static Download_Answer parse (juce::String const& body);
    // The text after the last "/" of the address; empty when that is no plain file name
    // (empty, "." or "..", a path or control character).
    static juce::String file_name_of (juce::String const& address);
};

// How the update check reads SHIFT and quits; tests replace both.
struct Update_Hooks
{
    std::function<bool()> shift_held;   // default: the keyboard's SHIFT now
    std::function<void()> quit;         // default: the standalone application's quit request
    // Installers come over https only. Tests alone set this to their local server's origin
    // ("http://127.0.0.1:port"), whose plain http addresses then pass; the application never does.
    juce::String plain_http_origin;
};

// The update check's waits and sizes; tests shorten them.
struct Update_Limits
{
    int request_timeout_ms = 5000;
    int download_timeout_ms = 30000;               // connection, and the longest stall
    juce::int64 min_installer_bytes = 1048577;     // a smaller installer is no installer
    juce::int64 max_installer_bytes = juce::int64 (1) << 30;
};

// Asks the update endpoint whether a newer release exists, tells the user, and on request
// downloads the installer into Documents/"Tarnwick" and opens it.
//
// Threads: built, used and destroyed on the message thread. Each web request runs on a worker
// (m_worker); its answer comes back through MessageManager::callAsync under a WeakReference, so
// an answer that arrives after the checker is gone is dropped. The installer downloads on the
// progress window's task thread; it reads only the shared Download_State. The destructor
// cancels whatever is in flight and waits only for the cancel to take (tens of milliseconds).
class Update_Checker
{
public:
    using Update_Check = AudioApp_Interface::Update_Check;

    using Hooks = Update_Hooks;
    using Limits = Update_Limits;

    static juce::String const support_address;

    Update_Checker (kel_platform::Platform& platform, AppState& state, Update_Settings settings,
                    Hooks hooks = {}, Limits limits = {});
    ~Update_Checker();

    // manual: the user asked; offer_download: no request, the download is offered at once.
    void check (Update_Check how);

    bool check_done() const { return m_check_done; }
    // A request or a download is under way.
    bool busy() const;

    // The failure message's title and text.
    static juce::String failure_title (int status);
    static juce::String failure_text();
    // What a manual check says when it has no answer to go by: the server was not reached,
    // answered with an error, or sent an answer that does not read. Never "the latest version".
    static juce::String check_failure_text (kel_platform::Http::Response const& response);
    // What a manual check says when no update server is set.
    static juce::String no_server_text (juce::String const& app_name);
    // What the launch of a downloaded installer says when it did not open, and why (the
    // launcher's cause).
    static juce::String launch_failure_text (juce::File const& installer, juce::String const& cause);

private:
    struct Download_State;

    void start_request (juce::String const& path, juce::StringPairArray query, juce::String const& key,
                        std::function<void (Update_Checker&, kel_platform::Http::Response const&)> on_answer);
    void join_worker();

    void on_update_answer (kel_platform::Http::Response const& response, bool manual);
    void decide (Update_Answer const& answer, bool manual);
    void ask_download (int version, juce::String const& version_text, bool direct);
    void on_question_answer (bool ok, int version);
    void on_download_answer (kel_platform::Http::Response const& response, int version);
    void start_download (juce::URL const& installer, juce::File const& dest, int version);
    void on_download_done (Download_State const& state, juce::File const& dest, int version);
    void on_launch_answer (bool ok, juce::File const& file);
    void show_failure (int status);
    void show_no_server();

    kel_platform::Platform& m_platform;
    AppState& m_state;
    Update_Settings const m_settings;
    Hooks m_hooks;
    Limits const m_limits;

    bool m_check_done = false;                 // message thread
    bool m_downloading = false;                // message thread
    std::thread m_worker;                      // started and joined on the message thread
    std::atomic<bool> m_worker_busy { false };
    std::shared_ptr<std::atomic<bool>> m_quitting = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<Download_State> m_download;   // message thread; the task holds its own copy

    JUCE_DECLARE_WEAK_REFERENCEABLE (Update_Checker)
    JUCE_DECLARE_NON_COPYABLE (Update_Checker)
};

} // namespace kel_app
