/*
 * Runs HTTP requests that block the calling thread: one reads a whole answer into memory as text,
 * the other streams a body to disk. Both build a stream from address, query and headers, then put
 * a helper thread beside it that cancels the stream when the caller's check turns true. Reading
 * goes in chunks, with size limits applied both to the announced length and to the bytes that
 * really arrive. Failures travel as text in the response's error, and success is worked out from
 * that text, the status and the cancel flag at the end. A download reaches its destination only by
 * a move from a temporary file, after its checks have passed.
 */
#include "platform/JuceHttp.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace kel_platform
{

namespace
{
    constexpr int cancel_poll_ms = 20;
    constexpr int read_chunk = 16384;

    // Cancels a stream from a helper thread as soon as the cancel check turns true; the stream's
    // own calls block in curl, so they cannot poll it themselves.
    // Threads: built and destroyed on the request's thread; the helper only calls cancel().
    class Cancel_Watch
    {
    public:
        Cancel_Watch (juce::WebInputStream& stream, Http::Cancel_Check const& check)
        {
            // An empty check starts no thread, so fired() stays false. The check is copied but the
            // stream is held by reference, so the stream must outlive this object.
            if (check)
                m_thread = std::thread ([this, &stream, check] { watch (stream, check); });
        }

        ~Cancel_Watch()
        {
            {
                // Setting the flag under the lock means the helper cannot miss the wake between
                // testing m_done and waiting. The lock is released before the join, because the
                // helper needs it to leave its wait.
                std::lock_guard<std::mutex> const lock (m_mutex);
                m_done = true;
            }
            m_wake.notify_all();

            if (m_thread.joinable())
                m_thread.join();
        }

        bool fired() const { return m_fired; }

    private:
        void watch (juce::WebInputStream& stream, Http::Cancel_Check const& check)
        {
            std::unique_lock<std::mutex> lock (m_mutex);

            while (! m_done)
            {
                // The check runs on the helper thread with the mutex held, so it must be callable
                // from there, and a slow one delays the destructor.
                if (check())
                {
                    // Set before the cancel, so a request whose blocked call returns because of it
                    // already sees fired() as true.
                    m_fired = true;
                    stream.cancel();
                    return;
                }
                m_wake.wait_for (lock, std::chrono::milliseconds (cancel_poll_ms));
            }
        }

        std::mutex m_mutex;                   // guards m_done
        std::condition_variable m_wake;
        bool m_done = false;                  // m_mutex
        std::atomic<bool> m_fired { false };
        std::thread m_thread;
    };

    juce::String header_lines (juce::StringPairArray const& headers)
    {
        juce::String lines;

        for (auto const& key : headers.getAllKeys())
            lines << key << ":" << headers[key] << "\r\n";   // "name:value", as the endpoints expect

        return lines;
    }

    juce::URL with_query (juce::URL const& url, juce::StringPairArray const& query)
    {
        auto result = url;

        for (auto const& key : query.getAllKeys())
            result = result.withParameter (key, query[key]);

        return result;
    }

    // Connects; the response's status and error say how it went.
    bool connect (juce::WebInputStream& stream, Http::Response& response)
    {
        if (! stream.connect (nullptr))
        {
            response.error = "no connection";
            return false;
        }

        response.status = stream.getStatusCode();
        return true;
    }

    // The whole answer into bytes; false, with what was read so far, when it is longer than
    // max_bytes.
    bool read_answer (juce::WebInputStream& stream, int max_bytes, juce::MemoryBlock& bytes)
    {
        // An unknown length is reported as -1 and passes here; the running count in the loop then
        // enforces the limit.
        if (stream.getTotalLength() > max_bytes)
            return false;

        juce::MemoryOutputStream out (bytes, false);
        juce::HeapBlock<char> buffer (read_chunk);

        for (;;)
        {
            auto const count = stream.read (buffer.get(), read_chunk);

            // The end of the answer and a read error both land here, so the caller must ask the
            // stream's isError() afterwards.
            if (count <= 0)
                return true;

            // An answer of exactly max_bytes is accepted. With a limit of 20000, chunks of 16384
            // and 3616 bytes pass, and one further byte fails.
            if (out.getDataSize() + (size_t) count > (size_t) max_bytes)
                return false;

            out.write (buffer.get(), (size_t) count);
        }
    }

    juce::File temporary_beside (juce::File const& dest)
    {
        // The same folder as the destination keeps the final move within one directory:
        // "setup.run" is collected in ".setup.run.part".
        return dest.getSiblingFile ("." + dest.getFileName() + ".part");
    }

    // Leaves the temporary file behind on failure; download() deletes it. The output is closed on
    // return, before the file is moved.
    juce::Result stream_body (juce::WebInputStream& stream, Http::Download_Options const& options,
                              juce::File const& temp,
                              std::function<void (juce::int64, juce::int64)> const& on_progress)
    {
        auto const total = stream.getTotalLength();

        if (total > options.max_bytes)
            return juce::Result::fail ("the installer is too large");

        juce::FileOutputStream out (temp);

        // JUCE opens an existing file positioned at its end, so a leftover from an earlier run
        // must be rewound and cut to nothing first.
        if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
            return juce::Result::fail ("cannot write " + temp.getFullPathName());

        juce::HeapBlock<char> buffer (read_chunk);
        juce::int64 received = 0;

        for (;;)
        {
            auto const count = stream.read (buffer.get(), read_chunk);

            if (count <= 0)
                break;

            received += count;

            // Tested before the write, so the file never grows past max_bytes even when the
            // announced length was missing or too low.
            if (received > options.max_bytes)
                return juce::Result::fail ("the installer is too large");

            if (! out.write (buffer.get(), (size_t) count))
                return juce::Result::fail ("cannot write " + temp.getFullPathName());

            if (on_progress)
                on_progress (received, total);
        }

        // With a known length a short body fails: 900 bytes received of 1000 announced. With a
        // negative total only the stream's own error can tell.
        if (stream.isError() || (total >= 0 && received != total))
            return juce::Result::fail ("the download ended early");

        if (received < options.min_bytes)
            return juce::Result::fail ("the installer is too small");

        // The stream's flush ignores a write the disk cut short: the file's size says it.
        out.flush();
        return out.getStatus().wasOk() && temp.getSize() == received ? juce::Result::ok()
                                                                     : juce::Result::fail ("cannot write " + temp.getFullPathName());
    }
}

juce::String Http::answer_text (void const* data, size_t size)
{
    // An empty answer's block has no bytes to point at: memchr must not see its null pointer.
    // A String holds at most an int's count of bytes.
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    auto const* text = static_cast<char const*> (data);
    auto const* zero = static_cast<char const*> (std::memchr (text, 0, size));
    // The text ends at the first zero byte: the five bytes "ab", 0, "cd" give length 2 and the
    // answer "ab".
    auto length = zero != nullptr ? (size_t) (zero - text) : size;

    // The length is tested first because the mark check reads three bytes.
    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        length -= 3;
    }

    // Text that is not valid UTF-8 gives an empty string, not an error, so get() can succeed with
    // an empty body.
    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return {};

    return juce::String::fromUTF8 (text, (int) length);
}

