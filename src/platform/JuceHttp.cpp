#include "platform/JuceHttp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <condition_variable>
#include <iterator>
#include <cstring>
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
            if (check)
                m_thread = std::thread ([this, &stream, check] { watch (stream, check); });
        }

        ~Cancel_Watch()
        {
            {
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
                if (check())
                {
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
        if (stream.getTotalLength() > max_bytes)
            return false;

        juce::MemoryOutputStream out (bytes, false);
        juce::HeapBlock<char> buffer (read_chunk);

        for (;;)
        {
            auto const count = stream.read (buffer.get(), read_chunk);

            if (count <= 0)
                return true;

            if (out.getDataSize() + (size_t) count > (size_t) max_bytes)
                return false;

            out.write (buffer.get(), (size_t) count);
        }
    }

    juce::File temporary_beside (juce::File const& dest)
    {
        return dest.getSiblingFile ("." + dest.getFileName() + ".part");
    }

    juce::Result stream_body (juce::WebInputStream& stream, Http::Download_Options const& options,
                              juce::File const& temp,
                              std::function<void (juce::int64, juce::int64)> const& on_progress)
    {
        auto const total = stream.getTotalLength();

        if (total > options.max_bytes)
            return juce::Result::fail ("the installer is too large");

        juce::FileOutputStream out (temp);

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

            if (received > options.max_bytes)
                return juce::Result::fail ("the installer is too large");

            if (! out.write (buffer.get(), (size_t) count))
                return juce::Result::fail ("cannot write " + temp.getFullPathName());

            if (on_progress)
                on_progress (received, total);
        }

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
    auto length = zero != nullptr ? (size_t) (zero - text) : size;

    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        length -= 3;
    }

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
        if (response.status != 200)
            response.error = "status " + juce::String (response.status);
        else if (auto const result = stream_body (stream, options, temp, on_progress); result.failed())
            response.error = result.getErrorMessage();
    }

    response.cancelled = watch.fired();

    if (response.cancelled && response.error.isEmpty())
        response.error = "cancelled";

    if (response.error.isEmpty() && ! temp.moveFileTo (dest))
        response.error = "cannot write " + dest.getFullPathName();

    response.write_failed = response.error.startsWith ("cannot write");

    temp.deleteFile();
    response.ok = response.error.isEmpty();
    return response;
}

namespace
{
    // The program as given when it is a path, else the first match on PATH; empty when none.
    juce::String find_program (juce::String const& program)
    {
        if (program.containsChar ('/'))
            return juce::File::isAbsolutePath (program) && juce::File (program).existsAsFile() ? program : juce::String();

        for (auto const& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
            if (folder.isNotEmpty() && juce::File (folder).getChildFile (program).existsAsFile())
                return juce::File (folder).getChildFile (program).getFullPathName();

        return {};
    }

    // How long the launcher waits for its short-lived child to end, and for the handler's exec:
    // each takes microseconds; the bounds only keep a stuck system from holding the caller.
    constexpr int child_end_limit_ms = 2000;
    constexpr int exec_limit_ms = 2000;

    // The handler's side, in the second child: only async-signal-safe calls. Its input is
    // /dev/null, its signals as a fresh program has them, and it keeps no descriptor of ours
    // but the report pipe, which closes at the exec.
    [[noreturn]] void exec_handler (char* const* argv, int null_fd, int report_fd)
    {
        sigset_t none;
        ::sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
        ::signal (SIGPIPE, SIG_DFL);
        ::signal (SIGTERM, SIG_DFL);
        ::signal (SIGINT, SIG_DFL);

        // Both lifted clear of 0 to 3 first: a host may run with its standard descriptors closed.
        constexpr int report_at = 3;
        auto const lift = [] (int fd) { auto const lifted = ::fcntl (fd, F_DUPFD_CLOEXEC, report_at + 1); return lifted >= 0 ? lifted : fd; };
        null_fd = lift (null_fd);
        report_fd = lift (report_fd);

        ::dup2 (null_fd, 0);
        if (::dup3 (report_fd, report_at, O_CLOEXEC) == report_at)
        {
            report_fd = report_at;
            ::close_range (report_at + 1, ~0u, 0);
        }

        ::execv (argv[0], argv);

        int const error = errno;
        [[maybe_unused]] auto const written = ::write (report_fd, &error, sizeof (error));
        ::_exit (127);
    }

    // Waits within the bound for the short-lived child; one that outlasts it is killed.
    bool reap_child (pid_t child)
    {
        int status = 0;

        for (int waited_ms = 0; waited_ms < child_end_limit_ms; ++waited_ms)
        {
            auto const ended = ::waitpid (child, &status, WNOHANG);

            if (ended == child)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0;
            if (ended < 0 && errno == ECHILD)
                return true;   // reaped for us (SIGCHLD ignored): the report pipe still tells
            if (ended < 0 && errno != EINTR)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);
        return false;
    }

    // What the handler reported: nothing (the pipe closed at its exec) is a start.
    juce::Result read_report (int report_fd, juce::String const& program)
    {
        pollfd p { report_fd, POLLIN, 0 };
        int polled = 0;

        do
            polled = ::poll (&p, 1, exec_limit_ms);
        while (polled < 0 && errno == EINTR);

        if (polled <= 0)
            return juce::Result::ok();   // still before its exec: nothing reported a failure

        int error = 0;
        auto const got = ::read (report_fd, &error, sizeof (error));

        if (got == (ssize_t) sizeof (error))
            return juce::Result::fail ("cannot run " + program + ": " + juce::String (std::strerror (error)));

        return juce::Result::ok();
    }

    // Starts the program detached: see XdgLauncher.
    juce::Result start_detached (juce::StringArray const& args)
    {
        std::vector<std::string> strings;
        for (auto const& a : args)
            strings.push_back (a.toStdString());

        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        int report[2];
        if (::pipe2 (report, O_CLOEXEC) != 0)
            return juce::Result::fail ("no pipe to start " + args[0]);

        auto const null_fd = ::open ("/dev/null", O_RDWR | O_CLOEXEC);
        auto const child = null_fd >= 0 ? ::fork() : -1;

        if (child == 0)
        {
            ::close (report[0]);
            ::setsid();
            auto const handler = ::fork();

            if (handler == 0)
                exec_handler (argv.data(), null_fd, report[1]);

            ::_exit (handler > 0 ? 0 : 1);
        }

        ::close (report[1]);
        if (null_fd >= 0)
            ::close (null_fd);

        auto result = child > 0 && reap_child (child) ? read_report (report[0], args[0])
                                                      : juce::Result::fail ("cannot start " + args[0]);
        ::close (report[0]);
        return result;
    }
}

bool XdgLauncher::open (juce::String const& path_or_url)
{
    auto const program = path_or_url.isNotEmpty() ? find_program (m_program) : juce::String();

    if (program.isEmpty())
        return false;

    auto const started = start_detached ({ program, path_or_url });

    if (started.failed())
        juce::Logger::writeToLog ("Launcher: " + started.getErrorMessage());

    return started.wasOk();
}

} // namespace kel_platform
