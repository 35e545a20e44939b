/*
 * Implements the main window as a painted placeholder plus the shared state that panels and
 * sections rely on. Panels, sections and titles are held as plain pointers in lists, which the
 * dirty state, the mask colours and the option strips walk through. Start-up arrives as a command
 * message, which applies the size and then tells the MIDI processor. Zoom and view changes also
 * end in update_window_size, which resizes the window and its parent together.
 */
#include "kel_gui/MainGUI_Base.h"
#include "kel_app/AppState.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_app/MIDIProcessor_Interface.h"
#include "kel_gui/section/UIComponent_Section.h"
#include "kel_midi/MIDIProcessor.h"

#include <cmath>

namespace kel_gui
{

MainGUI_Base::MainGUI_Base (kel_app::AudioApp_Interface* app) : m_app (app)
{
    setName ("Main_GUI");
    // The layer covers the whole window, so it lets clicks through itself while its children still
    // receive them.
    m_content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (m_content);
    setColour (connectedTextColourId, juce::Colours::lightgreen);
    setColour (disconnectedTextColourId, juce::Colours::orange);
    // This calls resized, which gives m_content its first bounds.
    setSize (natural_width, natural_height);
}

MainGUI_Base::~MainGUI_Base() = default;

void MainGUI_Base::remove_panel (UIComponent_Base* panel)
{
    // The pointer is only compared, never followed, so a panel may call this while it is being
    // destroyed. An unknown pointer changes nothing.
    auto const it = std::find (m_panels.begin(), m_panels.end(), panel);

    if (it != m_panels.end())
        m_panels.erase (it);
}

void MainGUI_Base::remove_section (UIComponent_Section* section)
{
    auto const it = std::find (m_sections.begin(), m_sections.end(), section);

    if (it != m_sections.end())
        m_sections.erase (it);
}

void MainGUI_Base::remove_section_title (MyLabel* title)
{
    auto const it = std::find (m_section_titles.begin(), m_section_titles.end(), title);

    if (it != m_section_titles.end())
        m_section_titles.erase (it);
}

void MainGUI_Base::show_dirty_state (bool)
{
    ++m_dirty_refreshes;
    // Starting from false lets the state return to clean once no section is dirty; a window
    // without sections is clean.
    m_shown_dirty = false;

    for (auto* section : m_sections)
        if (section->is_dirty (false) || section->is_dirty_reported())
            m_shown_dirty = true;
}

void MainGUI_Base::highlight_section_labels (bool on, int mode)
{
    // With no app, another kind of processor or no parameters, registry ends up null and the
    // titles get their normal colours even when on is true.
    auto* hub = m_app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (m_app->get_midi_proc()) : nullptr;
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;

    for (auto* title : m_section_titles)
    {
        if (! on || registry == nullptr)
        {
            title->selected = 0;
            title->setColour (juce::Label::backgroundColourId, title->base_colours[0]);
            title->setColour (juce::Label::textColourId, MyLabel::contrasting_text (title->base_colours[0]));
            continue;
        }

        auto const& mask = mode == 1 ? registry->rand_section_mask : registry->morph_section_mask;
        // Index 203 reads entry 3, and a negative index reads entry 0. An entry past the end of
        // the mask counts as off.
        auto const entry = (size_t) juce::jmax (0, title->selection_index % 100);
        auto const set = entry < mask.size() && mask[entry];
        auto const colour = juce::Colour (set ? UIComponent_Section::mask_on_colour : UIComponent_Section::mask_off_colour);
        // Only slot 1 is overwritten; slot 0 keeps the normal colour that switching off brings
        // back.
        title->base_colours[1] = colour;
        title->selected = 1;
        title->setColour (juce::Label::backgroundColourId, colour);
        title->setColour (juce::Label::textColourId, MyLabel::contrasting_text (colour));
    }
}

void MainGUI_Base::show_section_options (bool show)
{
    // Looping over a copy keeps the iteration valid if a call adds or removes sections. The copy
    // holds plain pointers, so no section may be deleted during the loop.
    for (auto* section : std::vector<UIComponent_Section*> (m_sections))
        section->show_mobile_options (show, true);
}

int MainGUI_Base::get_num_synth_instances() const
{
    // -1 stands for not set; any other stored count wins over the registry.
    if (m_num_synth_instances != -1)
        return m_num_synth_instances;

    auto* hub = m_app != nullptr ? dynamic_cast<kel_midi::MIDIProcessor*> (m_app->get_midi_proc()) : nullptr;
    auto* registry = hub != nullptr ? hub->get_params() : nullptr;
    return registry != nullptr && registry->instance_key_prefix.isNotEmpty() ? 2 : 1;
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
    // Must match the margin of 20 and the title height of 40 in paint: at 1200 by 800 the line
    // lies at x 20, y 60 and is 1160 wide.
    return getLocalBounds().reduced (20).withTrimmedTop (40).withHeight (24);
}

void MainGUI_Base::handleCommandMessage (int command)
{
    if (command == command_mapping_changed)
    {
        ++m_mapping_refreshes;
        repaint();
        return;
    }

    if (command == command_startup || command == command_plugin_restored)
    {
        m_startup_command = command;
        update_window_size();
    }

    // A restored plugin stops here: it gets the window size, but neither sets m_started nor
    // reports start-up as complete.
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
    // Leaves before m_zoom is touched, so the old factor stays. is_full_screen is false in this
    // class, so the flag matters only where a subclass overrides it.
    if (kel_app::has (how, Zoom::skip_when_full) && is_full_screen())
        return;

    // A factor from a file may be anything: the window stays usable.
    m_zoom = juce::jlimit (0.4f, 3.0f, std::isfinite (zoom) ? zoom : 1.0f);

    // With store_only the new factor waits in m_zoom until something else calls
    // update_window_size.
    if (! kel_app::has (how, Zoom::store_only))
        update_window_size();
}

std::pair<int, int> MainGUI_Base::get_window_size() const
{
    // The zoom limits of 0.4 and 3.0 give sizes from 480 by 320 up to 3600 by 2400.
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
