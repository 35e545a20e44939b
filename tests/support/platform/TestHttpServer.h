#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kf_test
{

// A small HTTP/1.1 server on 127.0.0.1 at a free port, for the web requests of the tests (no
// test reaches the internet). It records every request and answers it from a script by path.
//
// Threads: an accept thread and one thread per connection, all joined by the destructor (they
// poll for its stop, so a stalled reply ends with the server). The
// script and the records are guarded by m_mutex; every public call is safe from any thread.
class TestHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        juce::int64 announced = -1;     // Content-Length sent; -1: the body's size
        int chunk_size = 0;             // > 0: the body goes out in chunks of this size ...
        int chunk_delay_ms = 0;         // ... with this pause between them
        juce::int64 stall_after = -1;   // >= 0: after this many body bytes the server holds the
                                        // connection open, silent, until release_stalls() or the end
    };

    struct Request
    {
        juce::String line;      // "GET /default/app_version?app=x HTTP/1.1"
        juce::String method;
        juce::String path;      // without the query
        juce::StringPairArray query;
        juce::StringPairArray headers;   // names as sent; look-ups ignore case
        juce::StringArray header_lines;  // each header line exactly as it arrived
    };

    TestHttpServer();
    ~TestHttpServer();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    juce::String base_url() const;

    // Every request for path gets this reply (unless a queued one is waiting); an unscripted
    // path gets 404.
    void set_reply (juce::String const& path, Reply reply);
    // A reply for the next request for path only; queued replies come before the set one.
    void queue_reply (juce::String const& path, Reply reply);

    std::vector<Request> requests() const;
    int count (juce::String const& path) const;
    // True once at least n requests have come in.
    bool wait_for_requests (int n, int timeout_ms) const;
    // Lets every stalled reply finish its body.
    void release_stalls();

private:
    void accept_loop();
    void serve (std::unique_ptr<juce::StreamingSocket> socket);
    bool read_request (juce::StreamingSocket& socket, Request& request);
    Reply reply_for (juce::String const& path);
    void send_reply (juce::StreamingSocket& socket, Reply const& reply);
    bool pause (int ms);   // false when the server is stopping
    bool stopping() const;
    // Every byte, however many writes the socket needs; false when the connection fails or the
    // server is stopping.
    bool write_all (juce::StreamingSocket& socket, char const* data, juce::int64 size);

    juce::StreamingSocket m_listener;
    int m_port = 0;
    std::thread m_accept_thread;

    mutable std::mutex m_mutex;               // guards everything below
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_stalls_released = false;
    std::map<juce::String, Reply> m_replies;
    std::map<juce::String, std::vector<Reply>> m_queued;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connections;
};

} // namespace kf_test
