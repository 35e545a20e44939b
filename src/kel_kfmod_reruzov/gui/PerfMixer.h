#pragma once

#include "kel_gui/perform/PerformanceMixer.h"

namespace kel_gui { class UIComponent_Section; }

namespace kel_kf::Reruzov
{

class Session;

// The Reruzov's performance mixer: six strips ("Synth 1", "Synth 2", "Drum 1" to "Drum 4") whose
// level, pan and effect sends share the values of the session page's controls (moving either
// moves both, and the session page's binding sends the value), a column with the session
// filter's "Cutoff" and "Res" and the "FX" switch, and six mute buttons.
//
// Threads: the message thread only.
class PerfMixer : public kel_gui::PerformanceMixer, public juce::Button::Listener
{
public:
    static constexpr int num_strips = 6;
    static constexpr juce::uint32 knob_colour = 0xff0000ff;

    PerfMixer (kel_app::AudioApp_Interface* app, Session& session);
    ~PerfMixer() override;

    // Each strip control takes its session control's range and value; the strips take the
    // colours given (synth 1, synth 2, then the drums).
    void bind_to_session (juce::Array<juce::Colour> const& colours);

    void resized() override;
    // "FX" sends the session's effects switch (0 while on, 1 while off) on channel 16; a mute
    // button mutes its part.
    void buttonClicked (juce::Button* button) override;
    // A strip control moved: its session control sends the shared value.
    void sliderValueChanged (juce::Slider* slider) override;

    // The slider of a session section's control (null: no such control, or not a slider).
    static juce::Slider* slider_of (kel_gui::UIComponent_Section& section, int control);

    Session& session;
    kel_gui::MySlider cutoff_knob { "Cutoff" };
    kel_gui::MySlider res_knob { "Res" };
    kel_gui::MyTextButton fx_button { "FX" };
    juce::OwnedArray<kel_gui::MyTextButton> mute_buttons;

private:
    struct Binding
    {
        juce::Slider* strip;
        kel_gui::UIComponent_Section* section;
        juce::Slider* source;
    };

    void bind (juce::Slider& strip, kel_gui::UIComponent_Section& section, int control);
    std::vector<Binding> bindings;

    JUCE_DECLARE_NON_COPYABLE (PerfMixer)
};

} // namespace kel_kf::Reruzov
