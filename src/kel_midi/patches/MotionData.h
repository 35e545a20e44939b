#pragma once

#include "kel_app/AudioApp_Interface.h"
#include "kel_app/Storage_Interface.h"

#include <array>
#include <vector>

namespace kel_midi
{

// A patch's motion recording: per-step automation of a few parameters, one per slot, each
// slot with a row of values per step, a smooth mode and per-step enable flags, plus a global
// row of step flags. Persists as an XML element "Motion", inside a patch element or alone in a
// single-element file.
//
// Threads: message thread only (the patch's store and restore, the motion editor).
class MotionData : public kel_app::Storage_Interface
{
public:
    // The application options' motion block, without its names.
    struct Description
    {
        int lanes = 0;                  // 0: the application keeps no motion data
        int steps = 0;                  // S
        int max_value = 127;
        int slots = 4;                  // N
        int values_per_step = 4;        // V
        int type = 0;
        bool smooth = false;
        std::array<juce::Colour, 3> colours { juce::Colours::black, juce::Colours::white, juce::Colours::red };

        static Description from_options (kel_app::AudioApp_Interface::Options const& options);
    };

    struct MotionSlot
    {
        MotionSlot (int position, Description const& d, juce::StringArray const& slot_names);

        // Parameter 0, on and smooth, S times V zero values and S clear step flags. The
        // argument is not used.
        void clear (int unused = 0);

        // The value of column k at step j: entry j*V + k; 0 outside the values.
        int value (int step, int column) const;
        void set_value (int step, int column, int v);

        int index = 0;
        int param = 0;                  // 0: no parameter
        bool on = true;
        bool smooth = true;             // one value per step, in column 0
        std::vector<int> values;
        std::vector<bool> steps_on;
        Description description;
        juce::StringArray names;
    };

    MotionData (Description const& d, juce::StringArray motion_names);

    // Appends a child "Motion" to parent and fills it: every slot with a parameter, every column
    // it keeps (any number of columns).
    void store (juce::XmlElement& parent) override;
    // Merges from parent's first child "Motion" (any case), or from parent itself when it has
    // none. A "Slot" or "Data" whose index names no slot or column is skipped.
    void restore (juce::XmlElement const& parent) override;

    int num_steps() const { return description.steps; }
    int values_per_step() const { return description.values_per_step; }

    Description description;
    juce::StringArray names;
    std::vector<bool> step_flags;       // global, one per step
    std::vector<MotionSlot> slots;

private:
    void store_slot (juce::XmlElement& motion, int position) const;
    void restore_slot (juce::XmlElement const& element);
    void restore_data (MotionSlot& slot, juce::XmlElement const& element) const;
};

} // namespace kel_midi
