#include "screen/ScreenSession.h"
#include "support/views/Screenshots.h"

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace kf_screen
{

namespace
{
    Display* x (void* display) { return static_cast<Display*> (display); }

    pid_t spawn (std::vector<std::string> args, std::vector<std::string> env, int keep_fd = -1)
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
        // The application's and the server's chatter stays out of the test's output.
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        if (keep_fd != 2)
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        pid_t pid = 0;
        auto const result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        return result == 0 ? pid : 0;
    }

    void end_process (pid_t& pid, int signal)
    {
        if (pid <= 0)
            return;

        ::kill (pid, signal);

        for (int i = 0; i < 200; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = 0;
                return;
            }
            juce::Thread::sleep (10);
        }

        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = 0;
    }

    juce::String standalone_path()
    {
        auto const own = juce::SystemStats::getEnvironmentVariable ("KF_SCREEN_APP", {});
        return own.isNotEmpty() ? own : juce::String (KF_STANDALONE_PATH);
    }
}

//==============================================================================
Layout Layout::parse (juce::String const& text)
{
    Layout layout;
    auto const lines = juce::StringArray::fromLines (text);
    int window = -1;

    for (auto const& line : lines)
    {
        if (line.startsWith ("sequence "))
        {
            layout.m_sequence = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            continue;
        }

        auto const fields = juce::StringArray::fromTokens (line, "\t", "");

        if (fields.size() < 6)
            continue;

        Item item;
        item.depth = fields[0].getIntValue();
        item.kind = fields[1];
        item.name = fields[2];
        item.id = fields[3];
        item.text = fields[4];
        auto const b = juce::StringArray::fromTokens (fields[5], " ", "");
        item.bounds = { b[0].getIntValue(), b[1].getIntValue(), b[2].getIntValue(), b[3].getIntValue() };
        item.flags = juce::StringArray::fromTokens (fields[6], " ", "");
        window += item.depth == 0 ? 1 : 0;
        item.window = window;
        item.index = (int) layout.m_items.size();
        layout.m_items.push_back (item);
    }

    return layout;
}

int Layout::window_count() const
{
    return (int) windows().size();
}

std::vector<Item> Layout::windows() const
{
    return find_all ([] (Item const& i) { return i.depth == 0; });
}

Item const* Layout::find (std::function<bool (Item const&)> const& match) const
{
    for (auto const& item : m_items)
        if (match (item))
            return &item;

    return nullptr;
}

std::vector<Item> Layout::find_all (std::function<bool (Item const&)> const& match) const
{
    std::vector<Item> found;

    for (auto const& item : m_items)
        if (match (item))
            found.push_back (item);

    return found;
}

Item const* Layout::with_text (juce::String const& text, juce::String const& kind_part) const
{
    return find ([&] (Item const& i) { return i.text == text && i.kind.contains (kind_part); });
}

Item const* Layout::with_name (juce::String const& name, juce::String const& kind_part) const
{
    return find ([&] (Item const& i) { return i.name == name && i.kind.contains (kind_part); });
}

Item const* Layout::with_text_within (juce::String const& text, juce::String const& kind_part,
                                     juce::String const& within_kind) const
{
    return find ([&] (Item const& i) {
        if (i.text != text || ! i.kind.contains (kind_part))
            return false;

        for (auto const& a : ancestors (i))
            if (a.kind.contains (within_kind))
                return true;

        return false;
    });
}

Item const* Layout::of_kind (juce::String const& kind_part) const
{
    return find ([&] (Item const& i) { return i.kind.contains (kind_part); });
}

std::vector<Item> Layout::ancestors (Item const& item) const
{
    std::vector<Item> chain;
    auto depth = item.depth;

    for (int i = item.index - 1; i >= 0 && depth > 0; --i)
        if (m_items[(size_t) i].depth == depth - 1)
        {
            chain.push_back (m_items[(size_t) i]);
            depth = m_items[(size_t) i].depth;
        }

    return chain;
}

