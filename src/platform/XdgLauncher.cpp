#include "platform/JuceHttp.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Three processes take part in a start: the launcher (the caller's thread), the starter (its
// child, forked from a process that may run many threads, so it makes only async-signal-safe
// calls) and the handler (the starter's child, until its exec). Each function below says in
// which it runs.

namespace kel_platform
{

namespace
{
    using Options = XdgLauncher::Options;
    using Descriptor_Closing = XdgLauncher::Descriptor_Closing;

    // How long a process about to end (or told to) is given to end.
    constexpr std::chrono::milliseconds end_limit { 1000 };
    // Beyond the handler's bounds, for the starter's own steps on a loaded machine.
    constexpr std::chrono::milliseconds answer_margin { 2000 };
    // Between two looks at a process that has not ended yet.
    constexpr long exit_poll_ns = 2'000'000;

    // Where the starter keeps its descriptors, each close-on-exec: above the standard three,
    // every other descriptor closed.
    constexpr int report_slot = 3;      // the answer to the launcher
    constexpr int exec_read_slot = 4;   // the handler's exec pipe, the starter's end
    constexpr int exec_write_slot = 5;  // the handler's end: closes at its exec
    constexpr int null_slot = 6;        // /dev/null, the handler's input
    constexpr int first_unused = 7;

    // A point on the monotonic clock. Any process (only clock_gettime); threads: any, it never
    // changes.
    class Deadline
    {
    public:
        explicit Deadline (std::chrono::nanoseconds from_now) : m_at (now() + (long long) from_now.count()) {}

        bool passed() const { return now() >= m_at; }

