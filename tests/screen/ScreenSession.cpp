#include "screen/ScreenSession.h"
#include "support/views/Screenshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kf_screen
{

namespace
{
    juce::String standalone_path()
    {
        auto const own = juce::SystemStats::getEnvironmentVariable ("KF_SCREEN_APP", {});
        return own.isNotEmpty() ? own : juce::String (KF_STANDALONE_PATH);
    }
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
    m_screen = std::make_unique<XScreen> (m_options.screen_w, m_options.screen_h);

    if (! m_screen->started())
    {
        m_failure = m_screen->failure();
        return false;
    }

    return true;
}

bool Session::start_app()
{
    std::vector<std::string> env;

    auto const given = [this] (juce::String const& line) {
        auto const name = line.upToFirstOccurrenceOf ("=", true, false);
        return std::any_of (m_options.environment.begin(), m_options.environment.end(),
                            [&name] (juce::String const& own) { return own.startsWith (name); });
    };

    for (char** e = environ; *e != nullptr; ++e)
    {
        juce::String const line (*e);
        if (! line.startsWith ("HOME=") && ! line.startsWith ("DISPLAY=") && ! line.startsWith ("XDG_")
            && ! line.startsWith ("KF_") && ! given (line))
            env.emplace_back (*e);
    }

    env.push_back ("HOME=" + m_home.getFullPathName().toStdString());
    env.push_back ("DISPLAY=" + m_screen->display_name().toStdString());
    env.push_back ("KF_LAYOUT_PROBE=" + m_layout_file.getFullPathName().toStdString());

    if (! given (random_seed_line))
        env.push_back (random_seed_line);

    for (auto const& line : m_options.environment)
        env.push_back (line.toStdString());

    m_app = spawn_quietly ({ standalone_path().toStdString() }, env);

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
    m_screen.reset();
}

bool Session::restart_app()
{
    if (m_app > 0)
    {
        m_last_status = end_process (m_app, SIGTERM);
        EXPECT_FALSE (last_run_crashed()) << "the application's run ended with " << last_end();
    }

    // The new process numbers its layouts from the start again.
    m_layout_file.deleteFile();
    m_sequence = 0;
    return start_app();
}

bool Session::quit_app (int within_ms)
{
    if (m_app <= 0)
        return true;

    ::kill (m_app, SIGTERM);
    auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) within_ms;

    while (juce::Time::getMillisecondCounter() < end)
    {
        int status = 0;

        if (::waitpid (m_app, &status, WNOHANG) == m_app)
        {
            m_app = 0;
            m_last_status = status;
            return true;
        }

        juce::Thread::sleep (5);
    }

    return false;
}

bool Session::app_running()
{
    if (m_app <= 0)
        return false;

    int status = 0;
    auto const reaped = ::waitpid (m_app, &status, WNOHANG);

    if (reaped == 0)
        return true;

    // It ended by itself: how is kept, and its number is no longer ours to signal.
    m_app = 0;
    m_last_status = reaped == -1 ? no_end : status;
    return false;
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
                             state_bound_ms))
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
    if (m_screen != nullptr)
        m_screen->sync();
}

void Session::move_to (juce::Point<int> p)
{
    m_screen->move_to (p);
}

void Session::click (juce::Point<int> p, int button)
{
    m_screen->click (p, button);
}

void Session::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    // A hand's pace: the application has handled each step before the next comes.
    m_screen->drag (from, to, steps, [this] { layout(); });
}

void Session::mouse_button (bool down)
{
    m_screen->mouse_button (down);
}

void Session::key (juce::String const& keysym, juce::StringArray const& modifiers)
{
    m_screen->key (keysym, modifiers);
}

void Session::hold (juce::StringArray const& keysyms, bool down)
{
    m_screen->hold (keysyms, down);
}

void Session::type (juce::String const& text)
{
    // A character left out would make a name the test then looks for in vain.
    EXPECT_TRUE (m_screen->type (text)) << "every character of \"" << text << "\" is on a key of the server's map";
}

juce::Image Session::capture()
{
    return m_screen->capture();
}

juce::Image Session::stable_capture (int timeout_ms)
{
    // A round trip first: what the server asked the application to draw, and what waits to be
    // drawn, is drawn before the first picture.
    layout();
    return m_screen->stable_capture (timeout_ms, [] { juce::Thread::sleep (100); });
}

juce::Image Session::save (juce::String const& name)
{
    auto image = capture();
    kf_test::save_png (image, "screen_" + name + ".png");
    return image;
}

void Session::resize_top_level (juce::Rectangle<int> const& window_bounds, int w, int h)
{
    m_screen->resize_top_level_at (window_bounds.getCentre(), w, h);
}

juce::Rectangle<int> Session::top_level_at (juce::Point<int> p)
{
    return m_screen->top_level_at (p);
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
