// Input that JUCE reads from the X connection outside its message loop's callback (a repaint
// waiting for the server's shared-memory completion reads everything the server sent) still
// reaches the window.

#include "platform/WaitingXEvents.h"
#include "support/platform/MessagePump.h"

#include <gtest/gtest.h>

// JUCE's display connection, through JUCE's own internal header for it (held to one version by
// JuceVersion.h); the X headers come first and their macros that collide with JUCE's names are
// undone.
#include "platform/JuceVersion.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress
#undef SIZEOF
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

namespace
{

struct Click_Target : juce::Component
{
    int presses = 0;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (juce::MouseEvent const&) override { ++presses; }
};

// A window on the desktop, a watch on it when asked, and a connection of the test's own through
// which the server delivers a click to that window alone. The click is sent as an event to the
// window rather than through the shared pointer: other test processes draw on the same screen.
class WaitingXEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sender = XOpenDisplay (nullptr);
        ASSERT_NE (m_sender, nullptr);
        m_target.setBounds (100, 100, 200, 150);
        m_target.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        m_target.setVisible (true);
        ASSERT_TRUE (kf_test::pump_until ([this] { return m_target.isShowing(); }));
    }

    void TearDown() override
    {
        if (m_sender != nullptr)
            XCloseDisplay (m_sender);
    }

    void send_button (int type)
    {
        auto const window = (::Window) m_target.getPeer()->getNativeHandle();
        auto const centre = m_target.getLocalBounds().getCentre();
        auto const on_screen = m_target.getScreenBounds().getCentre();

        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = m_sender;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (m_sender);
        event.xbutton.time = CurrentTime;
        event.xbutton.x = centre.x;
        event.xbutton.y = centre.y;
        event.xbutton.x_root = on_screen.x;
        event.xbutton.y_root = on_screen.y;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent (m_sender, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    // A click the server has written to the application's connection and Xlib has read into
    // its queue, undelivered: what a repaint's wait for its completion leaves there.
    void click_left_in_xlibs_queue()
    {
        send_button (ButtonPress);
        send_button (ButtonRelease);
        // The second round trip comes after the server wrote what the first one sent.
        XSync (m_sender, False);
        XSync (m_sender, False);

        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ASSERT_GT (XEventsQueued (display, QueuedAfterReading), 0);
    }

    Display* m_sender = nullptr;
    Click_Target m_target;
};

// Left there, the click waits for the next thing the server sends; at an idle window that can be
// for ever, so the window's frames hand it on.
TEST_F (WaitingXEventsTest, AClickLeftInXlibsQueueReachesTheWindowWithinAFrame)
{
    kel_platform::WaitingXEventsWatch watch { m_target };
    click_left_in_xlibs_queue();
    EXPECT_TRUE (kf_test::pump_until ([this] { return m_target.presses == 1; }));
}

TEST_F (WaitingXEventsTest, DispatchingHandsTheQueuedClickToTheWindowAtOnce)
{
    click_left_in_xlibs_queue();
    kel_platform::dispatch_waiting_x_events();
    EXPECT_EQ (m_target.presses, 1);
}

// The frames look at Xlib's queue only: what waits there is seen, and once dispatched nothing is.
TEST_F (WaitingXEventsTest, TheQueuesCheckSeesTheWaitingClickUntilItIsDispatched)
{
    // What the window's own start left in the queue is handed on first: a loaded machine can
    // still be delivering it when the test begins.
    kf_test::pump_until ([]
    {
        kel_platform::dispatch_waiting_x_events();
        return ! kel_platform::x_events_waiting_in_xlibs_queue();
    }, 5000);
    EXPECT_FALSE (kel_platform::x_events_waiting_in_xlibs_queue());
    click_left_in_xlibs_queue();
    EXPECT_TRUE (kel_platform::x_events_waiting_in_xlibs_queue());
    kel_platform::dispatch_waiting_x_events();
    EXPECT_FALSE (kel_platform::x_events_waiting_in_xlibs_queue());
    EXPECT_EQ (m_target.presses, 1);
}

} // namespace
