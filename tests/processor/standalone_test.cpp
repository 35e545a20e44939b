#include "PluginProcessor.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/SettingsFile.h"
#include "kel_audio_app/AudioApp_Base.h"
#include "kel_audio_app/AudioProcessor_Base.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_midi/MIDIProcessor.h"
#include "platform/JuceMidiBackend.h"
#include "support/platform/MessagePump.h"
#include "support/platform/TempHome.h"
#include "support/device/TestHub.h"

#include <gtest/gtest.h>
#include <csignal>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

class StandaloneTest : public kf_test::TempHomeTest
{
protected:
    ~StandaloneTest() override
    {
        kel_app::AppState::m_standalone = false;
    }
};

TEST_F (StandaloneTest, WindowShownAfterModelAndQuitWaitsForDialogs)
{
    kel_StandaloneFilterApp app;
    int quits = 0;
    app.m_quit = [&] { ++quits; };

    app.initialise ({});
    auto* window = app.get_main_window();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->isVisible());   // hidden until the main window exists

    auto* processor = dynamic_cast<kel_audio_app::AudioProcessor_Base*> (window->getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    ASSERT_TRUE (kf_test::pump_until ([&] { return window->isVisible(); }));
    auto* gui = processor->get_app()->get_main_gui_interface();
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (dynamic_cast<juce::Component*> (gui)->isShowing());

    // A quit with an alert open closes the alert first and quits 100 ms later.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Title", "Text");
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    app.systemRequestedQuit();
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (kf_test::pump_until ([&] { return quits == 1; }));

    app.systemRequestedQuit();
    EXPECT_EQ (quits, 2);

    app.shutdown();
    EXPECT_EQ (app.get_main_window(), nullptr);
    EXPECT_EQ (kel_app::AppState::m_p_instance, nullptr);
    EXPECT_TRUE (m_home.settings().getChildFile ("Knobforge-Reruzov.settings").existsAsFile());
}

// Without a window manager anything may resize the window; it goes back to its editor's size
// instead of showing a band beside the editor or cutting it off.
TEST_F (StandaloneTest, WindowGoesBackToItsEditorsSizeWhenResizedFromOutside)
{
    kel_StandaloneFilterApp app;
    app.initialise ({});
    auto* window = app.get_main_window();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (kf_test::pump_until ([&] { return window->isVisible(); }));
    kf_test::pump_pending();
    auto const size = window->getBounds().getBottomRight() - window->getPosition();

    for (auto const delta : { 300, -300 })
    {
        SCOPED_TRACE (delta);
        window->setSize (size.x + delta, size.y + delta);
        EXPECT_TRUE (kf_test::pump_until ([&] { return window->getWidth() == size.x && window->getHeight() == size.y; }))
            << window->getWidth() << " x " << window->getHeight();
    }

    app.shutdown();
}

// The lines given to JUCE's logger, where the standalone's start reports what it had to mend.
//
// Threads: lines may come from any thread; each is added under the lock.
class Logged_Lines : public juce::Logger
{
public:
    Logged_Lines() { juce::Logger::setCurrentLogger (this); }
    ~Logged_Lines() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray containing (juce::String const& text) const
    {
        juce::ScopedLock const lock (m_lock);
        juce::StringArray found;

        for (auto const& line : m_lines)
            if (line.contains (text))
                found.add (line);

        return found;
    }

private:
    void logMessage (juce::String const& line) override
    {
        juce::ScopedLock const lock (m_lock);
        m_lines.add (line);
    }

    juce::CriticalSection m_lock;
    juce::StringArray m_lines;
};

// The window's audio set-up as its settings file holds it; none when the file holds none.
std::optional<juce::String> stored_audio_setup (juce::File const& file)
{
    juce::MemoryBlock bytes;
    juce::StringPairArray values (false);

    if (! file.loadFileAsData (bytes) || kel_app::read_properties (bytes.getData(), bytes.getSize(), values).failed()
        || ! values.containsKey (kel_app::audio_setup_key))
        return std::nullopt;

    return values[kel_app::audio_setup_key];
}

// The default audio device, on which nobody chose another, is stored at quit as no text, the way
// JUCE's window stores it; the next start reads that as the default device again, says nothing
// about it and keeps it, start after start.
TEST_F (StandaloneTest, TheDefaultAudioDeviceIsKeptFromStartToStartWithoutAWord)
{
    auto const settings = m_home.settings().getChildFile ("Knobforge-Reruzov.settings");
    Logged_Lines log;
    juce::StringArray devices;

    for (int start = 1; start <= 2; ++start)
    {
        SCOPED_TRACE ("start " + juce::String (start));

        {
            kel_StandaloneFilterApp app;
            app.m_quit = [] {};
            app.initialise ({});
            auto* window = app.get_main_window();
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (kf_test::pump_until ([&] { return window->isVisible(); }));

            auto& devices_of_window = window->getDeviceManager();
            EXPECT_EQ (devices_of_window.createStateXml(), nullptr) << "no device chosen: the default one";
            devices.add (devices_of_window.getCurrentAudioDeviceType() + " / "
                         + devices_of_window.getAudioDeviceSetup().outputDeviceName);
            app.shutdown();
        }

        EXPECT_EQ (log.containing ("audio set-up").joinIntoString ("\n"), juce::String());
        EXPECT_EQ (stored_audio_setup (settings), std::optional<juce::String> (juce::String()))
            << "JUCE's window stores the default device as no text";
    }

    EXPECT_EQ (devices[1], devices[0]) << "the second start opens the same, default, device";
}

