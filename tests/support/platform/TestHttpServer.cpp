/*
 * Answers HTTP requests on the loopback interface from scripted replies. One accept thread polls
 * the listening socket and starts a thread for each connection, which reads one request head,
 * picks its reply, records the request, wakes waiters and then sends the answer and closes. The
 * script, the records and the stop flag share one mutex, and one condition variable wakes callers
 * waiting for requests as well as stalled or pausing replies. Socket waits are cut into short
 * polls, so a thread sees the stop flag soon after the destructor sets it.
 */
#include "support/platform/TestHttpServer.h"

#include <cerrno>
#include <sys/socket.h>

namespace kf_test
{

namespace
{
    // The longest a thread sits in one socket wait before it looks at m_stopping again; a larger
    // value makes the destructor slower.
    constexpr int poll_ms = 20;
    // Tested before each read of up to 4096 bytes, so a request head can pass it by one read
    // before it is refused.
    constexpr int max_request_bytes = 65536;

    juce::String reason_of (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 403: return "Forbidden";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default:  return "Status";
        }
    }

    // Splits before unescaping, so an escaped & or = stays inside its value: "a=1%262&b" gives a =
    // "1&2" and b = "". A repeated key keeps its last value.
    juce::StringPairArray parse_query (juce::String const& text)
    {
        juce::StringPairArray query;

        for (auto const& pair : juce::StringArray::fromTokens (text, "&", ""))
            if (pair.isNotEmpty())
                query.set (juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false)),
                           juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));

        return query;
    }

}

TestHttpServer::TestHttpServer()
{
    // Port 0 lets the system choose a free port, so the number is known only after listening has
    // begun. A throw here leaves no thread behind to join.
    if (! m_listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("the test HTTP server could not listen");

    m_port = m_listener.getBoundPort();
    // Started in the body, not the initialiser list: the loop uses m_mutex and m_stopping, which
    // are declared after the thread member and so are constructed later.
    m_accept_thread = std::thread ([this] { accept_loop(); });
}

TestHttpServer::~TestHttpServer()
{
    {
        std::lock_guard<std::mutex> const lock (m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // The lock is released by now, as it must be: the threads take m_mutex to see the stop flag,
    // and joining them with it held would deadlock.
    m_accept_thread.join();

    for (auto& thread : m_connections)   // no new ones: the accept thread has ended
        thread.join();

    m_listener.close();
}

juce::String TestHttpServer::base_url() const
{
    return "http://127.0.0.1:" + juce::String (m_port);
}

void TestHttpServer::set_reply (juce::String const& path, Reply reply)
{
    std::lock_guard<std::mutex> const lock (m_mutex);
    m_replies[path] = std::move (reply);
}

void TestHttpServer::queue_reply (juce::String const& path, Reply reply)
{
    std::lock_guard<std::mutex> const lock (m_mutex);
    m_queued[path].push_back (std::move (reply));
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard<std::mutex> const lock (m_mutex);
    return m_requests;
}

int TestHttpServer::count (juce::String const& path) const
{
    std::lock_guard<std::mutex> const lock (m_mutex);
    int n = 0;

    for (auto const& request : m_requests)
        n += request.path == path ? 1 : 0;

    return n;
}

// Counts requests on all paths since the server started, so n is a running total. A request counts
// before its reply is sent; true does not mean that the client has its answer.
bool TestHttpServer::wait_for_requests (int n, int timeout_ms) const
{
    std::unique_lock<std::mutex> lock (m_mutex);
    return m_changed.wait_for (lock, std::chrono::milliseconds (timeout_ms),
                               [this, n] { return (int) m_requests.size() >= n; });
}

// The flag stays set, so replies sent later run past their stall point without stopping.
void TestHttpServer::release_stalls()
{
    {
        std::lock_guard<std::mutex> const lock (m_mutex);
        m_stalls_released = true;
    }
    m_changed.notify_all();
}

void TestHttpServer::accept_loop()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> const lock (m_mutex);

            if (m_stopping)
                return;
        }

        // A timeout (0) and an error (-1) both go back to the stop check.
        if (m_listener.waitUntilReady (true, poll_ms) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> socket (m_listener.waitForNextConnection());

        if (socket == nullptr)
            continue;

        std::lock_guard<std::mutex> const lock (m_mutex);

        // The stop may have come during the wait. Leaving here starts no thread, and the
        // unique_ptr closes the new connection.
        if (m_stopping)
            return;

        // Ownership crosses as a raw pointer and goes back into a unique_ptr when the thread runs.
        // Finished threads stay in the list until the destructor joins them.
        m_connections.emplace_back ([this, s = socket.release()] { serve (std::unique_ptr<juce::StreamingSocket> (s)); });
    }
}

void TestHttpServer::serve (std::unique_ptr<juce::StreamingSocket> socket)
{
    Request request;

    if (read_request (*socket, request))
    {
        auto const reply = reply_for (request.path);
        {
            std::lock_guard<std::mutex> const lock (m_mutex);
            // Recorded before the reply goes out, so a client that has its answer finds its
            // request in requests(). A request that could not be read is neither recorded nor
            // answered.
            m_requests.push_back (request);
        }
        m_changed.notify_all();
        send_reply (*socket, reply);
    }

    socket->close();
}

bool TestHttpServer::read_request (juce::StreamingSocket& socket, Request& request)
{
    juce::MemoryBlock received;
    char buffer[4096];

    // Searches all bytes so far, since the blank line that ends the head may be split between two
    // reads. A request body is not parsed; bytes after the blank line are dropped.
    while (received.toString().indexOf ("\r\n\r\n") < 0)
    {
        if (received.getSize() > max_request_bytes)
            return false;

        auto const ready = socket.waitUntilReady (true, poll_ms);

        if (ready < 0)
            return false;

        if (ready == 0)
        {
            std::lock_guard<std::mutex> const lock (m_mutex);

            if (m_stopping)
                return false;

            continue;
        }

        // With false the read returns what has arrived; true would wait for the full 4096 bytes,
        // which a short request never sends.
        auto const count = socket.read (buffer, (int) sizeof (buffer), false);

        if (count <= 0)
            return false;

        received.append (buffer, (size_t) count);
    }

    auto const head = received.toString().upToFirstOccurrenceOf ("\r\n\r\n", false, false);
    // Each of the two characters is a separator by itself, so every CRLF leaves an empty token to
    // remove.
    auto lines = juce::StringArray::fromTokens (head, "\r\n", "");
    lines.removeEmptyStrings();

    if (lines.isEmpty())
        return false;

    request.line = lines[0];
    request.method = request.line.upToFirstOccurrenceOf (" ", false, false);
    // What lies between the first and the last space: "GET /a?x=1 HTTP/1.1" gives "/a?x=1", then
    // path "/a" and query x = 1.
    auto const target = request.line.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
    request.path = target.upToFirstOccurrenceOf ("?", false, false);
    request.query = parse_query (target.fromFirstOccurrenceOf ("?", false, false));

    for (int i = 1; i < lines.size(); ++i)
    {
        request.header_lines.add (lines[i]);
        // Split at the first colon, so "Host: localhost:80" keeps "localhost:80" whole. A repeated
        // header keeps its last value here, while header_lines holds each one.
        request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                             lines[i].fromFirstOccurrenceOf (":", false, false).trim());
    }
    return true;
}