std::vector<Item> Layout::descendants (Item const& item) const
{
    std::vector<Item> below;

    for (auto i = (size_t) item.index + 1; i < m_items.size() && m_items[i].depth > item.depth; ++i)
        below.push_back (m_items[i]);

    return below;
}

Item const* Layout::modal() const
{
    return find ([] (Item const& i) { return i.has_flag ("modal"); });
}

//==============================================================================
Session::Session (Options options)
    : m_options (std::move (options)),
      m_home_dir (juce::String(), juce::TemporaryFile::useHiddenFile)
{
    m_home = m_home_dir.getFile();
    m_home.createDirectory();
    m_layout_file = m_home.getChildFile ("layout.txt");

    // The probe writes its file beside and renames it into place: each write is an event here.
    m_watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    if (m_watch < 0 || ::inotify_add_watch (m_watch, m_home.getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        m_failure = "cannot watch " + m_home.getFullPathName();
    else
    {
        if (m_options.before_start)
            m_options.before_start (m_home);

        m_started = start_server() && start_app();
    }
}

Session::~Session()
{
    stop();

    if (m_watch >= 0)
        ::close (m_watch);

    m_home.deleteRecursively();
}

bool Session::await_layout_file (std::function<bool()> const& condition, int timeout_ms)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    for (;;)
    {
        if (condition())
            return true;

        auto const now = juce::Time::getMillisecondCounter();

        if (now >= end || ! app_running())
            return false;

        // Woken by the next write in the folder; the bound only lets a vanished application be seen.
        pollfd p { m_watch, POLLIN, 0 };
        ::poll (&p, 1, (int) juce::jmin<juce::uint32> (end - now, 200));

        char events[4096];
        while (::read (m_watch, events, sizeof (events)) > 0) {}
    }
}

bool Session::start_server()
{
    int fds[2];
    if (::pipe (fds) != 0)
        return false;

    auto const size = std::to_string (m_options.screen_w) + "x" + std::to_string (m_options.screen_h) + "x24";
    m_server = spawn ({ "Xvfb", "-displayfd", std::to_string (fds[1]), "-screen", "0", size, "-nolisten", "tcp",
                        "-noreset" },
                      { "PATH=/usr/bin:/bin" });
    ::close (fds[1]);

    std::string number;
    pollfd p { fds[0], POLLIN, 0 };
    char c = 0;

    while (::poll (&p, 1, 10000) > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;

    ::close (fds[0]);

    if (m_server == 0 || number.empty())
    {
        m_failure = "Xvfb did not start";
        return false;
    }

    m_display_number = std::stoi (number);
    m_display = XOpenDisplay ((":" + number).c_str());
    int event = 0, error = 0, major = 0, minor = 0;

    if (m_display == nullptr || ! XTestQueryExtension (x (m_display), &event, &error, &major, &minor))
    {
        m_failure = "no XTest on the server";
        return false;
    }

    return true;
}

bool Session::start_app()
{
    std::vector<std::string> env;

    for (char** e = environ; *e != nullptr; ++e)
    {
        juce::String const line (*e);
        if (! line.startsWith ("HOME=") && ! line.startsWith ("DISPLAY=") && ! line.startsWith ("XDG_")
            && ! line.startsWith ("KF_"))
            env.emplace_back (*e);
    }

    env.push_back ("HOME=" + m_home.getFullPathName().toStdString());
    env.push_back ("DISPLAY=:" + std::to_string (m_display_number));
    env.push_back ("KF_LAYOUT_PROBE=" + m_layout_file.getFullPathName().toStdString());

    for (auto const& line : m_options.environment)
        env.push_back (line.toStdString());

    m_app = spawn ({ standalone_path().toStdString() }, env);

    if (m_app == 0)
    {
        m_failure = "the application did not start";
        return false;
    }

    // The main window is up once a window with the editor shows.
    auto const first = wait_for ([] (Layout const& l) { return l.of_kind ("MainGUI") != nullptr; }, 60000);

    if (first.of_kind ("MainGUI") == nullptr)
    {
        m_failure = "the main window never showed";
        return false;
    }

    return true;
}

void Session::stop()
{
    end_process (m_app, SIGTERM);

    if (m_display != nullptr)
        XCloseDisplay (x (m_display));

    m_display = nullptr;
    end_process (m_server, SIGTERM);
}

bool Session::restart_app()
{
    end_process (m_app, SIGTERM);
    // The new process numbers its layouts from the start again.
    m_layout_file.deleteFile();
    m_sequence = 0;
    return start_app();
}

bool Session::app_running()
{
    return m_app > 0 && ::waitpid (m_app, nullptr, WNOHANG) == 0;
}

Layout Session::layout()
{
    if (! app_running())
        return {};

    // The first round trip has the server handle every input sent; the server writes what that
    // input made for the application before it reads the second request. So the input waits in
    // the application's connection before the signal comes, and the probe answers after it.
    sync();
    sync();

    // Until the probe has written its first file, a signal would end the application.
    if (! await_layout_file ([this] { return m_layout_file.existsAsFile(); }, 60000))
        return {};

    auto const wanted = ++m_sequence;
    ::kill (m_app, SIGUSR1);

    Layout parsed;

    if (! await_layout_file ([&] { parsed = Layout::parse (m_layout_file.loadFileAsString()); return parsed.sequence() >= wanted; },
                             10000))
        return {};

    // For a look at what the test saw: KF_SCREEN_KEEP names a file for the last layout.
    if (auto const keep = juce::SystemStats::getEnvironmentVariable ("KF_SCREEN_KEEP", {}); keep.isNotEmpty())
        m_layout_file.copyFileTo (juce::File (keep));

    m_sequence = parsed.sequence();
    return parsed;
}

Layout Session::wait_for (std::function<bool (Layout const&)> const& condition, int timeout_ms)
{
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    Layout last;

    do
    {
        last = layout();

        if (last.sequence() >= 0 && condition (last))
            return last;

        // Each layout is a round trip through the application; a short breath between them
        // leaves it the processor for what the test waits for.
        juce::Thread::sleep (10);
    } while (juce::Time::getMillisecondCounter() < end && app_running());

    return last;
}

Layout Session::settled (int timeout_ms)
{
    auto const places = [] (Layout const& l)
    {
        juce::StringArray out;
        for (auto const& w : l.windows())
            out.add (w.bounds.toString());
        return out.joinIntoString (";");
    };

    auto previous = layout();
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    while (juce::Time::getMillisecondCounter() < end && app_running())
    {
        juce::Thread::sleep (100);
        auto next = layout();

        if (places (next) == places (previous))
            return next;

        previous = next;
    }

    return previous;
}

void Session::sync()
{
    if (m_display != nullptr)
        XSync (x (m_display), False);
}

void Session::move_to (juce::Point<int> p)
{
    XTestFakeMotionEvent (x (m_display), -1, p.x, p.y, CurrentTime);
    sync();
}

void Session::click (juce::Point<int> p, int button)
{
    // Each event is through the server before the next is sent, so the application reads
    // them in this order.
    move_to (p);
    XTestFakeButtonEvent (x (m_display), (unsigned) button, True, CurrentTime);
    sync();
    XTestFakeButtonEvent (x (m_display), (unsigned) button, False, CurrentTime);
    sync();
}

void Session::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    move_to (from);
    XTestFakeButtonEvent (x (m_display), 1, True, CurrentTime);
    sync();

    for (int i = 1; i <= steps; ++i)
    {
        juce::Thread::sleep (20);
        move_to (from + (to - from) * i / steps);
    }

    XTestFakeButtonEvent (x (m_display), 1, False, CurrentTime);
    sync();
}

void Session::mouse_button (bool down)
{
    XTestFakeButtonEvent (x (m_display), 1, down ? True : False, CurrentTime);
    sync();
}

void Session::key (juce::String const& keysym, juce::StringArray const& modifiers)
{
    hold (modifiers, true);
    hold ({ keysym }, true);
    hold ({ keysym }, false);
    hold (modifiers, false);
}

void Session::hold (juce::StringArray const& keysyms, bool down)
{
    for (auto const& name : keysyms)
        XTestFakeKeyEvent (x (m_display), XKeysymToKeycode (x (m_display), XStringToKeysym (name.toRawUTF8())),
                           down ? True : False, CurrentTime);

    sync();
}

void Session::type (juce::String const& text)
{
    for (auto c : text)
    {
        auto const upper = juce::CharacterFunctions::isUpperCase (c);
        key (juce::String::charToString (c), upper ? juce::StringArray { "Shift_L" } : juce::StringArray {});
    }
}

juce::Image Session::capture()
{
    auto* display = x (m_display);
    auto const root = DefaultRootWindow (display);
    auto* shot = XGetImage (display, root, 0, 0, (unsigned) m_options.screen_w, (unsigned) m_options.screen_h,
                            AllPlanes, ZPixmap);
    juce::Image image (juce::Image::RGB, m_options.screen_w, m_options.screen_h, false);

    if (shot == nullptr)
        return image;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    auto const set = [&] (int px, int py, unsigned long v)
    {
        reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (px, py))
            ->setARGB (0xff, (juce::uint8) ((v >> 16) & 0xff), (juce::uint8) ((v >> 8) & 0xff), (juce::uint8) (v & 0xff));
    };

    // A 24-bit screen comes as 32-bit words in this machine's byte order, read straight from
    // the picture; any other layout pixel by pixel through Xlib.
    auto const words = shot->bits_per_pixel == 32 && shot->red_mask == 0xff0000 && shot->green_mask == 0xff00
                       && shot->blue_mask == 0xff && shot->byte_order == (juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst);

    for (int py = 0; py < m_options.screen_h; ++py)
    {
        auto const* row = reinterpret_cast<juce::uint32 const*> (shot->data + (size_t) py * (size_t) shot->bytes_per_line);

        for (int px = 0; px < m_options.screen_w; ++px)
            set (px, py, words ? row[px] : XGetPixel (shot, px, py));
    }

    XDestroyImage (shot);
    return image;
}

