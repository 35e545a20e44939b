#pragma once

#include "kel_gui/setup/Setup.h"

namespace kel_kf::Reruzov
{

class MIDIProcessor;

// The Reruzov build's settings page: the generic page with five Reruzov option toggles, the
// read-back of the device hub's display options and three channel selectors that store the
// channels for the next start (shown only with the switch "has_configurable_midi_ch").
//
// Threads: the message thread, as the generic page.
class Reruzov_Setup : public kel_gui::Setup
{
public:
    // The generic page's options of the Reruzov build; zezozi disables the channel selectors.
    static Options reruzov_options (bool zezozi);

    Reruzov_Setup (kel_app::AudioApp_Interface* app, Options options);
    ~Reruzov_Setup() override;

    void setup_flex (bool) override;
    void midi_port_channel_changed (kel_midi::MIDIPort*, int, int) override {}
    void midi_processor_state_changed (kel_midi::MIDIProcessor* hub) override;
    void read_back_settings() override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;

    juce::ToggleButton macro_mod_on_synth_toggle { "Show Macro/Mod on Synth" };
    juce::ToggleButton multi_macro_mod_toggle { "Show Multi Macro/Mod" };
    juce::ToggleButton ignore_session_patch_toggle { "Ignore Session Patch" };
    juce::ToggleButton track_session_change_toggle { "Track Session Change" };
    juce::ToggleButton show_macro_bar_toggle { "Show Macro Bar" };
    kel_gui::MultiCombo synth1_ch_combo { "Synth 1 Ch" };
    kel_gui::MultiCombo synth2_ch_combo { "Synth 2 Ch" };
    kel_gui::MultiCombo drums_ch_combo { "Drums Ch" };

    // The main window's flag that the synth pages read when they lay out their macro bar.
    bool show_macro_bar() const { return show_macro_bar_toggle.getToggleState(); }

private:
    MIDIProcessor* device_hub();
    void build_channel_selectors();
    void macro_view_toggled (juce::ToggleButton& toggle, bool on);
    void relayout_window();
    // A toggle of the two macro/mod views: from the read-back, with notification unless the
    // application runs under "kfcontrol" and has not finished starting.
    void read_back_view (juce::ToggleButton& toggle, bool notify);

    JUCE_DECLARE_NON_COPYABLE (Reruzov_Setup)
};

} // namespace kel_kf::Reruzov
