#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "kel_app/SettingsFile.h"
#include "platform/LayoutProbe.h"

#include <optional>

// The standalone application: hosts the plug-in processor in the framework's standalone window.
// Several instances may run at once. A quit request (also SIGTERM or SIGINT) first cancels open
// modal dialogs and retries every 100 ms until none is left.
class kel_StandaloneFilterApp : public juce::JUCEApplication
{
public:
    kel_StandaloneFilterApp();
    ~kel_StandaloneFilterApp() override;

    juce::String const getApplicationName() override { return "Knobforge-Reruzov"; }
    juce::String const getApplicationVersion() override { return "1.4.3"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (juce::String const&) override;
    void shutdown() override;
    void anotherInstanceStarted (juce::String const&) override {}
    void systemRequestedQuit() override;

    virtual juce::StandaloneFilterWindow* createWindow();

    juce::StandaloneFilterWindow* get_main_window() const { return m_main_window.get(); }

    // How a quit that found no dialog open ends the application; tests replace it.
    std::function<void()> m_quit = [] { juce::JUCEApplicationBase::quit(); };

private:
    // Where the window stands on the screen, in the screen's pixels: stored over the position
    // the framework's window stores in its own units, which the zoom scales.
    std::optional<juce::Point<int>> window_position_on_screen() const;
    // A SIGTERM or SIGINT arrived (its handler wrote to the pipe): the application quits.
    void on_quit_pipe (int fd);

    // The window's audio set-up and plug-in state; null when its file could not be read.
    std::unique_ptr<kel_app::Settings_File> m_app_properties;
    std::unique_ptr<juce::StandaloneFilterWindow> m_main_window;
    // Answers the screen tests' layout requests; only when the environment asks for it.
    std::unique_ptr<kel_platform::LayoutProbe> m_layout_probe;
};
