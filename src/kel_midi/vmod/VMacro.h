#pragma once

#include <juce_core/juce_core.h>
#include <array>

namespace kel_midi
{

class Parameter;

// A virtual macro: one position 0..127 that drives up to four destination parameters, each
// between a start and an end value scaled by a depth.
class VMacro
{
public:
    struct VMacroDest
    {
        Parameter* param = nullptr;   // not owned
        int start = 0;
        int end = 127;
        int depth = 127;   // 0..127
        int carried = 0;
    };

    explicit VMacro (int macro_index) : index (macro_index) {}

    // Names the macro after its destinations unless the user named it.
    void generate_macro_name();
    // Moves every destination to its value for the position; with send the values go to the device.
    void set_pos (int position, bool send);
    // The value a destination takes at a position (clamped to 0..127).
    static int target_value (VMacroDest const& dest, int position);

    int index;
    int pos = 0;
    juce::String name;
    bool custom_name = false;
    std::array<VMacroDest, 4> dests;
};

} // namespace kel_midi
