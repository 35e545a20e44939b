#pragma once

#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/panels/UIComponent_Base.h"

namespace kel_midi { class SynthSeqData; }

namespace kel_gui
{

// The step bank of the synth step sequencer ("MultiSliderBank"): the track list ("Banks"),
// the step on row ("EnableSteps") and the step active row ("ActivateSteps"), shaped by the
// application's sequencer description and showing one SynthSeqData.
//
// The per-lane rows of a track (notes, velocities, gates, triggers) and the sequence-wide
// sliders are not built yet: the bank shows the track list and the two shared step rows.
//
// Threads: the message thread only.
class MultiStepBank : public UIComponent_Base, public SelectionComponent::Listener
{
public:
    // What the bank reports; every operation has an empty default body, so a receiver
    // overrides only what it handles.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void step_updated (int /*step*/, kel_app::AudioApp_Interface::Options::SynthSeq::LaneData, int /*value*/) {}
        virtual void global_enable_updated (int /*step*/, bool /*on*/) {}
        virtual void global_activate_updated (int /*step*/, bool /*on*/) {}
    };

    explicit MultiStepBank (kel_app::AudioApp_Interface* app = nullptr);
    ~MultiStepBank() override;

    // Keeps a copy of the description and rebuilds the track list ("Track 1" ...) and the
    // step rows from it; rows the description turns off are hidden.
    void set_info (kel_app::AudioApp_Interface::Options::SynthSeq const& info);
    // Shows the data (not owned; null detaches): the step rows take its "on" and "active"
    // flags. The current track falls back to 0 when the data has no such track.
    void set_data (kel_midi::SynthSeqData* data);

    // juce::Component
    void resized() override;

    // SelectionComponent::Listener: the track list and the two step rows.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    kel_app::AudioApp_Interface::Options::SynthSeq seq_info;
    kel_midi::SynthSeqData* seq_data = nullptr;    // not owned
    int current_track = 0;
    SelectionComponent track_selector { "Banks" };
    SelectionComponent step_on_selector { "EnableSteps" };
    SelectionComponent step_active_selector { "ActivateSteps" };
    juce::ListenerList<Listener> listeners;

private:
    void init_step_row (SelectionComponent& row, juce::String const& text);
    void set_step_flag (std::vector<bool>& step_flags, SelectionComponent const& row, int step);

    JUCE_DECLARE_NON_COPYABLE (MultiStepBank)
};

} // namespace kel_gui
