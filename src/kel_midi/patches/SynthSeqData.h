#pragma once

#include "kel_app/Storage_Interface.h"

#include <vector>

namespace kel_midi
{

// The content of the internal step sequencer for one patch: a few tracks of steps (note,
// velocity, gate, trigger), the sequence-wide length, tempo, gate, swing and resolution, and
// two per-step flag rows. Persists as an XML element "Seq", inside a patch element or alone
// in a single-element file. Copying copies everything.
//
// Threads: message thread only (the patch's store and restore, the step-sequencer editor).
class SynthSeqData : public kel_app::Storage_Interface
{
public:
    struct Step
    {
        int note = 0;
        int velocity = 0;
        int gate = 0;
        bool trigger = false;
        bool flag = false;      // the step editor's flag lane; not stored in XML

        bool operator== (Step const& o) const
        {
            return note == o.note && velocity == o.velocity && gate == o.gate && trigger == o.trigger && flag == o.flag;
        }
    };

    struct Track
    {
        Track() = default;
        Track (Track const& other) = default;
        Track& operator= (Track const& other) = default;

        // Empties the track and refills it with steps zero steps and both flag rows set;
        // steps -1 keeps the current number of steps.
        void clear (int steps);

        int index = 0;
        std::vector<Step> steps;
        std::vector<bool> flags_a, flags_b;     // the editor's per-step rows; not stored in XML
    };

    SynthSeqData (int num_tracks, int num_steps);
    SynthSeqData (SynthSeqData const& other) = default;
    SynthSeqData& operator= (SynthSeqData const& other) = default;

    // Appends a child "Seq" to parent and fills it.
    void store (juce::XmlElement& parent) override;
    // Merges from parent's first child "Seq" (any case), or from parent itself when it has none.
    // A "Track" whose index names no track is skipped; the length never changes.
    void restore (juce::XmlElement const& parent) override;

    // The number of steps every per-step loop runs over: the length, kept inside the tracks'
    // and flag rows' sizes.
    int num_steps() const;

    std::vector<Track> tracks;
    std::vector<bool> step_on;          // "on"
    std::vector<bool> step_active;      // "active"
    int length = 0;
    float tempo = 20.0f;                // beats per minute
    int editor_value = 0;               // the editor's first sequence control; not stored in XML
    int resolution = 0;
    int swing = 0;
    int gate = 0;

private:
    void store_track (juce::XmlElement& seq, int position) const;
    void restore_track (juce::XmlElement const& element);
};

} // namespace kel_midi
