#include "PluginProcessor.h"
#include "kel_app/App_Base.h"
#include "kel_app/MainGUI_Interface.h"
#include "kel_app/SettingsFile.h"
#include "kel_app/AppState.h"
#include "kel_gui/main/MainGUI_Base.h"
#include "kel_kfmod_reruzov/AudioProcessor.h"
#include "platform/StartHeap.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <ctime>
#include <cstdlib>

namespace
{
    std::atomic<bool> g_quit_signalled { false };
    // The signal handler wakes the message loop through this pipe: nothing polls while idle.
    int g_quit_pipe[2] = { -1, -1 };

    extern "C" void on_quit_signal (int);

    extern "C" void on_quit_signal (int)
    {
        g_quit_signalled = true;

        if (g_quit_pipe[1] != -1)
        {
            char const byte = 'q';
            [[maybe_unused]] auto const written = ::write (g_quit_pipe[1], &byte, 1);
        }
    }

    void drain_quit_pipe (int fd)
    {
        char bytes[16];

        while (::read (fd, bytes, sizeof (bytes)) > 0) {}
    }

    juce::int64 clock_ns (clockid_t clock)
    {
        timespec t {};
        ::clock_gettime (clock, &t);
        return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
    }

    // The start-up measurement: KF_FIRST_PAINT_STAMP names a file that gets, at the window's
    // first paint, the wall clock and the message thread's CPU time so far (both in ns);
    // KF_QUIT_AFTER_FIRST_PAINT ends the application right after.
    // The first paint also ends the start's heap reservation.
    void watch_first_paint()
    {
        auto const* stamp = std::getenv ("KF_FIRST_PAINT_STAMP");
        auto const quit = std::getenv ("KF_QUIT_AFTER_FIRST_PAINT") != nullptr;

        kel_gui::MainGUI_Base::on_first_paint = [path = juce::String (stamp), quit] {
            kel_platform::end_start_heap();

            if (path.isNotEmpty())
                juce::File (path).replaceWithText (juce::String (clock_ns (CLOCK_REALTIME)) + " "
                                                   + juce::String (clock_ns (CLOCK_THREAD_CPUTIME_ID)) + "\n",
                                                   false, false, "\n");

            if (quit)
                juce::MessageManager::callAsync ([] { juce::JUCEApplicationBase::quit(); });
        };
    }
}

namespace
{
    // The main window among the parent's descendants; null when there is none.
    juce::Component* main_window_in (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<kel_app::MainGUI_Interface*> (child) != nullptr)
                return child;

            if (auto* found = main_window_in (*child))
                return found;
        }

        return nullptr;
    }

    // The standalone's window keeps the size of the main window it shows. It is not resizable,
    // but without a window manager (or with one that ignores the fixed-size hints) the X server
    // lets anything resize it: larger, it showed a black band beside the editor; smaller, it cut
    // the editor off with no way to reach the rest. A size from outside is put back.
    class Editor_Sized_Window : public juce::StandaloneFilterWindow
    {
    public:
        using juce::StandaloneFilterWindow::StandaloneFilterWindow;

        void resized() override
        {
            juce::StandaloneFilterWindow::resized();

            if (main_window_size_differs())
                juce::MessageManager::callAsync ([self = juce::Component::SafePointer<Editor_Sized_Window> (this)]
                {
                    // The size may have been put right meanwhile.
                    if (self != nullptr && self->main_window_size_differs())
                        self->setContentComponentSize (self->main_window()->getWidth(), self->main_window()->getHeight());
                });
        }

    private:
        juce::Component* main_window() const
        {
            auto* content = getContentComponent();
            return content != nullptr ? main_window_in (*content) : nullptr;
        }

        bool main_window_size_differs() const
        {
            auto const* gui = main_window();
            return gui != nullptr && ! gui->getBounds().isEmpty()
                   && (gui->getWidth() != getContentComponent()->getWidth()
                       || gui->getHeight() != getContentComponent()->getHeight());
        }
    };
}

