// What the settings page hands to other programs, in the built standalone driven with real X
// events and judged from the X server's own pictures: "User Guide" opens the guide with the
// program that opens web pages (a stand-in for xdg-open that stays, as xdg-open does while it
// keeps a browser in the foreground) and quitting does not wait for it, which runs on; without
// such a program the page says why and names the address; "Check for Updates" with no update
// server set (the default) says so.

#include "screen/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace
{

using kf_screen::Item;
using kf_screen::Layout;

juce::String const guide_address ("https://guides.example/Assets/doc/Knobforge%20Reruzov%20User%20Guide.pdf");

// The folder that is the application's whole PATH: no xdg-open of the system's is found, only
// the stand-in a test puts there.
struct Program_Folder
{
    Program_Folder() { folder.createDirectory(); }
    ~Program_Folder() { folder.deleteRecursively(); }

    juce::TemporaryFile place { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::File folder = place.getFile();
};

kf_screen::Options with_programs_from (juce::File const& folder)
{
    kf_screen::Options options;
    // Tall enough for the settings page's last row ("Check for Updates") to show.
    options.screen_h = 1400;
    options.environment = { "PATH=" + folder.getFullPathName(), "KF_USER_GUIDE_HOST=guides.example" };
    return options;
}

class ScreenLauncherTest : private Program_Folder, public kf_screen::Fixture
{
protected:
    ScreenLauncherTest() : kf_screen::Fixture (with_programs_from (folder)) {}

    ~ScreenLauncherTest() override
    {
        if (m_handler > 0)
            ::kill (m_handler, SIGKILL);
    }

    // A stand-in xdg-open that writes its process number and stays (as a browser kept in the
    // foreground does) until the test ends it.
    juce::File put_staying_handler()
    {
        auto const script = folder.getChildFile ("xdg-open");
        EXPECT_TRUE (script.replaceWithText ("#!/bin/sh\necho \"$$ $1\" > '" + pid_file().getFullPathName()
                                                 + "'\nexec /bin/sleep 30\n", false, false, "\n"));
        EXPECT_TRUE (script.setExecutePermission (true));
        return script;
    }

    juce::File pid_file() const { return folder.getChildFile ("handler.txt"); }

    // The handler's process number once it has written it (0 when it never did).
    pid_t await_handler()
    {
        // The handler is a process of its own (nothing to fake): its line is waited for by the
        // clock, with the bound of every state the test waits for.
        auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) kf_screen::state_bound_ms;

        while (! pid_file().loadFileAsString().endsWith ("\n") && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);

        auto const line = pid_file().loadFileAsString().trim();
        m_handler = (pid_t) line.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        m_handler_address = line.fromFirstOccurrenceOf (" ", false, false);
        return m_handler;
    }

    void open_settings()
    {
        press ("Full");
        select ("Settings");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.of_kind ("Reruzov_Setup") != nullptr; }));
        last = session.settled();
    }

    // Clicks the page's button; the alert it opens, titled title, is photographed as name.
    void expect_alert_after (juce::String const& button, juce::String const& title, juce::String const& name)
    {
        open_settings();
        press (button, "TextButton");
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() != nullptr; })) << "\"" << button << "\" answers";
        EXPECT_EQ (last.modal()->name, title);
        last = session.settled();
        session.save (name);

        // The alert is put away with its button, and the page is as it was.
        auto const box = *last.modal();
        auto const inside = last.descendants (box);
        auto const ok = std::find_if (inside.begin(), inside.end(), [] (Item const& i) { return i.kind.contains ("Button"); });
        ASSERT_NE (ok, inside.end());
        session.click (ok->centre());
        ASSERT_TRUE (wait ([] (Layout const& l) { return l.modal() == nullptr && l.of_kind ("Reruzov_Setup") != nullptr; }));
    }

    pid_t m_handler = 0;
    juce::String m_handler_address;
};

// "User Guide" starts the handler with the guide's address; the application then quits within a
// second although the handler stays, and the handler runs on.
TEST_F (ScreenLauncherTest, QuittingDoesNotWaitForTheBrowserTheGuideOpened)
{
    put_staying_handler();
    open_settings();
    press ("User Guide", "TextButton");
    ASSERT_GT (await_handler(), 0) << "the guide was handed to xdg-open";
    EXPECT_EQ (m_handler_address, guide_address);
    auto const after = session.layout();
    EXPECT_EQ (after.modal(), nullptr) << "an opened guide says nothing";

    EXPECT_TRUE (session.quit_app (1000)) << "the application quits while the browser stays";
    EXPECT_EQ (::kill (m_handler, 0), 0) << "the browser runs on";
}

// Without a program that opens web pages, "User Guide" says so and names the address.
TEST_F (ScreenLauncherTest, UserGuideWithoutAProgramForWebPagesSaysWhy)
{
    expect_alert_after ("User Guide", "User Guide", "launcher_no_xdg_open");
}

// With no update server set, "Check for Updates" says so.
TEST_F (ScreenLauncherTest, CheckForUpdatesWithoutAServerSaysSo)
{
    expect_alert_after ("Check for Updates", "Check for Updates", "launcher_no_update_server");
}

} // namespace
