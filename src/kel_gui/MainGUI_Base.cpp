#include "kel_gui/MainGUI_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MIDIProcessor_Interface.h"

#include <cmath>

namespace kel_gui
{

MainGUI_Base::MainGUI_Base (kel_app::AudioApp_Interface* app) : m_app (app)
{
    setName ("Main_GUI");
    m_content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (m_content);
    setColour (connectedTextColourId, juce::Colours::lightgreen);
    setColour (disconnectedTextColourId, juce::Colours::orange);
    setSize (natural_width, natural_height);
}

MainGUI_Base::~MainGUI_Base() = default;

void MainGUI_Base::remove_panel (UIComponent_Base* panel)
{
    auto const it = std::find (m_panels.begin(), m_panels.end(), panel);

    if (it != m_panels.end())
        m_panels.erase (it);
}

void MainGUI_Base::paint (juce::Graphics& g)
{
    g.fillAll (get_colour (0));

    auto area = getLocalBounds().reduced (20);
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    auto const name = m_app != nullptr ? m_app->get_app_state().get_display_name() : juce::String();
    g.drawText ("Knobforge-" + name, area.removeFromTop (40), juce::Justification::centredLeft);

    g.setFont (16.0f);
    g.setColour (findColour (m_midi_connected ? connectedTextColourId : disconnectedTextColourId));
    g.drawText (m_midi_connected ? "Device connected" : "No device connected", get_connection_text_area(),
                juce::Justification::centredLeft);
}

juce::Rectangle<int> MainGUI_Base::get_connection_text_area() const
{
    return getLocalBounds().reduced (20).withTrimmedTop (40).withHeight (24);
}

void MainGUI_Base::handleCommandMessage (int command)
{
    if (command == command_startup || command == command_plugin_restored)
    {
        m_startup_command = command;
        update_window_size();
    }

    if (command != command_startup || m_app == nullptr)
        return;

    m_started = true;

    if (auto* hub = m_app->get_midi_proc())
        hub->set_startup_complete();
}

void MainGUI_Base::set_midi_connected (bool connected)
{
    m_midi_connected = connected;
    repaint();
}

void MainGUI_Base::set_view (bool show)
{
    m_view = show;
    update_window_size();
}

juce::Colour MainGUI_Base::get_colour (int index) const
{
    return index == 0 ? juce::Colour (0xff1e2228) : juce::Colours::white;
}

void MainGUI_Base::set_zoom (float zoom, Zoom how)
{
    if (kel_app::has (how, Zoom::skip_when_full) && is_full_screen())
        return;

    // A factor from a file may be anything: the window stays usable.
    m_zoom = juce::jlimit (0.4f, 3.0f, std::isfinite (zoom) ? zoom : 1.0f);

    if (! kel_app::has (how, Zoom::store_only))
        update_window_size();
}

std::pair<int, int> MainGUI_Base::get_window_size() const
{
    return { juce::roundToInt (natural_width * m_zoom), juce::roundToInt (natural_height * m_zoom) };
}

void MainGUI_Base::update_window_size()
{
    auto const [width, height] = get_window_size();
    setSize (width, height);

    // The editor shell takes the window's size; the standalone window follows the editor.
    if (auto* editor = getParentComponent())
        editor->setSize (width, height);
}

} // namespace kel_gui