        // What is left, rounded up to whole milliseconds, for poll.
        int left_ms() const
        {
            auto const left = std::max (0LL, m_at - now());
            return (int) std::min<long long> ((left + 999'999) / 1'000'000, std::numeric_limits<int>::max());
        }

    private:
        static long long now()
        {
            timespec t {};
            ::clock_gettime (CLOCK_MONOTONIC, &t);
            return (long long) t.tv_sec * 1'000'000'000LL + t.tv_nsec;
        }

        long long const m_at;
    };

    // What the starter answers, as one record on the report pipe (written at once: it is far
    // below the pipe's atomic size).
    enum class Start_Kind : int
    {
        no_answer,         // the starter ended or stayed silent (the launcher's own verdict)
        not_started,       // the starter could not fork the handler; value: errno
        exec_failed,       // value: the exec's errno
        start_timed_out,   // no exec within the start limit; the handler was killed
        exited,            // value: the exit status
        signalled,         // value: the signal
        running,           // started and still running at the failure wait's end
    };

    struct Start_Report
    {
        Start_Kind kind = Start_Kind::no_answer;
        int value = 0;
    };

    // What the starter needs, all prepared by the launcher before the fork: the starter may not
    // allocate.
    struct Start_Plan
    {
        char* const* argv = nullptr;
        int report_fd = -1;
        int exec_read_fd = -1;
        int exec_write_fd = -1;
        int null_fd = -1;
        long descriptor_limit = 0;   // the numbers to close when /proc cannot list them
        Descriptor_Closing closing = Descriptor_Closing::close_range;
        std::chrono::milliseconds start_limit {};
        std::chrono::milliseconds failure_wait {};
    };

    // Any process.
    void nap()
    {
        timespec const pause { 0, exit_poll_ns };
        ::nanosleep (&pause, nullptr);
    }

    enum class Exit_Watch { ended, running, gone };

    // Reaps the process when it ends before the deadline (ended, with its status); gone when
    // someone else reaped it (an ignored SIGCHLD, a host's own handler). Any process.
    Exit_Watch await_exit (pid_t pid, Deadline const& deadline, int& status)
    {
        for (;;)
        {
            auto const ended = ::waitpid (pid, &status, WNOHANG);

            if (ended == pid)
                return Exit_Watch::ended;
            if (ended < 0 && errno != EINTR)
                return Exit_Watch::gone;
            if (deadline.passed())
                return Exit_Watch::running;

            nap();
        }
    }

    // The C library refuses the signals it keeps for its threads, but a program that ignored one
    // (a sanitizer's runtime does) would hand that on through exec: the kernel is asked directly.
    void default_to_kernel (int signal)
    {
        struct Kernel_Action
        {
            void (*handler) (int);
            unsigned long flags;
            void (*restorer)();
            unsigned long mask;
        } fresh { SIG_DFL, 0, nullptr, 0 };

        ::syscall (SYS_rt_sigaction, signal, &fresh, nullptr, sizeof (fresh.mask));
    }

    // The starter: every signal as a fresh program has it, none blocked.
    void reset_signals()
    {
        struct sigaction fresh {};
        fresh.sa_handler = SIG_DFL;
        ::sigemptyset (&fresh.sa_mask);

        for (int signal = 1; signal < NSIG; ++signal)
            if (::sigaction (signal, &fresh, nullptr) != 0 && signal != SIGKILL && signal != SIGSTOP)
                default_to_kernel (signal);

        sigset_t none;
        ::sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
    }

    // The number an entry of /proc/self/fd names; -1 for "." and "..". The starter.
    int descriptor_number (char const* name)
    {
        if (*name < '0' || *name > '9')
            return -1;

        int fd = 0;
        for (; *name >= '0' && *name <= '9'; ++name)
            fd = fd * 10 + (*name - '0');
        return fd;
    }

    // One pass over the listing: closes what it lists from first on (but the listing itself);
    // whether it closed any. read_ok turns false when the listing cannot be read. The starter.
    bool close_listed_pass (int dir, int first, bool& read_ok)
    {
        alignas (dirent64) char entries[2048];
        bool closed = false;
        ::lseek (dir, 0, SEEK_SET);

        for (;;)
        {
            auto const got = ::getdents64 (dir, entries, sizeof (entries));

            if (got <= 0)
            {
                read_ok = got == 0;
                return closed;
            }

            for (ssize_t at = 0; at < got; at += reinterpret_cast<dirent64 const*> (entries + at)->d_reclen)
            {
                auto const fd = descriptor_number (reinterpret_cast<dirent64 const*> (entries + at)->d_name);

                if (fd >= first && fd != dir)
                {
                    ::close (fd);
                    closed = true;
                }
            }
        }
    }

    // Closes each descriptor from first on that /proc/self/fd lists, passing again until a
    // pass finds none; false when the list cannot be read. The starter.
    bool close_listed (int first)
    {
        auto const dir = ::open ("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (dir < 0)
            return false;

        bool read_ok = true;
        while (close_listed_pass (dir, first, read_ok) && read_ok) {}

        ::close (dir);
        return read_ok;
    }

    // Closes every descriptor from first on: close_range, or the listing where the kernel lacks
    // it (or a sandbox refuses it), or each number below the limit where /proc is missing.
    // The starter.
    void close_from (int first, Start_Plan const& plan)
    {
        if (plan.closing == Descriptor_Closing::close_range && ::close_range ((unsigned) first, ~0u, 0) == 0)
            return;

        if (close_listed (first))
            return;

        for (long fd = first; fd < plan.descriptor_limit; ++fd)
            ::close ((int) fd);
    }

    // Moves the starter's four descriptors to their slots, puts /dev/null on each standard
    // descriptor that is closed or was one of ours, and closes every other. 0, or the errno;
    // answer_fd is where the answer can still go. The starter.
    int place_descriptors (Start_Plan const& plan, int& answer_fd)
    {
        int const ours[] = { plan.report_fd, plan.exec_read_fd, plan.exec_write_fd, plan.null_fd };
        int lifted[std::size (ours)];
        answer_fd = plan.report_fd;

        for (size_t i = 0; i < std::size (ours); ++i)
        {
            if ((lifted[i] = ::fcntl (ours[i], F_DUPFD_CLOEXEC, first_unused)) < 0)
                return errno;
            if (i == 0)
                answer_fd = lifted[0];   // stays open until the last step
        }

        for (size_t i = 0; i < std::size (ours); ++i)
            if (::dup3 (lifted[i], report_slot + (int) i, O_CLOEXEC) < 0)
                return errno;

        for (int fd = 0; fd < report_slot; ++fd)
            if (std::find (std::begin (ours), std::end (ours), fd) != std::end (ours) || ::fcntl (fd, F_GETFD) < 0)
                ::dup2 (null_slot, fd);

        close_from (first_unused, plan);
        return 0;
    }

    // The handler, until its exec: its input is /dev/null; a failed exec sends its errno.
    [[noreturn]] void exec_handler (char* const* argv)
    {
        ::dup2 (null_slot, 0);
        ::execv (argv[0], argv);

        int const error = errno;
        [[maybe_unused]] auto const written = ::write (exec_write_slot, &error, sizeof (error));
        ::_exit (127);
    }

    enum class Exec_Watch { started, failed, pending };

    // Waits for the handler's exec: the pipe ends there (its last writer closes on exec), or
    // brings the errno of an exec that failed. The starter.
    Exec_Watch await_exec (Deadline const& deadline, int& error)
    {
        for (;;)
        {
            pollfd p { exec_read_slot, POLLIN, 0 };
            auto const polled = ::poll (&p, 1, deadline.left_ms());

            if (polled < 0 && errno != EINTR)
                return Exec_Watch::pending;

            if (polled > 0)
            {
                auto const got = ::read (exec_read_slot, &error, sizeof (error));

                if (got == 0)
                    return Exec_Watch::started;
                if (got > 0)
                    return Exec_Watch::failed;
                if (errno != EINTR)
                    return Exec_Watch::pending;
            }

            if (deadline.passed())
                return Exec_Watch::pending;
        }
    }

    // What became of the handler within the plan's bounds. The starter.
    Start_Report watch_handler (pid_t handler, Start_Plan const& plan)
    {
        int error = 0;
        int status = 0;

        switch (await_exec (Deadline (plan.start_limit), error))
        {
            case Exec_Watch::failed:
                await_exit (handler, Deadline (end_limit), status);   // it ends right after its errno
                return { Start_Kind::exec_failed, error };
            case Exec_Watch::pending:
                ::kill (handler, SIGKILL);
                await_exit (handler, Deadline (end_limit), status);
                return { Start_Kind::start_timed_out, 0 };
            case Exec_Watch::started:
                break;
        }

        if (await_exit (handler, Deadline (plan.failure_wait), status) != Exit_Watch::ended)
            return { Start_Kind::running, 0 };

        return WIFEXITED (status) ? Start_Report { Start_Kind::exited, WEXITSTATUS (status) }
                                  : Start_Report { Start_Kind::signalled, WTERMSIG (status) };
    }

    // The starter's last step.
    [[noreturn]] void answer (int fd, Start_Report const& report)
    {
        [[maybe_unused]] auto const written = ::write (fd, &report, sizeof (report));
        ::_exit (0);
    }

    // The starter: detaches, starts the handler and answers what became of it.
    [[noreturn]] void run_starter (Start_Plan const& plan)
    {
        reset_signals();
        ::setsid();

        int answer_fd = -1;
        if (auto const error = place_descriptors (plan, answer_fd); error != 0)
            answer (answer_fd, { Start_Kind::not_started, error });

        auto const handler = ::fork();

        if (handler < 0)
            answer (report_slot, { Start_Kind::not_started, errno });
        if (handler == 0)
            exec_handler (plan.argv);

        ::close (exec_write_slot);
        ::close (null_slot);
        answer (report_slot, watch_handler (handler, plan));
    }

    // A descriptor of the launcher's, closed when it goes. Threads: its owner's.
    struct Owned_Fd
    {
        Owned_Fd() = default;
        explicit Owned_Fd (int descriptor) : fd (descriptor) {}
        Owned_Fd (Owned_Fd const&) = delete;
        Owned_Fd& operator= (Owned_Fd const&) = delete;
        ~Owned_Fd() { close(); }

        void close()
        {
            if (fd >= 0)
                ::close (fd);
            fd = -1;
        }

        int fd = -1;
    };

    // A close-on-exec pipe of the launcher's. Threads: its owner's.
    struct Pipe
    {
        bool make()
        {
            int fds[2];
            if (::pipe2 (fds, O_CLOEXEC) != 0)
                return false;
            read.fd = fds[0];
            write.fd = fds[1];
            return true;
        }

        Owned_Fd read, write;
    };

    // The starter's answer; no_answer when it ended without one or gave none in time. The
    // launcher.
    Start_Report read_answer (int fd, Deadline const& deadline)
    {
        for (;;)
        {
            pollfd p { fd, POLLIN, 0 };
            auto const polled = ::poll (&p, 1, deadline.left_ms());

            if (polled > 0)
            {
                Start_Report report;
                auto const got = ::read (fd, &report, sizeof (report));

                if (got == (ssize_t) sizeof (report))
                    return report;
                if (got >= 0 || errno != EINTR)
                    return {};
            }
            else if (polled < 0 && errno != EINTR)
                return {};

            if (deadline.passed())
                return {};
        }
    }

    // The starter ends right after its answer; one that outlasts the bound is killed. The
    // launcher.
    void reap_starter (pid_t starter)
    {
        int status = 0;

        if (await_exit (starter, Deadline (end_limit), status) != Exit_Watch::running)
            return;

        ::kill (starter, SIGKILL);

        if (await_exit (starter, Deadline (end_limit), status) == Exit_Watch::running)
            juce::Logger::writeToLog ("Launcher: a starter did not end when killed");
    }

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

    // What xdg-open's exit status says.
    juce::String exit_meaning (int status)
    {
        switch (status)
        {
            case 1: return "refused its command line";
            case 2: return "did not find the file";
            case 3: return "found no program to open it";
            case 4: return "could not open it";
            default: return "failed";
        }
    }

    // The answer in words, for a handler called name.
    juce::Result describe (Start_Report const& report, juce::String const& name, Options const& options)
    {
        switch (report.kind)
        {
            case Start_Kind::running:
                return juce::Result::ok();
            case Start_Kind::exited:
                return report.value == 0 ? juce::Result::ok()
                                         : juce::Result::fail (name + " " + exit_meaning (report.value) + " (exit status "
                                                               + juce::String (report.value) + ")");
            case Start_Kind::signalled:
                return juce::Result::fail (name + " was ended by signal " + juce::String (report.value));
            case Start_Kind::exec_failed:
                return juce::Result::fail (name + " could not be run (" + juce::String (std::strerror (report.value)) + ")");
            case Start_Kind::not_started:
                return juce::Result::fail (name + " could not be started (" + juce::String (std::strerror (report.value)) + ")");
            case Start_Kind::start_timed_out:
                return juce::Result::fail (name + " did not start within " + juce::String (options.start_limit.count()) + " ms");
            case Start_Kind::no_answer:
                break;
        }

        return juce::Result::fail (name + " could not be started (no answer)");
    }

    long descriptor_limit()
    {
        auto const limit = ::sysconf (_SC_OPEN_MAX);
        return limit > 0 ? limit : 65536;
    }

    // Starts the program detached (see XdgLauncher) and waits within the options' bounds for
    // the starter's answer. The launcher.
    Start_Report start_detached (juce::StringArray const& args, Options const& options)
    {
        std::vector<std::string> strings;
        for (auto const& a : args)
            strings.push_back (a.toStdString());

        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        Pipe report, exec;
        Owned_Fd null_fd;

        if (! report.make() || ! exec.make() || (null_fd.fd = ::open ("/dev/null", O_RDWR | O_CLOEXEC)) < 0)
            return { Start_Kind::not_started, errno };

        Start_Plan const plan { argv.data(), report.write.fd, exec.read.fd, exec.write.fd, null_fd.fd,
                                descriptor_limit(), options.closing, options.start_limit, options.failure_wait };
        auto const starter = ::fork();

        if (starter == 0)
            run_starter (plan);

        auto const fork_error = errno;
        report.write.close();
        exec.read.close();
        exec.write.close();
        null_fd.close();

        if (starter < 0)
            return { Start_Kind::not_started, fork_error };

        auto const answer = read_answer (report.read.fd, Deadline (options.start_limit + std::max (options.failure_wait, end_limit)
                                                                   + answer_margin));
        report.read.close();
        reap_starter (starter);
        return answer;
    }
}

juce::Result XdgLauncher::open (juce::String const& path_or_url)
{
    auto const name = m_options.program.fromLastOccurrenceOf ("/", false, false);

    if (path_or_url.isEmpty())
        return juce::Result::fail ("nothing was given to open");

    auto const program = find_program (m_options.program);

    if (program.isEmpty())
        return juce::Result::fail (name + " was not found");

    auto const started = describe (start_detached ({ program, path_or_url }, m_options), name, m_options);

    if (started.failed())
        juce::Logger::writeToLog ("Launcher: " + started.getErrorMessage());

    return started;
}

} // namespace kel_platform
