#pragma once

#include "kel_gui/buttons/MyTextButton.h"
#include "kel_gui/buttons/MyToggleButton.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/MySlider.h"
#include "kel_midi/MIDIPort.h"

#include <string>
#include <vector>

namespace kel_gui
{

// The desktop settings page: MIDI ports, display toggles, the remote and operation modes, zoom,
// the update check and the about text. The device window creates it; the main window prepares
// it at start-up (synth names, port lists, toggles from the settings, modes, about text).
//
// What it does today: builds and lays out its controls, fills the two port lists from the hub's
// ports and reports the synth port's status to the main window. What the toggles, combos and
// buttons do when the user changes them is later work.
//
// Threads: the message thread only.
class Setup : public UIComponent_Base
{
public:
    // What the device window configures.
    struct Options
    {
        juce::StringArray operation_modes;   // names listed by "Mode", in this order
        bool auto_upload = false;            // the page offers "Auto Upload" (with the bar's upload flag)
        bool auto_send = false;              // the page offers "Auto Send" (with the bar's send flag)
    };

    static constexpr double zoom_min = 0.5;
    static constexpr double zoom_max = 1.5;
    static constexpr double zoom_step = 0.05;
    static constexpr int row_h = 30;
    static constexpr int column_w = 240;

    // Without options: no operation modes, neither auto flag.
    explicit Setup (kel_app::AudioApp_Interface* app);
    Setup (kel_app::AudioApp_Interface* app, Options const& options);
    ~Setup() override;

    // Lays out the page. The flag is not read.
    void setup_flex (bool) override;
    // Fills the control-surface port list from port 2's input names and selects the open one.
    // The argument is not read.
    void get_midi_inputs (int);
    // Fills the synth port list from port 0's output names and selects the open one. The
    // arguments are not read.
    void get_midi_outputs (int, bool, std::vector<juce::String> const&);
    // For port 0, tells the main window whether the synth is connected.
    void set_midi_status (int port, kel_midi::MIDIPort::MIDIStatus status);

    void resized() override;

    std::vector<std::string> synth_names;   // 8-bit names used when listing the synth's ports
    bool auto_upload;
    bool auto_send;
    juce::StringArray operation_modes;

    MySlider zoom_slider { "Zoom" };
    MyTextButton check_updates_button { "Check for Updates" };
    MyToggleButton host_midi_toggle { "Host MIDI" };
    MyToggleButton show_envelope_toggle { "Show Envelope" };
    MyToggleButton show_mapped_toggle { "Show Mapped" };
    MyToggleButton combine_macros_toggle { "Combine Macros" };
    MyToggleButton perform_toggle { "Perform" };
    MyToggleButton auto_upload_toggle { "Auto Upload" };
    MyToggleButton auto_send_toggle { "Auto Send" };
    MultiCombo rmt_combo { "Rmt" };
    MultiCombo mode_combo { "Mode" };
    juce::ComboBox synth_port_combo { "Synth Port" };
    juce::ComboBox control_port_combo { "Control Port" };
    juce::Label synth_port_label { "Synth Port Label", "Synth Port" };
    juce::Label control_port_label { "Control Port Label", "Control Port" };
    juce::Label zoom_label { "Zoom Label", "Zoom" };
    juce::Label rmt_label { "Rmt Label", "Rmt" };
    juce::Label mode_label { "Mode Label", "Mode" };
    juce::Label version_label { "Version", {} };
    juce::Label& about_label = version_label;   // the about text is shown on the "Version" label

private:
    // Replaces the combo's items by names and selects open_name without notification.
    static void fill_port_combo (juce::ComboBox& combo, juce::StringArray const& names, juce::String const& open_name);
    std::vector<juce::Component*> toggles();

    JUCE_DECLARE_NON_COPYABLE (Setup)
};

} // namespace kel_gui
