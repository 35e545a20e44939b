/*
 * Keeps a step sequence in memory and moves it to and from XML. The constructor gives every track
 * and both flag rows the same number of steps, and num_steps() then bounds the loops that write
 * and read a track. Storing writes the sequence-wide attributes first and then hands each track to
 * store_track(), which leaves out rows holding nothing but zeros. Restoring reads the same
 * attributes into the existing object and sends each "Track" child to restore_track(), so tracks
 * without an element keep their steps.
 */
#include "kel_app/SettingsText.h"
#include "kel_midi/patches/SynthSeqData.h"
#include "kel_midi/patches/StepText.h"
#include "kel_app/XmlText.h"

#include <algorithm>

namespace kel_midi
{

void SynthSeqData::Track::clear (int num_steps)
{
    // Only -1 means "keep the size"; other negative counts give an empty track, so -5 ends as 0
    // steps.
    auto const n = (size_t) (num_steps == -1 ? (int) steps.size() : juce::jmax (0, num_steps));
    steps.assign (n, Step {});
    flags_a.assign (n, true);
    flags_b.assign (n, true);
}

SynthSeqData::SynthSeqData (int num_tracks, int num_steps)
    : length (juce::jmax (0, num_steps)),
      editor_value (length)
{
    for (int i = 0; i < num_tracks; ++i)
    {
        Track track;
        track.index = i;
        track.clear (length);
        tracks.push_back (std::move (track));
    }

    step_on.assign ((size_t) length, true);
    step_active.assign ((size_t) length, true);
}

int SynthSeqData::num_steps() const
{
    // The shortest track wins: with length 16 and one track of 12 steps the result is 12, so
    // indexing any track below it stays in range. Without tracks it is the length itself.
    auto n = length;

    for (auto const& track : tracks)
        n = juce::jmin (n, (int) track.steps.size());

    return juce::jmax (0, n);
}

void SynthSeqData::store (juce::XmlElement& parent)
{
    auto* seq = parent.createNewChildElement ("Seq");

    // "active" covers as many entries as "on" has.
    auto active = step_active;
    // Works on a copy, so storing leaves step_active itself at its own size.
    active.resize (step_on.size(), false);

    seq->setAttribute ("on", StepText::flags_text (step_on));
    seq->setAttribute ("active", StepText::flags_text (active));
    seq->setAttribute ("len", length);
    seq->setAttribute ("gate", gate);
    seq->setAttribute ("bpm", (double) tempo);     // 20.0 is written "20.0"
    seq->setAttribute ("swing", swing);
    seq->setAttribute ("res", resolution);

    for (int i = 0; i < (int) tracks.size(); ++i)
        store_track (*seq, i);
}

void SynthSeqData::store_track (juce::XmlElement& seq, int position) const
{
    // The row covers only the steps that all tracks have; steps of a longer track past that count
    // are not written.
    auto const n = num_steps();
    auto const& steps = tracks[(size_t) position].steps;
    std::vector<int> notes, vels, gates;
    std::vector<bool> trigs;

    for (int l = 0; l < n; ++l)
    {
        auto const& step = steps[(size_t) l];
        notes.push_back (step.note);
        vels.push_back (step.velocity);
        gates.push_back (step.gate);
        trigs.push_back (step.trigger);
    }

    // A generic lambda, because it serves both the int rows and the bool row. Negative values
    // count as content too.
    auto const any = [] (auto const& row) { return std::any_of (row.begin(), row.end(), [] (auto v) { return v != 0; }); };

    if (! any (notes) && ! any (vels) && ! any (gates) && ! any (trigs))
        return;

    auto* track = seq.createNewChildElement ("Track");
    // The position in the vector is written, not track.index, and restore_track() looks the track
    // up by position as well.
    track->setAttribute ("index", position);

    if (any (notes))
        track->setAttribute ("notes", StepText::values_text (notes));
    if (any (vels))
        track->setAttribute ("vels", StepText::values_text (vels));
    if (any (gates))
        track->setAttribute ("gates", StepText::values_text (gates));
    if (any (trigs))
        track->setAttribute ("trigs", StepText::flags_text (trigs));
}

void SynthSeqData::restore (juce::XmlElement const& parent)
{
    auto const* found = kel_app::find_child_ignoring_case (parent, "Seq");
    // An element without a "Seq" child is read as the sequence itself, which lets a "Seq" element
    // be passed directly.
    auto const& seq = found != nullptr ? *found : parent;

    StepText::read_flags (seq.getStringAttribute ("on"), step_on, length);
    StepText::read_flags (seq.getStringAttribute ("active"), step_active, length);

    gate = StepText::read_int (seq.getStringAttribute ("gate"));
    // When no number can be read the tempo becomes 0, not the 20 of a new object.
    tempo = (float) kel_app::SettingsText::leading_double (seq.getStringAttribute ("bpm")).value_or (0.0);
    swing = StepText::read_int (seq.getStringAttribute ("swing"));
    resolution = StepText::read_int (seq.getStringAttribute ("res"));

    for (auto const* child : seq.getChildIterator())
        if (child->getTagName() == "Track")
            restore_track (*child);
}

void SynthSeqData::restore_track (juce::XmlElement const& element)
{
    auto const position = StepText::read_index (element.getStringAttribute ("index"));

    if (position < 0 || position >= (int) tracks.size())
        return;

    auto const n = num_steps();
    auto const notes = StepText::read_values (element.getStringAttribute ("notes"), n);
    auto const vels = StepText::read_values (element.getStringAttribute ("vels"), n);
    auto const gates = StepText::read_values (element.getStringAttribute ("gates"), n);
    // Sized and cleared beforehand, so the loop below can index all n entries.
    std::vector<bool> trigs ((size_t) n, false);
    StepText::read_flags (element.getStringAttribute ("trigs"), trigs, n);

    auto& steps = tracks[(size_t) position].steps;

    for (int l = 0; l < n; ++l)
    {
        // Writes the stored fields one by one instead of assigning a new Step, so the editor's
        // flag in each step survives a restore.
        auto& step = steps[(size_t) l];
        step.note = notes[(size_t) l];
        step.velocity = vels[(size_t) l];
        step.gate = gates[(size_t) l];
        step.trigger = trigs[(size_t) l];
    }
}

} // namespace kel_midi
