#pragma once

#include "kel_midi/TuningData.h"
#include "kel_midi/patches/Preset.h"

namespace kel_midi
{

// A tuning table as a patch of the tuning bank: the patch bar selects, loads, saves, renames and
// resets it like any patch. Loading makes its table the hub's live one; saving takes the live
// table back and keeps it in the settings ("tuning_" + its number).
//
// Threads: the message thread; a load from elsewhere tells its listener through the message
// queue, as every patch does.
class Tuning : public Preset
{
public:
    // Takes the table stored under its number, and that table's name when it has one.
    Tuning (kel_app::AppState& state, MIDIProcessor* hub, int index, juce::String const& name);

    // Makes this table the hub's live table; the listener hears of it.
    int load_gui (LoadGUIOptions const& options) override;
    // Takes the live table back under this patch's own number and stores it; with
    // Save::update_dirty the live table counts as saved.
    int save_gui (int part, Save what) override;
    // The identity under the options' name, stored.
    int set_defaults (DefaultsOptions const& options) override;
    // The attribute "tuning" and nothing else; without it the table stays as it is.
    void restore (juce::XmlElement const& element) override;
    void store (juce::XmlElement& element) override;

    TuningData::TuningTable table;
};

} // namespace kel_midi