// Runs the built application as its own process.
class Running_App
{
public:
    explicit Running_App (juce::File const& home)
    {
        std::vector<std::string> env_text;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                env_text.emplace_back (*e);
        env_text.push_back ("HOME=" + home.getFullPathName().toStdString());

        std::vector<char*> env;
        for (auto& line : env_text)
            env.push_back (line.data());
        env.push_back (nullptr);

        std::string path (KF_STANDALONE_PATH);
        char* argv[] = { path.data(), nullptr };
        m_started = posix_spawn (&m_pid, path.c_str(), nullptr, nullptr, argv, env.data()) == 0;
    }

    ~Running_App()
    {
        if (m_started && ! m_exited)
        {
            ::kill (m_pid, SIGKILL);
            ::waitpid (m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_started; }
    void terminate() { ::kill (m_pid, SIGTERM); }

    // The exit status once the process has ended, or -1 after the time-out.
    int wait_for_exit (int timeout_ms)
    {
        auto const end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

        while (juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            if (::waitpid (m_pid, &status, WNOHANG) == m_pid)
            {
                m_exited = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            juce::Thread::sleep (20);
        }

        return -1;
    }

private:
    pid_t m_pid = 0;
    bool m_started = false;
    bool m_exited = false;
};

TEST_F (StandaloneTest, TwoInstancesStartAndQuitOnRequest)
{
    auto const log = m_home.documents().getChildFile ("Tarnwick/knobforge.txt");
    auto const count_version_lines = [&]
    {
        int n = 0;
        for (auto const& line : juce::StringArray::fromLines (log.loadFileAsString()))
            n += line.contains (" Version: 1.4.3b; ") ? 1 : 0;
        return n;
    };

    Running_App first (m_home.path());
    ASSERT_TRUE (first.started());
    ASSERT_TRUE (kf_test::pump_until ([&] { return count_version_lines() >= 1; }, 30000));

    Running_App second (m_home.path());
    ASSERT_TRUE (second.started());
    ASSERT_TRUE (kf_test::pump_until ([&] { return count_version_lines() >= 2; }, 30000));

    first.terminate();
    second.terminate();
    EXPECT_EQ (first.wait_for_exit (30000), 0);
    EXPECT_EQ (second.wait_for_exit (30000), 0);
    EXPECT_TRUE (m_home.settings().getChildFile ("Knobforge-Reruzov.properties").existsAsFile());
}

// This machine has no ALSA sequencer: the real backend is unavailable, which is a status to
// report, never a reason to stop.
TEST_F (StandaloneTest, WithoutAMidiSystemStartUpSaysWhyAndRuns)
{
    if (kel_platform::JuceMidiBackend().is_available())
        GTEST_SKIP() << "this machine has an ALSA sequencer";

    juce::String const reason ("MIDI unavailable: No ALSA sequencer (/dev/snd/seq)");
    juce::String const outcome ("Initialise MIDI: No applicable MIDI ports");

    {
        kel_StandaloneFilterApp app;
        app.m_quit = [] {};
        app.initialise ({});
        auto* window = app.get_main_window();
        ASSERT_NE (window, nullptr);
        auto* processor = dynamic_cast<kel_audio_app::AudioProcessor_Base*> (window->getAudioProcessor());
        ASSERT_NE (processor, nullptr);

        auto const lines = kf_test::monitor_texts (*processor->get_app()->get_hub());
        // The reason comes once, right before the choice it explains.
        ASSERT_GE (lines.indexOf (reason), 0);
        EXPECT_EQ (lines.indexOf (reason, false, lines.indexOf (reason) + 1), -1);
        EXPECT_EQ (lines.indexOf (reason), lines.indexOf ("Initialise MIDI: No saved port") - 1);
        EXPECT_TRUE (lines.contains (outcome));

        ASSERT_TRUE (kf_test::pump_until ([&] { return window->isVisible(); }));
        auto* gui = dynamic_cast<kel_gui::MainGUI_Base*> (processor->get_app()->get_main_gui_interface());
        ASSERT_NE (gui, nullptr);
        EXPECT_FALSE (gui->is_midi_connected());
        app.shutdown();
    }

    // The built application, on its own: the log carries the same, and it quits on SIGTERM.
    auto const log = m_home.documents().getChildFile ("Tarnwick/knobforge.txt");
    auto const logged = [&] (juce::String const& line) { return log.loadFileAsString().contains (line); };
    ASSERT_TRUE (log.deleteFile());

    Running_App running (m_home.path());
    ASSERT_TRUE (running.started());
    ASSERT_TRUE (kf_test::pump_until ([&] { return logged (outcome); }, 30000));
    EXPECT_TRUE (logged (reason));

    running.terminate();
    EXPECT_EQ (running.wait_for_exit (30000), 0);
}

} // namespace
