/*
 * Starts an Xvfb server as a child process, connects to it through Xlib, and turns calls into
 * XTest input, screen pictures and window queries. The constructor learns the display number
 * through a pipe and leaves a message in m_failure when a step fails. Input goes out as fake
 * events followed by sync, so a later picture or query is taken after the server has handled them.
 * Most input and window calls use the connection without testing it, so check started() first. The
 * process helpers at the top start the server and end it again, and they work for other programs
 * too.
 */
#include "support/screen/XScreen.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace kf_screen
{

namespace
{
    // The header keeps the connection as void*, so that including it does not bring in Xlib; calls
    // in here cast it back.
    Display* x (void* display) { return static_cast<Display*> (display); }
}

// The strings are taken by value because the spawn call wants writable char pointers; argv and
// envp point into them, so they must stay unchanged until it returns. env is the child's whole
// environment, nothing is added from this process. A pid other than 0 has to be reaped by the
// caller, for instance with end_process.
pid_t spawn_quietly (std::vector<std::string> args, std::vector<std::string> env, int keep_fd)
{
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The program's chatter stays out of the test's output.
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    if (keep_fd != 2)
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    auto const result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : 0;
}

int end_process (pid_t& pid, int signal)
{
    // A pid of 0 would make kill signal this process's own group, so a process that never started
    // stops here.
    if (pid <= 0)
        return -1;

    ::kill (pid, signal);

    // A clean quit on a loaded machine may take seconds: the bound only ends one that hangs.
    constexpr juce::uint32 quit_bound_ms = 60000;
    auto const end = juce::Time::getMillisecondCounter() + quit_bound_ms;

    do
    {
        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            // Once reaped, the pid may be given to another process; zeroing the caller's variable
            // makes a second call return -1 without sending a signal.
            pid = 0;
            return status;
        }

        juce::Thread::sleep (10);
    } while (juce::Time::getMillisecondCounter() < end);

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    pid = 0;
    return -1;
}

juce::String describe_end (int status)
{
    // Tested before the wait macros, which would otherwise take -1 for a normal exit and report
    // "exit 255". A real status of 256 gives "exit 1", and 11 gives "signal 11".
    if (status == -1)
        return "killed";

    if (WIFSIGNALED (status))
        return "signal " + juce::String (WTERMSIG (status));

    return "exit " + juce::String (WEXITSTATUS (status));
}

bool is_crash (int status)
{
    if (status == -1 || ! WIFSIGNALED (status))
        return false;

    auto const signal = WTERMSIG (status);
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT || signal == SIGILL || signal == SIGFPE;
}

