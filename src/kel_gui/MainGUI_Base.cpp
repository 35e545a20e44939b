#include "kel_gui/MainGUI_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MIDIProcessor_Interface.h"

namespace kel_gui
{

MainGUI_Base::MainGUI_Base (kel_app::AudioApp_Interface* app) : m_app (app)
{
    setName ("MainGUI");
    setSize (natural_width, natural_height);
}

MainGUI_Base::~MainGUI_Base() = default;

void MainGUI_Base::paint (juce::Graphics& g)
{
    g.fillAll (get_colour (0));

    auto area = getLocalBounds().reduced (20);
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    auto const name = m_app != nullptr ? m_app->get_app_state().get_display_name() : juce::String();
    g.drawText ("Knobforge-" + name, area.removeFromTop (40), juce::Justification::centredLeft);

    g.setFont (16.0f);
    g.setColour (m_midi_connected ? juce::Colours::lightgreen : juce::Colours::orange);
    g.drawText (m_midi_connected ? "Device connected" : "No device connected", area.removeFromTop (24),
                juce::Justification::centredLeft);
}

void MainGUI_Base::handleCommandMessage (int command)
{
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

void MainGUI_Base::set_zoom (float zoom, Zoom)
{
    m_zoom = juce::jlimit (0.4f, 3.0f, zoom);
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
