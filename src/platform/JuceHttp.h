#pragma once

#include "platform/Http.h"
#include "platform/Launcher.h"

#include <chrono>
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

// Opens documents and addresses with xdg-open.
//
// Threads: any thread; open() keeps no state between calls and starts no thread. It blocks its
// caller for a bounded time, measured by the monotonic clock: at most the options' start_limit
// plus failure_wait plus a moment for the starter's answer (see Options). The options are fixed
// at construction.
//
// Each handler starts detached from the program: a short-lived child (the starter) resets every
// signal to its default, clears the signal mask, closes every descriptor it inherited, makes a
// session of its own and starts the handler, so the handler (xdg-open, and the browser it may
// keep in the foreground) belongs to init and runs on when the program quits or a host closes
// the plug-in. The starter watches the handler's exec through a close-on-exec pipe and its exit
// for a bounded time, and answers through a second pipe: whatever the host did to SIGCHLD (an
// ignored SIGCHLD reaps the starter before anyone can read its exit status), the answer says
// whether the handler started and how it ended. Every process forked is reaped; a handler
// still running at the bound is left to init.
class XdgLauncher : public Launcher
{
public:
    // How the starter closes the descriptors it inherited.
    enum class Descriptor_Closing
    {
        close_range,   // one close_range call; the listing below where the kernel refuses it
        listing,       // each descriptor /proc/self/fd lists (what a kernel without close_range
                       // gets; tests choose it to check it on any kernel)
    };

    struct Options
    {
        juce::String program = "xdg-open";
        // How long the handler may take to start (its exec, microseconds on a sound system): one
        // not started by then is ended, and that is a failure.
        std::chrono::milliseconds start_limit { 3000 };
        // How long, once started, its own failure is awaited (xdg-open ends at once with status
        // 3 or 4 when it finds no program). xdg-open mostly hands over to the browser and ends
        // within a moment; where it keeps the browser in the foreground, open() returns after
        // this long and counts the handler still running as opened.
        std::chrono::milliseconds failure_wait { 2000 };
        Descriptor_Closing closing = Descriptor_Closing::close_range;
    };

    explicit XdgLauncher (juce::String program = "xdg-open") : XdgLauncher (Options { std::move (program) }) {}
    explicit XdgLauncher (Options options) : m_options (std::move (options)) {}

    // The failure's text names the cause, e.g. "xdg-open found no program to open it (exit status 3)".
    juce::Result open (juce::String const& path_or_url) override;

private:
    Options const m_options;
};

} // namespace kel_platform
