#pragma once

#include "platform/Http.h"
#include "platform/Launcher.h"

#include <memory>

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

// Opens documents and addresses with xdg-open. Any thread; it waits for no handler and has no
// thread of its own. Each handler starts detached from the program: a short-lived child starts
// it in a session of its own and ends at once (reaped within a bounded wait), so the handler
// (xdg-open, and the browser it may keep in the foreground) belongs to init and runs on when
// the program quits or a host closes the plug-in. A handler that cannot be started (no
// program, exec failure) is learned through a close-on-exec pipe, which ends at the exec.
class XdgLauncher : public Launcher
{
public:
    explicit XdgLauncher (juce::String program = "xdg-open") : m_program (std::move (program)) {}
    bool open (juce::String const& path_or_url) override;

private:
    juce::String const m_program;
};

} // namespace kel_platform
