#pragma once

#include "kel_app/SettingsText.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace kel_midi::StepText
{

// The texts of step data in the sequence and motion elements: flag rows written as "1"/"0" per
// step, value rows written as "v:" per step, numbers read as their leading integer.

// The leading integer of a text ("12ab" is 12); 0 for no number or one too large for 32 bits.
inline int read_int (juce::String const& text)
{
    return kel_app::SettingsText::leading_int (text).value_or (0);
}

// An index read the same way (0 when missing), but -1, naming nothing, when it does not fit in
// 32 bits: a huge number must not wrap round to a real track, slot or column.
inline int read_index (juce::String const& text)
{
    return kel_app::SettingsText::leading_int (text).value_or (-1);
}

// Sets flags[0 .. count-1] from a flag row, character i giving flag i ("1" sets it, anything else
// or a missing character clears it); stays inside flags and reads no further than it needs.
inline void read_flags (juce::String const& row, std::vector<bool>& flags, int count)
{
    auto const n = juce::jmin (count, (int) flags.size());
    auto p = row.getCharPointer();

    for (int i = 0; i < n; ++i)
        flags[(size_t) i] = ! p.isEmpty() && p.getAndAdvance() == '1';
}

inline juce::String flags_text (std::vector<bool> const& flags)
{
    juce::String text;
    text.preallocateBytes (flags.size());

    for (auto const flag : flags)
        text << (flag ? "1" : "0");

    return text;
}

// The first count values of a value row: token i (split at ":") read as an integer, 0 when the
// row has no token i. Tokens past count are not looked at.
inline std::vector<int> read_values (juce::String const& row, int count)
{
    std::vector<int> values ((size_t) juce::jmax (0, count), 0);
    auto p = row.getCharPointer();

    for (auto& value : values)
    {
        if (p.isEmpty())
            break;

        auto end = p;

        while (! end.isEmpty() && *end != ':')
            ++end;

        value = read_int (juce::String (p, end));
        p = end;

        if (! p.isEmpty())
            ++p;
    }

    return values;
}

inline juce::String values_text (std::vector<int> const& values)
{
    juce::String text;

    for (auto const value : values)
        text << value << ":";

    return text;
}

} // namespace kel_midi::StepText
