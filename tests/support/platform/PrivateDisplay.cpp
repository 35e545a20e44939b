/*
 * Starts an Xvfb server as a child process, learns over a pipe which display number it took, and
 * points DISPLAY at it. Code that opens a display through that variable has to run after the
 * constructor; the destructor ends the server.
 */
#include "support/platform/PrivateDisplay.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kf_test
{

namespace
{
    constexpr int k_start_bound_ms = 10000;

    // The server writes its display number and a newline into the pipe once it takes
    // connections; empty when it wrote nothing within the bound.
    std::string read_display_number (int fd)
    {
        std::string number;
        pollfd p { fd, POLLIN, 0 };
        char c = 0;

        // Each poll gets the full bound anew. "99" and a newline give "99"; end of file, seen when
        // the server exits early, also ends the loop, provided the parent has closed its own write
        // end.
        while (::poll (&p, 1, k_start_bound_ms) > 0 && ::read (fd, &c, 1) == 1 && c != '\n')
            number += c;

        return number;
    }

    [[noreturn]] void run_server (int display_fd)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);   // never outlives the test process
        auto const devnull = ::open ("/dev/null", O_WRONLY);
        ::dup2 (devnull, 1);
        ::dup2 (devnull, 2);
        auto const fd = std::to_string (display_fd);
        ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*> (nullptr));
        ::_exit (127);
    }

    void end_server (pid_t pid)
    {
        ::kill (pid, SIGTERM);

        // Up to 200 checks 10 ms apart, about 2 s, before SIGKILL.
        for (int i = 0; i < 200; ++i, ::usleep (10000))
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
                return;

        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
}

Private_Display::Private_Display()
{
    int fds[2];

    if (::pipe2 (fds, O_CLOEXEC) != 0)
    {
        m_failure = "no pipe for Xvfb";
        return;
    }

    m_server = ::fork();

    // Both pipe ends are close-on-exec, so the child clears that flag on the write end for Xvfb to
    // inherit it.
    if (m_server == 0)
    {
        ::fcntl (fds[1], F_SETFD, 0);
        run_server (fds[1]);
    }

    ::close (fds[1]);
    auto const number = m_server > 0 ? read_display_number (fds[0]) : std::string();
    ::close (fds[0]);

    if (number.empty())
    {
        m_failure = "Xvfb did not start";
        // A failed fork leaves -1, which kill() would take as every process it may signal.
        if (m_server > 0)
            end_server (m_server);
        // Keeps the destructor from signalling a pid already reaped.
        m_server = 0;
        return;
    }

    ::setenv ("DISPLAY", (":" + number).c_str(), 1);
}

Private_Display::~Private_Display()
{
    if (m_server > 0)
        end_server (m_server);
}

} // namespace kf_test
