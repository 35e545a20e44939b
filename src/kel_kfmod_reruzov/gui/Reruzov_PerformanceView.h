#pragma once

#include "kel_gui/perform/PerformanceView.h"

namespace kel_kf::Reruzov
{

class MainGUI;

// The Reruzov's performance page: a "Macro" row of the sixteen patch macros (synth 1's eight
// first), a "Mod" row of the depths of mod-matrix slots 13 to 20 of both synths, and the V-Macro
// knobs. Synth 1's knobs take the first map colour, synth 2's the second. Across the top band,
// six channel buttons ("Synth 1", "Synth 2", "Drum 1" to "Drum 4") mute and unmute their part,
// blink red and black while muted, and set the mixer's mute button to match.
//
// Threads: the message thread only (the blink timer too).
class Reruzov_PerformanceView : public kel_gui::PerformanceView, public juce::Timer, public juce::Button::Listener
{
public:
    static constexpr int macros_per_synth = 8;
    static constexpr int first_mod_slot = 12;   // 0-based: slots 13 to 20

    Reruzov_PerformanceView (kel_app::AudioApp_Interface* app, MainGUI& window, bool has_vmacro, bool has_vmod);

    static juce::StringArray macro_keys();
    static juce::StringArray mod_keys();
    static juce::StringArray mod_labels();

    void init (kel_gui::MainGUI_Base* window, kel_midi::MIDIProcessor* hub) override;
    // The patch macros' names on the Macro row ("Macro " + n for an unnamed one), then the
    // virtual macros' names.
    void set_vmacro_names() override;
    void set_macro_names();

    void set_child_visibility() override;
    void resized() override;
    // A channel button mutes or unmutes its part.
    void buttonClicked (juce::Button* button) override;
    // Flips the blink phase of the muted channel buttons.
    void timerCallback() override;

    static constexpr int num_channels = 6;
    static constexpr int blink_ms = 250;
    juce::OwnedArray<kel_gui::MyTextButton> channel_buttons;
    bool blink = false;

private:
    void colour_button (int channel);

    MainGUI& reruzov_window;
};

} // namespace kel_kf::Reruzov
