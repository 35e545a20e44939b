#pragma once

// The built standalone on a screen of its own: an Xvfb server (support/screen/XScreen.h), the
// application started in it with a fresh HOME, real mouse and key events sent through the XTest
// extension and pictures read back from the X server. Controls are found through the
// application's layout probe (KF_LAYOUT_PROBE), never by fixed coordinates.
//
// Threads: the test's thread only.

#include "support/screen/Layout.h"
#include "support/screen/XScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <sys/types.h>

namespace kf_screen
{

// The bound of a wait for a state that an idle machine reaches at once (a window shows, a value
// changes, a file is written): the wait returns as soon as the state holds, so the bound only
// ends a test that went wrong, and a loaded machine never outruns it.
constexpr int state_bound_ms = 60000;

// The seed the application's randomise draws from (KF_RANDOM_SEED) unless a test names its own:
// the same steps draw the same values on every run. A randomise leaves about one value in ten
// alone, and JUCE's generator draws nearly the same first values from any small seed: under
// seeds 1 to 7 the first Rand All of Macro 1 leaves it as it was. Under this one every row that
// randomises sees its values change at the first randomise.
constexpr char const* random_seed_line = "KF_RANDOM_SEED=4242";

// The emulated device a screen test runs beside the application (see ScreenDevice.h).
enum class Device_Model { none, reruzov, zezozi };

struct Options
{
    int screen_w = 1920;
    int screen_h = 1080;
    // Extra environment lines ("NAME=value") for the application; each replaces the test's own
    // variable of that name.
    juce::StringArray environment;
    // Called with the fresh HOME before the application first starts (to put files there).
    std::function<void (juce::File const& home)> before_start;
    // An emulated device of this model in the test's process, the application's only MIDI device
    // (through its socket backend, KF_MIDI_SOCKET); none: the application finds no device.
    Device_Model device = Device_Model::none;
    // With a device: a controller beside it, a second MIDI device of the application on a socket
    // of its own (Fixture::control_surface), to be picked as the control surface.
    bool control_surface = false;
};

class Session
{
public:
    explicit Session (Options options = {});
    ~Session();

    // Whether the server runs and the application answered its first layout request with its
    // main window showing.
    bool started() const { return m_started; }
    juce::String const& failure() const { return m_failure; }
    juce::File const& home() const { return m_home; }
    bool app_running();
    // Quits the application as the desktop does (SIGTERM) and starts it again on the same HOME
    // and screen; false when it did not show its window again.
    bool restart_app();
    // Quits the application as the desktop does (SIGTERM); whether it ended within the bound
    // (when it did not, the session ends it at its own end).
    bool quit_app (int within_ms);
    // How the application's last run that ended (restart_app, quit_app, or by itself) ended:
    // "exit 0" when it quit cleanly, else "exit N", "signal N" or "killed" (describe_end); empty
    // before any did. A run that restart_app ends in a crash fails the test.
    juce::String last_end() const { return m_last_status == no_end ? juce::String() : describe_end (m_last_status); }
    bool last_run_crashed() const { return m_last_status != no_end && is_crash (m_last_status); }

    // A fresh layout (after what is waiting to be drawn has been drawn). It is a round trip
    // through the application: every input sent before has been handled, and so has every
    // message that handling posted, and what those posted in turn (LayoutProbe.h). A check that
    // something did NOT happen after an input is made on the layout that follows it; what a
    // Timer does later is waited for as a state instead.
    Layout layout();
    // Layouts until two in a row show the windows at the same places (a window that grows or
    // moves has done so).
    Layout settled (int timeout_ms = state_bound_ms);
    // Layouts until the condition holds; the last one when it never did.
    Layout wait_for (std::function<bool (Layout const&)> const& condition, int timeout_ms = state_bound_ms);

    // Real input.
    void move_to (juce::Point<int> p);
    void click (juce::Point<int> p, int button = 1);
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);
    // Presses (down) or releases the left mouse button where the pointer is, as a hand holds it.
    void mouse_button (bool down);
    // An X keysym name ("Escape", "Return", "Up", "a").
    void key (juce::String const& keysym, juce::StringArray const& modifiers = {});
    // Presses (down) or releases keys by keysym name ("Shift_L", "Control_L"), as a hand holds
    // them through the clicks and drags between.
    void hold (juce::StringArray const& keysyms, bool down);
    // Types the text key by key, SHIFT held where a character needs it; a character on no key
    // fails the test.
    void type (juce::String const& text);

    // The X server's own picture of the whole screen.
    juce::Image capture();
    // Pictures until two in a row agree: what is still being drawn (after a window moved, the
    // server asks it to draw what came into view) has been drawn.
    juce::Image stable_capture (int timeout_ms = 5000);
    // The picture saved as build/test/screenshots/screen_<name>.png.
    juce::Image save (juce::String const& name);

    // Resizes the top-level X window under the window's centre, as a window manager would.
    void resize_top_level (juce::Rectangle<int> const& window_bounds, int w, int h);
    // The X server's own bounds of the top-level X window under the point.
    juce::Rectangle<int> top_level_at (juce::Point<int> p);

    int screen_w() const { return m_options.screen_w; }
    int screen_h() const { return m_options.screen_h; }

private:
    bool start_server();
    bool start_app();
    void stop();
    void sync();
    // Checks the condition whenever the layout file is written; false when it did not hold
    // within the limit or the application ended.
    bool await_layout_file (std::function<bool()> const& condition, int timeout_ms);

    Options m_options;
    juce::TemporaryFile m_home_dir;
    juce::File m_home, m_layout_file;
    std::unique_ptr<XScreen> m_screen;
    pid_t m_app = 0;
    int m_sequence = 0;
    int m_watch = -1;   // inotify on m_home, where the layout file is written
    bool m_started = false;
    juce::String m_failure;
    static constexpr int no_end = -2;   // no run has ended yet
    int m_last_status = no_end;         // how the last run ended, as waitpid tells it (-1: killed)
};

// Pixel helpers over a captured screen.
int pixels_differing (juce::Image const& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 24);
// The area's most common colour.
juce::Colour dominant_colour (juce::Image const& image, juce::Rectangle<int> area);

} // namespace kf_screen
