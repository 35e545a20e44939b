#pragma once

#include "kel_gui/main/MainGUI_Base.h"
#include "kel_gui/setup/Setup.h"
#include "support/device/StateOnlyApp.h"

#include <memory>
#include <utility>

namespace kf_test
{

// The generic main window (its own plain settings page) with a selector bar, as a device window
// would build it; it records the area its pages are given.
class Test_Window : public kel_gui::MainGUI_Base
{
public:
    explicit Test_Window (kel_app::AudioApp_Interface* application, Options const& options = {})
        : MainGUI_Base (application, new kel_gui::Selector_Base (juce::Colour (0xff181818)), "1.4.3",
                        options)
    {
    }

    void main_gui_resized (juce::Rectangle<int> const& area) override
    {
        pages_area = area;
        ++pages_layouts;
    }

    std::array<int, 4> get_seq_dims() const override { return {}; }
    std::array<int, 4> get_common_seq_dims() const override { return {}; }

    juce::Rectangle<int> pages_area;
    int pages_layouts = 0;
};

// Builds a window of type W over the application and runs its second stage (full_gui). The old
// window goes first: panels register with the application's window while they are built, and
// must not find the old one there.
template <typename W, typename... Args>
W& rebuild_window (std::unique_ptr<W>& window, kel_app::AudioApp_Interface& app, bool full_gui, Args&&... args)
{
    window.reset();
    window = std::make_unique<W> (&app, std::forward<Args> (args)...);
    window->init (nullptr, full_gui, { "Reruzov" }, {});
    return *window;
}

// Process-wide layout state a test changes, put back afterwards.
struct Process_State_Guard
{
    Process_State_Guard() : bounds (kel_app::AppState::m_startup_bounds), standalone (kel_app::AppState::m_standalone) {}

    ~Process_State_Guard()
    {
        kel_app::AppState::m_startup_bounds = bounds;
        kel_app::AppState::m_standalone = standalone;
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    juce::Rectangle<int> bounds;
    bool standalone;
};

// An application with only its state and a hub-less window over it: the switches and settings
// the window reads are set on state() before the window is built.
struct Window_Fixture
{
    Window_Fixture() : app ("Reruzov") {}

    kel_app::AppState& state() { return app.get_app_state(); }

    // Builds the window (and runs its second stage when full_gui is set).
    Test_Window& build (kel_gui::MainGUI_Base::Options const& options = {}, bool full_gui = true)
    {
        return rebuild_window (window, app, full_gui, options);
    }

    StateOnlyApp app;
    std::unique_ptr<Test_Window> window;
};

} // namespace kf_test
