// Input that JUCE reads from the X connection outside its message loop's callback (a repaint
// waiting for the server's shared-memory completion reads everything the server sent) still
// reaches the window.

#include "platform/WaitingXEvents.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

// JUCE's display connection, through JUCE's own header for it; the X headers come last, since
// their macros would collide with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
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

// A window on the desktop, a watch on it when asked, and a connection of the test's own that
// sends real X input through the XTest extension.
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
        move_pointer_over_target();
    }

    void TearDown() override
    {
        if (m_sender != nullptr)
            XCloseDisplay (m_sender);
    }

    void move_pointer_over_target()
    {
        auto const centre = m_target.getScreenBounds().getCentre();
        XTestFakeMotionEvent (m_sender, -1, centre.x, centre.y, CurrentTime);
        XSync (m_sender, False);
        ASSERT_TRUE (kf_test::pump_until ([this] { return m_target.isMouseOver(); }));
    }

    // A click the server has written to the application's connection and Xlib has read into
    // its queue, undelivered: what a repaint's wait for its completion leaves there.
    void click_left_in_xlibs_queue()
    {
        XTestFakeButtonEvent (m_sender, 1, True, CurrentTime);
        XTestFakeButtonEvent (m_sender, 1, False, CurrentTime);
        // The second round trip comes after the server wrote what the first one's input made.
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
    EXPECT_TRUE (kf_test::pump_until ([this] { return m_target.presses == 1; }, 2000));
}

TEST_F (WaitingXEventsTest, DispatchingHandsTheQueuedClickToTheWindowAtOnce)
{
    click_left_in_xlibs_queue();
    kel_platform::dispatch_waiting_x_events();
    EXPECT_EQ (m_target.presses, 1);
}

} // namespace