juce::Image Session::stable_capture (int timeout_ms)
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
        juce::Thread::sleep (100);
        auto next = capture();

        if (same (previous, next))
            return next;

        previous = next;
    }

    return previous;
}

juce::Image Session::save (juce::String const& name)
{
    auto image = capture();
    kf_test::save_png (image, "screen_" + name + ".png");
    return image;
}

unsigned long Session::top_level_window_at (juce::Point<int> p)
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

void Session::resize_top_level (juce::Rectangle<int> const& window_bounds, int w, int h)
{
    if (auto const target = top_level_window_at (window_bounds.getCentre()))
        XResizeWindow (x (m_display), target, (unsigned) w, (unsigned) h);

    sync();
}

juce::Rectangle<int> Session::top_level_at (juce::Point<int> p)
{
    XWindowAttributes a;

    if (auto const target = top_level_window_at (p); target != 0 && XGetWindowAttributes (x (m_display), target, &a))
        return { a.x, a.y, a.width, a.height };

    return {};
}

//==============================================================================
int pixels_differing (juce::Image const& image, juce::Rectangle<int> area, juce::Colour background, int tolerance)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
        {
            auto const c = image.getPixelAt (px, py);
            auto const d = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                           + std::abs (c.getBlue() - background.getBlue());
            count += d > tolerance;
        }

    return count;
}

juce::Colour dominant_colour (juce::Image const& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    area = area.getIntersection (image.getBounds());

    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            ++counts[image.getPixelAt (px, py).getARGB()];

    juce::uint32 best = 0;
    int most = -1;

    for (auto const& [argb, n] : counts)
        if (n > most)
        {
            best = argb;
            most = n;
        }

    return juce::Colour (best);
}

} // namespace kf_screen
