#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kel_platform
{

// A look and feel that tells whether it draws a component's text whole: the layout probe flags a
// text that shows cut (an ellipsis, a line left out) or not at all.
//
// Threads: the message thread.
class Text_Fit_Teller
{
public:
    virtual ~Text_Fit_Teller() = default;
    // Whether the component's text, drawn now, would lose characters.
    virtual bool cuts_text (juce::Component&) = 0;
};

// Tells a program that drives the running application from outside (the screen tests: real X
// events, pictures taken from the X server) where everything is. On SIGUSR1 it draws what is
// waiting to be drawn and writes every showing component of every window on the desktop to a
// file, so the driver finds a control by what it shows instead of by fixed screen coordinates.
//
// It exists only when the environment variable KF_LAYOUT_PROBE names that file; otherwise
// nothing is installed and nothing waits. The file is written to a temporary file and renamed.
//
// One line a component, tab-separated, a window's tree depth-first with its children front-most
// last:
//   depth  kind  name  component id  text  x y w h  flags
// depth 0 lines are the desktop's windows. Bounds are physical screen pixels. kind is the class
// name; text is a button's, label's, combo's or text editor's text, a slider's value, or else the
// component's accessibility title (a pad that draws its own captions); flags
// are words from: off (disabled), on (toggled), modal (the current modal component), focus, cut
// (its look and feel, a Text_Fit_Teller, draws its text with characters lost), loading (a file
// list or tree whose folder is still being read: its rows may still come and move).
// The first line is "sequence N": the number of the signal answered; 0 is written when the probe
// is installed, before any signal is answered (a SIGUSR1 before that would end the process).
//
// The driver's input reaches the application through the X server, the signal through a pipe:
// before it writes, the probe dispatches the X input that has come (the driver has the server
// deliver its input before it signals), so a layout shows every input sent before the signal.
// What that input's handling posted to the message queue (callAsync, an AsyncUpdater, a command
// message, the desktop's focus callback) is delivered before the file is written too: the probe
// writes from a message it posts behind them, and that message posts the write once more
// behind what those posted in turn (posted_generations in all). So a driver that checks that
// something did NOT happen checks after one layout. What a Timer does is not covered: a timer's
// callback comes when its time is up, whatever is queued; wait on the state it makes instead.
//
// Threads: the signal handler only writes to a pipe; everything else on the message thread.
class LayoutProbe
{
public:
    // Installed when KF_LAYOUT_PROBE is set; null otherwise.
    static std::unique_ptr<LayoutProbe> from_environment();

    explicit LayoutProbe (juce::File target);
    ~LayoutProbe();

    // The lines for every window on the desktop (without the sequence line).
    static juce::String describe_desktop();
    // The lines for one component's showing tree.
    static void describe (juce::Component& component, int depth, juce::StringArray& lines);

    // Draws what is pending and writes the file; what the signal triggers.
    juce::Result write_now();

private:
    // How many rounds of posted messages a request lets through before it writes: the input's
    // own, and what those posted in turn.
    static constexpr int posted_generations = 2;

    void on_pipe (int fd);
    // Writes once the message queue has delivered what is posted before this, `generations`
    // rounds deep.
    void write_behind_posted (int generations);
    static void repaint_pending();

    juce::File target;
    int sequence = -1;
    // Expires with the probe: a posted write that comes later does nothing. Message thread only.
    std::shared_ptr<int> m_alive = std::make_shared<int> (0);
};

} // namespace kel_platform
