#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

namespace kel_platform
{

// Plain HTTP(S) client for the update check and the installer download.
class Http
{
public:
    struct Response
    {
        bool ok = false;      // the request completed and the status is 2xx
        int status = 0;       // 0 when no answer arrived
        juce::String body;
        juce::String error;   // why the request failed
    };

    virtual ~Http() = default;

    virtual Response get (juce::URL const& url, juce::StringPairArray const& query,
                          juce::StringPairArray const& headers, int timeout_ms) = 0;

    // Streams the body into dest (through a temporary file); on_progress(bytes, total or -1).
    // Stops early when cancel becomes true. True only for a complete download.
    virtual bool download (juce::URL const& url, juce::StringPairArray const& headers, juce::File const& dest,
                           std::function<void (juce::int64, juce::int64)> on_progress,
                           std::atomic<bool> const& cancel) = 0;
};

} // namespace kel_platform
