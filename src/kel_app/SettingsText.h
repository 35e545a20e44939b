#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace kel_app
{

// Reading numbers and lists back from settings text, which a user may have edited by hand.
namespace SettingsText
{
    // A whole decimal integer (optional leading '-', surrounding blanks allowed) that fits
    // in 32 bits; nothing for empty, partly numeric or overflowing text.
    std::optional<int> parse_int (juce::String const& text);

    // The same, also nothing when the value lies outside [min_value, max_value].
    std::optional<int> parse_int_in_range (juce::String const& text, int min_value, int max_value);

    // Splits at every separator, keeping empty pieces ("a::b:" gives a, "", b, "").
    juce::StringArray split_keep_empty (juce::String const& text, juce::juce_wchar separator);
}

} // namespace kel_app