std::optional<juce::Point<int>> kel_StandaloneFilterApp::window_position_on_screen() const
{
    if (m_main_window == nullptr)
        return {};

    if (auto* content = m_main_window->getContentComponent())
        if (auto* gui = dynamic_cast<kel_gui::MainGUI_Base*> (main_window_in (*content)))
            return gui->window_position_on_screen();

    return {};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new kel_kf::Reruzov::AudioProcessor();

    // Tablet and phone layouts build the model later, from the processor's asynchronous update.
    if (kel_app::AppState::is_desktop())
        processor->init();

    return processor;
}

kel_StandaloneFilterApp::kel_StandaloneFilterApp()
{
    auto const options = kel_app::App_Base::make_properties_options (getApplicationName(), ".settings",
                                                                     kel_platform::XdgPaths());
    // JUCE's window reads this file's audio set-up with its own XML parser: it is made safe first.
    m_app_properties = kel_app::open_window_settings (options, [] (juce::String const& line) { juce::Logger::writeToLog (line); });

    // Installed before anything slow runs, so an early request still ends the application cleanly.
    if (g_quit_pipe[0] == -1 && ::pipe2 (g_quit_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        g_quit_pipe[0] = g_quit_pipe[1] = -1;

    std::signal (SIGTERM, on_quit_signal);
    std::signal (SIGINT, on_quit_signal);
}

kel_StandaloneFilterApp::~kel_StandaloneFilterApp() = default;

juce::StandaloneFilterWindow* kel_StandaloneFilterApp::createWindow()
{
    return new Editor_Sized_Window (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        m_app_properties.get(), false, {}, nullptr, {}, false);
}

void kel_StandaloneFilterApp::initialise (juce::String const&)
{
    m_main_window.reset (createWindow());
    m_main_window->setResizable (false, false);
    m_main_window->setUsingNativeTitleBar (true);
    // Shown by the processor once the main window exists.
    m_main_window->setVisible (false);

    watch_first_paint();

    if (g_quit_pipe[0] != -1)
        juce::LinuxEventLoop::registerFdCallback (g_quit_pipe[0], [this] (int fd) { on_quit_pipe (fd); });

    m_layout_probe = kel_platform::LayoutProbe::from_environment();

    // A request that came while the application started is answered now.
    if (g_quit_signalled.exchange (false))
        juce::MessageManager::callAsync ([this] { systemRequestedQuit(); });
}

void kel_StandaloneFilterApp::shutdown()
{
    if (g_quit_pipe[0] != -1)
        juce::LinuxEventLoop::unregisterFdCallback (g_quit_pipe[0]);

    m_layout_probe = nullptr;
    auto const position = window_position_on_screen();
    m_main_window = nullptr;

    // The framework's window stored its position in its own units, which the zoom scales: at a
    // zoom other than 1 the window moved at every start. It is placed before the zoom applies,
    // at a scale of 1, where its units are the screen's pixels: those are stored over it.
    if (m_app_properties != nullptr && position.has_value())
    {
        m_app_properties->setValue ("windowX", position->x);
        m_app_properties->setValue ("windowY", position->y);
    }

    if (m_app_properties != nullptr)
        kel_app::save_properties_if_needed (*m_app_properties);
}

void kel_StandaloneFilterApp::on_quit_pipe (int fd)
{
    drain_quit_pipe (fd);

    if (g_quit_signalled.exchange (false))
        systemRequestedQuit();
}

void kel_StandaloneFilterApp::systemRequestedQuit()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    if (modal->getNumModalComponents() == 0)
    {
        m_quit();
        return;
    }

    // Topmost first (index 0), each as if cancelled.
    juce::Array<juce::Component::SafePointer<juce::Component>> open;

    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        open.add (modal->getModalComponent (i));

    for (auto& component : open)
        if (component != nullptr)
            component->exitModalState (0);

    auto* self = this;
    juce::Timer::callAfterDelay (100, [self]
    {
        if (juce::JUCEApplicationBase::getInstance() == self)
            self->systemRequestedQuit();
    });
}

// The standalone's entry: JUCE's main calls it first.
juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    kel_platform::reserve_start_heap (std::size_t (64) << 20);
    return new kel_StandaloneFilterApp();
}
