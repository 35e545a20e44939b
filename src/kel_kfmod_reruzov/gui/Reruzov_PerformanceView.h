#pragma once

#include "kel_gui/perform/PerformanceView.h"

namespace kel_kf::Reruzov
{

class MainGUI;

// The Reruzov's performance page: a "Macro" row of the sixteen patch macros (synth 1's eight
// first), a "Mod" row of the depths of mod-matrix slots 13 to 20 of both synths, and the V-Macro
// knobs. Synth 1's knobs take the first map colour, synth 2's the second.
//
// Threads: the message thread only.
class Reruzov_PerformanceView : public kel_gui::PerformanceView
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

private:
    MainGUI& reruzov_window;
};

} // namespace kel_kf::Reruzov
