#pragma once

#include "platform/Http.h"
#include "platform/Launcher.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kel_platform
{

// Http over JUCE's URL streams (curl on Linux). No state but its limit, fixed at construction;
// see Http for the thread contract.
class JuceHttp : public Http
{
public:
    // Tests give a smaller limit for answers.
    explicit JuceHttp (int max_answer_bytes = Http::max_answer_bytes) : m_max_answer_bytes (max_answer_bytes) {}

    Response get (juce::URL const& url, juce::StringPairArray const& query, juce::StringPairArray const& headers,
                  int timeout_ms, Cancel_Check const& cancel) override;
    Response download (juce::URL const& url, Download_Options const& options, juce::File const& dest,
                       std::function<void (juce::int64, juce::int64)> const& on_progress,
                       Cancel_Check const& cancel) override;

private:
    int const m_max_answer_bytes;
};

// Opens documents and addresses with xdg-open. Any thread; it does not wait for the handler.
// Each handler is reaped by a thread of the launcher's, which the launcher joins: one that has
// ended at the next open, the rest at destruction (xdg-open hands the document on and ends), so
// no thread of it outlives it.
class XdgLauncher : public Launcher
{
public:
    explicit XdgLauncher (juce::String program = "xdg-open") : m_program (std::move (program)) {}
    ~XdgLauncher() override;
    bool open (juce::String const& path_or_url) override;

private:
    struct Reaper
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Joins the reapers whose handlers have ended (all of them with every_one).
    void join_reapers (bool every_one);

    juce::String const m_program;
    std::mutex m_lock;
    std::vector<Reaper> m_reapers;   // under m_lock
};

} // namespace kel_platform