XScreen::XScreen (int width, int height) : m_width (width), m_height (height)
{
    int fds[2];
    // Close-on-exec keeps the read end out of the server; the flag is taken off the write end
    // alone further down.
    if (::pipe2 (fds, O_CLOEXEC) != 0)
    {
        m_failure = "no pipe for Xvfb";
        return;
    }

    // The server inherits the pipe's write end and writes its display number into it once it
    // takes connections.
    ::fcntl (fds[1], F_SETFD, 0);
    auto const size = std::to_string (width) + "x" + std::to_string (height) + "x24";
    m_server = spawn_quietly ({ "Xvfb", "-displayfd", std::to_string (fds[1]), "-screen", "0", size, "-nolisten", "tcp",
                                "-noreset" },
                              { "PATH=/usr/bin:/bin" });
    ::close (fds[1]);

    std::string number;
    pollfd p { fds[0], POLLIN, 0 };
    char c = 0;

    // Reads byte by byte up to the newline. The 10 seconds apply to each wait, not to the whole
    // number. This process has closed its own write end, so a server that dies early shows up as
    // end of file at once instead of running into the timeout.
    while (::poll (&p, 1, 10000) > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;

    ::close (fds[0]);

    // A server that started but sent no number keeps its pid in m_server, so the destructor still
    // ends it.
    if (m_server == 0 || number.empty())
    {
        m_failure = "Xvfb did not start";
        return;
    }

    m_display_number = std::stoi (number);
    m_display = XOpenDisplay ((":" + number).c_str());
    int event = 0, error = 0, major = 0, minor = 0;

    if (m_display == nullptr || ! XTestQueryExtension (x (m_display), &event, &error, &major, &minor))
        m_failure = "no XTest on the server";
}

XScreen::~XScreen()
{
    // The connection closes while the server is still alive: Xlib treats a lost server as a fatal
    // error and would end the test process.
    if (m_display != nullptr)
        XCloseDisplay (x (m_display));

    m_display = nullptr;
    end_process (m_server, SIGTERM);
}

void XScreen::sync()
{
    // False leaves the events already queued on this connection in place.
    if (m_display != nullptr)
        XSync (x (m_display), False);
}

void XScreen::move_to (juce::Point<int> p)
{
    // Screen -1 means the screen the pointer is on. CurrentTime is 0, which XTest takes as a
    // delay: the event happens at once.
    XTestFakeMotionEvent (x (m_display), -1, p.x, p.y, CurrentTime);
    sync();
}

void XScreen::click (juce::Point<int> p, int button)
{
    // Button events carry no position and land where the pointer is, so the move comes first.
    move_to (p);
    XTestFakeButtonEvent (x (m_display), (unsigned) button, True, CurrentTime);
    sync();
    XTestFakeButtonEvent (x (m_display), (unsigned) button, False, CurrentTime);
    sync();
}

// between_steps runs before each move and once more before the release, so 4 steps call it 5
// times. With steps at 0 the button is pressed and released at from without moving.
void XScreen::drag (juce::Point<int> from, juce::Point<int> to, int steps, std::function<void()> const& between_steps)
{
    move_to (from);
    XTestFakeButtonEvent (x (m_display), 1, True, CurrentTime);
    sync();

    for (int i = 1; i <= steps; ++i)
    {
        if (between_steps)
            between_steps();

        // Multiplying before dividing spreads the rounding and ends exactly on to: from 10 to 20
        // in 4 steps gives 12, 15, 17, 20.
        move_to (from + (to - from) * i / steps);
    }

    if (between_steps)
        between_steps();

    XTestFakeButtonEvent (x (m_display), 1, False, CurrentTime);
    sync();
}

void XScreen::mouse_button (bool down)
{
    XTestFakeButtonEvent (x (m_display), 1, down ? True : False, CurrentTime);
    sync();
}

void XScreen::key (juce::String const& keysym, juce::StringArray const& modifiers)
{
    // The modifiers go down before the key and come up after it, so the key's press and release
    // both happen under them.
    hold (modifiers, true);
    hold ({ keysym }, true);
    hold ({ keysym }, false);
    hold (modifiers, false);
}

void XScreen::hold (juce::StringArray const& keysyms, bool down)
{
    for (auto const& name : keysyms)
        XTestFakeKeyEvent (x (m_display), XKeysymToKeycode (x (m_display), XStringToKeysym (name.toRawUTF8())),
                           down ? True : False, CurrentTime);

    sync();
}

std::optional<XScreen::Stroke> XScreen::stroke_for (juce::juce_wchar c) const
{
    auto* display = x (m_display);

    if (display == nullptr)
        return std::nullopt;

    // A character's keysym is its code point in Latin-1, or the Unicode range above it; the name
    // of the character ("_" is "underscore") is not the keysym's name, so no name lookup.
    auto const sym = (KeySym) (c < 0x100 ? (unsigned long) c : 0x01000000ul | (unsigned long) c);
    auto const code = XKeysymToKeycode (display, sym);

    if (code == 0)
        return std::nullopt;

    // The key's own level or its shifted one: "_" sits over "-", "(" over "9", "A" over "a".
    int per_code = 0;
    auto* syms = XGetKeyboardMapping (display, code, 1, &per_code);

    if (syms == nullptr)
        return std::nullopt;

    std::optional<Stroke> stroke;

    // The mapping lists the plain symbol first and the shifted one second. For "A" the key holds
    // "a", then "A", so the second test matches. A symbol found only on a further level gives no
    // stroke, since SHIFT alone cannot reach it.
    if (per_code > 0 && syms[0] == sym)
        stroke = Stroke { code, false };
    else if (per_code > 1 && syms[1] == sym)
        stroke = Stroke { code, true };

    XFree (syms);
    return stroke;
}

bool XScreen::type (juce::String const& text)
{
    auto* display = x (m_display);
    auto const shift = display != nullptr ? (unsigned int) XKeysymToKeycode (display, XStringToKeysym ("Shift_L")) : 0u;
    auto all = true;

    for (auto c : text)
    {
        auto const stroke = stroke_for (c);

        // A character no key of the server's map makes is not typed: typing on would give a
        // text with a hole in it that the test would then find nowhere.
        if (! stroke.has_value())
        {
            all = false;
            continue;
        }

        // SHIFT is held around this one key only, so the next character starts from an unshifted
        // keyboard.
        if (stroke->shifted)
            XTestFakeKeyEvent (display, shift, True, CurrentTime);

        XTestFakeKeyEvent (display, stroke->keycode, True, CurrentTime);
        XTestFakeKeyEvent (display, stroke->keycode, False, CurrentTime);

        if (stroke->shifted)
            XTestFakeKeyEvent (display, shift, False, CurrentTime);

        sync();
    }

    return all;
}

juce::Image XScreen::capture()
{
    auto* display = x (m_display);
    juce::Image image (juce::Image::RGB, m_width, m_height, false);

    if (display == nullptr)
        return image;

    // The root window's picture includes the windows shown on top of it.
    auto* shot = XGetImage (display, DefaultRootWindow (display), 0, 0, (unsigned) m_width, (unsigned) m_height,
                            AllPlanes, ZPixmap);

    if (shot == nullptr)
        return image;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    auto const set = [&] (int px, int py, unsigned long v)
    {
        // The value holds red, green and blue from the high byte down: 0x336699 gives 51, 102,
        // 153.
        reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (px, py))
            ->setARGB (0xff, (juce::uint8) ((v >> 16) & 0xff), (juce::uint8) ((v >> 8) & 0xff), (juce::uint8) (v & 0xff));
    };

    // A 24-bit screen comes as 32-bit words in this machine's byte order, read straight from
    // the picture; any other layout pixel by pixel through Xlib.
    auto const words = shot->bits_per_pixel == 32 && shot->red_mask == 0xff0000 && shot->green_mask == 0xff00
                       && shot->blue_mask == 0xff && shot->byte_order == (juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst);

    for (int py = 0; py < m_height; ++py)
    {
        // Rows are found by bytes_per_line, as the server may pad a line beyond its pixels.
        auto const* row = reinterpret_cast<juce::uint32 const*> (shot->data + (size_t) py * (size_t) shot->bytes_per_line);

        for (int px = 0; px < m_width; ++px)
            set (px, py, words ? row[px] : XGetPixel (shot, px, py));
    }

    // Frees the pixel data along with the structure, so row pointers end here.
    XDestroyImage (shot);
    return image;
}

