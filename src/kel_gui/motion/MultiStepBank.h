#pragma once

#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/combos/MultiCombo.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/labelled/LabelSlider.h"
#include "kel_gui/motion/MultiStep.h"
#include "kel_gui/panels/UIComponent_Base.h"

namespace kel_midi { class SynthSeqData; }

namespace kel_gui
{

// The step bank of the synth step sequencer ("MultiSliderBank"): the track list ("Banks"), the
// step on row ("EnableSteps") and the step active row ("ActivateSteps") shared by all tracks,
// the sequence-wide controls ("BPM", "Len", "Gate", "Swing", "Res") and the MultiStep that shows
// the current track, shaped by the application's sequencer description and showing one
// SynthSeqData. Every edit is written into the data and reported to the listeners.
//
// Threads: the message thread only.
class MultiStepBank : public UIComponent_Base,
                      public juce::ComboBox::Listener,
                      public SelectionComponent::Listener,
                      public MultiStep::Listener
{
public:
    using Seq_Info = kel_app::AudioApp_Interface::Options::SynthSeq;

    // The sequence-wide value a report names.
    enum class ParamType : int
    {
        length = 0,
        gate = 1,
        tempo = 2,
        swing = 3,
        resolution = 4
    };

    // What the bank reports; every operation has an empty default body, so a receiver
    // overrides only what it handles.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void step_updated (int /*step*/, Seq_Info::LaneData, int /*value*/) {}
        virtual void param_updated (ParamType, int /*value*/) {}
        virtual void global_enable_updated (int /*step*/, bool /*on*/) {}
        virtual void global_activate_updated (int /*step*/, bool /*on*/) {}
    };

    explicit MultiStepBank (kel_app::AudioApp_Interface* app = nullptr);
    ~MultiStepBank() override;

    // Keeps a copy of the description and rebuilds the lanes, the track list ("Track 1" ...),
    // the step rows and the controls from it; what the description turns off is hidden.
    void set_info (Seq_Info const& info);
    // Shows the data (not owned; null detaches): the current track (back to the first when the
    // data has no such track; none when it has no tracks), the step rows and the controls.
    // Nothing is reported.
    void set_data (kel_midi::SynthSeqData* data);

    // The track shown, or null.
    kel_midi::SynthSeqData::Track* get_current_track() const;

    // juce::Component
    void resized() override;

    // SelectionComponent::Listener: the track list and the two step rows.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    // juce::Slider::Listener: the sequence-wide sliders.
    void sliderValueChanged (juce::Slider* slider) override;
    // juce::ComboBox::Listener: "Res".
    void comboBoxChanged (juce::ComboBox* box) override;
    // MultiStep::Listener: passed on unchanged.
    void step_updated (int step, Seq_Info::LaneData data, int value) override;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    MultiStep multi_step;
    Seq_Info seq_info;
    kel_midi::SynthSeqData* seq_data = nullptr;    // not owned
    int current_track = 0;
    SelectionComponent track_selector { "Banks" };
    SelectionComponent step_on_selector { "EnableSteps" };
    SelectionComponent step_active_selector { "ActivateSteps" };
    LabelSlider len_slider { "Len", false, nullptr };
    LabelSlider gate_slider { "Gate", false, nullptr };
    LabelSlider swing_slider { "Swing", false, nullptr };
    LabelSlider bpm_slider { "BPM", false, nullptr };
    MultiCombo res_combo { "Res" };
    juce::ListenerList<Listener> listeners;

private:
    void init_step_row (SelectionComponent& row, juce::String const& text);
    void init_track_list();
    void init_controls();
    void show_controls();
    void set_step_flag (std::vector<bool>& step_flags, SelectionComponent const& row, int step);
    void report (ParamType type, int value);
    juce::Rectangle<int> lay_out_controls (juce::Rectangle<int> column);

    JUCE_DECLARE_NON_COPYABLE (MultiStepBank)
};

} // namespace kel_gui
