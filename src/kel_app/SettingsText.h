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

    // Read as stored files have always been read: leading blanks, a sign, then the digits up to
    // the first other character ("3rd" is 3, "loud" is 0); nothing when the number does not fit
    // in 32 bits, where the plain reading would overflow.
    std::optional<int> leading_int (juce::String const& text);

    // The same as parse_int, also nothing when the value lies outside [min_value, max_value].
    std::optional<int> parse_int_in_range (juce::String const& text, int min_value, int max_value);
    // The decimal number at the start of text (after blanks; anything after it is ignored),
    // read whatever its length and whatever the locale; nullopt when there is none.
    std::optional<double> leading_double (juce::String const& text);

    // Splits at every separator, keeping empty pieces ("a::b:" gives a, "", b, "").
    juce::StringArray split_keep_empty (juce::String const& text, juce::juce_wchar separator);
}

} // namespace kel_app
