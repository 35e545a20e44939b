// The screen harness's typing: each character a file or patch name can hold arrives in a window
// as itself. A plain X window of the test's own reads the keys back (no app: the typing alone is
// under test), through the same lookup of key and SHIFT state a toolkit makes.

#include "support/screen/XScreen.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kf_screen
{
namespace
{

// A window on the server that has the keyboard focus and spells out the keys it receives.
class KeyReader
{
public:
    explicit KeyReader (juce::String const& display_name)
        : m_display (XOpenDisplay (display_name.toRawUTF8()))
    {
        if (m_display == nullptr)
            return;

        auto const root = DefaultRootWindow (m_display);
        m_window = XCreateSimpleWindow (m_display, root, 0, 0, 200, 100, 0, 0, 0);
        XSelectInput (m_display, m_window, KeyPressMask | ExposureMask);
        XMapRaised (m_display, m_window);
        XSync (m_display, False);
        XSetInputFocus (m_display, m_window, RevertToParent, CurrentTime);
        XSync (m_display, False);
    }

    ~KeyReader()
    {
        if (m_display != nullptr)
            XCloseDisplay (m_display);
    }

    bool opened() const { return m_display != nullptr; }

    // What the key presses sent so far spell (a server round trip first: they have all arrived).
    juce::String read()
    {
        XSync (m_display, False);
        juce::String text;

        while (XPending (m_display) > 0)
        {
            XEvent event {};
            XNextEvent (m_display, &event);

            if (event.type != KeyPress)
                continue;

            char buffer[8] = {};
            KeySym sym = 0;
            auto const n = XLookupString (&event.xkey, buffer, (int) sizeof (buffer) - 1, &sym, nullptr);
            text += juce::String (juce::CharPointer_UTF8 (buffer), (size_t) juce::jmax (0, n));
        }

        return text;
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

TEST (ScreenTyping, EveryCharacterOfANameArrivesAsItself)
{
    XScreen screen (320, 200);
    ASSERT_TRUE (screen.started()) << screen.failure();
    KeyReader reader (screen.display_name());
    ASSERT_TRUE (reader.opened());
    reader.read();

    // The characters of a name, each alone (a dropped one shows which) and then in one name.
    for (auto const* text : { "_", "-", ".", "(", ")", " ", "0123456789", "ABCXYZ", "abcxyz",
                              "route_bank", "My Bank (2)-v1.0_B" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (screen.type (text));
        EXPECT_EQ (reader.read(), juce::String (text));
    }
}

TEST (ScreenTyping, ACharacterOnNoKeyIsReportedNotDropped)
{
    XScreen screen (320, 200);
    ASSERT_TRUE (screen.started()) << screen.failure();
    KeyReader reader (screen.display_name());
    ASSERT_TRUE (reader.opened());
    reader.read();

    // No key of the server's map makes this one: the typing says so.
    EXPECT_FALSE (screen.type (juce::String (juce::CharPointer_UTF8 ("a\xe2\x9c\x93" "b"))));
    EXPECT_EQ (reader.read(), "ab");
}

} // namespace
} // namespace kf_screen