// When time runs out, the last picture taken is returned with nothing to tell it from a settled
// one. With a timeout of 0 that is the first picture, and between_captures never runs.
juce::Image XScreen::stable_capture (int timeout_ms, std::function<void()> const& between_captures)
{
    auto const same = [] (juce::Image const& a, juce::Image const& b)
    {
        juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return false;

        return true;
    };

    auto previous = capture();
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (between_captures)
            between_captures();

        auto next = capture();

        if (same (previous, next))
            return next;

        previous = next;
    }

    return previous;
}

unsigned long XScreen::top_level_window_at (juce::Point<int> p)
{
    auto* display = x (m_display);
    ::Window parent = 0, * children = nullptr, root_return = 0;
    unsigned count = 0;
    ::Window target = 0;

    // The last viewable child of the root that holds the point is the one on top.
    if (XQueryTree (display, DefaultRootWindow (display), &root_return, &parent, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (display, children[i], &a) && a.map_state == IsViewable
                && juce::Rectangle<int> (a.x, a.y, a.width, a.height).contains (p))
                target = children[i];
        }
        XFree (children);
    }

    return target;
}

std::vector<juce::Rectangle<int>> XScreen::viewable_top_levels()
{
    auto* display = x (m_display);
    ::Window parent = 0, * children = nullptr, root_return = 0;
    unsigned count = 0;
    std::vector<juce::Rectangle<int>> shown;

    sync();

    if (XQueryTree (display, DefaultRootWindow (display), &root_return, &parent, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (display, children[i], &a) && a.map_state == IsViewable)
                shown.emplace_back (a.x, a.y, a.width, a.height);
        }
        XFree (children);
    }

    return shown;
}

bool XScreen::keys_held_by_a_window()
{
    auto* display = x (m_display);
    ::Window focus = 0;
    int revert = 0;
    sync();
    XGetInputFocus (display, &focus, &revert);

    // None and PointerRoot are special values, not windows; asking for their attributes would
    // raise an X error.
    if (focus == None || focus == PointerRoot || focus == DefaultRootWindow (display))
        return false;

    XWindowAttributes a;
    return XGetWindowAttributes (display, focus, &a) != 0 && a.map_state == IsViewable;
}

void XScreen::resize_top_level_at (juce::Point<int> p, int w, int h)
{
    // With no window under the point nothing is resized; otherwise the sync below sends the
    // request and waits until the server has handled it.
    if (auto const target = top_level_window_at (p))
        XResizeWindow (x (m_display), target, (unsigned) w, (unsigned) h);

    sync();
}

juce::Rectangle<int> XScreen::top_level_at (juce::Point<int> p)
{
    XWindowAttributes a;

    // An empty rectangle means that no window is there or its attributes could not be read.
    if (auto const target = top_level_window_at (p); target != 0 && XGetWindowAttributes (x (m_display), target, &a))
        return { a.x, a.y, a.width, a.height };

    return {};
}

} // namespace kf_screen
