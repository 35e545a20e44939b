#include "kel_gui/setup/Setup.h"
#include "kel_app/AudioApp_Interface.h"
#include "kel_midi/MIDIProcessor.h"

namespace kel_gui
{

namespace
{
    constexpr int gap = 5;
    constexpr int label_w = 100;
    constexpr int combo_w = 240;
    constexpr int toggle_w = 180;
    constexpr int rmt_w = 120;         // "Off", "Target", "Remote"
    constexpr int min_column_w = 160;
    constexpr int version_h = 60;
    constexpr int synth_port = 0;
    constexpr int control_port = 2;

    juce::StringArray remote_mode_names() { return { "Off", "Target", "Remote" }; }
}

Setup::Setup (kel_app::AudioApp_Interface* application, Options const& options)
    : UIComponent_Base (application, "Setup"),
      auto_upload (options.auto_upload),
      auto_send (options.auto_send),
      operation_modes (options.operation_modes)
{
    zoom_slider.setRange (zoom_min, zoom_max, zoom_step);
    zoom_slider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoom_slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);
    zoom_slider.setValue (1.0, juce::dontSendNotification);

    SelectionComponent::Options grid;
    rmt_combo.init (1, remote_mode_names().size(), remote_mode_names(), grid);
    if (! operation_modes.isEmpty())
        mode_combo.init (1, operation_modes.size(), operation_modes, grid);

    for (auto* label : { &synth_port_label, &control_port_label, &zoom_label, &rmt_label, &mode_label, &version_label })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }

    version_label.setJustificationType (juce::Justification::topLeft);

    for (auto* c : std::initializer_list<juce::Component*> { &zoom_slider, &check_updates_button, &rmt_combo,
                                                             &mode_combo, &synth_port_combo, &control_port_combo })
        addAndMakeVisible (c);

    for (auto* t : toggles())
    {
        t->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        addAndMakeVisible (t);
    }

    // Shown by the main window when the capabilities allow them.
    host_midi_toggle.setVisible (false);
    show_envelope_toggle.setVisible (false);
    show_mapped_toggle.setVisible (false);
    combine_macros_toggle.setVisible (false);
    auto_upload_toggle.setVisible (false);
    auto_send_toggle.setVisible (false);
}

Setup::Setup (kel_app::AudioApp_Interface* application) : Setup (application, Options {}) {}

Setup::~Setup() = default;

std::vector<juce::Component*> Setup::toggles()
{
    return { &host_midi_toggle, &show_envelope_toggle, &show_mapped_toggle, &combine_macros_toggle,
             &perform_toggle, &auto_upload_toggle, &auto_send_toggle };
}

void Setup::setup_flex (bool)
{
    resized();
}

void Setup::resized()
{
    // Captioned rows (ports, zoom, remote and operation modes, the update check) in a column on
    // the left, the toggles in a column right of it, the about text across the bottom. A page too
    // short for the captioned rows continues them, and then the toggles, in further columns.
    auto area = getLocalBounds().reduced (gap);
    auto const pitch = row_h + gap;
    auto const captioned = 6;
    auto const about_h = area.getHeight() >= captioned * pitch + version_h ? version_h : row_h;
    version_label.setBounds (area.removeFromBottom (about_h));
    area.removeFromBottom (gap);

    auto const per_column = juce::jmax (1, (area.getHeight() + gap) / pitch);
    std::vector<juce::Component*> shown_toggles;

    for (auto* t : toggles())
        if (t->isVisible())
            shown_toggles.push_back (t);

    auto const flowing = per_column < captioned;
    auto const total = captioned + (int) shown_toggles.size();
    auto const columns = flowing ? (total + per_column - 1) / per_column : 2;
    auto const column_w = juce::jmax (juce::jmin (min_column_w, area.getWidth()),
                                      juce::jmin (label_w + combo_w + gap, (area.getWidth() - gap * (columns - 1)) / columns));
    auto const caption_w = juce::jmin (label_w, column_w * 2 / 5);
    auto index = 0;

    // The next cell: down the column, then on to the next one.
    auto cell = [&]
    {
        auto const column = index / per_column, row = index % per_column;
        ++index;
        return juce::Rectangle<int> (area.getX() + column * (column_w + gap), area.getY() + row * pitch, column_w, row_h);
    };

    auto place = [&] (juce::Label& label, juce::Component& control, int control_w)
    {
        auto r = cell();
        label.setBounds (r.removeFromLeft (caption_w));
        control.setBounds (r.removeFromLeft (juce::jmin (control_w, r.getWidth())));
    };

    place (synth_port_label, synth_port_combo, combo_w);
    place (control_port_label, control_port_combo, combo_w);
    place (zoom_label, zoom_slider, combo_w);
    place (rmt_label, rmt_combo, rmt_w);
    place (mode_label, mode_combo, rmt_w);
    check_updates_button.setBounds (cell().removeFromLeft (juce::jmin (combo_w, column_w)));

    if (! flowing)
        index = per_column;     // the toggles start the second column

    for (auto* t : shown_toggles)
        t->setBounds (cell().removeFromLeft (juce::jmin (toggle_w, column_w)));
}

void Setup::fill_port_combo (juce::ComboBox& combo, juce::StringArray const& names, juce::String const& open_name)
{
    combo.clear (juce::dontSendNotification);
    combo.addItemList (names, 1);
    auto const index = names.indexOf (open_name);
    combo.setSelectedId (index >= 0 ? index + 1 : 0, juce::dontSendNotification);
}

void Setup::get_midi_inputs (int)
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (control_port) : nullptr;

    if (port == nullptr)
        return;

    fill_port_combo (control_port_combo, port->in_names, port->get_in_name());
}

void Setup::get_midi_outputs (int, bool, std::vector<juce::String> const&)
{
    auto* hub = get_hub();
    auto* port = hub != nullptr ? hub->get_port (synth_port) : nullptr;

    if (port == nullptr)
        return;

    fill_port_combo (synth_port_combo, port->out_names, port->get_out_name());
}

void Setup::set_midi_status (int port, kel_midi::MIDIPort::MIDIStatus status)
{
    if (port != synth_port)
        return;

    auto* a = get_app();
    auto* window = a != nullptr ? a->get_main_gui_interface() : nullptr;

    if (window != nullptr)
        window->set_midi_connected (status == kel_midi::MIDIPort::CONNECTED);
}

} // namespace kel_gui
