#pragma once

// An X server of the test's own (Xvfb) and a connection to it that sends real mouse and key
// events through the XTest extension and reads pictures back from the server. What runs on the
// screen is the test's business: the built standalone in a child process (tests/screen), or a
// plug-in's editor in the test's own process (tests/vst3_host).
//
// Threads: the test's thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kf_screen
{

// Starts a program with the given arguments and environment, its output thrown away (standard
// error kept when keep_fd is 2); 0 when it did not start.
pid_t spawn_quietly (std::vector<std::string> args, std::vector<std::string> env, int keep_fd = -1);
// Ends the process with the signal, then SIGKILL when it is still there after a minute. How
// it ended, as waitpid tells it; -1 when it had to be killed (or was not running).
int end_process (pid_t& pid, int signal);
// A process's end as waitpid tells it, in words: "exit 0", "signal 11", "killed" (for -1).
juce::String describe_end (int status);
// Whether that end is a crash: a signal that stops a program for a fault of its own (SIGSEGV,
// SIGBUS, SIGABRT, SIGILL, SIGFPE). -1 (killed after the bound) is none.
bool is_crash (int status);

class XScreen
{
public:
    XScreen (int width, int height);
    ~XScreen();

    XScreen (XScreen const&) = delete;
    XScreen& operator= (XScreen const&) = delete;

    // Whether the server runs and takes XTest input.
    bool started() const { return m_failure.isEmpty(); }
    juce::String const& failure() const { return m_failure; }
    // The server's name for DISPLAY (":N").
    juce::String display_name() const { return ":" + juce::String (m_display_number); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // A round trip to the server: everything sent before has been handled. Two in a row and
    // the server has written what that input made for its other clients before it read the
    // second request.
    void sync();

    // Real input; each event is through the server before the next is sent.
    void move_to (juce::Point<int> p);
    void click (juce::Point<int> p, int button = 1);
    // Presses at from, moves there in steps, releases; between_steps runs after each step (a
    // hand's pace, or the test's own message loop for a window in its own process).
    void drag (juce::Point<int> from, juce::Point<int> to, int steps, std::function<void()> const& between_steps);
    // Presses (down) or releases the left mouse button where the pointer is.
    void mouse_button (bool down);
    // An X keysym name ("Escape", "Return", "Up", "a").
    void key (juce::String const& keysym, juce::StringArray const& modifiers = {});
    // Presses (down) or releases keys by keysym name ("Shift_L", "Control_L").
    void hold (juce::StringArray const& keysyms, bool down);
    // Types the text key by key, SHIFT held for the characters on a key's shifted level ("A",
    // "_", "(", ")"). False when a character is on no key of the server's map (it is left out).
    bool type (juce::String const& text);
    // The key that makes a character, and whether SHIFT is held for it; none when no key of the
    // server's map makes it.
    struct Stroke
    {
        unsigned keycode = 0;
        bool shifted = false;
    };
    std::optional<Stroke> stroke_for (juce::juce_wchar c) const;

    // The X server's own picture of the whole screen.
    juce::Image capture();
    // Pictures until two in a row agree: what was still being drawn has been drawn.
    // between_captures runs between two pictures (a breath, or the test's own message loop).
    juce::Image stable_capture (int timeout_ms, std::function<void()> const& between_captures);

    // The top-level X window under the point (the last viewable child of the root that holds it).
    unsigned long top_level_window_at (juce::Point<int> p);
    // The server's bounds of every viewable top-level X window, bottom first.
    std::vector<juce::Rectangle<int>> viewable_top_levels();
    // Whether the keyboard focus rests on a viewable window (not on the root or nowhere).
    bool keys_held_by_a_window();
    // Resizes the top-level X window under the point, as a window manager would.
    void resize_top_level_at (juce::Point<int> p, int w, int h);
    // The X server's own bounds of the top-level X window under the point.
    juce::Rectangle<int> top_level_at (juce::Point<int> p);

private:
    int m_width, m_height;
    pid_t m_server = 0;
    int m_display_number = -1;
    void* m_display = nullptr;   // Display*
    juce::String m_failure;
};

} // namespace kf_screen