Http::Response JuceHttp::get (juce::URL const& url, juce::StringPairArray const& query,
                              juce::StringPairArray const& headers, int timeout_ms, Cancel_Check const& cancel)
{
    Response response;
    juce::WebInputStream stream (with_query (url, query), false);
    stream.withExtraHeaders (header_lines (headers)).withConnectionTimeout (timeout_ms);

    // Declared after the stream, so it is destroyed first and its thread has ended before the
    // stream goes.
    Cancel_Watch watch (stream, cancel);

    if (connect (stream, response))
    {
        juce::MemoryBlock bytes;

        if (read_answer (stream, m_max_answer_bytes, bytes))
            response.body = answer_text (bytes.getData(), bytes.getSize());
        else
            response.error = "the answer is too large";

        if (response.error.isEmpty() && stream.isError())
            response.error = "the answer ended early";
    }

    response.cancelled = watch.fired();
    // Any 2xx status counts. A 404 leaves ok false with error empty, and its body is still there
    // for the caller.
    response.ok = ! response.cancelled && response.error.isEmpty() && response.status >= 200 && response.status < 300;
    return response;
}

Http::Response JuceHttp::download (juce::URL const& url, Download_Options const& options, juce::File const& dest,
                                   std::function<void (juce::int64, juce::int64)> const& on_progress,
                                   Cancel_Check const& cancel)
{
    Response response;
    juce::WebInputStream stream (with_query (url, options.query), false);
    stream.withExtraHeaders (header_lines (options.headers)).withConnectionTimeout (options.timeout_ms);

    auto const temp = temporary_beside (dest);
    Cancel_Watch watch (stream, cancel);

    if (connect (stream, response))
    {
        // Only 200 is taken, and an error page is refused before anything is written to disk.
        if (response.status != 200)
            response.error = "status " + juce::String (response.status);
        else if (auto const result = stream_body (stream, options, temp, on_progress); result.failed())
            response.error = result.getErrorMessage();
    }

    response.cancelled = watch.fired();

    // An interrupted transfer may already carry an error, which is kept. This covers a cancel that
    // came after the last byte, and it stops the move below.
    if (response.cancelled && response.error.isEmpty())
        response.error = "cancelled";

    if (response.error.isEmpty() && ! temp.moveFileTo (dest))
        response.error = "cannot write " + dest.getFullPathName();

    // Recognised by the message's opening words, so the texts in stream_body() and the one above
    // must keep starting with "cannot write".
    response.write_failed = response.error.startsWith ("cannot write");

    // Clears what a failed or cancelled download left; after a successful move there is nothing at
    // this path.
    temp.deleteFile();
    response.ok = response.error.isEmpty();
    return response;
}

} // namespace kel_platform
