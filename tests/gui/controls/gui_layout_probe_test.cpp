// The layout probe (what the screen tests read the running application by) answers a request
// only once the message queue has delivered what was posted before it, and what that posted in
// turn: a driver that checks a layout after its input sees every effect the input posted.

#include "platform/LayoutProbe.h"
#include "support/platform/MessagePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Input and the probe's request come in the same turn of the message loop, the input first: its
// handling posts messages after the loop has looked at the queue. Here a pipe of the test's own,
// made before the probe's and so looked at before it, stands for the X connection.
TEST (LayoutProbeTest, ALayoutShowsWhatTheInputBeforeTheRequestPosted)
{
    int input[2] = { -1, -1 };
    ASSERT_EQ (::pipe2 (input, O_NONBLOCK | O_CLOEXEC), 0);

    juce::TemporaryFile file;
    juce::Label label ("ProbeLabel", "as it was");
    label.setBounds (0, 0, 240, 30);
    label.addToDesktop (0);
    label.setVisible (true);
    kel_platform::LayoutProbe probe (file.getFile());
    ASSERT_TRUE (file.getFile().loadFileAsString().startsWith ("sequence 0")) << "the probe is installed";

    // The input's handling posts a message, which posts another when it runs.
    juce::LinuxEventLoop::registerFdCallback (input[0], [&label] (int fd) {
        char byte = 0;
        [[maybe_unused]] auto const got = ::read (fd, &byte, 1);
        juce::MessageManager::callAsync ([&label] {
            label.setText ("posted", juce::dontSendNotification);
            juce::MessageManager::callAsync ([&label] { label.setText ("posted in turn", juce::dontSendNotification); });
        });
    });

    char const byte = 'i';
    ASSERT_EQ (::write (input[1], &byte, 1), 1);
    ::raise (SIGUSR1);

    EXPECT_TRUE (kf_test::pump_until ([&file] { return file.getFile().loadFileAsString().startsWith ("sequence 1"); }))
        << "the probe answers the request";
    auto const written = file.getFile().loadFileAsString();
    EXPECT_TRUE (written.contains ("\tposted in turn\t")) << written;

    juce::LinuxEventLoop::unregisterFdCallback (input[0]);
    ::close (input[0]);
    ::close (input[1]);
    // What the posted messages still hold for the label runs before it goes.
    kf_test::pump_pending();
}

} // namespace