// Taking a queued reply uses it up. The result is a copy, so the lock is not held during a slow or
// stalled send.
TestHttpServer::Reply TestHttpServer::reply_for (juce::String const& path)
{
    std::lock_guard<std::mutex> const lock (m_mutex);

    if (auto queued = m_queued.find (path); queued != m_queued.end() && ! queued->second.empty())
    {
        auto reply = queued->second.front();
        queued->second.erase (queued->second.begin());
        return reply;
    }

    if (auto set = m_replies.find (path); set != m_replies.end())
        return set->second;

    Reply missing;
    missing.status = 404;
    return missing;
}

bool TestHttpServer::stopping() const
{
    std::lock_guard<std::mutex> const lock (m_mutex);
    return m_stopping;
}

// Reading left the socket non-blocking, so a reply larger than the socket's buffer is written as
// the client takes it: wait until the socket can take more, then write what it accepts.
bool TestHttpServer::write_all (juce::StreamingSocket& socket, char const* data, juce::int64 size)
{
    // One send takes at most 1 MiB, which keeps the count within the int it is cast to; data and
    // size then move on by what was accepted.
    while (size > 0)
    {
        auto const ready = socket.waitUntilReady (false, poll_ms);

        if (ready < 0)
            return false;

        if (ready == 0)
        {
            if (stopping())
                return false;

            continue;
        }

        // A client that hung up ends the write, without the signal a plain write would raise.
        auto const written = (int) ::send (socket.getRawSocketHandle(), data, (size_t) juce::jmin<juce::int64> (size, 1 << 20),
                                           MSG_NOSIGNAL);

        // Nothing was written, but the connection still stands: go back and wait for room.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= written;
    }
    return true;
}

// Sleeps on the condition variable so that a stop ends the pause early. Other wake-ups, such as a
// new request, fail the predicate and the rest of the time is waited out.
bool TestHttpServer::pause (int ms)
{
    std::unique_lock<std::mutex> lock (m_mutex);
    return ! m_changed.wait_for (lock, std::chrono::milliseconds (ms), [this] { return m_stopping; });
}

void TestHttpServer::send_reply (juce::StreamingSocket& socket, Reply const& reply)
{
    auto const body = reply.body.toStdString();
    // May differ from the body on purpose: 1000 announced with a 400-byte body makes the
    // connection close 600 bytes short.
    auto const announced = reply.announced >= 0 ? reply.announced : (juce::int64) body.size();

    juce::String head;
    head << "HTTP/1.1 " << reply.status << " " << reason_of (reply.status) << "\r\n"
         << "Content-Type: application/json\r\n"
         << "Content-Length: " << announced << "\r\n"
         << "Connection: close\r\n\r\n";

    if (! write_all (socket, head.toRawUTF8(), (juce::int64) head.getNumBytesAsUTF8()))
        return;

    auto const size = (juce::int64) body.size();
    auto const chunk = reply.chunk_size > 0 ? (juce::int64) reply.chunk_size : juce::jmax<juce::int64> (size, 1);
    juce::int64 sent = 0;

    while (sent < size)
    {
        // Checked before each chunk, so 0 stalls after the head with no body byte sent, and a
        // value at or past the body's size does not stall at all.
        if (reply.stall_after >= 0 && sent >= reply.stall_after)
        {
            std::unique_lock<std::mutex> lock (m_mutex);
            m_changed.wait (lock, [this] { return m_stopping || m_stalls_released; });

            if (m_stopping)
                return;
        }

        auto limit = juce::jmin (chunk, size - sent);

        // Cuts the chunk so that it ends at the stall point: 10 bytes in chunks of 4 with
        // stall_after 6 go out as 4, 2, the stall, then 4.
        if (reply.stall_after > sent)
            limit = juce::jmin (limit, reply.stall_after - sent);

        if (! write_all (socket, body.data() + sent, limit))
            return;

        sent += limit;

        if (reply.chunk_delay_ms > 0 && sent < size && ! pause (reply.chunk_delay_ms))
            return;
    }
}

} // namespace kf_test
