#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace kel_platform
{

// Plain HTTP(S) client for the update check and the installer download.
//
// Threads: every call blocks its caller until the answer is in, the time-out passes or the
// request is cancelled, so callers run it on a worker, never on the message thread. An
// implementation keeps no state between calls; calls on several threads at once are fine.
class Http
{
public:
    // Polled from a helper thread while a request runs; true stops the request.
    using Cancel_Check = std::function<bool()>;

    struct Response
    {
        bool ok = false;      // the request completed and the status is 2xx
        int status = 0;       // 0 when no answer arrived
        juce::String body;
        juce::String error;   // why the request failed
        bool cancelled = false;
        bool write_failed = false;   // the body arrived but the file could not be written
    };

    struct Download_Options
    {
        juce::StringPairArray query;
        juce::StringPairArray headers;
        int timeout_ms = 30000;              // connection, and the longest a body may stall
        juce::int64 max_bytes = 1 << 30;     // a larger body (announced or received) fails
        juce::int64 min_bytes = 0;           // a smaller body fails
    };

    // The most get reads of an answer (unless given less): a longer one fails ("the answer is
    // too large") and leaves the body empty.
    static constexpr int max_answer_bytes = 1 << 20;

    virtual ~Http() = default;

    // The body is the answer's text: UTF-8 up to its first zero byte, without a leading byte
    // order mark; empty when that is not UTF-8.
    virtual Response get (juce::URL const& url, juce::StringPairArray const& query,
                          juce::StringPairArray const& headers, int timeout_ms,
                          Cancel_Check const& cancel = {}) = 0;

    // Streams the body into a temporary file beside dest, renamed over dest only once the whole
    // body has arrived; on any failure dest keeps what it held. on_progress(bytes, total or -1)
    // on the calling thread. ok only for a complete download with status 200.
    virtual Response download (juce::URL const& url, Download_Options const& options, juce::File const& dest,
                               std::function<void (juce::int64, juce::int64)> const& on_progress,
                               Cancel_Check const& cancel) = 0;

    // An answer's bytes as get's body.
    static juce::String answer_text (void const* data, size_t size);
};

} // namespace kel_platform
