#pragma once

#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/perform/PerformanceView.h"

#include <vector>

namespace kel_kf::Reruzov
{

class MainGUI;

// The Reruzov's performance page: a "Macro" row of the sixteen patch macros (synth 1's eight
// first), a "Mod" row of the depths of mod-matrix slots 13 to 20 of both synths, and the V-Macro
// knobs. Synth 1's knobs take the first map colour, synth 2's the second. Across the top band,
// six channel buttons ("Synth 1", "Synth 2", "Drum 1" to "Drum 4") mute and unmute their part,
// blink red and black while muted, and set the mixer's mute button to match; "Session" ends
// the row.
//
// Lists: "Session" opens the session bank; a synth button clicked with Shift (or while "Select"
// is held) opens the patch bank, and a choice loads that patch into the synth; a drum button
// (with the sequencer switch "has_seq" on) opens its drum's sample choices, and a choice sends
// the drum's select value. Snapshot mode also keeps the session mixer: mutes, levels and the
// effect sends of the six parts.
//
// Threads: the message thread only (the blink timer too).
class Reruzov_PerformanceView : public kel_gui::PerformanceView, public juce::Timer, public juce::Button::Listener
{
public:
    static constexpr int macros_per_synth = 8;
    static constexpr int first_mod_slot = 12;   // 0-based: slots 13 to 20

    Reruzov_PerformanceView (kel_app::AudioApp_Interface* app, MainGUI& window, bool has_vmacro, bool has_vmod);
    ~Reruzov_PerformanceView() override;

    static juce::StringArray macro_keys();
    static juce::StringArray mod_keys();
    static juce::StringArray mod_labels();

    void init (kel_gui::Toolkit_Window* window, kel_midi::MIDIProcessor* hub) override;
    // The patch macros' names on the Macro row ("Macro " + n for an unnamed one), then the
    // virtual macros' names.
    void set_vmacro_names() override;
    void set_macro_names();
    // The knob rows' height: 296 in the Slider layout, else 170; 370 and 240 on tablets.
    int get_perf_controls_height() const override;

    // The state buttons show on the page, except over the new mixer.
    void set_child_visibility() override;
    void resized() override;
    // "Mixer" hides or shows the state buttons; "Select" renames the Macro row.
    void selector_pressed (juce::Button* button) override;
    // Also stores (on) or restores and sends (off) the session mixer of the six parts; off
    // without a stored snapshot changes nothing.
    void snapshot_mode (bool on) override;
    // A channel button mutes or unmutes its part, or opens its list (see above).
    void buttonClicked (juce::Button* button) override;
    // Flips the blink phase of the muted channel buttons; with none muted the timer stops.
    void timerCallback() override;

    // SelectionComponent::Listener: a choice in the open list (index -1: closed without one);
    // the page's other lists go to the generic page.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}

    static constexpr int num_channels = 6;
    static constexpr int session_index = 6;
    static constexpr int blink_ms = 250;
    static constexpr float list_dim = 0.71428573f;
    // "Synth 1", "Synth 2", "Drum 1" to "Drum 4", "Session".
    juce::OwnedArray<kel_gui::MyTextButton> state_buttons;
    kel_gui::SelectionComponent list { "Performance View" };
    int list_owner = -1;              // the state button whose list is open
    std::vector<int> last_choice;     // per state button, the item last chosen (-1 none)
    bool mixer_on = false;
    bool blink = false;

private:
    struct Mix_Controls
    {
        juce::Slider* level = nullptr;
        juce::Slider* delay = nullptr;
        juce::Slider* reverb = nullptr;
    };

    struct Mix_Values
    {
        bool muted = false;
        int level = 0, delay = 0, reverb = 0;
    };

    void colour_button (int index);
    void set_mute (int channel, bool on);
    void layout_state_row();
    bool open_list (int index);
    bool fill_list (int index, juce::Colour button);
    void place_list (juce::Component const& button);
    void close_list();
    void load_patch (int synth, int slot);
    void load_session (int slot);
    void send_drum_select (int drum, int value);
    kel_midi::Parameter* drum_select (int drum);
    Mix_Controls mix_controls (int channel) const;
    bool has_switch (char const* name);

    MainGUI& reruzov_window;
    std::vector<Mix_Values> mixer_snapshot;   // empty: no snapshot taken
};

} // namespace kel_kf::Reruzov
