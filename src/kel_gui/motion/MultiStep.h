#pragma once

#include "kel_app/AudioApp_Interface.h"
#include "kel_gui/combos/SelectionComponent.h"
#include "kel_gui/motion/MultiSlider.h"
#include "kel_gui/panels/UIComponent_Base.h"
#include "kel_gui/sliders/NoteSlider.h"
#include "kel_gui/widgets/StepContainer.h"
#include "kel_midi/patches/SynthSeqData.h"

#include <memory>
#include <vector>

namespace kel_gui
{

// One track of the synth step sequencer ("MultiStep"): a stack of lanes, one per row, each
// editing one field of every step of the track (note, velocity, gate, trigger or the step flag),
// as the application's sequencer description lays them out. Edits are written into the track
// shown and reported to the listeners.
//
// Threads: the message thread only.
class MultiStep : public UIComponent_Base,
                  public SelectionComponent::Listener,
                  public MultiSlider::Listener
{
public:
    using Seq_Info = kel_app::AudioApp_Interface::Options::SynthSeq;
    using LaneData = Seq_Info::LaneData;
    using ValueHook = Seq_Info::ValueHook;
    using Track = kel_midi::SynthSeqData::Track;

    // What a lane shows; the description's kind numbers are 0, 2 and 3, any other builds nothing.
    enum class Lane_Kind
    {
        on_off,     // a row of on/off cells (0)
        notes,      // a row of note sliders (2)
        bars,       // a row of bars (3)
        none
    };

    static Lane_Kind kind_of (int description_kind);

    // What the track reports; every operation has an empty default body.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void step_updated (int /*step*/, LaneData, int /*value*/) {}
    };

    // One lane of the description with the component that shows it (null for a kind that
    // builds nothing); a note lane's row holds its sliders, which go first.
    struct Lane_Row
    {
        Seq_Info::Lane lane;
        Lane_Kind kind = Lane_Kind::none;
        std::unique_ptr<juce::Component> component;
        juce::OwnedArray<NoteSlider> note_sliders;  // one per step, in the note row
    };

    explicit MultiStep (kel_app::AudioApp_Interface* app = nullptr);
    ~MultiStep() override;

    // Rebuilds the lanes from the description ("Lane 0" ...).
    void set_info (Seq_Info const& info);
    // Shows the track (not owned; null shows nothing). Only the steps both the track and the
    // lanes have are shown.
    void update_ui (Track* shown);

    // Writes value into the field data names of step, after the hook (given the edited lane's
    // component) had its say, and tells the listeners. False, with nothing written or told, when
    // no track is shown or the track has no such step.
    bool set_data_val (int step, LaneData data, int value, ValueHook const& hook = {}, juce::Component* lane = nullptr);

    // The step field a lane reads: the number for note, velocity and gate, 1 or 0 for the two
    // flags, -1 for a field that does not exist.
    static int read_field (kel_midi::SynthSeqData::Step const& step, LaneData data);
    static void write_field (kel_midi::SynthSeqData::Step& step, LaneData data, int value);

    // The component of lane index, or null.
    juce::Component* get_lane_component (int index) const;
    // The row of a note lane and its slider of one step, or null.
    StepContainer* get_note_row (int index) const;
    NoteSlider* get_note_slider (int index, int step) const;
    MultiSlider* get_bar_row (int index) const;
    SelectionComponent* get_on_off_row (int index) const;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // SelectionComponent::Listener: a cell of an on/off lane.
    void selection_clicked (juce::Component* grid, int index, juce::String const& text, int modifiers) override;
    void selection_released (juce::Component*, int, juce::String const&) override {}
    // MultiSlider::Listener: a bar lane.
    void slider_updated (MultiSlider* slider, int step, int value) override;
    // juce::Slider::Listener: a note slider.
    void sliderValueChanged (juce::Slider* slider) override;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    std::vector<Lane_Row> lane_components;  // one per lane, in lane order
    Seq_Info seq_info;
    Track* track = nullptr;                 // not owned
    juce::ListenerList<Listener> listeners;

private:
    std::unique_ptr<juce::Component> build_lane (Lane_Row const& row, juce::String const& name);
    void build_note_sliders (Lane_Row& row);
    int row_of (juce::Component const* component) const;
    // Shows the track's steps in one lane.
    void show_lane (Lane_Row& row);
    int shown_steps (Lane_Row const& row) const;
    void clear_lanes();

    JUCE_DECLARE_NON_COPYABLE (MultiStep)
};

} // namespace kel_gui
